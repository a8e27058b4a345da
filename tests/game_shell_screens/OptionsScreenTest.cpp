// The main menu's options window: live volumes, the answers ok, default and
// cancel, and the widgets it needs.
#include "engine/config/Config.h"
#include "engine/core/Errors.h"
#include "engine/core/Paths.h"
#include "engine/core/Published.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUISlider.h"
#include "engine/sound/SoundManager.h"
#include "game/shell/OptionsScreen.h"
#include "game_shell/ShellTestSupport.h"
#include "game_tools/sound/SoundLibrary.h"
#include "scene_tools/player/SceneLayer.h"
#include "support/PublishedValue.h"

#include <gtest/gtest.h>

namespace {

using TheGame::GameHandlerOptions;

// Markup for the nine widgets the options window looks up by name. button_2 has to stay last: the
// missing-widget test cuts the text from there to the end.
std::string OptionsControls()
{
    std::string controls;
    for (const char* name : {"slider_music", "slider_environment", "slider_sound", "slider_voice"})
        controls += std::string("<") + name + " type='slider' size='100 10' tick_count='5'/>";
    for (const char* name : {"fullscreen_check_box", "custom_cursor_check_box"})
        controls += std::string("<") + name + " type='check_box' size='10 10'/>";
    for (const char* name : {"button_0", "button_1", "button_2"})
        controls += std::string("<") + name + " type='button' size='10 10'/>";
    return controls;
}

// Takes the sound manager away while it lives, as on a machine where sound
// could not start.
struct SoundCard {
    // With sound present, nothing is saved and the destructor leaves the published manager alone.
    // Otherwise the pointer is kept here and taken out of sight, while the manager itself lives
    // on.
    explicit SoundCard(bool present) : saved(present ? nullptr : VelkorEngine::SoundManager::instance)
    {
        if (!present)
            VelkorEngine::SoundManager::instance = nullptr;
    }
    ~SoundCard()
    {
        if (saved != nullptr)
            VelkorEngine::SoundManager::instance = saved;
    }
    // A copy would put the saved pointer back a second time, possibly after the manager has gone.
    SoundCard(const SoundCard&) = delete;
    SoundCard& operator=(const SoundCard&) = delete;
    VelkorEngine::SoundManager* saved;
};

// An options handler over a real configuration in a temporary folder, a sound library with its
// groups at 0.7 and a menu made from generated markup. Answers go in through one variable, as the
// menu's buttons would give them, and results are read from the widgets, the library, the
// configuration and its file.
struct OptionsScreen : shelltest::ShellServices {
    explicit OptionsScreen(const std::string& controls = OptionsControls(), bool withSound = true)
        : soundCard(withSound), sounds(0.7f, 0.7f, 0.7f, 0.7f)
    {
        config->RegisterVariable("", "g_update_video_mode", VelkorEngine::ConfigCommand, false, nullptr, false);
        config->RegisterVariable("0", "ui_custom_cursors", VelkorEngine::ConfigInt, true, &customCursorSetting, false);
        // State 1 stands for a command that is not waiting to run. Applying the video mode sets it
        // to 0, so starting from 1 lets a test tell whether that happened.
        config->SetCommandState("g_update_video_mode", 1);
        config->SetCommandState("v_window_change_mode", 1);
        for (const char* group : {"music", "environment", "sounds", "voices"})
            sounds.SetGroupVolume(group, 0.7f);
        // The markup has to be on disk before Menu() below, and the handler then takes the menu
        // that call has made.
        WriteData("data\\ui\\main_menu_loaded.xml",
                  "<menu><layers><window_options size='200 200'><controls size='200 200'>" + controls +
                      "</controls></window_options></layers><animations/><maps/></menu>");
        Menu();
        handler = std::make_unique<GameHandlerOptions>(&fullScreen, &sounds, mainMenu.get());
    }
    ~OptionsScreen()
    {
        // The menu is a member of the base and would otherwise outlive the configuration and the
        // sounds declared here. The handler goes before it because it holds a pointer to it.
        handler.reset();
        mainMenu.reset();
    }
    // The layer has to exist, as its result is used unchecked. A widget of another type gives
    // null, so a test can assert on the pointer.
    template <class T>
    T* Widget(const char* name)
    {
        return dynamic_cast<T*>(mainMenu->GetScenePlayer()
                                    ->FindLayer(std::string("window_options/controls/") + name)
                                    ->GetWindow());
    }
    VelkorEngine::GUISlider* Slider(const char* name) { return Widget<VelkorEngine::GUISlider>(name); }
    VelkorEngine::GUICheckBox* Box(const char* name) { return Widget<VelkorEngine::GUICheckBox>(name); }
    float Volume(const char* group) { return sounds.GetGroup(sounds.FindGroup(group))->volume; }
    // One answer and one frame. The handler replaces "1" by "track" while the window is open, and
    // empties the variable after "ok" or "cancel".
    void Answer(const char* answer)
    {
        variables.SetVariable(GameHandlerOptions::TrackVariable, answer);
        handler->Update();
    }

