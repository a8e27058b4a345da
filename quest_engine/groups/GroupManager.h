/*
 * Declares the data of the item groups and the manager that holds them. A GroupManager owns its
 * groups and each Group its items through unique_ptr, while the name maps beside them give access
 * by plain pointer, so an entry has to leave both containers together. UpdateGroupLayers acts on a
 * group's offList only when its changed flag is set, and then clears that flag.
 */
#pragma once
// Hidden-object item groups: the items of a location gathered into the
// entries of the item list, read from one item-groups file.
#include "engine/xml/XMLNode.h"
#include "quest_engine/groups/ProfileScene.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace GUITools {
class GUITextTool;
}
namespace SceneTools {
class ScenePlayer;
}

namespace QuestEngine {

using XMLNodeA = GameTools::XMLNode<char>;

class Item {
public:
    virtual ~Item() = default;

    std::string name;
    std::string layer_full_name;
    bool found = false;
    float hintPosition[2] = {0.0f, 0.0f};
    std::string silhouette_name;
};

class Group {
public:
    Group(const GUITools::GUITextTool* texts, const float defaultColor[4], std::string locationName,
          std::string groupName);
    virtual ~Group() = default;
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

    void AddItemElement(const XMLNodeA* element);
    const std::wstring& GetTitle();
    int32_t GetRemainingCount() const;
    Item* FindItem(const std::string& itemName) const;

    std::vector<std::unique_ptr<Item>> items;
    std::unordered_map<std::string, Item*> itemsByName;
    const GUITools::GUITextTool* texts = nullptr;
    std::string group_font;
    float defaultColor[4] = {0.25f, 0.25f, 0.25f, 1.0f};
    // Stays at -1 in all four places until an element gives a "color".
    float color[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
    std::string revert_color_condition;
    std::string silhouette_shader;
    std::string locationName;
    std::string groupName;
    std::wstring title;
    // The remaining count the title was built for; -1 matches no count and so forces the first
    // build.
    int32_t titleCount = -1;
    uint32_t list_id = 0;
    std::vector<std::string> layers;
    bool offList = false;
    // Has to be set along with a change of offList, or UpdateGroupLayers does not apply that
    // change.
    bool changed = false;
};

class GroupManager {
public:
    enum Mode : int32_t {
        ListMode = 0,
        SingleGroupMode = 1,
        SilhouetteMode = 2,
        InteractiveMode = 3
    };

    GroupManager(const std::string& itemsFilePath, const GUITools::GUITextTool* texts,
                 const std::string& locationName);
    virtual ~GroupManager();
    GroupManager(const GroupManager&) = delete;
    GroupManager& operator=(const GroupManager&) = delete;

    // Creates the group when the name is new, so it is no plain lookup.
    Group* GetGroup(const std::string& groupName);
    int32_t GetUnfinishedGroupCount() const;
    Group* FindUnfinishedGroup() const;
    Group* FindGroupByItem(const std::string& itemName) const;
    Item* FindItem(const std::string& itemName) const;
    void PlaceTutorialGroup(const std::string& groupName);
    void SaveState(ProfileScene& record, uint32_t index) const;
    void LoadState(const ProfileScene& record, uint32_t index);
    // Returns true if a group was marked changed, even one without layers.
    bool UpdateGroupLayers(SceneTools::ScenePlayer* player);

    const GUITools::GUITextTool* texts = nullptr;
    std::string locationName;
    // Has to live as long as blockedKeys, whose values point at nodes inside it.
    std::unique_ptr<XMLNodeA> root;
    std::map<std::string, Group*> groupsByName;
    std::vector<std::unique_ptr<Group>> groups;
    float defaultColor[4] = {0.25f, 0.25f, 0.25f, 1.0f};
    int32_t mode = ListMode;
    // Working list of UpdateGroupLayers, emptied at the end of a call that found a changed group.
    std::vector<std::string> layersToDisable;
    std::map<std::string, const XMLNodeA*> blockedKeys;

private:
    void ReadFile(const std::string& path);
};

} // namespace QuestEngine
