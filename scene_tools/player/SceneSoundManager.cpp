#include "scene_tools/player/SceneSoundManager.h"

#include "game_tools/sound/SoundLibrary.h"

namespace SceneTools {

void SceneSoundManager::Stop(const std::string& name, float fadeTime)
{
    if (library)
        library->Stop(name, fadeTime > 0.0f, fadeTime);
}

} // namespace SceneTools
