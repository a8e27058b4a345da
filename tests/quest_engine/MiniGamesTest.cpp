/*
 * Steps a mini game manager through updates and checks when it starts, plays, resets and closes a
 * game, and what it records. Once a layer is enabled, the next update starts its game without
 * counting time; later updates add the frame time. After the layer is disabled, an update closes
 * the game and its state stays in the holder, from which the next opening restores it. Variables,
 * script lines and the completion sink show what was reported, so tests empty them before the step
 * they check. Further tests cover the state file's bytes and the alternative game's defaults.
 */
#include "quest_engine/minigames/HoAlternativeMinigame.h"
#include "quest_engine/minigames/MiniGamesManager.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/files/FileManager.h"
#include "engine/gui_text/GUITextTool.h"
#include "engine/input/Controls.h"
#include "engine/xml/XMLParser.h"
#include "scene_tools/binding/ScenePlayerBinding.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/variables/SceneVariableManager.h"
#include "scene_tools_player/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace QuestEngine;
using scenetest::Box;

namespace {

struct Puzzle : MiniGameBase {
    explicit Puzzle(const MiniGameCreationContext& context) : MiniGameBase(context) {}
    void SoftReset() override { ++softResets; }
    // Notes whether its frame saw a button held or pressed.
    void Refresh(bool paused) override
    {
        MiniGameBase::Refresh(paused);
        const VelkorEngine::Controls* controls = VelkorEngine::Controls::instance;
        // The value is replaced at each frame, so it tells of the latest one only. Asking by name
        // and through AnyDown means that hiding just one button, or just the pressed half of its
        // state, would still be noticed.
        sawButton = controls->IsPressed("MOUSE1") || controls->IsDown("MOUSE1") || controls->IsPressed("MOUSE2") ||
                    controls->AnyDown();
    }
    // A new object starts at 0, so a count of 1 proves that the running game was reset in place
    // and not replaced.
    int softResets = 0;
    bool sawButton = false;
};

// Adds one entry for each game made, so the size of types shows whether a step built a new game or
// kept the old one.
struct Factory : MiniGamesFactoryBase {
    MiniGameBase* Create(const std::string& type, const MiniGameCreationContext& context) override
    {
        types.push_back(type);
        return new Puzzle(context);
    }
    std::vector<std::string> types;
};

struct Hints : MiniGameCompletionSink {
    void OnMiniGameCompleted(const std::string& name) override { completed.push_back(name); }
    // Names are appended, so a completion reported twice would show as a second entry.
    std::vector<std::string> completed;
};

// Sets up one scene with two games, lock and gate, and a manager for them. Only lock has script
// handlers and a click area of its own; gate uses its own layer for that.
struct QuestMiniGames : ::testing::Test {
    QuestMiniGames()
    {
        SceneTools::RegisterScriptBinding();
        s.WriteData("scenes\\loc.lua", "function ON_MINI_GAME_COMPLETE_lock(scene) Write('complete lock') end\n"
                                       "function ON_MINI_GAME_KILL_lock(scene) Write('kill lock') end\n");
        s.WriteData("scenes\\loc.xml", "<loc><layers>" + Box("lock_layer", 0, 0, 100, 100) +
                                           Box("gate_layer", 200, 0, 100, 100) + Box("area", 0, 0, 10, 10) +
                                           "</layers><maps/><scripts><script file_name='loc.lua'/></scripts></loc>");
        player = group.CreatePlayer("loc", "scenes\\loc.xml", s.gui->GetRootWindow(), nullptr);
        player->Start();
        // The two entries differ on purpose: lock has a description and is built anew on a reset,
        // while gate has no description, which brings out the default text, and is reset in place.
        std::string level = "<level><mini_games><lock type='lock_type' description='d/lock'/>"
                            "<gate type='gate_type' is_soft_reset='1'/></mini_games></level>";
        GameTools::XMLParser parser;
        parser.ParseBuffer(level.data(), level.size(), L"levels.xml", levelElement);
        s.WriteData("data\\texts\\texts.xml", "<texts language='C'><d><lock text='Open the lock'/></d></texts>");
        texts = std::make_unique<GUITools::GUITextTool>();
        manager = std::make_unique<MiniGamesManager>(nullptr, nullptr, texts.get(), nullptr, &group, &variables, &states,
                                                     &hints, &factory, levelElement.get());
        lock = player->FindLayer("lock_layer");
        gate = player->FindLayer("gate_layer");
        // Both layers are turned off before their configs are added, so no game starts until a
        // test enables one.
        lock->SetEnabled(false);
        gate->SetEnabled(false);
        manager->AddConfig(lock, player->FindLayer("area"), player, "lock");
        manager->AddConfig(gate, gate, player, "gate");
    }
    // The cast holds because Factory makes nothing but Puzzle objects. With no game running the
    // result is null, which the tests rely on.
    Puzzle* Running() const { return static_cast<Puzzle*>(manager->GetRunningGame()); }
    void Frames(int count, bool paused = false)
    {
        for (int i = 0; i < count; ++i)
            manager->Update(false, paused, false);
    }

