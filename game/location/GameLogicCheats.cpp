// The cheat and developer keys, and the developer's item file.
#include "game/location/GameLogic.h"
#include "game/location/GameLogicHelpers.h"

#include "quest_engine/inventory/InventoryBase.h"
#include "engine/core/Helpers.h"
#include "engine/core/Paths.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileManager.h"
#include "engine/files/SaveTransaction.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "game/shell/GameData.h"
#include "game/shell/GUIGameUI.h"
#include "game/shell/LevelManager.h"
#include "game/shell/VideoManager.h"
#include "game/minigames/mahjong/MahjongGameplay.h"
#include "game/play/dialog/Dialog.h"
#include "game/play/hud/CommentBox.h"
#include "game/play/hud/GroupsDisplayList.h"
#include "game/play/hud/HintPointers.h"
#include "game/play/hud/ItemFlight.h"
#include "game/play/hud/MiniGameDescription.h"
#include "game/play/hud/PopupItemsManager.h"
#include "game/play/hud/RapidClickPenalty.h"
#include "game/play/hud/UI.h"
#include "game/play/inventory/Inventory.h"
#include "game/play/inventory/InventorySubscreenManager.h"
#include "game/play/logic/DeveloperItemFile.h"
#include "game/play/logic/GameLogicVariableManager.h"
#include "game/play/logic/ScriptRequests.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sound/SoundLibrary.h"
#include "game_tools/sprites/Sprite2D.h"
#include "game_tools/video_player/VideoPlayer.h"
#include "quest_engine/achievements/AchievementManager.h"
#include "quest_engine/comments/CommentManager.h"
#include "quest_engine/diary/DiaryScreen.h"
#include "quest_engine/gameplay/GameplayState.h"
#include "quest_engine/glints/GlintManager.h"
#include "quest_engine/groups/GroupManager.h"
#include "quest_engine/groups/ProfileScene.h"
#include "quest_engine/hints/HiddenObjectsHintManager.h"
#include "quest_engine/hints/LocationInfo.h"
#include "quest_engine/inventory/DropZone.h"
#include "quest_engine/inventory/InventoryItem.h"
#include "quest_engine/inventory/InventoryItemInfo.h"
#include "quest_engine/inventory/InventoryItemManager.h"
#include "quest_engine/map/MapScreen.h"
#include "quest_engine/navigation/NavigationGraph.h"
#include "quest_engine/minigames/HoAlternativeMinigame.h"
#include "quest_engine/minigames/MiniGamesManager.h"
#include "quest_engine/quests/QuestItem.h"
#include "quest_engine/subscreens/Subscreen.h"
#include "scene_tools/player/SceneEvents.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/player/SceneSoundManager.h"

#include <algorithm>

