#pragma once
// The answer of the hint system: what the hint button points at.
#include <string>

namespace QuestEngine {

struct HintResult {
    // One layer path, or several separated by "|"; empty for no hint.
    std::string layer;
    // The hint uses up the hint charge.
    bool wasteHint = true;
    // An inventory item to highlight; may be empty.
    std::string inventoryItem;
};

} // namespace QuestEngine
