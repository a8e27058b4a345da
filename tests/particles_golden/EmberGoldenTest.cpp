// Sample effects drawn through the program's particle device on the real
// OpenGL device, headless, at fixed effect times.
#include "support/GoldenImage.h"

#include "engine/core/MessageManager.h"
#include "engine/core/Paths.h"
#include "engine/core/Published.h"
#include "engine/files/FileManager.h"
#include "engine/models/ModelManager.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem_D3D8.h"
#include "engine/render/VideoSettings.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/window/Window_WinOS.h"
#include "particles/adapters/EmberDevice.h"
#include "particles/library/Library.h"
#include "particles/library/Runtime.h"
#include "platform/window/NativeWindow.h"
#include "support/PublishedValue.h"
#include "support/TempFolder.h"
#include "tools/ember/SampleEffects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace VelkorEngine;
namespace gfx = platform::gfx;

namespace {

// Draws three sample effects through the particle device and the engine's model pass, and compares
// each with reference pictures at two effect times. The window, render system and managers are set
// up once and shared, while each effect gets its own host, device, library, file and emitter. An
// effect is stepped to its time, drawn, read back and compared, then stepped on to the next time.
// A fixed seed and fixed steps keep the frames repeatable.
const bool kVideoKept = platform::window::KeepVideoLoaded();

// The window and the camera both use this size, so one camera unit covers one pixel. The reference
// pictures depend on it.
constexpr uint32_t kWidth = 160;
constexpr uint32_t kHeight = 120;

class Host final : public SceneTools::EmberHost {
public:
    Camera* GetLayerCamera() override { return camera; }
    float GetLayerDepth() override { return 0.0f; }
    Vector2 GetLayerPosition() override { return position; }
    float GetLayerAlpha() override { return 1.0f; }
    bool IsOffsetMovement() override { return false; }
    EmberParticles::IEmberParticleEmitter* GetEmitter() override { return emitter; }

