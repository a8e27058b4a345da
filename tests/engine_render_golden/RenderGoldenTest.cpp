// Frames drawn through the render system on the real OpenGL device, headless:
// textures read from files (PNG, a snappy DXT5 DDS, a picture with an alpha
// companion) drawn with a 2-D camera and compared with reference pictures,
// and the texel-centre rule the render system relies on.
#include "engine/core/Published.h"
#include "support/FrameCapture.h"
#include "support/GoldenImage.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Paths.h"
#include "engine/files/FileManager.h"
#include "engine/images/Image.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem_D3D8.h"
#include "engine/render/TextureImage.h"
#include "engine/render/TextureManager.h"
#include "engine/render/VideoSettings.h"
#include "engine/window/Window_WinOS.h"
#include "platform/window/NativeWindow.h"
#include "support/TempFolder.h"
#include "tools/textures/TextureWriters.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace VelkorEngine;
namespace gfx = platform::gfx;

namespace {

// One reference on the video system for the whole program, so the drivers
// stay loaded between the tests' windows and leak reports can name them.
const bool kVideoKept = platform::window::KeepVideoLoaded();

constexpr uint32_t kSize = 64;
constexpr float kDepth = -175.0f; // the depth of a root GUI window

struct Rgb {
    int r, g, b;
};

// The clear colour (0.125, 0.25, 0.375) packed by truncation.
constexpr Rgb kBackground{31, 63, 95};

Rgb Blend(Rgb source, int alpha, Rgb destination)
{
    const float a = float(alpha) / 255.0f;
    return {int(float(source.r) * a + float(destination.r) * (1 - a) + 0.5f),
            int(float(source.g) * a + float(destination.g) * (1 - a) + 0.5f),
            int(float(source.b) * a + float(destination.b) * (1 - a) + 0.5f)};
}

// ---- files made for the tests ---------------------------------------------------

void PutU16(std::string& s, size_t at, uint32_t v)
{
    s[at] = char(v & 0xFF);
    s[at + 1] = char((v >> 8) & 0xFF);
}

void PutU32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = char((v >> (8 * i)) & 0xFF);
}

// A 4 x 4 PNG, rows top-down: opaque red where x + y is even, half
// transparent green elsewhere.
std::string CheckerPng(const std::string& path)
{
    goldenimage::Picture picture{4, 4, std::vector<uint8_t>(64)};
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            uint8_t* p = &picture.rgba[(y * 4 + x) * 4];
            const bool even = (x + y) % 2 == 0;
            p[0] = even ? 255 : 0;
            p[1] = even ? 0 : 255;
            p[2] = 0;
            p[3] = even ? 255 : 128;
        }
    return goldenimage::WritePng(path, picture) ? path : std::string();
}

// 4 x 4 24-bit BMP, stored bottom row first: the left half blue, the right
// half yellow.
std::string HalvesBmp()
{
    const uint32_t row = 12;
    std::string s(54 + row * 4, '\0');
    s[0] = 'B';
    s[1] = 'M';
    PutU32(s, 2, uint32_t(s.size()));
    PutU32(s, 10, 54);
    PutU32(s, 14, 40);
    PutU32(s, 18, 4);
    PutU32(s, 22, 4);
    PutU16(s, 26, 1);
    PutU16(s, 28, 24);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            const size_t p = 54 + y * row + x * 3;
            const bool left = x < 2;
            s[p] = char(left ? 255 : 0);     // blue
            s[p + 1] = char(left ? 0 : 255); // green
            s[p + 2] = char(left ? 0 : 255); // red
        }
    return s;
}

// 4 x 4 8-bit grey TGA, bottom row first: row k holds 85 x k.
std::string RampTga()
{
    std::string s(18 + 16, '\0');
    s[2] = 3; // uncompressed grey
    PutU16(s, 12, 4);
    PutU16(s, 14, 4);
    s[16] = 8;
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            s[18 + y * 4 + x] = char(85 * y);
    return s;
}

// The colour and alpha of 4 x 4 block (bx, by) of the 16 x 16 DXT5 texture.
Rgb BlockColour(uint32_t bx, uint32_t by)
{
    return {bx & 1 ? 255 : 0, by & 1 ? 255 : 0, bx >> 1 ? 255 : 0};
}
int BlockAlpha(uint32_t, uint32_t by)
{
    return by >> 1 ? 255 : 96;
}

std::vector<uint8_t> BlockTexels()
{
    std::vector<uint8_t> rgba(16 * 16 * 4);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            const Rgb c = BlockColour(x / 4, y / 4);
            uint8_t* p = &rgba[(y * 16 + x) * 4];
            p[0] = uint8_t(c.r);
            p[1] = uint8_t(c.g);
            p[2] = uint8_t(c.b);
            p[3] = uint8_t(BlockAlpha(x / 4, y / 4));
        }
    return rgba;
}