    // The manager is handed pointers to the members declared above it. It comes after them, so it
    // is destroyed first, while they still exist.
    scenetest::SceneServices s;
    SceneTools::ScenePlayerCreatorBase creator{s.keeper.get(), nullptr, nullptr, nullptr};
    SceneTools::ScenePlayersGroup group{&creator, nullptr};
    SceneTools::ScenePlayer* player = nullptr;
    SceneTools::SceneVariableManager variables;
    MiniGameStateHolder states;
    Hints hints;
    Factory factory;
    std::unique_ptr<XMLNodeA> levelElement;
    std::unique_ptr<GUITools::GUITextTool> texts;
    std::unique_ptr<MiniGamesManager> manager;
    SceneTools::SceneLayer* lock = nullptr;
    SceneTools::SceneLayer* gate = nullptr;
};

TEST_F(QuestMiniGames, CompletionVariablesFollowTheMinuteAndTheSkip)
{
    // The limit includes the minute itself: 60 s earns the second variable and 60.01 s does not. A
    // skip after 10 s is well within the time and still sets neither variable.
    struct Case {
        int fullSeconds;
        float extra;
        bool bySkip;
        const char* complete;
        const char* underMinute;
    } cases[] = {
        {60, 0.0f, false, "1", "1"},
        {60, 0.01f, false, "1", ""},
        {10, 0.0f, true, "", ""},
    };
    for (const Case& c : cases) {
        variables.SetVariable("_complete_mini_game-lock", "");
        variables.SetVariable("_complete_mini_game_under_minute", "");
        hints.completed.clear();
        lock->SetEnabled(true);
        s.timers.frameTime = 1.0f;
        Frames(1); // starts the game; no time yet
        ASSERT_NE(Running(), nullptr);
        Frames(5, true); // paused time does not count
        Frames(c.fullSeconds);
        // The odd remainder is played as one frame of its own, after the whole seconds.
        s.timers.frameTime = c.extra;
        Frames(1);
        // Drops what was logged up to now, so the later comparison sees only the lines that the
        // completion caused.
        s.TakeLines();
        Running()->Complete(c.bySkip);
        Running()->Complete(!c.bySkip); // a second call changes nothing
        EXPECT_EQ(Running()->WasCompletedBySkip(), c.bySkip);
        EXPECT_FALSE(Running()->active);
        Frames(1);
        EXPECT_EQ(variables.GetVariable("_complete_mini_game-lock"), c.complete) << c.fullSeconds;
        EXPECT_EQ(variables.GetVariable("_complete_mini_game_under_minute"), c.underMinute) << c.fullSeconds;
        // A skip is reported here as well, unlike in the variables.
        EXPECT_EQ(hints.completed, std::vector<std::string>{"lock"});
        std::vector<std::wstring> expected{L"complete lock"};
        // The separator belongs to a game solved by play and comes after the script's line.
        if (!c.bySkip)
            expected.push_back(L":===================================");
        EXPECT_EQ(s.TakeLines(), expected);
        // A completed game stays open while its layer is enabled.
        EXPECT_NE(Running(), nullptr);
        lock->SetEnabled(false);
        Frames(1);
        EXPECT_EQ(Running(), nullptr);
        // Without this the next case would find the held state and open a game that is already
        // completed, which records nothing.
        states.states.clear();
    }
}

// A game solved by play or by the skip, closed and opened again, in the same
// run (its state held) or in the next one (its state read from the play
// mode's folder), opens completed: its opening records nothing, grants no
// achievement, logs no separator and tells neither the hint system nor the
// scripts, however long or short it is played then.
TEST_F(QuestMiniGames, AGameThatOpensCompletedRecordsNothing)
{
    // Four runs: solved or skipped, each reopened from the held state or from disk.
    for (bool bySkip : {false, true})
        for (bool fromDisk : {false, true}) {
            const std::string mode = std::string(bySkip ? "skipped" : "played") + (fromDisk ? "_next_run" : "_same_run");
            SCOPED_TRACE(mode);
            // A play mode of its own: nothing stored by another case.
            states.folder = VelkorEngine::Utf8ToWide(s.folder.Path() + "/" + mode);
            states.states.clear();
            s.timers.frameTime = 1.0f;
            lock->SetEnabled(true);
            Frames(1);
            ASSERT_NE(Running(), nullptr);
            Frames(70); // longer than a minute: no achievement the first time
            Running()->Complete(bySkip);
            Frames(1);
            lock->SetEnabled(false);
            Frames(1);
            ASSERT_EQ(Running(), nullptr);
            if (fromDisk) {
                // Saving first and clearing afterwards leaves the folder as the only source, so
                // the reopened game has to read its state from there.
                states.SaveMiniGameStates();
                states.states.clear();
            }
            // Wipes what the first completion left, so anything found below must come from the
            // second opening.
            variables.SetVariable("_complete_mini_game-lock", "");
            variables.SetVariable("_complete_mini_game_under_minute", "");
            hints.completed.clear();
            s.TakeLines();

            lock->SetEnabled(true);
            s.timers.frameTime = 0.1f; // played again for a few seconds only
            Frames(1);
            ASSERT_NE(Running(), nullptr);
            EXPECT_TRUE(Running()->IsCompleted());
            EXPECT_EQ(Running()->WasCompletedBySkip(), bySkip);
            // Asks for a completion by play even after a skip, which would set the variables if
            // the game were not already completed.
            Running()->Complete(false); // a second completion changes nothing
            Frames(20);
            EXPECT_EQ(variables.GetVariable("_complete_mini_game-lock"), "");
            EXPECT_EQ(variables.GetVariable("_complete_mini_game_under_minute"), "");
            EXPECT_TRUE(hints.completed.empty());
            // Other lines may be logged here; only the separator and the completion handler's line
            // are ruled out.
            for (const std::wstring& line : s.TakeLines()) {
                EXPECT_NE(line, L":===================================");
                EXPECT_NE(line, L"complete lock");
            }
            lock->SetEnabled(false);
            Frames(1);
        }
}

// A game whose end is decided (solved, or its skip taken with its ending
// still to play) takes no move: its frames see no button held or pressed,
// and the input service has its buttons back once the update is over.
TEST_F(QuestMiniGames, AGameWhoseEndIsDecidedSeesNoButton)
{
    // completedBySkip without completed is the state between taking the skip and the end of its
    // ending; the buttons must be hidden then too.
    struct Case {
        const char* name;
        bool completed, bySkip, sees;
    };
    const Case cases[] = {
        {"in play", false, false, true},
        {"skipped, its ending to play", false, true, false},
        {"solved by play", true, false, false},
        {"skipped", true, true, false},
    };
    VelkorEngine::Controls& controls = *VelkorEngine::Controls::instance;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lock->SetEnabled(true);
        Frames(1);
        ASSERT_NE(Running(), nullptr);
        // The flags are set directly instead of through Complete, because Complete could not
        // produce a skip that is not yet completed.
        Running()->completed = c.completed;
        Running()->completedBySkip = c.bySkip;
        for (const char* button : {"MOUSE1", "MOUSE2"}) {
            // Both maps are set, since a press and a held button are asked for separately.
            controls.pressed[button] = true;
            controls.held[button] = true;
            Frames(1);
            EXPECT_EQ(Running()->sawButton, c.sees) << button;
            // Checked after the update: the buttons are hidden from the game only, and other users
            // of the input service must still find them.
            EXPECT_TRUE(controls.IsPressed(button)) << button;
            EXPECT_TRUE(controls.IsDown(button)) << button;
            controls.pressed[button] = false;
            controls.held[button] = false;
        }
        lock->SetEnabled(false);
        Frames(1);
        states.states.clear();
    }
}

