// The software mixer behind Audio.h and its output through SDL audio.
//
// Shared state (channel activity, positions, ring buffers) is changed only
// under `lock`. Decoders are touched only by the main thread, outside the
// lock, so the device callback never waits for a file.
#include "platform/audio/Audio.h"
#include "platform/audio/Decoder.h"
#include "platform/os/Os.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace platform::audio {

namespace {

// Also the size of the accumulator and the clock scratch buffer, both kMixBlock * 2 floats or
// samples for stereo, so a longer request has to be split into passes of this length.
constexpr uint32_t kMixBlock = 1024;                     // output frames mixed per pass
// Doubles as the smallest ring a stream may have, so an empty ring can always take one full
// decoded block.
constexpr uint32_t kDecodeBlock = 4096;                  // frames decoded per read
constexpr uint64_t kMaxSampleFrames = uint64_t(1) << 25; // per sample (about 12 min at 44.1 kHz)
// The value 1.0 in 32.32 fixed point: the upper half of a step counts whole source frames, the
// lower half the fraction of a frame.
constexpr uint64_t kOne = uint64_t(1) << 32;

// A stream's file, read through the callbacks it was created with; closes
// the file when the stream goes.
class CallbackSource final : public ByteSource {
public:
    CallbackSource(const FileProcs& p, void* u) : procs(p), user(u) {}
    // Closing in the destructor ties the file to the source's lifetime, so whoever drops the
    // source, a failed open included, also closes the file.
    ~CallbackSource() override
    {
        if (procs.close)
            procs.close(user);
    }
    uint32_t Read(void* buffer, uint32_t length) override
    {
        if (!procs.read || length == 0)
            return 0;
        // The count is clamped because `position` is built from it: a callback reporting more than
        // was asked for would otherwise push Tell() past the bytes really in the buffer.
        uint32_t got = std::min(procs.read(buffer, length, user), length);
        position += got;
        return got;
    }
    bool Seek(uint64_t offset) override
    {
        if (!procs.seek || !procs.seek(offset, user))
            return false;
        // Moved only after the callback succeeded, so a refused seek leaves Tell() at the old
        // place.
        position = offset;
        return true;
    }
    uint64_t Tell() const override { return position; }
    // Without a length callback the length reads as 0.
    uint64_t Length() override { return procs.length ? procs.length(user) : 0; }

private:
    FileProcs procs;
    void* user;
    uint64_t position = 0;
};

// Fully decoded sound, interleaved, with `frames` * `channels` values in `data`. Held through
// shared pointers to const, so channels of one sample read the same block without copying it.
struct Pcm {
    std::vector<int16_t> data;
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint64_t frames = 0;
};

// A run of decoded frames in a stream's ring that continues the source from
// `start`; a new run begins after every loop back or seek.
struct Segment {
    uint64_t start = 0;
    uint64_t total = 0;
    uint64_t consumed = 0;
    bool endsAtEnd = false; // the run reaches the end of the data
};

// One playing voice, fed either from a sample's shared Pcm or from a stream's ring. For samples
// `position` is the read cursor itself; for streams it is derived from the front segment, because
// the ring can hold the end of the data followed by its beginning.
struct Channel {
    Handle handle = 0;
    bool isStream = false;
    Handle sample = 0;
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint64_t length = 0;  // frames
    uint64_t step = kOne; // source frames per output frame, 32.32
    uint32_t flags = 0;
    float volume = 1.0f;
    Activity activity = Activity::Stopped;
    // Set when playback ran off the end, as opposed to Stop, which leaves it alone. Play uses the
    // difference to choose between starting over and going on.
    bool finished = false;
    uint64_t position = 0; // next source frame to be heard
    // The fraction of a source frame already stepped into, kept below kOne between mixing passes
    // so that resampling goes on without a jump.
    uint64_t frac = 0;
    uint64_t pendingSkip = 0; // frames stepped over beyond what the ring held

    std::shared_ptr<const Pcm> pcm; // samples

    // Streams. The decoder and decodePosition belong to the main thread.
    std::unique_ptr<Decoder> decoder;
    uint64_t decodePosition = 0;
    std::vector<int16_t> ring;
    uint32_t ringFrames = 0;
    // Oldest unheard frame. The ring holds `count` frames from here, wrapping at `ringFrames`, and
    // new data goes to (readIndex + count) % ringFrames.
    uint32_t readIndex = 0;
    uint32_t count = 0;
    // Describes the ring's content from oldest to newest. The unconsumed frames of the runs add up
    // to `count`; code that changes one has to change the other.
    std::deque<Segment> segments;
    bool decoderEnded = false;

