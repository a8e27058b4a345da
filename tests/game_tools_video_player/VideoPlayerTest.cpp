// The video player over generated videos: the texture it uploads (read back
// from the recording device), its clock, seeking, looping, its saved state
// and the release of its texture while its window is invisible.
#include "engine/core/Helpers.h"
#include "engine/core/Published.h"
#include "engine/core/TimerManager.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/models/Model.h"
#include "engine/models/ModelManager.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem_D3D8.h"
#include "engine/render/TextureManager.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/window/Window.h"
#include "game_tools/video/VideoFile.h"
#include "game_tools/video_player/VideoPlayer.h"
#include "support/LogCapture.h"
#include "support/PublishedValue.h"
#include "support/RecordingRenderSystem.h"
#include "support/TempFolder.h"
#include "tools/images/ImageWriters.h"
#include "tools/video/VideoWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace GameTools;
using namespace VelkorEngine;

namespace {

// The width is already a power of two while the height is not, so a texture holding a picture of
// this size is 64 by 64 and has 16 rows that the video never covers. Several expected values below
// depend on these two numbers.
constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 48;

// Stands in for the platform window: the sizes are plain fields set once, and the overrides answer
// without touching the desktop, so the tests need no display.
class FakeWindow : public Window {
public:
    FakeWindow()
    {
        modeWidth = 800;
        modeHeight = 600;
        width = 800;
        height = 600;
    }
    void SetCursor(uint32_t) override {}
    std::pair<int32_t, int32_t> GetDesktopSize() const override { return {800, 600}; }
};

// Answers false and leaves both references unwritten, so the GUI manager runs without a pointer
// position and the machine's real mouse cannot influence a test.
class NoPointer : public GUIPointerDevice {
public:
    bool GetClientPosition(float&, float&) override { return false; }
    void SetClientPosition(int32_t, int32_t) override {}
};

// Luma of each generated picture: a flat value per half and per vertical
// half (top rows, bottom rows); chroma neutral.
struct Quadrants {
    uint8_t leftTop, leftBottom, rightTop, rightBottom;
};

// The quadrant values are captured by copy, so the generator stays valid after the argument is
// gone. It ignores the frame number: every frame is the same picture, and a test using it checks
// colour and alpha without depending on which frame is shown.
tools::video::FrameGenerator QuadrantFrames(Quadrants q)
{
    return [q](uint32_t, tools::video::FramePlanes& p) {
        for (uint32_t y = 0; y < p.height; ++y)
            for (uint32_t x = 0; x < p.width; ++x) {
                const bool top = y < p.height / 2;
                const bool left = x < p.width / 2;
                p.y[y * p.yStride + x] = left ? (top ? q.leftTop : q.leftBottom) : (top ? q.rightTop : q.rightBottom);
            }
        // The chroma planes have half the width and half the height of the luma plane. The value
        // 128 is the zero point of chroma, so the decoded pixels have equal red, green and blue.
        for (uint32_t y = 0; y < p.height / 2; ++y)
            std::memset(p.cb + y * p.uvStride, 128, p.width / 2), std::memset(p.cr + y * p.uvStride, 128, p.width / 2);
    };
}

// The grey level of a luma with neutral chroma (studio range).
int Grey(int luma)
{
    // This is 298 * (luma - 16) / 256 in integers, since 298 * 16 = 4768. Luma 120 gives 30992 >>
    // 8 = 121, luma 188 gives 200 and luma 16 gives 0; values outside the studio range are
    // clamped.
    return std::clamp((298 * luma - 4768) >> 8, 0, 255);
}

// The members follow the byte order of the texture, so four consecutive bytes fill them directly.
// They are int and not uint8_t so that -1, which no byte can hold, can mark a pixel that could not
// be read.
struct Pixel {
    int b, g, r, a;
};

// The engine services a player needs, built in the order the members are declared and destroyed in
// reverse. A test declares this before its player, so the player is destroyed while the services
// still exist.
struct Services {
    // Reading folder here is valid only because it is declared before files. The GUI manager is
    // made in the body, when all the other members already exist.
    Services() : files(Utf8ToWide(folder.Path()), false) { gui.Make(std::make_unique<NoPointer>()); }

