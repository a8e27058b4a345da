#pragma once
// The options window of the main menu: four volume sliders that take effect
// while they move, a full-screen check box that counts only on "ok", a
// custom-cursor check box, and the answers "ok", "default" and "cancel" that
// the menu scene writes into "_engine_track_main_menu_options".
#include "game/shell/OptionsWindow.h"

#include <cstdint>
#include <string>

namespace TheGame {

class GameMainMenu;

class GameHandlerOptions : public OptionsWindowBase {
public:
    static constexpr const char* TrackVariable = "_engine_track_main_menu_options";

    GameHandlerOptions(bool* fullScreenSwitch, GameTools::SoundLibrary* sounds, GameMainMenu* mainMenu);
    void Update() override;
    std::string GetName() const override { return "GameHandlerOptions"; }

    // Finds the widgets in the menu scene (a missing one is fatal) and sets
    // the sliders' positions and step.
    void BindWidgets();

    GameMainMenu* mainMenu = nullptr;
    bool windowsBound = false;
    bool backupCustomCursors = false;
    std::string* track = nullptr;

private:
    SceneTools::SceneLayer* FindLayerOrFatal(const std::string& path) const;
    void SaveCustomCursors();
};

} // namespace TheGame