    bool Loops() const { return (flags & kFlagLoop) != 0; }
};

// `channels` holds the handles given out for this sample, at most `maxPlays` of them. A slot is
// reused by putting a new handle in place of the old one.
struct Sample {
    std::shared_ptr<const Pcm> pcm;
    uint32_t maxPlays = 1;
    uint32_t flags = 0;
    std::vector<Handle> channels;
};

} // namespace

struct Mixer::State {
    // Not recursive. NewHandle, Find, NormaliseSegments, ConsumeStream, PushStream, MixChannel and
    // MakeSampleChannel expect it to be held already, while Fill, SeekStream and Render take it
    // themselves and must be called without it.
    mutable std::mutex lock;
    bool initialised = false;
    uint32_t rate = kDefaultRate;
    // Sets the length of each stream's ring and also the most that one clock-paced Update will
    // mix.
    float bufferSeconds = 1.0f;
    SDL_AudioDeviceID device = 0;
    bool sdlAudio = false;
    // Output::Clock: the clock reading of the last Update and the part of a
    // frame left over from it, in millionths of a frame.
    bool clockPaced = false;
    uint64_t lastMicros = 0;
    uint64_t frameCarry = 0;
    std::vector<int16_t> clockScratch;
    Handle nextHandle = 1;
    std::map<Handle, std::unique_ptr<Channel>> channels;
    std::map<Handle, Sample> samples;
    std::vector<float> accumulator = std::vector<float>(kMixBlock * 2);
    std::vector<int16_t> decodeScratch;

    // Channels and samples draw from one number range, so a handle never names both. 0 is skipped
    // because callers get it as the failure result, and after a wrap the numbers still in use are
    // passed over.
    Handle NewHandle()
    {
        Handle h;
        do {
            h = nextHandle++;
            if (nextHandle == 0)
                nextHandle = 1;
        } while (h == 0 || channels.count(h) != 0 || samples.count(h) != 0);
        return h;
    }

    // The map owns channels by pointer, so the result stays valid while other entries come and go,
    // until this channel itself is erased.
    Channel* Find(Handle h) const
    {
        auto it = channels.find(h);
        return it == channels.end() ? nullptr : it->second.get();
    }

    // ---------------------------------------------------------- streams

    void NormaliseSegments(Channel& c)
    {
        // The last run is kept even when used up: it still supplies the position, and its
        // `endsAtEnd` mark is read by Fill. With a used-up run of 0..100 followed by a new run
        // from 0, the position goes from 100 to 0.
        while (c.segments.size() > 1 && c.segments.front().consumed == c.segments.front().total)
            c.segments.pop_front();
        if (!c.segments.empty())
            c.position = c.segments.front().start + c.segments.front().consumed;
    }

    // Advances a stream's ring by up to `frames`; what the ring does not hold
    // yet is remembered and skipped when it arrives.
    void ConsumeStream(Channel& c, uint64_t frames)
    {
        while (frames > 0 && c.count > 0 && !c.segments.empty()) {
            Segment& seg = c.segments.front();
            // One step stays inside the front run, since the next run may continue from a
            // different source frame.
            uint64_t k = std::min<uint64_t>({frames, seg.total - seg.consumed, c.count});
            if (k == 0) {
                if (c.segments.size() == 1)
                    break;
                c.segments.pop_front();
                continue;
            }
            c.readIndex = static_cast<uint32_t>((c.readIndex + k) % c.ringFrames);
            c.count -= static_cast<uint32_t>(k);
            seg.consumed += k;
            frames -= k;
            NormaliseSegments(c);
        }
        // A resampling step can be longer than what is left. With one frame in the ring and a step
        // of 3.0, one frame is consumed here and 2 are noted, to be dropped when PushStream brings
        // more.
        c.pendingSkip += frames;
    }

    // Appends decoded frames to a stream's ring (called under the lock).
    void PushStream(Channel& c, const int16_t* frames, uint32_t n, uint64_t start, bool newRun)
    {
        if (c.segments.empty() || newRun ||
            c.segments.back().start + c.segments.back().total != start) {
            Segment seg;
            seg.start = start;
            c.segments.push_back(seg);
        }
        uint32_t writeIndex = (c.readIndex + c.count) % c.ringFrames;
        for (uint32_t done = 0; done < n;) {
            // Copies up to the physical end of the ring, then goes on at index 0. With 44100 ring
            // frames, readIndex 40000 and count 4000, writing starts at 44000, so 4096 frames go
            // in as 100 and then 3996.
            uint32_t run = std::min(n - done, c.ringFrames - writeIndex);
            std::copy_n(frames + std::size_t(done) * c.channels, std::size_t(run) * c.channels,
                        c.ring.data() + std::size_t(writeIndex) * c.channels);
            done += run;
            writeIndex = (writeIndex + run) % c.ringFrames;
        }
        c.count += n;
        // Both counts grow before the skip below, because ConsumeStream can only step over frames
        // that are already accounted for.
        c.segments.back().total += n;
        if (c.pendingSkip > 0) {
            uint64_t skip = c.pendingSkip;
            // Cleared first, since ConsumeStream adds whatever it still cannot skip back onto this
            // field.
            c.pendingSkip = 0;
            ConsumeStream(c, skip);
        }
        NormaliseSegments(c);
    }

