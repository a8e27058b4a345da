#pragma once
// The game object: the framework's game object with this game's settings,
// volumes and cheat help, and the shared objects every screen uses.
#include "engine/window/Window_WinOS.h"
#include "game/MusicManager.h"
#include "game_framework/GameBase.h"

namespace TheGame {

class Game : public GameFramework::GameBase {
public:
    static constexpr uint32_t IconResource = 101;
    // The pointer the game cursor shows with custom cursors off (the
    // cursor description's default resource id).
    static constexpr uint32_t ArrowCursorResource = 109;
    static bool MakeArrowCursor(VelkorEngine::WindowResourceImage& out);
    static constexpr const char* GuiSoundsFile = "data\\audio\\gui_sounds.xml";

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
    float GetDefaultMusicVolume() override { return 0.7f; }
    float GetDefaultEnvironmentVolume() override { return 0.7f; }
    float GetDefaultSoundVolume() override { return 0.7f; }
    float GetDefaultVoiceVolume() override { return 0.7f; }
    virtual void LoadInventorySubscreenResources();

    MusicManager* GetMusicManager() const { return musicManager; }

    // The program's own window icon (resource 101) and pointer (109).
    static bool LoadWindowResource(VelkorEngine::WindowResourceKind kind, uint32_t number,
                                   VelkorEngine::WindowResourceImage& out);

    MusicManager* musicManager = nullptr; // owned
};

} // namespace TheGame
