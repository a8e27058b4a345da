// The current scene and the screens over it: subscreens, the diary, the
// artefact, the map, the HUD, dialogs, the full-screen video and the menu
// button.
#include "game/location/GameLogic.h"
#include "game/location/GameLogicHelpers.h"

#include "quest_engine/inventory/InventoryBase.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/TimerManager.h"
#include "engine/files/SaveTransaction.h"
#include "engine/gui/GUIEditBox.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "game/shell/GameProfile.h"
#include "game/shell/GUIGameUI.h"
#include "game/shell/VideoManager.h"
#include "game/minigames/common/MiniGameBase.h"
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
#include "quest_engine/hints/HiddenObjectsHintManager.h"
#include "quest_engine/hints/HintSystem.h"
#include "quest_engine/hints/LocationInfo.h"
#include "quest_engine/inventory/DropZone.h"
#include "quest_engine/inventory/InventoryItem.h"
#include "quest_engine/inventory/InventoryItemInfo.h"
#include "quest_engine/inventory/InventoryItemManager.h"
#include "quest_engine/map/MapScreen.h"
#include "quest_engine/navigation/NavigationGraph.h"
#include "quest_engine/minigames/HoAlternativeMinigame.h"
#include "quest_engine/minigames/MiniGamesManager.h"
#include "quest_engine/profile/ProfileHOG.h"
#include "quest_engine/quests/QuestGraph.h"
#include "quest_engine/quests/QuestItem.h"
#include "quest_engine/subscreens/Subscreen.h"
#include "scene_tools/camera/SceneCameraAnimation.h"
#include "scene_tools/player/SceneEvents.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/player/SceneSoundManager.h"


