#pragma once
// The inventory bar of a location: a strip of item slots in its own scene
// over the play screen. Over the quest engine's inventory (item records,
// picking and putting back) it adds the strip's scrolling, showing and
// hiding, the sliding of the panel, the rules of a click on a slot, the
// give-item pop-up and the saved contents.
#include "game/play/inventory/InventorySlot.h"
#include "quest_engine/inventory/InventoryBase.h"
#include "quest_engine/inventory/InventoryRecord.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace VelkorEngine {
class GUIButton;
class GUICheckBox;
class Model;
} // namespace VelkorEngine

namespace TheGame {

class Inventory : public QuestEngine::InventoryBase {
public:
    static constexpr const char* kSceneFile = "data\\ingame_ui\\ui_inventory.xml";
    static constexpr const char* kSlideParentPath = "inventory/slots_parent/slots_slide_parent";
    static constexpr const char* kScrollClipperPath = "inventory/slots_parent/slots_slide_parent/slots_scroll_clipper";
    static constexpr const char* kScrollParentPath =
        "inventory/slots_parent/slots_slide_parent/slots_scroll_clipper/slots_scroll_parent";
    static constexpr const char* kInfoPath = "inventory/info/inventory";
    static constexpr const char* kSlideModel = "gameplay/ui/inventory/slide";
    // The layer of the window of carried and flying items: in front of the
    // give-item pop-up (GiveItemPopUpWindow::kPopUpGuiLayer).
    static constexpr int32_t kDragGuiLayer = 16000;
    static constexpr const char* kPopUpShownVariable = "_is_give_item_popup_window_show";
    static constexpr const char* kPartialComment = "gameplay/comments/inventory_item_partially_collected";
    static constexpr const char* kShowPopUpSound = "sounds/inventory/show_give_item_pop_up";
    static constexpr const char* kPopUpFlySound = "sounds/inventory/give_item_pop_up_item_fly";
    static constexpr float kScrollSpeed = 950.0f;
    static constexpr float kHideDelay = 1.5f;
    static constexpr float kHideAboveY = 100.0f;
    static constexpr float kShowBelowY = 24.0f;
    static constexpr float kPanelSlide = 220.0f;
    static constexpr float kTapTime = 0.3f;
    static constexpr float kTapDistance = 5.0f;
    static constexpr float kLowOnScreenY = 300.0f;

    enum ScrollState : int32_t {
        ScrollIdle = 0,
        ScrollButton = 4,
        ScrollSettle = 5
    };

    // Builds the bar's scene under the panel window; missing layers are fatal.
    Inventory(const GameTools::DataKeeper* resources, const GUITools::GUITextTool* texts,
              const GameTools::XMLNode<char>* inventoryDescription, SceneTools::SceneVariableManager* variables,
              GameTools::SoundLibrary* sounds, VelkorEngine::GUIWindow* parentWindow,
              QuestEngine::InventoryHintSink* hintSystem);
    ~Inventory() override;

    QuestEngine::InventorySlotBase* AddItem(const std::string& name) override;
    void RemoveItem(const std::string& name) override;
    bool IsMouseOver() const override;
    virtual void Update(bool paused);
    virtual void LayoutSlots(bool immediate);

    void AddItemWithFlight(const std::string& name);
    void ShowGiveItemPopUp();
    void ApplyHeldItem(bool atTarget, bool animated);
    void ReturnHeldItem();
    void ReturnHeldItemAndSettle();
    VelkorEngine::Vector2 GetSlotPosition(const QuestEngine::InventorySlotBase* slot) const;
    VelkorEngine::Vector2 GetItemSlotCentre(const std::string& itemName) const;
    void ScrollToItem(const std::string& itemName);
    void ScrollTo(int32_t index, bool immediate);
    void ScrollLeft();
    void ScrollRight();
    void SaveItems(QuestEngine::InventoryRecord& record) const;
    // A saved item that the inventory description no longer has is skipped
    // with a log line, so a content change never makes a save unusable.
    void RestoreItems(const QuestEngine::InventoryRecord& record);

    // Configuration.
    uint32_t slotsCount = 3;
    VelkorEngine::Vector2 slotsStep{67.0f, 0.0f};
    VelkorEngine::Vector2 slotSize{65.0f, 64.0f};

    // Owned parts.
    std::unique_ptr<SceneTools::ScenePlayer> scene;
    std::unique_ptr<VelkorEngine::Model> slideModel;
    std::unique_ptr<InventoryNotifier> barNotifier;
    std::unique_ptr<GiveItemPopUpWindow> popUp;
    VelkorEngine::GUIWindow* slideParent = nullptr;
    VelkorEngine::GUIWindow* scrollClipper = nullptr;
    VelkorEngine::GUIWindow* scrollParent = nullptr;
    VelkorEngine::GUIButton* scrollLeftButton = nullptr;
    VelkorEngine::GUIButton* scrollRightButton = nullptr;
    VelkorEngine::GUICheckBox* lock = nullptr;

    // Mode flags set by the game logic before each update.
    bool canPick = true;
    bool active = true;
    bool panelShown = true;
    bool stripShown = false;
    bool autoHideAllowed = true;

    float panelFraction = 1.0f;
    // The panel was put where the place's first frame shows it.
    bool panelSettled = false;
    float hideTimer = 0.0f;
    float hideDelay = kHideDelay;
    float slideFraction = 0.0f;

    int32_t scrollState = ScrollIdle;
    float scrollDirection = 1.0f;
    float scrollTargetX = 0.0f;
    float snapTargetX = 0.0f;
    int32_t firstVisible = 0;
    int32_t targetIndex = 0;

    bool heldSincePress = false;
    bool pressedThisFrame = false;
    bool tapReleased = false;
    VelkorEngine::Vector2 pressPosition;
    float heldTime = 0.0f;

    QuestEngine::InventorySlotBase* hoveredSlot = nullptr;
    std::wstring hoveredName;
    bool applying = false;
    bool flightsUnderWay = false;
    std::wstring pendingComment;
    std::string clickedInteractiveItem;

    // Real seconds since the last frame, whatever the game's time scale: the
    // press timing must not stop (or divide by zero) while the debug pause
    // sets the scale to 0. Replaceable for tests.
    std::function<float()> unscaledFrameTime;

private:
    VelkorEngine::Vector2 Pointer() const;
    int32_t MaxFirstIndex() const;
    float ScrollX() const;
    void SetScrollX(float x);
    void Consume(QuestEngine::InventoryItemManager* entry);
    void UpdateCursor();
    void UpdateAutoHide();
    void UpdateScroll();
    void UpdatePopUp();
    void UpdateSlotMotion();
    // The arrows lit or dimmed by what there is to scroll to.
    void UpdateArrows();
    void TrackPress();
    bool ButtonUnderPointer(const VelkorEngine::GUIWindow* button) const;
    bool NearPress() const;
    int32_t IndexOf(const QuestEngine::InventorySlotBase* slot) const;
    void DeleteSlotAt(std::size_t index, bool withEntry);
};

} // namespace TheGame
