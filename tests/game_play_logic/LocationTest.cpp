// The game logic over the fixture locations: a location is entered, played
// with scripted pointer input, left and entered again; what the player did
// must be found as it was.
#include "game_play_logic/LocationFixture.h"

#include "engine/core/Paths.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"
#include "engine/files/SaveTransaction.h"
#include "game/play/hud/CommentBox.h"
#include "game/shell/GameProfile.h"
#include "game/shell/LevelManager.h"
#include "game/play/hud/PopupItemsManager.h"
#include "quest_engine/comments/CommentManager.h"
#include "quest_engine/diary/DiaryScreen.h"
#include "quest_engine/gameplay/GameplayState.h"
#include "game/play/dialog/Dialog.h"
#include "quest_engine/subscreens/Subscreen.h"
#include "scene_tools/camera/SceneCameraAnimation.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

using namespace locationtest;

class Location : public ::testing::Test, public World {
protected:
    Location()
    {
        onError = [](const std::wstring& message) { ADD_FAILURE() << VelkorEngine::WideToUtf8(message); };
    }
};

TEST_F(Location, LoadingPacesItsStagesAndRunsOnlyAfterTheLastEmptyStage)
{
    // With a huge budget stages 0 to 7 run in the first call; the empty
    // stages 8 to 10 take one call each.
    Enter("attic");
    EXPECT_FALSE(logic->LoadLocation());
    EXPECT_EQ(Peer().loading()->Stage(), 8);
    EXPECT_FALSE(logic->LoadLocation());
    EXPECT_FALSE(logic->LoadLocation());
    EXPECT_TRUE(logic->LoadLocation());
    EXPECT_TRUE(logic->IsLoaded());
    EXPECT_EQ(logic->runState, GameFramework::GameLogicBase::Running);
    EXPECT_EQ(Peer().groupManagers().size(), 1u);
    ASSERT_NE(Peer().hud(), nullptr);
    ASSERT_NE(Peer().rapidClicks(), nullptr);
    ASSERT_NE(Peer().hoHints(), nullptr);

    // With the budget flag off every call stops after one stage, and still
    // makes progress.
    logic.reset();
    s.keeper->continueLoading = false;
    Enter("attic");
    EXPECT_EQ(Load(), 11);
}

TEST_F(Location, HiddenObjectsFoundHintedAndMissedAreKeptWhenTheLocationIsEnteredAgain)
{
    GameFramework::GameLogicBase::cheatModeFlag = &cheat;
    EnterAndLoad("attic");
    EXPECT_EQ(Var("_scene_startup"), "");
    EXPECT_EQ(Var("_current_place"), "attic");

    Click(Centre("room/anchor"));
    ASSERT_NE(Item("anchor"), nullptr);
    EXPECT_TRUE(Item("anchor")->found);
    EXPECT_FALSE(Item("rope")->found);
    EXPECT_EQ(Var("_collected-attic-room/anchor"), "1");
    EXPECT_EQ(Var("_collected_item_on_ho_attic"), "1");
    EXPECT_EQ(Peer().flights().size(), 1u);

    // A click on a layer that is no item is a wrong click.
    Click(Centre("room/shelf"));
    EXPECT_EQ(Var("_missclicked_on-attic"), "1");
    ASSERT_EQ(Peer().rapidClicks()->clicks.size(), 1u);

    // F2 in cheat mode is a push of the hint button: the rope's spot wins.
    Frame(Vector2{790, 590}, false, "F2");
    EXPECT_EQ(Var("_hint_used_on-attic"), "1");
    EXPECT_FALSE(Peer().hud()->hintRunes.empty());

    logic.reset();
    EnterAndLoad("attic");
    ASSERT_NE(Item("anchor"), nullptr);
    EXPECT_TRUE(Item("anchor")->found);
    EXPECT_FALSE(Item("rope")->found);
    EXPECT_EQ(Var("_collected-attic-room/anchor"), "1");
    EXPECT_EQ(Var("_hint_used_on-attic"), "1");
    EXPECT_EQ(Var("_missclicked_on-attic"), "1");

    // The last item ends the search: the completion marks are set once.
    // The attic has no reward item, so the hint system hears of none (it
    // would log a missing quest for an unnamed item).
    s.log.Clear();
    Click(Centre("room/rope"));
    Frame(Vector2{790, 590});
    EXPECT_TRUE(Peer().nothingLeftToFind());
    EXPECT_EQ(Var("_hidden_completed-attic"), "1");
    EXPECT_EQ(Var("_all_items_collected_on-attic"), "1");
    EXPECT_EQ(Var("_item_name_after_hidden_completed"), "");
    EXPECT_EQ(Var("_missclicked_on-attic"), ""); // the miss is spent on the no-miss reward
    for (const std::wstring& error : s.log.Errors())
        EXPECT_EQ(error.find(L"Rureve"), std::wstring::npos) << VelkorEngine::ToNarrow(error);
}