// ---- the engine around the render system ------------------------------------------

class RenderGolden : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kVideoKept);
        DefaultVideoSettings() = VideoSettingsBlock{};
        log.Make(L"golden", L"golden", false, false, L"");
        files.Make(FromOsPath(folder.Path()), false);
        window.Make(L"Render", true, kSize, kSize, false, 0, 0, 0, 0, 0);
    }

    void TearDown() override
    {
        textures.reset();
        camera.reset();
        system.Reset();
        window.Reset();
        files.Reset();
        log.Reset();
        DefaultVideoSettings() = VideoSettingsBlock{};
    }

    // The render system over the window, with the driver's compressed
    // textures or with DXT decoded at upload.
    void StartRenderSystem(bool softwareDxt)
    {
        if (softwareDxt)
            setenv("VELKOR_GL_NO_S3TC", "1", 1);
        system.Make();
        unsetenv("VELKOR_GL_NO_S3TC");
        ASSERT_NE(system->GetDevice(), nullptr);
        ASSERT_TRUE(system->deviceUsable);
        ASSERT_EQ(system->CurrentMode()->width, kSize);
        ASSERT_EQ(system->CurrentMode()->height, kSize);
        // The GUI's camera: a 2-D virtual screen of the window's size.
        camera = system->CreateCamera(1);
        camera->width2D = float(kSize);
        camera->height2D = float(kSize);
        camera->nearPlane = 500.0f;
        camera->farPlane = -500.0f;
        camera->Update();
        textures = std::make_unique<TextureManager>();
        system->clearColor = Color4{0.125f, 0.25f, 0.375f, 1.0f};
    }

    void Put(const std::string& name, const std::string& bytes) { folder.Write("data/tex/" + name, bytes); }

    template <class T, class F>
    void Cached(T& field, T value, F update)
    {
        if (system->force || field != value) {
            field = value;
            update();
        }
    }

    // Binds a texture to stage 0 through the state cache, with the
    // half-texel correction the materials apply.
    void Bind(Texture2D* texture, bool clamp, int filter, bool blend)
    {
        RenderSystem_D3D8& rs = *system;
        Cached(rs.stageTextures[0], texture, [&] { rs.UpdateTexture(0); });
        ASSERT_NE(texture->width, 0u);
        Cached(rs.stageAddressU[0], clamp ? 0 : 1, [&] { rs.UpdateTextureAdressU(0); });
        Cached(rs.stageAddressV[0], clamp ? 0 : 1, [&] { rs.UpdateTextureAdressV(0); });
        Cached(rs.stageFilter[0], filter, [&] { rs.UpdateTextureFilter(0); });
        Cached(rs.alphaBlend, blend, [&] { rs.UpdateAlphaBlend(); });
        if (rs.force || rs.blendSource != BlendFactor::SrcAlpha || rs.blendDestination != BlendFactor::OneMinusSrcAlpha) {
            rs.blendSource = BlendFactor::SrcAlpha;
            rs.blendDestination = BlendFactor::OneMinusSrcAlpha;
            rs.UpdateBlend();
        }
        rs.SetTextureMatrix(0, 1, 1, 0.5f / float(texture->width), -0.5f / float(texture->height));
    }

    // A quad over [x0, x1] x [y0, y1] in virtual units (y up), texture
    // coordinates (u0, v0) at the lower left to (u1, v1) at the upper right.
    void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1)
    {
        auto vertices = system->CreateVertexBuffer(true, true, 4);
        uint8_t* p = vertices->Lock(0, 4);
        const float corners[4][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x0, y1, u0, v1}, {x1, y1, u1, v1}};
        for (const auto& c : corners) {
            const float position[6] = {c[0], c[1], kDepth, 0, 0, 1};
            const uint32_t white = 0xFFFFFFFFu;
            const float uv[2] = {c[2], c[3]};
            std::memcpy(p, position, 24);
            std::memcpy(p + 24, &white, 4);
            std::memcpy(p + 28, uv, 8);
            p += 36;
        }
        vertices->Unlock();
        auto indices = system->CreateIndexBuffer(true, 6);
        const uint32_t order[6] = {0, 1, 2, 2, 1, 3};
        indices->SetIndices(6, order);
        system->DrawIndexedPrimitive(false, indices.get(), vertices.get(), 2);
    }

    void BeginFrame()
    {
        log->ClearNewMessages();
        system->CheckDevice();
        system->BeginScene();
        camera->Apply();
    }

    // Ends the frame and returns it top-down; no device call may have failed.
    goldenimage::Picture EndFrame()
    {
        system->EndScene();
        goldenimage::Picture picture = testsupport::CaptureFrame(*system);
        for (const LogMessage* message : log->newMessages)
            EXPECT_LT(message->kind, MessageError) << "logged: " << WideToUtf8(message->text);
        return picture;
    }

    // Pixel (x, y) with y from the top of the window.
    static void ExpectPixel(const goldenimage::Picture& frame, uint32_t x, uint32_t y, Rgb c, int tolerance,
                            const std::string& what)
    {
        ASSERT_EQ(frame.width, kSize);
        ASSERT_EQ(frame.height, kSize);
        const uint8_t* p = &frame.rgba[(size_t(y) * kSize + x) * 4];
        EXPECT_NEAR(p[0], c.r, tolerance) << what << " at " << x << "," << y;
        EXPECT_NEAR(p[1], c.g, tolerance) << what << " at " << x << "," << y;
        EXPECT_NEAR(p[2], c.b, tolerance) << what << " at " << x << "," << y;
    }

    testsupport::TempFolder folder;
    Published<MessageManager> log;
    Published<FileManager> files;
    Published<Window_WinOS> window;
    Published<RenderSystem_D3D8> system;
    std::unique_ptr<Camera> camera;
    std::unique_ptr<TextureManager> textures;
};

