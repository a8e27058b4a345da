#pragma once
// A book-like screen of a location (the diary, the artefact book): its own
// scene in its own window, opened and closed by the game logic, that turns
// clicks on its layers into the scene's "ON_CLICK_<layer path>" handlers
// ("/" written "___"). Its open state survives a save through the scene's
// variables.
//
// Variables (name = the screen's name):
//   "_diary_state-<name>"          "opened" / "closed", written every update
//   "_diary_close-<name>"          set by the scripts to ask for closing;
//                                  consumed in the update that sees it
//   "_profile_diary_state_<name>"  "1" when saved open, else empty
//   "_diary_saved_"                "1" after a save
#include <memory>
#include <string>

namespace VelkorEngine {
class GUIWindow;
}
namespace GameTools {
class DataKeeper;
class SoundLibrary;
}
namespace GUITools {
class GUITextTool;
}
namespace SceneTools {
class ScenePlayer;
class SceneVariableManager;
}

namespace QuestEngine {

class ProfileHOG;

struct DiarySettings {
    std::string name;
    std::string sceneFile;
    std::string openSound;
    std::string closeSound;
};

class DiaryScreen {
public:
    DiaryScreen(const DiarySettings& settings, VelkorEngine::GUIWindow* parentWindow,
                const GUITools::GUITextTool* texts, const GameTools::DataKeeper* resources,
                GameTools::SoundLibrary* sounds, SceneTools::SceneVariableManager* variables);
    ~DiaryScreen();
    DiaryScreen(const DiaryScreen&) = delete;
    DiaryScreen& operator=(const DiaryScreen&) = delete;

    // Once per frame; the game logic reads IsCloseRequested afterwards.
    void Update(bool paused);
    void Open();
    void Close();
    void SaveState(ProfileHOG& profile);
    void LoadState(ProfileHOG& profile);

    bool IsOpen() const { return open; }
    bool IsCloseRequested() const { return closeRequested; }
    SceneTools::ScenePlayer* GetPlayer() const { return player.get(); }
    VelkorEngine::GUIWindow* GetWindow() const { return window; }

    // "ON_CLICK_" + the layer path with every "/" written "___".
    static std::string ClickHandlerName(const std::string& layerPath);

    std::string name;
    std::string sceneFile;
    std::string openSound;
    std::string closeSound;

private:
    void CallIfDefined(const std::string& function) const;

    const GameTools::DataKeeper* resources;
    GameTools::SoundLibrary* sounds;
    SceneTools::SceneVariableManager* variables;
    VelkorEngine::GUIWindow* window = nullptr;
    std::unique_ptr<SceneTools::ScenePlayer> player;
    std::string* stateVariable = nullptr;
    std::string* closeVariable = nullptr;
    bool open = false;
    bool closeRequested = false;
    bool hasOnOpen = false;
    bool hasOnClose = false;
};

} // namespace QuestEngine
