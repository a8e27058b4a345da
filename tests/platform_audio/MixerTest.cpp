// The mixer heard directly (no output device): sample-exact playback, pause,
// resume, restart, end detection, looping and overlapping sample plays.
#include "platform/audio/Audio.h"
#include "platform/os/Os.h"
#include "tools/audio/SoundWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace platform::audio;

namespace {

struct MemoryFile {
    std::string bytes;
    uint64_t position = 0;
    int closes = 0;
};

FileProcs MemoryProcs()
{
    FileProcs p;
    p.close = [](void* u) { ++static_cast<MemoryFile*>(u)->closes; };
    p.length = [](void* u) -> uint64_t { return static_cast<MemoryFile*>(u)->bytes.size(); };
    p.read = [](void* buffer, uint32_t length, void* u) -> uint32_t {
        auto* f = static_cast<MemoryFile*>(u);
        uint64_t n = std::min<uint64_t>(length, f->bytes.size() - f->position);
        std::memcpy(buffer, f->bytes.data() + f->position, n);
        f->position += n;
        return uint32_t(n);
    };
    p.seek = [](uint64_t offset, void* u) {
        auto* f = static_cast<MemoryFile*>(u);
        if (offset > f->bytes.size())
            return false;
        f->position = offset;
        return true;
    };
    return p;
}

std::vector<int16_t> Render(Mixer& mixer, uint32_t frames)
{
    std::vector<int16_t> out(std::size_t(frames) * 2);
    mixer.Render(out.data(), frames);
    return out;
}

// The left value of each rendered frame.
std::vector<int> Left(const std::vector<int16_t>& out)
{
    std::vector<int> left;
    for (std::size_t i = 0; i < out.size(); i += 2)
        left.push_back(out[i]);
    return left;
}

std::vector<int> Range(int from, int count)
{
    std::vector<int> v;
    for (int i = 0; i < count; ++i)
        v.push_back(from + i);
    return v;
}

class MixerTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { ASSERT_TRUE(mixer.Init(-1, 44100, Output::None)); }

    // A channel over a 16-bit stereo ramp of `frames` frames, as a stream or
    // as a sample channel by the test parameter.
    Handle Open(uint32_t frames, int start = 1)
    {
        file.bytes = tools::audio::MakeWav16(tools::audio::MakeRamp(frames, 2, start), 2, 44100);
        if (GetParam())
            return mixer.CreateStream(MemoryProcs(), &file, 0);
        Handle sample = mixer.LoadSample(file.bytes.data(), file.bytes.size(), 16, kFlagOverridePosition);
        return mixer.GetSampleChannel(sample);
    }

    Mixer mixer;
    MemoryFile file;
};

TEST_P(MixerTest, PlayPauseResumeRestartAndEndAreSampleExact)
{
    Handle ch = Open(5000);
    ASSERT_NE(ch, 0u);
    EXPECT_EQ(mixer.GetLength(ch), 5000u * 4);
    EXPECT_EQ(mixer.IsActive(ch), Activity::Stopped);
    EXPECT_EQ(Left(Render(mixer, 10)), std::vector<int>(10, 0)) << "nothing plays before Play";

    ASSERT_TRUE(mixer.Play(ch, true));
    EXPECT_EQ(Left(Render(mixer, 1000)), Range(1, 1000));
    EXPECT_EQ(mixer.GetPosition(ch), 1000u * 4);

    ASSERT_TRUE(mixer.Pause(ch));
    EXPECT_EQ(mixer.IsActive(ch), Activity::Paused);
    EXPECT_EQ(Left(Render(mixer, 300)), std::vector<int>(300, 0));
    EXPECT_EQ(mixer.GetPosition(ch), 1000u * 4);

    ASSERT_TRUE(mixer.Play(ch, false)); // resume
    mixer.Update();
    EXPECT_EQ(Left(Render(mixer, 500)), Range(1001, 500));

    ASSERT_TRUE(mixer.Play(ch, true)); // restart
    EXPECT_EQ(Left(Render(mixer, 5)), Range(1, 5));

    // Play to the very last frame: still playing one frame before, stopped
    // right after it.
    uint32_t left = 5000 - 5;
    while (left > 1) {
        mixer.Update();
        uint32_t n = std::min<uint32_t>(left - 1, 2000);
        auto out = Left(Render(mixer, n));
        EXPECT_EQ(out.back(), int(5000 - left + n));
        left -= n;
    }
    EXPECT_EQ(mixer.IsActive(ch), Activity::Playing);
    EXPECT_EQ(Left(Render(mixer, 3)), (std::vector<int>{5000, 0, 0}));
    EXPECT_EQ(mixer.IsActive(ch), Activity::Stopped);

    // A channel that had ended starts again from the beginning on resume.
    ASSERT_TRUE(mixer.Play(ch, false));
    EXPECT_EQ(Left(Render(mixer, 3)), Range(1, 3));
}

