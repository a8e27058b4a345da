// A frame of 2,000 textured, alpha-blended quads at 1366 x 768, drawn
// through the drawing device and through bare OpenGL calls (the floor), each
// frame read back so the driver's drawing is counted. Two scenes: a texture
// change on every quad (each sprite its own picture) and one texture for all.
// At the end the device's time is given as a ratio of the faster bare form:
// the calling thread's processor time (the verdict, goal at most 1.05) and
// wall time (goal at most 1.1). A control pair, two bare drawers in contexts
// of their own timed the same way, shows how far the machine alone moves
// such ratios. Before anything is timed every path must draw the same, lit
// picture.
//
// Runs headless: the program selects SDL's offscreen video driver itself.
#include "platform/gfx/GlBaseline.h"
#include "platform/gfx/GlDevice.h"
#include "platform/window/NativeWindow.h"

#include "support/BareGlWindow.h"
#include "support/PairTimer.h"
#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <utility>
#include <vector>

using namespace platform::gfx;

namespace {

constexpr uint32_t kWidth = 1366;
constexpr uint32_t kHeight = 768;
constexpr uint32_t kQuads = 2000;
constexpr uint32_t kTextures = 8;
constexpr uint32_t kTextureSide = 64;
constexpr uint32_t kClearColor = 0xFF203040;

struct DeviceVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(DeviceVertex) == 36);

// Texels of picture `k`: a soft-edged disc over a pattern, alpha fading out.
std::vector<uint8_t> TexturePixels(uint32_t k)
{
    std::vector<uint8_t> bgra(size_t(kTextureSide) * kTextureSide * 4);
    const float centre = float(kTextureSide - 1) / 2.0f;
    for (uint32_t y = 0; y < kTextureSide; ++y)
        for (uint32_t x = 0; x < kTextureSide; ++x) {
            uint8_t* p = &bgra[(size_t(y) * kTextureSide + x) * 4];
            const float dx = float(x) - centre, dy = float(y) - centre;
            const float d = (dx * dx + dy * dy) / (centre * centre);
            p[0] = uint8_t((x * 4 + k * 30) & 255);
            p[1] = uint8_t((y * 4 + k * 50) & 255);
            p[2] = uint8_t(((x ^ y) * 8 + k * 70) & 255);
            p[3] = uint8_t(std::clamp(1.0f - d, 0.0f, 1.0f) * 255.0f);
        }
    return bgra;
}

// The quads of the scene: a fixed pseudo-random spread of sprites of 32 to
// 127 pixels. `run` quads in a row share a texture.
std::vector<BaselineQuad> SceneQuads(uint32_t run)
{
    std::vector<BaselineQuad> quads(kQuads);
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (uint32_t i = 0; i < kQuads; ++i) {
        BaselineQuad& q = quads[i];
        const float w = float(32 + next() % 96), h = float(32 + next() % 96);
        q.x0 = float(next() % (kWidth - 32)) - 0.5f;
        q.y0 = float(next() % (kHeight - 32)) - 0.5f;
        q.x1 = q.x0 + w;
        q.y1 = q.y0 + h;
        q.u0 = q.v0 = 0;
        q.u1 = q.v1 = 1;
        q.color = (0x80u + next() % 0x80u) << 24 | (next() & 0xFFFFFFu) | 0x404040u;
        q.texture = (i / run) % kTextures;
    }
    return quads;
}

// Everything the runs share, made once: a window, device and textures for
// the device, and two bare drawers (the floor and the control's second
// drawer), each in its own window with its own textures.
struct Bench {
    std::unique_ptr<platform::window::NativeWindow> deviceWindow;
    std::unique_ptr<Device> device;
    std::vector<std::unique_ptr<Texture>> deviceTextures;
    testsupport::BareGlWindow bare, control;
    GlBaseline* baseline = nullptr;
    FrameCapture frame;
    std::string error;

