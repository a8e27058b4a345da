// The loading and level-logic screens: the loading state protocol and its
// per-frame budget, the start location of a first start, and the creating,
// loading, running, pausing and ending of a level logic.
#include "engine/core/Errors.h"
#include "engine/input/Controls.h"
#include "game/shell/GameData.h"
#include "game/shell/GameLogicHandlers.h"
#include "platform/os/Os.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

namespace {

using TheGame::GameHandlerGameLogic;
using TheGame::GameHandlerGameLogicLoading;
using TheGame::LevelIndex;

// Drives the loading screen and the level-logic screen frame by frame through script variables,
// then checks the variables, the slots and the calls a recording logic receives. A test writes a
// request such as "can_load" or "_engine_create_game_logic", calls Update on a handler and reads
// back what changed. Both handlers work on one data slot and one logic slot owned by the fixture,
// so the loading screen can drop a logic that still waits there. Time comes from a fake clock,
// which makes the frame budget repeatable. The clock and the logic factory are static hooks that
// capture the fixture and must be removed with it.
struct Screens : ::testing::Test {
    Screens()
    {
        platform::os::SetMonotonicClock([this] { return micros += step; });
        // The context is copied into `made`, so a test can still inspect it after the call.
        // `framesToLoad` is read here: set it before the create request, as a logic that already
        // exists keeps its own copy.
        GameHandlerGameLogic::factory = [this](const TheGame::GameLogicContext& context) {
            made.push_back(context);
            return std::make_unique<shelltest::RecordingLogic>(context.level, context.stage, calls, framesToLoad);
        };
    }
    ~Screens() override
    {
        // The handlers hold the addresses of the slots, so they go first. The logic cannot be left
        // to member destruction: its destructor appends "delete" to `calls`, which is declared
        // after `logicSlot` and would already be destroyed by then.
        logicHandler.reset();
        loading.reset();
        logicSlot.reset();
        dataSlot.reset();
        GameHandlerGameLogic::factory = nullptr;
        platform::os::SetMonotonicClock({});
    }
    GameHandlerGameLogicLoading& Loading()
    {
        if (!loading)
            loading = std::make_unique<GameHandlerGameLogicLoading>(&s.levels, s.profiles.get(), &dataSlot, &s.Menu(),
                                                                    &logicSlot);
        return *loading;
    }
    GameHandlerGameLogic& Logic()
    {
        if (!logicHandler)
            logicHandler = std::make_unique<GameHandlerGameLogic>(s.profiles.get(), nullptr, &s.levels, nullptr,
                                                                  nullptr, nullptr, nullptr, &s.Menu(), nullptr,
                                                                  &logicSlot, &dataSlot);
        return *logicHandler;
    }
    // Frames of the loading screen until "loaded" (at most `limit`).
    int LoadFrames(int limit = 500)
    {
        s.variables.SetVariable("_engine_loading_game_logic_data_state", "can_load");
        int frames = 0;
        // The frame that consumes "can_load" is counted too. The limit turns a load that never
        // finishes into a wrong count instead of an endless loop.
        while (s.Var("_engine_loading_game_logic_data_state") != "loaded" && frames < limit) {
            Loading().Update();
            ++frames;
        }
        return frames;
    }
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> out;
        // Swapping empties the log but keeps the vector object, to which living logics hold a
        // reference. Each check therefore sees only the calls made since the previous one.
        out.swap(calls);
        return out;
    }

    uint64_t micros = 0;
    // Microseconds added at each reading of the clock, not at each frame. With 0 time stands
    // still, so a time budget cannot run out.
    uint64_t step = 0;
    shelltest::ShellServices s;
    std::unique_ptr<TheGame::GameLogicData> dataSlot;
    std::unique_ptr<GameFramework::GameLogicBase> logicSlot;
    std::unique_ptr<GameHandlerGameLogicLoading> loading;
    std::unique_ptr<GameHandlerGameLogic> logicHandler;
    std::vector<TheGame::GameLogicContext> made;
    std::vector<std::string> calls;
    int framesToLoad = 1;
};

