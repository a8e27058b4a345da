#pragma once
// The owner of every sound the game creates, and of the buffers of buffered
// sounds. Play, pause and stop run at once while sound is active, or are kept
// as requests for the next active frame.
#include "engine/core/GlobalPointerHolder.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {

class Sound;
class SoundBuffer;

class SoundBufferManager {
public:
    static constexpr uint32_t ScratchSize = 0x240000; // 48 chunks of 0xC000

    SoundBufferManager();
    virtual ~SoundBufferManager();
    SoundBufferManager(const SoundBufferManager&) = delete;
    SoundBufferManager& operator=(const SoundBufferManager&) = delete;

    // A buffer of `fileName`: a copy of a live buffer of the same name that
    // does not stream, else a new one over the shared scratch block.
    SoundBuffer* GetBuffer(const std::string& fileName, int32_t value);
    void ReleaseBuffer(SoundBuffer* buffer);

    std::vector<uint32_t> freeIndices; // last freed is reused first
    std::vector<uint32_t> liveIndices;
    std::vector<SoundBuffer*> slots;
    uint32_t nextIndex = 0;
    std::unique_ptr<uint8_t[]> scratch;

private:
    uint32_t TakeIndex();
};

class SoundManager : public GlobalPointerHolder<SoundManager> {
public:
    enum Request : int32_t {
        RequestPlay = 0,
        RequestPause = 1,
        RequestStop = 2
    };

    // Needs the sound system; creates the buffer manager and hands it over.
    SoundManager();
    virtual ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    Sound* CreateSound(const std::string& fileName, bool loadAsSample, int32_t value);
    void DestroySound(Sound* sound);
    void Play(Sound* sound, bool now);
    void Stop(Sound* sound);
    void Pause(Sound* sound);
    void Update(bool active);

    // The slot index of a live sound, or -1.
    int64_t IndexOf(const Sound* sound) const;

    std::unique_ptr<SoundBufferManager> bufferManager;
    std::vector<uint32_t> freeIndices; // last freed is reused first
    std::vector<uint32_t> liveIndices;
    std::vector<Sound*> slots;
    std::map<Sound*, int32_t> requests;
    uint32_t nextIndex = 0;
    uint8_t active = 1;
};

} // namespace VelkorEngine