TEST_P(MixerTest, LoopWrapsAndVolumeScales)
{
    Handle ch = Open(100, 100);
    ASSERT_NE(ch, 0u);
    EXPECT_EQ(mixer.SetFlags(ch, kFlagLoop, kFlagLoop), kFlagLoop);
    ASSERT_TRUE(mixer.SetVolume(ch, 0.5f));
    ASSERT_TRUE(mixer.Play(ch, true));
    auto out = Left(Render(mixer, 250));
    for (int i = 0; i < 250; ++i)
        ASSERT_EQ(out[std::size_t(i)], std::lrint((100 + i % 100) * 0.5)) << "frame " << i;
    EXPECT_EQ(mixer.GetPosition(ch), 50u * 4);
    EXPECT_EQ(mixer.IsActive(ch), Activity::Playing);

    // Loop off: the current pass is the last.
    mixer.SetFlags(ch, 0, kFlagLoop);
    mixer.Update();
    out = Left(Render(mixer, 60));
    EXPECT_EQ(out[49], std::lrint(199 * 0.5));
    EXPECT_EQ(out[50], 0);
    EXPECT_EQ(mixer.IsActive(ch), Activity::Stopped);
}

TEST_P(MixerTest, PositionsMoveAndConvert)
{
    Handle ch = Open(44100);
    ASSERT_NE(ch, 0u);
    EXPECT_DOUBLE_EQ(mixer.BytesToSeconds(ch, 44100 * 4), 1.0);
    EXPECT_EQ(mixer.SecondsToBytes(ch, 0.5), 22050u * 4);
    ASSERT_TRUE(mixer.SetPosition(ch, 22050 * 4));
    ASSERT_TRUE(mixer.Play(ch, false));
    EXPECT_EQ(Left(Render(mixer, 2)), Range(int16_t(22051), 2));
    EXPECT_FALSE(mixer.SetPosition(ch, 44101 * 4)) << "past the end";
}