// Two hidden-object places in a row: the reward the first one left waiting
// for an adventure place is given when the second search ends, instead of
// being replaced by the second reward (here: none).
TEST_F(Location, ARewardStillWaitingIsGivenWhenTheNextSearchEnds)
{
    EnterAndLoad("attic");
    SetVar("_item_name_after_hidden_completed", "coin");
    Click(Centre("room/anchor"));
    Frame(Vector2{790, 590});
    EXPECT_EQ(Peer().inventory()->FindSlotByItem("coin"), nullptr) << "not before the search ends";
    Click(Centre("room/rope"));
    Frame(Vector2{790, 590});
    EXPECT_TRUE(Peer().nothingLeftToFind());
    EXPECT_NE(Peer().inventory()->FindSlotByItem("coin"), nullptr);
    EXPECT_EQ(Var("_item_name_after_hidden_completed"), "");
    // The bar is hidden in a search place, so no give-item pop-up opens
    // there: one that could be neither seen nor closed would keep the
    // diary button and the bar locked.
    EXPECT_FALSE(logic->GiveItemPopUpOpen());
    Click(Vector2{60.0f, 60.0f});
    EXPECT_TRUE(Peer().diaryOpen()) << "the HUD's diary button opens the diary once the search is over";
}

// While the level is paused the pause menu stands over it and alone takes
// the pointer: the level's windows are shut to it (its scene's door, the
// open diary's backdrop take no press) until it plays on, when the same
// press on the backdrop closes the diary.
TEST_F(Location, APausedLevelTakesNoPressUntilItPlaysOn)
{
    EnterAndLoad("harbour");
    Click(Vector2{60.0f, 60.0f});
    ASSERT_TRUE(Peer().diaryOpen());
    const Vector2 backdrop{780.0f, 300.0f};
    logic->Pause(1);
    Click(backdrop);
    Frame(backdrop);
    EXPECT_TRUE(Peer().diaryOpen()) << "the backdrop under the pause menu";
    EXPECT_TRUE(Peer().locationPlayer()->GetRootWindow()->IsPointerShut());
    EXPECT_TRUE(Peer().diary()->GetWindow()->IsPointerShut());
    logic->Pause(0);
    Frame(backdrop);
    EXPECT_FALSE(Peer().locationPlayer()->GetRootWindow()->IsPointerShut());
    Click(backdrop);
    EXPECT_FALSE(Peer().diaryOpen()) << "the backdrop once the level plays on";
}

// A script's collect request: the item reaches the bar in either kind of
// place, but the give-item pop-up, and its sound with it, only where the bar
// can be seen; in a search place the item goes straight into its slot.
TEST_F(Location, AScriptedItemPlaysThePopUpSoundOnlyWhenThePopUpOpens)
{
    const char* const popUpSound = "sounds/show_give_item_pop_up";
    struct Case {
        const char* place;
        const char* item;
        bool popUp;
    };
    for (const Case& c : {Case{"harbour", "coin", true}, Case{"attic", "key", false}}) {
        SCOPED_TRACE(c.place);
        logic.reset();
        sounds.reset();
        sounds = std::make_unique<Sounds>(std::initializer_list<const char*>{popUpSound});
        EnterAndLoad(c.place);
        ASSERT_EQ(sounds->Plays(popUpSound), 0);
        SetVar("_collect_item", c.item);
        Frame(Vector2{790, 590});
        EXPECT_NE(Peer().inventory()->FindSlotByItem(c.item), nullptr);
        EXPECT_EQ(Var("_collected-" + std::string(c.place) + "-" + c.item), "1");
        EXPECT_EQ(logic->GiveItemPopUpOpen(), c.popUp);
        EXPECT_EQ(sounds->Plays(popUpSound), c.popUp ? 1 : 0);
    }
}

TEST_F(Location, AdventureItemsAreTakenUsedOnTheirZoneAndStayTakenAfterReentering)
{
    EnterAndLoad("harbour");
    EXPECT_FALSE(logic->HasItemGroups());
    ASSERT_EQ(Peer().dropZones().size(), 1u);
    Click(Centre("pier/key"));
    EXPECT_EQ(Var("_collected-harbour-pier/key"), "1");
    EXPECT_FALSE(Peer().locationPlayer()->FindLayer("pier/key")->GetWindow()->visible);
    EXPECT_NE(Peer().inventory()->FindSlotByItem("key"), nullptr);
    EXPECT_TRUE(logic->GiveItemPopUpOpen());
    ClosePopUp();
    EXPECT_FALSE(logic->GiveItemPopUpOpen());

    // Hold a coin: over the door it is refused and goes back.
    Peer().inventory()->AddItem("coin");
    for (int i = 0; i < 40; ++i)
        Frame(Vector2{790, 590});
    Peer().inventory()->PickItem(Peer().inventory()->FindSlotByItem("coin"));
    ASSERT_TRUE(logic->InventoryHoldsItem());
    Frame(Centre("pier/door"));
    Frame(Centre("pier/door"), true);
    EXPECT_EQ(Peer().clickResult(), 1);
    EXPECT_EQ(Var("_use-coin-door"), "");

    logic.reset();
    EnterAndLoad("harbour");
    // The key stays taken and in the inventory.
    EXPECT_FALSE(Peer().locationPlayer()->FindLayer("pier/key")->GetWindow()->visible);
    EXPECT_NE(Peer().inventory()->FindSlotByItem("key"), nullptr);
    for (int i = 0; i < 40; ++i)
        Frame(Vector2{790, 590});
    auto* slot = Peer().inventory()->FindSlotByItem("key");
    ASSERT_NE(slot, nullptr);
    Peer().inventory()->PickItem(slot);
    ASSERT_TRUE(logic->InventoryHoldsItem());
    Frame(Centre("pier/door"));
    Frame(Centre("pier/door"), true);
    EXPECT_EQ(Peer().clickResult(), 2);
    EXPECT_EQ(Var("_use-key-door"), "check_0");

    // The way out: the place changes and the logic asks to be replaced.
    Peer().inventory()->ReturnHeldItem();
    for (int i = 0; i < 40; ++i)
        Frame(Vector2{790, 590});
    Click(Centre("pier/exit"));
    EXPECT_EQ(logic->runState, GameFramework::GameLogicBase::Finished);
}

