// The start-up logo: a picture window that starts hidden and shows the
// corner of its texture, a video that plays from its start each time it is
// shown and runs to its end under the frame clock, and a destructor that
// leaves windows the GUI manager no longer holds alone.
#include "engine_core/FakeClock.h"
#include "engine_gui/GuiTestSupport.h"
#include "engine/models/Model.h"
#include "engine/shaders/Shader.h"
#include "game_framework/Logo.h"
#include "game_tools/video_player/VideoPlayer.h"
#include "tools/video/VideoWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using GameFramework::Logo;
using GameTools::VideoPlayer;
using namespace VelkorEngine;

namespace {

bool Listed(const GUIManager& gui, const GUIWindow* window)
{
    const auto& list = gui.windows.Objects();
    return std::find(list.begin(), list.end(), window) != list.end();
}

// Largest u and v over the window quad's corners.
void MaxUV(const GUIWindow& window, float& maxU, float& maxV)
{
    VertexBuffer* buffer = window.model->GetSourceVertexBuffer();
    ASSERT_NE(buffer, nullptr);
    const std::size_t uvOffset = buffer->withColor ? 28 : 24;
    maxU = maxV = 0.0f;
    for (std::size_t i = 0; i < 4; ++i) {
        float uv[2];
        std::memcpy(uv, buffer->Data() + i * buffer->vertexSize + uvOffset, sizeof(uv));
        maxU = std::max(maxU, uv[0]);
        maxV = std::max(maxV, uv[1]);
    }
}

// The fake clock comes first so that the timer manager reads it.
struct LogoServices {
    testsupport::FakeClock clock;
    guitest::Services s{1366, 768, 1366, 768};

    // A one-second video of ten frames at "logos\<name>.ogv".
    void AddVideo(const std::string& name)
    {
        tools::video::VideoOptions options;
        options.frames = 10;
        options.fpsNumerator = 10;
        options.keyFrameInterval = 5;
        const tools::video::EncodedVideo video = tools::video::EncodeTheora(options, tools::video::FlatFrame);
        s.folder.Write("logos/" + name + ".ogv", video.bytes);
        s.folder.Write("logos/" + name + ".vkf", tools::video::MakeSeekFile(video.keyFrames));
    }

    // One frame of the logos screen: the frame clock moves on, the logo's
    // clock takes the frame time and its video is updated.
    void Frame(Logo& logo, uint64_t ms)
    {
        clock.AdvanceMs(ms);
        s.timers.Update();
        logo.clock += s.timers.frameTime;
        if (logo.videoPlayer)
            logo.videoPlayer->Update();
    }
};

} // namespace

TEST(Logo, PictureWindowStartsHiddenAndShowsTheTextureCorner)
{
    LogoServices env;
    GUIWindow* parent = env.s.gui->CreateEmptyWindow(nullptr);
    Logo logo("logos/back0_logo_big", "logos\\0_logo_big", false, parent, nullptr);

    EXPECT_EQ(logo.videoPlayer, nullptr);
    GUIWindow* window = logo.window;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Listed(*env.s.gui, window));
    EXPECT_EQ(window->parent, parent);
    EXPECT_FLOAT_EQ(window->position.x, 0.0f);
    EXPECT_FLOAT_EQ(window->position.y, 0.0f);
    EXPECT_FLOAT_EQ(window->size.x, 1366.0f);
    EXPECT_FLOAT_EQ(window->size.y, 768.0f);
    EXPECT_FALSE(window->visible);
    EXPECT_FALSE(window->effectiveVisible);
    EXPECT_FALSE(logo.shown);
    EXPECT_EQ(logo.clock, 0.0f);

    ASSERT_NE(window->model, nullptr);
    const Shader* shader = window->model->GetShader();
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(shader->filtering);
    ASSERT_EQ(shader->layers.size(), 1u);
    EXPECT_EQ(shader->layers[0].textureName, "logos\\0_logo_big");
    EXPECT_FALSE(shader->layers[0].mipMaps);
    EXPECT_EQ(shader->layers[0].wrap, 0u);
    float maxU = 0.0f, maxV = 0.0f;
    MaxUV(*window, maxU, maxV);
    EXPECT_FLOAT_EQ(maxU, 0.6669921875f);
    EXPECT_FLOAT_EQ(maxV, 0.75f);

    // Showing and hiding only switch the window; the logo's clock is the
    // logos screen's and stays as it was left.
    for (int i = 0; i < 3; ++i)
        env.Frame(logo, 100);
    logo.Show(true);
    EXPECT_TRUE(window->effectiveVisible);
    EXPECT_TRUE(logo.shown);
    logo.Show(false);
    EXPECT_FALSE(window->effectiveVisible);
    EXPECT_FALSE(logo.shown);
    EXPECT_NEAR(logo.clock, 0.3f, 1e-4f);
}

