// Which pixels a triangle whose edges run through pixel centres covers. The
// screen convention the engine draws by puts pixel centres on integer
// coordinates and gives a pixel on an edge to the triangle right of or
// below that edge: a rectangle [x0, x1) x [y0, y1) in whole pixels covers
// exactly those pixels, and neighbours sharing an edge never both take it.
#include "platform/gfx/GlDevice.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

using namespace platform::gfx;

namespace {

constexpr uint32_t kSize = 32;

struct Vertex {
    float x, y, z, nx, ny, nz;
    uint32_t color;
    float u, v;
};

TEST(GlFillRule, RectanglesOnPixelCentresCoverTheirPixelsOnce)
{
    // SDL and its GL library stay loaded for the rest of the run, so that
    // leak reports inside the driver keep their module names after the
    // window is gone.
    static const bool initialised = SDL_Init(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
    ASSERT_TRUE(initialised) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("fill rule", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        Result result;
        std::unique_ptr<Device> device = CreateGlDevice(window, {kSize, kSize, true, false}, result);
        ASSERT_NE(device, nullptr);

        // Rectangles in whole pixels, y down: single pixels and lines, and
        // neighbours that share an edge in each direction.
        // clang-format off
        const struct {
            int x0, y0, x1, y1;
        } rects[] = {{1, 1, 2, 2}, {4, 1, 5, 9},    {6, 3, 14, 4},   {16, 2, 20, 6},
                     {20, 2, 24, 6}, {16, 6, 24, 10}, {2, 12, 30, 13}, {2, 13, 30, 20},
                     {25, 20, 30, 31}};
        // clang-format on
        ASSERT_EQ(device->Clear(ClearTarget, 0xFF000000u, 1.0f, 0), Result::Ok);
        ASSERT_EQ(device->BeginScene(), Result::Ok);
        Matrix p;
        p(0, 0) = 2.0f / kSize;
        p(1, 1) = -2.0f / kSize;
        p(3, 0) = -1.0f;
        p(3, 1) = 1.0f;
        ASSERT_EQ(device->SetTransform(TransformType::Projection, p), Result::Ok);
        device->SetRenderState(RenderState::Lighting, 0);
        device->SetRenderState(RenderState::ZEnable, 0);
        device->SetRenderState(RenderState::CullMode, uint32_t(Cull::None));
        // Each cover adds 100 to red: a pixel taken twice shows 200.
        device->SetRenderState(RenderState::AlphaBlendEnable, 1);
        device->SetRenderState(RenderState::SrcBlend, uint32_t(Blend::One));
        device->SetRenderState(RenderState::DestBlend, uint32_t(Blend::One));
        device->SetTextureStageState(0, TextureStageState::ColorOp, uint32_t(TextureOp::SelectArg1));
        device->SetTextureStageState(0, TextureStageState::ColorArg1, uint32_t(TextureArg::Diffuse));
        ASSERT_EQ(device->SetVertexLayout(VertexLayout::PositionNormalColorTex), Result::Ok);
        for (const auto& r : rects) {
            const float x0 = float(r.x0), y0 = float(r.y0), x1 = float(r.x1), y1 = float(r.y1);
            const uint32_t colour = 0xFF640000u;
            const Vertex quad[4] = {{x0, y0, 0, 0, 0, -1, colour, 0, 0},
                                    {x1, y0, 0, 0, 0, -1, colour, 0, 0},
                                    {x0, y1, 0, 0, 0, -1, colour, 0, 0},
                                    {x1, y1, 0, 0, 0, -1, colour, 0, 0}};
            ASSERT_EQ(device->DrawPrimitiveUP(PrimitiveType::TriangleStrip, 2, quad, sizeof(Vertex)), Result::Ok);
        }
        ASSERT_EQ(device->EndScene(), Result::Ok);
        FrameCapture frame;
        ASSERT_EQ(device->ReadBackBuffer(frame), Result::Ok);
        ASSERT_EQ(frame.width, kSize);
        ASSERT_EQ(frame.height, kSize);
        int wrong = 0;
        for (int y = 0; y < int(kSize); ++y)
            for (int x = 0; x < int(kSize); ++x) {
                int covers = 0;
                for (const auto& r : rects)
                    covers += x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
                const int red = frame.rgba[(size_t(kSize - 1 - y) * kSize + size_t(x)) * 4];
                if (std::abs(red - 100 * covers) > 1 && ++wrong <= 10)
                    ADD_FAILURE() << "pixel " << x << "," << y << " has red " << red << ", covered " << covers
                                  << " times";
            }
        EXPECT_EQ(wrong, 0);
        ASSERT_EQ(device->Present(), Result::Ok);
    }
    SDL_DestroyWindow(window);
}

} // namespace