INSTANTIATE_TEST_SUITE_P(StreamAndSample, MixerTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Stream" : "Sample"; });

TEST(MixerSamples, SixteenOverlappingPlaysThenOverride)
{
    Mixer mixer;
    ASSERT_TRUE(mixer.Init(-1, 44100, Output::None));
    auto bytes = tools::audio::MakeWav16(tools::audio::MakeRamp(1000, 1, 1), 1, 44100);
    Handle sample = mixer.LoadSample(bytes.data(), bytes.size(), 16, kFlagOverridePosition);
    ASSERT_NE(sample, 0u);

    // Sixteen plays started 10 frames apart all sound together.
    std::vector<Handle> channels;
    for (int k = 0; k < 16; ++k) {
        Handle ch = mixer.GetSampleChannel(sample);
        ASSERT_NE(ch, 0u);
        ASSERT_TRUE(mixer.Play(ch, true));
        channels.push_back(ch);
        Render(mixer, 10);
    }
    // Frame sum now: play k has played 10 * (16 - k) frames.
    int expected = 0;
    for (int k = 0; k < 16; ++k)
        expected += 10 * (16 - k) + 1;
    EXPECT_EQ(Render(mixer, 1)[0], expected);

    // A seventeenth play takes over the one furthest along (the first).
    Handle extra = mixer.GetSampleChannel(sample);
    ASSERT_NE(extra, 0u);
    EXPECT_EQ(mixer.IsActive(channels[0]), Activity::Stopped) << "the old handle is gone";
    EXPECT_EQ(mixer.GetPosition(channels[0]), ~uint64_t(0));
    EXPECT_EQ(mixer.ChannelCount(), 16u);

    // Without the override flag a busy sample gives no channel.
    Handle plain = mixer.LoadSample(bytes.data(), bytes.size(), 1, 0);
    Handle first = mixer.GetSampleChannel(plain);
    ASSERT_TRUE(mixer.Play(first, true));
    EXPECT_EQ(mixer.GetSampleChannel(plain), 0u);
    mixer.Stop(first);
    EXPECT_NE(mixer.GetSampleChannel(plain), 0u) << "a stopped play is reused";

    EXPECT_TRUE(mixer.FreeSample(sample));
    EXPECT_EQ(mixer.IsActive(extra), Activity::Stopped);
}

TEST(MixerStreams, OggVorbisStreamDecodesToItsLengthAndEnds)
{
    Mixer mixer;
    ASSERT_TRUE(mixer.Init(-1, 44100, Output::None, 0.2f));
    MemoryFile file;
    auto tone = tools::audio::MakeTone(440, 0.5, 22050, 1);
    file.bytes = tools::audio::EncodeOggVorbis(tone, 1, 22050);
    ASSERT_FALSE(file.bytes.empty());
    Handle ch = mixer.CreateStream(MemoryProcs(), &file, 0);
    ASSERT_NE(ch, 0u);
    EXPECT_EQ(mixer.GetLength(ch), tone.size() * 2);
    ASSERT_TRUE(mixer.Play(ch, true));
    // 22050 Hz is resampled to 44100: 0.5 s of source is 22050 output frames.
    double peak = 0;
    for (int i = 0; i < 22; ++i) {
        mixer.Update();
        for (int16_t v : Render(mixer, 1000))
            peak = std::max(peak, double(std::abs(v)));
    }
    EXPECT_GT(peak, 10000.0);
    EXPECT_EQ(mixer.IsActive(ch), Activity::Playing);
    mixer.Update();
    Render(mixer, 100);
    EXPECT_EQ(mixer.IsActive(ch), Activity::Stopped);
    EXPECT_TRUE(mixer.FreeStream(ch));
    EXPECT_EQ(file.closes, 1);
}

TEST(MixerStreams, UnreadableDataGivesNoStreamAndClosesTheFile)
{
    Mixer mixer;
    ASSERT_TRUE(mixer.Init(-1, 44100, Output::None));
    const std::string cases[] = {
        "",
        "not a sound at all",
        tools::audio::WavBuilder().Format(3, 1, 44100, 32).Data(std::string(8, 'x')).Build(),
        tools::audio::WavBuilder().Format(1, 6, 44100, 16).Data(std::string(24, 'x')).Build(),
        tools::audio::WavBuilder().Data(std::string(8, 'x')).Build(), // no format
    };
    for (const std::string& bytes : cases) {
        MemoryFile file;
        file.bytes = bytes;
        EXPECT_EQ(mixer.CreateStream(MemoryProcs(), &file, 0), 0u);
        EXPECT_EQ(file.closes, 1);
        EXPECT_EQ(mixer.LoadSample(bytes.data(), bytes.size(), 4, 0), 0u);
    }
}

TEST(MixerStreams, WavWithOddChunkAndShortDataPlaysWhatIsThere)
{
    Mixer mixer;
    ASSERT_TRUE(mixer.Init(-1, 44100, Output::None));
    auto ramp = tools::audio::MakeRamp(10, 1, 7);
    std::string bytes =
        tools::audio::WavBuilder().Format(1, 1, 44100, 16).Chunk("note", "odd").Data16(ramp).Build();
    // Claim more data than the file holds.
    bytes[bytes.size() - 20 - 4] = char(0xFF);
    Handle sample = mixer.LoadSample(bytes.data(), bytes.size(), 1, 0);
    Handle ch = mixer.GetSampleChannel(sample);
    ASSERT_NE(ch, 0u);
    EXPECT_EQ(mixer.GetLength(ch), 10u * 2);
    mixer.Play(ch, true);
    EXPECT_EQ(Left(Render(mixer, 11)), (std::vector<int>{7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0}));
}

} // namespace