TEST_F(Location, LeavingDuringLoadingKeepsTheSavedProgressAndSavesVariablesAndPlayTime)
{
    EnterAndLoad("attic");
    Click(Centre("room/anchor"));
    ASSERT_TRUE(Item("anchor")->found);
    logic.reset();

    // Two stages: the group managers exist, the scene does, the rest not.
    s.keeper->continueLoading = false;
    Enter("attic");
    EXPECT_FALSE(logic->LoadLocation());
    EXPECT_FALSE(logic->LoadLocation());
    ASSERT_NE(Item("rope"), nullptr);
    Item("rope")->found = true; // progress that must not be written
    SetVar("_left_while_loading", "1");
    profile->GetCurrentGameplay()->subscreenState = std::make_unique<QuestEngine::SubscreenManagerState>();
    profile->GetCurrentGameplay()->subscreenState->currentName = "closet";
    logic.reset();
    EXPECT_TRUE(profile->GetCurrentGameplay()->subscreenState->currentName.empty());

    // The variables were written to the play mode's file.
    SceneTools::SceneVariableManager reloaded;
    SceneTools::SceneVariableManagerState state;
    ASSERT_TRUE(state.LoadFromFile(profile->GetCurrentGameplay()->FilePath(QuestEngine::GameplayState::kVariablesFile)));
    reloaded.LoadState(state);
    EXPECT_EQ(reloaded.GetVariable("_left_while_loading"), "1");

    s.keeper->continueLoading = true;
    EnterAndLoad("attic");
    EXPECT_TRUE(Item("anchor")->found);
    EXPECT_FALSE(Item("rope")->found);
}

TEST_F(Location, AFailingStateFileIsLoggedTheWindowsStillGoAndTheWholeSaveIsRolledBack)
{
    EnterAndLoad("attic");
    Click(Centre("room/anchor"));
    // A folder where the video state file goes makes writing it fail.
    std::filesystem::create_directories(VelkorEngine::ToOsPath(logic->VideoStatePath()));
    SetVar("_after_the_failure", "1");
    std::vector<VelkorEngine::GUIWindow*> grouping(std::begin(Peer().groupWindows()), std::end(Peer().groupWindows()));
    s.log.Clear();
    EXPECT_NO_THROW(logic.reset());
    bool reported = false;
    for (const std::wstring& text : s.log.Texts(VelkorEngine::MessageError))
        reported = reported || text.find(L"Leaving the location") != std::wstring::npos;
    EXPECT_TRUE(reported);
    for (VelkorEngine::GUIWindow* window : grouping) {
        const auto& windows = s.gui->windows.Objects();
        EXPECT_EQ(std::find(windows.begin(), windows.end(), window), windows.end());
    }

    // The variables were still written after the failing file, but leaving
    // the location is one save: it failed as a whole, so the play mode's
    // files keep the previous save and the player is told.
    bool rolledBack = false;
    for (const std::wstring& text : s.log.Texts(VelkorEngine::MessageError))
        rolledBack = rolledBack || text.find(L"the previous save is kept") != std::wstring::npos;
    EXPECT_TRUE(rolledBack);
    SceneTools::SceneVariableManagerState state;
    SceneTools::SceneVariableManager reloaded;
    if (state.LoadFromFile(profile->GetCurrentGameplay()->FilePath(QuestEngine::GameplayState::kVariablesFile)))
        reloaded.LoadState(state);
    EXPECT_EQ(reloaded.GetVariable("_after_the_failure"), "");
}

