#pragma once
// A small scene stage for golden-image tests: the engine services a scene
// player draws through, over the real OpenGL device (headless), the sprite
// manager, a viewer slot, a frame read back top row first, and a check of
// the log.
#include "support/GoldenImage.h"
#include "support/SceneStack.h"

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
#include "engine/render/RenderSystem_D3D8.h"
#include "game_tools/sprites/Sprite2D.h"
#include "game_tools/sprites/SpriteManager.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/viewer/SceneViewer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace scenegolden {

using namespace VelkorEngine;

inline constexpr uint32_t kWidth = 200;
inline constexpr uint32_t kHeight = 150;

// The services a scene needs to be drawn through the real OpenGL device
// (headless), made for each test and released in reverse order.
class SceneGoldenStack : public testing::Test, public testsupport::SceneStack {
protected:
    void SetUp() override
    {
        testsupport::GuiStackOptions options;
        // The sample data as the content build copies it: "data\..." below
        // the content folder, or the built data beside the game.
        options.folder = DataRoot();
        options.title = L"Scene";
        options.width = FrameWidth();
        options.height = FrameHeight();
        options.clearColor = Color4{0.0f, 0.0f, 0.0f, 1.0f};
        options.virtualWidth = 800.0f;
        options.virtualHeight = 600.0f;
        ASSERT_TRUE(Start(options));
    }

    virtual std::string DataRoot() const { return std::string(VELKOR_TEST_SOURCE_DIR) + "/content"; }
    // The size of the frames drawn, in pixels.
    virtual uint32_t FrameWidth() const { return kWidth; }
    virtual uint32_t FrameHeight() const { return kHeight; }

    void TearDown() override
    {
        viewer.reset();
        Stop();
    }
    ~SceneGoldenStack() override { TearDown(); }

    goldenimage::Picture Draw()
    {
        sprites->Update();
        return DrawFrame();
    }

    std::unique_ptr<SceneTools::SceneViewer> viewer;
};

} // namespace scenegolden
