// What scene scripts request through their variables: bonuses and score
// plates, rapid clicks, comments, glints, the camera path, scripted items,
// collection and puzzle pieces, achievements, the end of the game and
// journeys to other places.
#include "game/location/GameLogic.h"
#include "game/location/GameLogicHelpers.h"

#include "quest_engine/inventory/InventoryBase.h"
#include "engine/config/Config.h"
#include "engine/core/FrameTime.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/TimerManager.h"
#include "engine/files/SaveTransaction.h"
#include "engine/gui/GUIEditBox.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/gui_text/GUITextTool.h"
#include "game/shell/GameData.h"
#include "game/shell/GameProfile.h"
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
#include "scene_tools/camera/SceneCameraAnimation.h"
#include "scene_tools/player/SceneEvents.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/player/SceneSoundManager.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <algorithm>
#include <iterator>
#include <cstdlib>
#include <sstream>

namespace TheGame {

using namespace GameLogicHelpers;

namespace {

// Reads the number at the start of the text and ignores what follows it: "1.5x" gives 1.5. Empty
// text, or text that doesn't start with a number, returns false and leaves `value` as the caller
// set it.
bool ParseFloat(const std::string& text, float& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const float parsed = std::strtof(text.c_str(), &end);
    // strtof leaves `end` at the start of the text when it converted nothing. That is the only way
    // to tell "abc" from a real "0", since both return 0.
    if (end == text.c_str())
        return false;
    value = parsed;
    return true;
}

} // namespace

// Serves five independent bonus channels. Each works out a point on the screen for its pop-up,
// then pays its bonus if one is requested and its id has not been granted yet. The point, layer
// and bonus variables are consumed in the same pass, so a script must set a channel's layer or
// position no later than its bonus.
void GameLogic::UpdateBonuses()
{
    // The four tables run in parallel: index n picks the layer, position, bonus and id variables
    // of the same channel, so their entries must stay in the same order.
    static const int32_t layerSlots[5] = {Slot::AddBonusLayer0, Slot::AddBonusLayer1, Slot::AddBonusLayer2,
                                          Slot::AddBonusLayer3, Slot::AddBonusLayer4};
    static const int32_t posSlots[5] = {Slot::AddBonusPos0, Slot::AddBonusPos1, Slot::AddBonusPos2,
                                        Slot::AddBonusPos3, Slot::AddBonusPos4};
    static const int32_t bonusSlots[5] = {Slot::AddBonus0, Slot::AddBonus1, Slot::AddBonus2, Slot::AddBonus3,
                                          Slot::AddBonus4};
    static const int32_t idSlots[5] = {Slot::AddBonus0Id, Slot::AddBonus1Id, Slot::AddBonus2Id, Slot::AddBonus3Id,
                                       Slot::AddBonus4Id};
    for (int n = 0; n < 5; ++n) {
        // The pop-up point has three sources, the later winning: the pointer with the score
        // system's displacement, then a named layer, then an explicit position.
        Vector2 point = Pointer();
        point.x += score->popupDisplacement[0];
        point.y += score->popupDisplacement[1];
        if (VarSet(layerSlots[n])) {
            std::vector<SceneTools::SceneLayer*> found;
            if (currentPlayer != nullptr && currentPlayer->GetLayerContainer() != nullptr)
                currentPlayer->GetLayerContainer()->FindLayersByName(VarValue(layerSlots[n]), found);
            // A layer name that matches nothing in the current player is a content error and stops
            // the game; the code below takes the first match for granted.
            if (found.empty())
                VelkorEngine::RaiseFatal(L"Score popup layer not found:" + VelkorEngine::ToWide(VarValue(layerSlots[n])));
            if (found.front()->GetSprite()) {
                SceneTools::SceneLayer* layer = found.front();
                const Vector2 position = layer->GetSprite()->GetPosition();
                GUIWindow* window = layer->GetWindow();
                const Vector2 parent = window != nullptr ? window->GetParentPosition() : Vector2{};
                const Vector2 size = window != nullptr ? window->size : Vector2{};
                // The point is half the layer's width across and its full height down, in the
                // parent's coordinates. A sprite at (100, 50) in a parent at (10, 20) with a
                // window of 40 by 30 gives (130, 100).
                point = Vector2{position.x + parent.x + size.x / 2.0f, position.y + parent.y + size.y};
            }
            VarClear(layerSlots[n]);
        }
        // Expects two numbers parted by white space, such as "320 240". If either can't be read,
        // the point found so far stays, and the request is cleared all the same.
        if (VarSet(posSlots[n])) {
            std::istringstream in(VarValue(posSlots[n]));
            float x = 0.0f;
            float y = 0.0f;
            if (in >> x >> y)
                point = Vector2{x, y};
            VarClear(posSlots[n]);
        }
        if (VarSet(bonusSlots[n])) {
            const std::string id = VarValue(idSlots[n]);
            if (!score->IsBonusGranted(id)) {
                ScoreItem& item = score->GetItem(VarValue(bonusSlots[n]));
                // Granted before it pays: an id refused for its length pays
                // nothing, instead of paying at every award.
                if (score->GrantBonusId(id)) {
                    // An item that doesn't add to the score still gets its pop-up; only the
                    // profile's total is left alone.
                    if (item.addsToScore && gameProfile != nullptr)
                        gameProfile->AddScore(int32_t(item.points));
                    if (hud && hud->popups)
                        hud->popups->ShowPopupLayer(hud->player.get(), point, item.points);
                }
            }
            // Cleared whether or not it paid, so a bonus whose id was already granted is not
            // looked at again on the next pass. The id variable itself is left as it is.
            VarClear(bonusSlots[n]);
        }
    }
    PublishTotalScore();
}

// Works in three steps whose order matters: change a score item, queue the requested plates, then
// hand at most one waiting plate to the scene. Because the change comes first, a plate requested
// in the same pass already gets the new points and icon.
void GameLogic::UpdatePlates()
{
    if (VarSet(Slot::ChangeScoreName)) {
        score->ChangeItem(VarValue(Slot::ChangeScoreName), VarValue(Slot::ChangeScorePoints),
                          VarValue(Slot::ChangeScoreType), VarValue(Slot::ChangeScoreIcon),
                          VarValue(Slot::ChangeScoreFlag));
        // The name alone triggers the change, but all five variables make up one request and are
        // cleared together, so no leftover points or icon slip into the next change.
        for (int32_t slot : {Slot::ChangeScoreName, Slot::ChangeScorePoints, Slot::ChangeScoreType,
                             Slot::ChangeScoreIcon, Slot::ChangeScoreFlag})
            VarClear(slot);
    }
    static const int32_t plateSlots[5] = {Slot::AddPlateBonus0, Slot::AddPlateBonus1, Slot::AddPlateBonus2,
                                          Slot::AddPlateBonus3, Slot::AddPlateBonus4};
    static const int32_t idSlots[5] = {Slot::AddPlateBonus0Id, Slot::AddPlateBonus1Id, Slot::AddPlateBonus2Id,
                                       Slot::AddPlateBonus3Id, Slot::AddPlateBonus4Id};
    for (int n = 0; n < 5; ++n) {
        if (!VarSet(plateSlots[n]))
            continue;
        const std::string id = VarValue(idSlots[n]);
        if (!plates->IsGranted(id)) {
            const std::string name = VarValue(plateSlots[n]);
            ScoreItem& item = score->GetItem(name);
            // The plate takes the item's icon, points and score flag as they are now. Nothing is
            // paid yet: the points reach the profile when the plate is popped.
            plates->Push(name, item.iconName, int32_t(item.points), item.addsToScore, id);
        }
        VarClear(plateSlots[n]);
    }
    // The plate's name variable doubles as the busy sign: while it is set, the queue waits. With
    // three plates queued, one is shown and paid now, and the next follows only after the name has
    // been cleared.
    if (!VarSet(Slot::BonusPlateName)) {
        if (std::unique_ptr<ScorePlate> plate = plates->Pop()) {
            if (plate->addsToScore && gameProfile != nullptr)
                gameProfile->AddScore(plate->points);
            bindings->Set(Slot::BonusPlateName, plate->plateName);
            bindings->Set(Slot::BonusPlateIcon, plate->iconName);
            bindings->Set(Slot::BonusPlateScore, VelkorEngine::IntToString(plate->points));
        }
    }
    PublishTotalScore();
}

// Turns a burst of clicks into a comment and a penalty. The detector exists only in locations with
// item groups, so elsewhere this does nothing.
void GameLogic::UpdateRapidClicks()
{
    if (!rapidClicks)
        return;
    rapidClicks->Update(paused);
    if (!rapidClicks->rapid)
        return;
    // No penalty while the player holds an item, has a pop-up or book open, or plays the
    // alternative game. This leaves before Clear, so the detector's state is not reset here.
    if (InventoryHoldsItem() || GiveItemPopUpOpen() || diaryOpen || artefactOpen || alternative ||
        !difficulty.rapidClick.penaltyEnabled)
        return;
    // Without any comment text the strip stays away: an empty one would fade
    // in for its whole time.
    if (const std::wstring comment = PickRapidClickComment(texts); !comment.empty())
        ShowComment(comment, false);
    // A penalty video that is still playing is not started again, though the clicks are cleared
    // either way.
    if (hud && hud->penalty && !hud->penalty->IsVideoPlaying())
        hud->penalty->Start();
    rapidClicks->Clear();
}

// Shows comments from three sources: a named text, a random text of a group, and one left by the
// inventory. Each request is cleared once handled, so it is shown once and not on each pass. A
// script gives only the end of the text key: "door" becomes "gameplay/comments/scenes/door".
void GameLogic::UpdateComments()
{
    if (VarSet(Slot::ShowComment)) {
        ShowComment(Text("gameplay/comments/scenes/" + VarValue(Slot::ShowComment)), true);
        VarClear(Slot::ShowComment);
    }
    if (VarSet(Slot::ShowRandomComment)) {
        if (comments)
            ShowComment(comments->GetRandomComment("gameplay/comments/scenes/" + VarValue(Slot::ShowRandomComment)),
                        true);
        VarClear(Slot::ShowRandomComment);
    }
    if (inventory && !inventory->pendingComment.empty()) {
        ShowComment(inventory->pendingComment, true);
        inventory->pendingComment.clear();
    }
}

void GameLogic::UpdateGlints()
{
    // The requests below are not read or cleared until the glint manager has been made, so one set
    // earlier waits for it.
    if (!glints)
        return;
    if (VarSet(Slot::ShowGlint)) {
        glints->SetGlintVisible(VarValue(Slot::ShowGlint), true);
        VarClear(Slot::ShowGlint);
    }
    // Handled after the show request, so a glint named in both during one pass ends up hidden.
    if (VarSet(Slot::HideGlint)) {
        glints->SetGlintVisible(VarValue(Slot::HideGlint), false);
        VarClear(Slot::HideGlint);
    }
    // Unlike the two requests above, HideGlints is a lasting state: it is not cleared here, and
    // the glints stay inactive for as long as it is set.
    glints->active = difficulty.sparklesInScenes && !VarSet(Slot::HideGlints) && !alternative;
    glints->Update();
}

// Applies the scripts' requests in the order model, state, speed, so that a state set together
// with a new model goes to that model. Requests are taken and the playing variable is published
// even while the game is paused; only the movement stops.
void GameLogic::UpdateCameraAnimation()
{
    if (!cameraAnimation)
        return;
    if (VarSet(Slot::SceneAnimation)) {
        cameraAnimation->SetModel(VarValue(Slot::SceneAnimation));
        VarClear(Slot::SceneAnimation);
    }
    if (VarSet(Slot::SceneAnimationState)) {
        cameraAnimation->SetState(VarValue(Slot::SceneAnimationState));
        VarClear(Slot::SceneAnimationState);
    }
    if (VarSet(Slot::SceneAnimationSpeed)) {
        float speed = 0.0f;
        // Text that isn't a number leaves the speed unchanged, and the request is dropped.
        if (ParseFloat(VarValue(Slot::SceneAnimationSpeed), speed) && speed != cameraAnimation->speed)
            cameraAnimation->speed = speed;
        VarClear(Slot::SceneAnimationSpeed);
    }
    // Read before Advance on purpose of order: in the pass where the path ends, `playing` is still
    // true, so the players also receive the camera after that last step.
    const bool playing = cameraAnimation->IsPlaying();
    bindings->Set(Slot::SceneAnimationPlaying, playing ? "playing" : "");
    if (!paused) {
        cameraAnimation->Advance();
        if (playing && camera != nullptr)
            for (SceneTools::ScenePlayer* player : AllPlayers())
                if (player->GetLayerContainer() != nullptr)
                    player->GetLayerContainer()->SetCamera(camera);
    }
}

// Gives and takes inventory items by name. Collecting runs before removing, so an item named in
// both during one pass is given and then taken away.
void GameLogic::UpdateScriptedItems()
{
    if (VarSet(Slot::CollectItem)) {
        const std::string item = VarValue(Slot::CollectItem);
        // An unknown name is fatal when collecting, while the removal below quietly drops it.
        if (!IsInventoryItem(item))
            VelkorEngine::RaiseFatal(L"Cannot find item '" + VelkorEngine::ToWide(item) + L"'");
        // The pop-up's sound goes with the pop-up: none where the item went
        // straight into its slot.
        if (GiveItem(item))
            PlaySound("sounds/show_give_item_pop_up");
        // The item is recorded under the location's own place, not under the subscreen that may be
        // showing.
        MarkCollected(item, place);
        if (QuestEngine::HintSystem* hints = profile->GetCurrentGameplay()->hintSystem.get())
            hints->OnItemCollected(item);
        // Both variables are cleared only after the item has been given, so the position is still
        // set while GiveItem runs.
        VarClear(Slot::CollectPosition);
        VarClear(Slot::CollectItem);
    }
    if (VarSet(Slot::RemoveItem)) {
        const std::string item = VarValue(Slot::RemoveItem);
        if (IsInventoryItem(item))
            inventory->RemoveItem(item);
        VarClear(Slot::RemoveItem);
    }
}

// Runs one flight of a collection piece at a time. A layer requested during a flight keeps its
// variable set and starts on a later pass, after the current piece has landed.
void GameLogic::UpdateCollectionPiece()
{
    if (!pieceFlight && VarSet(Slot::CollectCollectionPieceLayerName)) {
        const std::string name = VarValue(Slot::CollectCollectionPieceLayerName);
        SceneTools::SceneLayer* layer = currentPlayer != nullptr ? currentPlayer->FindLayer(name) : nullptr;
        if (layer == nullptr)
            VelkorEngine::RaiseFatal(L"Collecting collection piece: Cannot find layer " + VelkorEngine::ToWide(name));
        pieceFlight = std::make_unique<InventoryItemFly>(resources, layer, currentPlayer->GetRootWindow());
        VarClear(Slot::CollectCollectionPieceLayerName);
    }
    if (pieceFlight) {
        pieceFlight->Update();
        if (pieceFlight->done) {
            pieceFlight.reset();
            // The piece is announced only when it lands, and its index is read at that moment, not
            // at take-off. The index variable must therefore keep its value for the whole flight.
            bindings->Set(Slot::CollectionNewPieceFound, VarValue(Slot::CollectCollectionPieceIndex));
            VarClear(Slot::CollectCollectionPieceIndex);
        }
    }
}

// Passes a found puzzle piece on twice: to the achievements, through the `_achievement_07`
// variables that ReceiveAchievements reads, and to the set of extras pieces. With the value "12",
// the achievement's id becomes "12" and piece 12 is added.
void GameLogic::UpdateExtrasPuzzlePiece()
{
    if (!extrasPieceVar.IsSet(variables))
        return;
    const std::string value = extrasPieceVar.Get(variables);
    SetVar("_achievement_07", "1");
    SetVar("_achievement_07_id", value);
    // Only the numbers 1 to 45 name a piece; anything else is logged and
    // changes nothing.
    extrasPieces.AddByNumber(value);
    SetVar("_extras_puzzle_piece_collected", "");
}

// Turns the scripts' achievement variables into progress. For the id "07" the request is
// `_achievement_07`, its token is in `_achievement_07_id` and the achievement is `achievement_07`.
void GameLogic::ReceiveAchievements()
{
    static const char* const ids[] = {"01", "02", "03", "04", "07", "08", "14", "15", "16", "17"};
    // Built on the first call and kept. The entries follow the order of `ids`, since the loop
    // below uses one index for both.
    if (achievementRequests.empty())
        for (const char* id : ids)
            achievementRequests.emplace_back(std::string("_achievement_") + id);
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        SceneTools::NamedVariable& request = achievementRequests[i];
        if (!request.IsSet(variables))
            continue;
        const std::string& variable = request.Name();
        const std::string name = std::string("achievement_") + ids[i];
        QuestEngine::Achievement* achievement = achievements ? achievements->FindAchievement(name) : nullptr;
        // A request for an achievement that can't be found is fatal, and so is one made when there
        // is no achievement manager.
        if (achievement == nullptr)
            VelkorEngine::RaiseFatal(L"ReceiveAchievement: Cannot find achievement '" + VelkorEngine::ToWide(name) +
                                     L"'");
        const std::string token = Var(variable + "_id");
        // A negative target marks an achievement that any accepted token unlocks. A token already
        // listed changes nothing: with "a" stored, another "a" is ignored and "b" is added. An
        // empty token can't be compared with earlier ones and is always added. Other achievements
        // leave the counting to SetProgress.
        if (achievement->target < 0) {
            if (token.empty() ||
                std::find(achievement->tokens.begin(), achievement->tokens.end(), token) == achievement->tokens.end()) {
                achievement->tokens.push_back(token);
                achievement->unlocked = true;
            }
        } else {
            achievements->SetProgress(name, token);
        }
        request.Set(variables, "");
    }
    // Morphing objects have a variable of their own and go straight to `achievement_08`. Here a
    // missing achievement manager is tolerated, and the summary is published after the progress so
    // that it includes the new object.
    if (VarSet(Slot::MorphingObjectCollected)) {
        if (achievements != nullptr)
            achievements->SetProgress("achievement_08", Var("_achievement_08_id"));
        VarClear(Slot::MorphingObjectCollected);
        if (achievements != nullptr)
            SetVar("_new_achievements_state", achievements->GetSummary());
    }
    // Adds one frame's time on each call, whether or not anything was requested, so the clock
    // keeps time only if this method runs once per frame.
    itemClock += VelkorEngine::CurrentFrameTime();
}

