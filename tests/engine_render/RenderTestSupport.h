#pragma once
// Shared pieces of the render tests: a window with a chosen desktop, a
// render system over the recording device, and a fake millisecond clock.
#include "engine/core/Published.h"
#include "engine/render/RenderSystem_D3D8.h"
#include "engine/render/VideoSettings.h"
#include "engine/window/Window.h"
#include "platform/gfx/RecordingDevice.h"
#include "platform/os/Os.h"
#include "support/PublishedValue.h"

#include <memory>
#include <utility>

namespace rendertest {

class FakeWindow : public VelkorEngine::Window {
public:
    FakeWindow(uint32_t w, uint32_t h, int32_t dw, int32_t dh) : desktop(dw, dh)
    {
        modeWidth = w;
        modeHeight = h;
        width = int32_t(w);
        height = int32_t(h);
    }
    void SetCursor(uint32_t) override {}
    void Restore() override { ++restores; }
    void Minimize() override
    {
        ++minimises;
        Window::Minimize();
    }
    std::pair<int32_t, int32_t> GetDesktopSize() const override { return desktop; }

    std::pair<int32_t, int32_t> desktop;
    int restores = 0;
    int minimises = 0;
};

// The fake window published as the window service while it lives.
using PublishedFakeWindow = testsupport::PublishedValue<FakeWindow, VelkorEngine::Window>;

// Fake clock in milliseconds for the reset throttle.
struct FakeClock {
    FakeClock()
    {
        platform::os::SetMonotonicClock([this] { return ms * 1000; });
    }
    ~FakeClock() { platform::os::SetMonotonicClock({}); }
    uint64_t ms = 100000;
};

// A render system over a recording device; the device stays reachable.
struct RecordingRenderSystem {
    explicit RecordingRenderSystem(platform::gfx::Caps caps = platform::gfx::RecordingDevice::DefaultCaps())
    {
        settings = VelkorEngine::VideoSettingsBlock{};
        system.Make(
            [this, caps](const platform::gfx::PresentParameters& p, platform::gfx::Result& r) {
                auto made = std::make_unique<platform::gfx::RecordingDevice>(p, caps);
                device = made.get();
                r = platform::gfx::Result::Ok;
                return std::unique_ptr<platform::gfx::Device>(std::move(made));
            });
    }
    ~RecordingRenderSystem()
    {
        system.Reset();
        settings = VelkorEngine::VideoSettingsBlock{};
    }
    VelkorEngine::VideoSettingsBlock& settings = VelkorEngine::DefaultVideoSettings();
    platform::gfx::RecordingDevice* device = nullptr;
    VelkorEngine::Published<VelkorEngine::RenderSystem_D3D8> system;
};

} // namespace rendertest
