#pragma once
// The two pictures of an inventory item: the large animated picture that
// follows the pointer, flies into the bar or back to its slot
// (`InventoryItem`), and the icon shown in the item's slot with its parts
// counter and, for interactive items, its plus markers (`InventoryItemIcon`).
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <string>

namespace VelkorEngine {
class GUITextLabel;
class GUIWindow;
}
namespace GameTools {
class DataKeeper;
class Sprite2D;
}
namespace SceneTools {
class SceneVariableManager;
}

namespace QuestEngine {

class InventoryItemInfo;
class InventorySlotBase;

// (1 - t)^2 A + 2t(1 - t) B + t^2 C per component: the curve of the
// inventory's flights, bent through the control point B.
VelkorEngine::Vector2 QuadraticBezier(VelkorEngine::Vector2 start, VelkorEngine::Vector2 control,
                                      VelkorEngine::Vector2 end, float t);
// The centre of the GUI area (half the GUI camera's width and height); the
// point every fly-back bends through.
VelkorEngine::Vector2 GUIScreenCentre();

class InventoryItem {
public:
    enum Motion : int32_t {
        Still = 0,
        Flying = 1,
        FollowingPointer = 3
    };
    enum Phase : int32_t {
        NoPhase = 0,
        UsePhase = 1,
        ReturnPhase = 2,
        ApplyPhase = 3
    };
    // Frame ranges of the picture's model animation.
    enum Range : int32_t {
        ApplyRange = 0,
        UseRange = 1,
        ReturnRange = 2,
        IdleRange = 3
    };
    static constexpr float kAnimationSpeed = 40.0f;
    static constexpr float kFlightUnitsPerSecond = 2000.0f;
    // Positions with an x beyond this are not trusted (an off-screen marker).
    static constexpr float kValidPositionLimit = 10000.0f;

    // The picture of a part (or of the whole item for an empty part name or
    // the item's own name).
    InventoryItem(const std::string& partName, const GameTools::DataKeeper* resources,
                  const InventoryItemInfo* description);
    virtual ~InventoryItem();
    InventoryItem(const InventoryItem&) = delete;
    InventoryItem& operator=(const InventoryItem&) = delete;

    void Update();
    // A flight along the curve from `from` bent through `control` to `to`
    // at 2000 units per second of straight distance; a flight between equal
    // points has no length and ends at once.
    void StartFlight(VelkorEngine::GUIWindow* window, VelkorEngine::Vector2 from, VelkorEngine::Vector2 to,
                     VelkorEngine::Vector2 control);
    void AttachToPointer(VelkorEngine::GUIWindow* window, float offsetX, float offsetY);
    // A picture that follows the pointer goes to the pointer of this frame
    // (the frame's own update moves it later in the frame, after a click may
    // already have been tested against where it is drawn).
    void FollowPointer();
    void PlayUseAnimation();
    void PlayReturnAnimation();
    void PlayApplyAnimation();
    VelkorEngine::Vector2 GetPosition() const;
    void SetPosition(VelkorEngine::Vector2 point);
    // Fading in or out at `speed` per second from the current alpha.
    void StartFade(bool in, float speed);
    // Alpha of sprite and window together.
    void SetAlpha(float alpha);
    float GetAlpha() const;
    VelkorEngine::GUIWindow* GetWindow() const;
    void Hide();
    void Show();

    const InventoryItemInfo* description = nullptr;
    int32_t motion = Still;
    int32_t phase = NoPhase;
    std::unique_ptr<GameTools::Sprite2D> sprite;
    // The model offset of the description: the sprite lies this far from
    // the picture's point.
    VelkorEngine::Vector2 offset;
    VelkorEngine::Vector2 lastValidPosition;
    bool fadeIn = true;
    bool fadeInProgress = false;
    float fadeSpeed = 10.0f;
    float flightProgress = 0.0f;
    float flightSpeed = 0.0f;
    VelkorEngine::Vector2 flightFrom;
    VelkorEngine::Vector2 flightTo;
    VelkorEngine::Vector2 flightControl;
    VelkorEngine::Vector2 pointerOffset;
    VelkorEngine::Vector2 rememberedPointer;

private:
    void PlayRange(int32_t range, int32_t newPhase);
    bool AnimationPlaying() const;
};

class InventoryItemIcon {
public:
    static constexpr float kIconSize = 64.0f;
    static constexpr float kPlusSize = 32.0f;
    static constexpr const char* kPlusOn = "inventory/items/plus_on";
    static constexpr const char* kPlusOff = "inventory/items/plus_off";
    static constexpr const char* kCounterStyle = "items_count_label";

    InventoryItemIcon(const GameTools::DataKeeper* resources, const InventoryItemInfo* description);
    virtual ~InventoryItemIcon();
    InventoryItemIcon(const InventoryItemIcon&) = delete;
    InventoryItemIcon& operator=(const InventoryItemIcon&) = delete;

    // Fades the root window toward the show flag, 10 per second.
    void Update();
    void SetPartsCount(const SceneTools::SceneVariableManager* variables, int32_t count);
    void UpdateIcon(int32_t count, const SceneTools::SceneVariableManager* variables);
    // Shows the plus-on marker (else plus-off) of an interactive item.
    void SetPlusOn(bool on);

    VelkorEngine::GUIWindow* rootWindow = nullptr;
    const InventoryItemInfo* description = nullptr;
    const GameTools::DataKeeper* resources = nullptr;
    std::unique_ptr<GameTools::Sprite2D> iconSprite;
    std::unique_ptr<GameTools::Sprite2D> plusOn;
    std::unique_ptr<GameTools::Sprite2D> plusOff;
    VelkorEngine::GUITextLabel* counterLabel = nullptr;
    InventorySlotBase* slot = nullptr;
    bool show = false;
    // The material the icon sprite shows now.
    std::string iconMaterial;

private:
    void ReplaceIconSprite(const std::string& material);
    void AttachPlusSprites();
    void AttachToSlot();
};

} // namespace QuestEngine