// Ends the run when a script sets GameIsOver to "1", and handles the separate request to leave the
// program.
void GameLogic::UpdateEndOfGame()
{
    if (SlotText(Slot::GameIsOver) == "1") {
        runState = Finished;
        creditsFollow = true;
        const bool bonus = profile->GetCurrentMode() == QuestEngine::ProfileHOG::BonusMode;
        // The same short code picks the congratulation and records the finished mode: "ce" for the
        // bonus mode, "se" for any other.
        congratulation = bonus ? "ce" : "se";
        storyCompleted = true;
        completedPlayMode = congratulation;
        // Replacing "1" with "check" keeps this branch from running again on the next pass while
        // leaving the variable set for scripts.
        bindings->Set(Slot::GameIsOver, "check");
        if (gameUI != nullptr && gameUI->GetVariables() != nullptr) {
            gameUI->GetVariables()->SetVariable("main_menu_init_on_startup", "1");
            gameUI->GetVariables()->SetVariable("_activate_main_menu", "1");
        }
        profile->GetCurrentGameplay()->completed = true;
        profile->playModeCompleted = true;
    }
    // Only the exact value "1" counts. It is cleared first, then the config's "exit" command is
    // set.
    if (openWebSiteVar.Get(variables) == "1") {
        openWebSiteVar.Set(variables, "");
        if (VelkorEngine::Config::instance != nullptr)
            VelkorEngine::Config::instance->SetCommandState("exit", 0);
    }
}

