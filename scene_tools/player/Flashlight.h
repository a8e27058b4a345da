#pragma once
// The flashlight: a darkness picture over the layer with a transparent hole
// at the cursor (kinds 0 and 1) or at a place the game sets through scene
// variables (kind 2). The texture holds the back picture with the hole's
// alpha stamped in; it is refilled only when the light moved or the hole
// changed, and then only the previous hole's square is restored from the
// back picture and only that square and the new hole's go to the device.
#include "engine/core/Math.h"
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
    enum Kind : int32_t {
        KindOrpheusEye = 0,
        KindNight = 1,
        KindHole = 2
    };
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
    // Stamps the hole at the light position into the texture and uploads
    // what changed, when the light moved or the hole changed since the last
    // refill: the first time (or when the texture's picture was made again)
    // the back picture is copied in whole and the whole texture uploaded,
    // then only the previous hole's square is restored and only it and the
    // new hole's square are uploaded.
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

    // The pixels a stamp of the hole at (x, y) writes: columns [left, right)
    // and rows [top, bottom) of the texture, empty when it misses it.
    struct PixelRect {
        int64_t left = 0, top = 0, right = 0, bottom = 0;
        bool Empty() const { return right <= left || bottom <= top; }
    };
    static PixelRect HoleRect(uint32_t textureWidth, uint32_t textureHeight, const VelkorEngine::Image& hole,
                              float x, float y);

    int32_t GetKind() const { return kind; }
    bool IsCreated() const { return created; }
    // The darkness picture (B, G, R, A) and the hole picture (8-bit alpha),
    // while made.
    const VelkorEngine::Image* GetBackImage() const { return backImage.get(); }
    const VelkorEngine::Image* GetHoleImage() const { return holeImage.get(); }
    // The texture the window shows, while made.
    VelkorEngine::Texture2D* GetTexture() const { return texture; }
    // The name the texture is registered under: the back picture's file for
    // kind 0, a name of this flashlight's own for the others.
    const std::string& GetTextureName() const { return textureName; }
    VelkorEngine::Vector2 GetLightPosition() const { return VelkorEngine::Vector2{lightX, lightY}; }

private:
    // Tests and the benchmark place the light directly.
    friend struct SceneEffectsTestPeer;

    // Uploads the texture's pixels in the previous and the new hole's
    // squares (either may be empty); false when the device refused one.
    bool UploadChanged(const PixelRect& before, const PixelRect& after);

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
    // What the texture holds: whether it was filled, and where the hole was
    // stamped, and at which light position; `holeChanged` is set when a new
    // hole picture replaced the stamped one.
    bool textureFilled = false;
    const uint8_t* filledPixels = nullptr;
    bool holeChanged = false;
    float filledX = 0.0f, filledY = 0.0f;
    PixelRect stamped;
};

} // namespace SceneTools
