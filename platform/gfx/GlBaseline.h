#pragma once
// A bare OpenGL 2.1 quad drawer: the least work a frame of textured,
// alpha-blended quads costs on the machine's driver, with no state tracking
// and no device conventions in between. The drawing device is measured
// against it.
//
// It draws in the device's conventions, so the same quads give the same
// picture through either: screen pixels with y growing downward and pixel
// centres on integer coordinates, texture row 0 at v = 0, colours packed
// A << 24 | R << 16 | G << 8 | B, texels stored as bytes B, G, R, A, the
// texture colour and alpha multiplied by the vertex colour and blended with
// source alpha over one minus source alpha.
#include "platform/gfx/Device.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::gfx {

struct BaselineQuad {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0; // corners in screen pixels
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0; // texture coordinates at those corners
    uint32_t color = 0xFFFFFFFF;          // vertex colour of all four corners
    uint32_t texture = 0;                 // index returned by AddTexture
};

// How the quads reach the driver.
enum class BaselineMode {
    Immediate,    // glBegin / glEnd, one strip per quad
    ClientArrays, // arrays set once per frame, one glDrawArrays per quad
};

class GlBaseline {
public:
    virtual ~GlBaseline() = default;

    // Makes a linear-filtered, clamped texture from `width` x `height` texels
    // (bytes B, G, R, A, rows from v = 0). Returns its index, or false when
    // the size is not accepted.
    virtual bool AddTexture(uint32_t width, uint32_t height, const std::vector<uint8_t>& bgra,
                            uint32_t& index) = 0;

    // One frame: clears to `clearColor`, draws the quads in order (binding a
    // texture only when it changes), then reads the whole frame back into
    // `out` (RGBA, rows bottom-up, as the device's ReadBackBuffer gives it),
    // which waits until the driver has finished drawing. False when a quad
    // names a texture that does not exist or the driver reports an error.
    virtual bool DrawFrame(const std::vector<BaselineQuad>& quads, uint32_t clearColor, BaselineMode mode,
                           FrameCapture& out) = 0;
};

// Makes its own OpenGL 2.1 compatibility context on `window` (the same
// opaque handle CreateGlDevice takes) with a `width` x `height` viewport.
// Null when no context can be made.
std::unique_ptr<GlBaseline> CreateGlBaseline(WindowHandle window, uint32_t width, uint32_t height);

} // namespace platform::gfx
