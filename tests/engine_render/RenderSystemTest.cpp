// The render-state cache, the mode choice, the reset machine and the
// device resources over the recording device.
#include "RenderTestSupport.h"

#include "engine/images/Image.h"
#include "engine/render/TextureImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace VelkorEngine;
using namespace rendertest;
namespace gfx = platform::gfx;

namespace {

// The window is declared before the render system, so the window service is published before the
// system is built and withdrawn only after it is gone. The device pointer is filled in by the
// factory that the system calls while it is being made.
class RenderSystemTest : public testing::Test {
protected:
    PublishedFakeWindow window{1024, 768, 1920, 1080};
    RecordingRenderSystem rs;
    gfx::RecordingDevice& device() { return *rs.device; }
    RenderSystem_D3D8& system() { return *rs.system; }
};

TEST_F(RenderSystemTest, DefaultsGoThroughEveryUpdateAndCacheFiltersRepeats)
{
    // Construction ran one forced default pass: every stage got its states.
    EXPECT_EQ(device().CallsOf(gfx::CallKind::SetTexture).size(), system().textureUnits);
    // Direct3D ends the chain of texture stages at the first one whose colour operation is
    // disabled; by default only stage 0 combines a texture with the vertex colour, so stage 1 must
    // come out disabled.
    EXPECT_EQ(device().GetTextureStageState(1, gfx::TextureStageState::AlphaOp), uint32_t(gfx::TextureOp::Disable));
    EXPECT_EQ(device().GetTextureStageState(0, gfx::TextureStageState::AlphaOp), uint32_t(gfx::TextureOp::Modulate));
    EXPECT_EQ(device().GetRenderState(gfx::RenderState::ZWriteEnable), 1u);

    // The same pass again re-sends everything (force), a plain repeat of
    // the cached values through the protocol sends nothing.
    device().ClearCalls();
    system().SetDefaultStates();
    const size_t forced = device().Calls().size();
    EXPECT_GT(forced, 0u);
    device().ClearCalls();
    // Scale 1 and offset 0 are what the default pass has just stored for each stage, so the cache
    // must swallow all of these calls.
    for (uint32_t stage = 0; stage < system().textureUnits; ++stage)
        system().SetTextureMatrix(stage, 1, 1, 0, 0);
    EXPECT_EQ(device().Calls().size(), 0u);
}

TEST_F(RenderSystemTest, AnisotropyIsClampedAndWrittenBack)
{
    // The setting is held between 1 and 16 with the default caps: 0 and -5 rise to 1, 4 passes
    // through, 99 falls to 16. CheckDevice stores the clamped number back into the shared
    // settings, so they show what the device really uses.
    const struct {
        int32_t set, expected;
    } cases[] = {{0, 1}, {-5, 1}, {4, 4}, {99, 16}};
    for (const auto& c : cases) {
        rs.settings.textureAnisotropy = c.set;
        system().CheckDevice();
        EXPECT_EQ(rs.settings.textureAnisotropy, c.expected) << c.set;
        EXPECT_EQ(device().GetTextureStageState(0, gfx::TextureStageState::MaxAnisotropy), uint32_t(c.expected));
    }
}

TEST_F(RenderSystemTest, TextureMatrixTolerance)
{
    // The two deltas lie on either side of the tolerance: a scale of 1.00005 counts as equal to
    // the cached 1 and sends nothing, while 1.001 is sent.
    const struct {
        float delta;
        bool applied;
    } cases[] = {{0.00005f, false}, {0.001f, true}};
    for (const auto& c : cases) {
        // Puts the cached scale back to exactly 1, so that each delta is measured from 1 and not
        // from what the case before it left. The calls are cleared afterwards because this step
        // may itself send a transform.
        system().SetTextureMatrix(0, 1, 1, 0, 0);
        device().ClearCalls();
        system().SetTextureMatrix(0, 1 + c.delta, 1, 0, 0);
        EXPECT_EQ(device().CountOf(gfx::CallKind::SetTransform), c.applied ? 1u : 0u) << c.delta;
    }
    // The matrix acts on two-dimensional texture coordinates: the scales sit on the diagonal at 0
    // and 5, and the offsets in the third row at 8 and 9, where Direct3D reads them for two
    // coordinates, not in the fourth row as for a position.
    system().SetTextureMatrix(1, 2, 3, 0.5f, 0.25f);
    const gfx::Matrix& m = device().GetTransform(gfx::TextureTransform(1));
    EXPECT_FLOAT_EQ(m.m[0], 2);
    EXPECT_FLOAT_EQ(m.m[5], 3);
    EXPECT_FLOAT_EQ(m.m[8], 0.5f);
    EXPECT_FLOAT_EQ(m.m[9], 0.25f);
}

TEST_F(RenderSystemTest, BlendFilterAndCullMapping)
{
    // The raw value 11 is sent as Zero, while a named factor goes to its Direct3D counterpart.
    system().blendSource = BlendFactor(11);
    system().blendDestination = BlendFactor::OneMinusSrcAlpha;
    system().UpdateBlend();
    EXPECT_EQ(device().GetRenderState(gfx::RenderState::SrcBlend), uint32_t(gfx::Blend::Zero));
    EXPECT_EQ(device().GetRenderState(gfx::RenderState::DestBlend), uint32_t(gfx::Blend::InvSrcAlpha));

    system().stageFilter[0] = 0;
    // Mode 0 is sent first so that the device holds a known filter, Point. The unknown mode below
    // must then leave exactly that value in place.
    system().UpdateTextureFilter(0);
    device().ClearCalls();
    system().stageFilter[0] = 3; // unknown: nothing changes
    system().UpdateTextureFilter(0);
    EXPECT_EQ(device().Calls().size(), 0u);
    EXPECT_EQ(device().GetTextureStageState(0, gfx::TextureStageState::MinFilter), uint32_t(gfx::TextureFilter::Point));
    rs.settings.textureAnisotropy = 8;
    // Mode 2 together with an anisotropy of 8 gives an anisotropic minification filter, but the
    // filter between mip levels is still linear.
    system().stageFilter[0] = 2;
    system().UpdateTextureFilter(0);
    EXPECT_EQ(device().GetTextureStageState(0, gfx::TextureStageState::MinFilter),
              uint32_t(gfx::TextureFilter::Anisotropic));
    EXPECT_EQ(device().GetTextureStageState(0, gfx::TextureStageState::MipFilter), uint32_t(gfx::TextureFilter::Linear));

    // Modes 1 and 2 choose a winding to cull; 7 stands for a value outside these two and turns
    // culling off.
    const struct {
        int32_t mode;
        gfx::Cull cull;
    } culls[] = {{1, gfx::Cull::CW}, {2, gfx::Cull::CCW}, {7, gfx::Cull::None}};
    for (const auto& c : culls) {
        system().cullMode = c.mode;
        system().UpdateCullMode();
        EXPECT_EQ(device().GetRenderState(gfx::RenderState::CullMode), uint32_t(c.cull));
    }
}

TEST_F(RenderSystemTest, ViewIsMirroredAndWorldTransposed)
{
    // Each element holds its index plus one, so a number found on the device tells which element
    // it came from. Element 2 arrives as -3 and element 14 as -15, which flips the z axis, while
    // element 1 arrives unchanged as 2.
    for (int i = 0; i < 16; ++i)
        system().viewMatrix.m[i] = float(i + 1);
    system().UpdateViewMatrix();
    const gfx::Matrix& v = device().GetTransform(gfx::TransformType::View);
    EXPECT_FLOAT_EQ(v.m[2], -3);
    EXPECT_FLOAT_EQ(v.m[14], -15);
    EXPECT_FLOAT_EQ(v.m[1], 2);
    system().worldMatrix = MakeTranslationMatrix(5, 6, 7);
    system().UpdateWorldMatrix();
    const gfx::Matrix& w = device().GetTransform(gfx::TransformType::World);
    // Direct3D multiplies row vectors from the left, so a translation has to arrive in the last
    // row, elements 12 to 14.
    EXPECT_FLOAT_EQ(w.m[12], 5);
    EXPECT_FLOAT_EQ(w.m[13], 6);
    EXPECT_FLOAT_EQ(w.m[14], 7);
}

TEST(ChooseVideoMode, Table)
{
    // A window is shrunk with its proportions kept when it comes too close to the desktop size:
    // 1366 x 768 on an equal desktop becomes 1241 x 698, both with a ratio of 1.78. Fitting inside
    // the desktop is not enough, as 1900 x 700 on 1920 x 1080 is shrunk too, while 1300 x 700 on
    // 1366 x 768 stays. Full screen takes the desktop size and ignores the window's.
    const struct {
        uint32_t w, h;
        int32_t dw, dh;
        bool fullScreen;
        uint32_t mw, mh;
    } cases[] = {
        {1300, 700, 1366, 768, false, 1300, 700},
        {1366, 768, 1366, 768, false, 1241, 698},
        {1024, 768, 1920, 1080, true, 1920, 1080},
        {1900, 700, 1920, 1080, false, 1730, 637},
    };
    for (const auto& c : cases) {
        PublishedFakeWindow window(c.w, c.h, c.dw, c.dh);
        DefaultVideoSettings().fullScreen = c.fullScreen;
        RecordingRenderSystem rs;
        // The constructor of RecordingRenderSystem puts the shared settings back to their
        // defaults, so the flag has to be set after it and the mode chosen again by hand.
        rs.settings.fullScreen = c.fullScreen;
        rs.system->ChooseVideoMode();
        EXPECT_EQ(rs.system->CurrentMode()->width, c.mw) << c.w << "x" << c.h;
        EXPECT_EQ(rs.system->CurrentMode()->height, c.mh) << c.w << "x" << c.h;
        EXPECT_EQ(rs.system->CurrentMode()->bitsPerPixel, 32u);
        EXPECT_EQ(rs.system->CurrentDevice()->fullScreen, c.fullScreen);
    }
}

TEST_F(RenderSystemTest, PresentParametersFollowExclusiveAndVsync)
{
    rs.settings.fullScreen = true;
    rs.settings.vsync = false;
    // The argument asks for exclusive mode. Only then does vsync follow the setting.
    system().FillPresentParameters(true);
    EXPECT_FALSE(system().presentParameters.windowed);
    EXPECT_FALSE(system().presentParameters.vsync);
    rs.settings.vsync = true;
    system().FillPresentParameters(true);
    EXPECT_TRUE(system().presentParameters.vsync);
    // Without exclusive mode the device is windowed and vsync is off, even though both settings
    // are still on at this point.
    system().FillPresentParameters(false);
    EXPECT_TRUE(system().presentParameters.windowed);
    EXPECT_FALSE(system().presentParameters.vsync);
}

TEST(ResetMachine, ThrottlesAndMinimisesOnTheSixteenthFailure)
{
    // The clock is installed before the render system exists and starts at 100000 ms, so every
    // time the reset code reads is under the test's control.
    FakeClock clock;
    PublishedFakeWindow window(1024, 768, 1920, 1080);
    RecordingRenderSystem rs;
    RenderSystem_D3D8& system = *rs.system;
    // This level means that the device is lost but may be reset now, so each failure below comes
    // from Reset itself and not from waiting for the device.
    rs.device->SetCooperativeLevel(gfx::Result::DeviceNotReset);
    rs.device->FailCalls(gfx::CallKind::Reset, gfx::Result::DriverInternalError);

    system.CheckDevice(); // lost, can be reset: first attempt fails
    EXPECT_FALSE(system.deviceUsable);
    EXPECT_EQ(system.failedResets, 1u);
    // The next attempt is due 3000 ms after the failed one, here at 103000.
    EXPECT_EQ(system.nextResetTime, uint32_t(clock.ms + 3000));

    // Within the 3000 ms no attempt is made.
    rs.device->ClearCalls();
    // The clock now stands at 102999, one millisecond before the attempt is due.
    clock.ms += 2999;
    system.ResetDevice(1);
    EXPECT_EQ(rs.device->CountOf(gfx::CallKind::Reset), 0u);

    // Each step moves 3001 ms on, just past the waiting time, so each pass makes exactly one
    // attempt. The first failure was counted above, so the loop ends at 15 with the window still
    // untouched.
    for (int attempt = 2; attempt <= 15; ++attempt) {
        clock.ms += 3001;
        system.ResetDevice(1);
        EXPECT_EQ(system.failedResets, uint32_t(attempt));
    }
    EXPECT_EQ(window.minimises, 0);
    clock.ms += 3001;
    // This failure minimises the window and drops the pending reset instead of raising the count,
    // which therefore stays at 15.
    system.ResetDevice(1); // the sixteenth failure
    EXPECT_EQ(window.minimises, 1);
    EXPECT_EQ(system.failedResets, 15u);
    EXPECT_FALSE(system.resetPending);

    // Once the device can be reset and the reset works, everything is re-sent.
    rs.device->FailCalls(gfx::CallKind::Reset, gfx::Result::Ok);
    rs.device->ClearCalls();
    clock.ms += 3001;
    // The cooperative level still reports a device that needs a reset, so CheckDevice makes the
    // attempt itself. A successful one clears the failure count and the request.
    system.CheckDevice();
    EXPECT_TRUE(system.deviceUsable);
    EXPECT_EQ(system.failedResets, 0u);
    EXPECT_FALSE(system.resetRequested);
    // A reset loses the states held by the device, so the cache cannot be relied on and the
    // textures of all stages have to be sent again.
    EXPECT_EQ(rs.device->CountOf(gfx::CallKind::SetTexture), system.textureUnits);
}

TEST_F(RenderSystemTest, FailedPresentStopsDrawing)
{
    // A lost device is noticed through the result of Present. From then on BeginScene sends
    // nothing, so no work goes to a device that cannot take it.
    device().FailCalls(gfx::CallKind::Present, gfx::Result::DeviceLost);
    system().SwapBuffers();
    EXPECT_FALSE(system().deviceUsable);
    device().ClearCalls();
    system().BeginScene();
    EXPECT_EQ(device().Calls().size(), 0u);
}

// Drawing only kept frames: a frame nobody keeps is discarded, one that a
// holder keeps is drawn; a device that cannot discard draws every frame.
TEST_F(RenderSystemTest, OnlyKeptFramesAreDrawnWhenAskedFor)
{
    // Runs one whole frame and tells whether the device is discarding drawing once the frame has
    // been presented.
    auto frame = [&] {
        system().BeginScene();
        system().EndScene();
        system().SwapBuffers();
        return device().DrawingDiscarded();
    };
    EXPECT_FALSE(frame()) << "every frame is drawn by default";
    system().DrawOnlyKeptFrames(true);
    EXPECT_TRUE(frame());
    system().KeepPresentedFrames(true);
    EXPECT_FALSE(frame()) << "a kept frame";
    system().KeepPresentedFrames(false);
    EXPECT_TRUE(frame());
    // No frame runs between this call and the check, so the change may not wait for the next
    // present.
    system().DrawOnlyKeptFrames(false);
    EXPECT_FALSE(device().DrawingDiscarded()) << "turning it off draws again at once";

    // A device that answers NotAvailable is merely one without the feature. The refusal must not
    // be mistaken for a lost device, which is why deviceUsable is checked at the end.
    device().FailCalls(gfx::CallKind::SetDrawingDiscarded, gfx::Result::NotAvailable);
    system().DrawOnlyKeptFrames(true);
    EXPECT_FALSE(frame());
    // The first frame after the refusal is over, so an empty list from here on shows that the
    // refusal was remembered.
    device().ClearCalls();
    EXPECT_FALSE(frame());
    EXPECT_TRUE(device().CallsOf(gfx::CallKind::SetDrawingDiscarded).empty()) << "not asked again";
    EXPECT_TRUE(system().deviceUsable);
}

TEST(CaptureBackBuffer, FullScreenCapturesAreCutToTheGameArea)
{
    struct Case {
        const char* what;
        int32_t desktopWidth, desktopHeight;
        bool fullScreen;
        uint32_t firstX, firstY; // source pixel that lands at (0, 0)
    };
    // Window 800 x 600 (4:3). Wider 16:9 desktop: k = 4/3, D = 133, the cut
    // starts at column 134. Narrower square desktop: k = 3/4, D = 75, the cut
    // starts at row 76.
    const Case cases[] = {
        {"wider", 1920, 1080, true, 134, 0},
        {"narrower", 800, 800, true, 0, 76},
        {"same aspect", 1600, 1200, true, 0, 0},
        {"windowed", 800, 800, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PublishedFakeWindow window(800, 600, c.desktopWidth, c.desktopHeight);
        RecordingRenderSystem rs;
        window.fullScreen = c.fullScreen; // after the render system applied its mode
        ModeInfo* mode = rs.system->CurrentMode();
        ASSERT_NE(mode, nullptr);
        // The mode is forced to the size and depth of the image, so the capture works on 800 x 600
        // pixels whatever mode the system chose for the desktop.
        mode->width = 800;
        mode->height = 600;
        mode->bitsPerPixel = 32;
        Image image;
        image.Create(800, 600, 32, true);
        for (uint32_t y = 0; y < 600; ++y)
            for (uint32_t x = 0; x < 800; ++x) {
                // Every pixel stores its own position, x in the first two bytes and y in the last
                // two, low byte first. Column 300 gives 44 and 1, since 300 = 256 + 44, so any
                // pixel tells where it came from after the cut.
                uint8_t* p = image.Pixels() + (uint64_t(y) * 800 + x) * 4;
                p[0] = uint8_t(x & 0xFF);
                p[1] = uint8_t(x >> 8);
                p[2] = uint8_t(y & 0xFF);
                p[3] = uint8_t(y >> 8);
            }
        rs.system->CaptureBackBuffer(image);
        // The image keeps its size even when a part of it has been cut away.
        ASSERT_EQ(image.width, 800u);
        ASSERT_EQ(image.height, 600u);
        const uint8_t* first = image.Pixels();
        // Puts x together again from its two bytes: 134 and 0 for the wider desktop.
        EXPECT_EQ(first[0] | first[1] << 8, int(c.firstX));
        EXPECT_EQ(first[2] | first[3] << 8, int(c.firstY));
    }
}

TEST(PackColor, Table)
{
    VertexBuffer_D3D8 buffer(false, true, 1);
    // clang-format off
    const struct { float r, g, b, a; uint32_t packed; } cases[] = {
        {1.5f, -0.2f, 0.5f, 1.0f, 0xFFFF0080u},
        {0, 0, 0, 0, 0},
        {1, 1, 1, 1, 0xFFFFFFFFu},
        {0.25f, 0.75f, 0.0f, 0.5f, 0x8040BF00u},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Channels are clamped to 0 to 1, scaled by 255 and rounded, then packed as alpha, red,
        // green, blue from the top byte down. In the last case 0.25 gives 63.75 and so 0x40, 0.75
        // gives 191.25 and so 0xBF, and an alpha of 0.5 gives 0x80.
        EXPECT_EQ(buffer.PackColor(c.r, c.g, c.b, c.a), c.packed);
        float r, g, b, a;
        buffer.UnpackColor(c.packed, r, g, b, a);
        // Unpacking and packing again must give the same bits, so repeated reads and writes of a
        // vertex colour do not make it drift.
        EXPECT_EQ(buffer.PackColor(r, g, b, a), c.packed);
    }
    // Only the top byte is replaced; the three colour bytes stay as they were.
    EXPECT_EQ(buffer.SetColorAlpha(0x12345678u, 0.0f), 0x00345678u);
    // This function cuts the fraction off instead of rounding: 0.5 * 255 = 127.5 becomes 0x7F
    // here, but 0x80 in the vertex buffer.
    EXPECT_EQ(PackDeviceColor(Color4{1, 0.5f, 0, 1}), 0xFFFF7F00u);

    // Colours read from files or scripts may be anything: a channel that is
    // not a number packs as 0, infinities and huge values as the nearest end.
    const float nan = std::nanf("");
    EXPECT_EQ(buffer.PackColor(nan, INFINITY, -INFINITY, 1e30f), 0xFF00FF00u);
    EXPECT_EQ(buffer.SetColorAlpha(0x12345678u, nan), 0x00345678u);
    EXPECT_EQ(PackDeviceColor(Color4{nan, 1e30f, -1e30f, 0}), 0x0000FF00u);
}

TEST_F(RenderSystemTest, VertexBuffersAndColourConversion)
{
    auto plain = system().CreateVertexBuffer(false, false, 3);
    // A vertex without colour has 8 floats, 32 bytes, so three vertices take 24. Filling them with
    // their own index makes every later position easy to trace.
    float* v = reinterpret_cast<float*>(plain->Lock(0, 3));
    for (int i = 0; i < 24; ++i)
        v[i] = float(i);
    plain->Unlock();
    plain->SetColor(1, 0, 0, 1); // no colour: untouched, not locked
    // The count is still that of the Lock above; a lock taken by SetColor would have changed it.
    EXPECT_EQ(plain->lockCount, 3u);

    auto coloured = system().CreateVertexBuffer(true, true, *plain);
    // The colour adds four bytes at offset 24 and moves the texture coordinates from 24 to 28. The
    // converted vertices get opaque white, which leaves the drawn result as it was.
    EXPECT_EQ(coloured->vertexSize, 36);
    for (uint32_t i = 0; i < 3; ++i) {
        const uint8_t* p = coloured->Data() + i * 36;
        uint32_t colour;
        std::memcpy(&colour, p + 24, 4);
        EXPECT_EQ(colour, 0xFFFFFFFFu);
        float pos[6], uv[2];
        std::memcpy(pos, p, 24);
        std::memcpy(uv, p + 28, 8);
        // Vertex i began with the value 8 * i, so for i = 2 the first six floats run from 16 to 21
        // and the last texture coordinate is 23.
        EXPECT_EQ(pos[0], float(i * 8));
        EXPECT_EQ(pos[5], float(i * 8 + 5));
        EXPECT_EQ(uv[1], float(i * 8 + 7));
    }
    // Converting back drops the colour and closes the gap, so all 96 bytes must match the
    // original.
    auto back = system().CreateVertexBuffer(false, false, *coloured);
    EXPECT_EQ(std::memcmp(back->Data(), plain->Data(), 3 * 32), 0);
}

TEST_F(RenderSystemTest, IndexBufferWidthAndDrawRange)
{
    // The switch to 32 bits lies between 65535 and 65536 indices.
    EXPECT_FALSE(system().CreateIndexBuffer(false, 65535)->is32Bit);
    EXPECT_TRUE(system().CreateIndexBuffer(false, 65536)->is32Bit);

    auto vertices = system().CreateVertexBuffer(false, false, 10);
    auto indices = system().CreateIndexBuffer(false, 6);
    const uint32_t values[6] = {4, 5, 6, 6, 5, 7};
    indices->SetIndices(6, values);
    auto copy = system().CreateIndexBuffer(true, *indices);
    EXPECT_TRUE(copy->dynamic);
    device().ClearCalls();
    // Two triangles use all 6 indices. The values run from 4 to 7, so the device is told of a
    // range of 4 vertices starting at 4 and not of all 10. The copy keeps the 16-bit width of its
    // source.
    system().DrawIndexedPrimitive(false, copy.get(), vertices.get(), 2);
    const auto draws = device().CallsOf(gfx::CallKind::DrawIndexedPrimitive);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].minIndex, 4u);
    EXPECT_EQ(draws[0].vertexCount, 4u);
    EXPECT_EQ(draws[0].value, uint32_t(gfx::IndexFormat::Index16));

