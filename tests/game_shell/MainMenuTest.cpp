// The main menu scene: the difficulty the player chose, the progress, play
// time and score texts, and the full-screen video protocol with the scripts.
#include "engine/gui/GUITextLabel.h"
#include "game/shell/DifficultySettings.h"
#include "game/shell/ShellHandlers.h"
#include "game/shell/VideoManager.h"
#include "game_tools/video_player/VideoPlayer.h"
#include "platform/os/Os.h"
#include "scene_tools/player/SceneLayer.h"
#include "tools/video/VideoWriter.h"
#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using TheGame::DifficultySettings;
using TheGame::GameMainMenu;

// Checks the difficulty words, the progress and play time texts, the life cycle of the main menu
// scene and its full-screen video protocol. The difficulty tests use a bare variable store, while
// the menu tests take ShellServices, whose Menu() builds the scene on first use; files the menu
// reads at creation must therefore be written before that call. Scripts and menu talk through
// variables: a test sets a request, runs Update and reads the answer from the same store. The
// video tests move the clock and the frame time together, so fades and playback can be counted in
// frames.
TEST(Difficulty, ModeWords)
{
    const struct {
        const char* word;
        uint32_t mode;
    } cases[] = {{"quick", 0}, {"normal", 1}, {"inactive", 2}, {"", 3}, {"fast", 3}, {"Quick", 3}, {"normal ", 3}};
    for (const auto& c : cases)
        EXPECT_EQ(DifficultySettings::ParseMode(c.word), c.mode) << "'" << c.word << "'";
}

// Reading merges into existing settings. "fast" parses to mode 3, which is not stored, and the
// skip word was not set at all, so both earlier modes survive. A sparkle flag goes off with "0",
// while a word such as "yes" turns it on.
TEST(Difficulty, ReadingTheVariablesKeepsWhatAWordDoesNotName)
{
    SceneTools::SceneVariableManager store;
    DifficultySettings settings;
    settings.hintMode = DifficultySettings::Normal;
    settings.skipMode = DifficultySettings::Inactive;
    settings.hiddenObjectPenalty = true;
    // An unknown or empty hint word would give a mode the level logic stops
    // the game on: the previous mode stays.
    store.SetVariable("_difficulty_level_hint", "fast");
    store.SetVariable("_difficulty_level_sparkles_scenes", "0");
    store.SetVariable("_difficulty_level_sparkles_hidden_object", "yes");
    DifficultySettings::ReadVariables(store, settings);
    EXPECT_EQ(settings.hintMode, DifficultySettings::Normal);
    EXPECT_EQ(settings.skipMode, DifficultySettings::Inactive);
    EXPECT_TRUE(settings.hiddenObjectPenalty) << "an empty penalty word leaves it";
    EXPECT_FALSE(settings.sparklesInScenes);
    EXPECT_TRUE(settings.sparklesOnHiddenObjects);

    store.SetVariable("_difficulty_level_hint", "quick");
    store.SetVariable("_difficulty_level_skip", "normal");
    // The spelling of this key is part of the protocol: the writer uses the same one, and the
    // value would not be found under another.
    store.SetVariable("_difficulty_level_hos_penatly", "off");
    store.SetVariable("_difficulty_level_sparkles_hidden_object", "0");
    DifficultySettings::ReadVariables(store, settings);
    EXPECT_EQ(settings.hintMode, DifficultySettings::Quick);
    EXPECT_EQ(settings.skipMode, DifficultySettings::Normal);
    EXPECT_FALSE(settings.hiddenObjectPenalty);
    EXPECT_FALSE(settings.sparklesOnHiddenObjects);
}

