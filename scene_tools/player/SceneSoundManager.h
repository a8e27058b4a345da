#pragma once
// The sounds of one scene over the game's sound catalogue: updated in every
// play state, paused with the scene, and saved with the scene's state.
#include <string>

namespace GameTools {
class SoundLibrary;
}
namespace VelkorEngine {
class FileBinary;
}

namespace SceneTools {

class SceneSoundManagerState {
public:
    virtual ~SceneSoundManagerState() = default;
    virtual void Write(VelkorEngine::FileBinary&) const {}
    virtual void Read(VelkorEngine::FileBinary&) {}
};

class SceneSoundManager {
public:
    explicit SceneSoundManager(GameTools::SoundLibrary* library) : library(library) {}
    virtual ~SceneSoundManager() = default;

    virtual void Update() {}
    virtual void Pause(bool pause) { paused = pause; }
    // Stops every instance of the sound, fading out over `fadeTime` seconds
    // when it is above 0.
    virtual void Stop(const std::string& name, float fadeTime);
    virtual SceneSoundManagerState* CreateState() const { return new SceneSoundManagerState; }
    virtual void SaveState(SceneSoundManagerState&) const {}
    virtual void LoadState(const SceneSoundManagerState&) {}

    GameTools::SoundLibrary* library;
    bool paused = false;
};

} // namespace SceneTools
