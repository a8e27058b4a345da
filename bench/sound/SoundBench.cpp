// Cost of the audio layer's mixer and of the engine's Ogg Vorbis reader.
//
// Mixing: 16 looping streams (44100 Hz stereo) and 16 looping sample plays
// (22050 Hz mono, resampled) at volume 0.7, decoded ahead and mixed block by
// block as the device would ask. The counter `realtime_fraction` is the
// processor time spent per second of audio (goal: below 0.02 of one core).
//
// Decoding: one 10 s stereo Ogg Vorbis file decoded whole through
// SoundFileReaderOGG and through vorbisfile alone, the two in turn within
// every iteration; `ratio_cpu` (the calling thread's processor time, the
// verdict) and `ratio_wall` are the reader's overhead (goal: at most 1.1).
#include "engine/sound/SoundBuffer.h"
#include "platform/audio/Audio.h"
#include "tools/audio/SoundWriter.h"
#include "support/BenchCheck.h"
#include "support/PairTimer.h"

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct MemoryFile {
    const std::string* bytes = nullptr;
    uint64_t position = 0;
};

platform::audio::FileProcs MemoryProcs()
{
    platform::audio::FileProcs p;
    p.close = [](void*) {};
    p.length = [](void* u) -> uint64_t { return static_cast<MemoryFile*>(u)->bytes->size(); };
    p.read = [](void* buffer, uint32_t length, void* u) -> uint32_t {
        auto* f = static_cast<MemoryFile*>(u);
        uint64_t n = std::min<uint64_t>(length, f->bytes->size() - f->position);
        std::memcpy(buffer, f->bytes->data() + f->position, n);
        f->position += n;
        return uint32_t(n);
    };
    p.seek = [](uint64_t offset, void* u) {
        auto* f = static_cast<MemoryFile*>(u);
        if (offset > f->bytes->size())
            return false;
        f->position = offset;
        return true;
    };
    return p;
}