// A round trip must give equal settings, so a field that is written in one form has to be read in
// the same form: "on" and "off" for the penalty, "1" and "0" for the sparkles.
TEST(Difficulty, WrittenVariablesReadBackAndUnknownModesWriteNoName)
{
    SceneTools::SceneVariableManager store;
    DifficultySettings settings;
    settings.hintMode = DifficultySettings::Inactive;
    settings.skipMode = DifficultySettings::Normal;
    settings.hiddenObjectPenalty = true;
    settings.sparklesInScenes = false;
    settings.sparklesOnHiddenObjects = true;
    DifficultySettings::WriteVariables(settings, store);
    EXPECT_EQ(store.GetVariable("_difficulty_level_hint"), "inactive");
    EXPECT_EQ(store.GetVariable("_difficulty_level_skip"), "normal");
    EXPECT_EQ(store.GetVariable("_difficulty_level_hos_penatly"), "on");
    EXPECT_EQ(store.GetVariable("_difficulty_level_sparkles_scenes"), "0");
    EXPECT_EQ(store.GetVariable("_difficulty_level_sparkles_hidden_object"), "1");
    DifficultySettings readBack;
    DifficultySettings::ReadVariables(store, readBack);
    EXPECT_EQ(readBack, settings);

    // Bound pointers see the new values: the store assigns in place.
    const std::string* hint = store.BindVariable("_difficulty_level_hint");
    // A mode without a name is written as an empty word, and the reader ignores an empty hint
    // word, so storing it cannot overwrite a valid mode on the next read.
    settings.hintMode = DifficultySettings::Unknown;
    settings.hiddenObjectPenalty = false;
    DifficultySettings::WriteVariables(settings, store);
    EXPECT_EQ(*hint, "");
    EXPECT_EQ(store.GetVariable("_difficulty_level_hos_penatly"), "off");
    EXPECT_EQ(DifficultySettings::ModeName(DifficultySettings::Quick), "quick");
    // A number outside the known modes gives an empty name too.
    EXPECT_EQ(DifficultySettings::ModeName(7), "");
}

// The progress text is the percentage times 100 with two decimals, so 37 becomes "3700.00". Hours
// and minutes are cut, not rounded: 3725.9 s is one hour with 125.9 s left, which makes 2 minutes,
// and 59.9 s is still 0 minutes.
TEST(MainMenuTexts, ProgressAndPlayTime)
{
    const struct {
        int32_t percent;
        const char* text;
    } progress[] = {{0, "0.00"}, {37, "3700.00"}, {100, "10000.00"}};
    for (const auto& c : progress)
        EXPECT_EQ(GameMainMenu::ProgressText(c.percent), c.text);
    // clang-format off
    const struct {
        float seconds;
        const char* hours;
        const char* minutes;
    } times[] = {{0.0f, "0", "0"}, {59.9f, "0", "0"}, {3725.9f, "1", "2"}, {7199.0f, "1", "59"},
                 {36000.0f, "10", "0"}, {-5.0f, "0", "0"},
                 // Past the whole-second count, the count's last second.
                 {1e30f, "1193046", "28"}, {std::numeric_limits<float>::infinity(), "1193046", "28"},
                 {std::numeric_limits<float>::quiet_NaN(), "0", "0"}};
    // Converting a float that does not fit to an integer is undefined in C++, so the extremes need
    // their own handling. Huge values stop at 4294967295 s: that is 1193046 whole hours with 1695
    // s left, or 28 minutes. Negative values and NaN count as 0.
    for (const auto& c : times) {
        EXPECT_EQ(GameMainMenu::HoursText(c.seconds), c.hours) << c.seconds;
        EXPECT_EQ(GameMainMenu::MinutesText(c.seconds), c.minutes) << c.seconds;
    }
}

