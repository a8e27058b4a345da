/*
 * Runs the options window by polling the menu scene once per Update. The track variable is the
 * state machine: empty means closed, "1" asks for opening, "track" means open, and the answers
 * close the window or, for "default", refill it. On opening, the settings are read, backed up and
 * copied into the widgets; afterwards the widgets are copied back into the settings on every
 * Update. Sliders and settings therefore have to be set together, or the next poll undoes the
 * change.
 */
#include "game/OptionsScreen.h"

#include "engine/config/Config.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUISlider.h"
#include "game/GameMainMenu.h"
#include "game_tools/sound/SoundLibrary.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <algorithm>
#include <cmath>

namespace TheGame {

namespace {

// Index i names the same volume in these three tables, in Volumes(), in sliders and in
// backupVolumes. Reorder them together, and the test for index 2 in Update as well.
const char* const SliderPaths[4] = {
    "window_options/controls/slider_music", "window_options/controls/slider_environment",
    "window_options/controls/slider_sound", "window_options/controls/slider_voice"};
const char* const GroupNames[4] = {"music", "environment", "sounds", "voices"};
const char* const SampleSounds[4] = {"sounds/music_volume_slider", "sounds/environment_volume_slider",
                                     "sounds/volume_slider", "sounds/voice_volume_slider"};

// A missing library or group reads as 0, so the caller can compare without checking first.
float GroupVolume(GameTools::SoundLibrary* sounds, const char* name)
{
    const int32_t index = sounds ? sounds->FindGroup(name) : -1;
    GameTools::SoundTrack* group = index >= 0 ? sounds->GetGroup(index) : nullptr;
    return group ? group->volume : 0.0f;
}

// Unlike GroupVolume this needs a library; both callers test for null beforehand.
void SetGuiSoundsVolume(GameTools::SoundLibrary* sounds, float volume)
{
    if (int32_t gui = sounds->FindGroup(GameTools::SoundLibrary::GuiTrackName); gui >= 0)
        sounds->GetGroup(gui)->volume = volume;
}

} // namespace

GameHandlerOptions::GameHandlerOptions(bool* fullScreenSwitch, GameTools::SoundLibrary* sounds, GameMainMenu* mainMenu)
    : GameHandlerOptionsBase(fullScreenSwitch, sounds), mainMenu(mainMenu)
{
}

// A missing menu or scene ends in the same fatal error as a missing layer, and callers use the
// result unchecked.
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
    for (int i = 0; i < 4; ++i) {
        // A window of another type leaves null here without an error, so each later use tests the
        // pointer.
        sliders[i] = dynamic_cast<VelkorEngine::GUISlider*>(FindLayerOrFatal(SliderPaths[i])->GetWindow());
        if (sliders[i] != nullptr) {
            // 1001 positions give the indexes 0 to 1000, one for each thousandth of the volume.
            sliders[i]->SetPositionCount(SliderPositions);
            sliders[i]->step = SliderStep;
        }
    }
    fullScreenBox = dynamic_cast<VelkorEngine::GUICheckBox*>(
        FindLayerOrFatal("window_options/controls/fullscreen_check_box")->GetWindow());
    customCursorBox = dynamic_cast<VelkorEngine::GUICheckBox*>(
        FindLayerOrFatal("window_options/controls/custom_cursor_check_box")->GetWindow());
    const char* const buttonPaths[3] = {"window_options/controls/button_1", "window_options/controls/button_2",
                                        "window_options/controls/button_0"};
    for (int i = 0; i < 3; ++i)
        buttons[i] = FindLayerOrFatal(buttonPaths[i])->GetWindow();
}

// Returns the address of the field, so one loop can read or write all four. The index must be 0 to
// 3.
float* GameHandlerOptions::Volumes(int index)
{
    float* volumes[4] = {&musicVolume, &environmentVolume, &soundVolume, &voiceVolume};
    return volumes[index];
}

void GameHandlerOptions::SetWidgets()
{
    // A volume of 0.75 becomes index 750 and 1.0 becomes 1000, the last position; anything louder
    // is held there.
    for (int i = 0; i < 4; ++i)
        if (sliders[i] != nullptr)
            sliders[i]->index =
                std::min<uint32_t>(sliders[i]->positionCount - 1, static_cast<uint32_t>(*Volumes(i) * 1000.0f));
    if (fullScreenBox != nullptr)
        fullScreenBox->checked = fullScreen;
    if (customCursorBox != nullptr)
        customCursorBox->checked = customCursors;
}