    // Writes a video (and its seek file) under videos\ and answers its data
    // path.
    std::string AddVideo(const std::string& name, const tools::video::VideoOptions& options,
                         const tools::video::FrameGenerator& generator, bool withSeekFile = true)
    {
        // The encoder also reports its key frames, and the seek file is made from that list, so
        // the restart points always belong to the stream just written. The two files share a name
        // and differ only in extension.
        const tools::video::EncodedVideo video = tools::video::EncodeTheora(options, generator);
        folder.Write("videos/" + name + ".ogv", video.bytes);
        if (withSeekFile)
            folder.Write("videos/" + name + ".vkf", tools::video::MakeSeekFile(video.keyFrames));
        // The answer uses a backslash although the file was written with a forward slash. Tests
        // pass this exact string to the player and later look up the texture under it, so both
        // uses must keep the same spelling.
        return "videos\\" + name + ".ogv";
    }
    std::string AddPng(const std::string& name, uint32_t channels, const std::vector<uint8_t>& topFirst,
                       uint32_t w = kWidth, uint32_t h = kHeight)
    {
        // Only a pointer is passed on, so topFirst has to hold w * h * channels samples; the
        // vector's own size is not checked here.
        folder.Write("images/" + name + ".png", tools::images::EncodePng(topFirst.data(), w, h, channels));
        return "images\\" + name + ".png";
    }

    bool Logged(const std::wstring& part) const
    {
        // All five kinds are searched and a partial match is enough, so a test that calls this
        // fixes the wording of a message but not its severity.
        for (int kind = 0; kind <= 4; ++kind)
            for (const std::wstring& text : log.Texts(kind))
                if (text.find(part) != std::wstring::npos)
                    return true;
        return false;
    }

    // Declared first, so it is constructed before the services and destroyed after them, and is
    // present while they start and shut down.
    testsupport::LogCapture log;
    testsupport::TempFolder folder;
    testsupport::PublishedValue<FakeWindow, Window> window;
    testsupport::PublishedValue<TimerManager> timers;
    testsupport::PublishedValue<FileManager> files;
    testsupport::RecordingRenderSystem render;
    testsupport::PublishedValue<CameraManager> cameras;
    testsupport::PublishedValue<ShaderManager> shaders;
    testsupport::PublishedValue<ModelManager> models;
    // Declared last, so the GUI manager goes away first, before the models, shaders and other
    // services declared above it.
    Published<GUIManager> gui;
};

tools::video::VideoOptions Options(uint32_t frames = 60, uint32_t w = kWidth, uint32_t h = kHeight)
{
    tools::video::VideoOptions options;
    options.width = w;
    options.height = h;
    options.frames = frames;
    // Ten frames a second makes the times easy to follow: frame n is on screen from n / 10 to (n +
    // 1) / 10 seconds, and the default 60 frames last 6 seconds.
    options.fpsNumerator = 10;
    options.keyFrameInterval = 20; // restart points at 0, 2 and 4 seconds
    // The top of Theora's quality scale keeps the coding error small enough for the tolerance of 4
    // used when colours are compared.
    options.quality = 63;
    return options;
}

// A picture of two halves, top rows and bottom rows, `channels` samples each.
std::vector<uint8_t> TwoHalves(uint32_t channels, std::vector<uint8_t> top, std::vector<uint8_t> bottom)
{
    // The picture always has the size of the default video. Both colours need at least `channels`
    // entries, because they are indexed without a check.
    std::vector<uint8_t> pixels;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            for (uint32_t c = 0; c < channels; ++c)
                pixels.push_back(y < kHeight / 2 ? top[c] : bottom[c]);
    return pixels;
}

// Texture pixel at column x of texture row `row` (row 0 shows the video's
// last line).
Pixel TexturePixel(const VideoPlayer& player, uint32_t x, uint32_t row)
{
    // A dynamic_cast of a null pointer gives null, so a player without a texture takes the same
    // early return as one whose texture has no device object.
    auto* texture = dynamic_cast<Texture2D_D3D8*>(player.GetTexture());
    if (texture == nullptr || !texture->deviceTexture)
        return {-1, -1, -1, -1};
    const std::vector<uint8_t>& level = platform::gfx::RecordedLevelData(*texture->deviceTexture, 0);
    // Four bytes per pixel, with the texture's width as the row length and not the video's. In a
    // texture 64 wide, column 8 of row 40 starts at (40 * 64 + 8) * 4 = 10272.
    const std::size_t at = (std::size_t(row) * texture->width + x) * 4;
    if (at + 4 > level.size())
        return {-1, -1, -1, -1};
    return {level[at], level[at + 1], level[at + 2], level[at + 3]};
}

// Rows of the texture showing the video's top half and bottom half.
constexpr uint32_t kTopRow = 40;
constexpr uint32_t kBottomRow = 8;

// The tolerance of 4 absorbs the loss of video coding and rounding in the colour conversion. The
// trace names the checked spot, since one test often calls this several times.
void ExpectNear(const Pixel& p, int grey, int alpha, const char* where)
{
    SCOPED_TRACE(where);
    EXPECT_NEAR(p.r, grey, 4);
    EXPECT_NEAR(p.g, grey, 4);
    EXPECT_NEAR(p.b, grey, 4);
    EXPECT_NEAR(p.a, alpha, 4);
}

// The comparison is exact because the player clears such pixels completely, colour included, so no
// coding error can remain in them.
void ExpectTransparentBlack(const Pixel& p, const char* where)
{
    SCOPED_TRACE(where);
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(p.b, 0);
    EXPECT_EQ(p.a, 0);
}

// Plays from the start and shows the picture at about one second.
void PlayToOneSecond(VideoPlayer& player)
{
    // The clock is moved by hand instead of waiting. The first update runs near time zero; the
    // second has to catch up to frame 10, which starts at 1.0 s.
    player.Play();
    player.Update();
    player.GetClock()->SetTime(1.0);
    player.Update();
}

} // namespace

