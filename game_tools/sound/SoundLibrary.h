#pragma once
// The game's catalogue of named sounds. Every part of the game plays sounds by
// name ("sounds/inventory/pick_item"); the catalogue owns one or more playable
// copies of each sound, groups them into volume groups (tracks), fades sounds
// and tracks, and keeps the player's four volumes in saved console variables.
//
// Without a sound manager (the engine could not start sound) every operation
// is a silent no-op and the game runs silent. Names are compared exactly.
#include "engine/xml/XMLNode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {
class Sound;
}

namespace GameTools {

class SoundLibrary;

// One playable copy of a catalogue sound.
class SoundInstance {
public:
    SoundInstance(SoundLibrary& library, std::string name, int32_t track, VelkorEngine::Sound* sound, bool loop);
    SoundInstance(const SoundInstance&) = delete;
    SoundInstance& operator=(const SoundInstance&) = delete;

    // Sets the engine sound's volume: fade volume x group multiplier x the
    // track's volume x the track's fade multiplier, with a tiny random jitter,
    // held within [0, 1].
    void ApplyVolume();

    SoundLibrary* library = nullptr; // not owned; gives the instance's track
    std::string name;
    int32_t track = 0; // index into the library's track list
    VelkorEngine::Sound* sound = nullptr;
    bool loop = false;
    bool fading = false;
    float fadeProgress = 0.0f;
    float fadeFrom = 1.0f;
    float fadeTo = 1.0f;
    float fadeDuration = 0.0f; // seconds
    float fadeVolume = 1.0f;   // the instance's own volume factor
    bool stopAtFadeEnd = false;
    bool pauseAtFadeEnd = false;
    float groupMultiplier = 1.0f; // written by the scene player's sound groups
    double lastStart = 0.0;       // frame timer's time at the last accepted play
    bool started = false;         // lastStart holds a real start
};

// A volume group. `volume` is what the options screen sets; `fadeMultiplier`
// is what game code fades (for example to duck the music).
struct SoundTrack {
    explicit SoundTrack(std::string trackName) : name(std::move(trackName)) {}

    float fadeFrom = 1.0f;
    float fadeTo = 1.0f;
    float fadeProgress = 1.0f;
    float fadeDuration = 1.0f;
    float fadeMultiplier = 1.0f;
    float volume = 1.0f;
    std::string name;
};

class SoundLibrary {
public:
    enum SoundState : int32_t {
        Playing = 0,
        Paused = 1,
        Stopped = 2
    };

    static constexpr double RestartGuard = 0.02;   // seconds between two starts of one name
    static constexpr uint32_t MaxSoundCopies = 64; // copies of one sound at most
    static constexpr const char* GuiTrackName = "_GUI_SOUNDS";
    static constexpr const char* CatalogueFile = "data\\audio\\audio.xml";

    // The default volumes of the game object, in this order. Registers
    // g_music_volume, g_environment_volume, g_sound_volume and g_voice_volume
    // (a value from the configuration file replaces the default) and creates
    // the tracks "_GUI_SOUNDS", "voices", "sounds", "music", "environment".
    SoundLibrary(float musicVolume, float soundVolume, float voiceVolume, float environmentVolume);
    ~SoundLibrary();
    SoundLibrary(const SoundLibrary&) = delete;
    SoundLibrary& operator=(const SoundLibrary&) = delete;

    // Takes in the GUI sounds the sound manager holds now, then reads
    // "data\audio\audio.xml". A missing or malformed file is fatal.
    void Load();
    // Once per frame: steps the track and instance fades, applies every
    // instance's volume and copies the group volumes into the console
    // variables. Without a sound manager only the copy is made.
    void Update();

    // Starts the copy of the name that was started longest ago; nothing when
    // a copy of the name was started less than 0.02 s ago.
    void Play(const std::string& name, bool fadeIn, float fadeTime);
    // Every copy of the name, at once or at the end of a fade-out.
    void Pause(const std::string& name, bool fadeOut, float fadeTime);
    void Stop(const std::string& name, bool fadeOut, float fadeTime);
    // 0 playing, 1 paused, 2 stopped (also for an unknown name).
    int32_t GetSoundState(const std::string& name);
    // Play time of the first copy in seconds; 0 for an unknown name.
    float GetSoundTime(const std::string& name);
    // Start time of the first copy only.
    void SetSoundTime(const std::string& name, float seconds);

    // The track's volume, held within [0, 1], with or without a sound manager.
    void SetGroupVolume(const std::string& trackName, float volume);
    // Fades the track's fade multiplier from its current value to `target`.
    void FadeGroupVolume(const std::string& trackName, float target, float duration);

    // The first copy with that name in list order, or null.
    SoundInstance* FindSound(const std::string& name);
    // The index of the track with that name, or -1.
    int32_t FindGroup(const std::string& trackName) const;
    // The track at an index from FindGroup, or null.
    SoundTrack* GetGroup(int32_t index);

    // The default volumes as the configuration keeps them (for "restore
    // defaults" on the options screens), not the current values.
    float GetMusicVolume() const;
    float GetEnvironmentVolume() const;
    float GetSoundVolume() const;
    float GetVoiceVolume() const;

    // `count` copies of the sound at `filePath`, in the named track (created
    // when new). `saveState` is handed to the engine sound.
    void AddSound(uint32_t count, const std::string& trackName, const std::string& name, const std::string& filePath,
                  bool loop, bool memory, bool saveState);
    // The sounds below a catalogue's root element (the root's own name takes
    // no part in the names); Load reads them from "data\audio\audio.xml".
    void AddSounds(const XMLNodeA& root);
    // The index of the named track, appending a new one when there is none.
    int32_t AddGroup(const std::string& trackName);

    std::vector<std::unique_ptr<SoundInstance>> instances; // creation order
    std::vector<std::unique_ptr<SoundTrack>> tracks;       // a track is its index
    float environmentVolume = 1.0f;                        // bound to g_environment_volume
    float musicVolume = 1.0f;                              // bound to g_music_volume
    float soundVolume = 1.0f;                              // bound to g_sound_volume
    float voiceVolume = 1.0f;                              // bound to g_voice_volume
    int32_t guiTrack = 0;

private:
    float DefaultVolume(const char* variable, float given) const;
    void ReadCatalogue();
    // The four console-bound volume fields take their groups' volumes.
    void RefreshVolumeFields();

    float defaults[4] = {1.0f, 1.0f, 1.0f, 1.0f}; // music, environment, sound, voice as given
};

} // namespace GameTools
