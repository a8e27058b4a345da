/*
 * Holds the settings and state common to sounds and leaves the audible part to a back end, which
 * derives from Sound and supplies GetState. Two sources of time run side by side: the play clock,
 * moved by Play, Pause, Stop and SetStartTime, and the buffer, whose counters give the position in
 * the data. The buffer belongs to the buffer manager, so a sound takes it in its constructor and
 * gives it back in its destructor.
 */
#include "engine/sound/Sound.h"

#include "engine/core/TimerManager.h"
#include "engine/sound/SoundBuffer.h"
#include "engine/sound/SoundManager.h"

#include <algorithm>

namespace VelkorEngine {

void SoundSystem::SetListenerPosition(const SoundVector& position) { listenerPosition = position; }

void SoundSystem::SetListenerOrientation(const SoundVector& front, const SoundVector& up)
{
    listenerFront = front;
    listenerUp = up;
}

void SoundSystem::ResetListener()
{
    SetListenerPosition({0.0f, 0.0f, 0.0f});
    SetListenerOrientation({0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f});
}

Sound::Sound(const std::string& name, bool isBuffered, SoundBufferManager* manager, int32_t val)
    : fileName(name), buffered(isBuffered ? 1 : 0), bufferManager(manager), value(val)
{
    MakePlayClock();
    if (buffered && bufferManager != nullptr)
        buffer = bufferManager->GetBuffer(fileName, value);
}

Sound::Sound(const Sound& other)
    : fileName(other.fileName), buffered(other.buffered), bufferManager(other.bufferManager), loop(other.loop),
      volume(other.volume), secondValue(other.secondValue), value(other.value)
{
    MakePlayClock();
    if (buffered && bufferManager != nullptr)
        buffer = bufferManager->GetBuffer(fileName, value);
}

void Sound::MakePlayClock()
{
    if (TimerManager::instance != nullptr) {
        playClock = TimerManager::instance->CreateTimer(0.0, false);
        playClock->SetPaused(true);
    }
}

Sound::~Sound()
{
    if (buffer != nullptr && bufferManager != nullptr)
        bufferManager->ReleaseBuffer(buffer);
    buffer = nullptr;
    if (playClock != nullptr && TimerManager::instance != nullptr)
        TimerManager::instance->DestroyTimer(playClock);
}

// The state is saved only on the change from active to inactive, so repeated calls with false keep
// the first answer. On return, only a sound that was playing is started again.
void Sound::SetActive(bool makeActive)
{
    if (makeActive) {
        if (!active && stateWhenDeactivated == Playing)
            Play();
        active = 1;
    } else {
        if (active) {
            stateWhenDeactivated = GetState();
            if (stateWhenDeactivated == Playing)
                Pause();
        }
        active = 0;
    }
}

bool Sound::Play()
{
    if (playClock != nullptr)
        playClock->SetPaused(false);
    return true;
}

void Sound::Pause()
{
    if (playClock != nullptr)
        playClock->SetPaused(true);
}

void Sound::Stop()
{
    if (playClock != nullptr) {
        playClock->SetTime(0.0);
        playClock->SetPaused(true);
    }
}

void Sound::SetLoop(bool on)
{
    loop = on ? 1 : 0;
    // ReadChunk honours the flag only for a streaming buffer, which rewinds its reader at the end
    // of the data.
    if (buffer != nullptr && buffer->streaming)
        buffer->loop = loop;
}

void Sound::SetVolume(float v) { volume = v; }

void Sound::SetSecondValue(float v) { secondValue = v; }

float Sound::GetCurrentTime()
{
    if (!buffered || buffer == nullptr)
        return 0.0f;
    // With 9.5 seconds handed over and 0.8 in the back end, a 10 second sound answers 10, not
    // 10.3.
    return std::min(buffer->secondsHandedOver + buffer->currentTime, buffer->duration);
}

float Sound::GetLength()
{
    if (!buffered || buffer == nullptr)
        return 0.0f;
    return buffer->duration;
}

void Sound::SetStartTime(float seconds)
{
    if (buffer != nullptr)
        buffer->startTime = seconds;
    if (playClock != nullptr)
        playClock->SetTime(seconds);
}

float Sound::GetPlayTime() { return playClock != nullptr ? float(playClock->GetTime()) : 0.0f; }

void Sound::ApplyStartTime()
{
    if (!buffered || buffer == nullptr || buffer->startTime <= 0.0001f)
        return;
    // False means that the start could not be reached or the data ran out on the way. The clock
    // goes back to zero, and a one-shot sound stops while a looping one is left as it is.
    if (!buffer->RefillFromStartTime()) {
        if (playClock != nullptr)
            playClock->SetTime(0.0);
        if (!loop)
            Stop();
    }
}

} // namespace VelkorEngine