TEST(VideoPlayer, OpaqueVideoFillsTheTextureBottomUp)
{
    Services s;
    const std::string colour = s.AddVideo("colour", Options(), QuadrantFrames({120, 60, 200, 30}));
    // The first path is the colour source, the second an alpha video and the third a mask image.
    // The pairs are position and size, where a zero size asks for the video's own, and the last
    // argument is the parent window.
    VideoPlayer player({colour, "", "", ""}, nullptr, {10, 20}, {0, 0}, nullptr);
    PlayToOneSecond(player);
    ASSERT_NE(player.GetTexture(), nullptr);
    EXPECT_EQ(player.GetTexture()->width, 64u);
    EXPECT_EQ(player.GetTexture()->height, 64u);
    ExpectNear(TexturePixel(player, 8, kTopRow), Grey(120), 255, "left top");
    ExpectNear(TexturePixel(player, 8, kBottomRow), Grey(60), 255, "left bottom");
    ExpectNear(TexturePixel(player, 40, kTopRow), Grey(200), 255, "right top");
    // Rows above the video keep the cleared texture: transparent border row
    // at the top, opaque black inside it.
    EXPECT_EQ(TexturePixel(player, 8, 63).a, 0);
    EXPECT_EQ(TexturePixel(player, 8, 50).a, 255);

    // Without a size the window takes the video's size; the quad's texture
    // coordinates span the video inside the power-of-two texture.
    GUIWindow* window = player.GetWindow();
    EXPECT_FLOAT_EQ(window->size.x, 64.0f);
    EXPECT_FLOAT_EQ(window->size.y, 48.0f);
    VertexBuffer* buffer = window->model->GetSourceVertexBuffer();
    // A vertex with a colour carries four more bytes before its texture coordinates, so the offset
    // depends on the buffer's layout.
    const std::size_t uvOffset = buffer->withColor ? 28 : 24;
    // The video fills the full width, hence 1.0, but only 48 of 64 rows, hence 0.75. Row 0 holds
    // the video's last line, so v = 0 is the bottom edge of the picture.
    const float expected[4][2] = {{1.0f, 0.0f}, {1.0f, 0.75f}, {0.0f, 0.0f}, {0.0f, 0.75f}};
    for (std::size_t i = 0; i < 4; ++i) {
        float uv[2];
        std::memcpy(uv, buffer->Data() + i * buffer->vertexSize + uvOffset, sizeof(uv));
        EXPECT_FLOAT_EQ(uv[0], expected[i][0]);
        EXPECT_FLOAT_EQ(uv[1], expected[i][1]);
    }
    const Shader* shader = window->model->GetShader();
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(shader->alphaBlend);
    EXPECT_EQ(shader->blendSource, 4u);
    EXPECT_EQ(shader->blendDestination, 5u);
    ASSERT_EQ(shader->layers.size(), 1u);
    // The layer carries the path of the colour video as its texture name, which is also the key of
    // the texture in the texture manager.
    EXPECT_EQ(shader->layers[0].textureName, colour);
}