// ---- the scene of file textures -----------------------------------------------------

class FileTextures : public RenderGolden, public testing::WithParamInterface<bool> {
protected:
    void MakeFiles()
    {
        std::filesystem::create_directories(folder.Path() + "/data/tex");
        ASSERT_FALSE(CheckerPng(folder.File("data/tex/checker.png")).empty());
        const auto blocks = BlockTexels();
        Put("blocks.dds", TextureTools::WriteDds(blocks.data(), 16, 16, 5, true));
        Put("leaf.bmp", HalvesBmp());
        Put("leaf_alpha.tga", RampTga());
    }

    // Top left: the PNG magnified 8 times, clamped, with a quarter of the
    // quad on each side beyond the texture. Top right: the DXT5 texture
    // magnified twice. Bottom left: the picture with its alpha companion,
    // magnified 8 times. All blended over the clear colour.
    goldenimage::Picture DrawScene()
    {
        BeginFrame();
        Bind(checker, true, 1, true);
        Quad(0, 32, 32, 64, -0.5f, -0.5f, 1.5f, 1.5f);
        Bind(blocks, true, 1, true);
        Quad(32, 32, 64, 64, 0, 0, 1, 1);
        Bind(leaf, true, 1, true);
        Quad(0, 0, 32, 32, 0, 0, 1, 1);
        return EndFrame();
    }

    void ExpectScene(const goldenimage::Picture& frame)
    {
        const Rgb red{255, 0, 0}, green{0, 255, 0};
        // The PNG's corners, each in the clamped border beyond the texture.
        ExpectPixel(frame, 4, 4, red, 2, "top-left texel, opaque red");
        ExpectPixel(frame, 28, 4, Blend(green, 128, kBackground), 3, "top-right texel, half green");
        ExpectPixel(frame, 4, 28, Blend(green, 128, kBackground), 3, "bottom-left texel, half green");
        ExpectPixel(frame, 28, 28, red, 2, "bottom-right texel, opaque red");
        // Every DXT5 block at its centre; block row 0 is at the bottom.
        for (uint32_t by = 0; by < 4; ++by)
            for (uint32_t bx = 0; bx < 4; ++bx)
                ExpectPixel(frame, 32 + 8 * bx + 4, 27 - 8 * by,
                            Blend(BlockColour(bx, by), BlockAlpha(bx, by), kBackground), 3,
                            "DXT5 block " + std::to_string(bx) + "," + std::to_string(by));
        // The companion's alpha rises by 85 a texel row from the bottom.
        const Rgb blue{0, 0, 255}, yellow{255, 255, 0};
        ExpectPixel(frame, 8, 56, kBackground, 2, "transparent bottom row");
        ExpectPixel(frame, 16, 48, Blend(yellow, 85, kBackground), 3, "yellow at alpha 85");
        ExpectPixel(frame, 8, 40, Blend(blue, 170, kBackground), 3, "blue at alpha 170");
        ExpectPixel(frame, 16, 40, Blend(yellow, 170, kBackground), 3, "yellow at alpha 170");
        // Nothing is drawn at the bottom right.
        ExpectPixel(frame, 48, 48, kBackground, 0, "background");
    }

    Texture2D* checker = nullptr;
    Texture2D* blocks = nullptr;
    Texture2D* leaf = nullptr;
};

