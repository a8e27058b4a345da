// The music of the menus: the menu playlist starts with the menu, rests
// while the extras window plays its own music, and gives way to the credits
// playlist during the final credits, after which the next menu activation
// starts the menu music again.
#include "engine/sound/SoundManager.h"
#include "game/shell/GUIGameUI.h"
#include "game/shell/MusicManager.h"
#include "game/shell/ShellScreens.h"
#include "game_shell/ShellTestSupport.h"
#include "game_tools/sound/MusicBox.h"
#include "game_tools/sound/SoundLibrary.h"
#include "support/RecordingSoundSystem.h"

#include <gtest/gtest.h>

namespace {

using GameTools::PlaylistPlayer;

// The sound handler with everything it works on: a recording sound system, a library with two
// tracks, two playlists and a game interface built from generated layers. The tests set variables,
// call Update once per step and look at the current playlist.
struct MenuMusic : shelltest::ShellServices {
    MenuMusic()
    {
        library = std::make_unique<GameTools::SoundLibrary>(1.0f, 1.0f, 1.0f, 1.0f);
        // The playlists below refer to these sounds as group and name, "music/menu" and
        // "music/credits", so both places have to change together.
        for (const char* name : {"menu", "credits"})
            library->AddSound(1, "music", name, std::string("data\\audio\\") + name + ".ogg", false, false, false);
        WriteData("data\\audio\\playlists.xml",
                  "<playlists><playlist name='main_menu_playlist' play_mode='loop'><track music='music/menu'/>"
                  "</playlist><playlist name='credits_playlist' play_mode='loop'><track music='music/credits'/>"
                  "</playlist></playlists>");
        // Built from the interface's own list of window names, so a window added there gets its
        // layer here without a change to the test.
        std::string layers;
        for (const char* name : TheGame::GUIGameUI::WindowLayers)
            layers += std::string("<") + name + " size='10 10'/>";
        WriteData("data\\ui\\gui_loaded.xml", "<gui><layers>" + layers + "</layers><animations/><maps/></gui>");
        ui = std::make_unique<TheGame::GUIGameUI>(nullptr, &variables, nullptr, profiles.get(), keeper.get());
        handler = std::make_unique<TheGame::GameHandlerSounds>(&Menu(), ui.get(), &music, library.get());
    }
    ~MenuMusic()
    {
        // The handler was given plain pointers to the interface, the music manager and the
        // library, so it goes first. All three are released while the sound system and manager are
        // still published.
        handler.reset();
        ui.reset();
        library.reset();
    }
    // May be null while no playlist is current, which is why the test asserts on it once before
    // reading a name or state.
    PlaylistPlayer* Current() const { return handler->musicBox->GetCurrentPlaylist(); }

    testsupport::PublishedRecordingSoundSystem system;
    testsupport::PublishedValue<VelkorEngine::SoundManager> manager;
    std::unique_ptr<GameTools::SoundLibrary> library;
    TheGame::MusicManager music;
    std::unique_ptr<TheGame::GUIGameUI> ui;
    std::unique_ptr<TheGame::GameHandlerSounds> handler;
};

TEST(MenuMusic, ExtrasPauseTheMenuMusicAndFinalCreditsPlayTheirOwn)
{
    MenuMusic s;
    s.handler->Update();
    ASSERT_NE(s.Current(), nullptr);
    EXPECT_EQ(s.Current()->name, TheGame::GameHandlerSounds::MenuPlaylist);
    s.Menu().Update(); // the menu is no longer new
    ASSERT_NE(s.Menu().GetScenePlayer(), nullptr);

    // Entering the extras pauses the menu playlist and leaving resumes it. The name is checked in
    // both steps, since the playlist has to stay current and not be replaced.
    const struct {
        const char* extras;
        int32_t state;
    } extras[] = {{"1", PlaylistPlayer::Paused}, {"", PlaylistPlayer::Playing}};
    for (const auto& step : extras) {
        s.variables.SetVariable("_is_in_extras_window", step.extras);
        s.handler->Update();
        EXPECT_EQ(s.Current()->name, TheGame::GameHandlerSounds::MenuPlaylist);
        EXPECT_EQ(s.Current()->playState, step.state) << "extras '" << step.extras << "'";
    }

    s.variables.SetVariable("_is_in_credits_wnd", "final");
    s.handler->Update();
    EXPECT_EQ(s.Current()->name, TheGame::GameHandlerSounds::CreditsPlaylist);
    EXPECT_TRUE(s.handler->creditsMusicStarted);
    // The variable still says "final" in this frame; creditsMusicStarted is what records that the
    // credits music has already begun.
    s.handler->Update();
    EXPECT_EQ(s.Current()->name, TheGame::GameHandlerSounds::CreditsPlaylist) << "started once";

    // Leaving the credits clears both flags but does not by itself bring the menu music back. That
    // takes the activation variable set below, as the menu is no longer new.
    s.variables.SetVariable("_is_in_credits_wnd", "");
    s.handler->Update();
    EXPECT_FALSE(s.handler->creditsMusicStarted);
    EXPECT_FALSE(s.handler->menuMusicStarted);
    s.variables.SetVariable("_activate_main_menu", "1");
    s.handler->Update();
    EXPECT_EQ(s.Current()->name, TheGame::GameHandlerSounds::MenuPlaylist);
    EXPECT_TRUE(s.handler->menuMusicStarted);
}

} // namespace