TEST(MainMenu, FeedsTheSceneTheActiveProfile)
{
    shelltest::ShellServices s;
    GameMainMenu& menu = s.Menu();
    EXPECT_EQ(s.Var("_engine_skip_menus"), "0");
    EXPECT_EQ(s.Var("_engine_reload_main_menu"), "1");
    menu.Update();
    // The first Update serves the reload request that creating the menu left behind.
    EXPECT_EQ(s.Var("_engine_reload_main_menu"), "0");
    EXPECT_EQ(s.Var("MAIN_GAMEPLAY_PROGRESS"), "") << "nothing without a profile";

    // ActiveProfile() calls AddProfile each time, so the test keeps the reference and does not ask
    // again.
    shelltest::PlayProfile& profile = s.ActiveProfile();
    profile.progress[0] = 37;
    // A finished final quest makes the profile report 100 percent whatever its stored progress is,
    // hence "10000.00" below with `progress[1]` still 0.
    profile.finalQuestDone[1] = true;
    profile.playTime[0] = 3725.9f;
    profile.playTime[1] = 61.0f;
    profile.totalScore = 1250;
    // Asks the menu to copy the difficulty variables into the active profile. Update empties the
    // request once served, so a single "1" saves once.
    s.variables.SetVariable("_difficulty_level_save_state_pls", "1");
    s.variables.SetVariable("_difficulty_level_mode", "2");
    s.variables.SetVariable("_difficulty_level_hint", "inactive");
    menu.Update();
    EXPECT_EQ(s.Var("MAIN_GAMEPLAY_PROGRESS"), "3700.00");
    EXPECT_EQ(s.Var("MAIN_GAMEPLAY_TIME_HOURS"), "1");
    EXPECT_EQ(s.Var("MAIN_GAMEPLAY_TIME_MINUTES"), "2");
    EXPECT_EQ(s.Var("BONUS_GAMEPLAY_PROGRESS"), "10000.00");
    EXPECT_EQ(s.Var("BONUS_GAMEPLAY_TIME_MINUTES"), "1");
    EXPECT_EQ(profile.difficulty.mode, "2");
    EXPECT_EQ(profile.difficulty.hintMode, DifficultySettings::Inactive);
    EXPECT_EQ(s.Var("_difficulty_level_save_state_pls"), "");
    // No text catalogue: the score key reads as the catalogue's "***", but
    // the label is found and set.
    auto* label = dynamic_cast<VelkorEngine::GUITextLabel*>(
        menu.GetScenePlayer()->FindLayer(GameMainMenu::ScoreLayer)->GetWindow());
    // The cast gives null when the layer's window is not a text label, so this also checks the
    // type made from the scene file.
    ASSERT_NE(label, nullptr);
}

TEST(MainMenu, CreateOnAnExistingMenuOnlyAsksForAReload)
{
    shelltest::ShellServices s;
    // Has to be written before Menu(): the variable is already "1" right after the menu is built,
    // where the test above, without this file, reads "0".
    s.WriteData("data\\ui\\skip_menus.txt", "");
    GameMainMenu& menu = s.Menu();
    EXPECT_EQ(s.Var("_engine_skip_menus"), "1");
    // Brings the reload variable back to "0", so the "1" checked after Create() can only come from
    // that call.
    menu.Update();
    SceneTools::ScenePlayer* player = menu.GetScenePlayer();
    menu.Create();
    EXPECT_EQ(menu.GetScenePlayer(), player);
    EXPECT_EQ(s.Var("_engine_reload_main_menu"), "1");
    EXPECT_TRUE(menu.IsJustCreated());
    // Destroy() releases the scene, the video manager and the video window, but the menu object
    // itself stays usable: Update does nothing in this state and Create builds the parts anew.
    menu.Destroy();
    EXPECT_EQ(menu.GetScenePlayer(), nullptr);
    EXPECT_EQ(menu.GetVideoManager(), nullptr);
    EXPECT_EQ(menu.GetVideoWindow(), nullptr);
    menu.Update(); // nothing to update, nothing to crash
    menu.Create();
    EXPECT_NE(menu.GetScenePlayer(), nullptr);
    EXPECT_NE(menu.GetVideoManager(), nullptr);
}

// The handler updates the menu and serves its requests in the same call, clearing each one.
// Destroy comes first in the table because a create request on an existing scene would not show
// that a new one is made.
TEST(MainMenu, TheHandlerUpdatesTheMenuAndServesDestroyAndCreateRequests)
{
    shelltest::ShellServices s;
    GameMainMenu& menu = s.Menu();
    TheGame::GameHandlerMainMenu handler(&menu);
    handler.Update();
    EXPECT_EQ(s.Var("_engine_reload_main_menu"), "0") << "the menu itself was updated";
    ASSERT_NE(menu.GetScenePlayer(), nullptr);
    const struct {
        const char* request;
        bool exists;
    } steps[] = {{"_engine_destroy_main_menu", false}, {"_engine_create_main_menu", true}};
    // clang-format on
    for (const auto& step : steps) {
        s.variables.SetVariable(step.request, "1");
        handler.Update();
        EXPECT_EQ(s.Var(step.request), "") << step.request;
        EXPECT_EQ(menu.GetScenePlayer() != nullptr, step.exists) << step.request;
    }
}

