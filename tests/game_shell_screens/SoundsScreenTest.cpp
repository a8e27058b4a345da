// The sounds screen during play: the playlist the location asks for, with
// fades, never restarted for the same name, and paused while the game says so.
#include "game_tools_sound/SoundFixture.h"

#include "game/shell/MusicManager.h"
#include "game/shell/ShellScreens.h"
#include "game_tools/sound/MusicBox.h"

using namespace soundtest;
using GameTools::PlaylistPlayer;
using VelkorEngine::Sound;

namespace {

// Each test writes its wishes into music, runs Step, and then checks the screen, its music box and
// the sounds in the library.
class SoundsScreenTest : public SoundFixture {
protected:
    SoundsScreenTest()
    {
        WriteCatalogue(R"(<audio><music><a file_name="a.ogg" track="music"/><b file_name="b.ogg" track="music"/>
</music></audio>)");
        MakeLibrary(1.0f);
        // The cellar playlist opens with a silence, so no track sounds just after it starts; the
        // silence test depends on that.
        WriteFile("data/audio/playlists.xml", R"(<playlists>
  <playlist name="main_menu_playlist" play_mode="loop"><track music="music/a"/></playlist>
  <playlist name="harbour" play_mode="loop"><track music="music/a"/></playlist>
  <playlist name="cellar" play_mode="loop"><silence duration="4"/><track music="music/b"/></playlist>
</playlists>)");
        screen = std::make_unique<TheGame::GameHandlerSounds>(nullptr, nullptr, &music, library.get());
    }
    void Step(uint64_t ms = 100)
    {
        Frame(ms, [this] { screen->Update(); });
    }
    PlaylistPlayer* Current() const { return screen->musicBox->GetCurrentPlaylist(); }
    // The result of FindSound is dereferenced unchecked, so the name must be one from the
    // catalogue: "a" looks up "music/a".
    GameTools::SoundInstance& Instance(const char* name) { return *library->FindSound(std::string("music/") + name); }

    TheGame::MusicManager music;
    // Declared after music because it holds a pointer to it: members are destroyed in reverse
    // order, so the screen goes first.
    std::unique_ptr<TheGame::GameHandlerSounds> screen;
};

TEST_F(SoundsScreenTest, LocationPlaylistsSwitchWithFadesAndTheSameNameDoesNotRestart)
{
    Step();
    EXPECT_EQ(Current(), nullptr) << "no location has asked for music yet";

    music.playlistName = "harbour";
    Step();
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->name, "harbour");
    EXPECT_FLOAT_EQ(Instance("a").fadeDuration, 10.0f);
    // Keeping the pointer and the index lets the next step prove that the same player carries on
    // from the same entry.
    PlaylistPlayer* harbour = Current();
    uint32_t index = harbour->currentIndex;
    Step();
    EXPECT_EQ(Current(), harbour);
    EXPECT_EQ(harbour->currentIndex, index);

    music.playlistName = "cellar";
    Step();
    EXPECT_EQ(Current()->name, "cellar");
    EXPECT_EQ(harbour->playState, PlaylistPlayer::Paused) << "the old playlist is paused, not stopped";
}

TEST_F(SoundsScreenTest, TheMusicPauseFlagPausesTheTrackAndClearingItResumes)
{
    music.playlistName = "harbour";
    Step();
    for (int i = 0; i < 3; ++i)
        Step();
    music.musicPaused = true;
    Step();
    EXPECT_EQ(Current()->playState, PlaylistPlayer::Paused);
    EXPECT_TRUE(Instance("a").fading);
    EXPECT_FLOAT_EQ(Instance("a").fadeDuration, TheGame::GameHandlerSounds::GamePauseFade);
    // The playlist counts as paused at once, but its sound is still fading then; these frames let
    // the fade run out before the sound itself is checked.
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_EQ(First("music/a")->state, Sound::Paused);

    music.musicPaused = false;
    Step();
    EXPECT_EQ(Current()->playState, PlaylistPlayer::Playing);
    Step();
    EXPECT_EQ(First("music/a")->state, Sound::Playing);
}

TEST_F(SoundsScreenTest, APauseDuringASilenceTouchesNoTrack)
{
    music.playlistName = "cellar";
    Step();
    music.musicPaused = true;
    Step();
    EXPECT_EQ(Current()->playState, PlaylistPlayer::Paused);
    // The track was never reached, so it must still be stopped; a pause passed on to it would show
    // here.
    EXPECT_EQ(library->GetSoundState("music/b"), GameTools::SoundLibrary::Stopped);
}

TEST_F(SoundsScreenTest, LeavingTheMenuHandsOverToTheLocationPlaylist)
{
    // Sets up by hand what the menu leaves behind: its playlist playing and the flag raised.
    screen->musicBox->PlayPlaylist("main_menu_playlist", true, false);
    screen->menuMusicStarted = true;
    Step();
    EXPECT_FALSE(screen->menuMusicStarted) << "cleared even without a wanted playlist";
    EXPECT_EQ(Current()->name, "main_menu_playlist");

    screen->menuMusicStarted = true;
    // With a playlist wanted, the same step both clears the flag and replaces the menu music.
    music.playlistName = "harbour";
    Step();
    EXPECT_EQ(Current()->name, "harbour");
    EXPECT_FALSE(screen->menuMusicStarted);
}

} // namespace
