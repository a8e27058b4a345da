#pragma once
// The hint, skip, rapid-click and sparkle values of a location, derived from
// the difficulty the player chose in the profile.
#include "game/shell/DifficultySettings.h"

#include <cstdint>
#include <string>

namespace SceneTools {
class SceneVariableManager;
}

namespace TheGame {

struct HintSettings {
    bool enabled = false;
    float chargeTime = 0.0f;
};

struct SkipSettings {
    bool enabled = false;
    float chargeTime = 0.0f;
};

// Handed to the rapid-click manager as one record.
struct RapidClickSettings {
    bool penaltyEnabled = false;
    float timeWindow = 1.2f;
    int32_t count = 5;
};

struct DifficultyParameters {
    bool hintEnabled = false;
    float hintChargeTime = 0.0f;      // hints in hidden-object scenes
    float questHintChargeTime = 0.0f; // quest hints
    float hintValue = 0.0f;
    bool skipEnabled = false;
    float skipChargeTime = 0.0f;
    RapidClickSettings rapidClick;
    bool sparklesInScenes = false;
    float sparkleValueA = 6.0f;
    float sparkleValueB = 9.0f;
    float sparkleValueC = 5.0f;
    bool sparklesOnHiddenObjects = false;
};

// Quick 30 s, normal 60 s, inactive disabled with 0 s. A mode outside 0..2
// (a menu may store 3, and a profile keeps whatever was stored) plays as
// normal and logs a warning, so the location still opens.
HintSettings MakeHintSettings(uint32_t mode);
SkipSettings MakeSkipSettings(uint32_t mode);

void DeriveDifficultyParameters(DifficultyParameters& parameters, const DifficultySettings& settings);


} // namespace TheGame
