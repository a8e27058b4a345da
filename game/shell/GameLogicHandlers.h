#pragma once
// The three screens that carry a level from the menu into play and back: the
// loading screen (the level's resource catalogue, a budget per frame), the
// level-logic screen (create, load, run, pause and destroy the level logic)
// and the in-game options window.
#include "game/shell/ShellGameLogic.h"
#include "game/shell/OptionsWindow.h"
#include "game_framework/ScreenHandlerBase.h"

#include <memory>
#include <string>

namespace VelkorEngine {
class GUICheckBox;
class GUISlider;
class GUIWindow;
}
namespace GameFramework {
class ProfileManagerBase;
}

namespace TheGame {

class GameMainMenu;

class GameHandlerGameLogicLoading : public GameFramework::GameHandlerLoadingBase {
public:
    static constexpr const char* StartLocationFile = "start_location.txt";

    // `logicSlot`: the game's level logic slot. A level logic still in it
    // when a new loading starts is given the old catalogue, so it goes first.
    GameHandlerGameLogicLoading(LevelManager* levelManager, GameFramework::ProfileManagerBase* profiles,
                                std::unique_ptr<GameLogicData>* dataSlot, GameMainMenu* mainMenu,
                                std::unique_ptr<GameFramework::GameLogicBase>* logicSlot = nullptr);
    void Update() override;
    std::string GetName() const override { return "GameHandlerGameLogicLoading"; }

    // Applies "start_location.txt" to a profile on its first start.
    void ApplyStartLocation(ShellProfile& profile);

    GameLogicData* catalogue = nullptr; // the one in the game's slot
    LevelManager* levelManager = nullptr;
    GameFramework::ProfileManagerBase* profiles = nullptr;
    std::unique_ptr<GameLogicData>* dataSlot = nullptr;
    GameMainMenu* mainMenu = nullptr;
    std::unique_ptr<GameFramework::GameLogicBase>* logicSlot = nullptr;
    std::string* loadingState = nullptr;
};

class GameHandlerGameLogic : public GameFramework::GameHandlerGameLogicBase {
public:
    GameHandlerGameLogic(GameFramework::ProfileManagerBase* profiles, GameTools::SoundLibrary* sounds,
                         LevelManager* levelManager, MusicManager* music, const GUITools::GUITextTool* texts,
                         GameData* resources, GUIGameUI* gameUI, GameMainMenu* mainMenu, void* cursor,
                         std::unique_ptr<GameFramework::GameLogicBase>* logicSlot,
                         std::unique_ptr<GameLogicData>* dataSlot);
    void Update() override;
    std::string GetName() const override { return "GameHandlerGameLogic"; }

    // Makes the level logic; the program sets it (the level logic lives in
    // the in-game play library, above the shell).
    static inline GameLogicFactory factory;

    ShellGameLogic* current = nullptr; // updated every frame; owned by the slot
    std::unique_ptr<GameFramework::GameLogicBase>* logicSlot = nullptr;
    std::unique_ptr<GameLogicData>* dataSlot = nullptr;
    LevelManager* levelManager = nullptr;
    GameFramework::ProfileManagerBase* profiles = nullptr;
    GUIGameUI* gameUI = nullptr;
    GameMainMenu* mainMenu = nullptr;
    GameTools::SoundLibrary* sounds = nullptr;
    MusicManager* music = nullptr;
    const GUITools::GUITextTool* texts = nullptr;
    GameData* resources = nullptr;
    void* cursor = nullptr;
    std::string* createRequest = nullptr;
    std::string* destroyRequest = nullptr;
    std::string* logicState = nullptr;
    std::string* pauseWindowState = nullptr;
    bool pausedByHandler = true;
    bool loaded = false;

private:
    void DeleteLogic();
    void Create();
    void UpdateCurrent();
};

class GameHandlerGameLogicMenu : public OptionsWindowBase {
public:

    GameHandlerGameLogicMenu(GameTools::SoundLibrary* sounds, bool* fullScreenSwitch, GUIGameUI* gameUI);
    void Update() override;
    std::string GetName() const override { return "GameHandlerGameLogicMenu"; }

    GUIGameUI* gameUI = nullptr;
    bool initialised = false;
    std::string* track = nullptr;
    bool backupFullScreen = false;
    bool backupCustomCursors = false;

private:
    void Initialise();
    void SaveFullScreenAndCursors(bool fullScreenFlag, bool customCursorFlag);
};

} // namespace TheGame
