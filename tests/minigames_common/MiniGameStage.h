#pragma once
// One small scene and one mini-game over it, made by the factory: the
// fixture of the games' view tests, driven frame by frame through the GUI's
// input pass.
#include "scene_tools_player/SceneTestSupport.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/gui/GUIWindow.h"
#include "engine/render/Camera.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "engine/xml/XMLParser.h"
#include "game/minigames/factory/MiniGamesFactory.h"
#include "quest_engine/minigames/MiniGameBase.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace minigametest {

class Stage : public ::testing::Test {
protected:
    // Writes the scene (`layers` is the inner XML of its layers element) and
    // the configuration element (by default an empty one named after the
    // type), then makes the game of that type through the factory. An engine
    // error is reported as a test failure and thrown on.
    void Open(const std::string& type, const std::string& layers, const std::string& config = "")
    {
        try {
            OpenScene(type, layers, config);
        } catch (const VelkorEngine::Error& error) {
            // Shown here, since the test framework cannot print the engine's
            // errors.
            ADD_FAILURE() << VelkorEngine::ToNarrow(error.message);
            throw;
        }
    }

    // The same for a test that expects the error.
    void OpenScene(const std::string& type, const std::string& layers, const std::string& config)
    {
        s.WriteData("scenes\\game.xml", "<game><layers>" + layers + "</layers><maps/></game>");
        // With an origin the scene hangs under a holder window there, as a
        // location holds its scenes inside the GUI.
        VelkorEngine::GUIWindow* parent = s.gui->GetRootWindow();
        if (origin.x != 0.0f || origin.y != 0.0f) {
            if (holder == nullptr) {
                holder = s.gui->CreateEmptyWindow(s.gui->GetRootWindow());
                holder->SetPosition(origin);
            }
            parent = holder;
        }
        player = std::make_unique<SceneTools::ScenePlayer>(nullptr, "scenes\\game.xml", s.keeper.get(), parent,
                                                           nullptr, &variables, nullptr, nullptr, false);
        player->Start();
        if (sceneCamera != nullptr)
            player->GetLayerContainer()->SetCamera(sceneCamera);
        const std::string element = config.empty() ? "<" + type + "/>" : config;
        GameTools::XMLParser().ParseBuffer(element.data(), element.size(), L"config.xml", configRoot);
        QuestEngine::MiniGameCreationContext context = Context();
        game.reset(factory.Create(type, context));
    }

    // One frame with the pointer at `point` of the scene (moved by the
    // origin into the GUI).
    void Frame(VelkorEngine::Vector2 point, bool click = false, float dt = 0.02f, bool held = false)
    {
        FrameAt({point.x + origin.x, point.y + origin.y}, click, dt, held);
    }

    // The same with `point` in the GUI.
    void FrameAt(VelkorEngine::Vector2 point, bool click = false, float dt = 0.02f, bool held = false)
    {
        s.timers.frameTime = dt;
        s.Pass(point, click || held, click);
        player->Update();
        game->Refresh(false);
    }

    // Frames with the pointer away from every layer.
    void Idle(float seconds, float dt = 0.02f)
    {
        for (float t = 0.0f; t < seconds; t += dt)
            FrameAt({799, 599}, false, dt);
    }

    // The drawn windows under the scene's root not drawn through `camera`
    // (the root itself stays on the GUI's).
    int WindowsOffCamera(const VelkorEngine::Camera* camera) const
    {
        int off = 0;
        const VelkorEngine::GUIWindow* root = player->GetRootWindow();
        std::vector<const VelkorEngine::GUIWindow*> open(root->children.begin(), root->children.end());
        while (!open.empty()) {
            const VelkorEngine::GUIWindow* window = open.back();
            open.pop_back();
            // Only a window with a model draws anything.
            off += window->model != nullptr && window->camera != camera ? 1 : 0;
            open.insert(open.end(), window->children.begin(), window->children.end());
        }
        return off;
    }

    // Saves the game's state and makes the game anew from it.
    void Reopen(const std::string& type)
    {
        std::unique_ptr<QuestEngine::MiniGameStateBase> state(game->CreateState());
        game->SaveToState(*state);
        QuestEngine::MiniGameCreationContext context = Context();
        game.reset();
        game.reset(factory.Create(type, context));
        game->LoadFromState(*state);
    }

    scenetest::SceneServices s;
    // Where the scene stands in the GUI; set before Open.
    VelkorEngine::Vector2 origin{};
    VelkorEngine::GUIWindow* holder = nullptr;
    // A camera of the location's own for the scene, when set before Open.
    VelkorEngine::Camera* sceneCamera = nullptr;
    SceneTools::SceneVariableManager variables;
    std::unique_ptr<SceneTools::ScenePlayer> player;
    std::unique_ptr<GameTools::XMLNode<char>> configRoot;
    TheGame::MiniGamesFactory factory;
    std::unique_ptr<QuestEngine::MiniGameBase> game;
    GameTools::SoundLibrary* sounds = nullptr;

private:
    QuestEngine::MiniGameCreationContext Context()
    {
        QuestEngine::MiniGameCreationContext context;
        context.levelResources = s.keeper.get();
        context.scenePlayer = player.get();
        context.variables = &variables;
        context.element = configRoot.get();
        // A location names a layer of its scene as the owner: under a holder
        // the owner moves with the scene.
        context.ownerWindow = holder != nullptr && player ? player->GetRootWindow() : s.gui->GetRootWindow();
        context.sounds = sounds;
        return context;
    }
};

// The fixture with the scene alone in the GUI and hung under a holder at the
// play area's origin: a game that reads the pointer answers the same presses
// in its scene either way.
class HeldStage : public minigametest::Stage, public ::testing::WithParamInterface<VelkorEngine::Vector2> {
protected:
    HeldStage() { origin = GetParam(); }
};

inline std::string HolderName(const ::testing::TestParamInfo<VelkorEngine::Vector2>& info)
{
    return info.param.x == 0.0f && info.param.y == 0.0f ? "Alone" : "InAHolder";
}

#define VELKOR_HOLDER_VALUES ::testing::Values(VelkorEngine::Vector2{0.0f, 0.0f}, VelkorEngine::Vector2{171.0f, 0.0f})

} // namespace minigametest
