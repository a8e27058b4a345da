#pragma once
// The player's difficulty choice as a profile keeps it, and its reading from
// the menu scenes' variables. The game sets, saves and loads it.
#include <cstdint>
#include <string>

namespace SceneTools {
class SceneVariableManager;
}

namespace QuestEngine {

struct DifficultySettings {
    // Hint and skip modes.
    enum Mode : uint32_t {
        Quick = 0,
        Normal = 1,
        Inactive = 2,
        Unknown = 3
    };

    std::string mode = "-1"; // the menu's difficulty choice; "-1" never chosen
    uint32_t hintMode = Quick;
    uint32_t skipMode = Quick;
    bool sparklesOnHiddenObjects = true;
    bool sparklesInScenes = true;
    bool hiddenObjectPenalty = false;

    // The scene variables the settings are read from and written to.
    enum Variable {
        HintVariable,
        SkipVariable,
        PenaltyVariable,
        SceneSparklesVariable,
        ObjectSparklesVariable,
        VariableCount
    };
    static constexpr const char* kVariableNames[VariableCount] = {
        "_difficulty_level_hint", "_difficulty_level_skip", "_difficulty_level_hos_penatly",
        "_difficulty_level_sparkles_scenes", "_difficulty_level_sparkles_hidden_object"};

    // "quick" 0, "normal" 1, "inactive" 2, any other text 3.
    static uint32_t ParseMode(const std::string& word);

    // Reads "_difficulty_level_hint" and "_difficulty_level_skip" (a word
    // that names no mode keeps the previous mode and is logged, since an
    // unknown mode would later stop the game), "_difficulty_level_hos_penatly"
    // ("on"/"off"), "_difficulty_level_sparkles_scenes" and
    // "_difficulty_level_sparkles_hidden_object" ("1"/"0"); any other text
    // leaves the setting as it was. Missing variables read as empty.
    static void ReadVariables(const SceneTools::SceneVariableManager& variables, DifficultySettings& settings);

    // 0 "quick", 1 "normal", 2 "inactive", any other mode the empty text.
    static std::string ModeName(uint32_t mode);

    // The reverse of ReadVariables, for the scenes that show the choice:
    // "_difficulty_level_hint" and "_difficulty_level_skip" get the mode
    // names, "_difficulty_level_hos_penatly" "on" or "off",
    // "_difficulty_level_sparkles_scenes" and
    // "_difficulty_level_sparkles_hidden_object" "1" or "0".
    static void WriteVariables(const DifficultySettings& settings, SceneTools::SceneVariableManager& variables);

    bool operator==(const DifficultySettings&) const = default;
};

} // namespace QuestEngine