    // Decodes ahead until the ring is nearly full or the data has ended.
    // Main thread only; the lock is held only while the ring is changed.
    void Fill(Channel& c)
    {
        if (!c.isStream || !c.decoder)
            return;
        decodeScratch.resize(std::size_t(kDecodeBlock) * 2);
        bool newRun = false;
        bool emptyLoop = false;
        for (;;) {
            uint32_t freeFrames;
            bool ended;
            {
                std::lock_guard<std::mutex> guard(lock);
                // Still valid after the lock is released: mixing only takes frames out, so the
                // free room can grow but not shrink before the decoded block is pushed.
                freeFrames = c.ringFrames - c.count;
                ended = c.decoderEnded;
                if (ended && c.Loops() && !c.segments.empty() && c.segments.back().endsAtEnd) {
                    // Looping was switched on after the data had ended.
                    ended = false;
                }
            }
            if (ended || freeFrames == 0)
                break;
            uint32_t want = std::min(freeFrames, kDecodeBlock);
            uint32_t got = c.decoder->Read(decodeScratch.data(), want);
            if (got == 0) {
                std::lock_guard<std::mutex> guard(lock);
                // Marks where the data ends inside the ring. SetFlags looks for this mark when
                // looping is switched off.
                if (!c.segments.empty())
                    c.segments.back().endsAtEnd = true;
                if (c.Loops() && !emptyLoop && c.decoder->Seek(0)) {
                    c.decodePosition = 0;
                    c.decoderEnded = false;
                    newRun = true;
                    emptyLoop = true; // a second empty read in a row ends it
                    continue;
                }
                // Tells MixChannel that an empty ring now means the end of the sound and not a
                // late refill.
                c.decoderEnded = true;
                break;
            }
            emptyLoop = false;
            std::lock_guard<std::mutex> guard(lock);
            PushStream(c, decodeScratch.data(), got, c.decodePosition, newRun);
            newRun = false;
            // Names the source frame the decoder delivers next, which becomes the start of the
            // following push.
            c.decodePosition += got;
        }
    }

    // Moves a stream to a frame: the decoder first, then the ring is emptied
    // and filled again.
    bool SeekStream(Channel& c, uint64_t frame)
    {
        // The decoder moves before anything else changes, so a failed seek leaves the ring and
        // position as they were. A frame equal to the length is accepted. Playing or paused state
        // is not touched.
        if (!c.decoder || frame > c.length || !c.decoder->Seek(frame))
            return false;
        {
            std::lock_guard<std::mutex> guard(lock);
            c.count = 0;
            c.readIndex = 0;
            c.segments.clear();
            c.position = frame;
            c.decodePosition = frame;
            c.decoderEnded = false;
            c.finished = false;
            c.frac = 0;
            c.pendingSkip = 0;
        }
        // Needs the guard above to be gone, as Fill locks again.
        Fill(c);
        return true;
    }

    // ---------------------------------------------------------- mixing

