// Renders headless through the OpenGL device and compares the frames with
// reference pictures in golden/. VELKOR_UPDATE_GOLDEN=1 rewrites them.
#include "platform/gfx/GlDevice.h"
#include "support/GoldenImage.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace platform::gfx;

namespace {

// The window, the back buffer, the projection and the row length in Pixel() all take this one
// size, so a frame pixel and a vertex coordinate use the same units.
constexpr uint32_t kSize = 64;

// Field order and size must follow VertexLayout::PositionNormalColorTex, because the device reads
// these vertices as raw memory: 24 bytes of position and normal, 4 of colour, 8 of texture
// coordinates.
struct ColorVertex {
    float x, y, z, nx, ny, nz;
    uint32_t color;
    float u, v;
};
// The draws below pass the stride as a literal 36, so padding or a new field has to stop the build
// here.
static_assert(sizeof(ColorVertex) == 36);

// Without VELKOR_TEST_SOURCE the path is relative to the working directory, so the run then has to
// start at the source root.
std::string GoldenPath(const std::string& name)
{
    const char* source = std::getenv("VELKOR_TEST_SOURCE");
    return std::string(source ? source : ".") + "/tests/platform_gfx/golden/" + name + ".png";
}

// The capture is bottom-up; the reference is stored top-down like any picture.
void FlipRows(FrameCapture& frame)
{
    // Four bytes per pixel. Rows are swapped from the outside in, up to half the height, so the
    // middle row of an odd height stays where it is.
    const size_t row = size_t(frame.width) * 4;
    for (uint32_t y = 0; y < frame.height / 2; ++y)
        std::swap_ranges(frame.rgba.begin() + y * row, frame.rgba.begin() + (y + 1) * row,
                         frame.rgba.begin() + (frame.height - 1 - y) * row);
}

// The frame is taken by value because the flip changes it; the caller's copy stays bottom-up, as
// Pixel() expects.
void ExpectMatchesGolden(FrameCapture frame, const std::string& name)
{
    FlipRows(frame);
    const std::string path = GoldenPath(name);
    const char* update = std::getenv("VELKOR_UPDATE_GOLDEN");
    const goldenimage::Picture drawn{frame.width, frame.height, frame.rgba};
    // Only the exact value "1" rewrites the reference. That path returns before any comparison, so
    // an updating run checks nothing but that the picture could be written.
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(goldenimage::WritePng(path, drawn)) << path;
        return;
    }
    goldenimage::Picture expected;
    ASSERT_TRUE(goldenimage::ReadPng(path, expected)) << "missing reference " << path;
    EXPECT_EQ(goldenimage::Compare(expected, drawn), "") << path;
}

