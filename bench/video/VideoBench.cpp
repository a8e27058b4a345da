// Cost of playing a video: decoding through VideoFile plus the colour
// conversion into a 2048 x 1024 texture image, against the floor that
// libtheora sets by decoding the same frames alone (Ogg framing from memory,
// th_decode_packetin and th_decode_ycbcr_out). The video is 2 s of 1280 x 720
// at 30 frames per second, generated at start.
//
// Counters: `fps` frames per second; on BM_DecodeConvertVsBareDecode
// `ratio_cpu` (the verdict) and `ratio_wall` are the time of decode +
// conversion over the bare decode of the same frames (goal: at most 1.2),
// argument 1 with the vectorised colour path, 0 with the plain one. Every
// benchmark first checks that all frames decode and light the texture.
#include "game_tools/video/VideoConversion.h"
#include "game_tools/video/VideoFile.h"
#include "tools/video/VideoWriter.h"

#include "support/PairTimer.h"
#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>
#include <ogg/ogg.h>
#include <theora/theora.h>
#include <theora/theoradec.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string& Video()
{
    static const std::string bytes = [] {
        tools::video::VideoOptions options;
        options.width = 1280;
        options.height = 720;
        options.fpsNumerator = 30;
        options.frames = 60;
        options.keyFrameInterval = 30;
        options.quality = 40;
        return tools::video::EncodeTheora(options, tools::video::PatternFrame).bytes;
    }();
    return bytes;
}

// Decodes and converts every frame (only decodes without `convert`);
// answers the frame count.
uint32_t DecodeAndConvert(std::vector<uint32_t>& texture, bool convert = true)
{
    const std::string& bytes = Video();
    GameTools::VideoFile video("bench.ogv", VelkorEngine::FileBinary::FromMemory(L"bench.ogv", bytes.data(), bytes.size()),
                               nullptr);
    const GameTools::VideoTextureSize size = GameTools::ComputeVideoTextureSize(video.codedWidth, video.codedHeight);
    texture.resize(std::size_t(size.width) * size.height);
    const GameTools::VideoTarget target{texture.data(), size.width, size.height, size.width};
    video.Start();
    uint32_t frames = 0;
    while (video.DecodeFrame(true, 0.0)) {
        if (!convert)
            frames += video.picture.HasRows() ? 1 : 0;
        else if (GameTools::ConvertOpaque(video.picture, video.codedWidth, video.codedHeight, target))
            ++frames;
    }
    benchmark::DoNotOptimize(texture.data());
    return frames;
}

// The decoder alone over the same bytes, through the decoder interface that
// VideoFile uses (libtheora's separate header, state and picture records):
// the floor.
uint32_t BareDecode()
{
    const std::string& bytes = Video();
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_stream_state stream;
    bool streamReady = false;
    theora_info info;
    theora_comment comment;
    theora_info_init(&info);
    theora_comment_init(&comment);
    theora_state decoder;
    bool decoderReady = false;
    std::size_t position = 0;
    uint32_t frames = 0;
    int headers = 0;
    ogg_page page;
    ogg_packet packet;
    for (;;) {
        if (streamReady && ogg_stream_packetout(&stream, &packet) == 1) {
            if (headers < 3) {
                if (theora_decode_header(&info, &comment, &packet) == 0)
                    ++headers;
                if (headers == 3)
                    decoderReady = theora_decode_init(&decoder, &info) == 0;
                continue;
            }
            if (decoderReady && theora_decode_packetin(&decoder, &packet) >= 0) {
                yuv_buffer buffer;
                if (theora_decode_YUVout(&decoder, &buffer) == 0) {
                    benchmark::DoNotOptimize(buffer.y);
                    ++frames;
                }
            }
            continue;
        }
        if (ogg_sync_pageout(&sync, &page) == 1) {
            if (!streamReady) {
                ogg_stream_init(&stream, ogg_page_serialno(&page));
                streamReady = true;
            }
            ogg_stream_pagein(&stream, &page);
            continue;
        }
        if (position >= bytes.size())
            break;
        const std::size_t chunk = std::min<std::size_t>(16384, bytes.size() - position);
        std::memcpy(ogg_sync_buffer(&sync, long(chunk)), bytes.data() + position, chunk);
        ogg_sync_wrote(&sync, long(chunk));
        position += chunk;
    }
    if (decoderReady)
        theora_clear(&decoder);
    theora_comment_clear(&comment);
    theora_info_clear(&info);
    if (streamReady)
        ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return frames;
}

// The same through libtheora's newer decoder interface, for information
// (the two interfaces come from different builds of the decoder).
uint32_t BareDecodeNewInterface()
{
    const std::string& bytes = Video();
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_stream_state stream;
    bool streamReady = false;
    th_info info;
    th_comment comment;
    th_info_init(&info);
    th_comment_init(&comment);
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    std::size_t position = 0;
    uint32_t frames = 0;
    int headers = 0;
    ogg_page page;
    ogg_packet packet;
    for (;;) {
        if (streamReady && ogg_stream_packetout(&stream, &packet) == 1) {
            if (headers < 3) {
                if (th_decode_headerin(&info, &comment, &setup, &packet) > 0)
                    ++headers;
                if (headers == 3)
                    decoder = th_decode_alloc(&info, setup);
                continue;
            }
            if (th_decode_packetin(decoder, &packet, nullptr) >= 0) {
                th_ycbcr_buffer buffer;
                th_decode_ycbcr_out(decoder, buffer);
                benchmark::DoNotOptimize(buffer[0].data);
                ++frames;
            }
            continue;
        }
        if (ogg_sync_pageout(&sync, &page) == 1) {
            if (!streamReady) {
                ogg_stream_init(&stream, ogg_page_serialno(&page));
                streamReady = true;
            }
            ogg_stream_pagein(&stream, &page);
            continue;
        }
        if (position >= bytes.size())
            break;
        const std::size_t chunk = std::min<std::size_t>(16384, bytes.size() - position);
        std::memcpy(ogg_sync_buffer(&sync, long(chunk)), bytes.data() + position, chunk);
        ogg_sync_wrote(&sync, long(chunk));
        position += chunk;
    }
    if (decoder)
        th_decode_free(decoder);
    th_setup_free(setup);
    th_comment_clear(&comment);
    th_info_clear(&info);
    if (streamReady)
        ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return frames;
}

