/*
 * Keeps text values by name in a sorted map; creation goes through BindVariable alone, which
 * SetVariable and hence LoadState use.
 */
#include "scene_tools/variables/SceneVariableManager.h"

namespace SceneTools {

void SceneVariableManager::SetVariable(const std::string& name, const std::string& value)
{
    *BindVariable(name) = value;
}

std::string* SceneVariableManager::BindVariable(const std::string& name)
{
    // The position found is the match or the insertion point, so one search serves both: with "a"
    // and "c" stored, "b" stops at "c" and goes in before it.
    auto it = variables.lower_bound(name);
    if (it == variables.end() || it->first != name)
        it = variables.emplace_hint(it, name, std::make_unique<std::string>());
    return it->second.get();
}

std::string SceneVariableManager::GetVariable(const std::string& name) const
{
    auto it = variables.find(name);
    return it != variables.end() ? *it->second : defaultValue;
}

const std::string* SceneVariableManager::FindVariable(const std::string& name) const
{
    auto it = variables.find(name);
    return it != variables.end() ? it->second.get() : nullptr;
}

void SceneVariableManager::SaveState(SceneVariableManagerState& state) const
{
    // Three variables give six strings; older contents of the state are overwritten or cut off.
    state.values.resize(variables.size() * 2);
    std::size_t i = 0;
    for (const auto& [name, value] : variables) {
        state.values[i++] = name;
        state.values[i++] = *value;
    }
}

void SceneVariableManager::LoadState(const SceneVariableManagerState& state)
{
    // An unpaired last string is skipped, and a repeated name keeps its last value.
    for (std::size_t i = 0; i + 1 < state.values.size(); i += 2)
        SetVariable(state.values[i], state.values[i + 1]);
}

} // namespace SceneTools
