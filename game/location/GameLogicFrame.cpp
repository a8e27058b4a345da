// The frame of the level logic: the order of its steps, the variables it
// publishes each frame, the cursor and the inventory's state.
#include "game/location/GameLogic.h"
#include "game/location/GameLogicHelpers.h"

#include "quest_engine/inventory/InventoryBase.h"
#include "engine/config/Config.h"
#include "engine/core/ClickReceivers.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/TimerManager.h"
#include "engine/files/SaveTransaction.h"
#include "engine/gui/GUIEditBox.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "game/shell/GameProfile.h"
#include "game/shell/GUIGameUI.h"
#include "game/shell/MusicManager.h"
#include "game/shell/VideoManager.h"
#include "game/minigames/mahjong/MahjongGameplay.h"
#include "game/play/cursor/GUIGameCursor.h"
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
#include "quest_engine/quests/QuestItem.h"
#include "quest_engine/subscreens/Subscreen.h"
#include "scene_tools/player/SceneEvents.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/player/SceneSoundManager.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <optional>

namespace TheGame {

using namespace GameLogicHelpers;

// --------------------------------------------------------------------------
// The frame

void GameLogic::Update()
{
    // 1: the base's level keys in cheat mode.
    if (IsCheatModeOn())
        ProcessDebugKeys();
    // 2.
    if (!loaded)
        return;
    // The input does not change during the update: MOUSE1 is read once.
    struct PressedForTheFrame {
        int8_t& value;
        ~PressedForTheFrame() { value = -1; }
    } pressedForTheFrame{framePressed};
    // 4-5.
    paused = runState != Running;
    // While the level is paused the pause menu stands in front of it and
    // alone takes the pointer: none of the level's windows is hit (its
    // scenes, its interface, its screens, pop-ups and dialogs), and no press
    // of these frames reaches what reads the button itself.
    ShutLevelInput(paused);
    // The place's first frame is the first that draws it: a press it takes
    // was made over the load's black screen, so it reaches nothing of the
    // place, of its interface or of a close-up it opened with.
    if (firstFrame && Pressed("MOUSE1"))
        Input()->EndPrimaryPress();
    framePressed = !paused && Pressed("MOUSE1") ? 1 : 0;
    // 3.
    ProcessDeveloperFile();
    if (hasItemGroups && hud)
        hud->SetCurrentList(currentGroup);
    // 6: play time stands still while paused.
    if (playTimer != nullptr && playTimer->paused != paused)
        playTimer->SetPaused(paused);
    // 7: dimming behind the diary and the artefact.
    if (dimming) {
        GUIWindow* window = dimming->GetControl();
        if (diaryOpen || artefactOpen) {
            dimming->SetAlpha(0.7f);
            if (window != nullptr)
                window->SetAlpha(0.7f);
        } else if (window != nullptr) {
            window->SetAlpha(0.0f);
        }
    }
    // 8: a click on the backdrop closes the diary.
    if (diaryOpen && diary) {
        bool overDiary = false;
        if (SceneTools::ScenePlayer* diaryPlayer = diary->GetPlayer())
            overDiary = diaryPlayer->GetLayerUnderCursor() != nullptr;
        GUIWindow* window = dimming ? dimming->GetControl() : nullptr;
        const bool overBackdrop = window != nullptr && window->IsPointInside(Pointer());
        if (!overDiary && overBackdrop && framePressed != 0 && !PointerOverHud()) {
            VelkorEngine::ClickReceivers::Note(window, "the diary's backdrop");
            diary->Close();
            diaryOpen = false;
        }
    }
    // 9.
    UpdateEndOfGame();
    // 10.
    DeriveDifficultyParameters(difficulty, profile->difficulty);
    WriteDifficultyVariables();
    // 11-12: music.
    if (VarSet(Slot::ChangePlaylist)) {
        if (music != nullptr)
            music->playlistName = SlotText(Slot::ChangePlaylist);
        VarClear(Slot::ChangePlaylist);
    }
    if (music != nullptr)
        music->musicPaused = VarSet(Slot::MuteGameMusic) || paused;
    // 13.
    UpdateDialogs();
    UpdateFullScreenVideo();
    UpdateMenuButton();
    UpdateRapidClicks();
    // 14.
    currentMiniGame = miniGames ? miniGames->GetRunningGame() : nullptr;
    // 15: the current scene and the hovered layer.
    UpdateCurrentScene();
    // What lies under this frame's pointer (the HUD, the inventory bar, the
    // current scene's layer), also when the pointer arrived in the frame of
    // the click: their own hover passes run later in the frame.
    if (hud != nullptr && hud->player != nullptr) {
        hud->player->RefreshHover();
        // The HUD's buttons that take the pointer only where nothing lies
        // over them learn it now: the hint and skip buttons' clicks are read
        // before the HUD's scene runs.
        if (SceneTools::SceneLayerContainer* layers = hud->player->GetLayerContainer())
            layers->SettleFrontOnlyButtons(hud->player.get());
    }
    if (inventory != nullptr && inventory->scene != nullptr)
        inventory->scene->RefreshHover();
    // The game's own buttons over the place (the menu button) learn it now
    // as well: in a place's first frames a button that has just come live
    // under a pointer that has not moved since is over the place in this
    // frame, though its scene's last look found nothing there.
    if (gameUI != nullptr && gameUI->GetScenePlayer() != nullptr)
        gameUI->GetScenePlayer()->RefreshHover();
    if (currentPlayer != nullptr)
        currentPlayer->RefreshHover();
    SceneTools::SceneLayer* hovered = currentPlayer != nullptr ? currentPlayer->GetLayerUnderCursor() : nullptr;
    hoveredAlwaysAllowClicks = Contains(alwaysAllowClicks, hovered);
    hoveredDoNotDiscard = Contains(doNotDiscard, hovered);
    hoveredNoRapidClicks = Contains(noRapidClicks, hovered);
    // 16: does the current scene take input? The frame state gathered here
    // holds through the cursor and the click test: nothing in between
    // changes what it reads (the scenes' hover list, the inventory, the
    // screens, the requests it polls). Taking input only locks or frees the
    // current scene, which the state does not read.
    const FrameState beforeClick = CurrentFrameState();
    {
        const bool accepts = SceneAcceptsInput(beforeClick);
        if (currentPlayer != nullptr && currentPlayer->GetLayerContainer() != nullptr)
            currentPlayer->GetLayerContainer()->SetAcceptsInput(accepts);
        locationAcceptsInput = accepts;
    }
    // 17.
    UpdateCursor(beforeClick);
    // 18: the click.
    clickResult = 0;
    animatedApplication = false;
    // A press on the close-up's cross while its close is refused (a piece
    // in hand) is the cross's, which closes nothing: the close-up's scene
    // beneath takes no click from it, nor its game a move.
    const bool refusedCrossPressed = subscreens && subscreens->PressOnRefusedCloseButton();
    const bool clicked = !refusedCrossPressed && ClickOnSceneAllowed(beforeClick);
    if (clicked)
        ClickOnScene(currentPlayer);
    // 19: subscreens; a click may have changed the state, else it stands.
    {
        const FrameState state = clicked ? CurrentFrameState() : beforeClick;
        // A close the mini-game refuses only for a moment leaves the close
        // controls enabled: their click is taken, and waits.
        const bool mayClose = SubscreenManagersMayClose(state);
        const bool controlsEnabled = mayClose || SubscreenCloseRefusedForMoment(state);
        const bool clicksWait = CloseClicksWait(state);
        if (subscreens) {
            subscreens->closeControlsEnabled = controlsEnabled;
            subscreens->closeAllowed = mayClose;
            subscreens->closeClicksWait = clicksWait;
        }
        if (inventorySubscreens) {
            inventorySubscreens->inputEnabled = controlsEnabled;
            if (inventorySubscreens->subscreens) {
                inventorySubscreens->subscreens->closeAllowed = mayClose;
                inventorySubscreens->subscreens->closeClicksWait = clicksWait;
            }
        }
        if (subscreens)
            subscreens->Update(paused ? 1 : 0);
        if (inventorySubscreens)
            inventorySubscreens->Update(paused ? 1 : 0);
    }
    // A close-up the place opened with (left open when it was last left)
    // opened whole at the load, and its game starts here, in the place's
    // first frame, once the close-ups have had their update, not with the
    // mini-games' update at the end of the frame, so that
    // the rest of this frame already sees it running as every later frame
    // does: the hint and skip, the inventory, and the HUD, whose first
    // button mode is set without a fade, with the game's description,
    // item list and withheld skip.
    if (firstFrame) {
        firstFrame = false;
        if (miniGames) {
            miniGames->StartEnabledGame();
            currentMiniGame = miniGames->GetRunningGame();
            // The pointer is the game's from this frame on too: hidden
            // behind a piece the game shows in hand.
            if (currentMiniGame != nullptr)
                UpdateCursor(CurrentFrameState());
        }
    }
    // 20: sound groups.
    auto forEachSoundManager = [this](const auto& action) {
        for (const auto& player : players->GetPlayers())
            if (player->GetSoundManager() != nullptr)
                action(*player->GetSoundManager());
        if (inventorySubscreens && inventorySubscreens->group)
            for (const auto& player : inventorySubscreens->group->GetPlayers())
                if (player->GetSoundManager() != nullptr)
                    action(*player->GetSoundManager());
    };
    if (VarSet(Slot::MuteSoundGroups)) {
        int32_t group = 0;
        if (ParseInt(VarValue(Slot::MuteSoundGroups), group))
            forEachSoundManager([group](SceneTools::SceneSoundManager& s) { s.MuteSoundsGroup(group, true); });
        VarClear(Slot::MuteSoundGroups);
    }
    if (VarSet(Slot::UnmuteSoundGroups)) {
        int32_t group = 0;
        if (ParseInt(VarValue(Slot::UnmuteSoundGroups), group))
            forEachSoundManager([group](SceneTools::SceneSoundManager& s) { s.MuteSoundsGroup(group, false); });
        VarClear(Slot::UnmuteSoundGroups);
    }
    // 21.
    const bool pausedNow = paused;
    forEachSoundManager([pausedNow](SceneTools::SceneSoundManager& s) { s.Pause(pausedNow); });
    // 22: music ducking under the screens.
    {
        const DuckingStep step = DecideMusicDucking(diaryOpen || artefactOpen || mapOpen, musicDucked);
        if (step.fade)
            FadeTracks("environment", "music", step.target, step.seconds);
        musicDucked = step.ducked;
    }
    // 23: the scenes and their scripts.
    players->Pause(paused);
    players->Update();
    if (inventorySubscreens && inventorySubscreens->group) {
        inventorySubscreens->group->Pause(paused);
        inventorySubscreens->group->Update();
    }
    // 24.
    UpdateCameraAnimation();
    UpdateInteractiveItemSubscreen();
    UpdateSubscreenRequests();
    // 25.
    if (!paused)
        UpdateHintAndSkip();
    // 26.
    UpdateHeldItemOutcome();
    UpdateInventoryState();
    // 27.
    UpdateHoAlternative();
    // 28.
    UpdateHud();
    // 29.
    const bool screensPaused = paused;
    if (diary)
        diary->Update(screensPaused);
    if (artefact)
        artefact->Update(screensPaused);
    if (map)
        map->Update(screensPaused);
    if (miniGames) {
        // A press a close-up's cross or backdrop took is theirs alone: the
        // game under them refreshes as if no button were held or pressed,
        // so that a piece in hand is not laid on the cross, nor a move made
        // under it.
        std::optional<QuestEngine::ButtonsWithheld> withheld;
        if (refusedCrossPressed || (subscreens && subscreens->CloseControlsTookPress()))
            withheld.emplace();
        miniGames->Update(paused, diaryOpen || artefactOpen, mapOpen);
    }
    // 30.
    if (miniGameUnderMinuteVar.IsSet(variables)) {
        if (achievements != nullptr && !achievements->IsUnlocked("achievement_13")) {
            achievements->SetProgress("achievement_13", "");
            SetVar("_achievement_13", "1");
            SetVar("_achievement_13_id", "blabla");
            SetVar("_achievement_13_complete", "1");
        }
        miniGameUnderMinuteVar.Set(variables, "");
    }
    // 31.
    if (InventoryHoldsItem() && inventory->heldSlot->item->description)
        bindings->Set(Slot::InventoryItemOnMouse, inventory->heldSlot->item->description->name);
    else
        VarClear(Slot::InventoryItemOnMouse);
    // 32.
    UpdateScriptedItems();
    UpdateHiddenObjectCompletion();
    UpdateComments();
    UpdateGlints();
    for (auto& flight : flights)
        flight->Update();
    flights.erase(std::remove_if(flights.begin(), flights.end(), [](const auto& f) { return f->finished; }),
                  flights.end());
    if (wrongClicks)
        wrongClicks->Update();
    // 33.
    if (hasItemGroups && CurrentGroupManager() != nullptr)
        CurrentGroupManager()->UpdateGroupLayers(locationPlayer);
    // 34.
    if (VarSet(Slot::CollectHoItem)) {
        const std::string name = VarValue(Slot::CollectHoItem);
        CollectHiddenObjectByName(name);
        VarClear(Slot::CollectHoItem);
    }
    // 35.
    ReceiveAchievements();
    // 36.
    if (VarSet(Slot::SceneStartup))
        VarClear(Slot::SceneStartup);
    // 37.
    if (VarSet(Slot::GoToPlace)) {
        const std::string target = VarValue(Slot::GoToPlace);
        VarClear(Slot::GoToPlace);
        GoToPlace(target);
    }
    // 38.
    if (achievements != nullptr)
        newAchievementsVar.Set(variables, AchievementSummary());
    // 39.
    ProcessCheatKeys();
    // 40.
    UpdateImpNameWindow();
    // 41: hidden-object availability.
    if (hasItemGroups && CurrentGroupManager() != nullptr && locationPlayer != nullptr)
        UpdateHoAvailability();
    // A closed close-up leaves the pointer at the end of the first frame
    // in which the button that closed it is up again: the press that closed
    // it (a press on its backdrop closes it at once) ends in its own
    // release, over the close-up, not over what it uncovers. From the next
    // frame's input pass on it covers nothing beneath it, though it still
    // fades out: a click made then on a door it uncovered is the door's, and
    // the closing control, gone, ends the rest of a quick run of clicks.
    // The button is asked about only when a closed close-up still takes
    // the pointer: asking by its name costs more than the rest of this step.
    QuestEngine::SubscreenManager* inventoryManager =
        inventorySubscreens ? inventorySubscreens->subscreens.get() : nullptr;
    const bool closedHoldPointer = (subscreens && subscreens->AnyHoldsPointerClosed()) ||
                                   (inventoryManager && inventoryManager->AnyHoldsPointerClosed());
    if (closedHoldPointer && !Down("MOUSE1")) {
        if (subscreens)
            subscreens->LeavePointerOfClosed();
        if (inventoryManager)
            inventoryManager->LeavePointerOfClosed();
    }
}

void GameLogic::UpdateHoAvailability()
{
    const QuestEngine::GroupManager* manager = CurrentGroupManager();
    // The names are made once per group manager; a group replaced in its
    // place gets its name anew.
    if (manager != hoAvailabilityManager || hoAvailability.size() != manager->groups.size()) {
        hoAvailabilityManager = manager;
        hoAvailability.clear();
        hoAvailability.resize(manager->groups.size());
    }
    GroupsDisplayList* list = hud ? hud->GetCurrentList() : nullptr;
    for (std::size_t i = 0; i < manager->groups.size(); ++i) {
        const auto& group = manager->groups[i];
        HoAvailability& entry = hoAvailability[i];
        if (entry.group != group.get()) {
            entry.group = group.get();
            entry.variable.Reset(HoAvailableVariableName(locationPlayer->GetName(), group->groupName));
        }
        bool waiting = false;
        if (list != nullptr)
            for (const auto& title : list->waiting)
                if (title && title->group == group.get())
                    waiting = true;
        entry.variable.Set(variables, NextHoAvailableValue(entry.variable.Get(variables), waiting));
    }
}

const std::string& GameLogic::AchievementSummary()
{
    // The summary is made again only when an achievement changed in what it
    // shows (unlocked, progress, target) or the list changed; the marks are
    // compared in place and taken again only on a change.
    const auto& list = achievements->achievements;
    auto markOf = [](const auto& achievement) {
        return AchievementMark{achievement.get(), achievement->unlocked, achievement->target, achievement->progress};
    };
    bool current = summaryMade && summaryMarks.size() == list.size();
    for (std::size_t i = 0; current && i < list.size(); ++i)
        current = summaryMarks[i] == markOf(list[i]);
    if (!current) {
        summaryText = achievements->GetSummary();
        summaryMarks.clear();
        for (const auto& achievement : list)
            summaryMarks.push_back(markOf(achievement));
        summaryMade = true;
    }
    return summaryText;
}

void GameLogic::WriteDifficultyVariables()
{
    if (variables == nullptr)
        return;
    const QuestEngine::DifficultySettings& settings = profile->difficulty;
    bool current = difficultyWrittenOnce && settings == difficultyWrittenFor;
    for (int i = 0; i < QuestEngine::DifficultySettings::VariableCount && current; ++i)
        current = difficultyVars[i].Get(variables) == difficultyWritten[i];
    if (current)
        return;
    QuestEngine::DifficultySettings::WriteVariables(settings, *variables);
    difficultyWrittenFor = settings;
    difficultyWrittenOnce = true;
    for (int i = 0; i < QuestEngine::DifficultySettings::VariableCount; ++i)
        difficultyWritten[i] = difficultyVars[i].Get(variables);
}

void GameLogic::PublishTotalScore()
{
    if (gameProfile == nullptr)
        return;
    const uint32_t total = uint32_t(gameProfile->GetTotalScore());
    if (!totalScoreFormatted || total != totalScoreShown) {
        totalScoreText = VelkorEngine::UIntToString(total);
        totalScoreShown = total;
        totalScoreFormatted = true;
    }
    totalScoreVar.Set(variables, totalScoreText);
}

void GameLogic::UpdateCursor(const FrameState& state)
{
    CursorSources sources;
    if (hud)
        sources.hudKey = hud->cursorName;
    if (inventory) {
        sources.inventoryKey = inventory->GetCursorName();
        sources.inventoryVisible = inventory->cursorVisible;
    }
    if (diaryOpen && diary) {
        SceneTools::ScenePlayer* player = diary->GetPlayer();
        sources.screenKey = player != nullptr ? player->GetCursorName() : std::string("default");
    } else if (artefactOpen && artefact) {
        SceneTools::ScenePlayer* player = artefact->GetPlayer();
        sources.screenKey = player != nullptr ? player->GetCursorName() : std::string("default");
    } else if (mapOpen && map) {
        sources.screenKey = map->GetCursorName();
        sources.screenVisible = map->IsCursorVisible();
    }
    if (sources.screenKey.empty())
        sources.screenKey = "default";
    if (alternative) {
        sources.alternativeKey = alternative->cursorName;
        sources.alternativeVisible = alternative->cursorVisible;
    }
    if (currentMiniGame != nullptr) {
        sources.miniGameInteractive = currentMiniGame->IsInteractive();
        sources.miniGameKey = currentMiniGame->GetCursorName();
        sources.miniGameVisible = currentMiniGame->IsCursorVisible();
    }
    if (currentPlayer != nullptr)
        sources.hoveredLayerKey = currentPlayer->GetCursorName();
    sources.hideCursor = VarSet(Slot::HideCursor);
    // A place whose play has ended is updated no more: the credits or the
    // place that follow it show the plain pointer, not the last one it chose.
    CursorChoice choice = runState == Finished ? CursorChoice{"default", true} : ChooseCursor(state, sources);
    if (choice.key.empty())
        choice.key = "default";
    cursorName = choice.key;
    cursorVisible = choice.visible;
    if (cursor != nullptr) {
        cursor->SetCursor(cursorName);
        cursor->SetVisible(cursorVisible);
    }
    // The coordinates are formatted again only when they changed (compared
    // bit for bit, so that -0 and NaN are written as they format).
    const Vector2 pointer = Pointer();
    const uint32_t xBits = std::bit_cast<uint32_t>(pointer.x);
    const uint32_t yBits = std::bit_cast<uint32_t>(pointer.y);
    if (!cursorFormatted || xBits != cursorXBits)
        cursorXText = VelkorEngine::FloatToString(pointer.x, 2);
    if (!cursorFormatted || yBits != cursorYBits)
        cursorYText = VelkorEngine::FloatToString(pointer.y, 2);
    cursorXBits = xBits;
    cursorYBits = yBits;
    cursorFormatted = true;
    cursorXVar.Set(variables, cursorXText);
    cursorYVar.Set(variables, cursorYText);
}

void GameLogic::UpdateInventoryState()
{
    if (!inventory)
        return;
    const FrameState state = CurrentFrameState();
    const InventoryDecision decision = DecideInventoryState(state);
    if (decision.strip == StripAction::Hide) {
        inventory->stripShown = false;
        inventory->hideTimer = 0.0f;
        inventory->hideDelay = Inventory::kHideDelay;
    } else if (decision.strip == StripAction::Show) {
        inventory->stripShown = true;
        inventory->hideTimer = 0.0f;
        inventory->hideDelay = Inventory::kHideDelay;
    }
    inventory->canPick = decision.pickingAllowed;
    inventory->autoHideAllowed = decision.autoHideAllowed;
    if (inventory->popUp)
        inventory->popUp->SetEnabled(decision.giveItemPopupEnabled);
    inventory->active = decision.active;
    inventory->panelShown = decision.panelShown;
    inventory->Update(decision.updatePaused);
    if (decision.returnHeldItem && InventoryHoldsItem())
        inventory->ReturnHeldItem();
}

} // namespace TheGame
