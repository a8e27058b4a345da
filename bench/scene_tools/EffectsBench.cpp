// Costs of the layer effects on the real OpenGL device, headless:
// - one frame of the round-hole flashlight at a 1366 x 768 GUI whose light
//   moved (a 2048 x 1024 texture: the back picture restored where the hole
//   was, the hole stamped, mip chain, upload; a light that stays costs
//   nothing) against a bare upload of a texture of that size through the
//   same device (goal: ratio at most 1.5);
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
#include "support/GuiStack.h"
#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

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

// Flashlight frames against bare uploads, alternating so both see the same
// machine load.
void FlashlightFrame(benchmark::State& state)
{
    Stack& s = Services();
    if (!s.ready) {
        BenchSupport::Fail(state, "no OpenGL device");
        return;
    }
    SceneTools::Flashlight light(SceneTools::Flashlight::KindHole, nullptr, nullptr, nullptr);
    light.Create();
    if (!light.created || light.backImage->width != 2048 || light.backImage->height != 1024) {
        BenchSupport::Fail(state, "flashlight not made at 2048 x 1024");
        return;
    }
    std::unique_ptr<gfx::Texture> bare;
    if (gfx::Failed(s.services.system->GetDevice()->CreateTexture(2048, 1024, 1, gfx::Format::A8R8G8B8, bare))) {
        BenchSupport::Fail(state, "no bare texture");
        return;
    }
    const Image& back = *light.backImage;
    double wall = 0, cpu = 0, baseWall = 0, baseCpu = 0;
    float x = 300.0f;
    for (auto _ : state) {
        light.lightX = x;
        light.lightY = 400.0f;
        x = x > 1000.0f ? 300.0f : x + 7.0f;
        double w0 = WallSeconds(), c0 = ThreadSeconds();
        light.RefillTexture();
        wall += WallSeconds() - w0;
        cpu += ThreadSeconds() - c0;

        w0 = WallSeconds();
        c0 = ThreadSeconds();
        gfx::LockedRect rect;
        if (gfx::Failed(bare->LockRect(0, rect))) {
            BenchSupport::Fail(state, "lock failed");
            return;
        }
        for (uint32_t y = 0; y < 1024; ++y)
            std::memcpy(static_cast<uint8_t*>(rect.bits) + std::size_t(y) * rect.pitch,
                        back.Pixels() + std::size_t(y) * 2048 * 4, 2048 * 4);
        bare->UnlockRect(0);
        baseWall += WallSeconds() - w0;
        baseCpu += ThreadSeconds() - c0;
    }
    // The work was done: the hole's centre is clear in the texture's picture.
    const Image& pixels = *light.texture->textureImage->colorImage;
    const std::size_t centre = (std::size_t(400) * pixels.width + std::size_t(light.lightX)) * 4 + 3;
    if (pixels.Pixels()[centre] != 0) {
        BenchSupport::Fail(state, "hole not stamped");
        return;
    }
    Report(state, wall, cpu, baseWall, baseCpu);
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