// Leaving a place with progress, in every order of faults. The attic's
// anchor is found and its points paid (once per bonus id), then the player
// goes to the harbour: the profile (score, granted bonuses, the new place) and
// the attic's states are one save. Killed at any step of that save, or the
// disk full at any write of it, the game is restarted and played on to the
// same end: the end state equals the one of a play without the fault (the
// points are never paid twice, the anchor never comes back). A full disk
// without a restart keeps the attic's progress in memory: entering it again
// finds the anchor taken, and the next save stores it.
class LeavingAPlace : public Location {
protected:
    LeavingAPlace()
    {
        s.WriteData("data\\levels\\levels.xml", kLevels);
        levels.LoadLevels();
        levelManager = &levels;
        profile->Save();
        fileName = profile->GetFileName();
        start = Disk();
    }
    // The anchor clicked, and the points the script pays for it asked for.
    void FindTheAnchor()
    {
        // A click where it was taken would be a miss, which costs a reward.
        if (Item("anchor") != nullptr && !Item("anchor")->found)
            Click(Centre("room/anchor"));
        SetVar("_add_bonus_0", "secret_found");
        SetVar("_add_bonus_0_id", "anchor-attic");
        Frame(Vector2{790, 590});
    }
    void GoToTheHarbour()
    {
        SetVar("_go_to_place", "harbour");
        Frame(Vector2{790, 590});
        ASSERT_EQ(logic->runState, GameFramework::GameLogicBase::Finished);
    }
    // What the player has, as the disk holds it.
    std::string Progress()
    {
        Restart();
        const QuestEngine::GameplayState* gameplay = profile->GetCurrentGameplay();
        std::string text = "score " + std::to_string(profile->totalScore) + ", bonuses " +
                           std::to_string(profile->score.grantedBonusIds.size()) + ", level " +
                           std::to_string(gameplay->currentLevel) + ",";
        for (const char* name : {"_collected-attic-room/anchor", "_collected-attic-room/rope"})
            text += " " + Var(name);
        if (const QuestEngine::ProfileScene* attic = gameplay->FindProfileScene("attic"))
            for (const auto& [item, found] : attic->GetItems(0))
                text += " " + item + (found ? "+" : "-");
        return text;
    }
    // Played on from wherever the disk stands: the attic's search finished
    // and the harbour reached.
    std::string PlayOn()
    {
        EnterAndLoad("attic");
        FindTheAnchor();
        Click(Centre("room/rope"));
        Frame(Vector2{790, 590});
        GoToTheHarbour();
        logic.reset();
        return Progress();
    }
    // The anchor found and the attic left, that save cut by `fault`;
    // `entered`: the disk just before leaving.
    bool LeaveWith(VelkorEngine::SaveTransaction::Fault fault, int step)
    {
        BackToTheStart();
        EnterAndLoad("attic");
        FindTheAnchor();
        GoToTheHarbour();
        entered = Disk();
        VelkorEngine::SaveTransaction::InjectFault(fault, step);
        logic.reset();
        const bool reached = VelkorEngine::SaveTransaction::FaultReached();
        VelkorEngine::SaveTransaction::InjectFault(VelkorEngine::SaveTransaction::Fault::None, 0);
        return reached;
    }
    static std::map<std::string, std::string> WithoutProfileFile(std::map<std::string, std::string> disk)
    {
        for (auto it = disk.begin(); it != disk.end();)
            it = it->first.size() > 4 && it->first.compare(it->first.size() - 4, 4, ".upf") == 0 ? disk.erase(it)
                                                                                                 : std::next(it);
        return disk;
    }
    static std::string Differences(const std::map<std::string, std::string>& a,
                                   const std::map<std::string, std::string>& b)
    {
        std::string text;
        for (const auto& [path, bytes] : a)
            if (b.count(path) == 0 || b.at(path) != bytes)
                text += path + " ";
        for (const auto& [path, bytes] : b)
            if (a.count(path) == 0)
                text += "(missing " + path + ") ";
        return text;
    }
    // The attic as the player sees it on entering.
    std::string Attic(const std::function<void()>& whileThere = {})
    {
        EnterAndLoad("attic");
        if (whileThere)
            whileThere();
        std::string text = "score " + std::to_string(profile->totalScore);
        for (const char* item : {"anchor", "rope"})
            text += std::string(" ") + item + (Item(item)->found ? "+" : "-");
        for (const char* layer : {"room/anchor", "room/rope"})
            text += std::string(" ") + layer + (Peer().locationPlayer()->FindLayer(layer)->GetWindow()->visible ? " shown" : " hidden");
        logic.reset();
        return text;
    }

    TheGame::LevelManager levels;
    std::map<std::string, std::string> entered;
};

