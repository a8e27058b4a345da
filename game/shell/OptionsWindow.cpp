/*
 * Moves four volumes between the sliders, the volume members and the sound library's groups.
 * SetWidgets goes from members to widgets, TrackSliders from sliders to members and on to the
 * groups, ApplyVolumes from members to groups, and SaveConfiguration from groups to the library's
 * own copies before the file is written. An index from 0 to 3 means the same volume in the tables
 * and in Volumes, so their orders must change together. Until BindWidgets has run, the widget
 * pointers are null and the other methods pass over them.
 */
#include "game/shell/OptionsWindow.h"

#include "engine/config/Config.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUISlider.h"
#include "game_tools/sound/SoundLibrary.h"
#include "scene_tools/player/SceneLayer.h"

#include <algorithm>
#include <cmath>

namespace TheGame {

namespace {

const char* const SliderPaths[4] = {
    "window_options/controls/slider_music", "window_options/controls/slider_environment",
    "window_options/controls/slider_sound", "window_options/controls/slider_voice"};
const char* const GroupNames[4] = {"music", "environment", "sounds", "voices"};
const char* const SampleSounds[4] = {"sounds/music_volume_slider", "sounds/environment_volume_slider",
                                     "sounds/volume_slider", "sounds/voice_volume_slider"};

// A missing library or group counts as volume 0.
float GroupVolume(GameTools::SoundLibrary* sounds, const char* name)
{
    const int32_t index = sounds ? sounds->FindGroup(name) : -1;
    GameTools::SoundTrack* group = index >= 0 ? sounds->GetGroup(index) : nullptr;
    return group ? group->volume : 0.0f;
}

void SetGuiSoundsVolume(GameTools::SoundLibrary* sounds, float volume)
{
    if (int32_t gui = sounds->FindGroup(GameTools::SoundLibrary::GuiTrackName); gui >= 0)
        sounds->GetGroup(gui)->volume = volume;
}

} // namespace

OptionsWindowBase::OptionsWindowBase(bool* fullScreenSwitch, GameTools::SoundLibrary* sounds)
    : GameHandlerOptionsBase(fullScreenSwitch, sounds)
{
}

void OptionsWindowBase::BindWidgets(const std::function<SceneTools::SceneLayer*(const std::string&)>& findLayer)
{
    for (int i = 0; i < 4; ++i) {
        // A window of another type gives null here, and the other methods then skip that slider.
        sliders[i] = dynamic_cast<VelkorEngine::GUISlider*>(findLayer(SliderPaths[i])->GetWindow());
        if (sliders[i] != nullptr) {
            // The 1001 positions are the indices 0 to 1000, one for each thousandth of the volume;
            // a step of 30 is therefore 0.03.
            sliders[i]->SetPositionCount(SliderPositions);
            sliders[i]->step = SliderStep;
        }
    }
    fullScreenBox = dynamic_cast<VelkorEngine::GUICheckBox*>(
        findLayer("window_options/controls/fullscreen_check_box")->GetWindow());
    customCursorBox = dynamic_cast<VelkorEngine::GUICheckBox*>(
        findLayer("window_options/controls/custom_cursor_check_box")->GetWindow());
    // The slots follow this list and not the numbers in the names: buttons[2] holds button_0.
    const char* const buttonPaths[3] = {"window_options/controls/button_1", "window_options/controls/button_2",
                                        "window_options/controls/button_0"};
    for (int i = 0; i < 3; ++i)
        buttons[i] = findLayer(buttonPaths[i])->GetWindow();
}

float* OptionsWindowBase::Volumes(int index)
{
    float* volumes[4] = {&musicVolume, &environmentVolume, &soundVolume, &voiceVolume};
    return volumes[index];
}

void OptionsWindowBase::SetWidgets()
{
    // The volume is cut to whole thousandths and capped at the last position: 0.4567 gives 456,
    // and 1.2 gives 1200, which becomes 1000.
    for (int i = 0; i < 4; ++i)
        if (sliders[i] != nullptr)
            sliders[i]->index =
                std::min<uint32_t>(sliders[i]->positionCount - 1, static_cast<uint32_t>(*Volumes(i) * 1000.0f));
    if (fullScreenBox != nullptr)
        fullScreenBox->checked = fullScreen;
    if (customCursorBox != nullptr)
        customCursorBox->checked = customCursors;
}

void OptionsWindowBase::ApplyVolumes()
{
    if (soundLibrary == nullptr)
        return;
    soundLibrary->SetGroupVolume("sounds", soundVolume);
    SetGuiSoundsVolume(soundLibrary, soundVolume);
    soundLibrary->SetGroupVolume("music", musicVolume);
    soundLibrary->SetGroupVolume("environment", environmentVolume);
    soundLibrary->SetGroupVolume("voices", voiceVolume);
}

void OptionsWindowBase::SaveConfiguration()
{
    VelkorEngine::Config* config = VelkorEngine::Config::instance;
    if (config == nullptr)
        return;
    if (soundLibrary != nullptr) {
        float* const saved[4] = {&soundLibrary->musicVolume, &soundLibrary->environmentVolume,
                                 &soundLibrary->soundVolume, &soundLibrary->voiceVolume};
        for (int i = 0; i < 4; ++i)
            if (const GameTools::SoundTrack* group = soundLibrary->GetGroup(soundLibrary->FindGroup(GroupNames[i])))
                *saved[i] = group->volume;
    }
    config->Save();
}

void OptionsWindowBase::TrackSliders()
{
    // A volume without a slider keeps its value.
    for (int i = 0; i < 4; ++i)
        if (sliders[i] != nullptr)
            *Volumes(i) = static_cast<float>(sliders[i]->index) / 1000.0f;
    if (soundLibrary == nullptr)
        return;
    for (int i = 0; i < 4; ++i) {
        const float volume = *Volumes(i);
        // The comparison is with the group and not with the previous frame, so small moves add up
        // until they count. The cut to thousandths loses less than the threshold: a group at
        // 0.4567 is shown at 456 and read back as 0.456, only 0.0007 away, so it is left alone.
        // From 0.5, position 501 is not sent yet, but 502 is.
        if (std::fabs(volume - GroupVolume(soundLibrary, GroupNames[i])) > VolumeThreshold) {
            soundLibrary->SetGroupVolume(GroupNames[i], volume);
            if (i == 2)
                SetGuiSoundsVolume(soundLibrary, volume);
        }
    }
    // Sliders in the order music, environment, sound, voice.
    for (int i = 0; i < 4; ++i) {
        if (sliders[i] == nullptr)
            continue;
        const bool pressed = sliders[i]->IsAnyPartPressed();
        // Asking for the state first keeps a held slider from restarting its sample on each call.
        const bool playing = soundLibrary->GetSoundState(SampleSounds[i]) == GameTools::SoundLibrary::Playing;
        if (pressed && !playing)
            soundLibrary->Play(SampleSounds[i], false, 0.0f);
        else if (!pressed && playing)
            soundLibrary->Stop(SampleSounds[i], false, 0.0f);
    }
}

} // namespace TheGame
