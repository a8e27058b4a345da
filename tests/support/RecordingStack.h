#pragma once
// The engine services of a program that loads and prepares graphics without
// drawing them: the log, the timers, a file manager over a folder, a
// headless window of a fixed size, the render system over a recording device
// (see RecordingRenderSystem.h), cameras, shaders, models, sprite groups and
// particle systems. Each service is published while the stack holds it;
// `Stop` (or the destructor) lets them go in reverse order of creation and
// clears every pointer.
//
// A header, so a program links only the engine libraries it uses.
#include "engine/core/MessageManager.h"
#include "engine/core/Paths.h"
#include "engine/core/Published.h"
#include "engine/core/TimerManager.h"
#include "engine/files/FileManager.h"
#include "engine/models/ModelManager.h"
#include "engine/models/SpriteGroup.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem_D3D8.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/window/Window.h"
#include "platform/gfx/RecordingDevice.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace testsupport {

// A window without a system window behind it: its video mode and client
// size are the ones given, and the desktop is the size asked for.
class HeadlessWindow : public VelkorEngine::Window {
public:
    HeadlessWindow(uint32_t clientWidth, uint32_t clientHeight, int32_t desktopWidth, int32_t desktopHeight)
        : desktop(desktopWidth, desktopHeight)
    {
        modeWidth = clientWidth;
        modeHeight = clientHeight;
        width = int32_t(clientWidth);
        height = int32_t(clientHeight);
    }
    void SetCursor(uint32_t) override {}
    std::pair<int32_t, int32_t> GetDesktopSize() const override { return desktop; }

    std::pair<int32_t, int32_t> desktop;
};

struct RecordingStackOptions {
    std::string folder;   // what the file manager reads, an OS path; none when empty
    uint32_t width = 800; // the window's client size
    uint32_t height = 600;
    int32_t desktopWidth = 1920;
    int32_t desktopHeight = 1080;
};

class RecordingStack {
public:
    RecordingStack() = default;
    virtual ~RecordingStack() { Stop(); }
    RecordingStack(const RecordingStack&) = delete;
    RecordingStack& operator=(const RecordingStack&) = delete;

    // Makes the services in creation order. The recording device cannot
    // fail, so neither can the start.
    void Start(const RecordingStackOptions& options)
    {
        using namespace VelkorEngine;
        log.Make(L"Bench", L"", false, false, L"");
        timers.Make();
        if (!options.folder.empty())
            files.Make(FromOsPath(options.folder), false);
        window.Make<HeadlessWindow>(options.width, options.height, options.desktopWidth, options.desktopHeight);
        system.Make([this](const platform::gfx::PresentParameters& parameters, platform::gfx::Result& result) {
            auto made = std::make_unique<platform::gfx::RecordingDevice>(parameters);
            device = made.get();
            result = platform::gfx::Result::Ok;
            return made;
        });
        // The cache of render states is trusted, as on the real device.
        system->force = false;
        cameras.Make();
        shaders.Make();
        models.Make();
        groups.Make();
        particles.Make();
    }

    // Lets every service go, the last made first.
    virtual void Stop()
    {
        particles.Reset();
        groups.Reset();
        models.Reset();
        shaders.Reset();
        cameras.Reset();
        system.Reset();
        device = nullptr;
        window.Reset();
        files.Reset();
        timers.Reset();
        log.Reset();
    }

    VelkorEngine::Published<VelkorEngine::MessageManager> log;
    VelkorEngine::Published<VelkorEngine::TimerManager> timers;
    VelkorEngine::Published<VelkorEngine::FileManager> files;
    VelkorEngine::Published<VelkorEngine::Window> window;
    VelkorEngine::Published<VelkorEngine::RenderSystem_D3D8> system;
    platform::gfx::RecordingDevice* device = nullptr;
    VelkorEngine::Published<VelkorEngine::CameraManager> cameras;
    VelkorEngine::Published<VelkorEngine::ShaderManager> shaders;
    VelkorEngine::Published<VelkorEngine::ModelManager> models;
    VelkorEngine::Published<VelkorEngine::SpriteGroupManager> groups;
    VelkorEngine::Published<VelkorEngine::ParticleSystemManager> particles;
};

} // namespace testsupport
