// What the location writes when it is left: each step of the plan of saves
// the destructor runs.
#include "game/location/GameLogic.h"
#include "game/location/GameLogicHelpers.h"

#include "quest_engine/inventory/InventoryBase.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/TimerManager.h"
#include "engine/files/FileManager.h"
#include "engine/files/SaveTransaction.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "game/shell/GameProfile.h"
#include "game/shell/GUIGameUI.h"
#include "game/shell/VideoManager.h"
#include "game/minigames/mahjong/MahjongGameplay.h"
#include "game/play/dialog/Dialog.h"
#include "game/play/hud/CommentBox.h"
#include "game/play/hud/GroupsDisplayList.h"
#include "game/play/hud/HintPointers.h"
#include "game/play/hud/ItemFlight.h"
#include "game/play/hud/MiniGameDescription.h"
#include "game/play/hud/RapidClickPenalty.h"
#include "game/play/hud/ScoreSystem.h"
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
#include "scene_tools/variables/SceneVariableManager.h"

#include <algorithm>
#include <iterator>

namespace TheGame {

using namespace GameLogicHelpers;

// The step argument alone selects the work, so the order of the cases says nothing about the order
// of the saves. Steps such as GroupStates and Inventory only put live state into the current
// gameplay, while Profile calls Save, so a step whose data that save must carry has to run before
// it. Steps such as DiaryState, MapState and CameraAnimationFile use their object without a null
// check and may be run only while it exists.
void GameLogic::RunShutdownStep(SaveStep step)
{
    // Fetched for each step, and steps such as PlayTime and GroupStates write through it
    // unchecked, so a current gameplay must exist.
    QuestEngine::GameplayState* gameplay = profile->GetCurrentGameplay();
    switch (step) {
    case SaveStep::PlayTime:
        // The time is read before the timer is destroyed. On a second run playTimer is null and
        // the stored play time stays as it was.
        if (playTimer != nullptr) {
            gameplay->playTime = float(playTimer->GetTime());
            // The timer manager may be gone by now; then only the pointer is dropped.
            if (VelkorEngine::TimerManager::instance != nullptr)
                VelkorEngine::TimerManager::instance->DestroyTimer(playTimer);
            playTimer = nullptr;
        }
        break;
    case SaveStep::GroupStates:
        // Each group is saved with its index in groupManagers, so the order of that list ties a
        // saved state to its group.
        for (std::size_t i = 0; i < groupManagers.size(); ++i)
            groupManagers[i]->SaveState(*profileScene, uint32_t(i));
        profileScene->SetCurrent(uint32_t(currentGroup));
        // Comes last, because the profile scene must already hold the group states and the current
        // group when it is handed over.
        gameplay->SaveProfileScene(*profileScene);
        break;
    case SaveStep::HintSystemStates:
        // Both modes are saved, not just the one being played. A mode without a gameplay yields
        // null and is skipped.
        for (uint32_t mode : {QuestEngine::ProfileHOG::MainMode, QuestEngine::ProfileHOG::BonusMode})
            if (QuestEngine::GameplayState* state = profile->GetGameplay(mode))
                state->SaveHintSystemState();
        break;
    case SaveStep::UiSceneState:
        if (hud && hud->player && gameProfile != nullptr)
            gameProfile->SaveUiSceneState(hud->player.get());
        break;
    case SaveStep::DiaryState: diary->SaveState(*profile); break;
    case SaveStep::ArtefactState: artefact->SaveState(*profile); break;
    case SaveStep::MapState: profile->SaveSceneState(map->GetPlayer(), "_map"); break;
    case SaveStep::CollectionPieceFlight:
        // The index moves to the "found" slot before its own slot is cleared; the other way round
        // the number would be lost. With "3" in the collect slot, the found slot ends up as "3".
        // The value is not tested, so an empty index would be copied as well.
        bindings->Set(Slot::CollectionNewPieceFound, VarValue(Slot::CollectCollectionPieceIndex));
        VarClear(Slot::CollectCollectionPieceIndex);
        pieceFlight.reset();
        break;
    case SaveStep::ScorePlates:
        if (gameProfile != nullptr)
            plates->SaveTo(gameProfile->score);
        break;
    case SaveStep::GrantedBonusIds:
        if (gameProfile != nullptr)
            gameProfile->score.grantedBonusIds = score->grantedBonusIds;
        break;
    case SaveStep::ExtrasPuzzle:
        if (gameProfile != nullptr) {
            // The range assign replaces the whole list, so no entry of an earlier save lingers.
            const std::vector<uint8_t> flags = extrasPieces.Save();
            gameProfile->collectedPieces.pieces.assign(flags.begin(), flags.end());
        }
        break;
    case SaveStep::CameraAnimationFile: {
        // Kept by the profile until a save stores it: the camera goes with
        // the place.
        std::shared_ptr<SceneTools::SceneCameraAnimationState> state(cameraAnimation->CreateState());
        // The state is filled before it is handed over. The callback holds the path and a shared
        // pointer by value, so it does not depend on this object still being alive when it runs. A
        // failed write is only logged, and the remaining steps can go on.
        cameraAnimation->SaveState(*state);
        const std::wstring path = CameraAnimationPath();
        if (!profile->WriteKeptFile(path, state, [path, state] { return SceneTools::SaveCameraAnimationFile(path, *state); }))
            VelkorEngine::LogErrorW(L"Can't write the camera animation state of " + VelkorEngine::ToWide(place));
        break;
    }
    case SaveStep::VideoStateFile: {
        if (VelkorEngine::FileManager::instance == nullptr)
            break;
        auto state = std::make_shared<VideoManagerState>();
        // Reads the scene variables too, so they must still exist when this step runs.
        video->SaveState(*variables, *state);
        const std::wstring path = VideoStatePath();
        // The file is written aside and replaces the old one only when whole;
        // the profile keeps the state until a save stores it.
        profile->WriteKeptFile(path, state, [path, state] {
            // Tested again because the callback may run later than this step, when the file
            // manager may be gone. Returning false reports that nothing was written.
            if (VelkorEngine::FileManager::instance == nullptr)
                return false;
            auto file = VelkorEngine::FileManager::instance->OpenDiskFile(true, path, StatePreloadLimit, true);
            state->Write(*file);
            file->Commit();
            return true;
        });
        break;
    }
    case SaveStep::LocationSceneState:
        profile->FlushSceneStates();
        // The location, the map and both kinds of subscreen all go through SaveSceneState with a
        // name beside the player, so these names must differ from one another to keep their states
        // apart.
        profile->SaveSceneState(locationPlayer, place);
        break;
    case SaveStep::SubscreenStates:
        for (const auto& subscreen : subscreens->subscreens)
            profile->SaveSceneState(subscreen->player, subscreen->name);
        // Created on the first save and reused by later ones.
        if (!gameplay->subscreenState)
            gameplay->subscreenState = std::make_unique<QuestEngine::SubscreenManagerState>();
        subscreens->SaveState(*gameplay->subscreenState);
        break;
    case SaveStep::ClearSavedSubscreen:
        // Only the two names are emptied; the rest of the saved state stays. SubscreenStates
        // writes to the same object, so if both steps run, this one has to come second or the
        // names could be filled in again.
        if (gameplay->subscreenState) {
            gameplay->subscreenState->currentName.clear();
            gameplay->subscreenState->parentName.clear();
        }
        break;
    case SaveStep::InventorySubscreenStates:
        // The manager may have no list of subscreens; its own state is still saved. That state
        // goes to closeUpState, apart from the subscreenState of the location's subscreens.
        if (inventorySubscreens->subscreens)
            for (const auto& subscreen : inventorySubscreens->subscreens->subscreens)
                profile->SaveSceneState(subscreen->player, subscreen->name);
        if (!gameplay->closeUpState)
            gameplay->closeUpState = std::make_unique<QuestEngine::SubscreenManagerState>();
        inventorySubscreens->SaveState(*gameplay->closeUpState);
        break;
    case SaveStep::HoAlternativeState:
        gameplay->SaveHoAlternativeState(*alternative, place);
        break;
    case SaveStep::RunningMiniGame:
        // The game left open (its close-up still shown) keeps its state as
        // on closing; the profile's save below writes it.
        currentMiniGame = nullptr;
        // currentMiniGame is cleared first, so nothing reached while the game closes can use it
        // through that pointer.
        miniGames->CloseRunningGame();
        break;
    case SaveStep::Inventory:
        if (!gameplay->inventory)
            gameplay->inventory = std::make_unique<QuestEngine::InventoryRecord>();
        // The current gameplay's record is refilled before SaveInventory runs for both modes; in
        // the reverse order that call would still find the items of the previous save.
        inventory->SaveItems(*gameplay->inventory);
        for (uint32_t mode : {QuestEngine::ProfileHOG::MainMode, QuestEngine::ProfileHOG::BonusMode})
            if (QuestEngine::GameplayState* state = profile->GetGameplay(mode))
                state->SaveInventory();
        break;
    case SaveStep::DialogRecord: {
        // Only a stopping dialog is dropped: one fading between two phrases
        // resumes at the phrase it was on.
        const bool stopping = dialog && dialog->stopRequested;
        // Without a dialog the record gets an empty name and index 0.
        const DialogRecord record = MakeDialogRecord(DialogActive(), stopping, dialog && dialog->modal,
                                                     dialog ? dialog->listName : std::string(),
                                                     dialog ? dialog->index : 0);
        // A line below zero is raised to 0 before the cast, since -1 turned into uint32_t would
        // become 4294967295.
        if (!gameplay->dialog)
            gameplay->dialog = std::make_unique<QuestEngine::DialogRecord>();
        *gameplay->dialog = QuestEngine::DialogRecord{record.active, record.modal, record.name,
                                                      uint32_t(std::max(0, record.line))};
        break;
    }
    case SaveStep::RemoveGroupingWindows: DeleteGroupWindows(); break;
    case SaveStep::Profile: profile->Save(); break;
    case SaveStep::Variables:
        for (uint32_t mode : {QuestEngine::ProfileHOG::MainMode, QuestEngine::ProfileHOG::BonusMode})
            if (QuestEngine::GameplayState* state = profile->GetGameplay(mode))
                state->SaveVariables();
        break;
    }
}

} // namespace TheGame