// Each test gets a fresh device on a shared window. The ASSERT macros in the void helpers leave
// just the helper, not the test that called it, so a test goes on after a failed helper and may
// report follow-up failures.
class GlDeviceTest : public testing::Test {
protected:
    void SetUp() override
    {
        // SDL and the GL driver stay loaded for the whole run, so that leak
        // reports inside the driver keep their module names; one window serves
        // every test.
        static const bool initialised = SDL_Init(SDL_INIT_VIDEO) == 0;
        // The static is set once per run, so a failed SDL start fails each test here. A fatal
        // failure in SetUp(), or in MakeDevice() called from it, keeps the test body from running.
        ASSERT_TRUE(initialised) << SDL_GetError();
        static SDL_Window* const shared =
            SDL_CreateWindow("gfx test", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        window = shared;
        ASSERT_NE(window, nullptr) << SDL_GetError();
        MakeDevice();
    }
    void TearDown() override
    {
        // The device goes while its window still exists; the window itself is left for the next
        // test.
        device.reset();
    }
    void MakeDevice()
    {
        // The old device is released first. The assignment below would otherwise build the new
        // device before destroying the old one, leaving two on one window for a while.
        device.reset();
        Result result;
        device = CreateGlDevice(window, {kSize, kSize, true, false}, result);
        ASSERT_EQ(result, Result::Ok);
        ASSERT_NE(device, nullptr);
    }

    // Screen-pixel orthographic projection (y down, depth 0 to 1).
    void SetScreenProjection()
    {
        // The translation sits in row 3, so a position is multiplied as a row vector: x = 16 gives
        // 16 * 2 / 64 - 1 = -0.5, and y = 64 gives -64 * 2 / 64 + 1 = -1, the bottom edge.
        Matrix p;
        p(0, 0) = 2.0f / kSize;
        p(1, 1) = -2.0f / kSize;
        p(3, 0) = -1.0f;
        p(3, 1) = 1.0f;
        ASSERT_EQ(device->SetTransform(TransformType::Projection, p), Result::Ok);
        // With lighting off the vertex colour is used as given, and with the depth test off quads
        // at the same z simply cover each other in drawing order.
        device->SetRenderState(RenderState::Lighting, 0);
        device->SetRenderState(RenderState::ZEnable, 0);
    }

    // A quad over pixels [x0, x1) x [y0, y1) with the half-pixel shift, as
    // two triangles, clockwise on screen.
    void DrawQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1)
    {
        // Pixel centres lie on whole coordinates here. A quad from 0 to 32 becomes -0.5 to 31.5,
        // so centres 0 to 31 fall well inside and none lies on an edge, where the fill rule would
        // decide.
        x0 -= 0.5f, y0 -= 0.5f, x1 -= 0.5f, y1 -= 0.5f;
        const uint32_t white = 0xFFFFFFFF;
        // Corners run top left, top right, bottom left, bottom right. White diffuse leaves a
        // texture multiplied by it unchanged, and shows as plain white where no texture is used.
        ColorVertex v[4] = {{x0, y0, 0, 0, 0, -1, white, u0, v0},
                            {x1, y0, 0, 0, 0, -1, white, u1, v0},
                            {x0, y1, 0, 0, 0, -1, white, u0, v1},
                            {x1, y1, 0, 0, 0, -1, white, u1, v1}};
        // Both triangles turn clockwise with y down: top left, top right, bottom left, then bottom
        // left, top right, bottom right. CullModesFollowScreenWinding depends on this order.
        const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        // The layout is set again for each quad, so a caller may draw with another layout in
        // between without restoring it.
        ASSERT_EQ(device->SetVertexLayout(VertexLayout::PositionNormalColorTex), Result::Ok);
        ASSERT_EQ(device->DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 4, 2, indices,
                                                 IndexFormat::Index16, v, 36),
                  Result::Ok);
    }

    const uint8_t* Pixel(const FrameCapture& frame, uint32_t x, uint32_t y) // y from the top
    {
        // The capture's first row is the bottom one, so row y from the top is row 63 - y in
        // memory: pixel (2, 2) starts at byte (61 * 64 + 2) * 4 = 15624. The pointer is valid as
        // long as the frame's buffer is left alone.
        return &frame.rgba[((kSize - 1 - y) * kSize + x) * 4];
    }

    // Draws a blended, clamped quad at the top left and a compressed one at the bottom right, then
    // captures the frame. Both textures are local: they are destroyed on return, after the draws
    // have been read back and presented.
    void RenderTexturedScene(FrameCapture& frame)
    {
        // 4 x 4 texture: red opaque where x + y is even, green half
        // transparent elsewhere.
        std::unique_ptr<Texture> checker;
        ASSERT_EQ(device->CreateTexture(4, 4, 1, Format::A8R8G8B8, checker), Result::Ok);
        LockedRect rect;
        ASSERT_EQ(checker->LockRect(0, rect), Result::Ok);
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x) {
                // Rows are stepped by the returned pitch, which need not equal width * 4.
                uint8_t* p = static_cast<uint8_t*>(rect.bits) + y * rect.pitch + x * 4;
                const bool even = (x + y) % 2 == 0;
                // A8R8G8B8 is a little-endian 32-bit value, so the bytes in memory run blue,
                // green, red, alpha.
                const uint8_t bgra[4] = {0, uint8_t(even ? 0 : 255), uint8_t(even ? 255 : 0), uint8_t(even ? 255 : 128)};
                std::memcpy(p, bgra, 4);
            }
        ASSERT_EQ(checker->UnlockRect(0), Result::Ok);

        // 8 x 8 DXT1: red, blue / two blends of them.
        std::unique_ptr<Texture> dxt;
        ASSERT_EQ(device->CreateTexture(8, 8, 1, Format::DXT1, dxt), Result::Ok);
        ASSERT_EQ(dxt->LockRect(0, rect), Result::Ok);
        // DXT1 keeps a 2-bit selector for each of 16 texels. Repeating one selector through the
        // whole word makes each block a single flat colour: entry 0, 1, 2 or 3 of its palette.
        const uint32_t selectors[4] = {0x00000000u, 0x55555555u, 0xAAAAAAAAu, 0xFFFFFFFFu};
        for (int b = 0; b < 4; ++b) {
            // For a block format the pitch spans a row of blocks, not of texels. Block 3 therefore
            // starts at one pitch plus 8 bytes, the size of one DXT1 block.
            uint8_t* block = static_cast<uint8_t*>(rect.bits) + (b / 2) * rect.pitch + (b % 2) * 8;
            // The two end colours are little-endian 5-6-5 values, 0xF800 and 0x001F. The first
            // being the larger selects the four-colour mode, in which selectors 2 and 3 are
            // blends; the other order would make selector 3 transparent black.
            const uint8_t colours[4] = {0x00, 0xF8, 0x1F, 0x00};
            std::memcpy(block, colours, 4);
            std::memcpy(block + 4, &selectors[b], 4);
        }
        ASSERT_EQ(dxt->UnlockRect(0), Result::Ok);

        ASSERT_EQ(device->Clear(ClearTarget | ClearZBuffer, 0xFF203040u, 1.0f, 0), Result::Ok);
        ASSERT_EQ(device->BeginScene(), Result::Ok);
        SetScreenProjection();
        device->SetRenderState(RenderState::CullMode, uint32_t(Cull::None));
        device->SetTextureStageState(0, TextureStageState::ColorArg2, uint32_t(TextureArg::Diffuse));
        // Diffuse alpha is 255, so the product is the texture's own alpha, and the 128 of the
        // green texels reaches the blend.
        device->SetTextureStageState(0, TextureStageState::AlphaOp, uint32_t(TextureOp::Modulate));
        device->SetTextureStageState(0, TextureStageState::AlphaArg2, uint32_t(TextureArg::Diffuse));
        device->SetTextureStageState(0, TextureStageState::AddressU, uint32_t(TextureAddress::Clamp));
        device->SetTextureStageState(0, TextureStageState::AddressV, uint32_t(TextureAddress::Clamp));
        device->SetRenderState(RenderState::AlphaBlendEnable, 1);
        device->SetRenderState(RenderState::SrcBlend, uint32_t(Blend::SrcAlpha));
        device->SetRenderState(RenderState::DestBlend, uint32_t(Blend::InvSrcAlpha));
        ASSERT_EQ(device->SetTexture(0, checker.get()), Result::Ok);
        // The coordinates span two texture widths over 32 pixels, so a texel is 4 pixels wide. The
        // texture proper covers pixels 8 to 23, and the 8-pixel border around it shows clamped
        // edge texels.
        DrawQuad(0, 0, 32, 32, -0.5f, -0.5f, 1.5f, 1.5f);
        // Blending goes off so that the compressed texture's colours are written as decoded,
        // without the background.
        device->SetRenderState(RenderState::AlphaBlendEnable, 0);
        ASSERT_EQ(device->SetTexture(0, dxt.get()), Result::Ok);
        // Eight texels over 32 pixels give each 4 x 4 block a 16 x 16 pixel square, which the
        // checks at (36, 36) and (60, 36) sample.
        DrawQuad(32, 32, 64, 64, 0, 0, 1, 1);
        ASSERT_EQ(device->EndScene(), Result::Ok);
        // The frame is read before Present(), since a buffer swap may leave the back buffer's
        // contents undefined.
        ASSERT_EQ(device->ReadBackBuffer(frame), Result::Ok);
        ASSERT_EQ(device->Present(), Result::Ok);
    }

    // A plain copy of the shared pointer from SetUp(); the fixture does not own the window.
    SDL_Window* window = nullptr;
    std::unique_ptr<Device> device;
};

