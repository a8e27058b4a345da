#pragma once
// A second, bare OpenGL window beside the engine's: the floor a drawing
// benchmark measures the engine against, drawing the same work with plain
// OpenGL calls (platform/gfx/GlBaseline.h) in a window of its own.
#include "support/FrameCapture.h"

#include "platform/gfx/GlBaseline.h"
#include "platform/window/NativeWindow.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace testsupport {

struct BareGlWindow {
    // Opens the window and its bare context; false (with the reason
    // reported) when either cannot be made.
    bool Open(const std::string& title, uint32_t width, uint32_t height)
    {
        try {
            window = std::make_unique<platform::window::NativeWindow>(title, int(width), int(height));
        } catch (const std::exception& error) {
            ReportSupportFailure(std::string("no window for bare OpenGL: ") + error.what());
            return false;
        }
        baseline = platform::gfx::CreateGlBaseline(window->NativeHandle(), width, height);
        if (!baseline) {
            ReportSupportFailure("no bare OpenGL context");
            return false;
        }
        return true;
    }

    std::unique_ptr<platform::window::NativeWindow> window;
    std::unique_ptr<platform::gfx::GlBaseline> baseline;
};

} // namespace testsupport
