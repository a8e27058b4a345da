/*
 * Holds the state shared by all inventories: the slots, the item records, the held slot and the
 * windows they are shown in. Picking hands an item's picture to the drag window and remembers its
 * slot; putting hides the picture and forgets the slot. Slots point at item records without owning
 * them, so the teardown order matters. AddItem and RemoveItem do nothing here and are filled in by
 * a derived class, while ProcessConsoleCommands calls them for names typed into the two bound
 * variables.
 */
#include "quest_engine/inventory/InventoryBase.h"

#include "engine/config/Config.h"
#include "engine/console/Console.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/xml/XMLNode.h"
#include "game_tools/sound/SoundLibrary.h"
#include "game_tools/sprites/Sprite2D.h"
#include "quest_engine/inventory/InventoryItem.h"
#include "quest_engine/inventory/InventoryItemInfo.h"
#include "quest_engine/inventory/InventoryItemManager.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <cstring>

namespace QuestEngine {

using VelkorEngine::GUIManager;
using VelkorEngine::GUIWindow;
using VelkorEngine::ToWide;

namespace {

// Gives null when there is no GUI manager, so the panel and drag windows can both be null.
GUIWindow* MakeWindow(GUIWindow* parent, int32_t layer)
{
    GUIManager* gui = GUIManager::instance;
    if (!gui)
        return nullptr;
    GUIWindow* window = gui->CreateEmptyWindow(parent);
    window->SetLayer(layer);
    return window;
}

} // namespace

void InventoryNotifierBase::OnItemArrived(InventoryItemManager*) {}

InventorySlotBase::~InventorySlotBase()
{
    // The window belongs to the slot and goes with it; the item record does not and is left alone.
    VelkorEngine::DestroyGUIWindow(window);
}

void InventorySlotBase::Update(bool)
{
    if (item)
        item->Update();
}

void InventorySlotBase::SetItem(InventoryItemManager* manager)
{
    item = manager;
}

InventoryBase::InventoryBase(const GameTools::DataKeeper* resources, const GUITools::GUITextTool* texts,
                             const GameTools::XMLNode<char>* description, SceneTools::SceneVariableManager* variables,
                             GameTools::SoundLibrary* sounds, GUIWindow* parentWindow, InventoryHintSink* hintSystem)
    : resources(resources), texts(texts), variables(variables), sounds(sounds), hintSystem(hintSystem),
      description(description)
{
    panelWindow = MakeWindow(parentWindow, 1);
    dragWindow = MakeWindow(parentWindow, 1000);
    // Without a variable manager applyComplete stays null, so check it before use.
    if (variables)
        applyComplete = variables->BindVariable(kApplyCompleteVariable);
    if (VelkorEngine::Config* config = VelkorEngine::Config::instance) {
        // The config is given the addresses of these members, so the entries must not outlive this
        // object. The destructor erases them for that reason.
        config->RegisterVariable("", kAddItemVariable, VelkorEngine::ConfigString, false, &addItemValue, false);
        config->RegisterVariable("", kRemoveItemVariable, VelkorEngine::ConfigString, false, &removeItemValue, false);
    }
}

InventoryBase::~InventoryBase()
{
    // Cleared first, as the slot it points to is about to be deleted.
    heldSlot = nullptr;
    // Slots show the records' icons: the slots go first, then the records.
    slots.clear();
    items.clear();
    VelkorEngine::DestroyGUIWindow(panelWindow);
    VelkorEngine::DestroyGUIWindow(dragWindow);
    if (VelkorEngine::Config* config = VelkorEngine::Config::instance) {
        config->variables.erase(kAddItemVariable);
        config->variables.erase(kRemoveItemVariable);
    }
}

// The null result means nothing was added; ProcessConsoleCommands then neither logs nor tells the
// hint system.
InventorySlotBase* InventoryBase::AddItem(const std::string&)
{
    return nullptr;
}

void InventoryBase::RemoveItem(const std::string&) {}

std::string InventoryBase::GetCursorName() const
{
    return cursorName;
}

// While blocked is set this is false even though heldSlot keeps its item, so the drag resumes once
// the block is lifted.
bool InventoryBase::IsDragging() const
{
    return heldSlot != nullptr && !blocked;
}

void InventoryBase::PlaySound(const char* name) const
{
    if (sounds)
        sounds->Play(name, false, 0.2f);
}

// A null or empty slot is ignored without a sound. heldSlot is simply overwritten, so an item
// already held must be put back first. The fade speed of 10 brings the picture from clear to
// opaque in about a tenth of a second.
void InventoryBase::PickItem(InventorySlotBase* slot)
{
    if (!slot || !slot->item)
        return;
    InventoryItemManager* manager = slot->item;
    manager->window = dragWindow;
    manager->picture->AttachToPointer(dragWindow, 0.0f, 0.0f);
    manager->picture->StartFade(true, 10.0f);
    manager->state = InventoryItemManager::Held;
    PlaySound(kPickSound);
    heldSlot = slot;
}

// An empty or null slot is accepted: the sound still plays and the held slot is still cleared,
// whichever slot was passed.
void InventoryBase::PutItem(InventorySlotBase* slot)
{
    if (slot && slot->item) {
        slot->item->picture->Hide();
        slot->item->state = InventoryItemManager::InSlot;
    }
    PlaySound(kPutSound);
    heldSlot = nullptr;
}

bool InventoryBase::IsMouseOver() const
{
    // hoverWindow is not set in this class, so the answer is false until a derived inventory
    // provides one.
    return hoverWindow && hoverWindow->hover;
}

void InventoryBase::ArrangeItems()
{
    // Positions follow the index, so a slot without a window still leaves its gap: with a step of
    // 80 the slots stand at 0, 80, 160.
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (GUIWindow* window = slots[i]->window)
            window->SetPosition(VelkorEngine::Vector2{slotStep * float(i), 0.0f});
}

// Matches the item's own name, not the names of its parts; use FindItemNode to get from a part to
// its item.
InventorySlotBase* InventoryBase::FindSlotByItem(const std::string& itemName) const
{
    for (const auto& slot : slots)
        if (slot->item && slot->item->description->name == itemName)
            return slot.get();
    return nullptr;
}

const GameTools::XMLNode<char>* InventoryBase::FindItemNode(const GameTools::XMLNode<char>* description,
                                                            const std::string& name)
{
    if (!description)
        return nullptr;
    // Items are searched in document order, each one's own name before its parts. A part of an
    // earlier item therefore wins over a later item of the same name, and the result is the owning
    // item, not the part.
    for (const auto* item : description->GetChildren()) {
        if (name == item->GetName())
            return item;
        const GameTools::XMLNode<char>* parts = item->GetChild("parts");
        if (!parts)
            continue;
        for (const auto* part : parts->GetChildren())
            if (name == part->GetName())
                return item;
    }
    return nullptr;
}

void InventoryBase::ProcessConsoleCommands()
{
    const VelkorEngine::Console* console = VelkorEngine::Console::instance;
    // Values set while the console is off are kept and handled once it is enabled.
    if (!console || !console->IsEnabled())
        return;
    if (!addItemValue.empty()) {
        // A copy, so the name stays the same through the virtual call and the messages even if the
        // bound string changes.
        const std::string name = addItemValue;
        if (FindItemNode(name)) {
            if (InventorySlotBase* slot = AddItem(name)) {
                if (slot->item)
                    slot->item->PlaceInSlot();
                VelkorEngine::LogMessageW(L"Inventory item with name '" + ToWide(name) + L"' added to InventoryBase.",
                                          VelkorEngine::MessageNormal);
                if (hintSystem)
                    hintSystem->OnItemCollected(name);
            }
        } else {
            VelkorEngine::LogWarningW(L"Can't find inventory item with name '" + ToWide(name) + L"'!");
        }
        // Cleared whether or not the item was found; otherwise the command would run again every
        // frame.
        addItemValue.clear();
    }
    // Removal comes after adding, so the same name in both variables is added and then removed in
    // one call.
    if (!removeItemValue.empty()) {
        const std::string name = removeItemValue;
        if (FindItemNode(name)) {
            RemoveItem(name);
            VelkorEngine::LogMessageW(L"Inventory item with name '" + ToWide(name) + L"' removed from inventory",
                                      VelkorEngine::MessageNormal);
        } else {
            VelkorEngine::LogWarningW(L"Can't find inventory item with name '" + ToWide(name) + L"'!");
        }
        removeItemValue.clear();
    }
}

} // namespace QuestEngine