void BM_Mix16Streams16Samples(benchmark::State& state)
{
    using namespace platform::audio;
    const std::string streamBytes =
        tools::audio::MakeWav16(tools::audio::MakeTone(440, 2.0, 44100, 2, 0.1), 2, 44100);
    const std::string sampleBytes =
        tools::audio::MakeWav16(tools::audio::MakeTone(660, 0.5, 22050, 1, 0.1), 1, 22050);
    Mixer mixer;
    mixer.Init(-1, 44100, Output::None);
    std::vector<MemoryFile> files(16);
    for (MemoryFile& f : files) {
        f.bytes = &streamBytes;
        Handle h = mixer.CreateStream(MemoryProcs(), &f, kFlagLoop);
        mixer.SetVolume(h, 0.7f);
        mixer.Play(h, true);
    }
    Handle sample = mixer.LoadSample(sampleBytes.data(), sampleBytes.size(), 16, kFlagLoop);
    for (int i = 0; i < 16; ++i) {
        Handle ch = mixer.GetSampleChannel(sample);
        mixer.SetVolume(ch, 0.7f);
        mixer.Play(ch, true);
    }
    const uint32_t block = 1024;
    std::vector<int16_t> out(block * 2);
    uint64_t frames = 0;
    for (auto _ : state) {
        // One game frame's decoding for every four device blocks.
        mixer.Update();
        for (int i = 0; i < 4; ++i)
            mixer.Render(out.data(), block);
        benchmark::DoNotOptimize(out.data());
        frames += 4 * block;
    }
    // Rate counters are divided by the time; inverted, this is seconds of
    // processor time per second of audio.
    state.counters["realtime_fraction"] =
        benchmark::Counter(double(frames) / 44100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Mix16Streams16Samples)->Unit(benchmark::kMicrosecond);

// 10 s of 16-bit stereo at 44,100 Hz.
constexpr uint64_t kOggBytes = 10ull * 44100 * 2 * 2;

const std::string& OggFile()
{
    static const std::string bytes =
        tools::audio::EncodeOggVorbis(tools::audio::MakeTone(440, 10.0, 44100, 2, 0.3), 2, 44100);
    return bytes;
}

// Decodes the whole file through the engine's reader; answers the bytes.
uint64_t DecodeThroughReader(std::vector<uint8_t>& block)
{
    const std::string& ogg = OggFile();
    VelkorEngine::SoundFileReaderOGG reader("b.ogg", VelkorEngine::FileBinary::FromMemory(L"b.ogg", ogg.data(), ogg.size()));
    uint32_t got = 0;
    bool ended = false;
    uint64_t total = 0;
    while (!ended) {
        reader.Read(block.data(), uint32_t(block.size()), got, ended);
        total += got;
    }
    benchmark::DoNotOptimize(block.data());
    return total;
}

// The floor: vorbisfile over the plainest memory callbacks there are.
struct RawMemory {
    const std::string* bytes;
    std::size_t position;
};

size_t RawRead(void* ptr, size_t size, size_t count, void* user)
{
    auto* m = static_cast<RawMemory*>(user);
    size_t n = std::min(size * count, m->bytes->size() - m->position);
    std::memcpy(ptr, m->bytes->data() + m->position, n);
    m->position += n;
    return size ? n / size : 0;
}

int RawSeek(void* user, ogg_int64_t offset, int whence)
{
    auto* m = static_cast<RawMemory*>(user);
    int64_t base = whence == SEEK_CUR   ? int64_t(m->position)
                   : whence == SEEK_END ? int64_t(m->bytes->size())
                                        : 0;
    int64_t target = base + offset;
    if (target < 0 || target > int64_t(m->bytes->size()))
        return -1;
    m->position = size_t(target);
    return 0;
}

long RawTell(void* user) { return long(static_cast<RawMemory*>(user)->position); }

// Decodes the whole file with vorbisfile alone; answers the bytes.
uint64_t DecodeWithVorbisfile(std::vector<uint8_t>& block)
{
    const std::string& ogg = OggFile();
    RawMemory memory{&ogg, 0};
    OggVorbis_File vf;
    if (ov_open_callbacks(&memory, &vf, nullptr, 0, ov_callbacks{RawRead, RawSeek, nullptr, RawTell}) != 0)
        return 0;
    int link = 0;
    uint64_t total = 0;
    for (long got; (got = ov_read(&vf, reinterpret_cast<char*>(block.data()), int(block.size()), 0, 2, 1, &link)) > 0;)
        total += uint64_t(got);
    ov_clear(&vf);
    benchmark::DoNotOptimize(block.data());
    return total;
}

// The reader against vorbisfile, in turn within every iteration; both must
// decode the whole sound before time counts, and in every round.
void BM_OggReaderVsVorbisfile(benchmark::State& state)
{
    std::vector<uint8_t> block(0xC000);
    const uint64_t whole = kOggBytes * 99 / 100;
    if (DecodeThroughReader(block) < whole) {
        BenchSupport::Fail(state, "the reader did not decode the whole sound");
        return;
    }
    if (DecodeWithVorbisfile(block) < whole) {
        BenchSupport::Fail(state, "vorbisfile did not decode the whole sound");
        return;
    }
    BenchSupport::Sample reader, floor;
    uint64_t shortRounds = 0, round = 0;
    for (auto _ : state)
        BenchSupport::TimeInTurn(
            reader, floor, [&] { shortRounds += DecodeThroughReader(block) < whole ? 1 : 0; },
            [&] { shortRounds += DecodeWithVorbisfile(block) < whole ? 1 : 0; }, round++);
    if (shortRounds > 0) {
        BenchSupport::Fail(state, "a round did not decode the whole sound");
        return;
    }
    BenchSupport::ReportRatio(state, reader, floor);
}
BENCHMARK(BM_OggReaderVsVorbisfile)->Unit(benchmark::kMillisecond);

} // namespace

VELKOR_BENCHMARK_MAIN();
