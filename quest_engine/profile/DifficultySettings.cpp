#include "quest_engine/profile/DifficultySettings.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "scene_tools/variables/SceneVariableManager.h"

namespace QuestEngine {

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
    ReadMode(variables, "_difficulty_level_hint", settings.hintMode);
    ReadMode(variables, "_difficulty_level_skip", settings.skipMode);
    ReadSwitch(variables, "_difficulty_level_hos_penatly", "on", "off", settings.hiddenObjectPenalty);
    ReadSwitch(variables, "_difficulty_level_sparkles_scenes", "1", "0", settings.sparklesInScenes);
    ReadSwitch(variables, "_difficulty_level_sparkles_hidden_object", "1", "0", settings.sparklesOnHiddenObjects);
}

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

void DifficultySettings::WriteVariables(const DifficultySettings& settings,
                                        SceneTools::SceneVariableManager& variables)
{
    variables.SetVariable("_difficulty_level_hint", ModeName(settings.hintMode));
    variables.SetVariable("_difficulty_level_skip", ModeName(settings.skipMode));
    variables.SetVariable("_difficulty_level_hos_penatly", settings.hiddenObjectPenalty ? "on" : "off");
    variables.SetVariable("_difficulty_level_sparkles_scenes", settings.sparklesInScenes ? "1" : "0");
    variables.SetVariable("_difficulty_level_sparkles_hidden_object", settings.sparklesOnHiddenObjects ? "1" : "0");
}

} // namespace QuestEngine
