#pragma once
// The in-game map of a level: its own scene in its own window with one icon
// per location of the play mode. It tells the scene's scripts which
// locations are reachable from the current place now ('1'), were reachable
// before ('2') or never were ('0'), which one is current and where a quest
// can be done now, and shows the title of the hovered location's icon on an
// unrolling scroll.
//
// Variables (the play mode's store):
//   "_map_state"                                      "opened" / "closed"
//   "_map_close_button_pressed"                       set by the scripts to
//                                                     ask for closing; cleared
//                                                     by every update
//   "_map_go_to_place"                                1-based travel request,
//                                                     read by the game logic
//   "_current_place"                                  read here
//   "_engine_map_per_scene_enter_availabled_scenes"   '1' / '2' / '0' per icon
//   "_engine_map_availabled_scenes"                   its copy, made on Open
//   "_engine_map_active_quests"                       '1' / '0' per icon
//   "_engine_map_current_place"                       1-based current icon
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {
class GUIWindow;
class GUITextLabel;
}
namespace GameTools {
class DataKeeper;
class SoundLibrary;
class Sprite2D;
}
namespace GUITools {
class GUITextTool;
}
namespace SceneTools {
class SceneLayer;
class ScenePlayer;
class SceneVariableManager;
}

namespace QuestEngine {

class HintSystem;
class ProfileHOG;

// One location's icon on the map.
struct MapLocationIcon {
    SceneTools::SceneLayer* icon = nullptr;
    // Window the title scroll hangs under; null when the anchor layer has no
    // GUI object.
    VelkorEngine::GUIWindow* anchor = nullptr;
    std::wstring title;
};

class MapScreen {
public:
    // Scene "data\map\scene.xml" and names "data\map\scenes_names.xml" in the
    // main play mode, the "_ce" files in the bonus play mode.
    MapScreen(GameTools::DataKeeper* catalogue, GameTools::SoundLibrary* sounds, ProfileHOG* profile,
              const GUITools::GUITextTool* texts, HintSystem* hints, const bool* hintsEnabled,
              SceneTools::SceneVariableManager* variables, VelkorEngine::GUIWindow* parent);
    ~MapScreen();
    MapScreen(const MapScreen&) = delete;
    MapScreen& operator=(const MapScreen&) = delete;

    // Once per frame; the game logic reads IsCloseRequested afterwards.
    void Update(bool paused);
    void Open();
    void Close();
    // Recomputes "_engine_map_per_scene_enter_availabled_scenes" from the
    // current place; fatal when the place is unknown to the navigation graph.
    void UpdateSceneAvailability();

    bool IsOpen() const { return open; }
    bool IsCloseRequested() const { return closeRequested; }
    // Map names in file order; "_map_go_to_place" is a 1-based index into it.
    const std::vector<std::string>& GetMapNames() const { return mapNames; }
    SceneTools::ScenePlayer* GetPlayer() const { return player.get(); }
    // Cursor key of the map scene's hovered layer, "default" when none.
    std::string GetCursorName() const;
    bool IsCursorVisible() const;

    const std::vector<MapLocationIcon>& GetIcons() const { return icons; }
    // Index of the icon whose title the scroll holds, -1 before the first.
    int GetShownTitleIndex() const { return shownTitle; }
    GameTools::Sprite2D* GetScroll() const { return scroll.get(); }
    VelkorEngine::GUITextLabel* GetTitleLabel() const { return titleLabel; }
    VelkorEngine::GUIWindow* GetWindow() const { return window; }

private:
    void UpdateActiveQuests();
    void ShowLocationTitle(int index);
    void CallScript(const std::string& function) const;

    GameTools::DataKeeper* catalogue;
    GameTools::SoundLibrary* sounds;
    HintSystem* hints;
    const bool* hintsEnabled;
    VelkorEngine::GUIWindow* window = nullptr;
    std::unique_ptr<SceneTools::ScenePlayer> player;
    std::vector<std::string> mapNames;
    std::vector<MapLocationIcon> icons;
    std::unique_ptr<GameTools::Sprite2D> scroll;
    VelkorEngine::GUITextLabel* titleLabel = nullptr;
    int shownTitle = -1;
    std::string* stateVariable = nullptr;
    std::string* closeVariable = nullptr;
    std::string* goToPlaceVariable = nullptr;
    bool open = false;
    bool closeRequested = false;
};

} // namespace QuestEngine