// Allows 4 levels of difference per channel for rounding in blending and colour expansion. Alpha
// is not compared.
void ExpectNear(const uint8_t* pixel, int r, int g, int b)
{
    EXPECT_NEAR(pixel[0], r, 4);
    EXPECT_NEAR(pixel[1], g, 4);
    EXPECT_NEAR(pixel[2], b, 4);
}

} // namespace

TEST_F(GlDeviceTest, TexturedBlendedClampedQuadAndDxt1MatchReference)
{
    // Both the driver's compressed textures and the software decoding at
    // upload must give the same frame.
    for (bool software : {false, true}) {
        SCOPED_TRACE(software ? "software decoding" : "driver decoding");
        if (software) {
            // The variable is set just around the creation of the new device and removed at once,
            // so devices made by later tests do not see it. A failed assertion inside MakeDevice()
            // still comes back here, and the variable is still removed.
            setenv("VELKOR_GL_NO_S3TC", "1", 1);
            MakeDevice();
            unsetenv("VELKOR_GL_NO_S3TC");
        }
        FrameCapture frame;
        RenderTexturedScene(frame);
        // Pixel() assumes rows of kSize pixels, so the width is settled before anything is
        // indexed.
        ASSERT_EQ(frame.width, kSize);
        ExpectNear(Pixel(frame, 2, 2), 255, 0, 0);         // clamped corner texel, opaque red
        // u is 13.5 / 16 - 0.5 = 0.34, inside texel 1, while v is clamped to row 0, so the texel
        // is green with alpha 128 / 255 = 0.502. Over the clear colour 32, 48, 64 that gives red
        // 32 * 0.498 = 16, green 128 + 24 = 152 and blue 64 * 0.498 = 32.
        ExpectNear(Pixel(frame, 13, 2), 16, 152, 32);      // half green over the background
        ExpectNear(Pixel(frame, 48, 8), 0x20, 0x30, 0x40); // nothing drawn there
        ExpectNear(Pixel(frame, 36, 36), 255, 0, 0);       // DXT block 0 at the top left
        ExpectNear(Pixel(frame, 60, 36), 0, 0, 255);       // block 1 at the top right
        // Both passes use one reference name, which ties the two decoding paths to the same
        // picture. When references are being rewritten, the software pass is the one that remains
        // in the file.
        ExpectMatchesGolden(frame, "textured_blend_dxt1");
    }
}