TEST(Logo, DestructorDeletesOnlyAWindowTheGuiStillHolds)
{
    LogoServices env;
    GUIWindow* window = nullptr;
    {
        Logo logo("", "logos\\0_logo_big", false, nullptr, nullptr);
        window = logo.window;
        ASSERT_TRUE(Listed(*env.s.gui, window));
    }
    EXPECT_FALSE(Listed(*env.s.gui, window));

    // Someone else already removed and deleted the window: the logo neither
    // touches it when shown nor deletes it a second time.
    Logo logo("", "logos\\1_logo_big", false, nullptr, nullptr);
    ASSERT_TRUE(env.s.gui->windows.Remove(logo.window));
    delete logo.window;
    logo.Show(true);
    EXPECT_TRUE(logo.shown);
}

TEST(Logo, VideoPlaysFromTheStartEachTimeItIsShownAndEnds)
{
    LogoServices env;
    env.AddVideo("0_logo_big");
    GUIWindow* parent = env.s.gui->CreateEmptyWindow(nullptr);
    Logo logo("logos/back0_logo_big", "logos\\0_logo_big", true, parent, nullptr);

    EXPECT_EQ(logo.window, nullptr);
    VideoPlayer* player = logo.videoPlayer.get();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->diffuseFile, "logos\\0_logo_big.ogv");
    EXPECT_TRUE(player->alphaVideoFile.empty());
    EXPECT_TRUE(player->alphaMaskFile.empty());
    EXPECT_EQ(player->soundName, "logos/back0_logo_big");
    EXPECT_FLOAT_EQ(player->size.x, 1366.0f);
    EXPECT_FLOAT_EQ(player->size.y, 768.0f);
    EXPECT_EQ(player->parentWindow, parent);
    GUIWindow* window = player->GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parent, parent);
    EXPECT_NE(player->GetPlayState(), VideoPlayer::Playing);
    EXPECT_FALSE(window->effectiveVisible);

    logo.Show(true);
    EXPECT_TRUE(logo.shown);
    EXPECT_TRUE(player->visible);
    EXPECT_EQ(player->GetPlayState(), VideoPlayer::Playing);
    for (int i = 0; i < 5; ++i)
        env.Frame(logo, 100);
    EXPECT_TRUE(window->effectiveVisible);
    EXPECT_GT(player->GetClock()->GetTime(), 0.3);

    // Hidden halfway: stopped and rewound, so the next show starts over.
    logo.Show(false);
    EXPECT_FALSE(logo.shown);
    EXPECT_FALSE(player->visible);
    EXPECT_FALSE(window->effectiveVisible);
    EXPECT_EQ(player->GetPlayState(), VideoPlayer::Stopped);
    EXPECT_NEAR(player->GetClock()->GetTime(), 0.0, 1e-9);

    logo.Show(true);
    EXPECT_EQ(player->GetPlayState(), VideoPlayer::Playing);
    EXPECT_LT(player->GetClock()->GetTime(), 0.2);

    // Left alone it runs to its end and stops: the logos screen's cue to
    // cover it.
    const float shownAt = logo.clock;
    for (int i = 0; i < 15 && player->GetPlayState() == VideoPlayer::Playing; ++i)
        env.Frame(logo, 100);
    EXPECT_NE(player->GetPlayState(), VideoPlayer::Playing);
    EXPECT_GE(logo.clock - shownAt, 0.9f);
}
