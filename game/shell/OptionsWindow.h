#pragma once
// The widgets both options windows share (the main menu's and the one over a
// location): four volume sliders that take effect while they move, with a
// sample sound while one is held, a full-screen and a custom-cursor check
// box, and three buttons. The screens differ only in when they bind the
// widgets and how they answer "ok", "default" and "cancel".
#include "game_framework/ScreenHandlerBase.h"

#include <cstdint>
#include <functional>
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

class OptionsWindowBase : public GameFramework::GameHandlerOptionsBase {
public:
    static constexpr uint32_t SliderPositions = 1001;
    static constexpr uint32_t SliderStep = 30;
    static constexpr float VolumeThreshold = 0.0011f;

    OptionsWindowBase(bool* fullScreenSwitch, GameTools::SoundLibrary* sounds);

    VelkorEngine::GUISlider* sliders[4] = {}; // music, environment, sound, voice
    VelkorEngine::GUICheckBox* fullScreenBox = nullptr;
    VelkorEngine::GUICheckBox* customCursorBox = nullptr;
    VelkorEngine::GUIWindow* buttons[3] = {};
    float backupVolumes[4] = {};

protected:
    // Finds the widgets through `findLayer` (which raises the fatal error for
    // a missing layer) and sets the sliders' positions and step.
    void BindWidgets(const std::function<SceneTools::SceneLayer*(const std::string&)>& findLayer);
    // The volume of slider `index`.
    float* Volumes(int index);
    // The sliders and check boxes show the current values.
    void SetWidgets();
    // The current volumes go to their sound groups (the interface's own
    // sounds follow the sound volume).
    void ApplyVolumes();
    // The sliders' positions become the volumes; a volume that moved more
    // than the threshold is heard at once; a held slider plays its sample.
    void TrackSliders();
    // Writes the configuration file. Its volume settings are the sound
    // library's copies of the group volumes, which the library refreshes
    // only in its own frame update, after the screens; they take the groups'
    // volumes first, so that the file holds the volumes just applied (those
    // of the window's opening after "cancel") and not the previous frame's.
    void SaveConfiguration();
};

} // namespace TheGame