// A cull mode names the winding that is removed: the quad is clockwise on screen, so CCW keeps it
// and CW drops it.
TEST_F(GlDeviceTest, CullModesFollowScreenWinding)
{
    struct Case {
        Cull cull;
        bool drawn;
    } cases[] = {{Cull::None, true}, {Cull::CCW, true}, {Cull::CW, false}};
    for (const auto& c : cases) {
        ASSERT_EQ(device->Clear(ClearTarget, 0xFF000000u, 1.0f, 0), Result::Ok);
        ASSERT_EQ(device->BeginScene(), Result::Ok);
        SetScreenProjection();
        device->SetRenderState(RenderState::CullMode, uint32_t(c.cull));
        // Selecting the diffuse argument takes the texture out of the result, so a drawn quad is
        // pure white.
        device->SetTextureStageState(0, TextureStageState::ColorOp, uint32_t(TextureOp::SelectArg1));
        device->SetTextureStageState(0, TextureStageState::ColorArg1, uint32_t(TextureArg::Diffuse));
        DrawQuad(0, 0, 64, 64, 0, 0, 1, 1); // clockwise on screen, white
        ASSERT_EQ(device->EndScene(), Result::Ok);
        FrameCapture frame;
        ASSERT_EQ(device->ReadBackBuffer(frame), Result::Ok);
        // Red alone tells the cases apart: 255 from the white quad, 0 from the black clear.
        EXPECT_EQ(Pixel(frame, 20, 20)[0], c.drawn ? 255 : 0) << int(c.cull);
        ASSERT_EQ(device->Present(), Result::Ok);
    }
}

TEST_F(GlDeviceTest, AFailedFrameCallAsksForAResetThatBringsTheDeviceBack)
{
    EXPECT_EQ(device->TestCooperativeLevel(), Result::Ok);
    ASSERT_EQ(device->BeginScene(), Result::Ok);
    // The refused nested call does more than return an error: from here on the device reports
    // DeviceNotReset until Reset() succeeds.
    EXPECT_EQ(device->BeginScene(), Result::InvalidCall) << "a scene inside a scene";
    EXPECT_EQ(device->TestCooperativeLevel(), Result::DeviceNotReset);
    EXPECT_EQ(device->Reset({kSize, kSize, true, false}), Result::Ok) << "the open scene does not block the reset";
    EXPECT_EQ(device->TestCooperativeLevel(), Result::Ok);
    // This succeeds only if the reset also closed the scene left open above; otherwise it would be
    // refused as a nested scene.
    ASSERT_EQ(device->BeginScene(), Result::Ok);
    ASSERT_EQ(device->EndScene(), Result::Ok);
    EXPECT_EQ(device->Present(), Result::Ok);
    EXPECT_EQ(device->TestCooperativeLevel(), Result::Ok);
}