    Bench()
    {
        try {
            deviceWindow = std::make_unique<platform::window::NativeWindow>("device", kWidth, kHeight);
        } catch (const std::exception& e) {
            error = e.what();
            return;
        }
        Result result = Result::Ok;
        device = CreateGlDevice(deviceWindow->NativeHandle(), {kWidth, kHeight, true, false}, result);
        if (!device || !bare.Open("baseline", kWidth, kHeight) || !control.Open("control", kWidth, kHeight)) {
            error = "no OpenGL context";
            return;
        }
        baseline = bare.baseline.get();
        for (uint32_t k = 0; k < kTextures; ++k) {
            const std::vector<uint8_t> pixels = TexturePixels(k);
            uint32_t index = 0;
            std::unique_ptr<Texture> texture;
            LockedRect rect;
            if (!baseline->AddTexture(kTextureSide, kTextureSide, pixels, index) ||
                !control.baseline->AddTexture(kTextureSide, kTextureSide, pixels, index) ||
                Failed(device->CreateTexture(kTextureSide, kTextureSide, 1, Format::A8R8G8B8, texture)) ||
                Failed(texture->LockRect(0, rect))) {
                error = "texture creation failed";
                return;
            }
            for (uint32_t y = 0; y < kTextureSide; ++y)
                std::copy_n(&pixels[size_t(y) * kTextureSide * 4], kTextureSide * 4,
                            static_cast<uint8_t*>(rect.bits) + size_t(y) * size_t(rect.pitch));
            if (Failed(texture->UnlockRect(0))) {
                error = "texture upload failed";
                return;
            }
            deviceTextures.push_back(std::move(texture));
        }
        SetDeviceStates();
    }

    // The states a sprite renderer sets: screen projection, no lighting or
    // depth, source-alpha blending, texture colour and alpha times the
    // vertex colour, linear filtering, clamped addressing.
    void SetDeviceStates()
    {
        Matrix p;
        p(0, 0) = 2.0f / float(kWidth);
        p(1, 1) = -2.0f / float(kHeight);
        p(3, 0) = -1.0f;
        p(3, 1) = 1.0f;
        device->SetTransform(TransformType::Projection, p);
        device->SetRenderState(RenderState::Lighting, 0);
        device->SetRenderState(RenderState::ZEnable, 0);
        device->SetRenderState(RenderState::CullMode, uint32_t(Cull::None));
        device->SetRenderState(RenderState::AlphaBlendEnable, 1);
        device->SetRenderState(RenderState::SrcBlend, uint32_t(Blend::SrcAlpha));
        device->SetRenderState(RenderState::DestBlend, uint32_t(Blend::InvSrcAlpha));
        device->SetTextureStageState(0, TextureStageState::ColorOp, uint32_t(TextureOp::Modulate));
        device->SetTextureStageState(0, TextureStageState::AlphaOp, uint32_t(TextureOp::Modulate));
        device->SetTextureStageState(0, TextureStageState::AlphaArg2, uint32_t(TextureArg::Current));
        device->SetTextureStageState(0, TextureStageState::MinFilter, uint32_t(TextureFilter::Linear));
        device->SetTextureStageState(0, TextureStageState::MagFilter, uint32_t(TextureFilter::Linear));
        device->SetTextureStageState(0, TextureStageState::AddressU, uint32_t(TextureAddress::Clamp));
        device->SetTextureStageState(0, TextureStageState::AddressV, uint32_t(TextureAddress::Clamp));
        device->SetVertexLayout(VertexLayout::PositionNormalColorTex);
    }

    static std::vector<DeviceVertex> DeviceVertices(const std::vector<BaselineQuad>& quads)
    {
        std::vector<DeviceVertex> v(quads.size() * 4);
        for (size_t i = 0; i < quads.size(); ++i) {
            const BaselineQuad& q = quads[i];
            v[i * 4 + 0] = {q.x0, q.y0, 0, 0, 0, -1, q.color, q.u0, q.v0};
            v[i * 4 + 1] = {q.x1, q.y0, 0, 0, 0, -1, q.color, q.u1, q.v0};
            v[i * 4 + 2] = {q.x0, q.y1, 0, 0, 0, -1, q.color, q.u0, q.v1};
            v[i * 4 + 3] = {q.x1, q.y1, 0, 0, 0, -1, q.color, q.u1, q.v1};
        }
        return v;
    }

