#pragma once
// The main menu scene: "data\ui\main_menu_loaded.xml" with its own resource
// catalogue, and a full-screen video for the menu. Every menu screen lives in
// this one scene, whose scripts talk with the screen handlers through the
// shared variable store. Besides playing the scene it feeds it the active
// profile's progress, play time and score, stores the chosen difficulty and
// runs the menu's video on request of the scripts.
#include <memory>
#include <string>

namespace VelkorEngine {
class GUIWindow;
}
namespace GameTools {
class DataKeeper;
class SoundLibrary;
}
namespace GUITools {
class GUITextTool;
}
namespace GameFramework {
class ProfileManagerBase;
}
namespace SceneTools {
class ScenePlayer;
class SceneVariableManager;
}

namespace TheGame {

class ShellProfile;
class VideoManager;

class GameMainMenu {
public:
    static constexpr const char* ScenePath = "data\\ui\\main_menu_loaded.xml";
    static constexpr const char* ResourcesPath = "data\\ui\\main_menu_resources_loaded.xml";
    static constexpr const char* CommonResourcesPath = "data\\scenes\\common\\resources.xml";
    static constexpr const char* SkipMenusFile = "data\\ui\\skip_menus.txt";
    static constexpr const char* ScoreLayer = "window_main_menu/controls/button_profile/scores_text";
    static constexpr int32_t VideoWindowLayer = 3000;
    // The scene file Create plays. The start-up benchmark points it at a bare
    // scene to measure what the menu scene costs.
    static inline std::string sceneFile = ScenePath;

    GameMainMenu(const GUITools::GUITextTool* texts, SceneTools::SceneVariableManager* variables,
                 GameTools::SoundLibrary* sounds, GameFramework::ProfileManagerBase* profiles,
                 VelkorEngine::GUIWindow* parentWindow);
    virtual ~GameMainMenu();
    GameMainMenu(const GameMainMenu&) = delete;
    GameMainMenu& operator=(const GameMainMenu&) = delete;

    // Makes whatever is missing of resources, scene and video.
    void Create();
    // Deletes scene, resources, video and the video window.
    void Destroy();
    void Update();

    std::string GetVariable(const std::string& name) const;
    bool IsInExtrasWindow() const;
    bool IsVideoPlaying() const;

    // The progress variable's text: percent x 100 with two decimals.
    static std::string ProgressText(int32_t percent);
    // Whole hours and the minutes left over, of a play time in seconds.
    static std::string HoursText(float seconds);
    static std::string MinutesText(float seconds);

    SceneTools::ScenePlayer* GetScenePlayer() const { return scenePlayer.get(); }
    VideoManager* GetVideoManager() const { return videoManager.get(); }
    VelkorEngine::GUIWindow* GetVideoWindow() const { return videoWindow; }
    bool IsSkipMenus() const { return skipMenus; }
    bool IsJustCreated() const { return justCreated; }

    VelkorEngine::GUIWindow* videoWindow = nullptr;
    std::unique_ptr<VideoManager> videoManager;
    GameTools::SoundLibrary* sounds = nullptr;
    const GUITools::GUITextTool* texts = nullptr;
    SceneTools::SceneVariableManager* variables = nullptr;
    VelkorEngine::GUIWindow* parentWindow = nullptr;
    std::unique_ptr<GameTools::DataKeeper> resources;
    std::unique_ptr<SceneTools::ScenePlayer> scenePlayer;
    GameFramework::ProfileManagerBase* profiles = nullptr;
    bool skipMenus = false;
    bool justCreated = false;

private:
    void SaveDifficulty(ShellProfile& profile);
    void WriteProgress(ShellProfile& profile);
    void ProcessScore(ShellProfile& profile);
    void ClearScore();
    void UpdateVideo();
};

} // namespace TheGame