TEST(VideoPlayer, AlphaFromTheRightHalf)
{
    Services s;
    // Right half: luma 188 (red about 200) on top, 16 (red 0) below.
    const std::string colour = s.AddVideo("halves", Options(), QuadrantFrames({120, 60, 188, 16}));
    // Giving the same path as colour and as alpha selects the mode where one video carries both:
    // the pixel at column 8 takes its alpha from column 40 of the same line.
    VideoPlayer player({colour, colour, "", ""}, nullptr, {0, 0}, {100, 100}, nullptr);
    PlayToOneSecond(player);
    ExpectNear(TexturePixel(player, 8, kTopRow), Grey(120), Grey(188), "left top");
    Pixel bottom = TexturePixel(player, 8, kBottomRow);
    // The colour survives under an alpha of about zero here, whereas a separate alpha video or a
    // mask clears the whole pixel.
    EXPECT_NEAR(bottom.r, Grey(60), 4);
    EXPECT_LE(bottom.a, 4);
    ExpectTransparentBlack(TexturePixel(player, 40, kTopRow), "right half cleared");
    // The alpha-in-colour picture sizes the window by the video.
    EXPECT_FLOAT_EQ(player.GetWindow()->size.x, 64.0f);
}

TEST(VideoPlayer, AlphaFromASecondVideo)
{
    Services s;
    const std::string colour = s.AddVideo("colour", Options(), QuadrantFrames({120, 60, 200, 30}));
    const std::string alpha = s.AddVideo("alpha", Options(), QuadrantFrames({188, 16, 188, 16}));
    VideoPlayer player({colour, alpha, "", ""}, nullptr, {0, 0}, {100, 50}, nullptr);
    PlayToOneSecond(player);
    ExpectNear(TexturePixel(player, 8, kTopRow), Grey(120), Grey(188), "opaque enough");
    ExpectTransparentBlack(TexturePixel(player, 8, kBottomRow), "red below 3");
    // With a separate alpha video the size given to the constructor is kept, unlike in the mode
    // where both halves share one video.
    EXPECT_FLOAT_EQ(player.GetWindow()->size.x, 100.0f);
    EXPECT_FLOAT_EQ(player.GetWindow()->size.y, 50.0f);
}

TEST(VideoPlayer, AlphaVideoOfAnotherSizeIsRefused)
{
    Services s;
    const std::string colour = s.AddVideo("colour", Options(), QuadrantFrames({120, 60, 200, 30}));
    const std::string alpha = s.AddVideo("small", Options(60, 32, 32), QuadrantFrames({188, 16, 188, 16}));
    VideoPlayer player({colour, alpha, "", ""}, nullptr, {0, 0}, {0, 0}, nullptr);
    PlayToOneSecond(player);
    EXPECT_TRUE(s.Logged(L"VideoPlayer: Alpha video '" + Utf8ToWide(alpha) + L"' size (32 32)"));
    // Only the alpha video is dropped. The player still becomes ready and shows the colour video
    // at full alpha.
    EXPECT_EQ(player.alphaVideo, nullptr);
    EXPECT_TRUE(player.IsReady());
    ExpectNear(TexturePixel(player, 8, kBottomRow), Grey(60), 255, "colour without the alpha");
}

