#pragma once
// Finding the layers a mini-game needs in the scene that holds it. Paths are
// taken from the scene's root.
#include <string>

namespace SceneTools {
class ScenePlayer;
class SceneLayer;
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

} // namespace TheGame::MiniGameCommon
