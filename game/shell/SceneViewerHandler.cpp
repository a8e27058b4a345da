/*
 * Polls a string whose address it registers as a configuration setting, and hands it to the viewer
 * whenever it differs from the viewer's current path. An emptied setting takes the same route.
 */
#include "game/shell/SceneViewerHandler.h"

#include "engine/config/Config.h"

namespace TheGame {

GameHandlerSceneViewer::GameHandlerSceneViewer(GameTools::SoundLibrary* sounds, const GUITools::GUITextTool* texts,
                                               VelkorEngine::GUIWindow* parentWindow)
    : viewer(sounds, texts, parentWindow)
{
    if (VelkorEngine::Config* config = VelkorEngine::Config::instance)
        config->RegisterVariable("", "d_show_scene", VelkorEngine::ConfigString, false, &requested, false);
}

GameHandlerSceneViewer::~GameHandlerSceneViewer()
{
    // Runs before the members are destroyed, so the setting is detached while `requested` still
    // exists.
    if (VelkorEngine::Config* config = VelkorEngine::Config::instance)
        config->DetachVariable("d_show_scene");
}

void GameHandlerSceneViewer::Update()
{
    if (requested != viewer.GetPath())
        viewer.Show(requested);
    viewer.Update();
}

} // namespace TheGame
