/*
 * Reads an item-groups XML file into groups of items, tracks which items are found, builds group
 * titles and switches scene layers as groups enter or leave the list. The GroupManager constructor
 * reads the file; each item element goes through GetGroup, which creates the group on first
 * mention, and then into Group::AddItemElement. Later calls work on the `groups` vector, whose
 * order matters: searches return the first match, and PlaceTutorialGroup and LoadState rearrange
 * it. The name maps hold plain pointers that survive such swaps, because only the owning
 * unique_ptr moves.
 */
#include "quest_engine/groups/GroupManager.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/gui_text/GUITextTool.h"
#include "engine/xml/XMLParser.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/ScenePlayer.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace QuestEngine {

using VelkorEngine::ToWide;

namespace {

bool IsOn(const XMLNodeA* node, const char* name)
{
    // The value goes through atoi, so "1" or "2" is on, while "0", "true" and a missing attribute
    // are off.
    const char* value = node->GetAttribute(name);
    return value && std::atoi(value) != 0;
}

// Up to four colour components; those not given become 0.
void ReadColor(const char* text, float out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = 0.0f;
    GameTools::ParseFloats(text, out, 4);
}

void SetLayerEnabled(SceneTools::ScenePlayer* player, const std::string& path, bool enabled)
{
    // A layer path that the scene lacks is a content slip that leaves
    // nothing to switch; play goes on without it.
    if (SceneTools::SceneLayer* layer = player ? player->FindLayer(path) : nullptr)
        layer->SetEnabled(enabled);
}

} // namespace

Group::Group(const GUITools::GUITextTool* texts, const float defaultColorIn[4], std::string locationName,
             std::string groupName)
    : texts(texts), locationName(std::move(locationName)), groupName(std::move(groupName))
{
    std::copy(defaultColorIn, defaultColorIn + 4, defaultColor);
}

void Group::AddItemElement(const XMLNodeA* element)
{
    std::string itemName = element->GetName();
    // Only the first element of a name makes an item. A repeat leaves that item untouched, but its
    // attributes below still overwrite the group's and its child layers are still added.
    if (!itemsByName.count(itemName)) {
        auto item = std::make_unique<Item>();
        item->name = itemName;
        if (const char* value = element->GetAttribute("layer_full_name"))
            item->layer_full_name = value;
        if (const char* value = element->GetAttribute("silhouette_name"))
            item->silhouette_name = value;
        if (const char* value = element->GetAttribute("hint_position"))
            GameTools::ParseFloats(value, item->hintPosition, 2);
        itemsByName[itemName] = item.get();
        items.push_back(std::move(item));
    }
    if (const char* value = element->GetAttribute("group_font"))
        group_font = value;
    if (const char* value = element->GetAttribute("color"))
        ReadColor(value, color);
    if (const char* value = element->GetAttribute("revert_color_condition"))
        revert_color_condition = value;
    if (const char* value = element->GetAttribute("silhouette_shader"))
        silhouette_shader = value;
    if (const char* value = element->GetAttribute("list_id"))
        list_id = uint32_t(std::strtoul(value, nullptr, 10));
    for (const XMLNodeA* child : element->GetChildren()) {
        // A child without "layer" names no layer; it is passed over.
        if (const char* layer = child->GetAttribute("layer"))
            layers.emplace_back(layer);
    }
}

int32_t Group::GetRemainingCount() const
{
    int32_t remaining = 0;
    for (const auto& item : items)
        if (!item->found)
            ++remaining;
    return remaining;
}

Item* Group::FindItem(const std::string& itemName) const
{
    auto it = itemsByName.find(itemName);
    return it == itemsByName.end() ? nullptr : it->second;
}

const std::wstring& Group::GetTitle()
{
    // The title is rebuilt only when the remaining count has changed. The returned reference is to
    // the member, so it shows the new text after a later rebuild.
    int32_t remaining = GetRemainingCount();
    if (remaining == titleCount)
        return title;
    titleCount = remaining;
    std::string base = "gameplay/ho_items/" + locationName + "/" + groupName + "/_";
    // With location "attic", group "apple" and two items left, the key is
    // "gameplay/ho_items/attic/apple/_2"; with none left it ends in "_0".
    std::string key = base + (items.empty() || remaining == 0 ? "0" : std::to_string(remaining));
    if (texts && texts->HasText(key)) {
        title = texts->GetText(key);
        return title;
    }
    std::wstring first = texts ? texts->GetText(base + "1") : std::wstring();
    if (items.size() >= 2) {
        // Without a text for the exact count, the "_1" text gets a number: three items with two
        // left give " x2", and with all found the full " x3" rather than " x0". A group of one
        // item shows the "_1" text alone.
        int32_t shown = remaining == 0 ? int32_t(items.size()) : remaining;
        title = first + L" x" + std::to_wstring(shown);
    } else {
        title = first;
    }
    return title;
}

GroupManager::GroupManager(const std::string& itemsFilePath, const GUITools::GUITextTool* texts,
                           const std::string& locationName)
    : texts(texts), locationName(locationName)
{
    if (!itemsFilePath.empty())
        ReadFile(itemsFilePath);
}

GroupManager::~GroupManager() = default;