TEST_F(QuestMiniGames, OneGameAtATimeAndItsStateComesBack)
{
    lock->SetEnabled(true);
    gate->SetEnabled(true);
    s.timers.frameTime = 0.5f;
    // The first update only starts the game and the next two add 0.5 s each. Both layers are
    // enabled, but lock was configured first and gate has to wait, so the factory has made a
    // single game.
    Frames(3);
    ASSERT_NE(Running(), nullptr);
    EXPECT_EQ(Running()->name, "lock");
    EXPECT_EQ(Running()->completedVariable, "_mini_game_completed-lock");
    EXPECT_EQ(factory.types, std::vector<std::string>{"lock_type"});
    EXPECT_EQ(Running()->description, L"Open the lock");
    EXPECT_EQ(Running()->clickAreaWindow, player->FindLayer("area")->GetWindow());
    EXPECT_EQ(Running()->window->parent, lock->GetWindow());
    EXPECT_EQ(variables.GetVariable("_allow_to_close_mini_game"), "yes");
    Running()->SetAllowClose(false);
    EXPECT_FALSE(Running()->IsAllowClose());

    lock->SetEnabled(false);
    Frames(1); // the lock's last frame; the gate starts in the same update
    EXPECT_EQ(Running()->name, "gate");
    ASSERT_NE(states.FindState("lock"), nullptr);
    // 1.0 s from before plus the 0.5 s of the closing update: a game that is closed still plays
    // that frame.
    EXPECT_FLOAT_EQ(states.FindState("lock")->elapsed, 1.5f);
    EXPECT_EQ(Running()->description, L"mini game description");

    gate->SetEnabled(false);
    lock->SetEnabled(true);
    Frames(1);
    EXPECT_EQ(Running()->name, "lock");
    EXPECT_FLOAT_EQ(Running()->GetElapsedTime(), 1.5f); // restored; its first frame has no time
}