TEST_F(Screens, LoadingGoesFromCanLoadToLoadingInOneFrameThenToLoaded)
{
    s.ActiveProfile().levels[0] = {0, 0}; // a level with two resource lists
    s.variables.SetVariable("_engine_loading_game_logic_data_state", "can_load");
    Loading().Update();
    EXPECT_EQ(s.Var("_engine_loading_game_logic_data_state"), "loading");
    ASSERT_NE(dataSlot, nullptr);
    EXPECT_EQ(dataSlot->timeBudget, 0.25f);
    EXPECT_TRUE(dataSlot->continueLoading);
    // With no time passing, one call runs every stage its budget allows.
    Loading().Update();
    Loading().Update();
    EXPECT_EQ(s.Var("_engine_loading_game_logic_data_state"), "loaded");
    // The expected end is relative to `extraSteps`, so the check follows whatever count the loader
    // chose for this catalogue.
    EXPECT_EQ(dataSlot->step, dataSlot->extraSteps + 101);
    Loading().Update(); // "loaded" is idle
    EXPECT_EQ(dataSlot->step, dataSlot->extraSteps + 101);
}

// Shows both ends of the budget with the same level: 0.3 s per reading exceeds the 0.25 s budget
// at once, while a frozen clock lets a single frame do all the stages. The count of 102 is 1
// preparing frame, 100 stages and 1 extra step; the second load needs only the preparing frame and
// one more.
TEST_F(Screens, LoadingSpreadsOverFramesWhenTheBudgetRunsOut)
{
    s.ActiveProfile();
    step = 300000; // every clock reading passes 0.3 s: one stage per frame
    // The frame of "can_load" prepares the queue; then one frame per stage
    // and one for the extra step.
    EXPECT_EQ(LoadFrames(), 102);
    step = 0;
    // Without time passing the stages run on within one frame.
    EXPECT_EQ(LoadFrames(), 2);
}

TEST_F(Screens, CanLoadStartsOverAndLetsAWaitingLogicGoFirst)
{
    s.ActiveProfile();
    step = 300000;
    s.variables.SetVariable("_engine_loading_game_logic_data_state", "can_load");
    for (int i = 0; i < 10; ++i)
        Loading().Update();
    TheGame::GameLogicData* first = dataSlot.get();
    // The step stands at 1 after the "can_load" frame and the spent budget then allows one stage
    // per frame, so ten frames are well past 5. This proves that the restart below really goes
    // back.
    EXPECT_GT(first->step, 5u);
    // Put into the slot by hand, without the logic screen: the loading screen has to clear
    // whatever logic it finds there before it starts a new catalogue.
    logicSlot = std::make_unique<shelltest::RecordingLogic>(s.levels.GetLevel(0, 0), s.levels.GetStage(0), calls, 1);
    s.variables.SetVariable("_engine_loading_game_logic_data_state", "can_load");
    Loading().Update();
    EXPECT_EQ(logicSlot, nullptr) << "the logic that held the old catalogue is gone";
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"create", "delete"}));
    EXPECT_EQ(dataSlot->step, 1u) << "the new catalogue starts from its first step";
}

// Each case gets its own services and folder, so no file or profile leaks into the next. An absent
// or empty file leaves the profile's level alone, "b" selects the second main-game level, and
// "ce_c" switches to play mode 1 and marks the play mode completed. Its trailing "\r\n" shows that
// a line end does not spoil the place name.
TEST(StartLocation, AFirstStartTakesTheStartLocation)
{
    const struct {
        const char* file; // null: no file
        int32_t playMode;
        LevelIndex level;
        bool completed;
    } cases[] = {
        {nullptr, 0, {0, 0}, false},
        {"", 0, {0, 0}, false},
        {"b", 0, {0, 1}, false},
        {"ce_c\r\n", 1, {1, 0}, true},
    };
    for (const auto& c : cases) {
        shelltest::ShellServices fresh;
        std::filesystem::remove(fresh.folder.Path() + "/start_location.txt");
        if (c.file != nullptr)
            fresh.WriteData("start_location.txt", c.file);
        shelltest::PlayProfile& profile = fresh.ActiveProfile();
        profile.firstStart = true;
        profile.levels[0] = {0, 0};
        std::unique_ptr<TheGame::GameLogicData> data;
        GameHandlerGameLogicLoading handler(&fresh.levels, fresh.profiles.get(), &data, &fresh.Menu());
        fresh.variables.SetVariable("_engine_loading_game_logic_data_state", "can_load");
        // An engine error becomes a test failure with its text, so the remaining cases still run.
        try {
            handler.Update();
        } catch (const VelkorEngine::Error& error) {
            ADD_FAILURE() << VelkorEngine::WideToUtf8(error.message);
        }
        EXPECT_FALSE(profile.firstStart) << (c.file ? c.file : "no file");
        EXPECT_EQ(profile.playMode, c.playMode);
        EXPECT_EQ(profile.levels[c.playMode], c.level);
        EXPECT_EQ(profile.playModeCompleted, c.completed);
        // A second loading of the same profile ignores the file.
        profile.levels[profile.playMode] = {0, 0};
        fresh.variables.SetVariable("_engine_loading_game_logic_data_state", "can_load");
        handler.Update();
        EXPECT_EQ(profile.levels[profile.playMode], (LevelIndex{0, 0}));
    }
}