    void MixChannel(Channel& c, float* acc, uint32_t n)
    {
        const float volume = c.volume;
        const uint32_t ch = c.channels;
        uint32_t done = 0;
        while (done < n && c.activity == Activity::Playing) {
            const int16_t* src = nullptr;
            uint64_t avail = 0;
            if (c.isStream) {
                if (c.count > 0 && !c.segments.empty()) {
                    const Segment& seg = c.segments.front();
                    // The smallest of what is buffered, what lies before the ring's physical end
                    // and what remains of the run, so `src` can be read straight through for
                    // `avail` frames.
                    avail = std::min<uint64_t>({uint64_t(c.count), uint64_t(c.ringFrames - c.readIndex),
                                                seg.total - seg.consumed});
                    src = c.ring.data() + std::size_t(c.readIndex) * ch;
                }
            } else if (c.position < c.length) {
                avail = c.length - c.position;
                src = c.pcm->data.data() + std::size_t(c.position) * ch;
            }
            if (avail == 0) {
                if (c.isStream) {
                    if (c.count > 0 && !c.segments.empty()) {
                        NormaliseSegments(c); // step into the next run
                        continue;
                    }
                    // The ring is empty. Only an ended decoder makes that the end; otherwise the
                    // channel stays Playing and adds nothing for the rest of the block.
                    if (c.decoderEnded) {
                        c.activity = Activity::Stopped;
                        c.finished = true;
                    }
                    break; // otherwise the ring ran dry: silence until it fills
                }
                // The length test matters for a sample that decoded to no frames: looping it would
                // come back here forever.
                if (c.Loops() && c.length > 0) {
                    c.position = 0;
                    continue;
                }
                c.activity = Activity::Stopped;
                c.finished = true;
                break;
            }

            uint64_t used;
            float* out = acc + std::size_t(done) * 2;
            // Equal rates and no leftover fraction need no interpolation, so frames are only
            // scaled and added.
            if (c.step == kOne && c.frac == 0) {
                uint32_t m = static_cast<uint32_t>(std::min<uint64_t>(avail, n - done));
                if (ch == 2) {
                    for (uint32_t i = 0; i < 2 * m; ++i)
                        out[i] += float(src[i]) * volume;
                } else {
                    // Mono goes to both sides at full level.
                    for (uint32_t i = 0; i < m; ++i) {
                        float v = float(src[i]) * volume;
                        out[2 * i] += v;
                        out[2 * i + 1] += v;
                    }
                }
                done += m;
                used = m;
            } else {
                // Linear interpolation between neighbouring source frames.
                uint64_t index = 0;
                uint32_t produced = 0;
                while (done + produced < n && index < avail) {
                    // Turns the lower 32 bits into a factor from 0 to 1. For 22050 Hz played at
                    // 44100 Hz the step is half a frame, so the factor alternates between 0 and
                    // 0.5 and each source frame serves two output frames.
                    float f = float(c.frac) * (1.0f / 4294967296.0f);
                    const int16_t* a = src + index * ch;
                    // The last frame of the stretch has no neighbour within `avail`, so it is
                    // interpolated with itself, which holds its value.
                    const int16_t* b = index + 1 < avail ? a + ch : a;
                    float l = float(a[0]) + (float(b[0]) - float(a[0])) * f;
                    float r = ch == 2 ? float(a[1]) + (float(b[1]) - float(a[1])) * f : l;
                    out[2 * produced] += l * volume;
                    out[2 * produced + 1] += r * volume;
                    ++produced;
                    c.frac += c.step;
                    // Whole frames carry over into the index and only the fraction is kept.
                    index += c.frac >> 32;
                    c.frac &= kOne - 1;
                }
                done += produced;
                // May exceed `avail` when the step is above one frame. ConsumeStream and the
                // sample branch below both cope with the excess.
                used = index;
            }
            if (c.isStream) {
                ConsumeStream(c, used);
            } else {
                c.position += used;
                // Wraps by remainder to keep the overshoot. In a looping sample of 100 frames,
                // position 99 and an advance of 3 give 102, so playback goes on at 2.
                if (c.position >= c.length && c.Loops() && c.length > 0)
                    c.position %= c.length;
            }
        }
        // A channel that delivered its last frame is over at once, so its end
        // is seen without another pass.
        if (c.activity == Activity::Playing) {
            bool atEnd = c.isStream ? (c.count == 0 && c.decoderEnded)
                                    : (c.position >= c.length && !(c.Loops() && c.length > 0));
            if (atEnd) {
                c.activity = Activity::Stopped;
                c.finished = true;
            }
        }
    }

    // Mixes interleaved stereo in passes of up to kMixBlock frames, holding the lock throughout.
    // With nothing playing the output is silence.
    void Render(int16_t* out, uint32_t frames)
    {
        std::lock_guard<std::mutex> guard(lock);
        while (frames > 0) {
            uint32_t n = std::min(frames, kMixBlock);
            std::fill_n(accumulator.data(), std::size_t(n) * 2, 0.0f);
            for (auto& [handle, channel] : channels)
                if (channel->activity == Activity::Playing)
                    MixChannel(*channel, accumulator.data(), n);
            for (uint32_t i = 0; i < 2 * n; ++i) {
                // Channels are summed as floats and limited once at the end, so an overload clips
                // and does not wrap round: 30000 plus 10000 gives 32767.
                float v = std::clamp(accumulator[i], -32768.0f, 32767.0f);
                out[i] = static_cast<int16_t>(std::lrint(v));
            }
            out += std::size_t(n) * 2;
            frames -= n;
        }
    }

    // ---------------------------------------------------------- helpers

