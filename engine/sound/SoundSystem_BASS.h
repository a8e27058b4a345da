#pragma once
// The sound back end over our audio layer: sounds play either as streams,
// read on demand from the engine's files through file callbacks (loose files
// and pack entries alike), or as samples held in memory for overlapping plays.
#include "engine/sound/Sound.h"
#include "engine/sound/SoundBuffer.h"
#include "platform/audio/Audio.h"

#include <memory>

namespace VelkorEngine {

class SoundSystem_BASS : public SoundSystem {
public:
    static constexpr int MaxSamplePlays = 16;

    // Starts the audio layer at 44100 Hz on the default device; raises Error
    // "Unknown error" when it cannot. Output::None makes a mixer that is
    // pulled directly (tests, tools).
    explicit SoundSystem_BASS(platform::audio::Output output = platform::audio::Output::Device);
    ~SoundSystem_BASS() override;

    // Decodes ahead for every stream (main thread, once per frame).
    void Update() override;
    Sound* CreateSound(const std::string& fileName, bool loadAsSample, int32_t value) override;
    Sound* CreateSoundCopy(Sound* sound) override;
    SoundBuffer* CreateBuffer(const std::string& fileName, uint8_t* scratch, int32_t value) override;
    SoundBuffer* CreateBufferCopy(SoundBuffer* buffer, uint8_t* scratch) override;

    platform::audio::Mixer& GetMixer() { return *mixer; }

private:
    std::unique_ptr<platform::audio::Mixer> mixer;
};

class Sound_BASS : public Sound {
public:
    Sound_BASS(platform::audio::Mixer& mixer, const std::string& fileName, SoundBufferManager* bufferManager,
               bool sample, int32_t value);
    // A copy with the other's settings; it loads its own file when played.
    Sound_BASS(const Sound_BASS& other);
    ~Sound_BASS() override;

    void SetActive(bool active) override;
    bool Play() override;
    void Pause() override;
    void Stop() override;
    void SetLoop(bool on) override;
    void SetVolume(float value) override;
    int32_t GetState() override { return state; }
    float GetCurrentTime() override;
    float GetLength() override;
    void SetStartTime(float seconds) override { startTime = seconds; }
    float GetPlayTime() override { return GetCurrentTime(); }
    void ApplyStartTime() override;

    platform::audio::Handle handle = 0;
    platform::audio::Handle channel = 0;
    uint8_t sample = 0;
    int32_t state = Stopped;
    float startTime = 0.0f;

private:
    void Load();
    platform::audio::Handle OpenStream();

    platform::audio::Mixer& mixer;
};

// The buffered path's object on this back end: it takes every chunk without
// playing it and reports no position.
class SoundBuffer_BASS : public SoundBuffer {
public:
    using SoundBuffer::SoundBuffer;
    void Start(bool) override {}
    void ReleaseBackEnd() override {}
    bool AcceptChunk(uint32_t, uint32_t) override { return true; }
    void QueueChunk(uint32_t) override {}
    void GetFinishedChunks(std::vector<uint32_t>&) override {}
    float GetBackEndPosition() override { return 0.0f; }
};

} // namespace VelkorEngine
