#pragma once
// The eye: a pupil picture in a window of its own that stays on a circle
// around its home point and looks toward the GUI cursor.
#include "engine/core/Math.h"
#include "scene_tools/player/SceneEffects.h"

#include <memory>
#include <string>

namespace VelkorEngine {
class Image;
}

namespace SceneTools {

class Eye : public SceneEffectBase {
public:
    // Raises "Eye images incorrect!" when the layer names no "image".
    Eye(SceneLayer* layer, const GameTools::DataKeeper* resources);
    ~Eye() override;
    Eye(const Eye&) = delete;
    Eye& operator=(const Eye&) = delete;

    void Update(bool paused) override;
    // Drops the pupil window; it is made again when the layer shows.
    void Release();

    // The pupil's place relative to the layer window for a cursor, a home
    // point, a radius and the picture size.
    static VelkorEngine::Vector2 PupilPosition(VelkorEngine::Vector2 cursor, VelkorEngine::Vector2 home,
                                               float radius, float width, float height);

    // Whether the pupil window is made (the layer shows).
    bool IsCreated() const { return created; }
    // The layer's window, which the pupil window sits in.
    VelkorEngine::GUIWindow* GetLayerWindow() const { return layerWindow; }
    VelkorEngine::GUIWindow* GetPupilWindow() const { return pupilWindow; }
    // The point the pupil circles, measured from the layer when it is made.
    VelkorEngine::Vector2 GetHome() const { return home; }

private:
    std::unique_ptr<VelkorEngine::Image> image;
    VelkorEngine::GUIWindow* pupilWindow = nullptr;
    bool created = false;
    std::string imageFile;
    VelkorEngine::Vector2 home;
    float radius = 10.0f;
    float imageWidth = 0.0f;
    float imageHeight = 0.0f;
    VelkorEngine::GUIWindow* layerWindow = nullptr;

    void Create();
};

} // namespace SceneTools
