/*
 * Writes a scene from the given XML, starts a player on it, and parses a one-game level whose
 * element goes into the creation context. The context holds pointers into the stage, so a stage
 * must outlive the games made from it. Tests then steer a game through layer hover flags and the
 * shared mouse state.
 */
#pragma once
// A scene with the layers a mini-game needs, the services to run it, and a
// creation context pointing at both.
#include "engine/core/Helpers.h"
#include "engine/input/Controls.h"
#include "quest_engine/minigames/MiniGameBase.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools_player/SceneTestSupport.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <memory>
#include <string>

namespace mg4test {

using scenetest::Box;

struct GameStage {
    // `layers` is the inner XML of the scene's layers element; `config` the
    // game's element in the level description.
    GameStage(const std::string& layers, const std::string& config)
    {
        s.timers.frameTime = 0.05f;
        s.WriteData("scenes\\game.xml", "<game><layers>" + layers + "</layers><maps/><scripts/></game>");
        player = s.Player("scenes\\game.xml", &variables);
        player->Start();
        const std::string level = "<level place='sample_room'><mini_games>" + config + "</mini_games></level>";
        GameTools::XMLParser().ParseBuffer(level.data(), level.size(), L"levels.xml", levelElement);
        context.levelResources = s.keeper.get();
        context.globalResources = s.keeper.get();
        context.scenePlayer = player.get();
        context.variables = &variables;
        // The first child of mini_games is taken, so `config` must start with the game's element.
        context.element = levelElement->GetChild("mini_games")->GetChildAt(0);
        context.ownerWindow = s.gui->GetRootWindow();
    }
    // Controls is a global instance; without the reset, a button left down would carry over into
    // the next test.
    ~GameStage() { VelkorEngine::Controls::instance->Reset(); }

    SceneTools::SceneLayer* Layer(const std::string& path) const { return player->FindLayer(path); }
    // The path must name a layer of the scene, as the result is used unchecked.
    void Hover(const std::string& path, bool on) const { Layer(path)->GetTestWindow()->hover = on; }
    void Press(bool down) const
    {
        VelkorEngine::Controls::instance->pressed["MOUSE1"] = down;
        VelkorEngine::Controls::instance->held["MOUSE1"] = down;
    }
    std::wstring Folder(const std::string& name) const
    {
        return VelkorEngine::Utf8ToWide(s.folder.Path()) + L"/" + VelkorEngine::Utf8ToWide(name);
    }

    // Members are destroyed in reverse order, so the player goes before the variables and services
    // it was made with.
    scenetest::SceneServices s;
    SceneTools::SceneVariableManager variables;
    std::unique_ptr<SceneTools::ScenePlayer> player;
    std::unique_ptr<QuestEngine::XMLNodeA> levelElement;
    QuestEngine::MiniGameCreationContext context;
};

} // namespace mg4test
