// The per-frame model pass (update, sort, draw) of 1,000 textured, blended
// quads through the engine at 1366 x 768 on the real OpenGL device, against
// the same quads drawn by bare OpenGL calls (the floor), the two timed in
// turn within every iteration; each frame is read back so the driver's
// drawing is counted. `ratio_cpu` (the calling thread's processor time, the
// verdict; goal at most 1.3) and `ratio_wall` are the pass's times over the
// floor's. A second run skins 10,000 vertices with four influences each and
// reports vertices per second.
//
// Runs headless: the program selects SDL's offscreen video driver itself.
#include "engine/animation/AnimationControl.h"
#include "engine/files/FileBinary.h"
#include "engine/images/Image.h"
#include "engine/models/ModelFile.h"
#include "engine/models/ModelManager.h"
#include "engine/render/Camera.h"
#include "engine/render/TextureManager.h"
#include "engine/shaders/ShaderManager.h"
#include "platform/gfx/GlBaseline.h"
#include "platform/window/NativeWindow.h"
#include "support/BareGlWindow.h"
#include "support/EngineStack.h"
#include "support/TempFolder.h"
#include "tools/models/ModelWriter.h"
#include "support/BenchCheck.h"
#include "support/PairTimer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace VelkorEngine;
namespace gfx = platform::gfx;

namespace {

constexpr uint32_t kWidth = 1366;
constexpr uint32_t kHeight = 768;
constexpr uint32_t kModels = 1000;
constexpr uint32_t kTextureSide = 64;
constexpr uint32_t kSkinVertices = 10000;

std::vector<uint8_t> TexturePixels()
{
    std::vector<uint8_t> bgra(size_t(kTextureSide) * kTextureSide * 4);
    for (uint32_t y = 0; y < kTextureSide; ++y)
        for (uint32_t x = 0; x < kTextureSide; ++x) {
            uint8_t* p = &bgra[(size_t(y) * kTextureSide + x) * 4];
            // No texel is black, so every drawn pixel shows as lit.
            p[0] = uint8_t(32 + x * 3);
            p[1] = uint8_t(32 + y * 3);
            p[2] = uint8_t(32 + (x ^ y) * 3);
            p[3] = 200;
        }
    return bgra;
}

// A fixed pseudo-random spread of quads of 32 to 127 pixels.
std::vector<gfx::BaselineQuad> SceneQuads()
{
    std::vector<gfx::BaselineQuad> quads(kModels);
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (gfx::BaselineQuad& q : quads) {
        const float w = float(32 + next() % 96), h = float(32 + next() % 96);
        q.x0 = float(next() % (kWidth - 32));
        q.y0 = float(next() % (kHeight - 32));
        q.x1 = q.x0 + w;
        q.y1 = q.y0 + h;
        q.u1 = q.v1 = 1;
    }
    return quads;
}

// The engine's services over the real device (the shared stack) and the
// bare OpenGL window beside it, with the scene's textures, camera and quads.
struct Engine {
    testsupport::TempFolder folder;
    // The bare window goes after the engine's services.
    testsupport::BareGlWindow bare;
    testsupport::EngineStack stack;
    gfx::Device* device = nullptr;
    std::vector<gfx::BaselineQuad> quads = SceneQuads();
    // The same quads in the back buffer's pixels, which the bare drawer
    // draws in: the engine's window may be given a smaller back buffer than
    // asked for, and its camera maps the scene onto it.
    std::vector<gfx::BaselineQuad> bareQuads;
    gfx::FrameCapture frame;
    std::string error;