TEST_F(GlDeviceTest, LockedLevelsKeepTheirContentsAndBadDrawsFail)
{
    std::unique_ptr<Texture> texture;
    // A level count of 0 asks for the full chain: 4 x 2, 2 x 1 and 1 x 1, hence three levels.
    ASSERT_EQ(device->CreateTexture(4, 2, 0, Format::A8R8G8B8, texture), Result::Ok);
    ASSERT_EQ(texture->Levels(), 3u);
    for (uint32_t level = 0; level < 3; ++level) {
        LockedRect rect;
        ASSERT_EQ(texture->LockRect(level, rect), Result::Ok);
        // Each level gets its own byte value, 10, 11 or 12, so contents that end up in the wrong
        // level would show. The whole pitch is filled, including any bytes past the last texel of
        // a row.
        std::memset(rect.bits, int(10 + level), size_t(rect.pitch) * texture->LevelHeight(level));
        ASSERT_EQ(texture->UnlockRect(level), Result::Ok);
    }
    LockedRect rect;
    ASSERT_EQ(texture->LockRect(1, rect), Result::Ok);
    // Level 1 is a single row, so the byte at pitch - 1 is the last one written to it.
    EXPECT_EQ(static_cast<uint8_t*>(rect.bits)[rect.pitch - 1], 11);
    ASSERT_EQ(texture->UnlockRect(1), Result::Ok);

    // The zeroed vertices make an empty triangle; these draws are judged by their result codes,
    // not by pixels.
    ColorVertex v[3]{};
    // Three vertices are announced to the draw, so index 5 lies outside the allowed 0 to 2.
    const uint32_t outside[3] = {0, 1, 5};
    const uint16_t inside[3] = {0, 1, 2};
    ASSERT_EQ(device->SetVertexLayout(VertexLayout::PositionNormalColorTex), Result::Ok);
    // Outside a scene, an index past the vertices, a wrong stride.
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 3, 1, inside, IndexFormat::Index16, v, 36),
              Result::InvalidCall);
    ASSERT_EQ(device->BeginScene(), Result::Ok);
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 3, 1, outside, IndexFormat::Index32, v, 36),
              Result::InvalidCall);
    // 32 is the stride of the layout without colour, while the layout set above needs 36.
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 3, 1, inside, IndexFormat::Index16, v, 32),
              Result::InvalidCall);
    // The same arguments were refused before BeginScene(), so this shows that the open scene makes
    // the difference, and that the refused draws did not spoil it.
    EXPECT_EQ(device->DrawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 3, 1, inside, IndexFormat::Index16, v, 36),
              Result::Ok);
    ASSERT_EQ(device->EndScene(), Result::Ok);
    // A texture dropped while bound leaves the stage empty, not dangling.
    ASSERT_EQ(device->SetTexture(0, texture.get()), Result::Ok);
    texture.reset();
    ASSERT_EQ(device->BeginScene(), Result::Ok);
    // This draw relies on the vertex layout set near the top of the test, which stays in force
    // from one scene to the next.
    EXPECT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleList, 1, v, 36), Result::Ok);
    ASSERT_EQ(device->EndScene(), Result::Ok);
}

// A rectangle written from memory with a pitch wider than the rectangle
// lands on its texels only; the rest of the level keeps the whole upload.
TEST_F(GlDeviceTest, RectanglesWriteOnlyTheirTexels)
{
    std::unique_ptr<Texture> texture;
    ASSERT_EQ(device->CreateTexture(8, 4, 1, Format::A8R8G8B8, texture), Result::Ok);
    LockedRect rect;
    ASSERT_EQ(texture->LockRect(0, rect), Result::Ok);
    std::memset(rect.bits, 1, size_t(rect.pitch) * 4);
    ASSERT_EQ(texture->UnlockRect(0), Result::Ok);
    // A 3 x 2 rectangle at (2, 1) taken from a source 5 texels wide.
    std::vector<uint8_t> source(5 * 2 * 4);
    // The 40 bytes run from 100 to 139 without repeating, so a shifted row or a wrong pitch gives
    // a visible mismatch.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(100 + i);
    ASSERT_EQ(texture->UpdateRect(0, 2, 1, 3, 2, source.data(), 5 * 4), Result::Ok);
    ASSERT_EQ(texture->LockRect(0, rect), Result::Ok);
    const auto* texels = static_cast<const uint8_t*>(rect.bits);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            for (uint32_t b = 0; b < 4; ++b) {
                const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
                // Texel (2, 2) is the start of the second source row: (1 * 5 + 0) * 4 = byte 20,
                // value 120. Source columns 3 and 4 must not turn up anywhere.
                const uint8_t expected = inside ? source[((y - 1) * 5 + (x - 2)) * 4 + b] : 1;
                ASSERT_EQ(texels[y * uint32_t(rect.pitch) + x * 4 + b], expected) << x << "," << y;
            }
    // Locked, outside the level, a pitch shorter than the rectangle.
    EXPECT_EQ(texture->UpdateRect(0, 0, 0, 1, 1, source.data(), 4), Result::InvalidCall);
    ASSERT_EQ(texture->UnlockRect(0), Result::Ok);
    // x = 6 plus 3 texels ends at 9, one past the width of 8.
    EXPECT_EQ(texture->UpdateRect(0, 6, 0, 3, 1, source.data(), 12), Result::InvalidCall);
    // Three texels need 12 bytes a row, and the pitch gives 8.
    EXPECT_EQ(texture->UpdateRect(0, 0, 0, 3, 1, source.data(), 8), Result::InvalidCall);
    std::unique_ptr<Texture> dxt;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, Format::DXT1, dxt), Result::Ok);
    // Even a rectangle that matches one whole block is refused for a compressed format.
    EXPECT_EQ(dxt->UpdateRect(0, 0, 0, 4, 4, source.data(), 16), Result::InvalidCall);
}