    // One frame as the engine's renderer sends it: each quad with its
    // texture set and drawn as two indexed triangles from memory.
    bool DeviceFrame(const std::vector<BaselineQuad>& quads, const std::vector<DeviceVertex>& vertices)
    {
        static const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        bool ok = !Failed(device->Clear(ClearTarget, kClearColor, 1.0f, 0)) && !Failed(device->BeginScene());
        for (size_t i = 0; ok && i < quads.size(); ++i) {
            ok = !Failed(device->SetTexture(0, deviceTextures[quads[i].texture].get())) &&
                 !Failed(device->DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 4, 2, indices,
                                                        IndexFormat::Index16, &vertices[i * 4],
                                                        sizeof(DeviceVertex)));
        }
        ok = !Failed(device->EndScene()) && ok;
        return !Failed(device->ReadBackBuffer(frame)) && ok;
    }
};

Bench& Shared()
{
    static Bench bench;
    return bench;
}

void DeviceQuads(benchmark::State& state, uint32_t run)
{
    Bench& b = Shared();
    if (!b.error.empty()) {
        BenchSupport::Fail(state, b.error);
        return;
    }
    const std::vector<BaselineQuad> quads = SceneQuads(run);
    const std::vector<DeviceVertex> vertices = Bench::DeviceVertices(quads);
    for (auto _ : state)
        if (!b.DeviceFrame(quads, vertices)) {
            BenchSupport::Fail(state, "device draw failed");
            break;
        }
}

void BareQuads(benchmark::State& state, uint32_t run, BaselineMode mode)
{
    Bench& b = Shared();
    if (!b.error.empty()) {
        BenchSupport::Fail(state, b.error);
        return;
    }
    const std::vector<BaselineQuad> quads = SceneQuads(run);
    for (auto _ : state)
        if (!b.baseline->DrawFrame(quads, kClearColor, mode, b.frame)) {
            BenchSupport::Fail(state, "bare draw failed");
            break;
        }
}

// The page faults the calling thread takes during a span of work: the
// driver touching memory the process had given back. Summed over spans.
struct Faults {
    double count = 0;
    template <class Work>
    void During(Work&& work)
    {
        rusage before{}, after{};
        getrusage(RUSAGE_THREAD, &before);
        work();
        getrusage(RUSAGE_THREAD, &after);
        count += double(after.ru_minflt - before.ru_minflt);
    }
};

// Two frame drawers in turn in every iteration (the order alternating), so
// both see the same machine: `ratio_cpu` (calling thread, the verdict) and
// `ratio_wall` of the first over the second. Each side's span ends with its
// frame read back, which waits for that context's drawing alone, so neither
// side's rasteriser work runs into the other's span. An untimed frame of each
// side comes first, so that both start from a driver that has drawn this
// scene. `faults_subject` and `faults_floor` count the calling thread's page
// faults per frame: they should be near zero and alike on both sides (see
// main).
template <class Subject, class Floor>
void InTurn(benchmark::State& state, Subject&& subjectFrame, Floor&& floorFrame)
{
    bool ok = subjectFrame() && floorFrame();
    BenchSupport::Sample subject, floor;
    Faults subjectFaults, floorFaults;
    uint64_t round = 0;
    for (auto _ : state)
        BenchSupport::TimeInTurn(
            subject, floor, [&] { subjectFaults.During([&] { ok = subjectFrame() && ok; }); },
            [&] { floorFaults.During([&] { ok = floorFrame() && ok; }); }, round++);
    if (!ok)
        BenchSupport::Fail(state, "a frame failed");
    BenchSupport::ReportRatio(state, subject, floor);
    const double frames = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["faults_subject"] = subjectFaults.count / frames;
    state.counters["faults_floor"] = floorFaults.count / frames;
}

// The device against the bare client-array loop.
void Interleaved(benchmark::State& state, uint32_t run)
{
    Bench& b = Shared();
    if (!b.error.empty()) {
        BenchSupport::Fail(state, b.error);
        return;
    }
    const std::vector<BaselineQuad> quads = SceneQuads(run);
    const std::vector<DeviceVertex> vertices = Bench::DeviceVertices(quads);
    InTurn(
        state, [&] { return b.DeviceFrame(quads, vertices); },
        [&] { return b.baseline->DrawFrame(quads, kClearColor, BaselineMode::ClientArrays, b.frame); });
}