namespace {

// Through SDL's output (the dummy driver in tests): the device callback mixes
// while the main thread decodes; starting and freeing are clean.
// Paced by the program's clock, a channel advances by what the clock says
// has passed at each Update, however long the real time was, and ends at the
// same Update on every run; a device asked for while pacing is on is paced
// the same way and opens no device.
TEST(MixerClock, PlaybackFollowsTheProgramsClock)
{
    uint64_t micros = 5'000'000;
    platform::os::SetMonotonicClock([&micros] { return micros; });
    struct Restore {
        ~Restore()
        {
            platform::os::SetMonotonicClock(nullptr);
            PaceDeviceOutputByClock(false);
        }
    } restore;
    for (Output output : {Output::Clock, Output::Device}) {
        PaceDeviceOutputByClock(output == Output::Device);
        MemoryFile file; // outlives the mixer, which closes it
        Mixer mixer;
        ASSERT_TRUE(mixer.Init(-1, 44100, output));
        file.bytes = tools::audio::MakeWav16(tools::audio::MakeRamp(4411, 2, 1), 2, 44100);
        Handle ch = mixer.CreateStream(MemoryProcs(), &file, 0);
        ASSERT_NE(ch, 0u);
        ASSERT_TRUE(mixer.Play(ch, true));
        mixer.Update();
        EXPECT_EQ(mixer.GetPosition(ch), 0u) << "no time has passed";
        // 1/60 s a frame: 735 frames each, with the fraction carried over.
        for (int frame = 0; frame < 5; ++frame) {
            micros += 16'667;
            mixer.Update();
        }
        EXPECT_EQ(mixer.GetPosition(ch), 3675u * 4);
        EXPECT_EQ(mixer.IsActive(ch), Activity::Playing);
        micros += 16'667;
        mixer.Update();
        EXPECT_EQ(mixer.IsActive(ch), Activity::Playing) << "4,410 of 4,411 frames played";
        micros += 16'667;
        mixer.Update();
        EXPECT_EQ(mixer.IsActive(ch), Activity::Stopped);
        // A jump of an hour mixes one stream buffer's worth, not an hour.
        ASSERT_TRUE(mixer.Play(ch, true));
        micros += 3'600'000'000ull;
        mixer.Update();
        EXPECT_EQ(mixer.IsActive(ch), Activity::Stopped);
    }
}

TEST(MixerDevice, PlaysThroughTheOutputDeviceAndFreesCleanly)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0); // headless unless told otherwise
    Mixer mixer;
    if (!mixer.Init(-1, 44100, Output::Device))
        GTEST_SKIP() << "no audio device here";
    EXPECT_FALSE(mixer.Init(-1, 44100, Output::None)) << "already running";
    MemoryFile file;
    file.bytes = tools::audio::MakeWav16(tools::audio::MakeTone(440, 0.2, 44100, 2), 2, 44100);
    Handle ch = mixer.CreateStream(MemoryProcs(), &file, kFlagLoop);
    ASSERT_NE(ch, 0u);
    ASSERT_TRUE(mixer.Play(ch, true));
    for (int i = 0; i < 5; ++i)
        mixer.Update();
    mixer.Free();
    EXPECT_FALSE(mixer.IsInitialised());
    EXPECT_EQ(file.closes, 1);
    EXPECT_EQ(mixer.ChannelCount(), 0u);
}

} // namespace
