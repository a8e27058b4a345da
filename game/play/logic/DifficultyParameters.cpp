/*
 * Translates the stored difficulty settings into the times and switches of a location. Hint and
 * skip modes both pass through ChargeTime, so equal modes give equal times.
 * DeriveDifficultyParameters writes every field of the record, so nothing from an earlier use
 * remains.
 */
#include "game/play/logic/DifficultyParameters.h"

#include "engine/core/MessageManager.h"
#include "scene_tools/variables/SceneVariableManager.h"

namespace TheGame {

namespace {

// The charge time of a known mode; an unknown one is logged and played as
// normal.
float ChargeTime(uint32_t mode, const wchar_t* what, bool& enabled)
{
    switch (mode) {
    case DifficultySettings::Quick:
        enabled = true;
        return 30.0f;
    case DifficultySettings::Normal:
        enabled = true;
        return 60.0f;
    case DifficultySettings::Inactive:
        enabled = false;
        return 0.0f;
    default:
        // Mode 3 for hints, for example, logs "Unknown HintDifficultyMode = 3; playing it as
        // normal" and gives 60 seconds. The name in what serves only this message.
        VelkorEngine::LogWarningW(std::wstring(L"Unknown ") + what + L" = " + std::to_wstring(mode) +
                                  L"; playing it as normal");
        enabled = true;
        return 60.0f;
    }
}

} // namespace

HintSettings MakeHintSettings(uint32_t mode)
{
    HintSettings settings;
    settings.chargeTime = ChargeTime(mode, L"HintDifficultyMode", settings.enabled);
    return settings;
}

SkipSettings MakeSkipSettings(uint32_t mode)
{
    SkipSettings settings;
    settings.chargeTime = ChargeTime(mode, L"SkipDifficultyMode", settings.enabled);
    return settings;
}

void DeriveDifficultyParameters(DifficultyParameters& parameters, const DifficultySettings& settings)
{
    const HintSettings hint = MakeHintSettings(settings.hintMode);
    parameters.hintEnabled = hint.enabled;
    parameters.hintChargeTime = hint.chargeTime;
    // Quest hints have no mode of their own: with Normal both hint times are 60.
    parameters.questHintChargeTime = hint.chargeTime;
    // This follows the enabled flag, not the mode, so an unknown mode also gets 5.
    parameters.hintValue = hint.enabled ? 5.0f : 0.0f;
    const SkipSettings skip = MakeSkipSettings(settings.skipMode);
    parameters.skipEnabled = skip.enabled;
    parameters.skipChargeTime = skip.chargeTime;
    parameters.rapidClick.penaltyEnabled = settings.hiddenObjectPenalty;
    // Only the penalty switch comes from the settings. The window and count are fixed and repeat
    // the defaults in RapidClickSettings, so a change has to be made in both places.
    parameters.rapidClick.timeWindow = 1.2f;
    parameters.rapidClick.count = 5;
    parameters.sparklesInScenes = settings.sparklesInScenes;
    parameters.sparkleValueA = 6.0f;
    parameters.sparkleValueB = 9.0f;
    parameters.sparkleValueC = 5.0f;
    parameters.sparklesOnHiddenObjects = settings.sparklesOnHiddenObjects;
}

} // namespace TheGame