// The control: the same bare loop in a context of its own against the bare
// loop, timed as above. Its ratios would be 1 on an idle machine; their
// spread over the rounds is what the machine alone does to the ratios above.
void BareAgainstBare(benchmark::State& state, uint32_t run)
{
    Bench& b = Shared();
    if (!b.error.empty()) {
        BenchSupport::Fail(state, b.error);
        return;
    }
    const std::vector<BaselineQuad> quads = SceneQuads(run);
    InTurn(
        state, [&] { return b.control.baseline->DrawFrame(quads, kClearColor, BaselineMode::ClientArrays, b.frame); },
        [&] { return b.baseline->DrawFrame(quads, kClearColor, BaselineMode::ClientArrays, b.frame); });
}

// The fixed part of every frame above: a clear and the read-back.
void BareClearAndReadBack(benchmark::State& state)
{
    Bench& b = Shared();
    if (!b.error.empty()) {
        BenchSupport::Fail(state, b.error);
        return;
    }
    const std::vector<BaselineQuad> none;
    for (auto _ : state)
        b.baseline->DrawFrame(none, kClearColor, BaselineMode::ClientArrays, b.frame);
}

// Both paths must draw the same picture, or the comparison means nothing.
bool SamePicture(uint32_t run, std::string& why)
{
    Bench& b = Shared();
    if (!b.error.empty()) {
        why = b.error;
        return false;
    }
    const std::vector<BaselineQuad> quads = SceneQuads(run);
    if (!b.DeviceFrame(quads, Bench::DeviceVertices(quads))) {
        why = "device draw failed";
        return false;
    }
    const FrameCapture fromDevice = b.frame;
    size_t lit = 0;
    for (size_t i = 0; i < fromDevice.rgba.size(); i += 4)
        lit += (fromDevice.rgba[i] != ((kClearColor >> 16) & 0xFF) || fromDevice.rgba[i + 1] != ((kClearColor >> 8) & 0xFF) ||
                fromDevice.rgba[i + 2] != (kClearColor & 0xFF))
                   ? 1
                   : 0; // differs from the clear colour

    if (lit < fromDevice.rgba.size() / 4 / 10) {
        why = "the device's frame is not lit: nothing was drawn";
        return false;
    }
    const std::pair<GlBaseline*, BaselineMode> drawers[] = {{b.baseline, BaselineMode::Immediate},
                                                            {b.baseline, BaselineMode::ClientArrays},
                                                            {b.control.baseline.get(), BaselineMode::ClientArrays}};
    for (const auto& [drawer, mode] : drawers) {
        FrameCapture bare;
        if (!drawer->DrawFrame(quads, kClearColor, mode, bare) || bare.rgba.size() != fromDevice.rgba.size()) {
            why = "bare draw failed";
            return false;
        }
        size_t off = 0;
        for (size_t i = 0; i < bare.rgba.size(); i += 4)
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(int(bare.rgba[i + c]) - int(fromDevice.rgba[i + c])) > 4) {
                    ++off;
                    break;
                }
        if (off > bare.rgba.size() / 4 / 1000) {
            why = std::to_string(off) + " pixels differ between the device and the bare drawer";
            return false;
        }
    }
    return true;
}

// Shows the runs as usual and keeps each one's time per frame.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        // With repetitions the fastest repetition stands for the run (the
        // others mostly measure what else the machine was doing); otherwise
        // the single run does.
        for (const Run& run : reports) {
            if (run.error_occurred)
                continue;
            const Times t{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
                fastest[run.run_name.str()] = t;
            else if (run.run_type == Run::RT_Iteration)
                times[run.run_name.str()] = t;
        }
    }
    // Wall time, and the processor time of the calling thread alone (the
    // device's own work and the driver's front end, without the driver's
    // rasteriser threads).
    struct Times {
        double real = 0, cpu = 0;
    };
    Times Time(const std::string& name) const
    {
        if (auto it = fastest.find(name); it != fastest.end())
            return it->second;
        auto it = times.find(name);
        return it == times.end() ? Times{} : it->second;
    }

private:
    std::map<std::string, Times> times, fastest;
};

double Fastest(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

double Slowest(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}

void Configure(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Fastest)->ComputeStatistics("max", Slowest);
}

struct Scene {
    const char* name;
    uint32_t run;
};
constexpr Scene kScenes[] = {{"texture_per_quad", 1}, {"one_texture", kQuads}};

void* volatile gHeapSink = nullptr; // keeps the blocks below from being optimised away

