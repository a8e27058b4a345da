#pragma once
// The named sounds of the user interface ("gui_default_button_click" and the
// like). A name may have several recorded variants, played in turn so that
// repeated clicks do not all sound the same. Sounds are made and played
// through the engine's sound manager; without one nothing is added or played.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace VelkorEngine {

class Sound;

struct GUISoundVariants {
    int32_t index = 0;
    std::vector<Sound*> sounds;
};

class GUISoundManager {
public:
    GUISoundManager() = default;
    // Destroys every variant through the engine's sound manager.
    virtual ~GUISoundManager();
    GUISoundManager(const GUISoundManager&) = delete;
    GUISoundManager& operator=(const GUISoundManager&) = delete;

    // Adds one variant; nothing without a sound manager or with an empty
    // name or path, and nothing when the sound cannot be made.
    void AddSound(const std::string& name, const std::string& path, bool loadAsSample);
    // Plays the next variant of the name; unknown names play nothing.
    void Play(const std::string& name);

    std::map<std::string, GUISoundVariants*> sounds;
};

} // namespace VelkorEngine
