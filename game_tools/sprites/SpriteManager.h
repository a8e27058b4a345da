#pragma once
// The two per-frame services of the sprites, both owned by the game object:
// the sprite manager, which owns every sprite, decides hover of texture-pack
// sprites by their pixel masks and advances every visible sprite's frame,
// movement and video; and the click resolver, which can widen the cursor
// into a sampled area and lets only the hovered control with the highest
// click priority keep its hover.
//
// Frame order: engine frame begin (input, GUI hit test),
// SpriteManager::UpdateHover, ClickResolver::Update, the screen handlers,
// engine update, SpriteManager::Update, GUI refresh, drawing.
#include "engine/core/GlobalPointerHolder.h"
#include "engine/core/ObjectManager.h"

#include <cstdint>
#include <vector>

namespace VelkorEngine {
class GUIWindow;
}

namespace GameTools {

class Sprite2D;

class SpriteManager : public VelkorEngine::GlobalPointerHolder<SpriteManager> {
public:
    // Does not publish itself; the creator sets SpriteManager::instance.
    SpriteManager();
    // Deletes every sprite still registered.
    virtual ~SpriteManager();
    SpriteManager(const SpriteManager&) = delete;
    SpriteManager& operator=(const SpriteManager&) = delete;

    // Sprites register and unregister themselves.
    void AddSprite(Sprite2D* sprite) { sprites.Add(sprite); }
    void RemoveSprite(Sprite2D* sprite) { sprites.Remove(sprite); }

    // Before the screen handlers: advances texture-pack sprites' frame
    // animations and sets their hover from the pixel mask.
    void UpdateHover();
    // After the screen handlers: frames, movements and videos of every
    // sprite whose alpha is not 0, and the blend and filter flags.
    void Update();
    // One frame of what UpdateHover and Update advance (texture-pack frames
    // and movements), for the sprites whose control lies under `root` (or
    // is it) only; hover is left as it is.
    void AdvanceWithin(const VelkorEngine::GUIWindow* root);
    // The sprites whose control lies under `root` (or is it).
    std::vector<Sprite2D*> Within(const VelkorEngine::GUIWindow* root) const;

    VelkorEngine::ObjectManager<Sprite2D> sprites;
    const std::vector<Sprite2D*>* spriteList = nullptr;
};

class ClickResolver {
public:
    void Update();

    bool enabled = false;
    float areaWidth = 50.0f;
    float areaHeight = 50.0f;
    float stepX = 5.0f;
    float stepY = 5.0f;
    // This frame's first sample point and sample counts.
    float originX = 0.0f;
    float originY = 0.0f;
    int32_t columns = 0;
    int32_t rows = 0;
    // MOUSE1 held (or went down) this frame, and went down this frame.
    bool buttonHeld = false;
    bool buttonPressed = false;
};

} // namespace GameTools