namespace TheGame {

using namespace GameLogicHelpers;

namespace {

// A null window counts as not visible, so callers need no check of their own.
bool WindowEffectivelyVisible(const GUIWindow* window) { return window != nullptr && window->effectiveVisible; }

} // namespace

// Picks the scene on top: an open subscreen wins over an open inventory subscreen, and the
// location is used when neither is open. The choice goes to currentPlayer and currentSceneName,
// and to a slot where scripts can read it.
void GameLogic::UpdateCurrentScene()
{
    QuestEngine::Subscreen* open = subscreens ? subscreens->current : nullptr;
    QuestEngine::Subscreen* openInventory = inventorySubscreens ? inventorySubscreens->current : nullptr;
    // Accepts a null player and a player without layers, so the callers below can pass either.
    auto lock = [](SceneTools::ScenePlayer* player) {
        if (player != nullptr && player->GetLayerContainer() != nullptr)
            player->GetLayerContainer()->SetAcceptsInput(false);
    };
    // A subscreen without a player is treated as not open, and the choice falls through to the
    // next candidate.
    if (open != nullptr && open->player != nullptr) {
        currentPlayer = open->player;
        lock(locationPlayer);
        // A subscreen opened from another one leaves its parent underneath, so the parent must
        // stop taking input as well as the location.
        if (open->parent != nullptr)
            lock(open->parent->player);
        currentSceneName = open->name;
    } else if (openInventory != nullptr && openInventory->player != nullptr) {
        currentPlayer = openInventory->player;
        lock(locationPlayer);
        if (openInventory->parent != nullptr)
            lock(openInventory->parent->player);
        currentSceneName = openInventory->name;
    } else {
        // With nothing on top, the location gets back the input that the branches above took away.
        currentPlayer = locationPlayer;
        if (locationPlayer != nullptr && locationPlayer->GetLayerContainer() != nullptr)
            locationPlayer->GetLayerContainer()->SetAcceptsInput(true);
        currentSceneName = place;
    }
    bindings->Set(Slot::CurrentScene, currentSceneName);
}

// Opening is handled before closing, so when both are asked for in one call the new subscreen
// opens first and the close then acts on the subscreen it names.
void GameLogic::UpdateSubscreenRequests()
{
    if (!subscreens)
        return;
    // A pending subscreen goes ahead of a script's request, and the script's slot is cleared with
    // it: that request is dropped, not delayed.
    if (!pendingSubscreen.empty()) {
        subscreens->OpenSubscreen(pendingSubscreen);
        pendingSubscreen.clear();
        VarClear(Slot::OpenSubscreen);
    } else if (VarSet(Slot::OpenSubscreen)) {
        // The name is copied before the slot is cleared, since the opening call still needs it.
        const std::string name = VarValue(Slot::OpenSubscreen);
        VarClear(Slot::OpenSubscreen);
        subscreens->OpenSubscreen(name);
    }
    if (VarSet(Slot::CloseSubscreen)) {
        const std::string name = VarValue(Slot::CloseSubscreen);
        QuestEngine::Subscreen* subscreen = subscreens->FindSubscreen(name);
        // A wrong name in a script is a fatal error here, not a request to ignore.
        if (subscreen == nullptr)
            VelkorEngine::RaiseFatal(L"CloseSubscreen: Cannot find subscreen '" + VelkorEngine::ToWide(name) + L"'!");
        subscreens->CloseSubscreen(subscreen);
        VarClear(Slot::CloseSubscreen);
    }
}

void GameLogic::UpdateInteractiveItemSubscreen()
{
    if (!inventory || !inventorySubscreens || inventory->clickedInteractiveItem.empty())
        return;
    const std::string item = inventory->clickedInteractiveItem;
    // The click is used up before the checks below, so a click on an item whose subscreen is
    // already open is swallowed and does not come back on the next call.
    inventory->clickedInteractiveItem.clear();
    const std::string name = std::string(InventorySubscreenManager::kPrefix) + item;
    QuestEngine::Subscreen* open = inventorySubscreens->current;
    if (open != nullptr && open->name == name)
        return;
    // The name is the fixed prefix followed by the item name, so every interactive item needs a
    // subscreen called exactly that.
    if (inventorySubscreens->subscreens == nullptr || inventorySubscreens->subscreens->FindSubscreen(name) == nullptr)
        VelkorEngine::RaiseFatal(L"Cannot open subscreen '" + VelkorEngine::ToWide(name) +
                                 L"'. Subscreen does not exist in levels.xml!");
    // UpdateCurrentScene prefers a location subscreen to an inventory one, so one left open would
    // keep the input and the new subscreen would not become the current scene.
    if (subscreens)
        subscreens->CloseAll();
    inventorySubscreens->Open(item, inventory->GetItemSlotCentre(item));
}

// Leaves its result in diaryOpen, which UpdateArtefact and UpdateMap read later in the same HUD
// update. The mapOpen it reads was set by the previous UpdateMap.
void GameLogic::UpdateDiary()
{
    const bool itemHeld = InventoryHoldsItem();
    // These conditions only disable the button. They do not close a diary that is already open.
    const bool blocked = DialogActive() || VarSet(Slot::ShowBlackStripes) || GiveItemPopUpOpen() || itemHeld ||
                         VarSet(Slot::DisableDiary) || paused;
    if (hud)
        hud->SetDiaryButtonEnabled(!(blocked || artefactOpen));
    if (!diary)
        return;
    if (diary->IsOpen()) {
        // A close request made with the pointer over the HUD is ignored, so using the HUD does not
        // shut the diary. The diary button works as a toggle, and the if/else keeps one click from
        // closing and reopening it in the same call.
        if ((diary->IsCloseRequested() && !PointerOverHud()) || (hud && hud->IsDiaryButtonClicked()) || mapOpen)
            diary->Close();
    } else if (hud && hud->IsDiaryButtonClicked()) {
        diary->Open();
    }
    // Read back from the diary after any opening or closing, so the flag and the window follow
    // what really happened.
    diaryOpen = diary->IsOpen();
    ShowScreenWindow(diary->GetWindow(), diaryOpen);
}

void GameLogic::UpdateArtefact()
{
    const bool blocked = DialogActive() || VarSet(Slot::ShowBlackStripes) || GiveItemPopUpOpen() ||
                         InventoryHoldsItem() || diaryOpen || VarSet(Slot::DisableDiary) || paused || mapOpen;
    // Set before the null check, so the button is kept up to date even when there is no artefact.
    if (hud)
        hud->SetArtefactButtonEnabled(!blocked);
    if (!artefact)
        return;
    if (artefact->IsOpen()) {
        if (artefact->IsCloseRequested() || (hud && hud->IsArtefactButtonClicked()))
            artefact->Close();
    } else if ((hud && hud->IsArtefactButtonClicked()) || VarSet(Slot::UiOpenArtefact)) {
        // Cleared on a button click too, so a click and a script request in the same call lead to
        // one opening. The script request opens the artefact even while the button is disabled.
        VarClear(Slot::UiOpenArtefact);
        artefact->Open();
    }
    // Worked out afresh on each call, so the scene takes input again as soon as the lock variable
    // is cleared.
    if (SceneTools::ScenePlayer* player = artefact->GetPlayer())
        if (player->GetLayerContainer() != nullptr)
            player->GetLayerContainer()->SetAcceptsInput(!VarSet(Slot::LockArtefactScene));
    artefactOpen = artefact->IsOpen();
    ShowScreenWindow(artefact->GetWindow(), artefactOpen);
}

void GameLogic::UpdateMap()
{
    std::string* click = hud ? hud->clickOnMap : nullptr;
    const bool clicked = click != nullptr && !click->empty();
    if (!map) {
        // Other updates test mapOpen, so it must read false when there is no map.
        mapOpen = false;
        return;
    }
    if (map->IsOpen()) {
        // The map and the diary close each other, and the one opened last stays. If the map opens
        // over the diary, mapOpen closes the diary on the next UpdateDiary; if the diary opens
        // over the map, diaryOpen closes the map here in the same HUD update.
        if (map->IsCloseRequested() || clicked || diaryOpen)
            map->Close();
    } else if (clicked && !VarSet(Slot::LockScene)) {
        map->Open();
    }
    if (mapGoToPlaceVar.IsSet(variables)) {
        const std::string choice = mapGoToPlaceVar.Get(variables);
        // Emptied at once, so a choice is acted on a single time, even if no place is found for
        // it.
        mapGoToPlaceVar.Set(variables, "");
        // The choice is an index into the map's icons; the place is the
        // navigation location shown on that icon.
        const std::string mapName = MapChoiceToPlace(choice, map->GetMapNames());
        std::string target;
        QuestEngine::HintSystem* hints = profile->GetCurrentGameplay()->hintSystem.get();
        QuestEngine::NavigationGraph* graph = hints != nullptr ? hints->GetNavigationGraph() : nullptr;
        // The first node with a matching map location wins. The test for an empty name matters:
        // without it, an unresolved choice would match the first node that has no map location.
        if (graph != nullptr && !mapName.empty())
            for (const QuestEngine::LocationNode* node : graph->order)
                if (node->mapLocation == mapName) {
                    target = node->name;
                    break;
                }
        if (!target.empty()) {
            // Both kinds of subscreen are told to close before the travel starts, so neither is
            // left open over a location that is being left.
            if (subscreens)
                subscreens->CloseAll();
            if (inventorySubscreens && inventorySubscreens->current != nullptr)
                inventorySubscreens->RequestClose(inventorySubscreens->current);
            GoToPlace(target);
        }
    }
    mapOpen = map->IsOpen();
    ShowScreenWindow(groupWindows[MapWindow], mapOpen);
}

void GameLogic::UpdateHud()
{
    if (!hud)
        return;
    // Uses the screen flags as the previous call left them, because the updates that refresh them
    // come below. A screen opened in this call therefore disables the buttons from the next call
    // on.
    hud->buttonsEnabled = !(InventoryHoldsItem() || VarSet(Slot::ShowBlackStripes) || DialogActive() || diaryOpen ||
                            artefactOpen || mapOpen || VarSet(Slot::DisableHint) || GiveItemPopUpOpen());
    UpdateDiary();
    UpdateArtefact();
    UpdateCollectionPiece();
    UpdateBonuses();
    UpdatePlates();
    UpdateMap();
    UpdateExtrasPuzzlePiece();
    // Item groups take precedence over a mini-game. When this is true, currentMiniGame is not
    // null, and the lines below rely on that when they dereference it.
    const bool miniGameActive = !hasItemGroups && currentMiniGame != nullptr && currentMiniGame->active;
    if (hud->miniGameDescription) {
        hud->miniGameDescription->shown = miniGameActive;
        if (miniGameActive && hud->miniGameDescription->textLabel != nullptr)
            hud->miniGameDescription->textLabel->SetText(currentMiniGame->description);
    }
    hud->SetButtonMode(miniGameActive ? UI::SkipMode : UI::HintMode);
    hud->SetSkipWithheld(miniGameActive && MiniGameCommon::SkipWithheld(*currentMiniGame));
    hud->ShowItemList(hasItemGroups || miniGameActive);
    hud->panelsShown = !(VarSet(Slot::HideUi) || DialogActive() || VarSet(Slot::ShowBlackStripes));
    // Runs after the modes and flags above are set, so the HUD works with the values of this call.
    hud->Update(frameFlags);
    if (hintArrows)
        hintArrows->Update();
}

// dialogRunning records that this method started a dialog, while dialog->active tells whether it
// is still going. Running but no longer active means it has just ended, and the clean-up below
// then happens once.
void GameLogic::UpdateDialogs()
{
    if (!dialog)
        return;
    if (dialogRunning) {
        // The start slots are cleared along with the stop request, so the stopped dialog is not
        // started again.
        if (VarSet(Slot::StopDialog)) {
            dialog->Stop();
            VarClear(Slot::StopDialog);
            VarClear(Slot::StartDialog);
            VarClear(Slot::StartDialogModal);
        }
        // Reached both by a dialog that ran to its end and by one that was stopped, so the quest
        // is marked done in either case.
        if (!dialog->active) {
            QuestEngine::HintSystem* hints = profile->GetCurrentGameplay()->hintSystem.get();
            QuestEngine::QuestGraph* graph = hints != nullptr ? hints->GetQuestGraph() : nullptr;
            if (graph != nullptr)
                if (QuestEngine::DialogQuest* quest = graph->FindDialogQuest(runningDialog)) {
                    quest->done = true;
                    graph->UpdateProgress();
                }
            // The start slot keeps its name while the dialog runs. If it were not cleared here,
            // the next call would start the same dialog again.
            VarClear(Slot::StartDialog);
            VarClear(Slot::StartDialogModal);
            // Brings music and sounds back to 1.0 after the start of the dialog lowered them to
            // 0.75.
            FadeTracks("music", "sounds", 1.0f, 0.5f);
            dialogRunning = false;
            VelkorEngine::LogMessageW(L"Stopping dialog " + VelkorEngine::ToWide(runningDialog));
        }
    } else if (!dialog->active) {
        // The plain request wins over a modal one. As both slots are cleared when a dialog ends, a
        // modal request made at the same time is dropped.
        if (VarSet(Slot::StartDialog)) {
            runningDialog = VarValue(Slot::StartDialog);
            dialog->Start(runningDialog, false);
            VelkorEngine::LogMessageW(L"Starting dialog " + VelkorEngine::ToWide(runningDialog));
            FadeTracks("music", "sounds", 0.75f, 0.5f);
            dialogRunning = true;
        } else if (VarSet(Slot::StartDialogModal)) {
            runningDialog = VarValue(Slot::StartDialogModal);
            dialog->Start(runningDialog, true);
            VelkorEngine::LogMessageW(L"Starting modal dialog " + VelkorEngine::ToWide(runningDialog));
            FadeTracks("music", "sounds", 0.75f, 0.5f);
            dialogRunning = true;
        }
    }
    // A pause only holds back the dialog's own progress; the start and stop slots above are still
    // served.
    if (!paused)
        dialog->Update();
}

void GameLogic::UpdateFullScreenVideo()
{
    if (!video)
        return;
    // At rest the state is empty or "stopped", which asks for nothing: the
    // size and position are read only for a state that may.
    static const std::string stopped = "stopped";
    const std::string& state = SlotText(Slot::FullscreenVideoState);
    const VideoRequest request = state.empty() || state == stopped
                                     ? VideoRequest{}
                                     : ParseVideoRequest(state, videoSizeVar.Get(variables),
                                                         videoPositionVar.Get(variables));
    if (request.kind == VideoRequest::Kind::Start) {
        VideoPlayOptions options;
        options.loop = request.loop;
        options.fadeIn = request.fade;
        options.height = request.size;
        options.position = request.position;
        video->Play(Var("_full_screen_video_file_name"), Var("_full_screen_video_sound_name"), options);
        // Replaces the start request, so the next call does not start the video again.
        bindings->Set(Slot::FullscreenVideoState, "playing");
    } else if (request.kind == VideoRequest::Kind::Stop) {
        // Turning fadeIn off lets the window fade out over later updates; a stop without a fade
        // sets the alpha to 0 straight away.
        video->fadeIn = false;
        if (!request.fade)
            if (GUIWindow* window = video->GetWindow())
                window->SetAlpha(0.0f);
        bindings->Set(Slot::FullscreenVideoState, "stopped");
    }
    GameTools::VideoPlayer* player = video->GetPlayer();
    if (player != nullptr)
        player->SetPaused(paused);
    if (!paused)
        video->Update();
    GUIWindow* window = video->GetWindow();
    // The threshold sits just under 1 to allow for float rounding: 0.99995 counts as opaque, 0.99
    // does not.
    const bool opaque = player != nullptr && window != nullptr && window->alpha >= 0.9999f;
    // The scenes are hidden only once the video covers them fully, so they stay visible behind it
    // during a fade.
    players->Show(!opaque);
    if (inventorySubscreens && inventorySubscreens->group)
        inventorySubscreens->group->Show(!opaque);
    // Also covers a video that ended by itself or did not start, so "playing" does not stay in the
    // slot with nothing running.
    if (player == nullptr || player->GetPlayState() != GameTools::VideoPlayer::Playing)
        bindings->Set(Slot::FullscreenVideoState, stopped);
}

void GameLogic::UpdateMenuButton()
{
    if (gameUI == nullptr)
        return;
    // Relies on the slot that UpdateFullScreenVideo sets to "playing" or "stopped".
    const bool hide = !WindowEffectivelyVisible(upperWindow) || DialogActive() ||
                      SlotText(Slot::FullscreenVideoState) == "playing" || VarSet(Slot::HideUi);
    // The wanted state is compared with the present one, so HideMenuButton is called only on a
    // change and not on every update.
    if (hide && gameUI->IsMenuButtonShown())
        gameUI->HideMenuButton(true);
    else if (!hide && !gameUI->IsMenuButtonShown())
        gameUI->HideMenuButton(false);
}

} // namespace TheGame