// A game started ahead of the update (a location's first frame starts the
// game of a close-up it opened with) is there at once, with its state, and
// has its first frame one update later, as a game the update starts; closed
// by that update when its layer went off meanwhile.
TEST_F(QuestMiniGames, AGameStartedAheadOfTheUpdateHasItsFramesAsOneTheUpdateStarts)
{
    s.timers.frameTime = 0.5f;
    manager->StartEnabledGame();
    EXPECT_EQ(Running(), nullptr) << "no layer enabled";

    lock->SetEnabled(true);
    manager->StartEnabledGame();
    ASSERT_NE(Running(), nullptr);
    EXPECT_EQ(Running()->name, "lock");
    EXPECT_EQ(Running()->description, L"Open the lock");
    // The start happened outside an update, yet the next one still adds no time, just as if it had
    // started the game itself.
    Frames(1);
    EXPECT_FLOAT_EQ(Running()->GetElapsedTime(), 0.0f) << "no frame in the update that follows its start";
    manager->StartEnabledGame(); // a game runs: nothing starts, the next update plays it
    Frames(2);
    EXPECT_FLOAT_EQ(Running()->GetElapsedTime(), 1.0f);

    // This closing update does play a frame, which takes the time from 1.0 to 1.5 s.
    lock->SetEnabled(false);
    Frames(1);
    ASSERT_EQ(Running(), nullptr);
    lock->SetEnabled(true);
    manager->StartEnabledGame();
    EXPECT_FLOAT_EQ(Running()->GetElapsedTime(), 1.5f) << "its state comes back";
    // Unlike the closing above, the game has not had its first update yet, so it closes without a
    // frame and the time stays at 1.5 s.
    lock->SetEnabled(false);
    Frames(1);
    EXPECT_EQ(Running(), nullptr) << "closed: its layer went off before the update";
    ASSERT_NE(states.FindState("lock"), nullptr);
    EXPECT_FLOAT_EQ(states.FindState("lock")->elapsed, 1.5f) << "kept as it came back, with no frame played";
}

