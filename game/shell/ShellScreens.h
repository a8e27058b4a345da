#pragma once
// The music and credits screens: the sounds handler switches between the
// menu music, the credits music and the playlists the locations ask for; the
// credits handler runs the credits roll while the credits window is open.
#include "game_framework/ScreenHandlerBase.h"

#include <memory>
#include <string>

namespace GameTools {
class CreditsRoll;
class SoundLibrary;
}

namespace GUITools {
class GUITextTool;
}

namespace TheGame {

class GameMainMenu;
class GUIGameUI;
class MusicManager;

class GameHandlerSounds : public GameFramework::GameHandlerSoundsBase {
public:
    static constexpr const char* MenuPlaylist = "main_menu_playlist";
    static constexpr const char* CreditsPlaylist = "credits_playlist";
    static constexpr float ExtrasPauseFade = 1.0f;
    static constexpr float ExtrasResumeFade = 1.0f;
    static constexpr float GamePauseFade = 0.1f;
    static constexpr float GameResumeFade = 0.5f;

    // Creates the music box over the sound library and reads the playlists
    // (a missing or malformed playlist file is fatal).
    GameHandlerSounds(GameMainMenu* mainMenu, GUIGameUI* gameUI, MusicManager* music, GameTools::SoundLibrary* sounds);
    void Update() override;
    std::string GetName() const override { return "GameHandlerSounds"; }

    GameMainMenu* mainMenu = nullptr;
    GUIGameUI* gameUI = nullptr;
    MusicManager* music = nullptr;
    std::string lastGamePlaylist;
    std::string wantedGamePlaylist;
    bool menuMusicStarted = false;
    bool creditsMusicStarted = false;

private:
    // Pauses the current playlist's track with a fade-out when a track (not
    // a silence) is on; the playlist counts as paused either way.
    void PauseCurrent(float fadeTime);
    void UpdateMenu();
    void UpdateGame();
};

class GameHandlerGameCredits : public GameFramework::GameHandlerBase {
public:
    static constexpr float RollX = 560.0f;
    static constexpr float RollY = 30.0f;

    GameHandlerGameCredits(GUIGameUI* gameUI, const GUITools::GUITextTool* textTool);
    ~GameHandlerGameCredits() override;
    void Update() override;
    std::string GetName() const override { return "GameHandlerGameCredits"; }

    GUIGameUI* gameUI = nullptr;
    const GUITools::GUITextTool* textTool = nullptr;
    std::unique_ptr<GameTools::CreditsRoll> roll;
    bool finishReported = false;
};

} // namespace TheGame
