#pragma once
// The flashlight: a darkness picture over the layer with a transparent hole
// at the cursor (kinds 0 and 1) or at a place the game sets through scene
// variables (kind 2). The hole's alpha is stamped into a copy of the back
// picture every frame.
#include "scene_tools/player/SceneEffects.h"

#include <cstdint>
#include <memory>
#include <string>

namespace VelkorEngine {
class Image;
}

namespace SceneTools {

class Flashlight : public SceneEffectBase {
public:
    enum Kind : int32_t { KindOrpheusEye = 0, KindNight = 1, KindHole = 2 };
    static constexpr float kDefaultRadius = 127.0f;
    // Radii are held to this: the hole image of a radius r is about (2r)²
    // bytes, and no screen needs a hole wider than 4096 pixels.
    static constexpr float kMaxRadius = 2048.0f;

    Flashlight(int32_t kind, const GameTools::DataKeeper* resources, SceneLayer* layer,
               SceneVariableManager* variables);
    ~Flashlight() override;
    Flashlight(const Flashlight&) = delete;
    Flashlight& operator=(const Flashlight&) = delete;

    void Update(bool paused) override;
    // Makes the pictures, the window and its texture (what the first
    // visible update does).
    void Create();
    // Copies the back picture into the texture, stamps the hole at the light
    // position and uploads the texture.
    void RefillTexture();
    // Drops the images and the window; they are made again when the layer
    // shows.
    void Release();

    // The hole of kind 2: an 8-bit square, transparent at its centre and
    // opaque from the radius outward. The radius is clamped to 0..kMaxRadius.
    static std::unique_ptr<VelkorEngine::Image> BuildHoleImage(float radius);
    // Writes the hole's bytes into the alpha bytes (the fourth of four) of a
    // texture's pixels, with the hole centred at (x, y) and clipped to the
    // texture.
    static void StampHole(uint8_t* texturePixels, uint32_t textureWidth, uint32_t textureHeight,
                          const VelkorEngine::Image& hole, float x, float y);

    int32_t kind;
    std::string backImageFile;
    std::string holeImageFile;
    bool created = false;
    std::unique_ptr<VelkorEngine::Image> backImage;
    std::unique_ptr<VelkorEngine::Image> holeImage;
    VelkorEngine::GUIWindow* flashlightWindow = nullptr;
    VelkorEngine::Texture2D* texture = nullptr; // held by the window's material
    std::string textureName;
    VelkorEngine::GUIWindow* layerWindow = nullptr;
    const GameTools::DataKeeper* resources = nullptr;
    SceneVariableManager* variables = nullptr;
    std::string* radiusVariable = nullptr;
    std::string* positionVariable = nullptr;
    float radius = kDefaultRadius;
    float lightX = 0.0f;
    float lightY = 0.0f;
    bool rebuild = false;
};

} // namespace SceneTools
