// A generated video played by the video player in its GUI window, drawn by
// the model pass on the real OpenGL device (headless) at a known frame, read
// back and compared with a reference picture.
#include "support/GoldenImage.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Paths.h"
#include "engine/core/TimerManager.h"
#include "engine/files/FileManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "engine/models/ModelManager.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem_D3D8.h"
#include "engine/render/VideoSettings.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/window/Window_WinOS.h"
#include "game_tools/video_player/VideoPlayer.h"
#include "platform/window/NativeWindow.h"
#include "support/TempFolder.h"
#include "tools/video/VideoWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace VelkorEngine;
namespace gfx = platform::gfx;

namespace {

// One reference on the video system for the whole program.
const bool kVideoKept = platform::window::KeepVideoLoaded();

constexpr uint32_t kWidth = 160;
constexpr uint32_t kHeight = 120;
constexpr uint32_t kVideoWidth = 64;
constexpr uint32_t kVideoHeight = 48;
constexpr float kLeft = 48; // the player's window, in GUI points
constexpr float kBottom = 36;

struct Rgb {
    int r, g, b;
};
constexpr Rgb kBackground{31, 63, 95}; // the clear colour (0.125, 0.25, 0.375)

struct YCbCr {
    int y, cb, cr;
};
// Quadrants of every frame: red, green (top), blue, light grey (bottom).
constexpr YCbCr kLeftTop{81, 90, 240};
constexpr YCbCr kRightTop{145, 54, 34};
constexpr YCbCr kLeftBottom{41, 240, 110};
constexpr YCbCr kRightBottom{180, 128, 128};

// A black bar 8 pixels wide across the whole height, moving 4 pixels right
// each frame: the picture tells which frame it shows.
uint32_t BarLeft(uint32_t frame)
{
    return (frame * 4) % (kVideoWidth - 8);
}

void QuadrantsWithBar(uint32_t frame, tools::video::FramePlanes& p)
{
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x) {
            const bool top = y < kVideoHeight / 2;
            const bool left = x < kVideoWidth / 2;
            const YCbCr c = top ? (left ? kLeftTop : kRightTop) : (left ? kLeftBottom : kRightBottom);
            const bool bar = x >= BarLeft(frame) && x < BarLeft(frame) + 8;
            p.y[y * p.yStride + x] = uint8_t(bar ? 16 : c.y);
            if (x % 2 == 0 && y % 2 == 0) {
                p.cb[(y / 2) * p.uvStride + x / 2] = uint8_t(bar ? 128 : c.cb);
                p.cr[(y / 2) * p.uvStride + x / 2] = uint8_t(bar ? 128 : c.cr);
            }
        }
}

// The colour of a studio-range sample.
Rgb ToRgb(YCbCr c)
{
    const double l = 1.164 * (c.y - 16);
    auto clamp = [](double v) { return std::clamp(int(v + 0.5), 0, 255); };
    return {clamp(l + 1.596 * (c.cr - 128)), clamp(l - 0.392 * (c.cb - 128) - 0.813 * (c.cr - 128)),
            clamp(l + 2.017 * (c.cb - 128))};
}

class NoPointer : public GUIPointerDevice {
public:
    bool GetClientPosition(float&, float&) override { return false; }
    void SetClientPosition(int32_t, int32_t) override {}
};

