/*
 * Fills the values of an options screen and keeps the music moving. The options part only copies
 * into its own fields, either from the sound groups, the bound full-screen flag and the
 * configuration, or from default texts; the running game is not changed here. The sounds part
 * works once per frame on the music box's current playlist: it waits out a lead-in, starts the
 * first entry, and later moves on when the current entry has finished.
 */
#include "game_framework/ScreenHandlerBase.h"
#include "engine/core/FrameTime.h"

#include "engine/config/Config.h"
#include "engine/core/Helpers.h"
#include "engine/core/TimerManager.h"
#include "game_tools/sound/MusicBox.h"
#include "game_tools/sound/SoundLibrary.h"

namespace GameFramework {

namespace {

float GroupVolume(GameTools::SoundLibrary* library, const char* name)
{
    if (library == nullptr)
        return 0.0f;
    GameTools::SoundTrack* track = library->GetGroup(library->FindGroup(name));
    return track != nullptr ? track->volume : 0.0f;
}

// Reads the variable's default text, not its current value, so a volume the player has changed
// does not show up among the defaults.
float DefaultNumber(const char* variable)
{
    if (VelkorEngine::Config::instance == nullptr)
        return 0.0f;
    return static_cast<float>(VelkorEngine::AtoF(VelkorEngine::Config::instance->GetDefaultText(variable)));
}

} // namespace

// Both pointers are kept and read again on every ReadCurrentSettings, so what they point to must
// outlive the handler.
GameHandlerOptionsBase::GameHandlerOptionsBase(bool* fullScreen, GameTools::SoundLibrary* library)
    : fullScreenSwitch(fullScreen), soundLibrary(library)
{
}

void GameHandlerOptionsBase::ReadCurrentSettings()
{
    musicVolume = GroupVolume(soundLibrary, "music");
    environmentVolume = GroupVolume(soundLibrary, "environment");
    soundVolume = GroupVolume(soundLibrary, "sounds");
    voiceVolume = GroupVolume(soundLibrary, "voices");
    fullScreen = fullScreenSwitch != nullptr && *fullScreenSwitch;
    std::string cursors =
        VelkorEngine::Config::instance ? VelkorEngine::Config::instance->GetValueText("ui_custom_cursors") : "";
    customCursors = VelkorEngine::AtoI(cursors) != 0;
}

void GameHandlerOptionsBase::SetDefaultSettings()
{
    musicVolume = DefaultNumber("g_music_volume");
    environmentVolume = DefaultNumber("g_environment_volume");
    soundVolume = DefaultNumber("g_sound_volume");
    voiceVolume = DefaultNumber("g_voice_volume");
    fullScreen = true;
    customCursors = true;
}

GameHandlerSoundsBase::GameHandlerSoundsBase() = default;

GameHandlerSoundsBase::~GameHandlerSoundsBase()
{
    // The header only forward-declares MusicBox, so the delete has to stand where the full type is
    // known.
    delete musicBox;
}

void GameHandlerSoundsBase::Update()
{
    if (musicBox == nullptr)
        return;
    GameTools::PlaylistPlayer* playlist = musicBox->GetCurrentPlaylist();
    // An empty playlist is the inactive one: it has nothing to move on to.
    if (playlist == nullptr || playlist->empty || playlist->playState != GameTools::PlaylistPlayer::Playing ||
        playlist->currentIndex >= playlist->entries.size())
        return;
    // With a lead-in of 2 seconds and frames of 0.5, three frames return early and the fourth, at
    // 2.0, starts the music. The index check above also proves that entries[0] exists.
    if (playlist->hasLeadIn && playlist->leadInRunning) {
        float step = VelkorEngine::CurrentFrameTime();
        playlist->leadInElapsed += step;
        if (playlist->leadInElapsed < playlist->leadInDuration)
            return;
        // The silence is over: the playlist begins with its first entry (moving
        // on from it here would skip the first track, never started).
        playlist->leadInRunning = false;
        playlist->currentIndex = 0;
        playlist->entries[0].Start(playlist->changeFade);
        return;
    } else if (!playlist->entries[playlist->currentIndex].IsFinished()) {
        return;
    }
    playlist->Next();
}

} // namespace GameFramework
