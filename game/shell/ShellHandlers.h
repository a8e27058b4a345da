#pragma once
// The shell's small screens: the start-up logos, the main menu scene's
// update with its create and destroy requests, the root GUI scene's update,
// the link opener, quitting and the full-screen video slot. Screens whose
// work is not built yet are held in their place of the frame order by
// handlers that only carry their name.
#include "game_framework/ScreenHandlerBase.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {
class Engine;
class GUIWindow;
}
namespace GameTools {
class SoundLibrary;
class VideoPlayer;
}
namespace GameFramework {
class Logo;
class ProfileManagerBase;
}

namespace GUITools {
class GUIGameCursorBase;
}

namespace TheGame {

class GameMainMenu;
class GUIGameUI;

// A screen that does nothing yet but keeps its name and place in the order.
template <class Base>
class NamedHandler : public Base {
public:
    template <class... Args>
    explicit NamedHandler(std::string name, Args&&... args) : Base(std::forward<Args>(args)...), name(std::move(name))
    {
    }
    std::string GetName() const override { return name; }

private:
    std::string name;
};

class GameHandlerLogos : public GameFramework::GameHandlerLogosBase {
public:
    enum State : int32_t {
        Uncover = 0,
        Show = 1,
        Cover = 2,
        RevealMenu = 3,
        Done = 4
    };
    static constexpr int MaxLogos = 10;
    static constexpr float PictureSeconds = 5.0f;

    GameHandlerLogos(GameMainMenu* mainMenu, GameTools::SoundLibrary* sounds);
    ~GameHandlerLogos() override;
    void Update() override;
    std::string GetName() const override { return "GameHandlerLogos"; }

    GameMainMenu* mainMenu = nullptr;
    VelkorEngine::GUIWindow* container = nullptr;
    VelkorEngine::GUIWindow* background = nullptr;
    int32_t state = Uncover;
    std::vector<std::unique_ptr<GameFramework::Logo>> logos;
    GameFramework::Logo* currentLogo = nullptr;
    int32_t currentIndex = -1;

private:
    bool NextLogo();
    void Release();
};

class GameHandlerMainMenu : public GameFramework::GameHandlerBase {
public:
    explicit GameHandlerMainMenu(GameMainMenu* mainMenu);
    void Update() override;
    std::string GetName() const override { return "GameHandlerMainMenu"; }

    GameMainMenu* mainMenu = nullptr;
    std::string* createRequest = nullptr;
    std::string* destroyRequest = nullptr;
};

// Loads the game cursor's textures once the root GUI scene exists, then
// updates the cursor every frame. Does nothing without a cursor.
class GameHandlerGameCursor : public GameFramework::GameHandlerBase {
public:
    GameHandlerGameCursor(GUIGameUI* gameUI, GUITools::GUIGameCursorBase* cursor,
                          std::function<void()> loadTextures);
    void Update() override;
    std::string GetName() const override { return "GameHandlerGameCursor"; }

    GUIGameUI* gameUI = nullptr;
    GUITools::GUIGameCursorBase* cursor = nullptr;
    std::function<void()> loadTextures;
    bool texturesLoaded = false;
};

class GameHandlerGameUI : public GameFramework::GameHandlerBase {
public:
    GameHandlerGameUI(GUIGameUI* gameUI, GameFramework::ProfileManagerBase* profiles);
    void Update() override;
    std::string GetName() const override { return "GameHandlerGameUI"; }

    GUIGameUI* gameUI = nullptr;
    GameFramework::ProfileManagerBase* profiles = nullptr;
};

// Opens the link file named by "_open_game_site" (+ ".url").
class GameHandlerMoreGames : public GameFramework::GameHandlerBase {
public:
    explicit GameHandlerMoreGames(GameMainMenu* mainMenu);
    void Update() override;
    std::string GetName() const override { return "GameHandlerMoreGames"; }

    GameMainMenu* mainMenu = nullptr;
    std::string* request = nullptr;
};

class GameHandlerGameExit : public GameFramework::GameHandlerGameExitBase {
public:
    GameHandlerGameExit(VelkorEngine::Engine* engine, GUIGameUI* gameUI);
    void Update() override;
    std::string GetName() const override { return "GameHandlerGameExit"; }

    VelkorEngine::Engine* engine = nullptr;
    GUIGameUI* gameUI = nullptr;
};

class GameHandlerVideo : public GameFramework::GameHandlerBase {
public:
    explicit GameHandlerVideo(GUIGameUI* gameUI);
    ~GameHandlerVideo() override;
    void Update() override;
    std::string GetName() const override { return "GameHandlerVideo"; }

    GUIGameUI* gameUI = nullptr;
    std::unique_ptr<GameTools::VideoPlayer> player;
};

// The URL of a link file ("URL=" line of its "[InternetShortcut]" section,
// or its first line when it has no such section), trimmed; empty when none.
std::string ReadLinkFile(const std::string& text);
// Opens an http(s) address or an existing folder with the desktop's opener;
// anything else is refused with a log line. True when the opener started.
bool OpenWithShell(const std::string& target);

// Whether a link file a script names stays inside the game's folder: a
// relative path without a ".." part ("\\" or "/" separators).
bool IsLinkPathInsideGameFolder(const std::string& path);

} // namespace TheGame
