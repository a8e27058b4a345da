// A generated video played by the video player in its GUI window, drawn by
// the model pass on the real OpenGL device (headless) at a known frame, read
// back and compared with a reference picture.
#include "support/GoldenImage.h"
#include "support/GuiStack.h"
#include "support/TempFolder.h"

#include "engine/gui/GUIWindow.h"
#include "game_tools/video_player/VideoPlayer.h"
#include "tools/video/VideoWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace VelkorEngine;

namespace {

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

class VideoPlayerGolden : public testing::Test, public testsupport::GuiStack {
protected:
    void SetUp() override
    {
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

        testsupport::GuiStackOptions stack;
        stack.folder = folder.Path();
        stack.title = L"Video";
        stack.width = kWidth;
        stack.height = kHeight;
        ASSERT_TRUE(Start(stack));
    }

    void TearDown() override { Stop(); }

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

    const goldenimage::Picture frame = DrawCheckedFrame();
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

    EXPECT_TRUE(testsupport::MatchesReference(frame, "video_frame_10"));
}

} // namespace
