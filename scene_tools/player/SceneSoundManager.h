#pragma once
// The sounds one scene has started through its scripts, over the game's sound
// catalogue: they pause and resume with the scene, numbered groups of them
// mute with a short fade and scale their volume, each answers whether it is
// playing and whether it has just finished, and the ones that matter are kept
// in the scene's saved state. The catalogue does the playing; this class only
// remembers names, groups and flags.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace GameTools {
class SoundLibrary;
}
namespace VelkorEngine {
class FileBinary;
}

namespace SceneTools {

// The saved form of a scene's sounds: u32 count, then per sound a counted
// name, i32 group and f32 position in seconds; u32 count of muted groups and
// their i32 numbers; one flag byte (written 0, ignored when read).
class SceneSoundManagerState {
public:
    struct SavedSound {
        std::string name;
        int32_t group = 0;
        float position = 0.0f;
    };

    virtual ~SceneSoundManagerState() = default;
    virtual void Write(VelkorEngine::FileBinary& file) const;
    // A record that does not fit the bytes left raises VelkorEngine::FileError
    // and leaves the state as it was.
    virtual void Read(VelkorEngine::FileBinary& file);

    std::vector<SavedSound> sounds;
    std::vector<int32_t> mutedGroups;
    bool flag = false;
};

class SceneSoundManager {
public:
    static constexpr float PlayFadeTime = 0.2f;
    static constexpr float MuteFadeTime = 0.5f;
    static constexpr float ReleaseFadeTime = 1.2f;

    struct SoundRecord {
        int32_t group = 0;
        bool wasPlaying = false;
        bool playing = false;
        bool complete = false;
    };
    struct GroupRecord {
        bool muted = false;
        float volumeMultiplier = 1.0f;
    };

    // Without a library every operation does nothing and every query is false.
    explicit SceneSoundManager(GameTools::SoundLibrary* library) : library(library) {}
    // Fades out everything the scene started.
    virtual ~SceneSoundManager();
    SceneSoundManager(const SceneSoundManager&) = delete;
    SceneSoundManager& operator=(const SceneSoundManager&) = delete;

    // Starts the sound at once, unless the scene's sounds are paused or the
    // group is muted.
    void Play(const std::string& name, int32_t group);
    // Stops the sound, fading it out over `fadeTime` seconds.
    void Stop(const std::string& name, float fadeTime);
    // Pauses the playing sounds at once, or plays the paused ones again.
    void Pause(bool pause);
    // Mutes a group (its playing sounds fade into pause) or unmutes it (its
    // paused sounds play on).
    void MuteSoundsGroup(int32_t group, bool mute);
    void SetSoundsGroupVolumeMultiplier(int32_t group, float multiplier);
    // Once per frame, in every play state: follows what the catalogue reports.
    void Update();
    bool IsSoundComplete(const std::string& name) const;
    bool IsPlayingSound(const std::string& name) const;

    SceneSoundManagerState* CreateState() const { return new SceneSoundManagerState; }
    void SaveState(SceneSoundManagerState& state) const;
    void LoadState(const SceneSoundManagerState& state);

    GameTools::SoundLibrary* library;
    bool paused = false;
    std::map<std::string, SoundRecord> sounds;
    std::map<int32_t, GroupRecord> groups;

private:
    void ApplyMultiplier(const std::string& name, float multiplier);
};

} // namespace SceneTools
