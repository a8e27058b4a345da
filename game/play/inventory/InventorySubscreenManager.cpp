/*
 * Shows close-up scenes one at a time, with a single waiting slot behind the current one. Open
 * either shows a close-up at once or parks it in pending. RequestClose merely runs the scene's
 * ON_CLOSE handler; the real close happens in Update, once the variable named by kCloseVariable
 * reads "1", a value this class itself does not write. Update therefore has to keep running for a
 * parked close-up to appear. Both current and pending are non-owning pointers into the list held
 * by subscreens.
 */
#include "game/play/inventory/InventorySubscreenManager.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIWindow.h"
#include "engine/xml/XMLParser.h"
#include "scene_tools/player/SceneEvents.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/player/SceneScriptManager.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <cstring>

namespace TheGame {

using QuestEngine::Subscreen;
using VelkorEngine::ToWide;

bool CallScriptHandlerWithPoint(SceneTools::SceneScriptManager* scripts, const std::string& handler, float x, float y)
{
    // A missing script manager or a handler that no script defines counts as success, so false is
    // left for a call that was made and failed.
    if (scripts == nullptr || !scripts->HasFunction(handler))
        return true;
    return scripts->CallFunction(handler, x, y);
}

void CallHandlerInSubscreens(const std::string& handler, const QuestEngine::SubscreenManager& list)
{
    for (const auto& subscreen : list.subscreens) {
        // A subscreen without a player has no scripts and is passed over.
        SceneTools::SceneScriptManager* scripts = subscreen->player ? subscreen->player->GetScriptManager() : nullptr;
        if (scripts != nullptr && scripts->HasFunction(handler))
            scripts->CallFunction(handler);
    }
}

InventorySubscreenManager::InventorySubscreenManager(VelkorEngine::GUIWindow* parentWindow,
                                                     SceneTools::SceneVariableManager* variables,
                                                     const std::string& baseFolder,
                                                     const GameTools::DataKeeper* resources,
                                                     const GUITools::GUITextTool* texts, GameTools::SoundLibrary* sounds)
    : variables(variables)
{
    // The group is given plain pointers to the creator and the event manager, so both are made
    // before it and must outlive it.
    creator = std::make_unique<SceneTools::ScenePlayerCreatorBase>(resources, texts, sounds, variables);
    events = std::make_unique<SceneTools::SceneEventManager>();
    group = std::make_unique<SceneTools::ScenePlayersGroup>(creator.get(), events.get());
    std::unique_ptr<GameTools::XMLNodeA> root;
    try {
        GameTools::XMLParser parser;
        // Folder and file name are joined as they stand, so baseFolder must end with a separator,
        // as kBaseFolder does.
        parser.LoadFile(baseFolder + "inventory_subscreens.xml", root);
    } catch (const VelkorEngine::FatalError&) {
        // A fatal error passes through unchanged; the handler below turns other engine errors into
        // fatal ones with the same message.
        throw;
    } catch (const VelkorEngine::Error& error) {
        VelkorEngine::RaiseFatal(error.message);
    }
    // Each subscreen 500 deeper than the one before, nested ones after
    // their parent.
    subscreens = std::make_unique<QuestEngine::SubscreenManager>(root.get(), baseFolder, group.get(), parentWindow);
    // The group is the manager's own: its scenes start here. The game logic
    // updates the group every frame.
    for (auto& player : group->GetPlayers())
        player->Start();
}

InventorySubscreenManager::~InventorySubscreenManager()
{
    // Teardown runs against the order of construction: first the pointers into the list, then the
    // subscreens built on the group, then the group, and last the creator and events it points to.
    current = nullptr;
    pending = nullptr;
    subscreens.reset();
    group.reset();
    creator.reset();
    events.reset();
}

// Turns a failed lookup into a fatal error, so callers use the result without a null check.
Subscreen* InventorySubscreenManager::Require(const std::string& name) const
{
    Subscreen* subscreen = subscreens->FindSubscreen(name);
    if (subscreen == nullptr)
        VelkorEngine::RaiseFatal(L"Cannot open subscreen '" + ToWide(name) +
                                 L"'. Subscreen does not exist in levels.xml!");
    return subscreen;
}

void InventorySubscreenManager::OpenNow(Subscreen* subscreen)
{
    // The state is set before ON_OPEN runs, so the handler already finds this close-up current and
    // open. The handler's result is ignored: a script error does not undo the opening.
    current = subscreen;
    subscreen->SetOpened(true);
    CallScriptHandlerWithPoint(subscreen->player->GetScriptManager(), "ON_OPEN", origin.x, origin.y);
}

void InventorySubscreenManager::Open(const std::string& itemName, VelkorEngine::Vector2 slotPoint)
{
    // For example, the item "lamp" belongs to the subscreen "iss_lamp".
    const std::string name = kPrefix + itemName;
    if (current != nullptr && current->name == name)
        return;
    // RequestClose accepts null and does not clear current itself, so the test below still finds
    // the old close-up and parks the new one.
    RequestClose(current);
    Subscreen* subscreen = Require(name);
    if (current != nullptr) {
        // There is one slot: another item clicked before the close completes replaces the one
        // waiting here.
        pending = subscreen;
        return;
    }
    origin = slotPoint;
    OpenNow(subscreen);
}

void InventorySubscreenManager::RequestClose(Subscreen* subscreen)
{
    if (subscreen == nullptr || !subscreen->open)
        return;
    // Without an ON_CLOSE handler nothing is called here, and the close-up stays open until the
    // close variable is set in some other way.
    CallScriptHandlerWithPoint(subscreen->player->GetScriptManager(), "ON_CLOSE", origin.x, origin.y);
}

void InventorySubscreenManager::Update(int32_t pauseState)
{
    // A blocking pause holds back close clicks only; fades and the close variable are still
    // handled below.
    const bool paused = QuestEngine::SubscreenManager::IsBlockingState(pauseState);
    // The whole list is walked, not just current: closed subscreens still need their fade updated,
    // and a parent left open under a nested close-up can be asked to close too.
    for (const auto& subscreen : subscreens->subscreens) {
        subscreen->UpdateFade();
        if (!paused && subscreen->open &&
            subscreen->IsCloseRequested(subscreens->closeClicksWait, subscreens->closeAllowed))
            RequestClose(subscreen.get());
    }

    if (current != nullptr) {
        // Set every frame: a window is refreshed only when its flag changes.
        if (current->closeButton != nullptr)
            current->closeButton->SetEnabled(inputEnabled);
        if (SceneTools::SceneLayer* backdrop = current->backdrop)
            if (VelkorEngine::GUIWindow* window =
                    backdrop->GetTestWindow())
                window->SetEnabled(inputEnabled);
    }

    // The request is read only while a subscreen is open to close.
    if (current != nullptr && current->open && variables != nullptr && variables->GetVariable(kCloseVariable) == "1") {
        current->SetOpened(false);
        // Closing a nested close-up hands the focus back to its parent; for one without a parent,
        // current becomes null and a waiting close-up may open below.
        current = current->parent;
        // Clearing the variable makes the request work once. Left at "1", it would close an open
        // parent on the next update.
        variables->SetVariable(kCloseVariable, "");
        if (pending != nullptr) {
            Subscreen* next = Require(pending->name);
            pending = nullptr;
            // A parent left open keeps the focus; the request is dropped.
            if (current == nullptr)
                OpenNow(next);
        }
    }
}

void InventorySubscreenManager::SaveState(QuestEngine::SubscreenManagerState& state) const
{
    // When nothing is open both names are emptied, which LoadState reads as nothing to open. A
    // waiting close-up is not saved.
    if (current != nullptr && current->open) {
        state.currentName = current->name;
        state.parentName = current->parent != nullptr ? current->parent->name : std::string();
        // The bytes of the floats are copied rather than their values converted, so LoadState gets
        // back exactly the same point.
        std::memcpy(&state.values[0], &origin.x, sizeof(float));
        std::memcpy(&state.values[1], &origin.y, sizeof(float));
    } else {
        state.currentName.clear();
        state.parentName.clear();
    }
}

void InventorySubscreenManager::LoadState(const QuestEngine::SubscreenManagerState& state)
{
    if (!state.currentName.empty()) {
        Subscreen* subscreen = subscreens->FindSubscreen(state.currentName);
        if (subscreen == nullptr)
            VelkorEngine::RaiseFatal(L"SubscreenManager::LoadState: Current scene does not contain subscreen '" +
                                     ToWide(state.currentName) + L"'!");
        current = subscreen;
        // The close-up is restored as already open: ON_OPEN is not called, so no opening script
        // runs after a load.
        subscreen->SetOpened(true);
        std::memcpy(&origin.x, &state.values[0], sizeof(float));
        std::memcpy(&origin.y, &state.values[1], sizeof(float));
    }
    if (!state.parentName.empty()) {
        Subscreen* subscreen = subscreens->FindSubscreen(state.parentName);
        if (subscreen == nullptr)
            VelkorEngine::RaiseFatal(
                L"SubscreenManager::LoadState: Current scene does not contain subscreen (parent) '" +
                ToWide(state.parentName) + L"'!");
        // The parent is opened but not made current; the focus reaches it through current->parent
        // when the nested close-up closes.
        subscreen->SetOpened(true);
    }
}

} // namespace TheGame
