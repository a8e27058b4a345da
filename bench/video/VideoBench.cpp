// Cost of playing a video: decoding through VideoFile, the colour
// conversion into a 2048 x 1024 texture image and its upload into the
// texture on the real OpenGL device after every frame (as the video player
// does), against the floor that libtheora sets by decoding the same frames
// alone (Ogg framing from memory, theora_decode_packetin and
// theora_decode_YUVout) with a bare upload of a texture of that size
// through the same device after every frame. The video is 2 s of 1280 x
// 720 at 30 frames per second, generated at start.
//
// Counters: `fps` frames per second; on BM_PlayVsBareDecodeAndUpload
// `ratio_cpu` (the calling thread's processor time, the verdict) and
// `ratio_wall` are the time of decoding, conversion and upload over the
// floor's (goal: at most 1.2). BM_DecodeConvertVsBareDecode gives the same
// without either upload, argument 1 with the vectorised colour path, 0 with
// the plain one, 2 decoding alone. Every benchmark first checks that all
// frames decode and light the texture.
#include "engine/images/Image.h"
#include "engine/render/RenderResources.h"
#include "engine/render/RenderSystem_D3D8.h"
#include "engine/render/TextureImage.h"
#include "engine/render/TextureManager.h"
#include "engine/shaders/ShaderManager.h"
#include "game_tools/video/VideoConversion.h"
#include "game_tools/video/VideoFile.h"
#include "support/EngineStack.h"
#include "support/TempFolder.h"
#include "tools/video/VideoWriter.h"

#include "support/PairTimer.h"
#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>
#include <ogg/ogg.h>
#include <theora/theora.h>
#include <theora/theoradec.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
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
// the floor. `onFrame` runs after every decoded frame.
template <class OnFrame> uint32_t BareDecode(OnFrame&& onFrame)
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
                    onFrame();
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

uint32_t BareDecode()
{
    return BareDecode([] {});
}

// The texture a video plays into on the real OpenGL device, made as the
// video player makes it, and a bare device texture of the same size with
// the picture the floor uploads into it.
struct Upload {
    testsupport::TempFolder folder;
    testsupport::EngineStack stack;
    VelkorEngine::Texture2D* texture = nullptr;
    std::unique_ptr<platform::gfx::Texture> bare;
    std::vector<uint8_t> picture;
    uint32_t width = 0, height = 0;
    std::string error;

    Upload()
    {
        testsupport::EngineStackOptions options;
        options.folder = folder.Path();
        options.title = L"video";
        options.timers = false;
        if (!stack.Start(options)) {
            error = "no OpenGL device";
            return;
        }
        const GameTools::VideoTextureSize size = GameTools::ComputeVideoTextureSize(1280, 720);
        width = size.width;
        height = size.height;
        auto image = std::make_unique<VelkorEngine::Image>();
        image->Create(width, height, 32, true, 0, 5); // B, G, R, A
        texture = stack.shaders->GetTextureManager()->GetTextureFromImage("bench.ogv", std::move(image), false, false);
        platform::gfx::Device* device = stack.system->GetDevice();
        if (texture == nullptr || !texture->textureImage || !texture->textureImage->colorImage ||
            platform::gfx::Failed(
                device->CreateTexture(width, height, 1, platform::gfx::Format::A8R8G8B8, bare))) {
            error = "no texture to upload into";
            return;
        }
        picture.assign(std::size_t(width) * height * 4, 0x80);
    }

    // The video player's upload of its texture image.
    void Engine()
    {
        texture->textureImage->GenerateMipMaps();
        texture->Load();
    }
    // The floor: the picture's rows copied into the locked level.
    bool Bare()
    {
        platform::gfx::LockedRect rect;
        if (platform::gfx::Failed(bare->LockRect(0, rect)) || rect.bits == nullptr)
            return false;
        for (uint32_t y = 0; y < height; ++y)
            std::memcpy(static_cast<uint8_t*>(rect.bits) + std::size_t(y) * rect.pitch,
                        picture.data() + std::size_t(y) * width * 4, std::size_t(width) * 4);
        return !platform::gfx::Failed(bare->UnlockRect(0));
    }
};

Upload& Uploads()
{
    static Upload upload;
    return upload;
}

// Decodes, converts into the video texture's image and uploads it after
// every frame, as the video player does; answers the frame count.
uint32_t Play(Upload& upload)
{
    const std::string& bytes = Video();
    GameTools::VideoFile video("bench.ogv", VelkorEngine::FileBinary::FromMemory(L"bench.ogv", bytes.data(), bytes.size()),
                               nullptr);
    VelkorEngine::Image& image = *upload.texture->textureImage->colorImage;
    const GameTools::VideoTarget target{reinterpret_cast<uint32_t*>(image.Pixels()), image.width, image.height,
                                        image.width};
    video.Start();
    uint32_t frames = 0;
    while (video.DecodeFrame(true, 0.0)) {
        if (GameTools::ConvertOpaque(video.picture, video.codedWidth, video.codedHeight, target))
            ++frames;
        upload.Engine();
    }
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
    // clang-format off
    const char* fault = frames != VideoFrames || plainFrames != VideoFrames ? "frames were not decoded and converted"
                        : BareDecode() != VideoFrames                      ? "the bare decoder lost frames"
                        : lit < 1280 * 720 / 2                             ? "the texture was not lit"
                        : texture != plain ? "the vectorised and plain colour paths differ"
                                           : nullptr;
    // clang-format on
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

// Playing into the texture on the device against the bare decode with a
// bare upload of every frame, in turn within every iteration.
void BM_PlayVsBareDecodeAndUpload(benchmark::State& state)
{
    Upload& upload = Uploads();
    if (!upload.error.empty()) {
        BenchSupport::Fail(state, upload.error);
        return;
    }
    if (!WorkIsDone(state))
        return;
    // Before time counts: every frame reached the texture, and it is lit.
    bool bareOk = true;
    if (Play(upload) != VideoFrames ||
        BareDecode([&] { bareOk = upload.Bare() && bareOk; }) != VideoFrames || !bareOk) {
        BenchSupport::Fail(state, "frames were not decoded and uploaded");
        return;
    }
    const VelkorEngine::Image& image = *upload.texture->textureImage->colorImage;
    std::size_t lit = 0;
    for (std::size_t i = 0; i + 4 <= image.byteSize; i += 4)
        lit += (image.Pixels()[i] | image.Pixels()[i + 1] | image.Pixels()[i + 2]) != 0 ? 1 : 0;
    if (lit < 1280 * 720 / 2) {
        BenchSupport::Fail(state, "the texture was not lit");
        return;
    }
    BenchSupport::Sample ours, bare;
    uint64_t frames = 0, round = 0;
    for (auto _ : state)
        BenchSupport::TimeInTurn(
            ours, bare, [&] { frames += Play(upload); },
            [&] { frames += BareDecode([&] { bareOk = upload.Bare() && bareOk; }); }, round++);
    if (frames != uint64_t(state.iterations()) * VideoFrames * 2 || !bareOk) {
        BenchSupport::Fail(state, "frames were lost");
        return;
    }
    state.counters["fps"] = double(frames / 2) / (ours.wall > 0.0 ? ours.wall : 1.0);
    BenchSupport::ReportRatio(state, ours, bare);
}
BENCHMARK(BM_PlayVsBareDecodeAndUpload)->Iterations(6)->Unit(benchmark::kMillisecond);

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
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    testsupport::EngineStack::KeepVideo();
    Video(); // generated before anything is timed
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return BenchSupport::ExitStatus();
}