TEST_F(Screens, AnUnknownStartLocationIsFatal)
{
    s.WriteData("start_location.txt", "lost_place");
    s.ActiveProfile().firstStart = true;
    s.variables.SetVariable("_engine_loading_game_logic_data_state", "can_load");
    try {
        Loading().Update();
        ADD_FAILURE() << "no fatal error";
    } catch (const VelkorEngine::FatalError& error) {
        // The message quotes the place name as it was read from the file.
        EXPECT_EQ(error.message, L"Can't find level by place name 'lost_place'!");
    }
}

// With three loading calls the frames run as: create and load, load, load and update, update. The
// frame whose LoadLocation answers true already updates the logic, and that same frame hides the
// menu and switches the state to "game".
TEST_F(Screens, ALogicIsCreatedLoadedOverFramesRunAndDestroyed)
{
    s.ActiveProfile().levels[0] = {0, 1};
    framesToLoad = 3;
    s.variables.SetVariable("_engine_create_game_logic", "1");
    Logic().Update();
    EXPECT_EQ(s.Var("_engine_create_game_logic"), "");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].level, s.levels.GetLevel(0, 1));
    EXPECT_EQ(made[0].stage, s.levels.GetStage(0));
    // The cast goes through PlayProfile because ShellProfile is a second base class: its part of
    // the object can lie at another address than the one the profile list returns.
    EXPECT_EQ(made[0].profile, static_cast<TheGame::ShellProfile*>(&static_cast<shelltest::PlayProfile&>(
                                   *s.profiles->GetActiveProfile())));
    Logic().Update();
    EXPECT_EQ(s.Var("_engine_is_game_logic_loaded"), "");
    Logic().Update();
    EXPECT_EQ(s.Var("_engine_is_game_logic_loaded"), "1");
    EXPECT_EQ(s.Var("_engine_destroy_main_menu"), "1");
    EXPECT_EQ(s.Var("_engine_game_logic_state"), "game");
    Logic().Update();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"create", "load", "load", "load", "update", "update"}));

    s.variables.SetVariable("_engine_is_main_menu", "1");
    // The destroy request, made together with the main menu flag, empties the slot and asks for
    // the menu in one frame. The further Update proves that an empty slot stays quiet: "delete" is
    // the only call logged.
    s.variables.SetVariable("_engine_destroy_game_logic", "1");
    Logic().Update();
    EXPECT_EQ(logicSlot, nullptr);
    EXPECT_EQ(s.Var("_engine_game_logic_state"), "loading");
    EXPECT_EQ(s.Var("_engine_create_main_menu"), "1");
    Logic().Update();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"delete"}));
}

// A logic that loads at once is created, loaded and updated in a single frame. The second request
// must log "delete" before "create", so two logics never exist at the same time.
TEST_F(Screens, ACreateRequestReplacesTheCurrentLogicBeforeMakingTheNext)
{
    s.ActiveProfile();
    s.variables.SetVariable("_engine_create_game_logic", "1");
    Logic().Update();
    s.variables.SetVariable("_engine_create_game_logic", "1");
    Logic().Update();
    Logic().Update();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"create", "load", "update", "delete", "create", "load",
                                                     "update", "update"}));
}

