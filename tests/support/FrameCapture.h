#pragma once
// The frame-capture helper of drawing tests: the last frame read back from
// the render system's device, rows top-down as in a reference picture, and
// its comparison with the reference of a name (see GoldenImage.h).
//
// The helpers and stacks here also serve programs without GoogleTest (the
// benchmarks, which define VELKOR_SUPPORT_NO_GTEST): there a failure is a
// line on the error output and the assertion helpers are left out.
#include "support/GoldenImage.h"

#include "engine/render/RenderSystem_D3D8.h"
#include "platform/gfx/Device.h"

#ifndef VELKOR_SUPPORT_NO_GTEST
#include <gtest/gtest.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

// A stack or capture that cannot do its work says why: a test failure in a
// test program, a line on the error output elsewhere.
inline void ReportSupportFailure(const std::string& what)
{
#ifdef VELKOR_SUPPORT_NO_GTEST
    std::fprintf(stderr, "test support: %s\n", what.c_str());
#else
    ADD_FAILURE() << what;
#endif
}

// The last frame drawn, read back from the device and flipped so that rows
// run top-down as in a reference picture; the frame is then presented.
// Empty when the device cannot read it back (reported as a test failure).
// The read-back keeps its memory from one capture to the next (a suite
// captures many frames of one size), and the picture's rows are
// copied in, not written over zeros.
inline goldenimage::Picture CaptureFrame(VelkorEngine::RenderSystem_D3D8& system)
{
    thread_local platform::gfx::FrameCapture capture;
    const platform::gfx::Result read = system.GetDevice()->ReadBackBuffer(capture);
    if (read != platform::gfx::Result::Ok) {
        ReportSupportFailure("the frame cannot be read back");
        capture = {};
    }
    system.SwapBuffers();
    const size_t row = size_t(capture.width) * 4;
    if (capture.rgba.size() != row * capture.height)
        return goldenimage::Picture{};
    goldenimage::Picture picture{capture.width, capture.height, {}};
    picture.rgba.reserve(capture.rgba.size());
    for (uint32_t y = capture.height; y-- > 0;) {
        const uint8_t* from = capture.rgba.data() + size_t(y) * row;
        picture.rgba.insert(picture.rgba.end(), from, from + row);
    }
    return picture;
}

#ifndef VELKOR_SUPPORT_NO_GTEST
// A frame against the reference picture of that name (see GoldenImage.h).
inline testing::AssertionResult MatchesReference(const goldenimage::Picture& frame, const std::string& name)
{
    const std::string difference = goldenimage::CompareWithReference(frame, name);
    if (difference.empty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << difference;
}
#endif

} // namespace testsupport
