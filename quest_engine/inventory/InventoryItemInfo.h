#pragma once
// The description of one inventory item (one element of inventory.xml): its
// icons, large picture, parts, drop zones, sounds and display name, and which
// of its drop zones it has been used on.
#include "engine/xml/XMLNode.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace GUITools {
class GUITextTool;
}
namespace SceneTools {
class SceneVariableManager;
}

namespace QuestEngine {

using XMLNodeA = GameTools::XMLNode<char>;

class InventoryItemInfo {
public:
    struct DropZoneInfo {
        std::string name;
        bool used = false;
        bool animatedApplication = false;
        std::string sound;
        std::string condition;
    };

    InventoryItemInfo(const GUITools::GUITextTool* texts, const XMLNodeA* element);
    virtual ~InventoryItemInfo() = default;

    const std::string& GetIconName(const SceneTools::SceneVariableManager* variables, uint32_t count) const;
    void MarkDropZoneUsed(const std::string& zoneName, bool& animated);
    const std::string& GetDropZoneSound(const std::string& zoneName) const;
    bool CheckDropZoneCondition(const std::string& zoneName, const SceneTools::SceneVariableManager* variables) const;
    void GetUnusedDropZones(std::vector<std::string>& out) const;
    void RestoreUnusedDropZones(const std::vector<std::string>& unused);
    // The material of a part's picture; empty for an unknown part.
    const std::string& GetPartMaterial(const std::string& partName) const;

    std::string name;
    std::wstring displayName;
    int32_t partCount = 1;
    std::string iconMaterial;
    float iconAnimationSpeed = 10.0f;
    std::string largeMaterial;
    float largeAnimationSpeed = 10.0f;
    std::string model = "inventory/models/default_animation";
    float offsetPoint[2] = {0.0f, 0.0f};
    std::vector<DropZoneInfo> dropZones;
    bool usedUp = false;
    std::map<std::string, std::string> parts;
    std::map<uint32_t, std::string> iconsByCount;
    std::map<std::string, std::string> iconsByCondition;
    std::string sound;
    bool interactive = false;
    std::string empty;
};

// Evaluates a condition of the data files with every variable named in it
// taking the current value of that scene variable.
bool EvaluateCondition(const std::string& condition, const SceneTools::SceneVariableManager* variables);

} // namespace QuestEngine
