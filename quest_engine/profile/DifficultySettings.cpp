/*
 * Translates difficulty settings from and to the texts of scene variables. Reading changes a
 * setting only when its text is a known one, so the caller's settings must hold usable values
 * beforehand. Writing sets all five variables, and neither direction touches `mode`, the menu's
 * own choice.
 */
#include "quest_engine/profile/DifficultySettings.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "scene_tools/variables/SceneVariableManager.h"

namespace QuestEngine {

// The comparison is exact, so "Quick" with a capital gives Unknown.
uint32_t DifficultySettings::ParseMode(const std::string& word)
{
    if (word == "quick")
        return Quick;
    if (word == "normal")
        return Normal;
    if (word == "inactive")
        return Inactive;
    return Unknown;
}

namespace {

// `mode` is both the fallback and the result: with 1 held and an empty variable, the word parses
// to 3, an error is logged and 1 stays.
void ReadMode(const SceneTools::SceneVariableManager& variables, const char* name, uint32_t& mode)
{
    const std::string word = variables.GetVariable(name);
    const uint32_t parsed = DifficultySettings::ParseMode(word);
    if (parsed == DifficultySettings::Unknown) {
        VelkorEngine::LogErrorW(L"Difficulty: '" + VelkorEngine::ToWide(word) + L"' in '" +
                                VelkorEngine::ToWide(name) + L"' is no difficulty mode; the mode stays " +
                                std::to_wstring(mode));
        return;
    }
    mode = parsed;
}

// Text that is neither `on` nor `off` changes nothing and, unlike in ReadMode, is not logged.
void ReadSwitch(const SceneTools::SceneVariableManager& variables, const char* name, const char* on,
                const char* off, bool& value)
{
    const std::string text = variables.GetVariable(name);
    if (text == on)
        value = true;
    else if (text == off)
        value = false;
}

} // namespace

void DifficultySettings::ReadVariables(const SceneTools::SceneVariableManager& variables,
                                       DifficultySettings& settings)
{
    ReadMode(variables, kVariableNames[HintVariable], settings.hintMode);
    ReadMode(variables, kVariableNames[SkipVariable], settings.skipMode);
    // The penalty is spelled "on" and "off", the sparkles "1" and "0"; a penalty variable holding
    // "1" would be ignored.
    ReadSwitch(variables, kVariableNames[PenaltyVariable], "on", "off", settings.hiddenObjectPenalty);
    ReadSwitch(variables, kVariableNames[SceneSparklesVariable], "1", "0", settings.sparklesInScenes);
    ReadSwitch(variables, kVariableNames[ObjectSparklesVariable], "1", "0", settings.sparklesOnHiddenObjects);
}

// Must use the same words as ParseMode, or a written mode would not be read back.
std::string DifficultySettings::ModeName(uint32_t mode)
{
    switch (mode) {
    case Quick:
        return "quick";
    case Normal:
        return "normal";
    case Inactive:
        return "inactive";
    default:
        return {};
    }
}

// A mode outside the three named ones is written as empty text, which ReadVariables then refuses,
// keeping the mode it had.
void DifficultySettings::WriteVariables(const DifficultySettings& settings,
                                        SceneTools::SceneVariableManager& variables)
{
    variables.SetVariable(kVariableNames[HintVariable], ModeName(settings.hintMode));
    variables.SetVariable(kVariableNames[SkipVariable], ModeName(settings.skipMode));
    variables.SetVariable(kVariableNames[PenaltyVariable], settings.hiddenObjectPenalty ? "on" : "off");
    variables.SetVariable(kVariableNames[SceneSparklesVariable], settings.sparklesInScenes ? "1" : "0");
    variables.SetVariable(kVariableNames[ObjectSparklesVariable], settings.sparklesOnHiddenObjects ? "1" : "0");
}

} // namespace QuestEngine
