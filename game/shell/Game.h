#pragma once
// The game object: the framework's game object with this game's settings,
// volumes and cheat help, the shared objects every screen uses (resource
// catalogues, the scene variables store, the root GUI scene, the main menu
// scene, the music record) and the fifteen screen handlers in frame order.
#include "engine/window/Window_WinOS.h"
#include "game/shell/MusicManager.h"
#include "game_framework/GameBase.h"

#include <functional>

#include <memory>

namespace VelkorEngine {
class GUIWindow;
}
namespace SceneTools {
class SceneVariableManager;
}

namespace GameTools {
class DataKeeper;
}
namespace GUITools {
class GUIGameCursorBase;
}

namespace TheGame {

class GameData;
class GameLogicData;
class GameMainMenu;
class GUIGameUI;
class GameHandlerGameExit;
class GameHandlerLogos;
class GameHandlerGameLogicLoading;
class GameHandlerGameLogicMenu;
class GameHandlerGameLogic;
class GameHandlerMainMenu;
class GameHandlerGameUI;
class GameHandlerMoreGames;
class GameHandlerVideo;

class Game : public GameFramework::GameBase {
public:
    static constexpr uint32_t IconResource = 101;
    // The pointer the game cursor shows with custom cursors off (the
    // cursor description's default resource id).
    static constexpr uint32_t ArrowCursorResource = 109;
    static bool MakeArrowCursor(VelkorEngine::WindowResourceImage& out);
    static constexpr const char* GuiSoundsFile = "data\\audio\\gui_sounds.xml";
    static constexpr const char* InventorySubscreensFile = "data\\inventory_scenes\\inventory_subscreens.xml";
    static constexpr const char* WebsiteLinkFile = "website.url";

    // The game's pointer belongs to the in-game play library, above the
    // shell: the program sets how it is made. `handle` is the cursor as the
    // level logic takes it; `loadTextures` makes the windows of its other
    // kinds. Without a maker the system pointer stands in.
    struct GameCursor {
        std::unique_ptr<GUITools::GUIGameCursorBase> cursor;
        void* handle = nullptr;
        std::function<void()> loadTextures;
    };
    using GameCursorMaker = GameCursor (*)(const GameTools::DataKeeper* resources, VelkorEngine::GUIWindow* parent);
    static inline GameCursorMaker cursorMaker = nullptr;

    // Throws a FatalError naming the folder when the game data is not there.
    static void CheckGameData(const std::wstring& baseFolder);

    // The whole start-up; an exception passes on to the start object.
    Game(const std::wstring& makerFolderName, const std::wstring& registryKeyPath,
         const std::wstring& productFolderName, int32_t gameVersion, const std::wstring& baseFolder,
         const std::string& distributorName, uint32_t restoreMessage);
    ~Game() override;

    void FillEngineSettings(VelkorEngine::EngineSettings& settings) override;
    void SetGuiResolution() override;
    void LoadGuiSounds() override;
    GameFramework::LevelManagerBase* CreateLevelManager() override;
    GameFramework::ProfileManagerBase* CreateProfileManager() override;
    void PrintCheatHelp() override;
    // The handlers in list order, then the debug scene viewer.
    void UpdateHandlers() override;
    float GetDefaultMusicVolume() override { return 0.7f; }
    float GetDefaultEnvironmentVolume() override { return 0.7f; }
    float GetDefaultSoundVolume() override { return 0.7f; }
    float GetDefaultVoiceVolume() override { return 0.7f; }
    virtual void LoadInventorySubscreenResources();

    // The nine durations and the total of the start-up loading, as logged.
    static std::wstring LoadingTimesText(const double (&durations)[9], double total);

    GameData* GetResources() const { return resources.get(); }
    GameLogicData* GetLevelResources() const { return levelResources.get(); }
    std::unique_ptr<GameLogicData>* LevelResourcesSlot() { return &levelResources; }
    SceneTools::SceneVariableManager* GetVariables() const { return variables.get(); }
    GUIGameUI* GetGameUI() const { return gameUI.get(); }
    GameMainMenu* GetMainMenu() const { return mainMenu.get(); }
    MusicManager* GetMusicManager() const { return musicManager.get(); }

    // The program's own window icon (resource 101) and pointer (109).
    static bool LoadWindowResource(VelkorEngine::WindowResourceKind kind, uint32_t number,
                                   VelkorEngine::WindowResourceImage& out);

    std::unique_ptr<GameData> resources;
    std::unique_ptr<GameLogicData> levelResources; // replaced by the loading screen
    std::unique_ptr<SceneTools::SceneVariableManager> variables;
    std::unique_ptr<GUIGameUI> gameUI;
    std::unique_ptr<GameMainMenu> mainMenu;
    GameCursor gameCursor;
    std::unique_ptr<MusicManager> musicManager;

    // The handlers, owned by the framework's handler list.
    GameFramework::GameHandlerBase* cursorHandler = nullptr;
    GameHandlerGameExit* exitHandler = nullptr;
    GameHandlerGameLogic* logicHandler = nullptr;
    GameHandlerGameLogicLoading* loadingHandler = nullptr;
    GameHandlerGameLogicMenu* logicMenuHandler = nullptr;
    GameHandlerGameUI* gameUIHandler = nullptr;
    GameHandlerMainMenu* mainMenuHandler = nullptr;
    GameHandlerLogos* logosHandler = nullptr;
    GameFramework::GameHandlerBase* optionsHandler = nullptr;
    GameFramework::GameHandlerBase* profilesHandler = nullptr;
    GameFramework::GameHandlerBase* soundsHandler = nullptr;
    GameFramework::GameHandlerBase* creditsHandler = nullptr;
    GameHandlerVideo* videoHandler = nullptr;
    GameFramework::GameHandlerBase* extrasHandler = nullptr;
    GameHandlerMoreGames* moreGamesHandler = nullptr;
    // The debug setting "d_show_scene", outside the screen order, in a
    // window in front of every screen.
    static constexpr int32_t SceneViewerLayer = 5000;
    std::unique_ptr<GameFramework::GameHandlerBase> sceneViewer;
    VelkorEngine::GUIWindow* sceneViewerWindow = nullptr;

private:
    void LoadResources();
    void CreateHandlers();
    void ReleaseOwnObjects();
    void OpenWebsiteLink();
};

} // namespace TheGame
