#pragma once
// The OpenGL device: the fixed-function device of Device.h over an OpenGL
// 2.1 compatibility context made on the window layer's window.
#include "platform/gfx/Device.h"

#include <memory>

namespace platform::gfx {

// Makes the context on `window` (the window layer's native handle of a
// window created for OpenGL drawing) and applies the presentation
// parameters. Returns null and sets `result` when no device can be made.
// The device must outlive the textures it makes.
std::unique_ptr<Device> CreateGlDevice(WindowHandle window, const PresentParameters& parameters,
                                       Result& result);

} // namespace platform::gfx
