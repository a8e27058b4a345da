/*
 * Turns one item element of inventory.xml into a description that the constructor fills and the
 * other methods query by part count, zone name or part name. Missing optional attributes leave a
 * default or empty text, while a missing shader raises a fatal error. Icon choice and drop zone
 * checks go through EvaluateCondition, which reads the scene variables afresh on each call. The
 * used marks of the drop zones change after loading: they are set, listed and restored by zone
 * name.
 */
#include "quest_engine/inventory/InventoryItemInfo.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui_text/GUITextTool.h"
#include "game_tools/expressions/LogicalExpression.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <cstdlib>

namespace QuestEngine {

using VelkorEngine::ToWide;

namespace {

// GetAttribute gives null for a missing attribute, and a std::string must not be built from null.
// Callers therefore see missing and empty attributes alike.
std::string Attribute(const XMLNodeA* node, const char* name)
{
    const char* value = node->GetAttribute(name);
    return value ? value : "";
}

// "shader" is required wherever a material is named.
std::string RequiredShader(const XMLNodeA* node, const std::string& itemName)
{
    const char* value = node->GetAttribute("shader");
    if (!value)
        VelkorEngine::RaiseFatal(L"Item '" + ToWide(itemName) + L"' in inventory.xml: element '" +
                                 ToWide(node->GetName()) + L"' has no 'shader'!");
    return value;
}

// The text goes through atoi, so "1" and "2" count as on, while "0", "true" and a missing
// attribute count as off.
bool IntegerOn(const XMLNodeA* node, const char* name)
{
    const char* value = node->GetAttribute(name);
    return value && std::atoi(value) != 0;
}

} // namespace

// Builds a new expression from the text on each call. With null variables, every name in the
// condition takes an empty value instead of being looked up.
bool EvaluateCondition(const std::string& condition, const SceneTools::SceneVariableManager* variables)
{
    GameTools::LogicalExpression expression(condition);
    for (const auto& variable : expression.variables)
        variable->value = variables ? variables->GetVariable(variable->name) : std::string();
    // The values were written straight into the variable objects, so the expression is marked
    // dirty by hand before it is evaluated.
    expression.dirty = true;
    return expression.Evaluate();
}

InventoryItemInfo::InventoryItemInfo(const GUITools::GUITextTool* texts, const XMLNodeA* element)
    : name(element->GetName())
{
    // Without a "text" attribute the key comes from the element name: an item "lamp" looks up
    // "gameplay/inventory_items/lamp". With no text tool the key itself becomes the display name.
    std::string textKey = element->HasAttribute("text") ? Attribute(element, "text")
                                                        : "gameplay/inventory_items/" + name;
    displayName = texts ? texts->GetText(textKey) : ToWide(textKey);
    if (!element->HasAttribute("shader"))
        VelkorEngine::RaiseFatal(L"Item '" + ToWide(name) + L"' in inventory.xml has no 'shader'!");
    iconMaterial = Attribute(element, "shader");
    largeMaterial = iconMaterial + "_big";
    if (const char* value = element->GetAttribute("icon_animation_speed"))
        iconAnimationSpeed = float(std::atof(value));
    if (const char* value = element->GetAttribute("big_item_animation_speed"))
        largeAnimationSpeed = float(std::atof(value));
    if (const char* value = element->GetAttribute("model"))
        model = value;
    if (const char* value = element->GetAttribute("offset_point"))
        GameTools::ParseFloats(value, offsetPoint, 2);
    sound = Attribute(element, "sound");
    interactive = IntegerOn(element, "interactive");

    const XMLNodeA* icon = element->GetChild("icon");
    const XMLNodeA* iconByCondition = element->GetChild("icon_by_condition");
    // GetIconName consults the conditions only when there are no count entries, so an item may use
    // one scheme or the other.
    if (icon && iconByCondition)
        VelkorEngine::RaiseFatal(L"Item '" + ToWide(name) +
                                 L"' in inventory.xml contains both 'icon' and 'icon_by_condition' nodes!");
    if (const XMLNodeA* zones = element->GetChild("drop_zones")) {
        for (const XMLNodeA* zone : zones->GetChildren()) {
            DropZoneInfo info;
            info.name = zone->GetName();
            info.animatedApplication = IntegerOn(zone, "animated_application");
            info.sound = Attribute(zone, "sound");
            info.condition = Attribute(zone, "condition");
            dropZones.push_back(std::move(info));
        }
    }
    if (const XMLNodeA* partsNode = element->GetChild("parts")) {
        // The number of child elements replaces the default of 1, so three children mean three
        // parts to collect.
        partCount = int32_t(partsNode->GetChildCount());
        for (const XMLNodeA* part : partsNode->GetChildren())
            parts.emplace(part->GetName(), RequiredShader(part, name));
    }
    if (icon) {
        for (const XMLNodeA* entry : icon->GetChildren()) {
            const char* count = entry->GetAttribute("count");
            // An entry without "count" stands for one part. If two entries give the same count,
            // emplace keeps the first.
            uint32_t key = count ? uint32_t(std::strtoul(count, nullptr, 10)) : 1u;
            iconsByCount.emplace(key, RequiredShader(entry, name));
        }
    }
    if (iconByCondition) {
        for (const XMLNodeA* entry : iconByCondition->GetChildren())
            iconsByCondition.emplace(Attribute(entry, "condition"), RequiredShader(entry, name));
    }
}

// Count entries take precedence over conditions. With entries for 1 and 3, a count of 2 gives
// iconMaterial. Conditions are tried in the map's order, sorted by their text and not by their
// place in the XML, and the first true one wins. The returned reference points into this object.
const std::string& InventoryItemInfo::GetIconName(const SceneTools::SceneVariableManager* variables,
                                                  uint32_t count) const
{
    if (!iconsByCount.empty()) {
        // A count without an entry shows the item's own icon.
        auto it = iconsByCount.find(count);
        return it == iconsByCount.end() ? iconMaterial : it->second;
    }
    for (const auto& [condition, material] : iconsByCondition)
        if (EvaluateCondition(condition, variables))
            return material;
    return iconMaterial;
}

// Assumes the item is used up, then takes that back if any zone is still unused: with A used and B
// not, marking B leaves usedUp true. `animated` is written only when a zone matches, so the caller
// must initialise it.
void InventoryItemInfo::MarkDropZoneUsed(const std::string& zoneName, bool& animated)
{
    usedUp = true;
    for (DropZoneInfo& zone : dropZones) {
        if (zone.name == zoneName) {
            zone.used = true;
            animated = zone.animatedApplication;
        }
    }
    for (const DropZoneInfo& zone : dropZones)
        if (!zone.used)
            usedUp = false;
}

// The member `empty` backs the result for an unknown zone, because a reference to a local string
// would dangle.
const std::string& InventoryItemInfo::GetDropZoneSound(const std::string& zoneName) const
{
    for (const DropZoneInfo& zone : dropZones)
        if (zone.name == zoneName)
            return zone.sound;
    return empty;
}

// The first zone with this name decides. A zone without a condition passes, and so does a name
// that matches no zone.
bool InventoryItemInfo::CheckDropZoneCondition(const std::string& zoneName,
                                               const SceneTools::SceneVariableManager* variables) const
{
    for (const DropZoneInfo& zone : dropZones) {
        if (zone.name != zoneName)
            continue;
        return zone.condition.empty() || EvaluateCondition(zone.condition, variables);
    }
    return true;
}

// Replaces the contents of `out`; the list has the form that RestoreUnusedDropZones takes back.
void InventoryItemInfo::GetUnusedDropZones(std::vector<std::string>& out) const
{
    out.clear();
    for (const DropZoneInfo& zone : dropZones)
        if (!zone.used)
            out.push_back(zone.name);
}

// Rebuilds each mark from the list: a zone is used unless it is named there, so an empty list
// marks them all used. Names that match no zone are ignored.
void InventoryItemInfo::RestoreUnusedDropZones(const std::vector<std::string>& unused)
{
    for (DropZoneInfo& zone : dropZones) {
        zone.used = true;
        for (const std::string& name : unused)
            if (name == zone.name)
                zone.used = false;
    }
}

const std::string& InventoryItemInfo::GetPartMaterial(const std::string& partName) const
{
    auto it = parts.find(partName);
    return it == parts.end() ? empty : it->second;
}

} // namespace QuestEngine
