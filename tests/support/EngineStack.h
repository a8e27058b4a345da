#pragma once
// The engine services a drawing test needs, over the real OpenGL device
// (headless): the log, the timers, a file manager over a folder, a window,
// the render system, cameras, shaders and the model manager. Each service is
// published while its owner holds it; `Stop` (or the destructor) lets them go
// in reverse order of creation and clears every pointer.
//
// A header, so a test program links only the engine libraries it uses (the
// render libraries here; GuiStack.h adds input and the GUI).
#include "support/FrameCapture.h"
#include "support/GoldenImage.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Paths.h"
#include "engine/core/Published.h"
#include "engine/core/TimerManager.h"
#include "engine/files/FileManager.h"
#include "engine/models/ModelManager.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem_D3D8.h"
#include "engine/render/VideoSettings.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/window/Window_WinOS.h"
#include "platform/window/NativeWindow.h"

#include <cstdint>
#include <string>

namespace testsupport {

struct EngineStackOptions {
    std::string folder;           // what the file manager reads, an OS path
    std::wstring title = L"Test"; // the window's
    uint32_t width = 160;         // the back buffer's size
    uint32_t height = 120;
    VelkorEngine::Color4 clearColor{0.125f, 0.25f, 0.375f, 1.0f};
    bool timers = true; // publish a timer manager
};

class EngineStack {
public:
    // One reference on the video system for the whole program, so the drivers
    // stay loaded between windows and leak reports can name them.
    static bool KeepVideo()
    {
        static const bool kept = platform::window::KeepVideoLoaded();
        return kept;
    }

    EngineStack() = default;
    virtual ~EngineStack() { Stop(); }
    EngineStack(const EngineStack&) = delete;
    EngineStack& operator=(const EngineStack&) = delete;

    // Makes the services in creation order, from default video settings.
    // False (with a test failure, or a line on the error output without
    // GoogleTest) when the video system or the device is not usable; what
    // was made stays until `Stop`.
    bool Start(const EngineStackOptions& options)
    {
        using namespace VelkorEngine;
        if (!KeepVideo()) {
            ReportSupportFailure("the video system cannot be loaded");
            return false;
        }
        DefaultVideoSettings() = VideoSettingsBlock{};
        log.Make(L"golden", L"golden", false, false, L"");
        if (options.timers)
            timers.Make();
        files.Make(FromOsPath(options.folder), false);
        window.Make(options.title, true, options.width, options.height, false, 0, 0, 0, 0, 0);
        system.Make();
        if (system->GetDevice() == nullptr || !system->deviceUsable) {
            ReportSupportFailure("the render device is not usable");
            return false;
        }
        system->clearColor = options.clearColor;
        cameras.Make();
        shaders.Make();
        models.Make();
        return true;
    }

    // Lets every service go, the last made first, and restores the default
    // video settings.
    virtual void Stop()
    {
        models.Reset();
        shaders.Reset();
        cameras.Reset();
        system.Reset();
        window.Reset();
        files.Reset();
        timers.Reset();
        log.Reset();
        VelkorEngine::DefaultVideoSettings() = VelkorEngine::VideoSettingsBlock{};
    }

    // Sorts and draws every model and reads the frame back.
    goldenimage::Picture DrawModels()
    {
        models->Update();
        models->Render();
        return CaptureFrame(*system);
    }

#ifndef VELKOR_SUPPORT_NO_GTEST
    // Nothing logged since the log's new messages were last cleared is an
    // error or worse.
    testing::AssertionResult NothingWorseThanWarnings() const
    {
        for (const VelkorEngine::LogMessage* message : log->newMessages)
            if (message->kind >= VelkorEngine::MessageError)
                return testing::AssertionFailure() << "logged: " << VelkorEngine::WideToUtf8(message->text);
        return testing::AssertionSuccess();
    }
#endif

    VelkorEngine::Published<VelkorEngine::MessageManager> log;
    VelkorEngine::Published<VelkorEngine::TimerManager> timers;
    VelkorEngine::Published<VelkorEngine::FileManager> files;
    VelkorEngine::Published<VelkorEngine::Window_WinOS> window;
    VelkorEngine::Published<VelkorEngine::RenderSystem_D3D8> system;
    VelkorEngine::Published<VelkorEngine::CameraManager> cameras;
    VelkorEngine::Published<VelkorEngine::ShaderManager> shaders;
    VelkorEngine::Published<VelkorEngine::ModelManager> models;
};

} // namespace testsupport