TEST_P(FileTextures, SceneMatchesReferenceBeforeAndAfterUnloading)
{
    const bool softwareDxt = GetParam();
    MakeFiles();
    StartRenderSystem(softwareDxt);
    // Made on first use, as the materials ask for them.
    checker = textures->GetTexture("data\\tex\\checker", false, false, true);
    blocks = textures->GetTexture("data\\tex\\blocks", false, false, true);
    leaf = textures->GetTexture("data\\tex\\leaf", false, false, true);
    ASSERT_TRUE(checker && blocks && leaf);
    EXPECT_EQ(leaf->textureImage->alphaPath, "data\\tex\\leaf_alpha.tga");

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first load" : "after unloading");
        const goldenimage::Picture frame = DrawScene();
        // The DDS blocks reach the device compressed, whoever decodes them.
        auto* dxt = dynamic_cast<Texture2D_D3D8*>(blocks);
        ASSERT_TRUE(dxt && dxt->deviceTexture);
        EXPECT_EQ(dxt->deviceTexture->GetFormat(), gfx::Format::DXT5);
        EXPECT_EQ(blocks->memorySize, 16u * 16u);
        EXPECT_EQ(leaf->memorySize, 4u * 4u * 4u);
        ExpectScene(frame);
        const std::string difference = goldenimage::CompareWithReference(frame, "file_textures");
        EXPECT_TRUE(difference.empty()) << difference;
        // The budget's way of giving memory back: the next draw reads the
        // files again.
        for (Texture2D* t : {checker, blocks, leaf}) {
            t->Unload();
            EXPECT_EQ(t->memorySize, 0u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DxtDecoding, FileTextures, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Software") : std::string("Driver");
                         });

// ---- texel centres -----------------------------------------------------------------

// A 4 x 4 texture of sixteen distinct opaque colours, image rows bottom-up.
Rgb TexelColour(uint32_t x, uint32_t y)
{
    return {int(40 + 60 * x), int(30 + 70 * y), int((x * 4 + y) * 15)};
}

std::unique_ptr<Image> SixteenColours()
{
    auto image = std::make_unique<Image>();
    image->Create(4, 4, 32, true);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
            const Rgb c = TexelColour(x, y);
            uint8_t* p = image->Pixels() + (y * 4 + x) * 4;
            p[0] = uint8_t(c.r);
            p[1] = uint8_t(c.g);
            p[2] = uint8_t(c.b);
            p[3] = 255;
        }
    return image;
}

TEST_F(RenderGolden, TexturesDrawnOneToOneLandPixelExact)
{
    StartRenderSystem(false);
    Texture2D* texture = textures->GetTextureFromImage("sixteen", SixteenColours(), false, false);
    ASSERT_NE(texture, nullptr);
    // Point and linear sampling, wrapped and clamped: with vertices on pixel
    // edges and texture coordinates moved by half a texel, every pixel takes
    // exactly one texel, and not a pixel around the quad is touched.
    const struct {
        int filter;
        bool clamp;
        float x, y; // lower-left corner in virtual units
    } cases[] = {{1, false, 8, 8}, {0, false, 8, 8}, {1, true, 8, 8}, {1, false, 37, 21}, {1, false, 0, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE("filter " + std::to_string(c.filter) + (c.clamp ? " clamped" : " wrapped") + " at " +
                     std::to_string(int(c.x)) + "," + std::to_string(int(c.y)));
        BeginFrame();
        Bind(texture, c.clamp, c.filter, false);
        Quad(c.x, c.y, c.x + 4, c.y + 4, 0, 0, 1, 1);
        const goldenimage::Picture frame = EndFrame();
        const int left = int(c.x), top = int(kSize) - int(c.y) - 4; // window row of the texture's top
        for (int wy = top - 1; wy <= top + 4; ++wy)
            for (int wx = left - 1; wx <= left + 4; ++wx) {
                if (wx < 0 || wy < 0 || wx >= int(kSize) || wy >= int(kSize))
                    continue;
                const bool inside = wx >= left && wx < left + 4 && wy >= top && wy < top + 4;
                const Rgb expected = inside ? TexelColour(uint32_t(wx - left), uint32_t(top + 3 - wy)) : kBackground;
                ExpectPixel(frame, uint32_t(wx), uint32_t(wy), expected, 1, inside ? "texel" : "around the quad");
            }
    }
}

TEST_F(RenderGolden, UnloadedTextureStillCachedOnItsStageIsMadeAgain)
{
    // A texture the budget unloads while the state cache still names it on
    // its stage: binding it again must make it again, not draw untextured.
    StartRenderSystem(false);
    Texture2D* texture = textures->GetTextureFromImage("sixteen", SixteenColours(), false, true);
    ASSERT_NE(texture, nullptr);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first load" : "after unloading");
        BeginFrame();
        Bind(texture, false, 0, false);
        Quad(8, 8, 12, 12, 0, 0, 1, 1);
        const goldenimage::Picture frame = EndFrame();
        ExpectPixel(frame, 8, 55, TexelColour(0, 0), 1, "bottom-left texel");
        ExpectPixel(frame, 11, 52, TexelColour(3, 3), 1, "top-right texel");
        EXPECT_EQ(texture->memorySize, 64u);
        texture->Unload();
    }
}

} // namespace
