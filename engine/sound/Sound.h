#pragma once
// The neutral sound interfaces: the audio back end (SoundSystem) and one
// playable sound (Sound) with the state and defaults every back end shares.
#include "engine/core/GlobalPointerHolder.h"

#include <cstdint>
#include <string>

namespace VelkorEngine {

class Timer;
class Sound;
class SoundBuffer;
class SoundBufferManager;

struct SoundVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

class SoundSystem : public GlobalPointerHolder<SoundSystem> {
public:
    SoundSystem() = default;
    virtual ~SoundSystem() = default;

    // Per-frame step of the back end.
    virtual void Update() {}
    virtual Sound* CreateSound(const std::string& fileName, bool loadAsSample, int32_t value) = 0;
    virtual Sound* CreateSoundCopy(Sound* sound) = 0;
    virtual SoundBuffer* CreateBuffer(const std::string& fileName, uint8_t* scratch, int32_t value) = 0;
    virtual SoundBuffer* CreateBufferCopy(SoundBuffer* buffer, uint8_t* scratch) = 0;
    virtual void SetListenerPosition(const SoundVector& position);
    virtual void SetListenerOrientation(const SoundVector& front, const SoundVector& up);
    // Position (0, 0, 0), front (0, 0, -1), up (0, 1, 0).
    virtual void ResetListener();

    SoundBufferManager* bufferManager = nullptr; // set by the sound manager, not owned
    SoundVector listenerPosition;
    SoundVector listenerFront;
    SoundVector listenerUp;
};

class Sound {
public:
    enum State : int32_t {
        Playing = 0,
        Paused = 1,
        Stopped = 2
    };

    // A sound of `fileName`; when `buffered`, it takes its buffer from the
    // buffer manager. The play clock comes from the timer manager when one
    // exists.
    Sound(const std::string& fileName, bool buffered, SoundBufferManager* bufferManager, int32_t value);
    // A sound with the settings of another: file name, buffered flag (with a
    // buffer of its own), buffer manager, loop, volume, second value, value.
    explicit Sound(const Sound& other);
    Sound& operator=(const Sound&) = delete;
    virtual ~Sound();

    virtual void SetActive(bool active);
    virtual bool Play();
    virtual void Pause();
    virtual void Stop();
    virtual void SetLoop(bool on);
    virtual void SetVolume(float value);
    virtual void SetSecondValue(float value);
    virtual int32_t GetState() = 0;
    virtual float GetCurrentTime();
    virtual float GetLength();
    virtual void SetStartTime(float seconds);
    virtual float GetPlayTime();
    virtual void ApplyStartTime();

    Timer* playClock = nullptr;
    std::string fileName;
    uint8_t buffered = 0;
    SoundBufferManager* bufferManager = nullptr;
    SoundBuffer* buffer = nullptr;
    uint8_t loop = 0;
    float volume = 1.0f;
    float secondValue = 1.0f;
    uint8_t active = 1;
    int32_t stateWhenDeactivated = Stopped;
    int32_t value = 0;

private:
    void MakePlayClock();
};

} // namespace VelkorEngine