// Draws are gathered into batches; each must still show the state and the
// texture contents of its own moment: a texture changed between two draws,
// a strip of another layout between lists, a texture taken away.
TEST_F(GlDeviceTest, BatchedDrawsKeepTheStateAndTexturesOfTheirMoment)
{
    std::unique_ptr<Texture> texture;
    // A single texel gives one colour over the whole quad whatever the coordinates or filter, so a
    // wrong pixel points to the texture's contents or to the state.
    ASSERT_EQ(device->CreateTexture(1, 1, 1, Format::A8R8G8B8, texture), Result::Ok);
    auto fill = [&](uint32_t argb) {
        LockedRect rect;
        ASSERT_EQ(texture->LockRect(0, rect), Result::Ok);
        std::memcpy(rect.bits, &argb, 4);
        ASSERT_EQ(texture->UnlockRect(0), Result::Ok);
    };
    fill(0xFFFF0000u);
    FrameCapture frame;
    // Nothing turns the texture red again between passes, so the first two quads are red in pass 0
    // and already green in pass 1.
    for (int pass = 0; pass < 2; ++pass) { // the second frame reuses the stream
        ASSERT_EQ(device->Clear(ClearTarget, 0xFF000000u, 1.0f, 0), Result::Ok);
        ASSERT_EQ(device->BeginScene(), Result::Ok);
        SetScreenProjection();
        device->SetRenderState(RenderState::CullMode, uint32_t(Cull::None));
        device->SetTextureStageState(0, TextureStageState::ColorArg2, uint32_t(TextureArg::Diffuse));
        ASSERT_EQ(device->SetTexture(0, texture.get()), Result::Ok);
        DrawQuad(0, 0, 16, 16, 0, 0, 1, 1);
        DrawQuad(16, 0, 32, 16, 0, 0, 1, 1);
        // The change comes while the scene is open and two quads using the old contents may still
        // be waiting; they must come out in the old colour.
        fill(0xFF00FF00u);
        DrawQuad(32, 0, 48, 16, 0, 0, 1, 1);
        struct PlainVertex {
            float x, y, z, nx, ny, nz, u, v;
        };
        // The positions already carry the half-pixel shift that DrawQuad() would apply, so the
        // strip covers pixels 48 to 63 and meets the previous quad without a gap. These vertices
        // have no colour, and the texture's plain green is expected, so diffuse has to count as
        // white.
        const PlainVertex strip[4] = {{47.5f, -0.5f, 0, 0, 0, -1, 0, 0},
                                      {63.5f, -0.5f, 0, 0, 0, -1, 1, 0},
                                      {47.5f, 15.5f, 0, 0, 0, -1, 0, 1},
                                      {63.5f, 15.5f, 0, 0, 0, -1, 1, 1}};
        ASSERT_EQ(device->SetVertexLayout(VertexLayout::PositionNormalTex), Result::Ok);
        ASSERT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, strip, sizeof(PlainVertex)), Result::Ok);
        DrawQuad(0, 16, 16, 32, 0, 0, 1, 1);
        ASSERT_EQ(device->SetTexture(0, nullptr), Result::Ok);
        // With the stage empty the quad shows its white diffuse colour, while the quad just before
        // it must keep the green texture.
        DrawQuad(16, 16, 32, 32, 0, 0, 1, 1);
        ASSERT_EQ(device->EndScene(), Result::Ok);
        ASSERT_EQ(device->ReadBackBuffer(frame), Result::Ok);
        ASSERT_EQ(device->Present(), Result::Ok);

        SCOPED_TRACE(pass);
        ExpectNear(Pixel(frame, 8, 8), pass ? 0 : 255, pass ? 255 : 0, 0); // drawn before the change
        ExpectNear(Pixel(frame, 24, 8), pass ? 0 : 255, pass ? 255 : 0, 0);
        ExpectNear(Pixel(frame, 40, 8), 0, 255, 0);
        ExpectNear(Pixel(frame, 56, 8), 0, 255, 0);
        ExpectNear(Pixel(frame, 8, 24), 0, 255, 0);
        ExpectNear(Pixel(frame, 24, 24), 255, 255, 255);
        ExpectNear(Pixel(frame, 40, 24), 0, 0, 0);
    }
}

