#pragma once
// Finding the layers a mini-game needs in the scene that holds it. Paths are
// taken from the scene's root.
#include <string>

namespace SceneTools {
class ScenePlayer;
class SceneLayer;
}
namespace GameTools {
class Sprite2D;
}
namespace VelkorEngine {
class GUIWindow;
}

namespace TheGame::MiniGameCommon {

// "Parent scene for minigame '" + game + "' not contained layer '" + path + "'!"
std::wstring MissingLayerMessage(const std::string& game, const std::string& path);

// The layer at `path`; a missing layer (or no scene) is the fatal error with
// MissingLayerMessage.
SceneTools::SceneLayer* FindRequiredLayer(const SceneTools::ScenePlayer* scene, const std::string& path,
                                          const std::string& game);

// The same, raising VelkorEngine::Error with that message instead, for the
// games that log a missing layer and go on.
SceneTools::SceneLayer* FindLayerOrThrow(const SceneTools::ScenePlayer* scene, const std::string& path,
                                         const std::string& game);

// Hangs a sprite the game made itself under a window of its scene. The sprite
// is drawn through the camera of that window, as the scene's own layers are:
// a location draws its scene through a camera of its own, and a sprite left
// on the GUI's camera would stand apart from the layers it belongs to.
void PlaceUnder(GameTools::Sprite2D& sprite, VelkorEngine::GUIWindow* parent);

} // namespace TheGame::MiniGameCommon
