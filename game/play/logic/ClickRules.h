#pragma once
// The rules of a click on a location's scene that do not need the scene
// itself: handler names, wrong clicks, the drop zone that receives a held
// item, the held item's outcome and the quick-find achievement clock.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace TheGame {

// "ON_CLICK_" + layer path, each "/" written as "___".
std::string ClickHandlerName(const std::string& layerPath);
// "ON_USE_" + item + "_ON_" + drop-zone name, each "/" written as "___".
std::string UseHandlerName(const std::string& item, const std::string& zoneName);

// A click on a close button of a subscreen never counts as wrong.
bool IsCloseClick(const std::string& layerPath);

struct WrongClickState {
    bool hitFoundableItem = false; // the layer is an item of the list with a title
    bool closeClick = false;
    std::string cursorKey;
    bool dialogActive = false;
    bool blackStripes = false;
    bool pointerOverHud = false;
};
bool IsWrongClick(const WrongClickState& state);

// A wrong click marks "_missclicked_on-" only inside the 1024 x 768 area,
// edges included.
bool InsideMissClickArea(float x, float y);

// One drop zone as the held item meets it, in the order the zones were made.
struct DropZoneTry {
    bool hit = false;
    bool accepts = false;    // the zone takes the item and its condition holds
    bool hasComment = false; // a misuse comment exists for this item and zone
};
struct DropOutcome {
    int32_t appliedZone = -1;  // the zone that received the item
    int32_t rejectedZone = -1; // the last zone tried that refused it
    bool commentFound = false;
    // 0 nothing, 1 rejected or dropped, 2 applied.
    int32_t clickResult = 0;
};
// Tries the zones from the last made to the first; stops at the first that
// takes the item or the first refusal with a comment. Without an
// application the item is dropped (result 1) unless the pointer is over the
// inventory bar or over a layer that must not receive a discarded item; a
// refusal by a hit zone counts as a drop in any case. Over a layer that
// always allows clicks the held item is left alone (result 0).
DropOutcome DropHeldItem(const std::vector<DropZoneTry>& zones, bool pointerOverInventory, bool overDoNotDiscard,
                         bool overAlwaysAllowClicks);

enum class HeldItemAction {
    None,
    Return,
    Apply,
    ReturnAndSettle,
    DropRequested
};
// MOUSE2 returns the item at once; otherwise the click result decides: 2
// applies, 1 returns and settles, 0 returns only when "_drop_item" is set.
HeldItemAction DecideHeldItemOutcome(bool mouse2Pressed, int32_t clickResult, bool dropItemRequested);

// The times of the last found items: four within 4 seconds is the quick-find
// achievement. Keeps at most three times between finds.
class FoundItemTimes {
public:
    static constexpr std::size_t Count = 4;
    static constexpr float Window = 4.0f;
    // True when this find completes four within the window.
    bool Push(float now);
    const std::deque<float>& Times() const { return times; }

private:
    std::deque<float> times;
};

} // namespace TheGame
