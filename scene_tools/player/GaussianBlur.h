#pragma once
// The blur effect: on request it captures the game window, shrinks the
// picture to 512 x 256, blurs it with the stack blur and shows it in a
// full-size window under the layer until the next request. The renderer
// keeps a presented frame only while a capture waits for one: a request
// asks for the frame presented next, and the update after it takes the
// capture.
#include "scene_tools/player/SceneEffects.h"

#include <cstdint>
#include <memory>
#include <string>

namespace VelkorEngine {
class Image;
class Shader;
} // namespace VelkorEngine

namespace SceneTools {

// Blurs a 32-bit image in place with the triangle-weighted stack blur: each
// channel of bits 16-23, 8-15 and 0-7 of a little-endian pixel is averaged
// over 2r + 1 neighbours, first along rows, then along columns; the result's
// alpha is 255. Radii outside 1..kMaxBlurRadius are clamped into it.
constexpr int32_t kMaxBlurRadius = 254;
void StackBlur(VelkorEngine::Image& image, int32_t radius);

class GaussianBlur : public SceneEffectBase {
public:
    static constexpr uint32_t kWidth = 512;
    static constexpr uint32_t kHeight = 256;
    static constexpr const char* kTextureName = "GaussianBlur";

    GaussianBlur(SceneVariableManager* variables, SceneLayer* layer, const GameTools::DataKeeper* resources);
    ~GaussianBlur() override;
    GaussianBlur(const GaussianBlur&) = delete;
    GaussianBlur& operator=(const GaussianBlur&) = delete;

    void Update(bool paused) override;
    void Release();
    void EnsureCreated();
    // Captures the presented frame, blurs it and puts it in the overlay.
    void Capture();

    bool IsCreated() const { return created; }
    // The full-size window that shows the blurred picture, while made.
    VelkorEngine::GUIWindow* GetOverlayWindow() const { return overlayWindow; }
    // The blur radius the next capture uses.
    int32_t GetRadius() const { return radius; }

private:
    bool created = false;
    VelkorEngine::GUIWindow* overlayWindow = nullptr;
    VelkorEngine::GUIWindow* layerWindow = nullptr;
    SceneVariableManager* variables = nullptr;
    std::string* captureRequest = nullptr;
    std::string* radiusRequest = nullptr;
    std::unique_ptr<VelkorEngine::Image> image;
    int32_t radius = 16;
    // A capture was asked for and waits for the next presented frame, which
    // the renderer keeps for it.
    bool captureDue = false;

    // Asks the renderer to keep presented frames, or stops asking.
    void KeepFrames(bool keep);
    bool keepingFrames = false;
};

} // namespace SceneTools