// Masks of every depth give the same alpha: 255 -> 254, 3 -> transparent.
TEST(VideoPlayer, AlphaFromAMaskOfAnyDepth)
{
    struct Case {
        uint32_t channels;
        std::vector<uint8_t> top, bottom;
    };
    // In the four-channel case the mask's own alpha is the opposite of its colour. The expected
    // result can only come out if the mask is read from the colour samples and its alpha channel
    // is ignored.
    const Case cases[] = {
        {1, {255}, {3}},
        {3, {255, 255, 255}, {3, 3, 3}},
        {4, {255, 255, 255, 0}, {3, 3, 3, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        // New services for each case give an empty folder and texture manager, so the repeated
        // file names cannot pick up data from the case before.
        Services s;
        const std::string colour = s.AddVideo("colour", Options(), QuadrantFrames({120, 60, 200, 30}));
        const std::string mask = s.AddPng("mask", c.channels, TwoHalves(c.channels, c.top, c.bottom));
        VideoPlayer player({colour, "", mask, ""}, nullptr, {0, 0}, {0, 0}, nullptr);
        PlayToOneSecond(player);
        const Pixel top = TexturePixel(player, 8, kTopRow);
        EXPECT_EQ(top.a, 254);
        EXPECT_NEAR(top.r, Grey(120), 4);
        ExpectTransparentBlack(TexturePixel(player, 8, kBottomRow), "mask 3");
    }
}

TEST(VideoPlayer, MaskOfAnotherSizeIsResizedWithAWarning)
{
    Services s;
    const std::string colour = s.AddVideo("colour", Options(), QuadrantFrames({120, 60, 200, 30}));
    // Every sample is 255, so any way of scaling 16 by 12 up to 64 by 48 gives the same mask, and
    // the alpha checked below does not depend on the filter.
    std::vector<uint8_t> small(16 * 12, 255);
    const std::string mask = s.AddPng("small", 1, small, 16, 12);
    VideoPlayer player({colour, "", mask, ""}, nullptr, {0, 0}, {0, 0}, nullptr);
    PlayToOneSecond(player);
    EXPECT_TRUE(s.Logged(L"VideoPlayer: Mask image '" + Utf8ToWide(mask) +
                         L"' size (16 12) is not equal to video size (64 48)'"));
    EXPECT_EQ(TexturePixel(player, 8, kBottomRow).a, 254);
}

TEST(VideoPlayer, PictureWithAlphaVideo)
{
    Services s;
    const std::string alpha = s.AddVideo("alpha", Options(), QuadrantFrames({188, 16, 188, 16}));
    const std::string picture = s.AddPng("picture", 3, TwoHalves(3, {200, 10, 40}, {5, 90, 250}));
    VideoPlayer player({picture, alpha, "", ""}, nullptr, {0, 0}, {0, 0}, nullptr);
    PlayToOneSecond(player);
    // A still picture has no time of its own, so the alpha video has to act as the main video.
    EXPECT_EQ(player.MainVideo(), player.alphaVideo.get());
    const Pixel top = TexturePixel(player, 8, kTopRow);
    // The colours are exact because PNG is lossless, and the three different values would expose
    // swapped channels. The alpha comes from a coded video and needs a tolerance.
    EXPECT_EQ(top.r, 200);
    EXPECT_EQ(top.g, 10);
    EXPECT_EQ(top.b, 40);
    EXPECT_NEAR(top.a, Grey(188), 4);
    ExpectTransparentBlack(TexturePixel(player, 8, kBottomRow), "alpha red below 3");
}

TEST(VideoPlayer, PictureWithoutAlphaVideoWarnsAndStaysUnready)
{
    Services s;
    const std::string picture = s.AddPng("picture", 3, TwoHalves(3, {200, 10, 40}, {5, 90, 250}));
    VideoPlayer player({picture, "", "", ""}, nullptr, {0, 0}, {0, 0}, nullptr);
    player.Update();
    EXPECT_TRUE(s.Logged(L"VideoPlayer: video_alpha_file is not set for diffuse_file '" + Utf8ToWide(picture) + L")'"));
    EXPECT_FALSE(player.IsReady());
    EXPECT_EQ(player.GetTexture(), nullptr);
}

TEST(VideoPlayer, SeekStartsAtTheLastRestartPointBefore)
{
    Services s;
    const std::string colour = s.AddVideo("flat", Options(), tools::video::FlatFrame);
    VideoPlayer player({colour, "", "", ""}, nullptr, {0, 0}, {0, 0}, nullptr);
    // Seeking before the first Play already opens the video, which is why diffuseVideo can be
    // examined right after it.
    player.SetDiffuseTime(3.1);
    ASSERT_NE(player.diffuseVideo, nullptr);
    // Of the restart points 0, 2 and 4, the last one not after 3.1 is 2. Decoding then runs
    // forward from frame 20 to the wanted frame 31.
    EXPECT_FLOAT_EQ(player.diffuseVideo->currentEntry.time, 2.0f);
    EXPECT_NEAR(player.GetClock()->time, 3.1, 1e-9);
    // Starting a new player must keep the time set by the seek and not rewind. frameTime is the
    // end of the frame shown, so frame 31 reads 3.2.
    player.Play();
    player.Update();
    // Frame 31 (3.1 s to 3.2 s) is on screen.
    EXPECT_NEAR(player.diffuseVideo->frameTime, 3.2, 1e-6);
    ExpectNear(TexturePixel(player, 4, kTopRow), Grey(tools::video::FlatLuma(31)), 255, "frame 31");
}

TEST(VideoPlayer, SpeedScalesTheVideoTime)
{
    Services s;
    const std::string colour = s.AddVideo("flat", Options(), tools::video::FlatFrame);
    VideoPlayer player({colour, "", "", ""}, nullptr, {0, 0}, {0, 0}, nullptr);
    player.speed = 2.0f;
    player.Play();
    player.Update();
    player.GetClock()->SetTime(1.0);
    player.Update();
    // Video time 2.0: frame 20 (2.0 s to 2.1 s) is on screen.
    EXPECT_NEAR(player.diffuseVideo->frameTime, 2.1, 1e-6);
    ExpectNear(TexturePixel(player, 4, kTopRow), Grey(tools::video::FlatLuma(20)), 255, "frame 20");

    // Pausing and resuming keeps the video time: the clock goes back to the
    // video's time at the player's speed.
    player.Pause();
    const double videoTime = player.diffuseVideo->frameTime;
    player.Play();
    // frameTime is 2.1 at this point, so the clock should stand at 1.05 for a speed of 2. The
    // margin of 0.01 covers the real time that passes once the clock runs again.
    EXPECT_NEAR(player.GetClock()->time, videoTime / 2.0, 0.01);
}

TEST(VideoPlayer, EndOfStreamStopsOrLoops)
{
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        Services s;
        // Thirty frames last 3 seconds, so the clock time of 5.0 set below lies past the end in
        // both cases.
        const std::string colour = s.AddVideo("short", Options(30), tools::video::FlatFrame);
        VideoPlayer player({colour, "", "", ""}, nullptr, {0, 0}, {0, 0}, nullptr);
        player.loop = loop;
        player.Play();
        player.Update();
        player.GetClock()->SetTime(5.0);
        player.Update();
        if (loop) {
            EXPECT_EQ(player.GetPlayState(), VideoPlayer::Playing);
            // The loop restarts the clock near zero and does not carry over the 2 seconds by which
            // it had passed the end. The margin allows for the first frames and for time passing.
            EXPECT_LT(player.GetClock()->time, 0.2);
            EXPECT_LT(player.diffuseVideo->frameTime, 0.2);
            // It plays on from the start.
            player.GetClock()->SetTime(1.0);
            player.Update();
            EXPECT_NEAR(player.diffuseVideo->frameTime, 1.0, 0.11);
        } else {
            EXPECT_EQ(player.GetPlayState(), VideoPlayer::Stopped);
            // Exact equality works because stopping both resets and pauses the clock, so no time
            // can be added before this check.
            EXPECT_EQ(player.GetClock()->time, 0.0);
            EXPECT_TRUE(player.GetClock()->paused);
            EXPECT_EQ(player.diffuseVideo->streamState, VideoFile::Ended);
            // Playing again rewinds first.
            player.Play();
            EXPECT_EQ(player.GetPlayState(), VideoPlayer::Playing);
            player.Update();
            EXPECT_LE(player.diffuseVideo->frameTime, 0.2 + 1e-6);
        }
    }
}

TEST(VideoPlayer, PlayStateTransitions)
{
    Services s;
    const std::string colour = s.AddVideo("flat", Options(20), tools::video::FlatFrame);
    VideoPlayer player({colour, "", "", ""}, nullptr, {0, 0}, {0, 0}, nullptr);
    // Pausing affects only a player that is playing: here it is still new, and further down it has
    // been stopped, and both times the state stays as it was.
    player.Pause();
    EXPECT_EQ(player.GetPlayState(), VideoPlayer::New);
    player.Play();
    player.GetClock()->SetTime(0.7);
    // A second Play while playing must not restart the clock. The comparison is "at least" because
    // the clock keeps running.
    player.Play();
    EXPECT_EQ(player.GetPlayState(), VideoPlayer::Playing);
    EXPECT_GE(player.GetClock()->time, 0.7);
    player.Stop();
    player.Pause();
    EXPECT_EQ(player.GetPlayState(), VideoPlayer::Stopped);

    // The game's pause holds the clock without touching the play state.
    player.Play();
    player.SetPaused(true);
    EXPECT_TRUE(player.GetClock()->paused);
    EXPECT_EQ(player.GetPlayState(), VideoPlayer::Playing);
    player.SetPaused(false);
    EXPECT_FALSE(player.GetClock()->paused);
}

// A state saved while playing resumes playing from there in a fresh player;
// one saved while paused seeks but leaves the fresh player new.
TEST(VideoPlayer, SavedStateRoundTripAndResume)
{
    for (bool playing : {true, false}) {
        SCOPED_TRACE(playing);
        Services s;
        const std::string colour = s.AddVideo("colour", Options(), tools::video::FlatFrame);
        const std::string alpha = s.AddVideo("alpha", Options(), QuadrantFrames({188, 188, 188, 188}));
        VideoPlayerState saved;
        {
            // This player lives in its own block, so it is gone before the fresh one is built from
            // the same files and cannot lend it a texture or a decoded frame.
            VideoPlayer player({colour, alpha, "", ""}, nullptr, {0, 0}, {0, 0}, nullptr);
            player.loop = true;
            player.Play();
            player.Update();
            player.GetClock()->SetTime(2.5);
            player.Update();
            if (!playing)
                player.Pause();
            player.SaveState(saved);
        }
        EXPECT_TRUE(saved.hasDiffuse);
        EXPECT_TRUE(saved.hasAlpha);
        // At 2.5 s frame 25 is on screen and ends at 2.6, and that end is what gets saved. The
        // tolerance is therefore one frame plus a little slack.
        EXPECT_NEAR(saved.diffuseTime, 2.5, 0.11);
        // The play state is saved as a plain number, 3 for playing and 4 for paused. A change to
        // these values would alter the meaning of states already written to a file.
        EXPECT_EQ(saved.playState, playing ? 3 : 4);

        const std::wstring path = Utf8ToWide(s.folder.File("state.bin"));
        {
            // The block ends the writer's life before the bytes are read back from the folder.
            FileBinary file(path, true, 0, false);
            saved.Write(file);
        }
        const std::string bytes = s.folder.Read("state.bin");
        auto file = FileBinary::FromMemory(L"state", bytes.data(), bytes.size());
        VideoPlayerState read;
        read.Read(*file);

        VideoPlayer fresh({colour, alpha, "", ""}, nullptr, {0, 0}, {0, 0}, nullptr);
        fresh.LoadState(read);
        EXPECT_TRUE(fresh.loop);
        ASSERT_NE(fresh.diffuseVideo, nullptr);
        ASSERT_NE(fresh.alphaVideo, nullptr);
        EXPECT_NEAR(fresh.diffuseVideo->frameTime, saved.diffuseTime, 1e-6);
        EXPECT_NEAR(fresh.alphaVideo->frameTime, saved.alphaTime, 1e-6);
        EXPECT_EQ(fresh.GetPlayState(), playing ? VideoPlayer::Playing : VideoPlayer::New);
        if (playing) {
            fresh.Update();
            fresh.Update();
            // The saved time is the end of the frame shown; the clock resumes
            // there, with the frame that starts at that time.
            const int luma = tools::video::FlatLuma(uint32_t(saved.diffuseTime * 10.0 + 0.5));
            // A saved time of 2.6 gives frame 26. The half added before the conversion rounds to
            // nearest, since a product just below 26 would otherwise be cut to 25.
            ExpectNear(TexturePixel(fresh, 4, kTopRow), Grey(luma), Grey(188), "resumed frame");
        }
    }
}

TEST(VideoPlayer, TextureReleasedWhileInvisible)
{
    Services s;
    const std::string colour = s.AddVideo("colour", Options(), QuadrantFrames({120, 60, 200, 30}));
    TextureManager* textures = s.shaders.GetTextureManager();
    GUIWindow* parent = s.gui->CreateWindow({0, 0}, {200, 200}, nullptr, nullptr, nullptr);
    VideoPlayer player({colour, "", "", ""}, nullptr, {0, 0}, {0, 0}, parent);
    // One update without Play is enough to load the video and create the texture.
    player.Update();
    ASSERT_NE(player.GetTexture(), nullptr);
    EXPECT_TRUE(player.GetWindow()->visible);
    EXPECT_EQ(textures->textures.count(colour), 1u);

    // Fading the parent out releases the texture and hides the window.
    parent->SetAlpha(0.0f);
    player.Update();
    EXPECT_FALSE(player.visible);
    // The texture must leave the player, the texture manager and the shader's layers alike; a
    // reference left in one of them would outlast the release.
    EXPECT_EQ(player.GetTexture(), nullptr);
    EXPECT_EQ(textures->textures.count(colour), 0u);
    EXPECT_FALSE(player.GetWindow()->visible);
    EXPECT_TRUE(player.GetWindow()->model->GetShader()->layers.empty());

    // Back in view the player loads again.
    parent->SetAlpha(1.0f);
    player.Update();
    // The texture is created anew under the same name, and the pixel check below shows that it has
    // been filled again and is not just an empty surface.
    ASSERT_NE(player.GetTexture(), nullptr);
    EXPECT_TRUE(player.GetWindow()->visible);
    ExpectNear(TexturePixel(player, 8, kTopRow), Grey(120), 255, "rebuilt");
}

TEST(VideoPlayer, DestructionLeavesNothingBehind)
{
    Services s;
    const std::string colour = s.AddVideo("colour", Options(20), QuadrantFrames({120, 60, 200, 30}));
    // The counts are taken before the player exists, because the services may own windows and
    // timers themselves; only the difference matters.
    const std::size_t windows = s.gui->windows.Size();
    const std::size_t timers = s.timers.timers.size();
    {
        VideoPlayer player({colour, "", "", ""}, nullptr, {0, 0}, {0, 0}, nullptr);
        player.Play();
        player.Update();
        EXPECT_EQ(s.gui->windows.Size(), windows + 1);
    }
    EXPECT_EQ(s.gui->windows.Size(), windows);
    EXPECT_EQ(s.timers.timers.size(), timers);
    EXPECT_EQ(s.shaders.GetTextureManager()->textures.count(colour), 0u);
}
