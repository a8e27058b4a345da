// Two OpenGL devices on two windows, drawing frames in turn. Each device
// works in its own context: a call on one must never land in the other's
// frame or delete the other's textures, whichever context is current.
#include "platform/gfx/GlDevice.h"
#include "platform/window/NativeWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace platform::gfx;
namespace pw = platform::window;

namespace {

constexpr uint32_t kSize = 32;

// The video system and its GL library stay loaded for the whole run, so
// leak reports inside the driver keep their module names.
const bool kVideoKept = pw::KeepVideoLoaded();

struct Vertex {
    float x, y, z, nx, ny, nz;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(Vertex) == 36);

struct Rgb {
    int r, g, b;
};

uint32_t Packed(Rgb c)
{
    return 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
}

// One window with its device.
struct Screen {
    explicit Screen(const std::string& title) : window(std::make_unique<pw::NativeWindow>(title, kSize, kSize))
    {
        Result result = Result::NotAvailable;
        device = CreateGlDevice(window->NativeHandle(), {kSize, kSize, true, false}, result);
        EXPECT_EQ(result, Result::Ok);
    }
    ~Screen()
    {
        device.reset();
        window.reset();
    }

    // A texture of one colour, 2 x 2 texels.
    std::unique_ptr<Texture> SolidTexture(Rgb c)
    {
        std::unique_ptr<Texture> texture;
        EXPECT_EQ(device->CreateTexture(2, 2, 1, Format::A8R8G8B8, texture), Result::Ok);
        if (!texture)
            return nullptr;
        LockedRect rect;
        EXPECT_EQ(texture->LockRect(0, rect), Result::Ok);
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 2; ++x) {
                const uint8_t bgra[4] = {uint8_t(c.b), uint8_t(c.g), uint8_t(c.r), 255};
                std::memcpy(static_cast<uint8_t*>(rect.bits) + y * rect.pitch + x * 4, bgra, 4);
            }
        EXPECT_EQ(texture->UnlockRect(0), Result::Ok);
        return texture;
    }

    // Screen-pixel projection (y down), no lighting, depth or culling.
    void PrepareStates()
    {
        Matrix p;
        p(0, 0) = 2.0f / kSize;
        p(1, 1) = -2.0f / kSize;
        p(3, 0) = -1.0f;
        p(3, 1) = 1.0f;
        EXPECT_EQ(device->SetTransform(TransformType::Projection, p), Result::Ok);
        device->SetRenderState(RenderState::Lighting, 0);
        device->SetRenderState(RenderState::ZEnable, 0);
        device->SetRenderState(RenderState::CullMode, uint32_t(Cull::None));
    }

    // The texture over pixels [8, 24) x [8, 24) of the frame cleared
    // before; the frame is read back before it is presented.
    void DrawFrame(Texture* texture, FrameCapture& frame)
    {
        ASSERT_EQ(device->BeginScene(), Result::Ok);
        PrepareStates();
        ASSERT_EQ(device->SetTexture(0, texture), Result::Ok);
        const float a = 8 - 0.5f, b = 24 - 0.5f;
        const Vertex quad[4] = {{a, a, 0, 0, 0, -1, 0xFFFFFFFFu, 0, 0},
                                {b, a, 0, 0, 0, -1, 0xFFFFFFFFu, 1, 0},
                                {a, b, 0, 0, 0, -1, 0xFFFFFFFFu, 0, 1},
                                {b, b, 0, 0, 0, -1, 0xFFFFFFFFu, 1, 1}};
        ASSERT_EQ(device->SetVertexLayout(VertexLayout::PositionNormalColorTex), Result::Ok);
        ASSERT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(Vertex)), Result::Ok);
        ASSERT_EQ(device->EndScene(), Result::Ok);
        ASSERT_EQ(device->ReadBackBuffer(frame), Result::Ok);
    }

    std::unique_ptr<pw::NativeWindow> window;
    std::unique_ptr<Device> device;
};

// Pixel (x, y) with y from the top; the capture runs bottom-up.
void ExpectPixel(const FrameCapture& frame, uint32_t x, uint32_t y, Rgb c, const std::string& what)
{
    ASSERT_EQ(frame.width, kSize);
    ASSERT_EQ(frame.height, kSize);
    const uint8_t* p = &frame.rgba[(size_t(kSize - 1 - y) * kSize + x) * 4];
    EXPECT_NEAR(p[0], c.r, 1) << what << " at " << x << "," << y;
    EXPECT_NEAR(p[1], c.g, 1) << what << " at " << x << "," << y;
    EXPECT_NEAR(p[2], c.b, 1) << what << " at " << x << "," << y;
}