// Scenes drawn one after another without a present each draw their own
// quads: the vertices of one scene are not lost or reused by the next.
TEST_F(GlDeviceTest, ScenesWithoutAPresentDrawTheirOwnVertices)
{
    FrameCapture frame;
    // One clear serves three scenes, so the quads of the earlier scenes have to be still there
    // when the frame is read.
    ASSERT_EQ(device->Clear(ClearTarget, 0xFF000000u, 1.0f, 0), Result::Ok);
    for (int scene = 0; scene < 3; ++scene) {
        ASSERT_EQ(device->BeginScene(), Result::Ok);
        SetScreenProjection();
        device->SetRenderState(RenderState::CullMode, uint32_t(Cull::None));
        ASSERT_EQ(device->SetTexture(0, nullptr), Result::Ok);
        // Scene 0 covers columns 0 to 15, scene 1 columns 16 to 31 and scene 2 columns 32 to 47;
        // the checks sample the middle of each quad.
        const float x = float(scene) * 16;
        DrawQuad(x, 0, x + 16, 16, 0, 0, 1, 1);
        DrawQuad(x, 16, x + 16, 32, 0, 0, 1, 1);
        ASSERT_EQ(device->EndScene(), Result::Ok);
    }
    ASSERT_EQ(device->ReadBackBuffer(frame), Result::Ok);
    for (uint32_t x : {8u, 24u, 40u})
        for (uint32_t y : {8u, 24u}) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            ExpectNear(Pixel(frame, x, y), 255, 255, 255);
        }
    ExpectNear(Pixel(frame, 56, 8), 0, 0, 0);
    ExpectNear(Pixel(frame, 8, 40), 0, 0, 0);
    EXPECT_EQ(device->Present(), Result::Ok);
}

// A discarded frame runs its clears and draws but leaves the back buffer as
// it was; a reset turns discarding off again.
TEST_F(GlDeviceTest, DiscardedDrawingLeavesTheBackBufferUntilTurnedOffOrReset)
{
    // The white quad stays within the top left 16 pixels, so (40, 40) shows the clear colour and
    // (8, 8) the draw.
    auto drawFrame = [&](uint32_t clearColour) {
        EXPECT_EQ(device->Clear(ClearTarget, clearColour, 1.0f, 0), Result::Ok);
        ASSERT_EQ(device->BeginScene(), Result::Ok);
        SetScreenProjection();
        device->SetRenderState(RenderState::CullMode, uint32_t(Cull::None));
        ASSERT_EQ(device->SetTexture(0, nullptr), Result::Ok);
        DrawQuad(0, 0, 16, 16, 0, 0, 1, 1);
        ASSERT_EQ(device->EndScene(), Result::Ok);
    };
    FrameCapture frame;
    drawFrame(0xFF0000FFu);
    ASSERT_EQ(device->ReadBackBuffer(frame), Result::Ok);
    ExpectNear(Pixel(frame, 40, 40), 0, 0, 255);

    ASSERT_EQ(device->SetDrawingDiscarded(true), Result::Ok);
    drawFrame(0xFFFF0000u);
    ASSERT_EQ(device->ReadBackBuffer(frame), Result::Ok);
    // The discarded frame cleared to red, so blue here means that its clear was held back too.
    ExpectNear(Pixel(frame, 40, 40), 0, 0, 255);

    ASSERT_EQ(device->SetDrawingDiscarded(false), Result::Ok);
    drawFrame(0xFFFF0000u);
    ASSERT_EQ(device->ReadBackBuffer(frame), Result::Ok);
    ExpectNear(Pixel(frame, 40, 40), 255, 0, 0);
    ExpectNear(Pixel(frame, 8, 8), 255, 255, 255);

    // Discarding is left on across the reset on purpose: the green clear below can show only if
    // Reset() turned it off.
    ASSERT_EQ(device->SetDrawingDiscarded(true), Result::Ok);
    ASSERT_EQ(device->Reset({kSize, kSize, true, false}), Result::Ok);
    drawFrame(0xFF00FF00u);
    ASSERT_EQ(device->ReadBackBuffer(frame), Result::Ok);
    ExpectNear(Pixel(frame, 40, 40), 0, 255, 0);
    EXPECT_EQ(device->Present(), Result::Ok);
}

