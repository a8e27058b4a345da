#pragma once
// Our audio layer: a software mixer with streams read through file
// callbacks, in-memory samples with several overlapping plays, and per-channel
// play, pause, stop, loop, volume and positions.
//
// Threading: every operation here is called on the main thread. All file
// reading and decoding happens there too, in Update() (and when a channel is
// started or moved), into ring buffers well ahead of playback. The output
// device's callback only mixes from those buffers under a lock. Without an
// output device the mixer is pulled directly through Render().
//
// Positions and lengths are byte counts of the decoded data as the channel
// holds it: signed 16-bit frames of the source's channel count, at the
// source's rate (frames x channels x 2).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform::audio {

using Handle = uint32_t; // 0 is never a valid handle

// The four callbacks through which a stream reads its file. `user` is the
// pointer given to CreateStream. `close` is called once, when the stream is
// freed (also when creating it fails).
struct FileProcs {
    void (*close)(void* user) = nullptr;
    uint64_t (*length)(void* user) = nullptr;
    // Reads up to `length` bytes; answers how many arrived (0 at the end).
    uint32_t (*read)(void* buffer, uint32_t length, void* user) = nullptr;
    // Moves to an absolute byte offset; false when that is not possible.
    bool (*seek)(uint64_t offset, void* user) = nullptr;
};

// Channel flags.
constexpr uint32_t kFlagLoop = 4;
// Sample flag: when every play of a sample is busy, a new play takes over the
// one that has played longest.
constexpr uint32_t kFlagOverridePosition = 0x10000;

// Channel activity as IsActive reports it.
enum class Activity : uint32_t {
    Stopped = 0,
    Playing = 1,
    Paused = 3
};

enum class Output {
    Device, // play through the default output device
    None,   // no device: the mixer is pulled through Render()
    Clock,  // no device: Update() mixes, on the calling thread, as much as the
            // program's monotonic clock (platform/os) advanced since the last
            // Update, so playback keeps to that clock, also to a stand-in one
};

// Makes every later Init asked for Output::Device run as Output::Clock
// instead (true), or as asked (false, the default). A program that drives
// its own clock uses it so that sounds end at the same frame on every run.
void PaceDeviceOutputByClock(bool paced);

class Mixer {
public:
    static constexpr uint32_t kDefaultRate = 44100;
    static constexpr uint32_t kMaxSamplePlays = 65535;

    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Starts the mixer at `rate` Hz (stereo). `device` -1 is the default
    // device (the only one offered). False when the device cannot be opened
    // or the mixer already runs. `bufferSeconds` is how much decoded audio
    // each stream keeps ahead of playback.
    bool Init(int device, uint32_t rate, Output output = Output::Device, float bufferSeconds = 1.0f);
    // Frees every stream and sample and closes the device. Safe to repeat.
    void Free();
    bool IsInitialised() const;
    // Why the last Init failed (empty after a successful one).
    const std::string& LastError() const { return lastError; }
    uint32_t Rate() const;

    // A stream over the file callbacks (WAV PCM or Ogg Vorbis). 0 when the
    // data cannot be decoded; the file is then closed through `close`.
    Handle CreateStream(const FileProcs& procs, void* user, uint32_t flags);
    bool FreeStream(Handle stream);

    // A sample decoded whole from memory (the bytes are copied as needed and
    // not kept). Up to `maxPlays` channels of it can play at once.
    Handle LoadSample(const void* data, std::size_t length, uint32_t maxPlays, uint32_t flags);
    bool FreeSample(Handle sample);
    // A new channel of a sample, stopped at position 0. When all plays are
    // busy: a stopped one is reused, else with kFlagOverridePosition the one
    // furthest along is taken over (its old handle stops being valid), else 0.
    Handle GetSampleChannel(Handle sample);

    // Starts a channel: `restart` from the beginning, otherwise resuming
    // where it is (a channel that had played to its end starts again).
    bool Play(Handle channel, bool restart);
    bool Pause(Handle channel);
    bool Stop(Handle channel);
    Activity IsActive(Handle channel) const;

    // Sets the flags in `mask` to those in `flags`; answers the new flags,
    // or 0xFFFFFFFF for an unknown channel.
    uint32_t SetFlags(Handle channel, uint32_t flags, uint32_t mask);
    bool SetVolume(Handle channel, float volume);
    float GetVolume(Handle channel) const;

    // Byte positions (see the top of this file). Unknown channel: ~0.
    uint64_t GetPosition(Handle channel) const;
    uint64_t GetLength(Handle channel) const;
    bool SetPosition(Handle channel, uint64_t bytes);
    double BytesToSeconds(Handle channel, uint64_t bytes) const;
    uint64_t SecondsToBytes(Handle channel, double seconds) const;

    // The per-frame step on the main thread: decodes ahead for every stream
    // that plays or is paused.
    void Update();

    // Mixes `frames` stereo frames of signed 16-bit output into `out`
    // (interleaved left, right). The device callback uses this; without a
    // device, tests and tools call it directly.
    void Render(int16_t* out, uint32_t frames);

    // Number of channels that exist (streams and sample channels).
    std::size_t ChannelCount() const;

    struct State;

private:
    std::unique_ptr<State> state;
    std::string lastError;
};

} // namespace platform::audio
