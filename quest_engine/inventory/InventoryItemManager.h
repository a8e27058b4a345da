#pragma once
// The record of one item in the inventory (`InventoryItemManager`): its
// description, icon and picture, the flights of newly given parts into the
// bar (`InventoryFlyController`, starting in the give-item pop-up,
// `GiveItemPopUpWindowBase`) and the per-frame state machine of the item:
// parts arriving, in the slot, held, applied, used up, flying back.
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {
class GUIWindow;
class ParticleSystem;
}
namespace GameTools {
class DataKeeper;
class SoundLibrary;
template <class T>
class XMLNode;
}
namespace GUITools {
class GUITextTool;
}
namespace SceneTools {
class SceneVariableManager;
}

namespace QuestEngine {

class InventoryItem;
class InventoryItemIcon;
class InventoryItemInfo;
class InventoryItemManager;
class InventoryNotifierBase;

// The pop-up that shows a received item; the game supplies slots 1 to 9.
class GiveItemPopUpWindowBase {
public:
    virtual ~GiveItemPopUpWindowBase() = default;
    virtual void Update() = 0;
    virtual void Show(bool open) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool IsEnabled() const = 0;
    virtual VelkorEngine::Vector2 GetPosition() const = 0;
    virtual VelkorEngine::Vector2 GetItemPlacePosition() const = 0;
    virtual VelkorEngine::GUIWindow* GetItemPlaceWindow() const = 0;
    virtual void AttachItemSprite(InventoryItem* picture) = 0;
    virtual bool IsCloseRequested() const = 0;
    virtual void SetItem(const InventoryItemInfo* description) { item = description; }

    const InventoryItemInfo* item = nullptr;
};

// The record's address, shared with its flights so that a flight reaches
// the record it belongs to.
using InventoryItemManagerCell = std::shared_ptr<InventoryItemManager*>;

// One flight of an item or part from the give-item pop-up into the bar.
class InventoryFlyController {
public:
    static constexpr const char* kTrailResource = "gameplay/ui/inventory/item_fly";
    // Where a flight given without a pop-up starts, and the point every
    // flight into the bar bends through.
    static constexpr VelkorEngine::Vector2 kStartWithoutPopUp{512.0f, 400.0f};
    static constexpr VelkorEngine::Vector2 kFlightBend{512.0f, 386.0f};
    // How far in front of the flying picture the trail is drawn.
    static constexpr float kTrailDepthOffset = 0.00001f;

    InventoryFlyController(const std::string& partName, InventoryItemManagerCell managerCell,
                           const InventoryItemInfo* description, const GameTools::DataKeeper* resources);
    ~InventoryFlyController();
    InventoryFlyController(const InventoryFlyController&) = delete;
    InventoryFlyController& operator=(const InventoryFlyController&) = delete;

    // Waits in the pop-up until it asks to close; without a pop-up the
    // flight starts at once.
    void StartFromPopUp(VelkorEngine::Vector2 target, GiveItemPopUpWindowBase* popUp, VelkorEngine::GUIWindow* window);
    void Update();

    std::unique_ptr<InventoryItem> picture;
    int32_t subPhase = 0;
    InventoryItemManagerCell managerCell;
    bool finished = false;
    VelkorEngine::Vector2 from;
    VelkorEngine::Vector2 target;
    GiveItemPopUpWindowBase* popUp = nullptr;
    VelkorEngine::GUIWindow* window = nullptr;
    VelkorEngine::ParticleSystem* trail = nullptr;

private:
    void Launch(VelkorEngine::Vector2 start);
};

class InventoryItemManager {
public:
    enum State : int32_t {
        PartsArriving = 0,
        InSlot = 1,
        Held = 2,
        Applying = 3,
        ApplyingThenFlyBack = 4,
        UsedUp = 5,
        FlyBackAndSettling = 6,
        FlyingBack = 7,
        Unused = 8,
        Finished = 9,
    };

    InventoryItemManager(const GameTools::DataKeeper* resources, GameTools::SoundLibrary* sounds,
                         const GameTools::XMLNode<char>* itemElement, const GUITools::GUITextTool* texts,
                         SceneTools::SceneVariableManager* variables, InventoryNotifierBase* notifier);
    ~InventoryItemManager();
    InventoryItemManager(const InventoryItemManager&) = delete;
    InventoryItemManager& operator=(const InventoryItemManager&) = delete;

    void AddPart();
    void AddFlight(VelkorEngine::GUIWindow* window, VelkorEngine::Vector2 target, const std::string& partName,
                   GiveItemPopUpWindowBase* popUp);
    void FlyBack(VelkorEngine::Vector2 slotPoint, VelkorEngine::GUIWindow* window);
    void FlyBackAndSettle(VelkorEngine::Vector2 slotPoint, VelkorEngine::GUIWindow* window);
    void StartApply(VelkorEngine::GUIWindow* window, std::string* applyComplete, bool animated);
    void StartApplyAt(bool animated, std::string* applyComplete, VelkorEngine::Vector2 slotPoint,
                      VelkorEngine::GUIWindow* window);
    void PlaceInSlot();
    void Update();

    std::unique_ptr<InventoryItemInfo> description;
    std::unique_ptr<InventoryItemIcon> icon;
    std::unique_ptr<InventoryItem> picture;
    std::vector<std::unique_ptr<InventoryFlyController>> flights;
    InventoryItemManagerCell selfCell;
    InventoryNotifierBase* notifier = nullptr;
    int32_t collectedParts = 0;
    int32_t state = PartsArriving;
    VelkorEngine::Vector2 flyFrom;
    VelkorEngine::Vector2 flyTarget;
    int32_t applySubPhase = 0;
    bool flyBackStarted = false;
    int32_t settleSubPhase = 0;
    bool animated = false;
    std::string* applyComplete = nullptr;
    VelkorEngine::GUIWindow* window = nullptr;
    const GameTools::DataKeeper* resources = nullptr;
    GameTools::SoundLibrary* sounds = nullptr;
    SceneTools::SceneVariableManager* variables = nullptr;

private:
    // The apply waits of states 3 and 4; true once the picture is back.
    bool ApplyFinished();
    void StartFlyBack(VelkorEngine::Vector2 slotPoint, VelkorEngine::GUIWindow* flyWindow);
    void UpdateIconShown();
};

} // namespace QuestEngine
