// The animations sample of content/ played by the scene player through the
// real OpenGL device (headless): a frame with a fade, straight and spline
// movements, a scale, a rotation, window settings, a child scene and widgets
// running, compared with a reference picture; and the full sample, with the
// model, material, video, text, edit-box and follow-the-mouse kinds, over the
// built game data.
#include "scene_tools_golden/SceneGoldenStack.h"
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
#include "engine/models/SpriteGroup.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem_D3D8.h"
#include "engine/render/VideoSettings.h"
#include "engine/shaders/ShaderManager.h"
#include "engine/window/Window_WinOS.h"
#include "game_tools/sprites/Sprite2D.h"
#include "game_tools/sprites/SpriteManager.h"
#include "platform/window/NativeWindow.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/viewer/SceneViewer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>

using namespace VelkorEngine;
namespace gfx = platform::gfx;

namespace {

using scenegolden::kHeight;
using scenegolden::kWidth;

class AnimationsGolden : public scenegolden::SceneGoldenStack {};

SceneTools::SceneSubAnimation& Slot(SceneTools::ScenePlayer& player, const std::string& path, int32_t kind)
{
    SceneTools::SceneLayer* layer = player.FindLayer(path);
    EXPECT_NE(layer, nullptr) << path;
    return *layer->GetAnimation()->GetSlots()[kind];
}

TEST_F(AnimationsGolden, FrameWithSeveralKindsRunningMatchesTheReference)
{
    viewer = std::make_unique<SceneTools::SceneViewer>(nullptr, nullptr, gui->GetRootWindow());
    ASSERT_TRUE(viewer->Show("data\\scenes\\animations\\motion\\motion.xml"));
    SceneTools::ScenePlayer* player = viewer->GetPlayer();
    ASSERT_NE(player, nullptr);
    // Ten frames of 0.1 s: one second of every animation.
    timers->frameTime = 0.1f;
    for (int i = 0; i < 10; ++i)
        viewer->Update();
    ASSERT_TRUE(NothingWorseThanWarnings());

    // clang-format off
    const struct {
        const char* path;
        int32_t kind;
    } running[] = {
        {"stage/fader", 0}, {"stage/mover", 3}, {"stage/glider", 3}, {"stage/grower", 8}, {"stage/turner", 4},
        {"stage/drawer", 7}, {"stage/push", 10}, {"stage/tick", 11}, {"stage/volume", 12},
    };
    // clang-format on
    for (const auto& row : running)
        EXPECT_TRUE(Slot(*player, row.path, row.kind).IsPlaying()) << row.path;
    // The animations start on "_init" in the first frame, before the layer
    // clocks move: one second has passed. Two thirds of the fade's turn:
    EXPECT_NEAR(player->FindLayer("stage/fader")->GetSprite()->GetAlpha(), 1.0f - 0.8f / 1.5f, 0.01f);
    // 120 units per second from x 140; 90 degrees per second.
    EXPECT_NEAR(player->FindLayer("stage/mover")->GetSprite()->GetPosition().x, 260.0f, 0.5f);
    EXPECT_NEAR(player->FindLayer("stage/turner")->GetSprite()->angle, 90.0f, 0.5f);
    EXPECT_TRUE(player->FindLayer("stage/mirror")->GetSprite()->mirroredLeftRight);
    ASSERT_EQ(player->GetChildScenes().size(), 1u);
    EXPECT_EQ(player->GetChildScenes()[0].layerPath, "stage/drawer");

    const goldenimage::Picture frame = Draw();
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);
    EXPECT_EQ(goldenimage::CompareWithReference(frame, "animations_motion_frame"), "");
}

// The state file saved mid-animation, loaded by a second process that knows
// nothing but the file: that process draws the scene as it stood and saves
// a file equal byte for byte to the first.
constexpr const char* kStateChildFolder = "VELKOR_STATE_CHILD_FOLDER";

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Pixels that differ by more than `tolerance` in any channel.
size_t DifferingPixels(const goldenimage::Picture& a, const goldenimage::Picture& b, int tolerance)
{
    size_t count = 0;
    for (size_t i = 0; i + 3 < a.rgba.size(); i += 4)
        for (size_t c = 0; c < 4; ++c)
            if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > tolerance) {
                ++count;
                break;
            }
    return count;
}

// Run only by the test below, in a process of its own.
TEST_F(AnimationsGolden, StateChildLoadsDrawsAndSavesAgain)
{
    const char* folder = std::getenv(kStateChildFolder);
    if (!folder)
        GTEST_SKIP() << "run by StateSavedMidAnimationLoadsInANewProcess";
    viewer = std::make_unique<SceneTools::SceneViewer>(nullptr, nullptr, gui->GetRootWindow());
    ASSERT_TRUE(viewer->Show("data\\scenes\\animations\\motion\\motion.xml"));
    SceneTools::ScenePlayer* player = viewer->GetPlayer();
    ASSERT_NE(player, nullptr);
    std::unique_ptr<SceneTools::SceneState> state(player->CreateState());
    ASSERT_TRUE(state->LoadFromFile(Utf8ToWide(std::string(folder) + "/first.state")));
    player->LoadState(*state);
    ASSERT_TRUE(NothingWorseThanWarnings());
    // The frame drawn straight after the load, with no update between:
    // the child scene in "stage/drawer" must already be in place.
    ASSERT_TRUE(goldenimage::WritePng(std::string(folder) + "/loaded.png", Draw()));
    std::unique_ptr<SceneTools::SceneState> again(player->CreateState());
    player->SaveState(*again);
    ASSERT_TRUE(again->SaveToFile(Utf8ToWide(std::string(folder) + "/second.state")));
}