    std::unique_ptr<Channel> MakeSampleChannel(Handle sampleHandle, const Sample& s)
    {
        auto c = std::make_unique<Channel>();
        c->handle = NewHandle();
        c->isStream = false;
        c->sample = sampleHandle;
        c->pcm = s.pcm;
        c->rate = s.pcm->rate;
        c->channels = s.pcm->channels;
        c->length = s.pcm->frames;
        // Source frames per output frame in 32.32: 22050 Hz into 44100 Hz gives half of kOne,
        // 48000 Hz into 44100 Hz about 1.088 times kOne.
        c->step = (uint64_t(c->rate) << 32) / rate;
        // Only the loop flag passes to the channel; the sample's other flags stay with the sample.
        c->flags = s.flags & kFlagLoop;
        return c;
    }
};

namespace {
// Read only by Init, so a change has no effect on a mixer that already runs.
bool g_paceDeviceByClock = false;

// SDL calls this on its own audio thread and states the length in bytes. A frame is two 16-bit
// values, 4 bytes, so 4096 bytes are 1024 frames.
void DeviceCallback(void* user, Uint8* stream, int length)
{
    static_cast<Mixer::State*>(user)->Render(reinterpret_cast<int16_t*>(stream),
                                             static_cast<uint32_t>(length) / 4);
}
} // namespace

void PaceDeviceOutputByClock(bool paced) { g_paceDeviceByClock = paced; }

Mixer::Mixer() : state(std::make_unique<State>()) {}

// The device has to be closed while State still exists, because the callback holds a raw pointer
// to it.
Mixer::~Mixer() { Free(); }

// Until the last step succeeds `initialised` stays false, so a failed Init can be tried again.
// Rate and buffer length are set before the device starts, since rendering and new channels depend
// on them.
bool Mixer::Init(int device, uint32_t rate, Output output, float bufferSeconds)
{
    lastError.clear();
    if (state->initialised) {
        lastError = "the mixer already runs";
        return false;
    }
    if (device < -1 || device > 1 || rate < 8000 || rate > 192000) {
        lastError = "no such device or rate";
        return false;
    }
    state->rate = rate;
    state->bufferSeconds = std::clamp(bufferSeconds, 0.05f, 10.0f);
    if (output == Output::Device && g_paceDeviceByClock)
        output = Output::Clock;
    state->clockPaced = output == Output::Clock;
    // Starts the clock here, so the first Update counts only the time since Init.
    state->lastMicros = platform::os::MonotonicMicros();
    state->frameCarry = 0;
    if (output == Output::Device) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            lastError = std::string("the audio system could not start: ") + SDL_GetError();
            return false;
        }
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(rate);
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = DeviceCallback;
        want.userdata = state.get();
        SDL_AudioSpec have{};
        // A null name asks SDL for its default output. With 0 allowed changes SDL converts to the
        // requested format itself, so the callback can count on 16-bit stereo at `rate`.
        state->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (state->device == 0) {
            // The driver name and the error text are fetched before the subsystem is shut down
            // below.
            const char* driver = SDL_GetCurrentAudioDriver();
            lastError = std::string("the audio device could not be opened (driver ") + (driver ? driver : "none") +
                        "): " + SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        // Records that Free owes one SDL_QuitSubSystem call.
        state->sdlAudio = true;
        // SDL opens devices paused; this lets the callbacks begin.
        SDL_PauseAudioDevice(state->device, 0);
    }
    state->initialised = true;
    return true;
}

// The device goes first: once it is closed no callback can reach the maps, which are cleared here
// without the lock. Calling it again is harmless, as each step checks or resets its own state.
// Handles keep counting upward across a later Init.
void Mixer::Free()
{
    if (state->device != 0) {
        SDL_CloseAudioDevice(state->device); // waits for a running callback
        state->device = 0;
    }
    if (state->sdlAudio) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        state->sdlAudio = false;
    }
    // Streams close their files here, on the calling thread.
    state->channels.clear();
    state->samples.clear();
    state->initialised = false;
}

bool Mixer::IsInitialised() const { return state->initialised; }
uint32_t Mixer::Rate() const { return state->rate; }

Handle Mixer::CreateStream(const FileProcs& procs, void* user, uint32_t flags)
{
    // Built before any check so that each failing return still closes the caller's file.
    auto source = std::make_unique<CallbackSource>(procs, user);
    if (!state->initialised)
        return 0; // the source closes the file
    std::unique_ptr<Decoder> decoder = OpenDecoder(std::move(source));
    if (!decoder || decoder->Rate() == 0 || decoder->Channels() == 0)
        return 0;
    auto c = std::make_unique<Channel>();
    c->isStream = true;
    c->rate = decoder->Rate();
    c->channels = decoder->Channels();
    c->length = decoder->TotalFrames();
    c->step = (uint64_t(c->rate) << 32) / state->rate;
    c->flags = flags & kFlagLoop;
    // One second at 44100 Hz gives 44100 frames; 0.05 s would give 2205 and is raised to 4096.
    c->ringFrames = std::max<uint32_t>(kDecodeBlock, static_cast<uint32_t>(state->bufferSeconds * float(c->rate)));
    c->ring.resize(std::size_t(c->ringFrames) * c->channels);
    c->decoder = std::move(decoder);
    // Ownership moves into the map below, but the object stays where it is, so this pointer still
    // serves for Fill.
    Channel* raw = c.get();
    {
        std::lock_guard<std::mutex> guard(state->lock);
        c->handle = state->NewHandle();
        state->channels[c->handle] = std::move(c);
    }
    // Done after the lock is released, because Fill takes it. The mixer can already see the
    // channel but passes over it while it is Stopped.
    state->Fill(*raw);
    return raw->handle;
}

