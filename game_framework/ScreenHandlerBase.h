#pragma once
// The screen handlers: every screen of the game is driven by a small object
// that the game object's frame updates once per frame, in a fixed list order.
// Handlers never call each other; they watch and set scene variables.
#include <string>

namespace GameTools {
class MusicBox;
class SoundLibrary;
}

namespace GameFramework {

class GameHandlerBase {
public:
    GameHandlerBase() = default;
    virtual ~GameHandlerBase() = default;
    GameHandlerBase(const GameHandlerBase&) = delete;
    GameHandlerBase& operator=(const GameHandlerBase&) = delete;

    // The handler's work for one frame.
    virtual void Update() {}
    // The handler's class name without namespace ("GameHandlerLogos").
    virtual std::string GetName() const { return "override_me"; }
};

// The bases of the game's exit, level-logic, loading, logos and profiles
// screens: they add nothing, they only name the role.
class GameHandlerGameExitBase : public GameHandlerBase {};
class GameHandlerGameLogicBase : public GameHandlerBase {};
class GameHandlerLoadingBase : public GameHandlerBase {};
class GameHandlerLogosBase : public GameHandlerBase {};
class GameHandlerProfilesBase : public GameHandlerBase {};

// The values of an options window: read from the running game, or set to the
// defaults. Applying them is the derived screen's business.
class GameHandlerOptionsBase : public GameHandlerBase {
public:
    // `fullScreenSwitch`: the configuration's bool bound to v_fullscreen.
    GameHandlerOptionsBase(bool* fullScreenSwitch, GameTools::SoundLibrary* soundLibrary);

    // Volumes of the groups "music", "environment", "sounds" and "voices"
    // (0 for a missing group), the full-screen switch, and ui_custom_cursors
    // read as an integer (not zero = on).
    virtual void ReadCurrentSettings();
    // The default texts of the four volume variables, full screen on, custom
    // cursors on.
    virtual void SetDefaultSettings();

    bool* fullScreenSwitch = nullptr;
    GameTools::SoundLibrary* soundLibrary = nullptr; // not owned
    float musicVolume = 0.0f;
    float environmentVolume = 0.0f;
    float soundVolume = 0.0f;
    float voiceVolume = 0.0f;
    bool fullScreen = false;
    bool customCursors = false;
};

// Moves the music playlists on. The music box is made by the game's sounds
// screen and owned here.
class GameHandlerSoundsBase : public GameHandlerBase {
public:
    GameHandlerSoundsBase();
    ~GameHandlerSoundsBase() override;

    // The current playlist moves to its next entry once its silence has run
    // its length (measured in frame times) or its entry has finished; an
    // inactive, paused or stopped playlist is left alone.
    void Update() override;

    GameTools::MusicBox* musicBox = nullptr; // owned
};

} // namespace GameFramework
