/*
 * Keeps buffers and sounds alive and carries out play, stop and pause requests. Both managers
 * store pointers in slots, with a list of live indices and a list of freed ones, so an index stays
 * valid for as long as its object lives. Requests that cannot be met at once wait in a map with
 * one entry per sound. An active Update carries them out; each Update then passes the activity on
 * to the sounds and finally updates the buffers.
 */
#include "engine/sound/SoundManager.h"

#include "engine/core/Errors.h"
#include "engine/sound/Sound.h"
#include "engine/sound/SoundBuffer.h"

#include <algorithm>

namespace VelkorEngine {

// ------------------------------------------------------------ buffers

SoundBufferManager::SoundBufferManager() : scratch(new uint8_t[ScratchSize]()) {}

SoundBufferManager::~SoundBufferManager()
{
    for (uint32_t index : liveIndices)
        delete slots[index];
}

// The index freed last is reused first: after releasing 0 and then 2, the next calls give 2, 0 and
// then a new one.
uint32_t SoundBufferManager::TakeIndex()
{
    if (!freeIndices.empty()) {
        uint32_t index = freeIndices.back();
        freeIndices.pop_back();
        return index;
    }
    return nextIndex++;
}

SoundBuffer* SoundBufferManager::GetBuffer(const std::string& fileName, int32_t value)
{
    if (SoundSystem::instance == nullptr)
        return nullptr;
    SoundBuffer* original = nullptr;
    for (uint32_t index : liveIndices) {
        if (slots[index] != nullptr && slots[index]->fileName == fileName) {
            original = slots[index];
            break;
        }
    }
    // The first live buffer of the same file name serves as the source of a copy, and the value is
    // then not passed on. A streaming buffer is never copied: it reads its file as it plays and so
    // keeps a place in it.
    SoundBuffer* buffer = (original != nullptr && !original->streaming)
                              ? SoundSystem::instance->CreateBufferCopy(original, scratch.get())
                              : SoundSystem::instance->CreateBuffer(fileName, scratch.get(), value);
    // No index is taken before this check, so a failure leaves the lists unchanged.
    if (buffer == nullptr)
        return nullptr;
    uint32_t index = TakeIndex();
    liveIndices.push_back(index);
    if (index >= slots.size())
        slots.resize(std::size_t(index) + 1, nullptr);
    slots[index] = buffer;
    return buffer;
}

void SoundBufferManager::ReleaseBuffer(SoundBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    for (auto it = liveIndices.begin(); it != liveIndices.end(); ++it) {
        if (slots[*it] == buffer) {
            uint32_t index = *it;
            delete buffer;
            slots[index] = nullptr;
            freeIndices.push_back(index);
            liveIndices.erase(it);
            return;
        }
    }
}

// ------------------------------------------------------------ sounds

SoundManager::SoundManager() : bufferManager(std::make_unique<SoundBufferManager>())
{
    // A sound system created later does not get the buffer manager from here.
    if (SoundSystem::instance != nullptr)
        SoundSystem::instance->bufferManager = bufferManager.get();
}

SoundManager::~SoundManager()
{
    // The sounds go before the buffer manager, because each destructor gives its buffer back
    // through a pointer to it.
    for (uint32_t index : liveIndices) {
        delete slots[index];
        slots[index] = nullptr;
    }
    liveIndices.clear();
    requests.clear();
    // Buffers still live were released by their sounds; the rest go now.
    if (SoundSystem::instance != nullptr && SoundSystem::instance->bufferManager == bufferManager.get())
        SoundSystem::instance->bufferManager = nullptr;
    bufferManager.reset();
}

Sound* SoundManager::CreateSound(const std::string& fileName, bool loadAsSample, int32_t value)
{
    if (SoundSystem::instance == nullptr)
        throw Error(L"(SoundManager::CreateSound): There is no sound system");
    Sound* sound = SoundSystem::instance->CreateSound(fileName, loadAsSample, value);
    uint32_t index;
    if (!freeIndices.empty()) {
        index = freeIndices.back();
        freeIndices.pop_back();
    } else {
        index = nextIndex++;
    }
    liveIndices.push_back(index);
    if (index >= slots.size())
        slots.resize(std::size_t(index) + 1, nullptr);
    slots[index] = sound;
    return sound;
}

int64_t SoundManager::IndexOf(const Sound* sound) const
{
    for (uint32_t index : liveIndices)
        if (slots[index] == sound)
            return index;
    return -1;
}

void SoundManager::DestroySound(Sound* sound)
{
    if (sound == nullptr)
        return;
    auto it = std::find_if(liveIndices.begin(), liveIndices.end(),
                           [&](uint32_t index) { return slots[index] == sound; });
    if (it == liveIndices.end())
        return; // not one of ours: leave it alone
    uint32_t index = *it;
    // A request left behind would reach the deleted sound at the next update.
    requests.erase(sound);
    delete sound;
    slots[index] = nullptr;
    freeIndices.push_back(index);
    liveIndices.erase(it);
}

// Acts at once only when asked to and while active; otherwise the request waits, and a later one
// for the same sound replaces it.
void SoundManager::Play(Sound* sound, bool now)
{
    if (sound == nullptr)
        return;
    if (now && active) {
        if (!sound->Play()) {
            // Out of voices: make room by stopping the first other one-shot
            // sound that still sounds, then try once more.
            for (uint32_t index : liveIndices) {
                Sound* other = slots[index];
                // A paused sound counts as still sounding here and can be stopped; a looping one
                // is passed over.
                if (other != nullptr && other != sound && other->GetState() != Sound::Stopped && !other->loop) {
                    other->Stop();
                    sound->Play();
                    break;
                }
            }
        }
        // Comes after Play because it may stop the sound again when the start time cannot be
        // reached.
        sound->ApplyStartTime();
        return;
    }
    requests[sound] = RequestPlay;
}

void SoundManager::Stop(Sound* sound)
{
    if (sound == nullptr)
        return;
    if (active)
        sound->Stop();
    else
        requests[sound] = RequestStop;
}

// Unlike Stop, this waits for the next active Update even when the manager is active.
void SoundManager::Pause(Sound* sound)
{
    if (sound == nullptr)
        return;
    requests[sound] = RequestPause;
}

void SoundManager::Update(bool isActive)
{
    // Has to be set before the requests run: Play checks it, and with an old value of 0 it would
    // put the request back into the map.
    active = isActive ? 1 : 0;
    if (active) {
        // Take the map first: a play may queue nothing new, but keeps the
        // walk safe against any change made while carrying it out.
        std::map<Sound*, int32_t> pending;
        pending.swap(requests);
        for (auto& [sound, kind] : pending) {
            if (kind == RequestPlay)
                Play(sound, true);
            else if (kind == RequestPause)
                sound->Pause();
            else if (kind == RequestStop)
                sound->Stop();
        }
    }
    // Called on each update; the base sound acts only when the value changes.
    for (uint32_t index : liveIndices)
        if (slots[index] != nullptr)
            slots[index]->SetActive(isActive);
    for (uint32_t index : bufferManager->liveIndices)
        if (bufferManager->slots[index] != nullptr)
            bufferManager->slots[index]->Update();
}

} // namespace VelkorEngine
