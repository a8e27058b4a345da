#pragma once
// Hand-placed hint spots of hidden-object scenes: places the hint shows while
// a condition over the scene variables holds. Read for a location and its
// close-ups when the location is loaded.
#include "engine/core/Math.h"
#include "engine/xml/XMLNode.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace SceneTools {
class ScenePlayer;
class ScenePlayersGroup;
class SceneVariableManager;
}

namespace QuestEngine {

using XMLNodeA = GameTools::XMLNode<char>;
class SceneInfoBase;

// One spot: its centre in GUI coordinates, its radius, and the layer path it
// was given by (for a spot given by a point, the point as text).
struct HintPoint {
    VelkorEngine::Vector2 position;
    float size = 0.0f;
    std::string layerPath;
};

// Spots shown together while one condition holds.
struct HintEntry {
    std::string condition;
    std::vector<HintPoint> points;
};

using HintEntryList = std::vector<std::unique_ptr<HintEntry>>;

class HiddenObjectsHintManager {
public:
    // Reads the hints file of the location and, depth first, of each of its
    // close-ups, with the layers of the scene player of that scene's name.
    // A scene without a hints file has no spots.
    HiddenObjectsHintManager(SceneTools::SceneVariableManager* variables, const SceneInfoBase& location,
                             SceneTools::ScenePlayersGroup* players);
    // An empty manager; scenes are added with AddScene.
    explicit HiddenObjectsHintManager(SceneTools::SceneVariableManager* variables);
    virtual ~HiddenObjectsHintManager();
    HiddenObjectsHintManager(const HiddenObjectsHintManager&) = delete;
    HiddenObjectsHintManager& operator=(const HiddenObjectsHintManager&) = delete;

    // Reads one parsed hints file for a scene; `player` resolves its layer
    // spots (null: the scene has no layers). `file` names it in messages.
    void AddScene(const std::string& scene, const XMLNodeA* root, const SceneTools::ScenePlayer* player,
                  const std::string& file);

    // The entries of the scene whose condition holds now, in file order. An
    // unknown scene is a fatal error.
    void SelectAvaliableHints(const std::string& scene, std::vector<const HintEntry*>& out) const;

    SceneTools::SceneVariableManager* variables = nullptr;
    std::map<std::string, HintEntryList> scenes;

private:
    void ReadScene(const SceneInfoBase& info, SceneTools::ScenePlayersGroup* players);
};

} // namespace QuestEngine