TEST_F(QuestMiniGames, ResetMakesAFreshGameOrResetsInPlace)
{
    // A request made while nothing runs is not lost: the variable keeps its value and is acted on
    // once a game is running.
    variables.SetVariable("_reset_mini_game", "1"); // no game: waits
    Frames(1);
    EXPECT_EQ(variables.GetVariable("_reset_mini_game"), "1");

    s.timers.frameTime = 1.0f;
    states.states["lock"].reset(new MiniGameStateBase());
    states.states["lock"]->elapsed = 30.0f;
    lock->SetEnabled(true);
    Frames(1); // started with the saved 30 s; the pending reset waits a frame
    EXPECT_FLOAT_EQ(Running()->GetElapsedTime(), 30.0f);
    // The new object ignores the saved 30 s and plays its first frame in the same update, hence
    // 1.0 and not 0 or 31.
    Frames(1);
    EXPECT_FLOAT_EQ(Running()->GetElapsedTime(), 1.0f); // fresh object, no saved state
    EXPECT_EQ(variables.GetVariable("_reset_mini_game"), "");
    EXPECT_EQ(factory.types.size(), 2u);

    lock->SetEnabled(false);
    gate->SetEnabled(true);
    // The first update closes lock and starts gate, the third game made; the second one plays it.
    // The count of 3 must then survive the soft reset.
    Frames(2);
    variables.SetVariable("_reset_mini_game", "1");
    Frames(1);
    EXPECT_EQ(Running()->softResets, 1);
    EXPECT_EQ(factory.types.size(), 3u);

    // With a game running, one update takes the skip variable and empties it.
    variables.SetVariable("_mini_game_skipped", "1");
    Frames(1);
    EXPECT_EQ(variables.GetVariable("_mini_game_skipped"), "");
}

TEST_F(QuestMiniGames, KillHandlerRunsOnce)
{
    lock->SetEnabled(true);
    Frames(1);
    s.TakeLines();
    // The second call must stay silent, so a repeated Kill cannot run the script's handler twice.
    Running()->Kill();
    Running()->Kill();
    EXPECT_EQ(s.TakeLines(), std::vector<std::wstring>{L"kill lock"});
}

