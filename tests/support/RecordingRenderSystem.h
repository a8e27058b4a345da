#pragma once
// The engine's render system over a recording device, for tests that check
// the calls reaching the device. The cache of render states is trusted
// (`force` off) and the calls of creation are cleared, so a test sees only
// what it caused. The render system is published while it lives.
#include "engine/core/Published.h"
#include "engine/render/RenderSystem_D3D8.h"
#include "platform/gfx/RecordingDevice.h"

#include <memory>

namespace testsupport {

struct RecordingRenderSystem {
    RecordingRenderSystem()
    {
        renderSystem.Make(
            [this](const platform::gfx::PresentParameters& parameters, platform::gfx::Result& result) {
                auto made = std::make_unique<platform::gfx::RecordingDevice>(parameters);
                device = made.get();
                result = platform::gfx::Result::Ok;
                return made;
            });
        renderSystem->force = false;
        device->ClearCalls();
    }

    platform::gfx::RecordingDevice* device = nullptr;
    VelkorEngine::Published<VelkorEngine::RenderSystem_D3D8> renderSystem;
};

} // namespace testsupport