TEST_F(LeavingAPlace, AKillAtAnyStepOrAFullDiskAtAnyWriteEndsAsAPlayWithoutIt)
{
    ASSERT_FALSE(LeaveWith(VelkorEngine::SaveTransaction::Fault::None, 0));
    const std::map<std::string, std::string> left = Disk();
    const std::string progress = Progress();
    EXPECT_EQ(progress, "score 50, bonuses 1, level 1, 1  anchor+ rope-") << "one save: the place and the profile";
    const std::string attic = Attic();
    const std::string expected = PlayOn();
    ASSERT_NE(expected.find("rope+"), std::string::npos) << expected;

    // Killed: the next start finds the disk as it was before leaving or as
    // the whole save left it. Playing on from either ends the same way (a
    // play on depends only on the disk it starts from).
    int killedBefore = 0;
    int killedAfter = 0;
    for (int step = 1; step < 500; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        const bool reached = LeaveWith(VelkorEngine::SaveTransaction::Fault::EndAt, step);
        const std::map<std::string, std::string> before = entered;
        Restart();
        // The profile file holds the play time, which differs between runs:
        // it is compared by what it holds.
        const std::map<std::string, std::string> disk = WithoutProfileFile(Disk());
        const std::string after = Progress();
        const bool old = disk == WithoutProfileFile(before) && after.rfind("score 0, bonuses 0, level 0,", 0) == 0;
        const bool whole = disk == WithoutProfileFile(left) && after == progress;
        EXPECT_TRUE(old || whole) << Differences(disk, WithoutProfileFile(left)) << after;
        killedBefore += old;
        killedAfter += whole && reached;
        if (step == 1) {
            EXPECT_EQ(PlayOn(), expected) << "played on from the disk before leaving";
        }
        if (!reached)
            break;
    }
    EXPECT_GT(killedBefore, 3);
    EXPECT_GT(killedAfter, 0);

    // The disk full: the old save stays, and the same run plays on with the
    // attic's progress kept in memory; the next save stores it.
    int failed = 0;
    for (int step = 1; step < 500; ++step) {
        SCOPED_TRACE("the disk full at write " + std::to_string(step));
        if (!LeaveWith(VelkorEngine::SaveTransaction::Fault::FailWrite, step))
            break;
        ++failed;
        EXPECT_TRUE(Disk() == entered) << Differences(Disk(), entered);
        // What the failed save wrote of the attic's own files (its camera,
        // its video) is stored by the first save that commits: entering it.
        const std::string saved = Attic([this] {
            for (const char* file : {"attic_animation.caf", "full_screen_video_state_attic.fvs"}) {
                bool found = false;
                for (const auto& [path, bytes] : Disk())
                    found = found || path.find(std::string("/se/") + file) != std::string::npos;
                EXPECT_TRUE(found) << file;
            }
        });
        EXPECT_EQ(saved, attic) << "entering the attic again";
        EXPECT_EQ(Progress(), progress);
        if (step == 1) {
            EXPECT_EQ(PlayOn(), expected);
        }
    }
    EXPECT_EQ(failed, killedBefore - 1) << "every write of leaving the place can fail";
}

// The game's profile list at the close, holding the player's profile for
// the closing save that runs when no place exists.
class ClosingProfileList : public TheGame::ProfileManager {
public:
    ClosingProfileList(const std::wstring& base, std::unique_ptr<TheGame::Profile>& player)
        : ProfileManager(base), held(player)
    {
        profiles.emplace_back(player.release());
        activeProfile = profiles.front().get();
    }
    ~ClosingProfileList() override
    {
        held.reset(static_cast<TheGame::Profile*>(profiles.front().release()));
        profiles.clear();
    }
    ClosingProfileList(const ClosingProfileList&) = delete;
    ClosingProfileList& operator=(const ClosingProfileList&) = delete;

private:
    std::unique_ptr<TheGame::Profile>& held;
};

// Leaving the attic fails as a whole (the disk full at any write, or the
// journal's rename refused), and the game is closed in the very frame after
// (no place exists: the game's closing save stores it) or one frame later
// while the harbour is still loading (the place's closing save does): either
// stores everything the failed save kept in memory, never the variables
// without the rest.
TEST_F(LeavingAPlace, ClosingWhileTheNextPlaceLoadsAfterAFailedLeavingSaveStoresAllOfIt)
{
    ASSERT_FALSE(LeaveWith(VelkorEngine::SaveTransaction::Fault::None, 0));
    const std::string progress = Progress();
    std::vector<std::pair<VelkorEngine::SaveTransaction::Fault, int>> faults = {
        {VelkorEngine::SaveTransaction::Fault::RefuseJournal, 1}};
    for (int step = 1; step < 500; ++step)
        faults.emplace_back(VelkorEngine::SaveTransaction::Fault::FailWrite, step);
    for (const bool placeExists : {false, true}) {
        int failed = 0;
        for (const auto& [fault, step] : faults) {
            SCOPED_TRACE((fault == VelkorEngine::SaveTransaction::Fault::FailWrite ? "the disk full at write "
                                                                                   : "the journal refused, ") +
                         std::to_string(step) + (placeExists ? ", closed while the harbour loads" : ", closed at once"));
            if (!LeaveWith(fault, step))
                break;
            ++failed;
            ASSERT_FALSE(VelkorEngine::SaveTransaction::LastSucceeded());
            if (placeExists) {
                // The harbour was visited before (its record exists), so
                // entering it saves nothing by itself.
                profile->GetCurrentGameplay()->GetProfileScene("harbour");
                s.keeper->continueLoading = false;
                Enter("harbour");
                EXPECT_FALSE(logic->LoadLocation());
                logic.reset();
                s.keeper->continueLoading = true;
            } else {
                ClosingProfileList list(VelkorEngine::Utf8ToWide(User()), profile);
                list.SaveWhatWaits();
            }
            EXPECT_EQ(Progress(), progress);
        }
        EXPECT_GT(failed, 3);
    }
}

