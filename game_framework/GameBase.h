#pragma once
// The base of the one game object. It fills the engine's settings and creates
// the engine, registers the framework's console variables and commands,
// creates the services every screen uses, owns the list of screen handlers,
// and runs one pass of the main loop in Frame: quiet while the window is
// inactive, video-mode changes, the engine's three frame stages with the
// debug and cheat keys, every screen handler and the draw between them.
#include "engine/core/Math.h"
#include "engine/core/Published.h"
#include "engine/runtime/EngineSettings.h"
#include "game_framework/CheatMode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {
class Engine;
class GUITextLabel;
class GUIWindow;
}
namespace GameTools {
class ClickResolver;
class SoundLibrary;
class SpriteManager;
}
namespace GUITools {
class GUIFontTool;
class GUITextTool;
}

namespace GameFramework {

class GameHandlerBase;
class GameLogicBase;
class LevelManagerBase;
class ProfileManagerBase;

class GameBase {
public:
    GameBase(const std::wstring& makerFolderName, const std::wstring& registryKeyPath,
             const std::wstring& productFolderName, int32_t gameVersion, const std::wstring& baseFolder,
             const std::string& distributorName, uint32_t restoreMessage);
    virtual ~GameBase();
    GameBase(const GameBase&) = delete;
    GameBase& operator=(const GameBase&) = delete;

    // One pass of the main loop.
    virtual void Frame();
    // The whole start-up; called once by the derived constructor.
    virtual void Init();
    virtual void FillEngineSettings(VelkorEngine::EngineSettings& settings);
    // The GUI coordinate space; base: 800 x 600.
    virtual void SetGuiResolution();
    virtual void RegisterConsoleCommands();
    virtual void CreateConsole();
    virtual void LoadGuiSounds() {}
    virtual LevelManagerBase* CreateLevelManager() = 0;
    virtual ProfileManagerBase* CreateProfileManager() = 0;
    virtual void ProcessDebugCommands();
    virtual void UpdateCheatMode();
    virtual void ProcessTimeKeys();
    // The sound catalogue, every handler in list order, the statistics label.
    virtual void UpdateHandlers();
    virtual void PrintCheatHelp();
    virtual float GetDefaultMusicVolume() { return 1.0f; }
    virtual float GetDefaultEnvironmentVolume() { return 1.0f; }
    virtual float GetDefaultSoundVolume() { return 1.0f; }
    virtual float GetDefaultVoiceVolume() { return 1.0f; }
    // Asks the render system to reset its lost device.
    virtual void OnDeviceLost();

    // The render system's mode change, asked for when g_update_video_mode has
    // been fired.
    virtual void RequestModeChange();
    // Waits for the next window message (inactive and suspended frames).
    virtual void WaitForWindowMessage();

    VelkorEngine::Engine* GetEngine() const { return engine.get(); }
    GameTools::SoundLibrary* GetSoundLibrary() const { return soundLibrary.get(); }
    LevelManagerBase* GetLevelManager() const { return levelManager.get(); }
    ProfileManagerBase* GetProfileManager() const { return profileManager.get(); }
    // The per-user folder with the distributor folder (after Init).
    const std::wstring& GetUserFolder() const { return userFolder; }
    std::unique_ptr<GameLogicBase>& CurrentLevelLogic() { return currentLevelLogic; }
    // The console as the cheat mode sees it; null until a console exists.
    CheatConsole* GetCheatConsole() const { return cheatConsole.get(); }

    std::wstring makerFolderName;
    std::wstring productFolderName;
    int32_t gameVersion = 1;
    std::string distributorName;
    std::wstring registryKeyPath;
    uint32_t restoreMessage = 0;
    std::wstring baseFolder;
    std::wstring userFolder;
    // The text shown once per run when a save fails (its key in the text
    // catalogue, and the words used when there is no catalogue yet).
    static constexpr const char* SaveFailedTextKey = "save_failed";
    static constexpr const wchar_t* SaveFailedText = L"Your progress could not be saved.";
    bool saveFailureTold = false;

