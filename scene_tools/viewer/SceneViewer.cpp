/*
 * Plays a single scene with its own resource keeper. Show drops the previous pair, builds the
 * keeper and then the player that uses it, and starts playback; Update then advances the player,
 * or does nothing when none is held. A failed Show leaves both empty.
 */
#include "scene_tools/viewer/SceneViewer.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileManager.h"
#include "game_tools/resources/DataKeeper.h"
#include "scene_tools/player/ScenePlayer.h"

namespace SceneTools {

SceneViewer::SceneViewer(GameTools::SoundLibrary* soundLibrary, const GUITools::GUITextTool* textTool,
                         VelkorEngine::GUIWindow* parent)
    : sounds(soundLibrary), texts(textTool), parentWindow(parent)
{
}

SceneViewer::~SceneViewer()
{
    // The player was given a raw pointer to the keeper, so it must go first; Show keeps the same
    // order.
    player.reset();
    resources.reset();
}

std::string SceneViewer::ResourcesPathOf(const std::string& scenePath)
{
    const std::size_t slash = scenePath.rfind('\\');
    // The folder's backslash is kept: "a\b.xml" gives "a\resources.xml", and a bare "b.xml" gives
    // "resources.xml".
    return (slash == std::string::npos ? std::string() : scenePath.substr(0, slash + 1)) + "resources.xml";
}

bool SceneViewer::Show(const std::string& scenePath)
{
    player.reset();
    resources.reset();
    // Set before loading, so GetPath names the requested scene even when Show fails.
    path = scenePath;
    if (scenePath.empty())
        return true;
    try {
        resources = std::make_unique<GameTools::DataKeeper>();
        const std::string list = ResourcesPathOf(scenePath);
        VelkorEngine::FileManager* files = VelkorEngine::FileManager::instance;
        // The list is optional; without it the player gets a keeper into which nothing was loaded.
        if (files && files->FileExists(list))
            resources->Load(list, true);
        player = std::make_unique<ScenePlayer>(sounds, scenePath, resources.get(), parentWindow, texts, nullptr,
                                               nullptr, nullptr, false);
        player->Start();
    } catch (const VelkorEngine::Error& error) {
        // A debugging aid: a broken scene is reported, and the program goes on.
        player.reset();
        resources.reset();
        VelkorEngine::LogErrorW(L"Cannot show scene '" + VelkorEngine::ToWide(scenePath) + L"': " + error.message);
        return false;
    }
    VelkorEngine::LogMessageW(L"Showing scene '" + VelkorEngine::ToWide(scenePath) + L"'", VelkorEngine::MessageSuccess);
    return true;
}

void SceneViewer::Update()
{
    if (player)
        player->Update();
}

} // namespace SceneTools