TEST_F(AnimationsGolden, StateSavedMidAnimationLoadsInANewProcess)
{
    if (std::getenv(kStateChildFolder))
        GTEST_SKIP() << "the child process runs only its own test";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("velkor_state_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    struct Cleanup {
        std::filesystem::path path;
        ~Cleanup() { std::filesystem::remove_all(path); }
    } cleanup{folder};

    viewer = std::make_unique<SceneTools::SceneViewer>(nullptr, nullptr, gui->GetRootWindow());
    ASSERT_TRUE(viewer->Show("data\\scenes\\animations\\motion\\motion.xml"));
    SceneTools::ScenePlayer* player = viewer->GetPlayer();
    ASSERT_NE(player, nullptr);
    timers->frameTime = 0.1f;
    for (int i = 0; i < 10; ++i)
        viewer->Update();
    ASSERT_TRUE(NothingWorseThanWarnings());
    const goldenimage::Picture saved = Draw();
    std::unique_ptr<SceneTools::SceneState> state(player->CreateState());
    player->SaveState(*state);
    ASSERT_TRUE(state->SaveToFile(Utf8ToWide((folder / "first.state").string())));

    const std::string command = std::string(kStateChildFolder) + "='" + folder.string() + "' '" +
                                std::filesystem::read_symlink("/proc/self/exe").string() +
                                "' --gtest_filter=AnimationsGolden.StateChildLoadsDrawsAndSavesAgain";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const std::string first = ReadAll((folder / "first.state").string());
    ASSERT_GT(first.size(), 13u);
    EXPECT_TRUE(first == ReadAll((folder / "second.state").string()));
    goldenimage::Picture loaded;
    ASSERT_TRUE(goldenimage::ReadPng((folder / "loaded.png").string(), loaded));
    ASSERT_EQ(loaded.width, saved.width);
    ASSERT_EQ(loaded.height, saved.height);
    EXPECT_LE(DifferingPixels(loaded, saved, 6), loaded.rgba.size() / 4 / 200);
    EXPECT_EQ(goldenimage::CompareWithReference(loaded, "animations_motion_frame"), "");
}

// The full sample over the game data the content build made.
class AnimationsSample : public AnimationsGolden {
protected:
    std::string DataRoot() const override { return std::string(VELKOR_TEST_BUILD_DIR) + "/game"; }
};

TEST_F(AnimationsSample, EveryKindPlaysInTheFullSample)
{
    if (!files->FileExists("data\\scenes\\animations\\walker.mdl"))
        GTEST_SKIP() << "the game data has not been built (target content)";
    viewer = std::make_unique<SceneTools::SceneViewer>(nullptr, nullptr, gui->GetRootWindow());
    ASSERT_TRUE(viewer->Show("data\\scenes\\animations\\scene.xml"));
    SceneTools::ScenePlayer* player = viewer->GetPlayer();
    ASSERT_NE(player, nullptr);
    timers->frameTime = 0.1f;
    try {
        viewer->Update();
    } catch (const VelkorEngine::Error& error) {
        FAIL() << WideToUtf8(error.message);
    }
    ASSERT_TRUE(NothingWorseThanWarnings());
    // clang-format off
    const struct {
        const char* path;
        int32_t kind;
    } running[] = {
        {"stage/fader", 0}, {"extras/walker", 1}, {"extras/flame", 2}, {"stage/mover", 3}, {"stage/turner", 4},
        {"extras/clip", 5}, {"extras/follower", 6}, {"stage/drawer", 7}, {"stage/grower", 8},
        {"stage/mirror", 9}, {"stage/push", 10}, {"stage/tick", 11}, {"stage/volume", 12},
        {"extras/caption", 14},
    };
    // clang-format on
    for (const auto& row : running)
        EXPECT_TRUE(Slot(*player, row.path, row.kind).IsPlaying()) << row.path;
    // The edit box was set up from its layer element.
    EXPECT_FALSE(Slot(*player, "extras/name_box", 15).IsNotSetUp());
    for (int i = 0; i < 30; ++i)
        viewer->Update();
    ASSERT_TRUE(NothingWorseThanWarnings());
    // The caption was typed in within two seconds; the rest go on.
    EXPECT_FALSE(Slot(*player, "extras/caption", 14).IsPlaying());
    EXPECT_TRUE(Slot(*player, "extras/walker", 1).IsPlaying());
    EXPECT_TRUE(Slot(*player, "extras/flame", 2).IsPlaying());
}

} // namespace
