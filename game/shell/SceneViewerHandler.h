#pragma once
// The debug setting "d_show_scene": naming a scene file ("d_show_scene
// data\scenes\sample\scene.xml" in the console or the configuration file)
// shows that scene in the game window; an empty value hides it again.
#include "game_framework/ScreenHandlerBase.h"
#include "scene_tools/viewer/SceneViewer.h"

#include <string>

namespace TheGame {

class GameHandlerSceneViewer : public GameFramework::GameHandlerBase {
public:
    GameHandlerSceneViewer(GameTools::SoundLibrary* sounds, const GUITools::GUITextTool* texts,
                           VelkorEngine::GUIWindow* parentWindow);
    ~GameHandlerSceneViewer() override;

    void Update() override;
    std::string GetName() const override { return "GameHandlerSceneViewer"; }

    std::string requested;
    SceneTools::SceneViewer viewer;
};

} // namespace TheGame