// Refuses channels of samples; those go with FreeSample or when GetSampleChannel replaces them.
bool Mixer::FreeStream(Handle stream)
{
    std::unique_ptr<Channel> gone;
    {
        std::lock_guard<std::mutex> guard(state->lock);
        auto it = state->channels.find(stream);
        if (it == state->channels.end() || !it->second->isStream)
            return false;
        gone = std::move(it->second);
        state->channels.erase(it);
    }
    return true; // the file closes as `gone` goes, outside the lock
}

// Decodes the whole sound up front without the lock, so playback carries on during a long load.
// The lock is taken only to register the result.
Handle Mixer::LoadSample(const void* data, std::size_t length, uint32_t maxPlays, uint32_t flags)
{
    if (!state->initialised || data == nullptr || length == 0 || maxPlays < 1 || maxPlays > kMaxSamplePlays)
        return 0;
    std::unique_ptr<Decoder> decoder = OpenDecoder(std::make_unique<MemorySource>(data, length));
    if (!decoder)
        return 0;
    auto pcm = std::make_shared<Pcm>();
    pcm->rate = decoder->Rate();
    pcm->channels = decoder->Channels();
    // The stated length only guides the first allocation; what decodes counts.
    uint64_t expected = std::min(decoder->TotalFrames(), kMaxSampleFrames);
    // Reserves at most 4194304 frames however long the data claims to be; the vector grows further
    // if that many really decode.
    pcm->data.reserve(std::size_t(std::min<uint64_t>(expected, uint64_t(1) << 22)) * pcm->channels);
    std::vector<int16_t> block(std::size_t(kDecodeBlock) * pcm->channels);
    // Data beyond kMaxSampleFrames is cut off, and the last read is shortened to land exactly on
    // the limit.
    while (pcm->frames < kMaxSampleFrames) {
        uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(kDecodeBlock, kMaxSampleFrames - pcm->frames));
        uint32_t got = decoder->Read(block.data(), want);
        if (got == 0)
            break;
        pcm->data.insert(pcm->data.end(), block.begin(), block.begin() + std::ptrdiff_t(got) * pcm->channels);
        pcm->frames += got;
    }
    Sample s;
    s.pcm = std::move(pcm);
    s.maxPlays = maxPlays;
    s.flags = flags;
    std::lock_guard<std::mutex> guard(state->lock);
    Handle h = state->NewHandle();
    state->samples[h] = std::move(s);
    return h;
}

bool Mixer::FreeSample(Handle sample)
{
    std::lock_guard<std::mutex> guard(state->lock);
    auto it = state->samples.find(sample);
    if (it == state->samples.end())
        return false;
    // The channels go before the sample's entry, which holds the list being walked. Their handles
    // are unknown afterwards.
    for (Handle h : it->second.channels)
        state->channels.erase(h);
    state->samples.erase(it);
    return true;
}

// Gives a fresh channel until `maxPlays` exist, then replaces a stopped one. If none is stopped,
// the override flag decides between replacing the one furthest along and returning 0. With two
// channels at frames 500 and 900 the second is replaced.
Handle Mixer::GetSampleChannel(Handle sample)
{
    std::lock_guard<std::mutex> guard(state->lock);
    auto it = state->samples.find(sample);
    if (it == state->samples.end())
        return 0;
    Sample& s = it->second;
    std::size_t slot = s.channels.size();
    if (s.channels.size() >= s.maxPlays) {
        slot = s.channels.size();
        for (std::size_t i = 0; i < s.channels.size(); ++i) {
            Channel* c = state->Find(s.channels[i]);
            // Paused counts as busy. A channel handed out but not yet played counts as stopped, so
            // it can be replaced here.
            if (c == nullptr || c->activity == Activity::Stopped) {
                slot = i;
                break;
            }
        }
        if (slot == s.channels.size()) {
            if ((s.flags & kFlagOverridePosition) == 0)
                return 0;
            uint64_t furthest = 0;
            slot = 0;
            for (std::size_t i = 0; i < s.channels.size(); ++i) {
                Channel* c = state->Find(s.channels[i]);
                // On equal positions the later slot wins.
                if (c != nullptr && c->position >= furthest) {
                    furthest = c->position;
                    slot = i;
                }
            }
        }
        // The replaced channel's old handle is dead from here on; the slot gets a new one.
        state->channels.erase(s.channels[slot]);
    }
    auto c = state->MakeSampleChannel(sample, s);
    Handle h = c->handle;
    state->channels[h] = std::move(c);
    if (slot == s.channels.size())
        s.channels.push_back(h);
    else
        s.channels[slot] = h;
    return h;
}