// A texture exchanged for another between draws takes the filter its stage
// asks for, even when it was last drawn with another filter, and lands on
// its own stage's unit when several stages are on.
TEST_F(GlDeviceTest, ExchangedTexturesTakeTheirStageFilterAndUnit)
{
    // The number of colours becomes the width of a one-row texture, so a single copy fills it
    // without stepping by the pitch.
    auto make = [&](std::vector<uint32_t> argb, std::unique_ptr<Texture>& out) {
        ASSERT_EQ(device->CreateTexture(uint32_t(argb.size()), 1, 1, Format::A8R8G8B8, out), Result::Ok);
        LockedRect rect;
        ASSERT_EQ(out->LockRect(0, rect), Result::Ok);
        std::memcpy(rect.bits, argb.data(), argb.size() * 4);
        ASSERT_EQ(out->UnlockRect(0), Result::Ok);
    };
    std::unique_ptr<Texture> ramp, red, white, magenta, yellow;
    make({0xFF000000u, 0xFFFFFFFFu}, ramp);
    make({0xFFFF0000u, 0xFFFF0000u}, red);
    make({0xFFFFFFFFu}, white);
    make({0xFFFF00FFu}, magenta);
    make({0xFFFFFF00u}, yellow);

    FrameCapture frame;
    ASSERT_EQ(device->Clear(ClearTarget, 0xFF000000u, 1.0f, 0), Result::Ok);
    ASSERT_EQ(device->BeginScene(), Result::Ok);
    SetScreenProjection();
    device->SetRenderState(RenderState::CullMode, uint32_t(Cull::None));
    device->SetTextureStageState(0, TextureStageState::ColorArg2, uint32_t(TextureArg::Diffuse));
    device->SetTextureStageState(0, TextureStageState::AddressU, uint32_t(TextureAddress::Clamp));
    device->SetTextureStageState(0, TextureStageState::MagFilter, uint32_t(TextureFilter::Point));
    ASSERT_EQ(device->SetTexture(0, ramp.get()), Result::Ok);
    DrawQuad(0, 0, 64, 8, 0, 0, 1, 1); // the ramp drawn with point filtering
    device->SetTextureStageState(0, TextureStageState::MagFilter, uint32_t(TextureFilter::Linear));
    ASSERT_EQ(device->SetTexture(0, red.get()), Result::Ok);
    DrawQuad(0, 8, 64, 16, 0, 0, 1, 1);
    // The ramp was last drawn with point filtering and no stage state changes here, so the
    // exchange itself has to bring the linear filter to it.
    ASSERT_EQ(device->SetTexture(0, ramp.get()), Result::Ok); // only the texture changes
    DrawQuad(0, 16, 64, 24, 0, 0, 1, 1);

    // Two stages: the first texture times the second.
    device->SetTextureStageState(1, TextureStageState::ColorOp, uint32_t(TextureOp::Modulate));
    ASSERT_EQ(device->SetTexture(0, white.get()), Result::Ok);
    ASSERT_EQ(device->SetTexture(1, red.get()), Result::Ok);
    DrawQuad(0, 32, 32, 48, 0, 0, 1, 1);
    ASSERT_EQ(device->SetTexture(0, magenta.get()), Result::Ok);
    ASSERT_EQ(device->SetTexture(1, yellow.get()), Result::Ok);
    // Magenta times yellow keeps just the red channel. One texture missing would leave magenta or
    // yellow instead.
    DrawQuad(32, 32, 64, 48, 0, 0, 1, 1);
    ASSERT_EQ(device->EndScene(), Result::Ok);
    ASSERT_EQ(device->ReadBackBuffer(frame), Result::Ok);

    // Point filtering shows black, then white; linear a ramp.
    EXPECT_LT(Pixel(frame, 31, 4)[0], 8);
    // The two texels meet at x = 32: pixel 31 samples u = 31.5 / 64 in the black one, pixel 33
    // samples u = 33.5 / 64 in the white one.
    EXPECT_GT(Pixel(frame, 33, 4)[0], 247);
    ExpectNear(Pixel(frame, 32, 12), 255, 0, 0);
    for (uint32_t x : {24u, 32u, 40u}) {
        SCOPED_TRACE(x);
        // A texel is 32 pixels wide with its centre half a texel in, hence the 127.5 taken off.
        // The expected values are 67 at x = 24, 131 at 32 and 195 at 40; point filtering would
        // give 0 at 24 and 255 at 40.
        const int expected = std::clamp(int((float(x) + 0.5f) / 32.0f * 255.0f - 127.5f), 0, 255);
        EXPECT_NEAR(Pixel(frame, x, 20)[0], expected, 8);
    }
    ExpectNear(Pixel(frame, 16, 40), 255, 0, 0);
    ExpectNear(Pixel(frame, 48, 40), 255, 0, 0); // magenta times yellow
}
