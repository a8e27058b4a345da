#pragma once
// Inscribable groups of text labels: labels that share a group name are
// fitted to one common scale. The labels are not owned.
#include <map>
#include <string>
#include <vector>

namespace VelkorEngine {

class GUITextLabel;

class GUITextLabelGroupManager {
public:
    // The group with the empty name exists from the start and stays empty.
    GUITextLabelGroupManager();
    virtual ~GUITextLabelGroupManager();
    GUITextLabelGroupManager(const GUITextLabelGroupManager&) = delete;
    GUITextLabelGroupManager& operator=(const GUITextLabelGroupManager&) = delete;

    // Leaves the current group, then joins the named one (an empty name only
    // leaves).
    void AddLabel(GUITextLabel* label, const std::string& name);
    // Erases the label from the first group (in name order) that holds it.
    void RemoveLabel(GUITextLabel* label);
    // The named group; the empty group for an empty or unknown name.
    const std::vector<GUITextLabel*>& GetGroup(const std::string& name) const;

    std::map<std::string, std::vector<GUITextLabel*>> groups;
};

} // namespace VelkorEngine