class VideoPlayerGolden : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kVideoKept);
        tools::video::VideoOptions options;
        options.width = kVideoWidth;
        options.height = kVideoHeight;
        options.frames = 30;
        options.fpsNumerator = 10;
        options.keyFrameInterval = 10;
        options.quality = 63;
        const tools::video::EncodedVideo video = tools::video::EncodeTheora(options, QuadrantsWithBar);
        folder.Write("videos/bars.ogv", video.bytes);
        folder.Write("videos/bars.vkf", tools::video::MakeSeekFile(video.keyFrames));

        DefaultVideoSettings() = VideoSettingsBlock{};
        log = std::make_unique<MessageManager>(L"golden", L"golden", false, false, L"");
        MessageManager::instance = log.get();
        timers = std::make_unique<TimerManager>();
        TimerManager::instance = timers.get();
        files = std::make_unique<FileManager>(FromOsPath(folder.Path()), false);
        FileManager::instance = files.get();
        window = std::make_unique<Window_WinOS>(L"Video", true, kWidth, kHeight, false, 0, 0, 0, 0, 0);
        Window::instance = window.get();
        system = std::make_unique<RenderSystem_D3D8>();
        RenderSystem::instance = system.get();
        ASSERT_TRUE(system->deviceUsable);
        system->clearColor = Color4{0.125f, 0.25f, 0.375f, 1.0f};
        cameras = std::make_unique<CameraManager>();
        CameraManager::instance = cameras.get();
        shaders = std::make_unique<ShaderManager>();
        ShaderManager::instance = shaders.get();
        models = std::make_unique<ModelManager>();
        ModelManager::instance = models.get();
        controls = std::make_unique<Controls>();
        Controls::instance = controls.get();
        gui = std::make_unique<GUIManager>(std::make_unique<NoPointer>());
        GUIManager::instance = gui.get();
        gui->SetVirtualSize(float(kWidth), float(kHeight));
    }

    void TearDown() override
    {
        gui.reset();
        controls.reset();
        models.reset();
        shaders.reset();
        cameras.reset();
        system.reset();
        window.reset();
        files.reset();
        timers.reset();
        log.reset();
        DefaultVideoSettings() = VideoSettingsBlock{};
    }

    // The GUI refresh, the sort and draw of all models, and the frame read
    // back top-down; nothing may have been logged as an error.
    goldenimage::Picture Draw()
    {
        log->ClearNewMessages();
        gui->Refresh();
        models->Update();
        models->Render();
        gfx::FrameCapture capture;
        EXPECT_EQ(system->GetDevice()->ReadBackBuffer(capture), gfx::Result::Ok);
        system->SwapBuffers();
        for (const LogMessage* message : log->newMessages)
            EXPECT_LT(message->kind, 3) << "logged: " << WideToUtf8(message->text);
        goldenimage::Picture picture{capture.width, capture.height, std::vector<uint8_t>(capture.rgba.size())};
        const size_t row = size_t(capture.width) * 4;
        for (uint32_t y = 0; y < capture.height; ++y)
            std::memcpy(&picture.rgba[y * row], &capture.rgba[(capture.height - 1 - y) * row], row);
        return picture;
    }

    // Pixel of the video's picture at (x, y), rows top-down as encoded.
    static Rgb AtVideo(const goldenimage::Picture& frame, uint32_t x, uint32_t y)
    {
        const uint32_t screenX = uint32_t(kLeft) + x;
        const uint32_t screenY = kHeight - uint32_t(kBottom) - kVideoHeight + y;
        const uint8_t* p = &frame.rgba[(size_t(screenY) * kWidth + screenX) * 4];
        return {p[0], p[1], p[2]};
    }
    static Rgb AtScreen(const goldenimage::Picture& frame, uint32_t x, uint32_t yFromTop)
    {
        const uint8_t* p = &frame.rgba[(size_t(yFromTop) * kWidth + x) * 4];
        return {p[0], p[1], p[2]};
    }
    static void ExpectNear(Rgb actual, Rgb expected, int tolerance, const char* what)
    {
        EXPECT_NEAR(actual.r, expected.r, tolerance) << what;
        EXPECT_NEAR(actual.g, expected.g, tolerance) << what;
        EXPECT_NEAR(actual.b, expected.b, tolerance) << what;
    }

    testsupport::TempFolder folder;
    std::unique_ptr<MessageManager> log;
    std::unique_ptr<TimerManager> timers;
    std::unique_ptr<FileManager> files;
    std::unique_ptr<Window_WinOS> window;
    std::unique_ptr<RenderSystem_D3D8> system;
    std::unique_ptr<CameraManager> cameras;
    std::unique_ptr<ShaderManager> shaders;
    std::unique_ptr<ModelManager> models;
    std::unique_ptr<Controls> controls;
    std::unique_ptr<GUIManager> gui;
};

TEST_F(VideoPlayerGolden, FrameTenMatchesTheReference)
{
    ASSERT_EQ(system->CurrentMode()->width, kWidth);
    ASSERT_EQ(system->CurrentMode()->height, kHeight);

    GameTools::VideoPlayer player({"videos\\bars.ogv", "", "", ""}, nullptr, {kLeft, kBottom}, {0, 0}, nullptr);
    // The owner shows the window: it appears with the texture made by Play.
    player.visible = true;
    player.Play();
    player.Update();
    ASSERT_TRUE(player.GetWindow()->visible);
    // The clock stands still in the middle of frame 10 (10 frames a second).
    player.GetClock()->SetTime(1.05);
    player.Update();
    ASSERT_TRUE(player.IsReady());
    ASSERT_EQ(player.GetPlayState(), GameTools::VideoPlayer::Playing);

    const goldenimage::Picture frame = Draw();
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);

    // Quadrant colours away from edges and the bar; the bar of frame 10 at
    // columns 40..47; the background around the window.
    ExpectNear(AtVideo(frame, 8, 8), ToRgb(kLeftTop), 10, "left top");
    ExpectNear(AtVideo(frame, 56, 8), ToRgb(kRightTop), 10, "right top");
    ExpectNear(AtVideo(frame, 8, 40), ToRgb(kLeftBottom), 10, "left bottom");
    ExpectNear(AtVideo(frame, 56, 40), ToRgb(kRightBottom), 10, "right bottom");
    ASSERT_EQ(BarLeft(10), 40u);
    ExpectNear(AtVideo(frame, 43, 12), {0, 0, 0}, 10, "bar of frame 10");
    ExpectNear(AtVideo(frame, 23, 12), ToRgb(kLeftTop), 10, "no bar of frame 5");
    ExpectNear(AtScreen(frame, 20, 60), kBackground, 2, "left of the window");
    ExpectNear(AtScreen(frame, 80, 4), kBackground, 2, "above the window");
    ExpectNear(AtScreen(frame, 80, kHeight - 4), kBackground, 2, "below the window");

    const std::string difference = goldenimage::CompareWithReference(frame, "video_frame_10");
    EXPECT_TRUE(difference.empty()) << difference;
}

} // namespace