constexpr uint32_t VideoFrames = 60;

// Before anything is timed: every frame decodes both ways, the texture is lit
// (the pattern is not flat), and both colour paths give the same pixels.
bool WorkIsDone(benchmark::State& state)
{
    std::vector<uint32_t> texture, plain;
    GameTools::SetVectorConversion(false);
    const uint32_t plainFrames = DecodeAndConvert(plain);
    GameTools::SetVectorConversion(true);
    const uint32_t frames = DecodeAndConvert(texture);
    std::size_t lit = 0;
    for (uint32_t pixel : texture)
        lit += (pixel & 0x00FFFFFFu) != 0 ? 1 : 0;
    const char* fault = frames != VideoFrames || plainFrames != VideoFrames ? "frames were not decoded and converted"
                        : BareDecode() != VideoFrames                      ? "the bare decoder lost frames"
                        : lit < 1280 * 720 / 2                             ? "the texture was not lit"
                        : texture != plain ? "the vectorised and plain colour paths differ"
                                           : nullptr;
    if (fault)
        BenchSupport::Fail(state, fault);
    return fault == nullptr;
}

void BM_DecodeAndConvert(benchmark::State& state)
{
    if (!WorkIsDone(state))
        return;
    std::vector<uint32_t> texture;
    uint64_t frames = 0;
    for (auto _ : state)
        frames += DecodeAndConvert(texture);
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeAndConvert)->Unit(benchmark::kMillisecond);

void BM_BareDecode(benchmark::State& state)
{
    uint64_t frames = 0;
    for (auto _ : state)
        frames += BareDecode();
    if (frames != uint64_t(state.iterations()) * VideoFrames)
        BenchSupport::Fail(state, "the bare decoder lost frames");
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareDecode)->Unit(benchmark::kMillisecond);

void BM_BareDecodeNewInterface(benchmark::State& state)
{
    uint64_t frames = 0;
    for (auto _ : state)
        frames += BareDecodeNewInterface();
    if (frames != uint64_t(state.iterations()) * VideoFrames)
        BenchSupport::Fail(state, "the bare decoder lost frames");
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareDecodeNewInterface)->Unit(benchmark::kMillisecond);

// Both in turn in every iteration, so that the ratio sees the same machine
// state.
void BM_DecodeConvertVsBareDecode(benchmark::State& state)
{
    if (!WorkIsDone(state))
        return;
    GameTools::SetVectorConversion(state.range(0) == 1);
    const bool convert = state.range(0) != 2;
    std::vector<uint32_t> texture;
    BenchSupport::Sample ours, bare;
    uint64_t frames = 0;
    uint64_t round = 0;
    for (auto _ : state)
        BenchSupport::TimeInTurn(
            ours, bare, [&] { frames += DecodeAndConvert(texture, convert); }, [&] { frames += BareDecode(); },
            round++);
    GameTools::SetVectorConversion(true);
    if (frames != uint64_t(state.iterations()) * VideoFrames * 2)
        BenchSupport::Fail(state, "frames were lost");
    state.counters["fps"] = double(frames / 2) / (ours.wall > 0.0 ? ours.wall : 1.0);
    BenchSupport::ReportRatio(state, ours, bare);
}
// Argument 1: vectorised colour path; 0: plain path; 2: decoding through
// VideoFile alone, without conversion (what the decoding itself costs).
BENCHMARK(BM_DecodeConvertVsBareDecode)->Arg(1)->Arg(0)->Arg(2)->Iterations(6)->Unit(benchmark::kMillisecond);

// The conversion alone, of one decoded picture.
void BM_ConvertOnly(benchmark::State& state)
{
    const std::string& bytes = Video();
    GameTools::VideoFile video("bench.ogv", VelkorEngine::FileBinary::FromMemory(L"bench.ogv", bytes.data(), bytes.size()),
                               nullptr);
    video.Start();
    video.DecodeFrame(true, 0.0);
    const GameTools::VideoTextureSize size = GameTools::ComputeVideoTextureSize(video.codedWidth, video.codedHeight);
    std::vector<uint32_t> texture(std::size_t(size.width) * size.height);
    const GameTools::VideoTarget target{texture.data(), size.width, size.height, size.width};
    GameTools::SetVectorConversion(state.range(0) != 0);
    if (!video.picture.HasRows() ||
        !GameTools::ConvertOpaque(video.picture, video.codedWidth, video.codedHeight, target))
        BenchSupport::Fail(state, "no picture was decoded and converted");
    for (auto _ : state) {
        GameTools::ConvertOpaque(video.picture, video.codedWidth, video.codedHeight, target);
        benchmark::DoNotOptimize(texture.data());
    }
    GameTools::SetVectorConversion(true);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// Argument 1: the vectorised colour path; 0: the plain one.
BENCHMARK(BM_ConvertOnly)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    Video(); // generated before anything is timed
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return BenchSupport::ExitStatus();
}