// Ends this place so that the target can follow. It closes the open close-ups, stores the target
// as the profile's current level and marks the run as finished.
void GameLogic::GoToPlace(const std::string& target)
{
    if (subscreens)
        subscreens->CloseAll();
    if (inventorySubscreens && inventorySubscreens->current != nullptr)
        inventorySubscreens->RequestClose(inventorySubscreens->current);
    if (levelManager != nullptr) {
        // Stored now, saved with the place's states as the place is left:
        // the new place and the score never reach the disk without them.
        const LevelIndex index = levelManager->FindLevelByPlace(target);
        // `levelChanged` is only ever raised here: a call that stores nothing leaves an earlier
        // change marked.
        if (profile->StoreCurrentLevel(uint32_t(index.first), uint32_t(index.second)))
            levelChanged = true;
    }
    // The end of the game uses the same run state. The two flags below tell them apart: a journey
    // shows no credits and does not complete the story.
    runState = Finished;
    creditsFollow = false;
    storyCompleted = false;
    PlaySound(VarValue(Slot::PlayLeaveSceneSound));
    VarClear(Slot::HoAlternativeMinigameActive);
}

// Waits for the name window to be confirmed. While the request holds any value but "ok", it stays
// set and is checked again on the next call; "ok" stores the typed name and ends the request.
void GameLogic::UpdateImpNameWindow()
{
    if (!VarSet(Slot::EngineTrackImpNameWindow))
        return;
    static const char* const path = "window_input_dadezar_name/controls/edit_box/text";
    SceneTools::SceneLayer* layer = currentPlayer != nullptr ? currentPlayer->FindLayer(path) : nullptr;
    // The box is null both when the layer is absent and when its window is not an edit box, so the
    // two cases are reported alike.
    auto* box = layer != nullptr ? dynamic_cast<VelkorEngine::GUIEditBox*>(layer->GetWindow()) : nullptr;
    if (box == nullptr) {
        // Reported once per visit: the request stays until a script clears it.
        if (!impLayerMissingLogged)
            VelkorEngine::LogErrorW(
                L"Can't find layer window_input_dadezar_name/controls/edit_box on current scene " +
                VelkorEngine::ToWide(currentSceneName));
        impLayerMissingLogged = true;
        return;
    }
    if (VarValue(Slot::EngineTrackImpNameWindow) == "ok") {
        std::wstring name = box->GetText();
        // An empty entry is replaced by the default name from the game's texts.
        if (name.empty())
            name = Text("gameplay/extras_puzzle/default_imp_name");
        if (gameProfile != nullptr)
            gameProfile->creatureName = name;
        VarClear(Slot::EngineTrackImpNameWindow);
    }
}

} // namespace TheGame