    // The members are built in this order: the configuration first, then the sound manager, then
    // soundCard, which may hide it, and only then the library. On the way out soundCard puts the
    // manager back before the manager itself is destroyed.
    VelkorEngine::Published<VelkorEngine::Config> config{std::make_unique<VelkorEngine::Config>(
        VelkorEngine::FromOsPath(folder.Path()), L"Game", false, "", false, false)};
    int32_t customCursorSetting = 0;
    testsupport::PublishedValue<VelkorEngine::SoundManager> soundManager;
    SoundCard soundCard;
    GameTools::SoundLibrary sounds;
    bool fullScreen = false;
    std::unique_ptr<GameHandlerOptions> handler;
};

TEST(OptionsScreen, SlidersApplyLiveAndCancelRestoresTheOpening)
{
    OptionsScreen s;
    s.handler->Update();
    VelkorEngine::GUISlider* music = s.Slider("slider_music");
    ASSERT_NE(music, nullptr);
    // The handler sets up the slider itself, replacing the five ticks of the markup. 1001
    // positions run from 0 to 1000, one per thousandth of the volume, so 0.7 is position 700.
    EXPECT_EQ(music->positionCount, 1001u);
    EXPECT_EQ(music->step, 30u);

    s.Answer("1");
    EXPECT_EQ(s.Var(GameHandlerOptions::TrackVariable), "track");
    EXPECT_EQ(music->index, 700u);
    EXPECT_FALSE(s.Box("custom_cursor_check_box")->checked);

    music->index = 400;
    // Position 701 means 0.701, only 0.001 from the current 0.7 and so under the threshold. This
    // keeps rounding between slider and volume from counting as a movement.
    s.Slider("slider_voice")->index = 701; // within 0.0011: left alone
    s.Box("fullscreen_check_box")->checked = true;
    s.Box("custom_cursor_check_box")->checked = true;
    // No answer is given in this frame: volumes and cursors follow the widgets at once, while full
    // screen waits for "ok".
    s.handler->Update();
    EXPECT_FLOAT_EQ(s.Volume("music"), 0.4f);
    EXPECT_FLOAT_EQ(s.Volume("voices"), 0.7f);
    EXPECT_TRUE(s.handler->customCursors);

    s.Answer("cancel");
    EXPECT_EQ(s.Var(GameHandlerOptions::TrackVariable), "");
    EXPECT_FLOAT_EQ(s.Volume("music"), 0.7f);
    EXPECT_FALSE(s.handler->customCursors);
    EXPECT_EQ(s.config->GetValueText("ui_custom_cursors"), "0");
    EXPECT_FALSE(s.fullScreen) << "full screen changes only with ok";
    EXPECT_EQ(s.config->GetCommandState("g_update_video_mode"), 1);
}

TEST(OptionsScreen, OkAppliesFullScreenOnceAndSavesTheConfiguration)
{
    OptionsScreen s;
    s.Answer("1");
    s.Box("fullscreen_check_box")->checked = true;
    s.Box("custom_cursor_check_box")->checked = true;
    s.Answer("ok");
    EXPECT_EQ(s.Var(GameHandlerOptions::TrackVariable), "");
    EXPECT_TRUE(s.fullScreen);
    // 0 shows that the command was fired by "ok".
    EXPECT_EQ(s.config->GetCommandState("g_update_video_mode"), 0);
    EXPECT_EQ(s.config->GetValueText("ui_custom_cursors"), "1");
    EXPECT_NE(s.folder.Read("Game.ini").find("ui_custom_cursors"), std::string::npos);

    // The same full-screen state again fires nothing.
    s.config->SetCommandState("g_update_video_mode", 1);
    // Nothing is touched between opening and "ok", so the check box must have been set from the
    // current full-screen state; were it shown cleared, this would switch the mode back.
    s.Answer("1");
    s.Answer("ok");
    EXPECT_EQ(s.config->GetCommandState("g_update_video_mode"), 1);
}

TEST(OptionsScreen, DefaultResetsTheWidgetsAndCancelStillRestoresTheOpening)
{
    OptionsScreen s;
    s.Answer("1");
    s.Slider("slider_sound")->index = 100;
    s.handler->Update();
    EXPECT_FLOAT_EQ(s.Volume("sounds"), 0.1f);

    // The same frame puts the widgets at the default values and applies the volumes, and the
    // window stays open, as "track" shows.
    s.Answer("default");
    EXPECT_EQ(s.Var(GameHandlerOptions::TrackVariable), "track");
    const float defaults[4] = {s.handler->musicVolume, s.handler->environmentVolume, s.handler->soundVolume,
                               s.handler->voiceVolume};
    const char* sliders[4] = {"slider_music", "slider_environment", "slider_sound", "slider_voice"};
    // The handler's own default volumes are used, so changing a default needs no change here. A
    // music default of 0.7, for example, gives position 700.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.Slider(sliders[i])->index, uint32_t(defaults[i] * 1000.0f)) << sliders[i];
    EXPECT_FLOAT_EQ(s.Volume("sounds"), defaults[2]);
    EXPECT_TRUE(s.Box("fullscreen_check_box")->checked);
    EXPECT_TRUE(s.Box("custom_cursor_check_box")->checked);
    EXPECT_FALSE(s.fullScreen) << "nothing is applied until ok";

    s.Answer("cancel");
    // Back to the volume at opening, 0.7, and neither to the 0.1 set by hand nor to the default.
    // "default" must therefore not replace the values remembered for "cancel".
    EXPECT_FLOAT_EQ(s.Volume("sounds"), 0.7f);
}

// "cancel" leaves the settings file as it was before the window opened,
// read from the disk right after the answer (as a crash would find it):
// the sliders take effect at once but are not written, nor is "default"
// before ok. Each frame runs the screens, then the sound library's update.
TEST(OptionsScreen, CancelLeavesTheSettingsFileAsItWasBeforeTheWindowOpened)
{
    for (const bool pressDefault : {false, true}) {
        SCOPED_TRACE(pressDefault ? "slide, default, cancel" : "slide, cancel");
        OptionsScreen s;
        // One game frame: the handler acts first and the library's update follows. A null answer
        // leaves the variable as it is, for a frame in which the player presses nothing.
        auto frame = [&s](const char* answer) {
            if (answer != nullptr)
                s.variables.SetVariable(GameHandlerOptions::TrackVariable, answer);
            s.handler->Update();
            s.sounds.Update();
        };
        // Volumes other than the defaults, saved as a game before would.
        const std::pair<const char*, float> opening[4] = {
            {"music", 0.5f}, {"environment", 0.6f}, {"sounds", 0.3f}, {"voices", 0.2f}};
        for (const auto& [group, volume] : opening)
            s.sounds.SetGroupVolume(group, volume);
        // Lets the library's update take in the group volumes before they are saved. The two
        // assertions below then make sure the file really holds them; otherwise comparing it later
        // would prove little.
        frame(nullptr);
        s.config->Save();
        const std::string before = s.folder.Read("Game.ini");
        ASSERT_NE(before.find("g_music_volume 0.500000\r\n"), std::string::npos) << before;
        ASSERT_NE(before.find("ui_custom_cursors 0\r\n"), std::string::npos) << before;

        frame("1");
        s.Slider("slider_music")->index = 900;
        s.Slider("slider_voice")->index = 100;
        s.Box("custom_cursor_check_box")->checked = true;
        // Two frames, so that a write delayed until the frame after the change would be noticed as
        // well.
        frame(nullptr);
        frame(nullptr);
        EXPECT_FLOAT_EQ(s.sounds.musicVolume, 0.9f) << "the setting follows the slider";
        EXPECT_EQ(s.folder.Read("Game.ini"), before) << "nothing is written while the sliders move";
        if (pressDefault) {
            frame("default");
            frame(nullptr);
            EXPECT_FLOAT_EQ(s.Volume("music"), 0.7f);
            EXPECT_EQ(s.folder.Read("Game.ini"), before) << "nor by default";
        }

        // Written out instead of using frame(), because the file has to be right already before
        // the library's next update. The volumes are checked after that update.
        s.variables.SetVariable(GameHandlerOptions::TrackVariable, "cancel");
        s.handler->Update();
        EXPECT_EQ(s.folder.Read("Game.ini"), before);
        s.sounds.Update();
        for (const auto& [group, volume] : opening)
            EXPECT_FLOAT_EQ(s.Volume(group), volume) << group;
        EXPECT_FLOAT_EQ(s.sounds.musicVolume, 0.5f);
    }
}

TEST(OptionsScreen, AFullVolumeIsTheLastSliderPosition)
{
    OptionsScreen s;
    s.sounds.SetGroupVolume("music", 1.0f);
    s.Answer("1");
    // The top of the range: 1.0 is position 1000, the last of the 1001, so the handler must not
    // run one past the end.
    EXPECT_EQ(s.Slider("slider_music")->index, 1000u);
}

TEST(OptionsScreen, WithoutSoundTheVolumesAreShownAndSavedAlike)
{
    // The manager is hidden before the library is built, so neither the library nor the handler
    // ever sees one. Volumes still have to work as plain settings.
    OptionsScreen s(OptionsControls(), false);
    ASSERT_EQ(VelkorEngine::SoundManager::instance, nullptr);
    s.Answer("1");
    for (const char* slider : {"slider_music", "slider_environment", "slider_sound", "slider_voice"})
        EXPECT_EQ(s.Slider(slider)->index, 700u) << slider;

    s.Slider("slider_music")->index = 300;
    s.handler->Update();
    EXPECT_FLOAT_EQ(s.Volume("music"), 0.3f);
    s.sounds.Update(); // the frame's library update, before the screens
    s.Answer("ok");
    const std::string saved = s.folder.Read("Game.ini");
    // Only the moved slider changes its line in the file; the voice volume, which was not touched,
    // is still written as 0.7.
    EXPECT_NE(saved.find("g_music_volume 0.300000\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("g_voice_volume 0.700000\r\n"), std::string::npos) << saved;

    // Opened again, the options show what was chosen.
    s.Answer("1");
    EXPECT_EQ(s.Slider("slider_music")->index, 300u);
}

TEST(OptionsScreen, AMissingWidgetIsFatal)
{
    std::string controls = OptionsControls();
    // Cuts button_2, the last control, and leaves the markup well formed, because the fixture adds
    // the closing tags after this text.
    controls.erase(controls.find("<button_2"));
    OptionsScreen s(controls);
    try {
        // Only this call is inside the try: the fixture is built without complaint, and the
        // handler looks for its widgets on the first update. The message has to name the full
        // layer path, so that the faulty entry in the menu file can be found.
        s.handler->Update();
        ADD_FAILURE() << "no fatal error";
    } catch (const VelkorEngine::FatalError& error) {
        EXPECT_EQ(error.message, L"GUI: Cannot find layer 'window_options/controls/button_2'!");
    }
}

} // namespace
