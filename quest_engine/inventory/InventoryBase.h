#pragma once
// The abstract inventory: the slots and item records of the bar, the two
// windows slots and held items are drawn in, picking and putting back an
// item with their sounds, the look-up of items and parts in the inventory
// description, and the developer console variables that add and remove
// items by name. The game's inventory derives from it and adds the bar.
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {
class GUIWindow;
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

class InventoryItemManager;

// What the hint system takes from the inventory: an item collected by name.
class InventoryHintSink {
public:
    virtual ~InventoryHintSink() = default;
    virtual void OnItemCollected(const std::string& itemName) = 0;
};

// Told when a flight of an item into the inventory has landed.
class InventoryNotifierBase {
public:
    virtual ~InventoryNotifierBase() = default;
    virtual void OnItemArrived(InventoryItemManager* item);
};

class InventorySlotBase {
public:
    // The window is made by the derived slot under the slot container.
    InventorySlotBase() = default;
    // Removes the slot window from the GUI manager and deletes it.
    virtual ~InventorySlotBase();
    InventorySlotBase(const InventorySlotBase&) = delete;
    InventorySlotBase& operator=(const InventorySlotBase&) = delete;

    // The item record's frame; a slot is updated only while it holds an item.
    // The game's slot also uses the paused flag for its own parts.
    virtual void Update(bool paused);
    virtual void SetItem(InventoryItemManager* manager);

    InventoryItemManager* item = nullptr;
    VelkorEngine::GUIWindow* window = nullptr;
};

class InventoryBase {
public:
    static constexpr const char* kApplyCompleteVariable = "_apply_animation_compete";
    static constexpr const char* kAddItemVariable = "g_add_inventory_item";
    static constexpr const char* kRemoveItemVariable = "g_remove_inventory_item";
    static constexpr const char* kPickSound = "sounds/inventory/pick_item";
    static constexpr const char* kPutSound = "sounds/inventory/put_item";

    InventoryBase(const GameTools::DataKeeper* resources, const GUITools::GUITextTool* texts,
                  const GameTools::XMLNode<char>* description, SceneTools::SceneVariableManager* variables,
                  GameTools::SoundLibrary* sounds, VelkorEngine::GUIWindow* parentWindow, InventoryHintSink* hintSystem);
    virtual ~InventoryBase();
    InventoryBase(const InventoryBase&) = delete;
    InventoryBase& operator=(const InventoryBase&) = delete;

    virtual InventorySlotBase* AddItem(const std::string& name);
    virtual void RemoveItem(const std::string& name);
    virtual std::string GetCursorName() const;
    virtual bool IsDragging() const;
    virtual void PickItem(InventorySlotBase* slot);
    virtual void PutItem(InventorySlotBase* slot);
    virtual bool IsMouseOver() const;
    virtual void ArrangeItems();

    InventorySlotBase* FindSlotByItem(const std::string& itemName) const;
    const GameTools::XMLNode<char>* FindItemNode(const std::string& name) const
    {
        return FindItemNode(description, name);
    }
    // The item of an inventory description that has this name or a part of
    // this name, or null.
    static const GameTools::XMLNode<char>* FindItemNode(const GameTools::XMLNode<char>* description,
                                                        const std::string& name);
    // Once per frame from the derived inventory, while the console is there
    // and enabled.
    void ProcessConsoleCommands();

    bool shown = true;
    const GameTools::DataKeeper* resources = nullptr;
    const GUITools::GUITextTool* texts = nullptr;
    SceneTools::SceneVariableManager* variables = nullptr;
    GameTools::SoundLibrary* sounds = nullptr;
    InventoryHintSink* hintSystem = nullptr;
    std::string* applyComplete = nullptr;
    VelkorEngine::GUIWindow* slotContainer = nullptr;
    VelkorEngine::GUIWindow* panelWindow = nullptr;
    VelkorEngine::GUIWindow* hoverWindow = nullptr;
    VelkorEngine::GUIWindow* dragWindow = nullptr;
    const GameTools::XMLNode<char>* description = nullptr;
    float slotStep = 0.0f;
    std::vector<std::unique_ptr<InventorySlotBase>> slots;
    std::vector<std::unique_ptr<InventoryItemManager>> items;
    InventorySlotBase* heldSlot = nullptr;
    std::string cursorName = "default";
    // Whether the game shows its cursor over the inventory (the game's bar
    // hides it while an item follows the pointer).
    bool cursorVisible = true;
    bool blocked = false;
    InventoryNotifierBase* notifier = nullptr;
    std::string addItemValue;
    std::string removeItemValue;

protected:
    void PlaySound(const char* name) const;
};

} // namespace QuestEngine