    // A draw that would read past the index array is refused.
    device().ClearCalls();
    // Three triangles would need 9 indices, but there are only 6.
    system().DrawIndexedPrimitive(false, copy.get(), vertices.get(), 3);
    EXPECT_EQ(device().CountOf(gfx::CallKind::DrawIndexedPrimitive), 0u);
}

// Makes an opaque red picture, whose channels differ enough to show a swapped byte order after the
// upload.
std::unique_ptr<Image> SolidImage(uint32_t w, uint32_t h, uint32_t bits)
{
    auto image = std::make_unique<Image>();
    image->Create(w, h, bits, true);
    image->Fill(1, 0, 0, 1);
    return image;
}

TEST_F(RenderSystemTest, DeviceTexturesHaveExactlyTheLevelsWritten)
{
    // Halving the longer side gives 64, 32, 16, 8, 4, 2, 1, which is seven levels.
    const struct {
        bool mips;
        uint32_t levels;
    } cases[] = {{false, 1}, {true, 7}};
    for (const auto& c : cases) {
        TextureLoadOptions options;
        options.buildMipMaps = c.mips;
        device().ClearCalls();
        auto texture = system().CreateTexture("solid", SolidImage(64, 32, 24), nullptr, options);
        auto* d3d = static_cast<Texture2D_D3D8*>(texture.get());
        ASSERT_NE(d3d->deviceTexture, nullptr);
        EXPECT_EQ(d3d->deviceTexture->Levels(), c.levels);
        // One unlock per level shows that each level was written once and that none was created
        // and left without content.
        EXPECT_EQ(device().CountOf(gfx::CallKind::UnlockRect), c.levels);
        const auto& level0 = gfx::RecordedLevelData(*d3d->deviceTexture, 0);
        // The picture is stored as red, green, blue in three bytes, while the device wants blue,
        // green, red, alpha. The missing alpha is filled with 255.
        EXPECT_EQ(level0[0], 0);   // B
        EXPECT_EQ(level0[2], 255); // R
        EXPECT_EQ(level0[3], 255); // opaque
    }
}