    std::unique_ptr<VelkorEngine::Engine> engine;

    bool pauseOnNoFocus = true;                                   // d_pause_on_no_focus
    bool showStatistics = false;                                  // d_show_statistics
    bool printScriptsMemory = false;                              // d_print_frame_scripts_memory
    int32_t requestedTextureCache = 0;                            // d_set_textures_cache, MiB
    std::string cheatPhrase = CheatMode::DefaultPhrase;           // d_cheat_phrase
    std::string cheatProfileName = CheatMode::DefaultProfileName; // d_cheat_profile_name

    // Owned; the destructor lets them go in a fixed order (see there).
    std::unique_ptr<GameTools::SoundLibrary> soundLibrary;
    std::unique_ptr<GUITools::GUITextTool> textTool;
    std::unique_ptr<GUITools::GUIFontTool> fontTool;
    VelkorEngine::Published<GameTools::SpriteManager> spriteManager;
    std::unique_ptr<GameTools::ClickResolver> clickResolver;
    std::unique_ptr<LevelManagerBase> levelManager;
    std::unique_ptr<ProfileManagerBase> profileManager;

    int32_t windowModeChangeCounter = 0;
    int32_t suspendedFrameCounter = 0;
    bool inactiveFrame = false;

    std::vector<std::unique_ptr<GameHandlerBase>> handlers; // in update order; null entries are skipped
    // The level logic being played (owned), made and replaced by the
    // level-logic screen; the game lets it go before what it plays on.
    std::unique_ptr<GameLogicBase> currentLevelLogic;

    // The statistics overlay (d_show_statistics), owned by the GUI manager.
    VelkorEngine::GUITextLabel* statisticsLabel = nullptr;
    // Text shown over everything, wrapped within the visible screen and
    // clear of the HUD panels, for a few seconds while the game goes on (a
    // save that failed); owned by the GUI manager, made when first needed.
    void ShowNotice(const std::wstring& text);
    static constexpr float NoticeSeconds = 10.0f;
    // The notice's top edge as a share of the visible height from its
    // bottom (y up), and its margin from the visible left and right edges
    // in GUI units.
    static constexpr float NoticeTop = 0.62f;
    static constexpr float NoticeMargin = 40.0f;
    // Where the notice would hide a control drawn at that moment or cross a
    // band drawn across the screen, or come nearer to one than NoticeGap GUI
    // units, it moves up or down in steps of NoticeStep GUI units to the
    // nearest place that keeps clear of all.
    static constexpr float NoticeStep = 4.0f;
    static constexpr float NoticeGap = 8.0f;
    VelkorEngine::GUITextLabel* noticeLabel = nullptr;
    // The plate behind the notice's text (a child of the label, owned by the
    // GUI manager): the text's wrapped lines plus NoticePadding GUI units on
    // every side, in NoticeBackdropColor.
    VelkorEngine::GUIWindow* noticeBackdrop = nullptr;
    static constexpr float NoticePadding = 8.0f;
    static constexpr VelkorEngine::Color4 NoticeBackdropColor{0.08f, 0.07f, 0.06f, 0.85f};
    float noticeSecondsLeft = 0.0f;
    // "FPS: " + frames of the last second + "\nModel count: " + models drawn
    // + "\nTriangle count: " + triangles drawn + "\n".
    static std::wstring StatisticsText();

    CheatMode cheatMode;
    // The console link of the cheat mode (owned), made by CreateConsole once
    // the console panel exists.
    std::unique_ptr<CheatConsole> cheatConsole;
    // The console's enabled flag as the level logic reads it.
    bool cheatModeOn = false;

private:
    // The inactive-window part of Frame; true when the full frame runs.
    bool RunInactivePass();
    bool IsWindowInactive() const;
    void CreateStatisticsLabel();
    void UpdateStatisticsLabel();
    void UpdateNotice();
    // Lays the notice out over the part of the GUI the screen shows now,
    // clear of the controls drawn now.
    void PlaceNotice();
};

} // namespace GameFramework