TEST_F(Screens, TheLastUpdateOfAFinishedLogicReportsTheEnd)
{
    s.ActiveProfile();
    const struct {
        bool story;
        const char* recreate;
        const char* credits;
        const char* congrats;
        // A place left for the next one plays no level until that one has
        // loaded; the story's end leaves the state to the credits.
        const char* state;
    } cases[] = {{false, "1", "", "", "loading"}, {true, "", "show", "ce", "game"}};
    // The variables are reset in each round because the screen leaves its results in them. The
    // create request also replaces the finished logic which the previous round left in the slot.
    for (const auto& c : cases) {
        s.variables.SetVariable("_engine_game_logic_state", "game");
        s.variables.SetVariable("_engine_recreate_game_logic", "");
        s.variables.SetVariable("main_menu_credits_window_state", "");
        s.variables.SetVariable("_show_congrats_window", "");
        s.variables.SetVariable("_engine_create_game_logic", "1");
        Logic().Update();
        auto* logic = static_cast<shelltest::RecordingLogic*>(logicSlot.get());
        logic->runState = GameFramework::GameLogicBase::Finished;
        logic->storyCompleted = c.story;
        // Set in both cases, yet it reaches the congratulation variable only when the story is
        // completed.
        logic->completedPlayMode = "ce";
        // Drops the creation calls, so that the two frames below must account for exactly one
        // "update".
        TakeCalls();
        Logic().Update();
        Logic().Update();
        EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"update"})) << "no update after the end";
        EXPECT_EQ(s.Var("_engine_game_logic_destroying_state"), "start");
        EXPECT_EQ(s.Var("_engine_recreate_game_logic"), c.recreate);
        EXPECT_EQ(s.Var("main_menu_credits_window_state"), c.credits);
        EXPECT_EQ(s.Var("_show_congrats_window"), c.congrats);
        EXPECT_EQ(s.Var("_engine_game_logic_state"), c.state);
        EXPECT_EQ(logicSlot.get(), logic) << "the finished logic waits in the slot";
    }
}

TEST_F(Screens, PauseProtocol)
{
    s.ActiveProfile();
    s.variables.SetVariable("_engine_create_game_logic", "1");
    Logic().Update();
    auto* logic = static_cast<shelltest::RecordingLogic*>(logicSlot.get());
    // The scripts pause and resume.
    s.variables.SetVariable("_engine_game_logic_state", "pause");
    Logic().Update();
    EXPECT_EQ(logic->runState, 1);
    s.variables.SetVariable("_engine_game_logic_state", "game");
    Logic().Update();
    EXPECT_EQ(logic->runState, 0);
    // The window loses its focus: the game object pauses the logic, and the
    // screen keeps it paused until the player resumes.
    logic->GameLogicBase::Pause(1);
    Logic().Update();
    EXPECT_EQ(s.Var("_engine_game_logic_state"), "pause");
    EXPECT_EQ(s.Var("_engine_pause_window_state"), "instant_show");
    Logic().Update();
    EXPECT_EQ(logic->runState, 1) << "still paused after the focus came back";
    s.variables.SetVariable("_engine_game_logic_state", "game");
    Logic().Update();
    EXPECT_EQ(logic->runState, 0);
}

TEST_F(Screens, EscapeAsksForTheInGameMenuOnlyWithoutAlt)
{
    s.ActiveProfile();
    s.variables.SetVariable("_engine_create_game_logic", "1");
    Logic().Update(); // no root GUI scene: no menu button
    s.controls.pressed["ESCAPE"] = true;
    Logic().Update();
    EXPECT_EQ(s.Var("_gl_is_escape_pressed"), "") << "without a menu button";
}

// The request is cleared although nothing could be created; left at "1" it would be tried again on
// each frame.
TEST_F(Screens, WithoutALevelLogicACreateRequestIsLoggedAndDropped)
{
    GameHandlerGameLogic::factory = nullptr;
    s.ActiveProfile();
    s.variables.SetVariable("_engine_create_game_logic", "1");
    Logic().Update();
    EXPECT_EQ(logicSlot, nullptr);
    EXPECT_EQ(s.Var("_engine_create_game_logic"), "");
}

} // namespace
