// Costs of the layer effects on the real OpenGL device, headless:
// - one frame of the round-hole flashlight at a 1366 x 768 GUI whose light
//   moved (a 2048 x 1024 texture: the back picture restored where the hole
//   was, the hole stamped, mip chain, the upload of the two holes' squares;
//   a light that stays costs nothing) against a bare upload of the same
//   rectangles of a texture of that size through the same device (goal:
//   ratio at most 1.5); the frame is also timed against a bare upload of
//   the whole texture (`whole_ratio`), what every frame cost before only
//   the squares were sent;
// - the stack blur of a 512 x 256 picture at radius 16 (pixels per second).
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/images/Image.h"
#include "engine/models/ModelManager.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderResources.h"
#include "engine/render/RenderSystem_D3D8.h"
#include "engine/render/TextureImage.h"
#include "engine/render/VideoSettings.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/window/Window_WinOS.h"
#include "platform/window/NativeWindow.h"
#include "scene_tools/player/Flashlight.h"
#include "scene_tools/player/GaussianBlur.h"
#include "scene_tools_player/SceneEffectsTestPeer.h"
#include "support/GuiStack.h"
#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

using namespace VelkorEngine;
namespace gfx = platform::gfx;

namespace {

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The engine services a flashlight needs, over a real device, with a GUI of
// the game's virtual size; made once for the whole program.
struct Stack {
    Stack()
    {
        testsupport::GuiStackOptions options;
        options.title = L"Effects";
        options.width = 320;
        options.height = 200;
        options.virtualWidth = 1366.0f;
        options.virtualHeight = 768.0f;
        ready = services.Start(options);
    }
    testsupport::GuiStack services;
    bool ready = false;
};

Stack& Services()
{
    static Stack stack;
    return stack;
}

void Report(benchmark::State& state, double wall, double cpu, double baselineWall, double baselineCpu)
{
    state.counters["ratio"] = baselineWall > 0 ? wall / baselineWall : 0.0;
    state.counters["cpu_ratio"] = baselineCpu > 0 ? cpu / baselineCpu : 0.0;
}

using SceneTools::Flashlight;

// The rectangles a light moved from `before` to `after` sends: their union
// while it is no larger than the two squares, else each square.
std::vector<Flashlight::PixelRect> ChangedRects(const Flashlight::PixelRect& before,
                                                const Flashlight::PixelRect& after)
{
    auto area = [](const Flashlight::PixelRect& r) { return r.Empty() ? 0 : (r.right - r.left) * (r.bottom - r.top); };
    const Flashlight::PixelRect both{std::min(before.left, after.left), std::min(before.top, after.top),
                                     std::max(before.right, after.right), std::max(before.bottom, after.bottom)};
    if (!before.Empty() && !after.Empty() && area(both) <= area(before) + area(after))
        return {both};
    return {before, after};
}

// Flashlight frames against bare uploads, alternating so both see the same
// machine load.
void FlashlightFrame(benchmark::State& state)
{
    Stack& s = Services();
    if (!s.ready) {
        BenchSupport::Fail(state, "no OpenGL device");
        return;
    }
    Flashlight light(Flashlight::KindHole, nullptr, nullptr, nullptr);
    light.Create();
    if (!light.IsCreated() || light.GetBackImage()->width != 2048 || light.GetBackImage()->height != 1024) {
        BenchSupport::Fail(state, "flashlight not made at 2048 x 1024");
        return;
    }
    gfx::Device* device = s.services.system->GetDevice();
    std::unique_ptr<gfx::Texture> bare, bareWhole;
    if (gfx::Failed(device->CreateTexture(2048, 1024, 1, gfx::Format::A8R8G8B8, bare)) ||
        gfx::Failed(device->CreateTexture(2048, 1024, 1, gfx::Format::A8R8G8B8, bareWhole))) {
        BenchSupport::Fail(state, "no bare texture");
        return;
    }
    const Image& back = *light.GetBackImage();
    const Image& hole = *light.GetHoleImage();
    // The first refill writes the whole texture; the frames timed are those
    // of a light that moved.
    float x = 300.0f;
    const float y = 400.0f;
    SceneTools::SceneEffectsTestPeer::PlaceLight(light, x, y);
    light.RefillTexture();
    double wall = 0, cpu = 0, baseWall = 0, baseCpu = 0, wholeWall = 0, wholeCpu = 0;
    for (auto _ : state) {
        const Flashlight::PixelRect before = Flashlight::HoleRect(2048, 1024, hole, x, y);
        x = x > 1000.0f ? 300.0f : x + 7.0f;
        SceneTools::SceneEffectsTestPeer::PlaceLight(light, x, y);
        double w0 = WallSeconds(), c0 = ThreadSeconds();
        light.RefillTexture();
        wall += WallSeconds() - w0;
        cpu += ThreadSeconds() - c0;

        // The same rectangles of the back picture, straight to the device.
        const auto rects = ChangedRects(before, Flashlight::HoleRect(2048, 1024, hole, x, y));
        w0 = WallSeconds();
        c0 = ThreadSeconds();
        for (const Flashlight::PixelRect& r : rects) {
            if (r.Empty())
                continue;
            const uint8_t* first = back.Pixels() + (std::size_t(r.top) * 2048 + std::size_t(r.left)) * 4;
            if (gfx::Failed(bare->UpdateRect(0, uint32_t(r.left), uint32_t(r.top), uint32_t(r.right - r.left),
                                             uint32_t(r.bottom - r.top), first, 2048 * 4))) {
                BenchSupport::Fail(state, "rectangle upload failed");
                return;
            }
        }
        baseWall += WallSeconds() - w0;
        baseCpu += ThreadSeconds() - c0;

        // The whole texture, as every moved light's frame sent it before.
        w0 = WallSeconds();
        c0 = ThreadSeconds();
        gfx::LockedRect rect;
        if (gfx::Failed(bareWhole->LockRect(0, rect))) {
            BenchSupport::Fail(state, "lock failed");
            return;
        }
        for (uint32_t row = 0; row < 1024; ++row)
            std::memcpy(static_cast<uint8_t*>(rect.bits) + std::size_t(row) * rect.pitch,
                        back.Pixels() + std::size_t(row) * 2048 * 4, 2048 * 4);
        bareWhole->UnlockRect(0);
        wholeWall += WallSeconds() - w0;
        wholeCpu += ThreadSeconds() - c0;
    }
    // The work was done: the hole's centre is clear in the texture's picture
    // and in the device's texture, and the previous place is dark again.
    const Image& pixels = *light.GetTexture()->textureImage->colorImage;
    const std::size_t centre = (std::size_t(y) * pixels.width + std::size_t(x)) * 4 + 3;
    if (pixels.Pixels()[centre] != 0) {
        BenchSupport::Fail(state, "hole not stamped");
        return;
    }
    if (auto* engineTexture = dynamic_cast<Texture2D_D3D8*>(light.GetTexture());
        engineTexture != nullptr && engineTexture->deviceTexture != nullptr) {
        gfx::LockedRect rect;
        if (gfx::Failed(engineTexture->deviceTexture->LockRect(0, rect))) {
            BenchSupport::Fail(state, "device texture not readable");
            return;
        }
        const bool same = std::memcmp(rect.bits, pixels.Pixels(), pixels.byteSize) == 0;
        engineTexture->deviceTexture->UnlockRect(0);
        if (!same) {
            BenchSupport::Fail(state, "device texture differs from the picture");
            return;
        }
    } else {
        BenchSupport::Fail(state, "no device texture");
        return;
    }
    Report(state, wall, cpu, baseWall, baseCpu);
    state.counters["whole_ratio"] = wholeWall > 0 ? wall / wholeWall : 0.0;
    state.counters["whole_cpu_ratio"] = wholeCpu > 0 ? cpu / wholeCpu : 0.0;
}

void StackBlur512x256(benchmark::State& state)
{
    Image source;
    source.Create(512, 256, 32, true);
    for (uint32_t i = 0; i < source.byteSize; ++i)
        source.Pixels()[i] = uint8_t((i * 2654435761u) >> 24);
    Image image;
    image.Create(512, 256, 32, true);
    for (auto _ : state) {
        std::memcpy(image.Pixels(), source.Pixels(), source.byteSize);
        SceneTools::StackBlur(image, 16);
        benchmark::DoNotOptimize(image.Pixels());
    }
    // A blurred noise picture has lost its extremes.
    int extremes = 0;
    for (uint32_t i = 0; i < image.byteSize; i += 4)
        extremes += image.Pixels()[i] == 0 || image.Pixels()[i] == 255;
    if (extremes > 0 || image.Pixels()[3] != 255) {
        BenchSupport::Fail(state, "picture not blurred");
        return;
    }
    state.counters["pixels_per_second"] =
        benchmark::Counter(double(state.iterations()) * 512 * 256, benchmark::Counter::kIsRate);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    platform::window::KeepVideoLoaded();
    benchmark::RegisterBenchmark("Flashlight/frame_vs_bare_upload", FlashlightFrame)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("StackBlur/512x256_r16", StackBlur512x256)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return BenchSupport::ExitStatus();
}
