/*
 * Keeps lists of label pointers by group name and hands them out by reference, taking a label out
 * of its old list before it joins a new one.
 */
#include "engine/gui/GUITextLabelGroupManager.h"

#include <algorithm>

namespace VelkorEngine {

GUITextLabelGroupManager::GUITextLabelGroupManager()
{
    groups[std::string()];
}

GUITextLabelGroupManager::~GUITextLabelGroupManager() = default;

void GUITextLabelGroupManager::AddLabel(GUITextLabel* label, const std::string& name)
{
    RemoveLabel(label);
    if (name.empty())
        return;
    // Indexing creates the list the first time a name is used; RemoveLabel leaves emptied lists in
    // the map.
    std::vector<GUITextLabel*>& group = groups[name];
    if (std::find(group.begin(), group.end(), label) == group.end())
        group.push_back(label);
}

void GUITextLabelGroupManager::RemoveLabel(GUITextLabel* label)
{
    for (auto& [name, group] : groups) {
        auto found = std::find(group.begin(), group.end(), label);
        if (found != group.end()) {
            group.erase(found);
            return;
        }
    }
}

const std::vector<GUITextLabel*>& GUITextLabelGroupManager::GetGroup(const std::string& name) const
{
    // Static, so the returned reference outlives the call.
    static const std::vector<GUITextLabel*> none;
    if (!name.empty()) {
        auto found = groups.find(name);
        if (found != groups.end())
            return found->second;
    }
    auto empty = groups.find(std::string());
    return empty != groups.end() ? empty->second : none;
}

} // namespace VelkorEngine
