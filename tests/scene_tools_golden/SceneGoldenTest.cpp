// The sample scene of content/ played by the scene player through the real
// OpenGL device (headless): its layers, the template and include copies, the
// centred row, the snapped sign and the child scene opened by its map on the
// first frame, compared with a reference picture.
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
#include "scene_tools/binding/ScenePlayerBinding.h"
#include "scene_tools/viewer/SceneViewer.h"
#include "engine/images/Image.h"
#include "particles/library/Runtime.h"
#include "scene_tools/player/Eye.h"
#include "scene_tools/player/Flashlight.h"
#include "scene_tools/player/GaussianBlur.h"
#include "support/TempFolder.h"
#include "tools/ember/EmberWriter.h"
#include "tools/ember/SampleEffects.h"
#include "tools/images/EffectPictures.h"

#include <filesystem>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

using namespace VelkorEngine;
namespace gfx = platform::gfx;

namespace {

using scenegolden::kHeight;
using scenegolden::kWidth;

class SceneGolden : public scenegolden::SceneGoldenStack {
protected:
    void SetUp() override
    {
        SceneTools::RegisterScriptBinding();
        SceneGoldenStack::SetUp();
    }
};

TEST_F(SceneGolden, SampleSceneFirstFrameMatchesTheReference)
{
    viewer = std::make_unique<SceneTools::SceneViewer>(nullptr, nullptr, gui->GetRootWindow());
    ASSERT_TRUE(viewer->Show("data\\scenes\\sample\\scene.xml"));
    SceneTools::ScenePlayer* player = viewer->GetPlayer();
    ASSERT_NE(player, nullptr);
    timers->frameTime = 0.1f;
    viewer->Update();
    ASSERT_TRUE(NothingWorseThanWarnings());

    // What the loader and the layer pass made of the sample, before the picture.
    ASSERT_NE(player->FindLayer("banner/stripe"), nullptr); // section include
    ASSERT_EQ(player->GetChildScenes().size(), 1u);         // child scene, opened on "_init"
    EXPECT_EQ(player->GetChildScenes()[0].layerPath, "background/cupboard/doorway");
    ASSERT_NE(player->GetChildScenes()[0].player, nullptr);
    EXPECT_NE(player->GetChildScenes()[0].player->FindLayer("jar"), nullptr);
    const float rowX[] = {50.0f, 160.0f, 310.0f}; // widths 60, 100, 140 in 500
    const char* rowPaths[] = {"background/row/small", "background/row/medium", "background/row/large"};
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(player->FindLayer(rowPaths[i])->GetWindow()->position.x, rowX[i]) << rowPaths[i];
    EXPECT_FLOAT_EQ(player->FindLayer("background/row")->GetWindow()->position.x, 150.0f);  // centred
    EXPECT_FLOAT_EQ(player->FindLayer("background/sign")->GetWindow()->position.x, 640.0f); // right
    EXPECT_FLOAT_EQ(player->FindLayer("background/sign/plate")->GetWindow()->position.y, 30.0f);
    // The template's size and material, the cupboard's own size.
    EXPECT_FLOAT_EQ(player->FindLayer("background/cupboard")->GetWindow()->size.x, 220.0f);
    EXPECT_FLOAT_EQ(player->FindLayer("background/sign")->GetWindow()->size.x, 160.0f);

    const goldenimage::Picture frame = Draw();
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);
    EXPECT_EQ(goldenimage::CompareWithReference(frame, "sample_scene_first_frame"), "");
}

TEST_F(SceneGolden, ViewerReportsABrokenSceneAndGoesOn)
{
    viewer = std::make_unique<SceneTools::SceneViewer>(nullptr, nullptr, gui->GetRootWindow());
    const std::size_t windows = gui->windows.Size();
    EXPECT_FALSE(viewer->Show("data\\scenes\\sample\\missing.xml"));
    EXPECT_EQ(viewer->GetPlayer(), nullptr);
    EXPECT_EQ(gui->windows.Size(), windows);
    bool reported = false;
    for (const LogMessage* message : log->newMessages)
        reported = reported || (message->kind == VelkorEngine::MessageError && message->text.find(L"Cannot show scene") != std::wstring::npos);
    EXPECT_TRUE(reported);
    ASSERT_TRUE(viewer->Show("data\\scenes\\sample\\scene.xml"));
    EXPECT_TRUE(viewer->Show(""));
    EXPECT_EQ(viewer->GetPlayer(), nullptr);
    EXPECT_EQ(gui->windows.Size(), windows);
}