class GlContexts : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kVideoKept);
        first = std::make_unique<Screen>("first");
        second = std::make_unique<Screen>("second");
        ASSERT_NE(first->device, nullptr);
        ASSERT_NE(second->device, nullptr);
    }
    void TearDown() override
    {
        second.reset();
        first.reset();
    }
    std::unique_ptr<Screen> first, second;
};

TEST_F(GlContexts, EachClearReachesOnlyItsOwnFrame)
{
    auto firstTexture = first->SolidTexture({255, 255, 255});
    auto secondTexture = second->SolidTexture({255, 255, 0});
    ASSERT_TRUE(firstTexture && secondTexture);
    // Frames in turn, with the clears of both devices before either draws,
    // in both orders: the last clear made must not reach the other frame.
    const struct {
        Rgb firstColour, secondColour;
        bool firstClearsFirst;
    } frames[] = {
        {{200, 0, 0}, {0, 0, 200}, true},
        {{0, 160, 0}, {90, 90, 90}, false},
        {{10, 20, 30}, {250, 240, 230}, true},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.firstClearsFirst ? "first cleared first" : "second cleared first");
        Screen* order[2] = {first.get(), second.get()};
        if (!f.firstClearsFirst)
            std::swap(order[0], order[1]);
        for (Screen* s : order)
            ASSERT_EQ(s->device->Clear(ClearTarget | ClearZBuffer, Packed(s == first.get() ? f.firstColour : f.secondColour),
                                       1.0f, 0),
                      Result::Ok);
        FrameCapture a, b;
        first->DrawFrame(firstTexture.get(), a);
        second->DrawFrame(secondTexture.get(), b);
        ExpectPixel(a, 2, 2, f.firstColour, "first background");
        ExpectPixel(a, 16, 16, {255, 255, 255}, "first quad");
        ExpectPixel(b, 2, 2, f.secondColour, "second background");
        ExpectPixel(b, 16, 16, {255, 255, 0}, "second quad");
        // Reading the first again after the second worked: still its own.
        FrameCapture again;
        ASSERT_EQ(first->device->ReadBackBuffer(again), Result::Ok);
        ExpectPixel(again, 30, 30, f.firstColour, "first background read again");
        ASSERT_EQ(first->device->Present(), Result::Ok);
        ASSERT_EQ(second->device->Present(), Result::Ok);
    }
}

TEST_F(GlContexts, DestroyingATextureUnderTheOtherContextLeavesTheOthersIntact)
{
    // Both devices number their textures alike, so a texture deleted in the
    // wrong context takes the other device's texture of the same number.
    auto firstDoomed = first->SolidTexture({255, 0, 0});
    auto firstKept = first->SolidTexture({0, 255, 0});
    auto secondKept = second->SolidTexture({0, 0, 255});
    auto secondDoomed = second->SolidTexture({255, 0, 255});
    ASSERT_TRUE(firstDoomed && firstKept && secondKept && secondDoomed);

    const Rgb background{40, 40, 40};
    FrameCapture frame;
    // The second device's context is current; the first device's texture goes.
    ASSERT_EQ(second->device->Clear(ClearTarget, Packed(background), 1.0f, 0), Result::Ok);
    firstDoomed.reset();
    second->DrawFrame(secondKept.get(), frame);
    ExpectPixel(frame, 16, 16, {0, 0, 255}, "second device's texture after the first's was destroyed");
    ASSERT_EQ(second->device->Present(), Result::Ok);

    // And the other way round.
    ASSERT_EQ(first->device->Clear(ClearTarget, Packed(background), 1.0f, 0), Result::Ok);
    secondDoomed.reset();
    first->DrawFrame(firstKept.get(), frame);
    ExpectPixel(frame, 16, 16, {0, 255, 0}, "first device's texture after the second's was destroyed");
    ASSERT_EQ(first->device->Present(), Result::Ok);

    // A whole device going while the other's context is current, then its
    // texture outliving it: the survivor draws on with its own texture.
    ASSERT_EQ(second->device->Clear(ClearTarget, Packed(background), 1.0f, 0), Result::Ok);
    first.reset();
    firstKept.reset();
    ASSERT_EQ(second->device->Clear(ClearTarget, Packed(background), 1.0f, 0), Result::Ok);
    second->DrawFrame(secondKept.get(), frame);
    ExpectPixel(frame, 2, 2, background, "second background after the first device went");
    ExpectPixel(frame, 16, 16, {0, 0, 255}, "second device's texture after the first device went");
    ASSERT_EQ(second->device->Present(), Result::Ok);
}

} // namespace