// The first camera animation of a place whose rename a committed save could
// not do (a folder stands in its way until the next start) waits beside its
// target: entering the place reads it, as every other reader would.
TEST_F(Location, ACameraAnimationWaitingForItsRenameIsReadInTheSameRun)
{
    Enter("attic");
    const std::wstring path = logic->CameraAnimationPath();
    const std::string osPath = VelkorEngine::ToOsPath(path);
    ASSERT_FALSE(std::filesystem::exists(osPath)) << "the place's first camera animation";
    SceneTools::SceneCameraAnimationState state;
    state.modelName = "path";
    {
        VelkorEngine::SaveTransaction save(profile->GetBaseFolder());
        ASSERT_TRUE(SceneTools::SaveCameraAnimationFile(path, state));
        std::filesystem::create_directories(osPath + "/blocker");
    }
    EXPECT_FALSE(VelkorEngine::SaveTransaction::LastSucceeded()) << "the rename is refused";
    Load();
    EXPECT_EQ(Peer().cameraAnimation()->GetModelName(), "path");
    logic.reset();
    std::filesystem::remove_all(osPath);
}

TEST_F(Location, ASavedSubscreenTheContentNoLongerHasIsSkipped)
{
    profile->GetCurrentGameplay()->subscreenState = std::make_unique<QuestEngine::SubscreenManagerState>();
    profile->GetCurrentGameplay()->subscreenState->currentName = "vanished_closet";
    s.log.Clear();
    EnterAndLoad("harbour");
    EXPECT_TRUE(logic->IsLoaded());
    EXPECT_EQ(Peer().subscreens()->current, nullptr);
    bool reported = false;
    for (const std::wstring& text : s.log.Texts(VelkorEngine::MessageError))
        reported = reported || text.find(L"vanished_closet") != std::wstring::npos;
    EXPECT_TRUE(reported);
}

TEST_F(Location, ADamagedCameraAnimationOrVideoStateIsRefusedAndThePlaceStillLoads)
{
    // Each file cut short after its first bytes: the camera animation's
    // has-control flag, the video's two flags.
    const struct {
        std::wstring (GameLogic::*path)();
        std::string bytes;
    } cases[] = {{&GameLogic::CameraAnimationPath, std::string("\x01", 1)},
                 {&GameLogic::VideoStatePath, std::string("\x01\x01", 2)}};
    for (const auto& damaged : cases) {
        Enter("attic");
        const std::wstring path = (logic.get()->*damaged.path)();
        SCOPED_TRACE(VelkorEngine::WideToUtf8(path));
        std::filesystem::create_directories(std::filesystem::path(VelkorEngine::ToOsPath(path)).parent_path());
        std::ofstream(VelkorEngine::ToOsPath(path), std::ios::binary) << damaged.bytes;
        s.log.Clear();
        Load();
        EXPECT_TRUE(logic->IsLoaded());
        EXPECT_TRUE(Peer().cameraAnimation()->GetModelName().empty());
        EXPECT_NE(Var("_fullscreen_video_state"), "playing");
        bool named = false;
        for (const std::wstring& text : s.log.Texts(VelkorEngine::MessageWarning))
            named = named || text.find(path) != std::wstring::npos;
        EXPECT_TRUE(named);
        logic.reset();
        std::filesystem::remove(VelkorEngine::ToOsPath(path));
    }
}

TEST_F(Location, ASavedDialogTheContentNoLongerHasIsSkipped)
{
    profile->GetCurrentGameplay()->dialog =
        std::make_unique<QuestEngine::DialogRecord>(QuestEngine::DialogRecord{true, false, "vanished_talk", 2});
    s.log.Clear();
    EnterAndLoad("harbour");
    EXPECT_TRUE(logic->IsLoaded());
    EXPECT_FALSE(logic->DialogActive());
    bool reported = false;
    for (const std::wstring& text : s.log.Texts(VelkorEngine::MessageError))
        reported = reported || text.find(L"vanished_talk") != std::wstring::npos;
    EXPECT_TRUE(reported);
}