// Samples are handled entirely under the lock. Streams leave it first, because SeekStream and Fill
// lock for themselves and read the file. Without `restart`, a paused or stopped channel goes on
// from where it was.
bool Mixer::Play(Handle channel, bool restart)
{
    Channel* c;
    {
        std::lock_guard<std::mutex> guard(state->lock);
        c = state->Find(channel);
        if (c == nullptr)
            return false;
        if (!c->isStream) {
            if (restart || c->finished || c->position >= c->length) {
                c->position = 0;
                c->frac = 0;
            }
            c->finished = false;
            c->activity = Activity::Playing;
            return true;
        }
    }
    if (restart || c->finished) {
        if (!state->SeekStream(*c, 0))
            return false;
    } else {
        // Tops up the ring before the channel turns Playing, so that the first pass has frames to
        // mix.
        state->Fill(*c);
    }
    std::lock_guard<std::mutex> guard(state->lock);
    c->activity = Activity::Playing;
    return true;
}

bool Mixer::Pause(Handle channel)
{
    std::lock_guard<std::mutex> guard(state->lock);
    Channel* c = state->Find(channel);
    if (c == nullptr || c->activity != Activity::Playing)
        return false;
    c->activity = Activity::Paused;
    return true;
}

// Keeps the position and the buffered frames and does not mark the channel finished, so Play
// without restart resumes here.
bool Mixer::Stop(Handle channel)
{
    std::lock_guard<std::mutex> guard(state->lock);
    Channel* c = state->Find(channel);
    if (c == nullptr)
        return false;
    c->activity = Activity::Stopped;
    return true;
}

Activity Mixer::IsActive(Handle channel) const
{
    std::lock_guard<std::mutex> guard(state->lock);
    Channel* c = state->Find(channel);
    return c == nullptr ? Activity::Stopped : c->activity;
}

// Changes only the bits in `mask` and returns the resulting flags, so a mask of 0 simply reads
// them. Looping is the only flag that can be switched on; an unknown handle gives all bits set.
uint32_t Mixer::SetFlags(Handle channel, uint32_t flags, uint32_t mask)
{
    std::lock_guard<std::mutex> guard(state->lock);
    Channel* c = state->Find(channel);
    if (c == nullptr)
        return 0xFFFFFFFFu;
    bool wasLooping = c->Loops();
    c->flags = (c->flags & ~mask) | (flags & mask & kFlagLoop);
    if (c->isStream && wasLooping && !c->Loops()) {
        // Drop what was decoded beyond the end of the data for the next loop.
        uint64_t keep = 0;
        bool found = false;
        // Adds up the unheard frames up to the first end of the data. With 300 frames left of the
        // ending run and 5000 of the next loop behind it, `keep` is 300, the later run goes and
        // the count falls from 5300 to 300.
        for (std::size_t i = 0; i < c->segments.size(); ++i) {
            const Segment& seg = c->segments[i];
            keep += seg.total - seg.consumed;
            if (seg.endsAtEnd) {
                c->segments.resize(i + 1);
                found = true;
                break;
            }
        }
        if (found) {
            c->count = static_cast<uint32_t>(std::min<uint64_t>(keep, c->count));
            // Stops Fill from adding more, so the stream ends once the kept frames are heard. If
            // no end was in the ring nothing is dropped, and Fill meets the end itself.
            c->decoderEnded = true;
        }
    }
    return c->flags;
}

bool Mixer::SetVolume(Handle channel, float volume)
{
    std::lock_guard<std::mutex> guard(state->lock);
    Channel* c = state->Find(channel);
    if (c == nullptr || !std::isfinite(volume))
        return false;
    // Negative values become silence. There is no upper limit: above 1 the channel is amplified,
    // and Render clips the sum.
    c->volume = std::max(0.0f, volume);
    return true;
}

float Mixer::GetVolume(Handle channel) const
{
    std::lock_guard<std::mutex> guard(state->lock);
    Channel* c = state->Find(channel);
    return c == nullptr ? 0.0f : c->volume;
}