// A rectangle goes to the device in part only for one level of pixels in the
// device's own byte order; every other texture is written whole. Either way
// the device ends up with the picture a whole upload gives.
TEST_F(RenderSystemTest, RectanglesGoInPartOnlyForOneLevelOfDevicePixels)
{
    const struct {
        const char* what;
        uint32_t bits, channelCode;
        bool mips;
        bool inPart;
    } cases[] = {
        {"B, G, R, A, one level", 32, 5, false, true},
        {"R, G, B, A", 32, 0, false, false},
        {"24-bit", 24, 0, false, false},
        {"with mip levels", 32, 5, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto image = std::make_unique<Image>();
        image->Create(16, 16, c.bits, true, 0, c.channelCode);
        std::memset(image->Pixels(), 40, image->byteSize);
        TextureLoadOptions options;
        options.buildMipMaps = c.mips;
        auto texture = system().CreateTexture("part", std::move(image), nullptr, options);
        auto* d3d = static_cast<Texture2D_D3D8*>(texture.get());
        ASSERT_NE(d3d->deviceTexture, nullptr);
        // Change a block reaching past the right edge; ask for it unclipped.
        Image& pixels = *texture->textureImage->colorImage;
        const uint32_t bpp = c.bits / 8;
        // The block covers columns 12 to 15 and rows 4 to 13.
        for (uint32_t y = 4; y < 14; ++y)
            std::memset(pixels.Pixels() + (y * 16 + 12) * bpp, 200, 4 * bpp);
        device().ClearCalls();
        // The rectangle asks for 10 columns from 12 on, but the texture ends at 16, so the width
        // is clipped to 4 and the height of 10 fits.
        EXPECT_TRUE(texture->LoadRect(12, 4, 10, 10));
        const auto rects = device().CallsOf(gfx::CallKind::UpdateRect);
        if (c.inPart) {
            ASSERT_EQ(rects.size(), 1u);
            EXPECT_EQ(rects[0].ToString(), "UpdateRect 0 12,4 4x10");
            EXPECT_EQ(device().CountOf(gfx::CallKind::LockRect), 0u);
        } else {
            EXPECT_TRUE(rects.empty());
            EXPECT_GE(device().CountOf(gfx::CallKind::LockRect), 1u);
        }
        // What a whole upload of the changed picture leaves in level 0.
        const std::vector<uint8_t> partly = gfx::RecordedLevelData(*d3d->deviceTexture, 0);
        texture->Load();
        EXPECT_TRUE(gfx::RecordedLevelData(*d3d->deviceTexture, 0) == partly);
        EXPECT_EQ(partly[(5 * 16 + 13) * 4], 200); // inside the block
        EXPECT_EQ(partly[(5 * 16 + 11) * 4], 40);  // beside it
    }
    // A refused rectangle is reported; without a device texture nothing is
    // written and nothing is reported.
    auto image = std::make_unique<Image>();
    image->Create(16, 16, 32, true, 0, 5);
    auto texture = system().CreateTexture("part", std::move(image), nullptr, TextureLoadOptions{});
    device().FailCalls(gfx::CallKind::UpdateRect, gfx::Result::DeviceLost);
    // Here the result of the device reaches the caller, because the texture exists and the upload
    // itself was refused.
    EXPECT_FALSE(texture->LoadRect(0, 0, 4, 4));
    device().FailCalls(gfx::CallKind::UpdateRect, gfx::Result::Ok);
    texture->Unload();
    device().ClearCalls();
    EXPECT_TRUE(texture->LoadRect(0, 0, 4, 4));
    EXPECT_TRUE(device().Calls().empty());
}

TEST_F(RenderSystemTest, UnloadedTextureIsMadeAgainOnBinding)
{
    TextureLoadOptions options;
    options.loadOnFirstUse = true;
    auto texture = system().CreateTexture("solid", SolidImage(16, 16, 32), nullptr, options);
    auto* d3d = static_cast<Texture2D_D3D8*>(texture.get());
    // With loadOnFirstUse no device memory is taken until a stage binds the texture.
    EXPECT_EQ(d3d->deviceTexture, nullptr);
    system().stageTextures[0] = texture.get();
    system().UpdateTexture(0);
    EXPECT_EQ(texture->memorySize, 16u * 16u * 4u);
    texture->Unload();
    EXPECT_EQ(texture->memorySize, 0u);
    // The stage still points to the same texture, but its device texture is gone, so the binding
    // has to make a new one and send that.
    system().UpdateTexture(0);
    EXPECT_EQ(texture->memorySize, 16u * 16u * 4u);
    EXPECT_EQ(device().GetTexture(0), d3d->deviceTexture.get());
    // The texture dies at the end of this test, before the render system of the fixture, so the
    // stage must not keep a pointer to it.
    system().stageTextures[0] = nullptr;
}

} // namespace