    Camera* camera = nullptr;
    Vector2 position{80.0f, 20.0f};
    // Not owned: the test keeps the emitter and clears this pointer before destroying it.
    EmberParticles::IEmberParticleEmitter* emitter = nullptr;
};

struct Case {
    // Serves as the sample's name, the file's stem and the start of the picture's name.
    const char* effect;
    float x, y;
    // In ascending order, since the emitter is only stepped forwards between the two pictures.
    float seconds[2];
};

TEST(EmberGolden, SampleEffectsAtFixedTimes)
{
    ASSERT_TRUE(kVideoKept);
    // These settings are global, so they are put back to defaults here and again at the end to
    // keep tests independent.
    DefaultVideoSettings() = VideoSettingsBlock{};
    testsupport::TempFolder folder;
    testsupport::PublishedValue<MessageManager> log(L"golden", L"golden", false, false, L"");
    testsupport::PublishedValue<FileManager> files(FromOsPath(folder.Path()), false);
    testsupport::PublishedValue<Window_WinOS, Window> window(L"Particles", true, kWidth, kHeight, false, 0, 0, 0, 0, 0);
    Published<RenderSystem_D3D8> system(std::make_unique<RenderSystem_D3D8>());
    ASSERT_NE(system->GetDevice(), nullptr);
    ASSERT_TRUE(system->deviceUsable);
    system->clearColor = Color4{0.05f, 0.05f, 0.1f, 1.0f};
    {
        // The managers live in an inner block so that they are gone before the render system is
        // reset below.
        testsupport::PublishedValue<CameraManager> cameras;
        testsupport::PublishedValue<ShaderManager> shaders;
        testsupport::PublishedValue<ModelManager> models;
        Camera* camera = cameras.CreateCamera(1);
        camera->width2D = float(kWidth);
        camera->height2D = float(kHeight);
        camera->nearPlane = 500.0f;
        camera->farPlane = -500.0f;
        camera->Update();

        const Case cases[] = {{"fire", 80.0f, 20.0f, {0.5f, 1.5f}},
                              {"sparkles", 80.0f, 60.0f, {0.6f, 2.0f}},
                              {"swirl", 80.0f, 60.0f, {0.8f, 1.6f}}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.effect);
            // The effect is written out and loaded again, so the pictures cover the file format
            // and the reader as well as the drawing.
            folder.Write(std::string(c.effect) + ".ember",
                         tools::ember::WriteEmber(tools::ember::MakeSampleEffect(c.effect)));
            // Seeded anew for each effect, so its picture does not depend on the effects drawn
            // before it.
            EmberParticles::SeedParticleRandom(1);
            Host host;
            host.camera = camera;
            host.position = Vector2{c.x, c.y};
            SceneTools::EmberDevice device(&host);
            device.InitModel();
            std::unique_ptr<EmberParticles::IEmberParticleLibrary> library(
                EmberParticles::NewParticleLibrary(EmberParticles::kEmberLibraryVersion, 0));
            library->Init(&device, nullptr);
            std::unique_ptr<EmberParticles::IEmberFile> file;
            {
                // The reader is needed only while loading; the file object outlives it.
                SceneTools::EmberFileIO io(std::string(c.effect) + ".ember");
                file.reset(library->LoadFile(&io));
            }
            file->CreateTextures();
            std::unique_ptr<EmberParticles::IEmberParticleEmitter> emitter(
                file->CreateEmitter(file->GetEmitter(0)->GetName()));
            host.emitter = emitter.get();

            int steps = 0;
            for (float target : c.seconds) {
                // The count runs on across both times. For 0.5 s it makes steps 0 to 24 and stops
                // at 25; the 0.001 margin keeps float rounding from adding one more step.
                while (static_cast<float>(steps) * 0.02f < target - 0.001f) {
                    // Computed from the step count rather than summed, so rounding errors do not
                    // pile up.
                    const float time = static_cast<float>(steps) * 0.02f;
                    emitter->UpdateParticles(time, 0.02f);
                    // The library's y runs the other way, so a host y of 20 is passed as -20 and
                    // the vertex conversion turns it back.
                    emitter->MoveAndEmit(time, 0.02f, host.position.x, -host.position.y, 0.0f, true);
                    ++steps;
                }
                // Without particles the comparison would only see the background.
                ASSERT_GT(emitter->GetParticleCount(), 0u);
                device.UpdateTransform();
                shaders.Update();
                system->CheckDevice();
                models.Update();
                models.Render();
                gfx::FrameCapture capture;
                // Read before the swap, after which the back buffer's contents can no longer be
                // relied on.
                ASSERT_EQ(system->GetDevice()->ReadBackBuffer(capture), gfx::Result::Ok);
                system->SwapBuffers();
                goldenimage::Picture frame{capture.width, capture.height,
                                           std::vector<uint8_t>(capture.rgba.size())};
                const size_t row = size_t(capture.width) * 4;
                // The capture has its bottom row first and the picture its top row first, so row 0
                // is filled from row 119.
                for (uint32_t y = 0; y < capture.height; ++y)
                    std::memcpy(&frame.rgba[y * row], &capture.rgba[(capture.height - 1 - y) * row], row);
                const std::string name =
                    std::string(c.effect) + "_" + std::to_string(static_cast<int>(target * 1000.0f)) + "ms";
                // An empty result means a match. A mismatch does not end the test, so the
                // remaining pictures are still compared.
                EXPECT_EQ(goldenimage::CompareWithReference(frame, name), "");
            }
            // Torn down from the user to the used: the host's pointer, the emitter, the textures,
            // the file, then the library's device objects, all while the device still exists.
            host.emitter = nullptr;
            emitter.reset();
            file->DestroyTextures();
            file.reset();
            library->ReleaseDeviceObjects();
        }
    }
    // Reset by hand so that the render system goes before the window it draws into.
    system.Reset();
    DefaultVideoSettings() = VideoSettingsBlock{};
}

} // namespace