namespace TheGame {

using namespace GameLogicHelpers;

// --------------------------------------------------------------------------
// Cheat and developer keys

void GameLogic::FindAllItems()
{
    // Works on the current group manager alone: each item not yet found is marked, its layer is
    // looked up in the scenes, and a flight to its group's title is started. Without item groups
    // or a manager there is nothing to collect.
    QuestEngine::GroupManager* manager = CurrentGroupManager();
    if (!hasItemGroups || manager == nullptr)
        return;
    // The list may be null when there is no HUD. Items are then still collected, only without a
    // flight.
    GroupsDisplayList* list = hud ? hud->GetCurrentList() : nullptr;
    for (const auto& group : manager->groups) {
        for (const auto& item : group->items) {
            if (item->found)
                continue;
            // Set before the layer is looked up, so an item whose layer cannot be found still
            // counts as found, but gets no flight, sound or collected mark. It also makes a
            // repeated call harmless, since found items are skipped above.
            item->found = true;
            SceneTools::SceneLayer* layer = nullptr;
            SceneTools::ScenePlayer* player = nullptr;
            // An item without a full layer name is searched for by its own name.
            if (!FindLayerEverywhere(item->layer_full_name.empty() ? item->name : item->layer_full_name, layer, player))
                continue;
            if (GroupTitleBase* title = list != nullptr ? list->FindTitle(group.get()) : nullptr)
                flights.push_back(
                    std::make_unique<ItemFlight>(title, sounds, resources, group.get(), player, layer, sceneWindow));
            if (rapidClicks)
                rapidClicks->Clear();
            PlaySound("sounds/ho_good_click");
            // The search covers more than the current scene, so the mark is made under the scene
            // of the player that holds the layer.
            MarkCollected(layer->GetPath(), GetSceneName(player));
        }
    }
}

// The keys are tested independently, so several can act in the same frame. Outside cheat mode the
// function returns before it touches `goTo`, which leaves a requested place waiting.
void GameLogic::ProcessCheatKeys()
{
    if (!IsCheatModeOn())
        return;
    if (!goTo.empty()) {
        // The copy lets the request be cleared before it is acted on, so it runs once and an
        // unknown place is logged once, not every frame.
        const std::string target = goTo;
        goTo.clear();
        if (levelManager != nullptr && levelManager->HasPlace(target))
            GoToPlace(target);
        else
            VelkorEngine::LogErrorW(L"Cannot find location '" + VelkorEngine::ToWide(target) + L"'!");
    }
    if (Pressed("F11") && upperWindow != nullptr) {
        // The new value is the opposite of `effectiveVisible`, not of the window's own flag: if
        // `visible` is true while `effectiveVisible` is false, the press leaves `visible` true.
        upperWindow->visible = !upperWindow->effectiveVisible;
        upperWindow->UpdateVisible();
    }
    // This tests held state, so it may be true for several frames in a row; later calls then skip
    // what the first one found.
    const bool hintHeld = Down("LCTRL") && hud && hud->IsButtonPushed(UI::HintButton);
    if (hintHeld || Pressed("SPACE"))
        FindAllItems();
    if (Pressed("TAB")) {
        // One shared flag is flipped and then copied to every highlight, so they cannot get out of
        // step with each other.
        cheatHighlightsShown = !cheatHighlightsShown;
        for (auto& highlight : cheatHighlights)
            if (GUIWindow* window = highlight->GetControl()) {
                window->visible = cheatHighlightsShown;
                window->UpdateVisible();
            }
    }
    if ((Down("LCTRL") || Down("RCTRL")) && levelManager != nullptr) {
        static const char* const keys[3] = {"F5", "F6", "F7"};
        // F5, F6 and F7 ask for the jump of stage 0, 1 and 2. A null or empty name means no jump.
        for (int32_t stage = 0; stage < 3; ++stage)
            if (Pressed(keys[stage]))
                if (const char* jump = levelManager->GetJumpToScene(stage); jump != nullptr && *jump != '\0')
                    GoToPlace(jump);
    }
}

void GameLogic::ProcessDeveloperFile()
{
    // A testing shortcut that works in every mode, as the holder of the
    // installation may use it: only a loose file of the data folder that can
    // be deleted, so that each copy is applied once (a copy inside a pack or
    // in a read-only folder would be applied again every frame).
    if (developerFileUndeletable || !inventory || VelkorEngine::FileManager::instance == nullptr)
        return;
    // One status call a frame on the path made once, so that the file is
    // taken in the frame after it appears however it came (written, moved or
    // linked in, or with a data folder put in place of the old one).
    if (developerFilePath.empty())
        developerFilePath =
            DeveloperItemFilePath(VelkorEngine::ToOsPath(VelkorEngine::FileManager::instance->GetBaseFolder()));
    // The call can set the flag that ends later frames' work at the check above; names it returns
    // this time are still added.
    const std::vector<std::string> names = TakeDeveloperItemFileAt(developerFilePath, &developerFileUndeletable);
    if (names.empty())
        return;
    for (const std::string& name : names)
        inventory->AddItem(name);
    // Counted after the items are added, so the new ones are included. The signed casts matter:
    // with 10 slots and 7 shown the first visible is 3, while with 4 slots the difference is -3
    // and is raised to 0.
    const int32_t count = int32_t(inventory->slots.size());
    inventory->firstVisible = std::max(0, count - int32_t(inventory->slotsCount));
    inventory->ScrollTo(inventory->firstVisible, true);
    // Set after `ScrollTo`, so the inventory ends idle whatever scroll state that call leaves.
    inventory->scrollState = Inventory::ScrollIdle;
}

} // namespace TheGame