// Needed where the settings change without the sliders, on "default" and "cancel".
void GameHandlerOptions::ApplyVolumes()
{
    if (soundLibrary == nullptr)
        return;
    soundLibrary->SetGroupVolume("sounds", soundVolume);
    SetGuiSoundsVolume(soundLibrary, soundVolume);
    soundLibrary->SetGroupVolume("music", musicVolume);
    soundLibrary->SetGroupVolume("environment", environmentVolume);
    soundLibrary->SetGroupVolume("voices", voiceVolume);
}

void GameHandlerOptions::SaveCustomCursors()
{
    if (VelkorEngine::Config* config = VelkorEngine::Config::instance) {
        config->SetValueText("ui_custom_cursors", customCursors ? "1" : "0");
        config->Save();
    }
}

void GameHandlerOptions::Update()
{
    // The widgets live in the menu scene: without it there is nothing to do,
    // and a new scene brings new widgets.
    if (mainMenu == nullptr || mainMenu->GetScenePlayer() == nullptr)
        return;
    // The track pointer is fetched with the widgets, because it too belongs to the menu and is
    // used unchecked below.
    if (!windowsBound || mainMenu->IsJustCreated()) {
        BindWidgets();
        track = mainMenu->variables->BindVariable(TrackVariable);
        windowsBound = true;
    }
    if (track->empty())
        return;
    // Overwriting "1" makes the opening run once. The backup must be taken before the first poll,
    // which starts on the next Update.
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
    for (int i = 0; i < 4; ++i)
        if (sliders[i] != nullptr)
            *Volumes(i) = static_cast<float>(sliders[i]->index) / 1000.0f;
    for (int i = 0; i < 4 && soundLibrary != nullptr; ++i) {
        const float volume = *Volumes(i);
        // The threshold lies just above one slider position: a difference of 0.001 is left alone,
        // 0.002 is sent. The comparison is with the group's own volume, so small moves add up
        // until they pass.
        if (std::fabs(volume - GroupVolume(soundLibrary, GroupNames[i])) > VolumeThreshold) {
            soundLibrary->SetGroupVolume(GroupNames[i], volume);
            if (i == 2)
                SetGuiSoundsVolume(soundLibrary, volume);
        }
    }
    for (int i = 0; i < 4 && soundLibrary != nullptr; ++i) {
        if (sliders[i] == nullptr)
            continue;
        // The sample is started again if it ends while the slider is still held.
        const bool pressed = sliders[i]->IsAnyPartPressed();
        const bool playing = soundLibrary->GetSoundState(SampleSounds[i]) == GameTools::SoundLibrary::Playing;
        if (pressed && !playing)
            soundLibrary->Play(SampleSounds[i], false, 0.0f);
        else if (!pressed && playing)
            soundLibrary->Stop(SampleSounds[i], false, 0.0f);
    }

    // The volumes are already in force from the polling above, so only the screen mode and the
    // cursor setting remain.
    if (*track == "ok") {
        if (fullScreenBox != nullptr)
            fullScreen = fullScreenBox->checked;
        if (fullScreenSwitch != nullptr && *fullScreenSwitch != fullScreen) {
            *fullScreenSwitch = fullScreen;
            if (config != nullptr)
                config->SetCommandState("g_update_video_mode", 0);
        }
        SaveCustomCursors();
        track->clear();
    } else if (*track == "default") {
        // Without SetWidgets the next poll would write the old slider positions over the defaults.
        // The backup stays untouched, so "cancel" still returns to the values from the opening.
        SetDefaultSettings();
        ApplyVolumes();
        SetWidgets();
        *track = "track";
    } else if (*track == "cancel") {
        // The poll above has just stored the slider values in these fields, so the backup must be
        // written after it. The full-screen choice needs no undoing, as it is applied only on
        // "ok".
        for (int i = 0; i < 4; ++i)
            *Volumes(i) = backupVolumes[i];
        customCursors = backupCustomCursors;
        ApplyVolumes();
        SaveCustomCursors();
        track->clear();
    }
}

} // namespace TheGame
