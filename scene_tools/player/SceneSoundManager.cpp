/*
 * Keeps one record per sound name and one per group number, and turns the scene's requests into
 * calls on the sound catalogue. Play, Stop, Pause and the group calls act on the library and on
 * these records; Update then compares the state the library reports with the flags and derives the
 * finished signal. The two queries read only the flags, so they are as fresh as the last Update or
 * request. SaveState copies the records worth resuming into a plain state object, Write and Read
 * give that object its byte form, and LoadState replays it through Play and MuteSoundsGroup.
 */
#include "scene_tools/player/SceneSoundManager.h"

#include "engine/core/Errors.h"
#include "engine/files/FileBinary.h"
#include "engine/sound/Sound.h"
#include "game_tools/sound/SoundLibrary.h"

namespace SceneTools {

using GameTools::SoundInstance;
using GameTools::SoundLibrary;

namespace {

// The catalogue's "save_state" setting travels as the engine sound's value.
bool KeepsPosition(const SoundInstance* instance)
{
    // Accepts null, so a FindSound result can be passed in unchecked.
    return instance != nullptr && instance->sound != nullptr && instance->sound->value != 0;
}

// Bytes a saved sound takes at least: the name's count byte, group, position.
constexpr uint32_t kMinimumSoundBytes = 1 + 4 + 4;

} // namespace

void SceneSoundManagerState::Write(VelkorEngine::FileBinary& file) const
{
    VelkorEngine::WriteU32(file, static_cast<uint32_t>(sounds.size()));
    for (const SavedSound& sound : sounds) {
        VelkorEngine::WriteCountedString(file, sound.name);
        VelkorEngine::WriteI32(file, sound.group);
        VelkorEngine::WriteF32(file, sound.position);
    }
    VelkorEngine::WriteU32(file, static_cast<uint32_t>(mutedGroups.size()));
    for (int32_t group : mutedGroups)
        VelkorEngine::WriteI32(file, group);
    // The byte is a constant, not the `flag` member; Read consumes it to stay in step with what
    // follows.
    VelkorEngine::WriteU8(file, 0);
}

void SceneSoundManagerState::Read(VelkorEngine::FileBinary& file)
{
    const auto formatError = [&file] {
        return VelkorEngine::FileError(L"Incorrect '" + file.GetPath() + L"' file format");
    };
    // Both lists are read into locals and moved into place after the last byte, so an exception
    // halfway leaves the old contents whole.
    std::vector<SavedSound> readSounds;
    const uint32_t soundCount = VelkorEngine::ReadU32(file);
    // A damaged count must not make the reader allocate or loop for records
    // that cannot be there.
    if (soundCount > file.GetRemaining() / kMinimumSoundBytes)
        throw formatError();
    for (uint32_t i = 0; i < soundCount; ++i) {
        SavedSound sound;
        sound.name = VelkorEngine::ReadCountedString(file);
        sound.group = VelkorEngine::ReadI32(file);
        sound.position = VelkorEngine::ReadFiniteF32(file);
        readSounds.push_back(std::move(sound));
    }
    std::vector<int32_t> readGroups;
    const uint32_t groupCount = VelkorEngine::ReadU32(file);
    // A group number takes 4 bytes: with 10 bytes left a count of 2 passes and 3 is refused.
    // Dividing the bytes left, instead of multiplying the count, cannot overflow.
    if (groupCount > file.GetRemaining() / 4)
        throw formatError();
    for (uint32_t i = 0; i < groupCount; ++i)
        readGroups.push_back(VelkorEngine::ReadI32(file));
    VelkorEngine::ReadU8(file); // the flag means nothing
    sounds = std::move(readSounds);
    mutedGroups = std::move(readGroups);
}

SceneSoundManager::~SceneSoundManager()
{
    if (library)
        for (const auto& [name, record] : sounds)
            library->Stop(name, true, ReleaseFadeTime);
    sounds.clear();
    groups.clear();
}

// Uses the library untested; both callers have returned already when it is null.
void SceneSoundManager::ApplyMultiplier(const std::string& name, float multiplier)
{
    // Every copy of the name: the catalogue may start any of them.
    for (const auto& instance : library->instances)
        if (instance->name == name)
            instance->groupMultiplier = multiplier;
}

void SceneSoundManager::Play(const std::string& name, int32_t group)
{
    // A request made during a pause is dropped, not queued: no record is made, so resuming does
    // not start it.
    if (!library || paused)
        return;
    // A lookup that adds nothing: a group without a record counts as audible and leaves the volume
    // multiplier alone.
    const auto known = groups.find(group);
    if (known != groups.end() && known->second.muted)
        return;
    library->Play(name, false, PlayFadeTime);
    if (known != groups.end())
        ApplyMultiplier(name, known->second.volumeMultiplier);
    // An existing record keeps its first group: Play("a", 1) and then Play("a", 2) leave "a" in
    // group 1 for later mutes and multipliers.
    auto [entry, added] = sounds.try_emplace(name);
    SoundRecord& record = entry->second;
    if (added)
        record.group = group;
    // Set at once, so IsPlayingSound answers true before the next Update; a replay also withdraws
    // an earlier finished signal.
    record.playing = true;
    record.complete = false;
}

void SceneSoundManager::Stop(const std::string& name, float fadeTime)
{
    if (!library || paused)
        return;
    library->Stop(name, true, fadeTime);
    // Creates a record in group 0 if the name was never played, so the finished signal can be
    // given for it too.
    SoundRecord& record = sounds[name];
    record.playing = false;
    record.complete = true;
}

void SceneSoundManager::Pause(bool pause)
{
    if (!library || pause == paused)
        return;
    paused = pause;
    for (const auto& [name, record] : sounds) {
        if (pause) {
            if (library->GetSoundState(name) == SoundLibrary::Playing)
                library->Pause(name, false, 0.0f);
            continue;
        }
        // A sound of a muted group stays paused: the mute paused it, and
        // resuming the scene must not make the group audible.
        const auto group = groups.find(record.group);
        if (group != groups.end() && group->second.muted)
            continue;
        if (library->GetSoundState(name) == SoundLibrary::Paused)
            library->Play(name, false, PlayFadeTime);
    }
}

void SceneSoundManager::MuteSoundsGroup(int32_t group, bool mute)
{
    if (!library)
        return;
    // Creates the group if needed, so a mute also holds for sounds that Play is asked for later.
    groups[group].muted = mute;
    for (const auto& [name, record] : sounds) {
        if (record.group != group)
            continue;
        const int32_t state = library->GetSoundState(name);
        if (mute && state == SoundLibrary::Playing)
            library->Pause(name, true, MuteFadeTime);
        else if (!mute && state == SoundLibrary::Paused)
            library->Play(name, false, PlayFadeTime);
    }
}

void SceneSoundManager::SetSoundsGroupVolumeMultiplier(int32_t group, float multiplier)
{
    if (!library)
        return;
    // Remembered for later plays; the loop below reaches the sounds already recorded.
    groups[group].volumeMultiplier = multiplier;
    for (const auto& [name, record] : sounds)
        if (record.group == group)
            ApplyMultiplier(name, multiplier);
}

void SceneSoundManager::Update()
{
    if (!library)
        return;
    for (auto& [name, record] : sounds) {
        const int32_t state = library->GetSoundState(name);
        if (state == SoundLibrary::Playing)
            record.playing = true;
        // A paused sound keeps its flag; a stopped or unknown one has ended.
        if (state == SoundLibrary::Stopped || library->FindSound(name) == nullptr)
            record.playing = false;
        // The finished signal comes from the change between two updates and then expires. A sound
        // heard in update 1 and stopped by update 2 becomes complete there; update 3 finds both
        // flags false and clears it.
        if (record.wasPlaying && !record.playing)
            record.complete = true;
        else if (!record.wasPlaying && !record.playing && record.complete)
            record.complete = false;
        // Takes the reported state, not the flag: a paused sound keeps `playing` true but does not
        // count as heard.
        record.wasPlaying = state == SoundLibrary::Playing;
    }
}

bool SceneSoundManager::IsSoundComplete(const std::string& name) const
{
    const auto found = sounds.find(name);
    return library && found != sounds.end() && found->second.complete;
}

bool SceneSoundManager::IsPlayingSound(const std::string& name) const
{
    const auto found = sounds.find(name);
    return library && found != sounds.end() && found->second.playing;
}

void SceneSoundManager::SaveState(SceneSoundManagerState& state) const
{
    state.sounds.clear();
    state.mutedGroups.clear();
    if (library) {
        for (const auto& [name, record] : sounds) {
            if (!record.playing || record.complete)
                continue;
            const SoundInstance* instance = library->FindSound(name);
            // A sound that neither loops nor keeps its position is left out, so loading does not
            // start it again.
            if (instance == nullptr || !(instance->loop || KeepsPosition(instance)))
                continue;
            // The flags date from the last Update, so the library is asked for the present state.
            if (library->GetSoundState(name) == SoundLibrary::Stopped)
                continue;
            // A loop without the setting is saved at 0, and LoadState does not apply that
            // position; it simply starts again.
            const float position = KeepsPosition(instance) ? library->GetSoundTime(name) : 0.0f;
            state.sounds.push_back({name, record.group, position});
        }
    }
    for (const auto& [group, record] : groups)
        if (record.muted)
            state.mutedGroups.push_back(group);
}

void SceneSoundManager::LoadState(const SceneSoundManagerState& state)
{
    if (!library)
        return;
    sounds.clear();
    for (const SceneSoundManagerState::SavedSound& saved : state.sounds) {
        Play(saved.name, saved.group);
        // The position can be set only after Play has started the sound; an unknown name gives
        // null and is skipped.
        if (KeepsPosition(library->FindSound(saved.name)))
            library->SetSoundTime(saved.name, saved.position);
    }
    groups.clear();
    // Mutes follow the plays because Play refuses a muted group: muted first, these sounds would
    // have no record, and unmuting could not bring them back.
    for (int32_t group : state.mutedGroups)
        MuteSoundsGroup(group, true);
}

} // namespace SceneTools
