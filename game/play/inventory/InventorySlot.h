#pragma once
// The inventory bar's helpers: one slot of the strip (the item's icon, a
// flash when a part arrives, a paper scroll with the item's name while the
// pointer rests on it), the notifier that flashes a slot when a flight has
// landed, and the pop-up announcing an item the player has been given.
#include "quest_engine/inventory/InventoryBase.h"
#include "quest_engine/inventory/InventoryItemManager.h"

#include <memory>
#include <string>

namespace VelkorEngine {
class GUITextLabel;
}
namespace GameTools {
class Sprite2D;
}
namespace SceneTools {
class SceneLayer;
class ScenePlayer;
} // namespace SceneTools

namespace TheGame {

class Inventory;

class InventorySlot : public QuestEngine::InventorySlotBase {
public:
    static constexpr const char* kFlashShader = "gameplay/ui/inventory/slot_flash";
    static constexpr const char* kScrollResource = "map/scroll";
    static constexpr const char* kNameFont = "inventory_item_name";
    static constexpr float kNameCentreY = 110.0f;
    static constexpr float kScrollBelowLabel = 22.0f;

    InventorySlot(const GameTools::DataKeeper* resources, VelkorEngine::Vector2 slotSize,
                  VelkorEngine::GUIWindow* scrollParent);
    ~InventorySlot() override;

    void Update(bool paused) override;
    void SetItem(QuestEngine::InventoryItemManager* entry) override;
    // Plays the flash once from its first frame.
    void Flash();
    bool IsNameShown() const;

    std::unique_ptr<GameTools::Sprite2D> flash;
    std::unique_ptr<GameTools::Sprite2D> scroll;
    VelkorEngine::GUITextLabel* label = nullptr;
};

class InventoryNotifier : public QuestEngine::InventoryNotifierBase {
public:
    explicit InventoryNotifier(Inventory* bar, GameTools::SoundLibrary* sounds) : bar(bar), sounds(sounds) {}
    void OnItemArrived(QuestEngine::InventoryItemManager* entry) override;

    Inventory* bar = nullptr;
    GameTools::SoundLibrary* sounds = nullptr;
};

class GiveItemPopUpWindow : public QuestEngine::GiveItemPopUpWindowBase {
public:
    static constexpr const char* kPopUpLayer = "give_item_pop_up";
    static constexpr const char* kItemPlaceLayer = "give_item_pop_up/window/background/item_place";
    static constexpr const char* kLabelLayer = "give_item_pop_up/window/background/you_got_label";
    static constexpr const char* kCloseVariable = "_is_give_item_popup_window_close";
    static constexpr const char* kYouGotText = "gameplay/ui/give_item_window/you_got_a";
    // In front of every close-up of a level (each takes 500 more layers).
    static constexpr int32_t kPopUpGuiLayer = 15000;

    // A missing layer (or a label layer that is no text label) is fatal.
    GiveItemPopUpWindow(SceneTools::ScenePlayer* barScene, const GUITools::GUITextTool* texts);
    ~GiveItemPopUpWindow() override = default;

    void Update() override {}
    void Show(bool open) override;
    void SetEnabled(bool enabled) override;
    bool IsEnabled() const override;
    VelkorEngine::Vector2 GetPosition() const override;
    VelkorEngine::Vector2 GetItemPlacePosition() const override { return itemPlacePosition; }
    VelkorEngine::GUIWindow* GetItemPlaceWindow() const override;
    void AttachItemSprite(QuestEngine::InventoryItem* picture) override;
    bool IsCloseRequested() const override { return closeRequested != nullptr && !closeRequested->empty(); }
    void SetItem(const QuestEngine::InventoryItemInfo* info) override;

    const GUITools::GUITextTool* texts = nullptr;
    SceneTools::ScenePlayer* scene = nullptr;
    SceneTools::SceneLayer* popUpLayer = nullptr;
    SceneTools::SceneLayer* itemPlaceLayer = nullptr;
    VelkorEngine::GUITextLabel* label = nullptr;
    bool open = false;
    VelkorEngine::Vector2 itemPlacePosition;
    std::string* closeRequested = nullptr;

private:
    VelkorEngine::GUIWindow* PopUpWindow() const;
};

// "%ITEM_NAME%" in any letter case replaced by the name, every time.
std::wstring ReplaceItemName(const std::wstring& text, const std::wstring& name);

} // namespace TheGame