TEST_F(Location, ADialogLeftBetweenTwoPhrasesResumesButAStoppingOneDoesNot)
{
    texts.texts["gameplay/dialogs/talk/a"] = L"First";
    texts.texts["gameplay/dialogs/talk/b"] = L"Second";
    const struct {
        const char* variable; // set while the first phrase is shown
        bool resumed;
    } cases[] = {{"_show_next_dialog_phrase", true}, {"_stop_dialog", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        EnterAndLoad("harbour");
        SetVar("_start_dialog", "talk");
        for (int i = 0; i < 12; ++i)
            Frame(Vector2{790, 590});
        ASSERT_TRUE(logic->DialogActive());
        SetVar(c.variable, "1");
        Frame(Vector2{790, 590});
        // Left while the first phrase fades out.
        ASSERT_TRUE(logic->DialogActive());
        ASSERT_EQ(Peer().dialog()->state, TheGame::Dialog::FadingOut);
        logic.reset();
        ASSERT_NE(profile->GetCurrentGameplay()->dialog, nullptr);
        EXPECT_EQ(profile->GetCurrentGameplay()->dialog->open, c.resumed);
        EnterAndLoad("harbour");
        EXPECT_EQ(logic->DialogActive(), c.resumed);
        EXPECT_EQ(Var("_current_dialog_phrase"), c.resumed ? "a" : "");
        logic.reset();
        profile->GetCurrentGameplay()->dialog.reset();
    }
}

TEST_F(Location, ScriptRequestsAreServedInTheFrameThatSetsThem)
{
    EnterAndLoad("harbour");
    SetVar("_collect_item", "coin");
    SetVar("_collect_position", "10 10");
    Frame(Vector2{790, 590});
    EXPECT_EQ(Var("_collect_item"), "");
    EXPECT_EQ(Var("_collect_position"), "");
    EXPECT_EQ(Var("_collected-harbour-coin"), "1");
    EXPECT_NE(Peer().inventory()->FindSlotByItem("coin"), nullptr);

    SetVar("_collect_item", "lantern");
    s.Pass(Vector2{790, 590}, false, false);
    EXPECT_THROW(logic->Update(), VelkorEngine::FatalError);
    SetVar("_collect_item", "");

    // Piece numbers outside 1..45 change nothing; 45 is index 44.
    SetVar("_extras_puzzle_piece_collected", "46");
    Frame(Vector2{790, 590});
    EXPECT_EQ(Peer().extrasPieces().Count(), 0u);
    SetVar("_extras_puzzle_piece_collected", "45");
    Frame(Vector2{790, 590});
    EXPECT_TRUE(Peer().extrasPieces().Has(44));
    EXPECT_EQ(Var("_achievement_07_id"), "45");

    // Score awards announced by a script reach the profile, each id once.
    SetVar("_add_plate_bonus_0", "first_steps");
    SetVar("_add_plate_bonus_0_id", "harbour_plate");
    SetVar("_add_bonus_1", "quick_find");
    SetVar("_add_bonus_1_id", "harbour_bonus");
    Frame(Vector2{790, 590});
    EXPECT_EQ(Var("_bonus_plate_name"), "first_steps");
    EXPECT_EQ(Var("TOTAL_SCORE"), "225");
    SetVar("_bonus_plate_name", "");
    SetVar("_add_plate_bonus_0", "first_steps");
    SetVar("_add_bonus_1", "quick_find");
    Frame(Vector2{790, 590});
    EXPECT_EQ(Var("_bonus_plate_name"), "");
    EXPECT_EQ(profile->GetTotalScore(), 225);
    // An id too long to be kept pays nothing, however often it is awarded.
    for (int award = 0; award < 2; ++award) {
        SetVar("_add_bonus_1", "quick_find");
        SetVar("_add_bonus_1_id", std::string(255, 'b'));
        Frame(Vector2{790, 590});
    }
    EXPECT_EQ(profile->GetTotalScore(), 225);

    // Leaving keeps the pieces and the granted ids in the profile.
    logic.reset();
    EXPECT_TRUE(profile->collectedPieces.IsCollected(44));
    EXPECT_EQ(profile->score.grantedPlateIds.count("harbour_plate"), 1u);
    EXPECT_EQ(profile->score.grantedBonusIds.count("harbour_bonus"), 1u);
    EnterAndLoad("harbour");
    EXPECT_TRUE(Peer().extrasPieces().Has(44));
    EXPECT_EQ(Peer().extrasPieces().Count(), 1u);

    SetVar("_go_to_place", "attic");
    Frame(Vector2{790, 590});
    EXPECT_EQ(Var("_go_to_place"), "");
    EXPECT_EQ(logic->runState, GameFramework::GameLogicBase::Finished);
}

TEST_F(Location, ABonusPopsUpUnderItsLayerAndALayerTheSceneLacksIsFatal)
{
    EnterAndLoad("harbour");
    SetVar("_add_bonus_layer_0", "key");
    SetVar("_add_bonus_0", "quick_find");
    SetVar("_add_bonus_0_id", "at_key");
    Frame(Vector2{790, 590});
    // A pop-up stands at the middle of the key's bottom edge.
    const auto& slots = Peer().hud()->popups->slots;
    EXPECT_TRUE(std::any_of(slots.begin(), slots.end(), [](const auto& slot) {
        const Vector2 at = VelkorEngine::GetWindowAbsolutePosition(slot.layer->GetParentLayer()->GetWindow());
        return at.x == 280.0f && at.y == 310.0f;
    }));

    SetVar("_add_bonus_layer_1", "lantern");
    SetVar("_add_bonus_1", "quick_find");
    SetVar("_add_bonus_1_id", "at_lantern");
    s.Pass(Vector2{790, 590}, false, false);
    try {
        logic->Update();
        ADD_FAILURE() << "a missing bonus layer was accepted";
    } catch (const VelkorEngine::FatalError& error) {
        EXPECT_EQ(error.message, L"Score popup layer not found:lantern");
    }
}

TEST_F(Location, RapidWrongClicksStartThePenaltyWithACommentOnlyWhenThereIsOne)
{
    profile->difficulty.hiddenObjectPenalty = true;
    const struct {
        const wchar_t* comment;
        bool shown;
    } cases[] = {{L"Slow down.", true}, {nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        texts.texts.clear();
        if (c.comment != nullptr)
            texts.texts["gameplay/comments/rapid_clicks/calm"] = c.comment;
        EnterAndLoad("attic");
        const int clicks = Peer().difficulty().rapidClick.count;
        for (int i = 0; i < clicks && !logic->PenaltyVideoPlaying(); ++i)
            Click(Centre("room/shelf"));
        EXPECT_TRUE(logic->PenaltyVideoPlaying());
        EXPECT_EQ(Peer().hud()->commentBox->timing.Active(), c.shown);
        if (c.shown) {
            EXPECT_EQ(Peer().hud()->commentBox->label->GetText(), c.comment);
        }
        logic.reset();
    }
}

TEST_F(Location, QuestHintPointsAtTheNextStepAndTheMapTravelsOnlyToAnIconItHas)
{
    GameFramework::GameLogicBase::cheatModeFlag = &cheat;
    EnterAndLoad("harbour");
    Frame(Vector2{790, 590}, false, "F2");
    EXPECT_EQ(Var("_hint_used_on_quest_scene"), "1");
    EXPECT_EQ(Peer().hud()->hintRunes.size(), 1u);

    SetVar("_click_on_map", "1");
    Frame(Vector2{790, 590});
    EXPECT_TRUE(Peer().mapOpen());
    EXPECT_TRUE(Peer().groupWindows()[TheGame::GameLogicTestPeer::MapWindow]->visible);
    EXPECT_FALSE(Peer().musicDucked()); // the music follows in the next frame
    Frame(Vector2{790, 590});
    EXPECT_TRUE(Peer().musicDucked());

    // An index past the map's icons names no place.
    SetVar("_map_go_to_place", "9");
    Frame(Vector2{790, 590});
    EXPECT_EQ(Var("_map_go_to_place"), "");
    EXPECT_EQ(logic->runState, GameFramework::GameLogicBase::Running);
    SetVar("_map_go_to_place", "3");
    Frame(Vector2{790, 590});
    EXPECT_EQ(logic->runState, GameFramework::GameLogicBase::Finished);
}

TEST_F(Location, TheMissingImpNameLayerIsReportedOnce)
{
    EnterAndLoad("harbour");
    SetVar("_engine_track_imp_name_window", "ok");
    s.log.Clear();
    for (int i = 0; i < 5; ++i)
        Frame(Vector2{790, 590});
    int reports = 0;
    for (const std::wstring& text : s.log.Texts(VelkorEngine::MessageError))
        if (text.find(L"window_input_dadezar_name") != std::wstring::npos)
            ++reports;
    EXPECT_EQ(reports, 1);
}

TEST_F(Location, DeveloperItemFileAndThePKeyWorkInEveryMode)
{
    for (bool cheatMode : {false, true}) {
        SCOPED_TRACE(cheatMode);
        GameFramework::GameLogicBase::cheatModeFlag = cheatMode ? &cheat : nullptr;
        // P held while the location finishes loading completes the extras
        // puzzle.
        Enter("harbour");
        s.controls.held["P"] = true;
        Load();
        s.controls.held.clear();
        EXPECT_EQ(Peer().extrasPieces().Count(), 45u);
        logic.reset();
        profile->collectedPieces.pieces.clear();

        // The developer file adds its items once and is gone.
        s.WriteData("g_add_inventory_item.txt", "coin\n\n");
        EnterAndLoad("harbour");
        EXPECT_NE(Peer().inventory()->FindSlotByItem("coin"), nullptr);
        EXPECT_FALSE(std::filesystem::exists(s.folder.Path() + "/g_add_inventory_item.txt"));
        // One made later by a hard link is taken in the next frame (and
        // deleted, its other name kept).
        s.WriteData("linked_items.txt", "key\n");
        std::filesystem::create_hard_link(s.folder.Path() + "/linked_items.txt",
                                          s.folder.Path() + "/g_add_inventory_item.txt");
        Frame(Vector2{790, 590});
        EXPECT_NE(Peer().inventory()->FindSlotByItem("key"), nullptr);
        EXPECT_FALSE(std::filesystem::exists(s.folder.Path() + "/g_add_inventory_item.txt"));
        EXPECT_TRUE(std::filesystem::remove(s.folder.Path() + "/linked_items.txt"));
        logic.reset();
    }
}

} // namespace
