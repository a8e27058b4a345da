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
class Camera;
class GUIWindow;
struct Vector2;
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

// Draws `sprite` and every sprite hung under it so far through the camera of
// `window`. For a sprite that gains children after it was placed: a child
// takes its camera when it is made, not from the parent it is hung under.
void UseCameraOf(GameTools::Sprite2D& sprite, const VelkorEngine::GUIWindow* window);

// The camera the scene's layers are drawn with: the one its location gave
// the layer container, or null (the GUI's) when none was given.
VelkorEngine::Camera* SceneCamera(const SceneTools::ScenePlayer* scene);

// Hangs a sprite under `parent` (the scene's root window when null), drawn
// with the scene's camera, or with the parent's when the scene has none. The
// root window and windows the GUI makes stay on the GUI's camera; only the
// layers take the location's, so PlaceUnder them would leave the sprite apart.
void PlaceInScene(GameTools::Sprite2D& sprite, const SceneTools::ScenePlayer* scene,
                  VelkorEngine::GUIWindow* parent = nullptr);

// The GUI's cursor in the space of `window`: the cursor less the window's
// absolute position. A game lays out its targets in its own scene, which a
// location may hang anywhere in the GUI, so every game reads the pointer
// through this, against the window its layout is measured from. No window
// gives the GUI's cursor as it stands; no GUI gives the origin.
VelkorEngine::Vector2 CursorIn(const VelkorEngine::GUIWindow* window);

} // namespace TheGame::MiniGameCommon
