/*
 * Drives the options window as a state machine over one scene variable. "1" opens it: the current
 * settings are copied to the backups and shown in the widgets. "track" then reads the widgets into
 * the settings on each Update, and an answer is handled after that same reading, so it acts on the
 * latest positions. "ok" and "cancel" clear the variable, which stops the work until the next "1";
 * "default" goes back to "track".
 */
#include "game/shell/OptionsScreen.h"

#include "engine/config/Config.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIButton.h"
#include "game/shell/GameMainMenu.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/variables/SceneVariableManager.h"


namespace TheGame {

GameHandlerOptions::GameHandlerOptions(bool* fullScreenSwitch, GameTools::SoundLibrary* sounds, GameMainMenu* mainMenu)
    : OptionsWindowBase(fullScreenSwitch, sounds), mainMenu(mainMenu)
{
}

SceneTools::SceneLayer* GameHandlerOptions::FindLayerOrFatal(const std::string& path) const
{
    SceneTools::ScenePlayer* scene = mainMenu ? mainMenu->GetScenePlayer() : nullptr;
    SceneTools::SceneLayer* layer = scene ? scene->FindLayer(path) : nullptr;
    if (layer == nullptr)
        VelkorEngine::RaiseFatal(L"GUI: Cannot find layer '" + VelkorEngine::ToWide(path) + L"'!");
    return layer;
}

void GameHandlerOptions::BindWidgets()
{
    OptionsWindowBase::BindWidgets([this](const std::string& path) { return FindLayerOrFatal(path); });
}

void GameHandlerOptions::SaveCustomCursors()
{
    if (VelkorEngine::Config* config = VelkorEngine::Config::instance) {
        config->SetValueText("ui_custom_cursors", customCursors ? "1" : "0");
        SaveConfiguration();
    }
}

void GameHandlerOptions::Update()
{
    // The widgets live in the menu scene: without it there is nothing to do,
    // and a new scene brings new widgets.
    if (mainMenu == nullptr || mainMenu->GetScenePlayer() == nullptr)
        return;
    if (!windowsBound || mainMenu->IsJustCreated()) {
        BindWidgets();
        // The pointer is null until this first binding, and the reads of it below rely on that.
        track = mainMenu->variables->BindVariable(TrackVariable);
        windowsBound = true;
    }
    if (track->empty())
        return;
    if (*track == "1") {
        *track = "track";
        ReadCurrentSettings();
        for (int i = 0; i < 4; ++i)
            backupVolumes[i] = *Volumes(i);
        backupCustomCursors = customCursors;
        SetWidgets();
        return;
    }

    VelkorEngine::Config* config = VelkorEngine::Config::instance;
    if (customCursorBox != nullptr)
        customCursors = customCursorBox->checked;
    if (config != nullptr && fullScreenBox != nullptr && fullScreenSwitch != nullptr &&
        config->GetCommandState("v_window_change_mode") == 0)
        fullScreenBox->checked = *fullScreenSwitch;
    TrackSliders();

    if (*track == "ok") {
        if (fullScreenBox != nullptr)
            fullScreen = fullScreenBox->checked;
        if (fullScreenSwitch != nullptr && *fullScreenSwitch != fullScreen) {
            *fullScreenSwitch = fullScreen;
            if (config != nullptr)
                config->SetCommandState("g_update_video_mode", 0);
        }
        // Called even when the cursor box did not change, since it also leads to
        // SaveConfiguration, which stores the volumes; without a Config nothing is written.
        SaveCustomCursors();
        track->clear();
    } else if (*track == "default") {
        SetDefaultSettings();
        ApplyVolumes();
        // Without this the next Update would read the old slider positions back over the defaults.
        // The backups are left alone, so "cancel" can still undo them.
        SetWidgets();
        *track = "track";
    } else if (*track == "cancel") {
        for (int i = 0; i < 4; ++i)
            *Volumes(i) = backupVolumes[i];
        customCursors = backupCustomCursors;
        // Must come before the save, because SaveConfiguration takes the volumes from the sound
        // groups and not from the members.
        ApplyVolumes();
        SaveCustomCursors();
        track->clear();
    }
}

} // namespace TheGame
