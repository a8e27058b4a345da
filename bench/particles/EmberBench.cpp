// The particle library's costs against the floors its work sits on:
// - loading a 2 MiB effect with embedded PNG frames (read and decode) against
//   copying the same bytes and decoding the same frames with libpng (goal:
//   at most 1.3 times);
// - TGA, DDS and PSD decoding against a plain copy of the decoded pixels;
// - simulating and drawing 10,000 particles a frame (mixed emitters, noise
//   on) against a bare loop writing as many quads into the same vertex
//   buffer (goal: at most 2.5 times), both timed in turn in every iteration,
//   in particles per second.
#include "particles/images/BitmapDecode.h"
#include "particles/library/Emitter.h"
#include "particles/library/Library.h"
#include "particles/library/Runtime.h"
#include "support/PairTimer.h"
#include "support/RecordingEmberDevice.h"
#include "tools/ember/SampleEffects.h"
#include "BytesFile.h"
#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace EmberParticles;

namespace {

// Prepares every input ahead of the timing loops, so those loops hold only the work being
// compared. EmberLoad and BareLoad draw on one lazily built document and report the same byte
// count, which makes their rates directly comparable; OwnDecoder and CopyOfOutput do the same with
// the pixel count of one square picture. SimulateAndDraw keeps both sides in one function, because
// its floor borrows the staging array, vertex buffer and device of the crowd it is measured
// against. That crowd must first run until births and deaths balance.
constexpr uint32_t kFrames = 16;

const tools::ember::EmberDocument& HeavyDocument()
{
    // Built on the first call and kept for the whole run. Both load benchmarks reach it before
    // their loops start, so making the effect is never timed.
    static const tools::ember::EmberDocument document = tools::ember::MakeHeavyEffect(2 * 1024 * 1024, kFrames);
    return document;
}

const std::string& HeavyFile()
{
    static const std::string bytes = tools::ember::WriteEmber(HeavyDocument());
    return bytes;
}

void EmberLoad(benchmark::State& state)
{
    testsupport::RecordingEmberDevice device;
    device.logCalls = false;
    std::unique_ptr<IEmberParticleLibrary> library(NewParticleLibrary(kEmberLibraryVersion, 0));
    library->Init(&device, nullptr);
    // Check the work once before timing: every frame became a texture.
    {
        // The scope ends before the loop, so the checked file is destroyed and its textures do not
        // overlap with the timed ones.
        BenchSupport::BytesFile io(HeavyFile());
        std::unique_ptr<IEmberFile> file(library->LoadFile(&io));
        file->CreateTextures();
        if (device.liveTextures != static_cast<int>(kFrames))
            BenchSupport::Fail(state, "frames were not decoded");
    }
    for (auto _ : state) {
        // The reader, the file and their destruction all fall inside the loop body, so the figure
        // covers releasing a loaded effect as well as loading it. The file is declared after io
        // and therefore goes first.
        BenchSupport::BytesFile io(HeavyFile());
        std::unique_ptr<IEmberFile> file(library->LoadFile(&io));
        file->CreateTextures();
        benchmark::DoNotOptimize(file.get());
    }
    // Counts the bytes of the effect file, not of the decoded pixels. BareLoad must use the same
    // figure or the two rates stop being comparable.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(HeavyFile().size()));
    library->ReleaseDeviceObjects();
}

void BareLoad(benchmark::State& state)
{
    std::vector<std::string> frames;
    for (const auto& frame : HeavyDocument().shapes[0]->frames)
        frames.emplace_back(frame.bytes.begin(), frame.bytes.end());
    // Allocated once outside the loop, so the floor pays for copying the bytes but not for
    // obtaining the memory.
    std::vector<char> copy(HeavyFile().size());
    for (auto _ : state) {
        std::memcpy(copy.data(), HeavyFile().data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        for (const std::string& png : frames) {
            // libpng's simplified API needs the structure zeroed and its version set before the
            // read begins.
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            png_image_begin_read_from_memory(&image, png.data(), png.size());
            // Set between the two calls: the begin call has filled in the size and the file's own
            // format, and this asks for four 8-bit channels instead. PNG_IMAGE_SIZE depends on it,
            // so the buffer must be sized after this line.
            image.format = PNG_FORMAT_RGBA;
            std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
            // A stride of 0 means tightly packed rows. This call also frees what the begin call
            // allocated, so no separate free follows.
            png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
            benchmark::DoNotOptimize(pixels.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(HeavyFile().size()));
}

// --- own decoders --------------------------------------------------------------

constexpr uint32_t kSide = 512;

// Builds the RGBA source for every kind but DXT5, and the bytes that CopyOfOutput copies: 512 x
// 512 x 4 = 1,048,576 bytes.
std::vector<uint8_t> Picture()
{
    std::vector<uint8_t> rgba(std::size_t(kSide) * kSide * 4);
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            uint8_t* p = &rgba[(std::size_t(y) * kSide + x) * 4];
            // The cast wraps, so the ramp runs 0 to 255 twice across the 512 columns.
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            // Constant over 16 columns, then wraps like the others: x = 300 gives 18 * 16 = 288,
            // stored as 32.
            p[2] = uint8_t((x / 16) * 16);
            // Falls by 8 every 32 rows, from 255 at the top to 255 - 15 * 8 = 135 at the bottom,
            // so no pixel is fully transparent.
            p[3] = uint8_t(255 - (y / 32) * 8);
        }
    return rgba;
}

// The kinds are the Arg values registered for OwnDecoder, in the order its argument name lists
// them; change both together.
std::string ImageOf(int kind)
{
    const std::vector<uint8_t> rgba = Picture();
    switch (kind) {
    case 0: return tools::ember::EncodeTga(rgba.data(), kSide, kSide, 32, false);
    case 1: return tools::ember::EncodeTga(rgba.data(), kSide, kSide, 32, true);
    case 2: {
        // DXT5 stores each 4 x 4 pixel block in 16 bytes, so this is 128 * 128 * 16 = 262,144
        // bytes. They are filled with a wrapping pattern rather than compressed from Picture, and
        // the pattern repeats every 256 bytes, that is every 16 blocks.
        std::vector<uint8_t> blocks(std::size_t(kSide / 4) * (kSide / 4) * 16);
        for (std::size_t i = 0; i < blocks.size(); ++i)
            blocks[i] = uint8_t(i * 31);
        return tools::ember::EncodeDdsBlocks("DXT5", kSide, kSide, blocks);
    }
    case 3: return tools::ember::EncodeDdsArgb(rgba.data(), kSide, kSide);
    default: {
        // Turns interleaved pixels into one whole plane per channel. Channel 2 of pixel 1 moves
        // from rgba[6] to planes[2 * 262144 + 1].
        std::vector<uint8_t> planes(std::size_t(kSide) * kSide * 4);
        for (std::size_t i = 0; i < std::size_t(kSide) * kSide; ++i)
            for (int c = 0; c < 4; ++c)
                planes[c * std::size_t(kSide) * kSide + i] = rgba[i * 4 + c];
        return tools::ember::EncodePsd(3, 4, kSide, kSide, planes, true);
    }
    }
}

void OwnDecoder(benchmark::State& state)
{
    const std::string bytes = ImageOf(static_cast<int>(state.range(0)));
    {
        CBitmapIO::CMemoryInput input(bytes.data(), bytes.size());
        CBitmapIO::DecodedImage image;
        if (!CBitmapIO::DecodeBitmap(input, 255, false, 0, image) || image.width != kSide)
            BenchSupport::Fail(state, "the picture did not decode");
    }
    for (auto _ : state) {
        CBitmapIO::CMemoryInput input(bytes.data(), bytes.size());
        CBitmapIO::DecodedImage image;
        benchmark::DoNotOptimize(CBitmapIO::DecodeBitmap(input, 255, false, 0, image));
    }
    // Counts decoded pixels, 1 MiB an iteration whatever the encoded size, so all five kinds
    // compare with each other and with CopyOfOutput.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide * 4);
}

void CopyOfOutput(benchmark::State& state)
{
    const std::vector<uint8_t> source = Picture();
    for (auto _ : state) {
        // The allocation is part of the floor. A plain new[] leaves the bytes unset, where a
        // vector would add a zero fill to the time.
        std::unique_ptr<uint8_t[]> target(new uint8_t[source.size()]);
        std::memcpy(target.get(), source.data(), source.size());
        benchmark::DoNotOptimize(target.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSide * kSide * 4);
}

// --- simulation and drawing -------------------------------------------------------

constexpr uint32_t kParticles = 10000;

// An effect of two emitters, loaded through the library and already in its steady state when the
// constructor returns. The device is declared first so that it is destroyed last, after the
// library that was initialised with it.
struct Crowd {
    Crowd()
    {
        // A fixed seed, set before any particle is born, keeps the crowd repeatable between runs.
        SeedParticleRandom(99);
        device.logCalls = false;
        device.keepDraws = false;
        // The concrete type is needed because WriteBareQuads reaches into the library's staging
        // array and vertex buffer.
        library.reset(static_cast<CEmberParticleLibrary*>(NewParticleLibrary(kEmberLibraryVersion, 0)));
        library->Init(&device, nullptr);
        using namespace tools::ember;
        EmberDocument document;
        document.shapes.push_back(MakeShape(1, "glow", {GlowImage(8)}, 8.0f, 8.0f, 0.0f));
        auto noisy = MakePrototype("noisy");
        noisy->shapeKind = ShapeEllipseArea;
        noisy->curves[shapeWidth] = ParamCurve::Constant(300.0f);
        noisy->curves[shapeHeight] = ParamCurve::Constant(200.0f);
        noisy->curves[directionSpread] = ParamCurve::Constant(6.0f);
        auto drift = MakeLayer("drift");
        drift->hasShape = true;
        // Must match the id given to MakeShape above.
        drift->shapeId = 1;
        drift->curves[life] = ParamCurve::Constant(100.0f);
        // These 3,000 and the 2,000 of orbs make 5,000 births a second; at 2 s each they settle at
        // 10,000, which is kParticles. Changing a number or a life can push the crowd outside the
        // range SimulateAndDraw accepts.
        drift->curves[number] = ParamCurve::Constant(3000.0f);
        drift->curves[velocity] = ParamCurve::Constant(20.0f);
        drift->curves[motionRandom] = ParamCurve::Constant(50.0f);
        drift->curves[sizeOverLife] = Curve2(0.0f, 1.0f, 1.0f, 0.2f);
        drift->curves[visibilityOverLife] = Curve2(0.0f, 1.0f, 1.0f, 0.1f);
        noisy->layers.push_back(std::move(drift));
        auto swirl = MakePrototype("swirl");
        swirl->shapeKind = ShapeRectangle;
        swirl->curves[shapeWidth] = ParamCurve::Constant(300.0f);
        swirl->curves[shapeHeight] = ParamCurve::Constant(300.0f);
        auto orbs = MakeLayer("orbs");
        orbs->additive = true;
        orbs->curves[life] = ParamCurve::Constant(100.0f);
        orbs->curves[number] = ParamCurve::Constant(2000.0f);
        orbs->curves[orbitSpeed] = ParamCurve::Constant(1.5f);
        orbs->curves[spin] = ParamCurve::Constant(3.0f);
        orbs->curves[weight] = ParamCurve::Constant(0.02f);
        orbs->color.keys.push_back(GradientKey{1.0f, 1.0f, 0.2f, 0.2f, 0.5f});
        swirl->layers.push_back(std::move(orbs));
        document.prototypes.push_back(std::move(noisy));
        document.prototypes.push_back(std::move(swirl));
        bytes = WriteEmber(document);
        BenchSupport::BytesFile io(bytes);
        file.reset(library->LoadFile(&io));
        file->CreateTextures();
        // Emitters are looked up by the names given to MakePrototype.
        emitters.emplace_back(file->CreateEmitter("noisy"));
        emitters.emplace_back(file->CreateEmitter("swirl"));
        // Run up to the steady state: 5,000 births a second living 2 s.
        for (int i = 0; i < 125; ++i)
            Frame();
    }
    ~Crowd()
    {
        // Emitters go before the file that created them, and both before the device objects are
        // released.
        emitters.clear();
        file.reset();
        library->ReleaseDeviceObjects();
    }
    uint32_t Count()
    {
        uint32_t total = 0;
        for (auto& emitter : emitters)
            total += emitter->GetParticleCount();
        return total;
    }
    // One step of 0.02 s: existing particles advance, new ones are born, then all are drawn. The
    // clock moves only after the loop, so both emitters see the same time. The 125 warm-up steps
    // cover 2.5 s, longer than any particle lives.
    void Frame()
    {
        for (auto& emitter : emitters) {
            emitter->UpdateParticles(time, 0.02f);
            emitter->MoveAndEmit(time, 0.02f, 400.0f, -300.0f, 0.0f, true);
            emitter->Render();
        }
        time += 0.02f;
    }

    testsupport::RecordingEmberDevice device;
    std::unique_ptr<CEmberParticleLibrary> library;
    std::string bytes;
    std::unique_ptr<IEmberFile> file;
    std::vector<std::unique_ptr<IEmberParticleEmitter>> emitters;
    float time = 0.0f;
};

// The floor: as many quads as the crowd has particles, written into the
// library's staging array in the same vertex layout and copied to its vertex
// buffer in batches of 512, each batch drawn.
uint64_t WriteBareQuads(Crowd& crowd)
{
    // Borrowed, not copied: whatever the crowd left here is overwritten. It must hold a full
    // batch, 512 * 4 * 28 = 57,344 bytes.
    std::vector<uint8_t>& staging = crowd.library->staging;
    auto* buffer = crowd.library->vertexBuffer.get();
    uint64_t drawn = 0;
    for (uint32_t p = 0; p < kParticles;) {
        // 10,000 quads make 19 full batches and a last one of 272.
        const uint32_t batch = std::min<uint32_t>(512, kParticles - p);
        uint8_t* out = staging.data();
        for (uint32_t q = 0; q < batch; ++q)
            for (int corner = 0; corner < 4; ++corner) {
                const float v[4] = {float(p + q), float(corner), 0.0f, 1.0f};
                const uint32_t color = 0xFFFFFFFFu;
                // Corners 0 to 3 give (0,0), (1,0), (0,1) and (1,1).
                const float uv[2] = {float(corner & 1), float(corner >> 1)};
                // Position 16 bytes, colour 4, texture coordinates 8: the 28-byte stride used
                // below. Copying with memcpy puts no alignment demand on the byte array.
                std::memcpy(out, v, 16);
                std::memcpy(out + 16, &color, 4);
                std::memcpy(out + 20, uv, 8);
                out += 28;
            }
        buffer->CopyData(staging.data(), 0, batch * 4 * 28, true);
        // Goes through the crowd's own device, so these quads enter the same particle counter;
        // SimulateAndDraw takes them out again.
        crowd.device.DrawParticles2(buffer, 0, batch, 0);
        drawn += batch;
        p += batch;
    }
    benchmark::DoNotOptimize(staging.data());
    return drawn;
}

// One frame of the crowd (simulation and drawing) against the bare quads,
// timed in turn within every iteration: `ratio_cpu` (the calling thread's
// CPU time, the verdict on a busy machine) and `ratio_wall` are the goal's
// figures; particles/s counts the crowd's drawn particles over its own time.
void SimulateAndDraw(benchmark::State& state)
{
    Crowd crowd;
    const uint32_t alive = crowd.Count();
    // Accepts 9,000 to 11,000, since the floor always writes exactly 10,000 and the ratio means
    // little if the crowd differs much.
    if (alive < kParticles * 9 / 10 || alive > kParticles * 11 / 10)
        BenchSupport::Fail(state, "the crowd is not 10,000 particles");
    // Read after the warm-up, so the particles drawn by those frames are left out.
    const uint64_t drawnBefore = crowd.device.countedParticles;
    BenchSupport::Sample subject, floor;
    uint64_t bareDrawn = 0;
    uint64_t round = 0;
    for (auto _ : state)
        BenchSupport::TimeInTurn(
            subject, floor, [&] { crowd.Frame(); }, [&] { bareDrawn += WriteBareQuads(crowd); }, round++);
    // Both sides draw on one device. After 3 iterations with a full crowd the counter has grown by
    // 60,000, of which 30,000 are the floor's.
    const uint64_t drawn = crowd.device.countedParticles - drawnBefore - bareDrawn;
    if (drawn < static_cast<uint64_t>(state.iterations()) * kParticles / 2)
        BenchSupport::Fail(state, "too few particles were drawn");
    BenchSupport::ReportRatio(state, subject, floor);
    // Divides by the crowd's own time, not the loop's, which also contains the floor.
    state.counters["particles/s"] = subject.wall > 0 ? static_cast<double>(drawn) / subject.wall : 0.0;
    state.counters["bare_particles/s"] = floor.wall > 0 ? static_cast<double>(bareDrawn) / floor.wall : 0.0;
}

} // namespace

BENCHMARK(EmberLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BareLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(OwnDecoder)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->ArgName("tga_tgarle_dxt5_argb_psd")->Unit(benchmark::kMicrosecond);
BENCHMARK(CopyOfOutput)->Unit(benchmark::kMicrosecond);
BENCHMARK(SimulateAndDraw)->Unit(benchmark::kMillisecond);
VELKOR_BENCHMARK_MAIN();
