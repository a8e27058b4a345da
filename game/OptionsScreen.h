#pragma once
// The options window of the main menu: four volume sliders that take effect
// while they move, a full-screen check box that counts only on "ok", a
// custom-cursor check box, and the answers "ok", "default" and "cancel" that
// the menu scene writes into "_engine_track_main_menu_options".
#include "game_framework/ScreenHandlerBase.h"

#include <cstdint>
#include <string>

namespace VelkorEngine {
class GUICheckBox;
class GUISlider;
class GUIWindow;
}

namespace SceneTools {
class SceneLayer;
}

namespace TheGame {

class GameMainMenu;

class GameHandlerOptions : public GameFramework::GameHandlerOptionsBase {
public:
    static constexpr const char* TrackVariable = "_engine_track_main_menu_options";
    static constexpr uint32_t SliderPositions = 1001;
    static constexpr uint32_t SliderStep = 30;
    static constexpr float VolumeThreshold = 0.0011f;

    GameHandlerOptions(bool* fullScreenSwitch, GameTools::SoundLibrary* sounds, GameMainMenu* mainMenu);
    void Update() override;
    std::string GetName() const override { return "GameHandlerOptions"; }

    // Finds the widgets in the menu scene (a missing one is fatal) and sets
    // the sliders' positions and step.
    void BindWidgets();

    GameMainMenu* mainMenu = nullptr;
    bool windowsBound = false;
    float backupVolumes[4] = {};
    bool backupCustomCursors = false;
    VelkorEngine::GUISlider* sliders[4] = {}; // music, environment, sound, voice
    VelkorEngine::GUICheckBox* fullScreenBox = nullptr;
    VelkorEngine::GUICheckBox* customCursorBox = nullptr;
    VelkorEngine::GUIWindow* buttons[3] = {};
    std::string* track = nullptr;

private:
    SceneTools::SceneLayer* FindLayerOrFatal(const std::string& path) const;
    float* Volumes(int index);
    void SetWidgets();
    void ApplyVolumes();
    void SaveCustomCursors();
};

} // namespace TheGame