// Grows the heap by `bytes` in blocks small enough to come from it (not
// mapped one by one), touches every page, and frees the blocks again.
void PrefaultHeap(size_t bytes)
{
    constexpr size_t kBlock = 31u << 20; // below the mapping threshold set in main
    std::vector<void*> blocks;
    for (size_t done = 0; done < bytes; done += kBlock) {
        void* block = std::malloc(kBlock);
        if (!block)
            break;
        std::memset(block, 1, kBlock);
        gHeapSink = block;
        blocks.push_back(block);
    }
    for (void* block : blocks)
        std::free(block);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The software rasteriser allocates its binning memory for a frame as the
    // draws come (with a texture change on every quad, megabytes of it) and
    // frees it when the frame is done. By default the allocator hands such
    // memory back to the system once the top of the heap is free, and so
    // whether the next frame pays thousands of page faults to take it back
    // depends on where the other context's memory happens to lie: the faults
    // (and the shootdowns of a many-threaded process giving memory back)
    // landed on one side or the other from round to round, swinging the
    // ratio between a third and five times. Kept in the process, the memory
    // is reused by both sides alike and each side's time is its own work.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // The two contexts' memory interleaves in the heap, which grows for the
    // first rounds; so that no timed span pays for that growth, the heap is
    // grown and touched once up front (well above what both contexts use)
    // and handed back to the allocator, which keeps it.
    PrefaultHeap(512u << 20);
    platform::window::KeepVideoLoaded();

    for (const Scene& scene : kScenes) {
        const std::string suffix = std::string("/") + scene.name;
        const uint32_t run = scene.run;
        benchmark::RegisterBenchmark(("Device" + suffix).c_str(), DeviceQuads, run)
            ->Apply(Configure);
        benchmark::RegisterBenchmark(("BareImmediate" + suffix).c_str(), BareQuads, run, BaselineMode::Immediate)
            ->Apply(Configure);
        benchmark::RegisterBenchmark(("BareArrays" + suffix).c_str(), BareQuads, run, BaselineMode::ClientArrays)
            ->Apply(Configure);
        benchmark::RegisterBenchmark(("Interleaved" + suffix).c_str(), Interleaved, run)
            ->Apply(Configure)
            ->Iterations(10); // an even count, so each side runs first equally often
        benchmark::RegisterBenchmark(("BareAgainstBare" + suffix).c_str(), BareAgainstBare, run)
            ->Apply(Configure)
            ->Iterations(10);
    }
    benchmark::RegisterBenchmark("BareClearAndReadBack", BareClearAndReadBack)
        ->Apply(Configure);

    // The driver draws on every core, so whatever else the machine does shows
    // in the times: by default each run is repeated, the repetitions of all
    // runs interleaved, and the fastest kept. Options given on the command
    // line come later and win.
    std::vector<char*> args(argv, argv + argc);
    static char repetitions[] = "--benchmark_repetitions=10";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + (argc > 0 ? 1 : 0), {repetitions, interleave, aggregates});
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    // Twice over, so that what one frame leaves behind in either context
    // shows in the next.
    for (int pass = 0; pass < 2; ++pass)
        for (const Scene& scene : kScenes) {
            std::string why;
            if (!SamePicture(scene.run, why)) {
                std::fprintf(stderr, "%s: %s\n", scene.name, why.c_str());
                return 1;
            }
        }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double fixed = reporter.Time("BareClearAndReadBack/real_time").real;
    for (const Scene& scene : kScenes) {
        const std::string suffix = std::string("/") + scene.name + "/real_time";
        const auto device = reporter.Time("Device" + suffix);
        const auto immediate = reporter.Time("BareImmediate" + suffix), arrays = reporter.Time("BareArrays" + suffix);
        if (device.real <= 0 || immediate.real <= 0 || arrays.real <= 0)
            continue;
        const auto& floor = immediate.real < arrays.real ? immediate : arrays;
        std::printf("%s: device / bare GL wall time = %.2f (goal at most 1.10)", scene.name, device.real / floor.real);
        if (fixed > 0 && floor.real > fixed)
            std::printf(", drawing only (without clear and read-back) %.2f",
                        (device.real - fixed) / (floor.real - fixed));
        if (floor.cpu > 0)
            std::printf(", calling thread's processor time %.2f (goal at most 1.05)", device.cpu / floor.cpu);
        std::printf("\n");
    }
    benchmark::Shutdown();
    return BenchSupport::ExitStatus();
}