    Engine()
    {
        testsupport::EngineStackOptions options;
        options.folder = folder.Path();
        options.title = L"models";
        options.width = kWidth;
        options.height = kHeight;
        options.timers = false;
        options.clearColor = VelkorEngine::Color4{0.0f, 0.0f, 0.0f, 1.0f}; // as the bare drawer clears
        if (!stack.Start(options)) {
            error = "no OpenGL context";
            return;
        }
        const uint32_t backWidth = stack.system->presentParameters.backBufferWidth;
        const uint32_t backHeight = stack.system->presentParameters.backBufferHeight;
        if (!bare.Open("baseline", backWidth, backHeight)) {
            error = "no bare OpenGL context";
            return;
        }
        const float sx = float(backWidth) / float(kWidth), sy = float(backHeight) / float(kHeight);
        for (gfx::BaselineQuad q : quads) {
            q.x0 *= sx;
            q.x1 *= sx;
            q.y0 *= sy;
            q.y1 *= sy;
            bareQuads.push_back(q);
        }
        device = stack.system->GetDevice();
        ShaderManager& shaders = *stack.shaders;
        ModelManager& models = *stack.models;

        uint32_t index = 0;
        bare.baseline->AddTexture(kTextureSide, kTextureSide, TexturePixels(), index);
        // The same texels on both sides (B, G, R, A).
        auto image = std::make_unique<Image>();
        image->Create(kTextureSide, kTextureSide, 32, true, 0, 5);
        const std::vector<uint8_t> texels = TexturePixels();
        std::memcpy(image->Pixels(), texels.data(), texels.size());
        Texture2D* texture = shaders.GetTextureManager()->GetTextureFromImage("sprite", std::move(image), false, false);
        (void)texture;

        Camera* camera = stack.cameras->CreateCamera(1);
        camera->width2D = float(kWidth);
        camera->height2D = float(kHeight);
        camera->Update();

        ShaderDescriptor material;
        material.AddTexture("sprite", false, true);
        material.alphaBlend = true;
        material.blendSource = 4;
        material.blendDestination = 5;
        for (const gfx::BaselineQuad& q : quads) {
            Model* model = models.CreateModel(ModelStatic | ModelTriangleList | ModelColor | ModelShown, 4, 6,
                                              &material, camera, false, true);
            struct V {
                float x, y, z, nx, ny, nz;
                uint32_t color;
                float u, v;
            };
            const float y0 = float(kHeight) - q.y1, y1 = float(kHeight) - q.y0;
            // Inside the camera's depth range (near 1, far 1000).
            const V vertices[4] = {{q.x0, y0, 10, 0, 0, 1, 0xFFFFFFFF, 0, 1},
                                   {q.x0, y1, 10, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                                   {q.x1, y0, 10, 0, 0, 1, 0xFFFFFFFF, 1, 1},
                                   {q.x1, y1, 10, 0, 0, 1, 0xFFFFFFFF, 1, 0}};
            std::memcpy(model->vertexBuffer->Lock(0, 4), vertices, sizeof(vertices));
            model->vertexBuffer->Unlock();
            const uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
            model->indexBuffer->SetIndices(6, indices);
            model->UpdateTriangleCount();
            model->ComputeBoundingBox(model->boundingBox);
            model->boundingBox.Update(true);
        }
    }
};

Engine& Shared()
{
    static Engine engine;
    return engine;
}

// The model pass and the bare quads in turn within every iteration (the
// order alternating), each frame ending with its read-back.
void ModelPassAgainstBare(benchmark::State& state)
{
    Engine& e = Shared();
    if (!e.error.empty()) {
        BenchSupport::Fail(state, e.error);
        return;
    }
    auto modelFrame = [&e] {
        e.device->Clear(gfx::ClearTarget | gfx::ClearZBuffer, 0xFF000000, 1.0f, 0);
        e.stack.models->Update();
        e.stack.models->Render(); // a scene of its own
        return !gfx::Failed(e.device->ReadBackBuffer(e.frame));
    };
    auto bareFrame = [&e] {
        return e.bare.baseline->DrawFrame(e.bareQuads, 0xFF000000, gfx::BaselineMode::ClientArrays, e.frame);
    };
    auto litPixels = [&e] {
        std::size_t lit = 0;
        for (std::size_t i = 0; i < e.frame.rgba.size(); i += 4)
            lit += (e.frame.rgba[i] | e.frame.rgba[i + 1] | e.frame.rgba[i + 2]) != 0 ? 1 : 0;
        return lit;
    };
    // Both sides draw a frame before time counts: the pass must have drawn
    // its quads, over as many pixels as the bare drawer (the same quads on
    // a back buffer of the same size).
    bool ok = modelFrame();
    const std::size_t lit = litPixels();
    const std::size_t pixels = e.frame.rgba.size() / 4;
    if (!ok || lit < pixels / 4) {
        BenchSupport::Fail(state, "the model pass drew nothing: " + std::to_string(lit) + " pixels lit");
        return;
    }
    if (!bareFrame()) {
        BenchSupport::Fail(state, "bare drawing failed");
        return;
    }
    const std::size_t bareLit = litPixels();
    if (e.frame.rgba.size() / 4 != pixels || (lit > bareLit ? lit - bareLit : bareLit - lit) > pixels / 100) {
        BenchSupport::Fail(state, "the model pass and the bare drawer lit different areas: " + std::to_string(lit) +
                                      " and " + std::to_string(bareLit) + " pixels");
        return;
    }
    BenchSupport::Sample subject, floor;
    uint64_t round = 0;
    for (auto _ : state)
        BenchSupport::TimeInTurn(
            subject, floor, [&] { ok = modelFrame() && ok; }, [&] { ok = bareFrame() && ok; }, round++);
    if (!ok) {
        BenchSupport::Fail(state, "a frame failed");
        return;
    }
    BenchSupport::ReportRatio(state, subject, floor);
    state.counters["drawn"] = double(e.stack.models->blendedList.size() + e.stack.models->opaqueList.size());
}

// 10,000 skinned vertices over four bones, four influences each; every
// iteration moves the blend so the whole mesh is skinned again.
void Skinning(benchmark::State& state)
{
    Engine& e = Shared();
    if (!e.error.empty()) {
        BenchSupport::Fail(state, e.error);
        return;
    }
    tools::models::ModelRecord record = tools::models::MakeSkinnedQuad(4, 2, 4);
    const tools::models::SkinnedVertex pattern = record.skinned[1];
    record.skinned.assign(kSkinVertices, pattern);
    for (uint32_t i = 0; i < kSkinVertices; ++i)
        record.skinned[i].influences[0].position[0] = float(i % 100);
    const std::string bytes = tools::models::EncodeModel(record);
    auto file = FileBinary::FromMemory(L"skin.vem", bytes.data(), bytes.size());
    Model model(ReadModelFile(*file, "skin.vem"), "skin.vem", ModelShown, false);
    uint32_t step = 0;
    for (auto _ : state) {
        model.animationControl->position = float(step++ % 100) / 100.0f;
        model.Update(false);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSkinVertices);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    testsupport::EngineStack::KeepVideo();
    benchmark::RegisterBenchmark("ModelPassAgainstBare/1000", ModelPassAgainstBare)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Skinning/10000x4", Skinning)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return BenchSupport::ExitStatus();
}