// The menu's video protocol over a one-second video, with a frame of 1/8 s.
struct VideoProtocol : ::testing::Test {
    VideoProtocol()
    {
        platform::os::SetMonotonicClock([this] { return micros; });
        tools::video::VideoOptions options;
        options.frames = 10;
        s.WriteData("video\\clip.ogv", tools::video::EncodeTheora(options, tools::video::PatternFrame).bytes);
        s.timers.frameTime = 0.125f;
        // One Update up front serves the initial reload, so the first Frame() of a test deals with
        // the video alone.
        s.Menu().Update();
    }
    ~VideoProtocol() override
    {
        // The menu owns the video player and goes first, while the fake clock is still installed;
        // `s` itself would be destroyed only after this body.
        s.mainMenu.reset();
        platform::os::SetMonotonicClock({});
    }
    void Frame()
    {
        // 125000 microseconds match the frame time of 0.125 s set in the constructor. Change both
        // together, or fades and playback would run at different speeds.
        micros += 125000;
        s.Menu().Update();
    }
    float Alpha() { return s.Menu().GetVideoManager()->GetWindow()->alpha; }
    bool MenuShown() { return s.Menu().GetScenePlayer()->GetRootWindow()->visible; }

    uint64_t micros = 1000000;
    shelltest::ShellServices s;
};

TEST_F(VideoProtocol, StartWithFadeAndLoopThenStop)
{
    s.variables.SetVariable("_full_screen_video_file_name", "video\\clip.ogv");
    s.variables.SetVariable("_fullscreen_video_state", "start_fade_loop");
    Frame();
    EXPECT_EQ(s.Var("_fullscreen_video_state"), "playing") << "in the same frame";
    TheGame::VideoManager* video = s.Menu().GetVideoManager();
    ASSERT_NE(video->GetPlayer(), nullptr);
    EXPECT_TRUE(video->GetPlayer()->loop);
    // Neither size nor position was set, so these are the defaults the manager falls back on.
    EXPECT_EQ(video->height, 528.0f);
    EXPECT_EQ(video->position, 160.0f);
    // The first frame already counts for the fade: 0.125 s of 0.5 s is 0.25. Three more frames
    // bring it to 1.
    EXPECT_FLOAT_EQ(Alpha(), 0.25f);
    EXPECT_TRUE(MenuShown()) << "shown while the video fades in";
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_FLOAT_EQ(Alpha(), 1.0f) << "a fade takes half a second";
    EXPECT_FALSE(MenuShown()) << "a fully shown video covers the menu";
    EXPECT_TRUE(s.Menu().IsVideoPlaying());
    // Twelve more frames make 2 s in all, twice the length of the clip, so without the loop the
    // state would have become "stopped".
    for (int i = 0; i < 12; ++i)
        Frame();
    EXPECT_EQ(s.Var("_fullscreen_video_state"), "playing") << "a looping video goes on";

    s.variables.SetVariable("_fullscreen_video_state", "stopped");
    Frame();
    EXPECT_EQ(Alpha(), 1.0f) << "\"stopped\" itself changes nothing";
    // "stop" is the request and "stopped" the answer. A script that writes the answer itself does
    // not end the video.
    s.variables.SetVariable("_fullscreen_video_state", "stop");
    Frame();
    EXPECT_EQ(s.Var("_fullscreen_video_state"), "stopped");
    EXPECT_EQ(Alpha(), 0.0f) << "gone at once";
    EXPECT_TRUE(MenuShown());
    EXPECT_FALSE(s.Menu().IsVideoPlaying());
}

