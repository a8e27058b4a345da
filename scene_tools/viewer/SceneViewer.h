#pragma once
// Shows one scene file on its own, for looking at scenes while the screens
// that will host them do not exist yet: the scene plays under a parent
// window with the materials of the "resources.xml" beside the scene file.
#include <memory>
#include <string>

namespace VelkorEngine {
class GUIWindow;
}
namespace GameTools {
class DataKeeper;
class SoundLibrary;
} // namespace GameTools
namespace GUITools {
class GUITextTool;
}

namespace SceneTools {

class ScenePlayer;

class SceneViewer {
public:
    SceneViewer(GameTools::SoundLibrary* sounds, const GUITools::GUITextTool* texts,
                VelkorEngine::GUIWindow* parentWindow);
    ~SceneViewer();
    SceneViewer(const SceneViewer&) = delete;
    SceneViewer& operator=(const SceneViewer&) = delete;

    // Replaces the scene shown; an empty path shows nothing. A scene that
    // cannot be loaded is logged as an error and nothing is shown.
    bool Show(const std::string& scenePath);
    // One frame of the scene shown.
    void Update();

    ScenePlayer* GetPlayer() const { return player.get(); }
    const std::string& GetPath() const { return path; }

    // "resources.xml" in the folder of the scene file.
    static std::string ResourcesPathOf(const std::string& scenePath);

private:
    GameTools::SoundLibrary* sounds;
    const GUITools::GUITextTool* texts;
    VelkorEngine::GUIWindow* parentWindow;
    std::string path;
    std::unique_ptr<GameTools::DataKeeper> resources;
    std::unique_ptr<ScenePlayer> player;
};

} // namespace SceneTools