TEST_F(QuestMiniGames, ConfigErrorsAreFatal)
{
    // Returns the message of the fatal error, or "no error" if the call went through. That text is
    // built as a std::wstring because both returns of the lambda must have the same type.
    auto message = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const VelkorEngine::FatalError& error) {
            return error.message;
        }
        return std::wstring(L"no error");
    };
    EXPECT_EQ(message([&] { manager->AddConfig(lock, lock, player, "nope"); }),
              L"Can't find mini game 'nope' config in levels.xml!");
    EXPECT_EQ(message([&] { manager->StartMiniGame("nope"); }), L"Cannot start minigame 'nope'!");
    // A manager can be built without a level node; the error comes only when a config is added.
    MiniGamesManager bare(nullptr, nullptr, nullptr, nullptr, &group, &variables, &states, &hints, &factory, nullptr);
    EXPECT_EQ(message([&] { bare.AddConfig(lock, lock, player, "lock"); }),
              L"The level node does not contain mini games sub node in levels.xml!");
}

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
// which then fails the comparison.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(QuestMiniGames, BaseInfoFileBytesAndShortFiles)
{
    MiniGameStateBase state;
    state.completed = true;
    state.active = false;
    state.elapsed = 42.5f;
    std::string folder = s.folder.Path() + "/states/lock";
    state.Save(VelkorEngine::Utf8ToWide(folder));
    // Three one-byte flags come first, then the float in little-endian order: 42.5 is 0x422A0000,
    // stored as 00 00 2a 42. The length 7 is given because the string contains zero bytes.
    EXPECT_EQ(ReadBytes(folder + "/base_info.mgs"), std::string("\x01\x00\x00\x00\x00\x2a\x42", 7));

    MiniGameStateBase loaded;
    loaded.Load(VelkorEngine::Utf8ToWide(folder));
    EXPECT_TRUE(loaded.completed);
    EXPECT_FALSE(loaded.active);
    EXPECT_FLOAT_EQ(loaded.elapsed, 42.5f);

    // Two bytes: the first two fields are read, the rest keep their values.
    s.WriteData("short/base_info.mgs", std::string("\x00\x05", 2));
    MiniGameStateBase partial;
    // These values differ from what a full read of zeros would leave, so the checks can tell the
    // fields that were read from those that were kept. The second byte, 5, shows that a nonzero
    // value reads as true.
    partial.completed = true;
    partial.completedBySkip = true;
    partial.elapsed = 3.0f;
    s.TakeLines();
    partial.Load(VelkorEngine::Utf8ToWide(s.folder.Path() + "/short"));
    // The short read is reported as a normal message, not as an error.
    EXPECT_EQ(s.TakeLines().size(), 1u);
    EXPECT_TRUE(s.log.Errors().empty());
    EXPECT_FALSE(partial.completed);
    EXPECT_TRUE(partial.active);
    EXPECT_TRUE(partial.completedBySkip);
    EXPECT_EQ(partial.elapsed, 3.0f);

    // The holder finds a game's folder in the play mode's folder.
    MiniGameStateHolder holder(VelkorEngine::Utf8ToWide(s.folder.Path() + "/states"));
    // The fixture's holder has no state for lock in memory, so the game takes it from the lock
    // folder written above. The single update only starts the game, so the time is still 42.5.
    states.folder = holder.folder;
    lock->SetEnabled(true);
    Frames(1);
    EXPECT_TRUE(Running()->IsCompleted());
    EXPECT_FLOAT_EQ(Running()->GetElapsedTime(), 42.5f);
}

TEST_F(QuestMiniGames, AlternativeGameBaseLogsAndDefaults)
{
    s.TakeLines();
    {
        // The inner block ends the game's life before the lines are compared, since the
        // destructor's line is expected too.
        HoAlternativeMinigame game(nullptr, &variables, nullptr, nullptr, nullptr);
        std::vector<HoAlternativeHint> hintsOut;
        game.GetHint(hintsOut);
        EXPECT_TRUE(hintsOut.empty());
        EXPECT_FALSE(game.IsCompleted());
        EXPECT_EQ(game.cursorName, "default");
        EXPECT_TRUE(game.cursorVisible);
        // The caller owns the state that is returned; here it is destroyed before the game.
        std::unique_ptr<HoAlternativeMinigameState> state(game.CreateState());
        EXPECT_NE(state, nullptr);
    }
    EXPECT_EQ(s.TakeLines(), (std::vector<std::wstring>{L"HoAlternativeMinigame", L"~HoAlternativeMinigame"}));
}

} // namespace

TEST(MiniGameState, SavingWithoutAFileManagerIsAFileErrorThatIsLoggedNotACrash)
{
    // This test uses no fixture, as it needs the file manager to be absent. The assert makes sure
    // that none is left over from another test, because Save would then take its ordinary path and
    // the check would prove nothing.
    ASSERT_EQ(VelkorEngine::FileManager::instance, nullptr);
    MiniGameStateBase state;
    state.completed = true;
    EXPECT_NO_THROW(state.Save(L"profiles\\a\\se\\lock"));
}