TEST_F(VideoProtocol, APlayingVideoIsSavedAndResumedWhereItWas)
{
    // The clip again with a key frame every second frame and its seek file.
    tools::video::VideoOptions options;
    options.frames = 10;
    options.keyFrameInterval = 2;
    const tools::video::EncodedVideo clip = tools::video::EncodeTheora(options, tools::video::PatternFrame);
    // Replaces the fixture's clip before the video is started. The seek file is built from the key
    // frames of this very encoding, so the two must be written as a pair.
    s.WriteData("video\\clip.ogv", clip.bytes);
    s.WriteData("video\\clip.vkf", tools::video::MakeSeekFile(clip.keyFrames));
    s.variables.SetVariable("_full_screen_video_file_name", "video\\clip.ogv");
    s.variables.SetVariable("_full_screen_video_size", "200");
    s.variables.SetVariable("_full_screen_video_position", "10.5");
    s.variables.SetVariable("_fullscreen_video_state", "start");
    for (int i = 0; i < 4; ++i)
        Frame();
    TheGame::VideoManager* video = s.Menu().GetVideoManager();
    TheGame::VideoManagerState state;
    video->SaveState(s.variables, state);
    EXPECT_EQ(state.stateText, "playing");
    EXPECT_EQ(state.fileName, "video\\clip.ogv");
    EXPECT_EQ(state.height, 200.0f);
    EXPECT_EQ(state.position, 10.5f);
    EXPECT_GT(state.playerState->diffuseTime, 0.0);

    // Both managers made here hang their windows under the services' root window. As locals they
    // are destroyed before the fixture, so the root outlives them.
    TheGame::VideoManager restored(nullptr, s.gui->GetRootWindow());
    SceneTools::SceneVariableManager variables;
    restored.LoadState(state, variables);
    // Loading writes the state into the store it is given. The fresh store proves that the word
    // comes from the saved state, not from the running menu.
    EXPECT_EQ(variables.GetVariable("_fullscreen_video_state"), "playing");
    ASSERT_NE(restored.GetPlayer(), nullptr);
    EXPECT_EQ(restored.height, 200.0f);
    EXPECT_EQ(restored.GetWindow()->alpha, 1.0f);
    EXPECT_TRUE(restored.GetWindow()->visible);
    TheGame::VideoManagerState again;
    SceneTools::SceneVariableManager playing;
    // SaveState decides by this variable and not by the player, so a store that says "playing" is
    // needed to read the restored time back.
    playing.SetVariable("_fullscreen_video_state", "playing");
    restored.SaveState(playing, again);
    // The tolerance of 0.1 s is one frame of the clip, ten frames in about a second, as a resumed
    // video need not land on the exact time.
    EXPECT_NEAR(again.playerState->diffuseTime, state.playerState->diffuseTime, 0.1);

    // Only a playing video is kept: any other state saves and loads nothing.
    s.variables.SetVariable("_fullscreen_video_state", "stopped");
    TheGame::VideoManagerState idle;
    video->SaveState(s.variables, idle);
    EXPECT_EQ(idle.stateText, "");
    TheGame::VideoManager none(nullptr, s.gui->GetRootWindow());
    none.LoadState(idle, variables);
    EXPECT_EQ(none.GetPlayer(), nullptr);
}

TEST_F(VideoProtocol, AVideoThatEndsTurnsPlayingIntoStopped)
{
    s.variables.SetVariable("_full_screen_video_file_name", "video\\clip.ogv");
    s.variables.SetVariable("_full_screen_video_size", "200");
    s.variables.SetVariable("_full_screen_video_position", "10.5");
    s.variables.SetVariable("_fullscreen_video_state", "start");
    Frame();
    EXPECT_EQ(Alpha(), 1.0f) << "no fade: shown at once";
    EXPECT_EQ(s.Menu().GetVideoManager()->height, 200.0f);
    EXPECT_EQ(s.Menu().GetVideoManager()->position, 10.5f);
    int frames = 0;
    // The cap of 40 frames, 5 s, ends the loop if the state never changes; the upper bound below
    // then fails.
    while (s.Var("_fullscreen_video_state") == "playing" && frames < 40) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(s.Var("_fullscreen_video_state"), "stopped");
    // The starting frame is not counted. Seven to ten counted frames make 8 to 11 in all, or 1.0
    // to 1.375 s at 0.125 s each.
    EXPECT_GE(frames, 7) << "the video ran about its second";
    EXPECT_LE(frames, 10);
    Frame();
    EXPECT_EQ(Alpha(), 0.0f) << "dark from the second update after its end";
}

} // namespace
