#pragma once
// The root GUI scene: "data\ui\gui_loaded.xml" played in a root window. Five
// of its layers each hold an empty grouping window that the other screens
// use as their parent: the level logic (bottom and upper), the cursor, the
// main menu and the credits. Its variables are the game's shared store.
#include <cstdint>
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
class SceneLayer;
class ScenePlayer;
class SceneVariableManager;
}

namespace TheGame {

class GUIGameUI {
public:
    static constexpr const char* ScenePath = "data\\ui\\gui_loaded.xml";
    // The layers that hold the five parent windows, in creation order.
    static constexpr const char* WindowLayers[5] = {"window_game_logic_bottom", "window_game_logic_upper",
                                                    "window_cursor", "window_main_menu_bottom", "window_credits"};

    GUIGameUI(const GUITools::GUITextTool* texts, SceneTools::SceneVariableManager* variables,
              GameTools::SoundLibrary* sounds, GameFramework::ProfileManagerBase* profiles,
              const GameTools::DataKeeper* resources);
    virtual ~GUIGameUI();
    GUIGameUI(const GUIGameUI&) = delete;
    GUIGameUI& operator=(const GUIGameUI&) = delete;

    // The layer at that path; fatal "GUI: Cannot find layer '<path>'!" when
    // the scene has none.
    SceneTools::SceneLayer* FindLayerOrFatal(const std::string& path) const;
    // Slides the in-game menu button out (true) or back (false).
    void HideMenuButton(bool hide);
    // The heights the in-game menu's windows take when they show (its
    // backdrop, its pages, the pointer over them): in front of the level's
    // upper window lifted by `lift` layers.
    void SetMenuLift(int32_t lift);
    bool IsInCreditsWindow() const;
    bool IsCreditsFinal() const;
    void RequestCloseCredits();

    SceneTools::ScenePlayer* GetScenePlayer() const { return scenePlayer.get(); }
    SceneTools::SceneVariableManager* GetVariables() const { return variables; }
    VelkorEngine::GUIWindow* GetRootWindow() const { return rootWindow; }
    VelkorEngine::GUIWindow* GetGameLogicBottomWindow() const { return windows[0]; }
    VelkorEngine::GUIWindow* GetGameLogicUpperWindow() const { return windows[1]; }
    VelkorEngine::GUIWindow* GetCursorWindow() const { return windows[2]; }
    VelkorEngine::GUIWindow* GetMainMenuBottomWindow() const { return windows[3]; }
    VelkorEngine::GUIWindow* GetCreditsWindow() const { return windows[4]; }
    bool IsMenuButtonShown() const { return menuButtonShown; }

    GameTools::SoundLibrary* sounds = nullptr;
    const GUITools::GUITextTool* texts = nullptr;
    SceneTools::SceneVariableManager* variables = nullptr;
    GameFramework::ProfileManagerBase* profiles = nullptr;
    const GameTools::DataKeeper* resources = nullptr;
    VelkorEngine::GUIWindow* rootWindow = nullptr;
    bool menuButtonShown = true;
    std::unique_ptr<SceneTools::ScenePlayer> scenePlayer;
    VelkorEngine::GUIWindow* windows[5] = {};
};

} // namespace TheGame