void GroupManager::ReadFile(const std::string& path)
{
    try {
        GameTools::XMLParser parser;
        parser.LoadFile(path, root);
    } catch (const VelkorEngine::FileError& error) {
        VelkorEngine::RaiseFatal(error.message);
    }
    if (!root)
        VelkorEngine::RaiseFatal(L"Cannot read items file " + ToWide(path));

    // This must come before the children are read, because each group copies the default colour
    // when it is made.
    if (const char* value = root->GetAttribute("default_color"))
        ReadColor(value, defaultColor);
    bool single = IsOn(root.get(), "single_group_mode");
    bool silhouette = IsOn(root.get(), "silhouette_mode");
    bool interactive = IsOn(root.get(), "interactive_mode");
    // Later tests win: interactive over silhouette, silhouette over single. Single with silhouette
    // is fatal even when interactive is on too; with none of them set the mode stays ListMode.
    if (single)
        mode = SingleGroupMode;
    if (silhouette)
        mode = SilhouetteMode;
    if (interactive)
        mode = InteractiveMode;
    if (single && silhouette)
        VelkorEngine::RaiseFatal(L"Both single_group_mode && silhouette_mode enabled in file:" + ToWide(path));

    for (const XMLNodeA* child : root->GetChildren()) {
        if (std::string(child->GetName()) == "block_keys") {
            // The map points at nodes of root, which is why the tree is kept after reading. For a
            // repeated layer_full_name the last key stays.
            for (const XMLNodeA* key : child->GetChildren())
                if (const char* value = key->GetAttribute("layer_full_name"))
                    blockedKeys[value] = key;
            continue;
        }
        const char* group = child->GetAttribute("group");
        if (!group)
            VelkorEngine::RaiseFatal(L"Group attribute not found in " + ToWide(path) + L" file!");
        GetGroup(group)->AddItemElement(child);
    }
}

Group* GroupManager::GetGroup(const std::string& groupName)
{
    auto it = groupsByName.find(groupName);
    if (it != groupsByName.end())
        return it->second;
    auto group = std::make_unique<Group>(texts, defaultColor, locationName, groupName);
    Group* made = group.get();
    groupsByName[groupName] = made;
    groups.push_back(std::move(group));
    return made;
}

int32_t GroupManager::GetUnfinishedGroupCount() const
{
    int32_t count = 0;
    for (const auto& group : groups)
        if (group->GetRemainingCount() > 0)
            ++count;
    return count;
}

Group* GroupManager::FindUnfinishedGroup() const
{
    // Follows the present order of the groups, so a swap can change which one is returned.
    for (const auto& group : groups)
        if (group->GetRemainingCount() > 0)
            return group.get();
    return nullptr;
}

Group* GroupManager::FindGroupByItem(const std::string& itemName) const
{
    for (const auto& group : groups)
        if (group->FindItem(itemName))
            return group.get();
    return nullptr;
}

Item* GroupManager::FindItem(const std::string& itemName) const
{
    for (const auto& group : groups)
        if (Item* item = group->FindItem(itemName))
            return item;
    return nullptr;
}

void GroupManager::PlaceTutorialGroup(const std::string& groupName)
{
    // The tutorial group takes the eleventh place; with fewer groups there
    // is no such place and the order stays as it is.
    constexpr std::size_t kTutorialPlace = 10;
    if (groups.size() <= kTutorialPlace)
        return;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groups[i]->groupName == groupName) {
            // This is a swap, not an insertion: with twelve groups and the named one at index 2,
            // it goes to index 10, the group from 10 goes to 2, and the rest stay.
            std::swap(groups[i], groups[kTutorialPlace]);
            return;
        }
    }
}

void GroupManager::SaveState(ProfileScene& record, uint32_t index) const
{
    GroupOrderList& order = record.GetGroupOrder(index);
    FoundItemList& found = record.GetItems(index);
    // Both lists are rewritten in full, so whatever the record held at this index is dropped.
    // Found flags are stored by item name without the group, so item names need to be unique
    // across groups.
    order.clear();
    found.clear();
    for (const auto& group : groups) {
        order.push_back(group->groupName);
        for (const auto& item : group->items)
            found.emplace_back(item->name, item->found);
    }
}

void GroupManager::LoadState(const ProfileScene& record, uint32_t index)
{
    const GroupOrderList& order = record.GetGroupOrder(index);
    // Brings each saved name to its place by swapping. Groups A, B, C with the saved order C, A, B
    // become C, B, A and then C, A, B. A saved name with no group is passed over.
    for (std::size_t i = 0; i < order.size() && i < groups.size(); ++i) {
        for (std::size_t j = 0; j < groups.size(); ++j) {
            if (groups[j]->groupName == order[i]) {
                std::swap(groups[i], groups[j]);
                break;
            }
        }
    }
    for (const auto& [itemName, found] : record.GetItems(index)) {
        // Flags are only switched on here: a saved false leaves the item's flag as it is, and a
        // name with no item is ignored.
        if (!found)
            continue;
        if (Item* item = FindItem(itemName))
            item->found = true;
    }
}

bool GroupManager::UpdateGroupLayers(SceneTools::ScenePlayer* player)
{
    bool anyChanged = false;
    for (const auto& group : groups) {
        if (!group->changed)
            continue;
        group->changed = false;
        anyChanged = true;
        if (group->layers.empty())
            continue;
        if (!group->offList) {
            for (const std::string& path : group->layers)
                SetLayerEnabled(player, path, true);
        } else {
            // Disabling waits until all changed groups have been seen, because a layer may also
            // belong to a group that is still listed.
            layersToDisable.insert(layersToDisable.end(), group->layers.begin(), group->layers.end());
        }
    }
    if (!anyChanged)
        return false;
    // Layers claimed by a listed group, changed or not, are taken out again. If a group leaving
    // the list has x and y and a listed one has y, only x is disabled.
    for (const auto& group : groups) {
        if (group->offList)
            continue;
        for (const std::string& path : group->layers)
            layersToDisable.erase(std::remove(layersToDisable.begin(), layersToDisable.end(), path),
                                  layersToDisable.end());
    }
    for (const std::string& path : layersToDisable)
        SetLayerEnabled(player, path, false);
    layersToDisable.clear();
    return true;
}

} // namespace QuestEngine
