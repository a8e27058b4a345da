#pragma once
// A sound system that makes recording sounds: each sound's state follows the
// calls it gets, every call is noted as "<call> <file name>", and a sound
// never ends by itself (a test ends it by setting `state`). A test holds the
// system as a `PublishedRecordingSoundSystem`, published while it lives. `voices` limits how many sounds may sound
// at once: a play beyond it fails and leaves the sound stopped, while
// resuming a paused sound always succeeds.
#include "engine/sound/Sound.h"
#include "support/PublishedValue.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace testsupport {

class RecordingSoundSystem;

class RecordingSound : public VelkorEngine::Sound {
public:
    RecordingSound(RecordingSoundSystem& system, const std::string& name, bool sample, int32_t value);
    ~RecordingSound() override;

    bool Play() override;
    void Pause() override
    {
        Record("pause");
        state = Paused;
    }
    void Stop() override
    {
        Record("stop");
        state = Stopped;
    }
    int32_t GetState() override { return state; }
    void SetStartTime(float seconds) override { startTime = seconds; }
    float GetPlayTime() override { return playTime; }

    int32_t state = Stopped;
    bool sample = false;
    int plays = 0; // calls of Play, granted or not
    float startTime = 0.0f;
    float playTime = 0.0f;

private:
    void Record(const std::string& what);
    RecordingSoundSystem& system;
};

class RecordingSoundSystem : public VelkorEngine::SoundSystem {
public:
    VelkorEngine::Sound* CreateSound(const std::string& fileName, bool sample, int32_t value) override
    {
        return new RecordingSound(*this, fileName, sample, value);
    }
    VelkorEngine::Sound* CreateSoundCopy(VelkorEngine::Sound*) override { return nullptr; }
    VelkorEngine::SoundBuffer* CreateBuffer(const std::string&, uint8_t*, int32_t) override { return nullptr; }
    VelkorEngine::SoundBuffer* CreateBufferCopy(VelkorEngine::SoundBuffer*, uint8_t*) override { return nullptr; }

    // The calls since the last look, comma separated.
    std::string Calls()
    {
        std::string all;
        for (const std::string& call : calls)
            all += (all.empty() ? "" : ", ") + call;
        calls.clear();
        return all;
    }

    std::vector<std::string> calls;
    std::vector<RecordingSound*> sounds; // the live sounds, in creation order
    int voices = std::numeric_limits<int>::max();
};

// The recording system published as the sound system.
using PublishedRecordingSoundSystem = PublishedValue<RecordingSoundSystem, VelkorEngine::SoundSystem>;

inline RecordingSound::RecordingSound(RecordingSoundSystem& s, const std::string& name, bool isSample, int32_t value)
    : Sound(name, false, nullptr, value), sample(isSample), system(s)
{
    system.sounds.push_back(this);
}

inline RecordingSound::~RecordingSound() { std::erase(system.sounds, this); }

inline void RecordingSound::Record(const std::string& what) { system.calls.push_back(what + " " + fileName); }

inline bool RecordingSound::Play()
{
    Record("play");
    ++plays;
    if (state == Paused) {
        state = Playing;
        return true;
    }
    int busy = 0;
    for (RecordingSound* other : system.sounds)
        if (other != this && other->state != Stopped)
            ++busy;
    if (busy >= system.voices) {
        state = Stopped;
        return false;
    }
    state = Playing;
    return true;
}

} // namespace testsupport