uint64_t Mixer::GetPosition(Handle channel) const
{
    std::lock_guard<std::mutex> guard(state->lock);
    Channel* c = state->Find(channel);
    if (c == nullptr)
        return ~uint64_t(0);
    // Positions are reported in bytes of 16-bit data, so frame 44100 in stereo is 176400. The
    // minimum hides the overshoot a resampling step may leave past the end.
    return std::min(c->position, c->length) * c->channels * 2;
}

uint64_t Mixer::GetLength(Handle channel) const
{
    std::lock_guard<std::mutex> guard(state->lock);
    Channel* c = state->Find(channel);
    return c == nullptr ? ~uint64_t(0) : c->length * c->channels * 2;
}

bool Mixer::SetPosition(Handle channel, uint64_t bytes)
{
    Channel* c;
    uint64_t frame;
    {
        std::lock_guard<std::mutex> guard(state->lock);
        c = state->Find(channel);
        if (c == nullptr)
            return false;
        // Rounds down to a whole frame: in stereo, with 4 bytes a frame, byte 10 means frame 2.
        frame = bytes / (uint64_t(c->channels) * 2);
        if (frame > c->length)
            return false;
        if (!c->isStream) {
            c->position = frame;
            c->frac = 0;
            c->finished = false;
            return true;
        }
    }
    return state->SeekStream(*c, frame);
}

double Mixer::BytesToSeconds(Handle channel, uint64_t bytes) const
{
    std::lock_guard<std::mutex> guard(state->lock);
    Channel* c = state->Find(channel);
    if (c == nullptr)
        return -1.0;
    return double(bytes) / (double(c->rate) * c->channels * 2);
}

uint64_t Mixer::SecondsToBytes(Handle channel, double seconds) const
{
    std::lock_guard<std::mutex> guard(state->lock);
    Channel* c = state->Find(channel);
    // Written as a negated comparison so that NaN is refused along with negative times.
    if (c == nullptr || !(seconds >= 0.0))
        return ~uint64_t(0);
    double frames = std::floor(seconds * c->rate);
    // Keeps the conversion to an integer and the multiplication below within 64 bits; infinity is
    // refused here too.
    if (frames > 9.0e15)
        return ~uint64_t(0);
    return uint64_t(frames) * c->channels * 2;
}

// Has to be called regularly, because playing streams are refilled here: if the calls are further
// apart than a ring lasts, the stream falls silent until the next one.
void Mixer::Update()
{
    if (state->clockPaced && state->initialised) {
        // Mix what the clock says has played. A jump of the clock (a stand-in
        // clock set forward, a long stall) mixes at most one stream buffer's
        // worth, so a stall never turns into minutes of mixing.
        const uint64_t now = platform::os::MonotonicMicros();
        // A clock that went backwards counts as no time passed.
        const uint64_t elapsed = now > state->lastMicros ? now - state->lastMicros : 0;
        state->lastMicros = now;
        const uint64_t limit = uint64_t(state->bufferSeconds * float(state->rate));
        // The cap of one hour keeps the product small. At 44100 Hz, 16000 microseconds give
        // 705600000: 705 frames are due and 600000 is carried, so the next equal interval yields
        // 706.
        const uint64_t scaled = std::min<uint64_t>(elapsed, 3600ull * 1000000ull) * state->rate + state->frameCarry;
        uint64_t due = scaled / 1000000ull;
        state->frameCarry = scaled % 1000000ull;
        // Frames above the limit are dropped for good, since `lastMicros` has already moved on.
        due = std::min(due, limit);
        state->clockScratch.resize(std::size_t(kMixBlock) * 2);
        while (due > 0) {
            const uint32_t block = uint32_t(std::min<uint64_t>(due, kMixBlock));
            // The mixed samples are not used; rendering serves to advance positions and end
            // channels as a device would.
            state->Render(state->clockScratch.data(), block);
            due -= block;
        }
    }
    // Collected under the lock and filled after it, as Fill locks for itself. Paused streams are
    // topped up too, stopped ones wait for Play.
    std::vector<Channel*> streams;
    {
        std::lock_guard<std::mutex> guard(state->lock);
        for (auto& [handle, c] : state->channels)
            if (c->isStream && c->activity != Activity::Stopped)
                streams.push_back(c.get());
    }
    for (Channel* c : streams)
        state->Fill(*c);
}

// Writes interleaved stereo, so `out` needs room for 2 * `frames` values. It advances the channels
// just as the device callback does.
void Mixer::Render(int16_t* out, uint32_t frames) { state->Render(out, frames); }

std::size_t Mixer::ChannelCount() const
{
    std::lock_guard<std::mutex> guard(state->lock);
    return state->channels.size();
}

} // namespace platform::audio