// The layer-effects scene with its generated pictures and particle file:
// the eye, the three flashlights, the blur behind the panel (captured from
// the real device after the first frame) and the fire at fixed times.
TEST_F(SceneGolden, EffectsSceneMatchesTheReferences)
{
    testsupport::TempFolder folder;
    namespace fs = std::filesystem;
    const fs::path source = fs::path(VELKOR_TEST_SOURCE_DIR) / "content/data/scenes/effects";
    for (const char* file : {"scene.xml", "resources.xml"})
        folder.Write(std::string("data/scenes/effects/") + file,
                     std::string(std::istreambuf_iterator<char>(*std::make_unique<std::ifstream>(source / file)), {}));
    for (const std::string& picture : tools::images::EffectPictureNames())
        folder.Write("data/scenes/effects/" + picture, tools::images::EffectPicture(picture));
    folder.Write("data/scenes/common/particles/fire.ember",
                 tools::ember::WriteEmber(tools::ember::MakeSampleEffect("fire")));
    files.Make(FromOsPath(folder.Path()), false);
    EmberParticles::SeedParticleRandom(1);

    viewer = std::make_unique<SceneTools::SceneViewer>(nullptr, nullptr, gui->GetRootWindow());
    ASSERT_TRUE(viewer->Show("data\\scenes\\effects\\scene.xml"));
    SceneTools::ScenePlayer* player = viewer->GetPlayer();
    ASSERT_NE(player, nullptr);
    SceneTools::SceneVariableManager* variables = player->GetVariables();
    // The round hole at (700, 150) of the screen; the cursor holes at the
    // cursor in their veils' own coordinates.
    variables->SetVariable("_flashlight_position", "100 874");
    gui->pointerPositions[0] = Vector2{60.0f, 60.0f};
    timers->frameTime = 0.1f;
    viewer->Update();
    ASSERT_TRUE(NothingWorseThanWarnings());
    EXPECT_EQ(variables->GetVariable("_flashlight_position"), "");
    // The capture reads the frame just presented, rows and bytes as drawn,
    // when the renderer was asked to keep it.
    VelkorEngine::RenderSystem::instance->KeepPresentedFrames(true);
    const goldenimage::Picture first = Draw();
    EXPECT_EQ(goldenimage::CompareWithReference(first, "effects_scene_first"), "");
    Image captured;
    ASSERT_TRUE(Image::CaptureWindow(captured));
    VelkorEngine::RenderSystem::instance->KeepPresentedFrames(false);
    ASSERT_EQ(captured.width, kWidth);
    ASSERT_EQ(captured.height, kHeight);
    for (uint32_t y : {0u, kHeight / 2, kHeight - 1})
        for (uint32_t x : {0u, kWidth / 3, kWidth - 1}) {
            const uint8_t* c = captured.Pixels() + (size_t(y) * kWidth + x) * 4;
            const uint8_t* f = &first.rgba[(size_t(kHeight - 1 - y) * kWidth + x) * 4];
            EXPECT_EQ(std::vector<uint8_t>(c, c + 3), std::vector<uint8_t>(f, f + 3)) << x << "," << y;
        }

    // At 1.0 s: a smaller round hole elsewhere, the cursor moved, the fire grown.
    variables->SetVariable("_flashlight_radius", "30");
    variables->SetVariable("_flashlight_position", "150 824");
    gui->pointerPositions[0] = Vector2{200.0f, 90.0f};
    for (int i = 0; i < 9; ++i) {
        viewer->Update();
        if (i < 8)
            Draw();
    }
    ASSERT_TRUE(NothingWorseThanWarnings());
    EXPECT_EQ(goldenimage::CompareWithReference(Draw(), "effects_scene_later"), "");

    // The blurred screen behind the panel: the request is taken at once,
    // the capture of the frame presented next at the update after it (one
    // that lets no time pass), shown from the frame after that.
    variables->SetVariable("_blur_capture", "1");
    viewer->Update();
    ASSERT_TRUE(NothingWorseThanWarnings());
    EXPECT_EQ(variables->GetVariable("_blur_capture"), "");
    Draw();
    timers->frameTime = 0.0f;
    viewer->Update();
    ASSERT_TRUE(NothingWorseThanWarnings());
    EXPECT_EQ(goldenimage::CompareWithReference(Draw(), "effects_scene_blurred"), "");
}

} // namespace
