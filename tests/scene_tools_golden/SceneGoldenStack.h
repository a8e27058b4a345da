#pragma once
// A small scene stage for golden-image tests: the engine services a scene
// player draws through, over the real OpenGL device (headless), a viewer
// slot, a frame read back top row first, and a check of the log.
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

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace scenegolden {

using namespace VelkorEngine;
namespace gfx = platform::gfx;

inline const bool kVideoKept = platform::window::KeepVideoLoaded();

inline constexpr uint32_t kWidth = 200;
inline constexpr uint32_t kHeight = 150;

class NoPointer : public GUIPointerDevice {
public:
    bool GetClientPosition(float&, float&) override { return false; }
    void SetClientPosition(int32_t, int32_t) override {}
};

// The services a scene needs to be drawn through the real OpenGL device
// (headless), made for each test and released in reverse order.
class SceneGoldenStack : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kVideoKept);
        DefaultVideoSettings() = VideoSettingsBlock{};
        log = std::make_unique<MessageManager>(L"golden", L"golden", false, false, L"");
        MessageManager::instance = log.get();
        timers = std::make_unique<TimerManager>();
        TimerManager::instance = timers.get();
        // The sample data as the content build copies it: "data\..." below
        // the content folder, or the built data beside the game.
        files = std::make_unique<FileManager>(FromOsPath(DataRoot()), false);
        FileManager::instance = files.get();
        window = std::make_unique<Window_WinOS>(L"Scene", true, kWidth, kHeight, false, 0, 0, 0, 0, 0);
        Window::instance = window.get();
        system = std::make_unique<RenderSystem_D3D8>();
        RenderSystem::instance = system.get();
        ASSERT_TRUE(system->deviceUsable);
        system->clearColor = Color4{0.0f, 0.0f, 0.0f, 1.0f};
        cameras = std::make_unique<CameraManager>();
        CameraManager::instance = cameras.get();
        shaders = std::make_unique<ShaderManager>();
        ShaderManager::instance = shaders.get();
        models = std::make_unique<ModelManager>();
        ModelManager::instance = models.get();
        groups = std::make_unique<SpriteGroupManager>();
        SpriteGroupManager::instance = groups.get();
        particles = std::make_unique<ParticleSystemManager>();
        ParticleSystemManager::instance = particles.get();
        controls = std::make_unique<Controls>();
        Controls::instance = controls.get();
        gui = std::make_unique<GUIManager>(std::make_unique<NoPointer>());
        GUIManager::instance = gui.get();
        gui->SetVirtualSize(800.0f, 600.0f);
        sprites = std::make_unique<GameTools::SpriteManager>();
        GameTools::SpriteManager::instance = sprites.get();
    }

    virtual std::string DataRoot() const { return std::string(VELKOR_TEST_SOURCE_DIR) + "/content"; }

    void TearDown() override
    {
        viewer.reset();
        sprites.reset();
        gui.reset();
        controls.reset();
        particles.reset();
        groups.reset();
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

    goldenimage::Picture Draw()
    {
        sprites->Update();
        gui->Refresh();
        models->Update();
        models->Render();
        gfx::FrameCapture capture;
        EXPECT_EQ(system->GetDevice()->ReadBackBuffer(capture), gfx::Result::Ok);
        system->SwapBuffers();
        goldenimage::Picture picture{capture.width, capture.height, std::vector<uint8_t>(capture.rgba.size())};
        const size_t row = size_t(capture.width) * 4;
        for (uint32_t y = 0; y < capture.height; ++y)
            std::memcpy(&picture.rgba[y * row], &capture.rgba[(capture.height - 1 - y) * row], row);
        return picture;
    }

    testing::AssertionResult NothingWorseThanWarnings()
    {
        for (const LogMessage* message : log->newMessages)
            if (message->kind >= VelkorEngine::MessageError)
                return testing::AssertionFailure() << "logged: " << WideToUtf8(message->text);
        return testing::AssertionSuccess();
    }

    std::unique_ptr<MessageManager> log;
    std::unique_ptr<TimerManager> timers;
    std::unique_ptr<FileManager> files;
    std::unique_ptr<Window_WinOS> window;
    std::unique_ptr<RenderSystem_D3D8> system;
    std::unique_ptr<CameraManager> cameras;
    std::unique_ptr<ShaderManager> shaders;
    std::unique_ptr<ModelManager> models;
    std::unique_ptr<SpriteGroupManager> groups;
    std::unique_ptr<ParticleSystemManager> particles;
    std::unique_ptr<Controls> controls;
    std::unique_ptr<GUIManager> gui;
    std::unique_ptr<GameTools::SpriteManager> sprites;
    std::unique_ptr<SceneTools::SceneViewer> viewer;
};

} // namespace scenegolden
