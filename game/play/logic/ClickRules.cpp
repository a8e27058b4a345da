/*
 * Decides what a click or a held item leads to, from plain values gathered by the caller.
 * DropHeldItem reduces the drop zones to a clickResult, and DecideHeldItemOutcome turns the same
 * codes into an action. Only FoundItemTimes keeps state between calls.
 */
#include "game/play/logic/ClickRules.h"

namespace TheGame {

namespace {

std::string ReplaceSlashes(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '/')
            out += "___";
        else
            out += c;
    }
    return out;
}

} // namespace

std::string ClickHandlerName(const std::string& layerPath)
{
    return ReplaceSlashes("ON_CLICK_" + layerPath);
}

std::string UseHandlerName(const std::string& item, const std::string& zoneName)
{
    // The replacement runs over the joined name, so slashes in either part are covered: "key" on
    // "room/door" gives "ON_USE_key_ON_room___door".
    return ReplaceSlashes("ON_USE_" + item + "_ON_" + zoneName);
}

bool IsCloseClick(const std::string& layerPath)
{
    return layerPath.find("close_button/selection") != std::string::npos ||
           layerPath.find("/kessvar") != std::string::npos;
}

bool IsWrongClick(const WrongClickState& s)
{
    if (s.hitFoundableItem || s.closeClick)
        return false;
    return s.cursorKey == "default" && !s.dialogActive && !s.blackStripes && !s.pointerOverHud;
}

bool InsideMissClickArea(float x, float y)
{
    return x >= 0.0f && x <= 1024.0f && y >= 0.0f && y <= 768.0f;
}

DropOutcome DropHeldItem(const std::vector<DropZoneTry>& zones, bool pointerOverInventory, bool overDoNotDiscard,
                         bool overAlwaysAllowClicks)
{
    DropOutcome out;
    if (overAlwaysAllowClicks)
        return out;
    // The test comes before the decrement, so the unsigned index never wraps: three zones are
    // visited as 2, 1, 0, and an empty list not at all.
    for (std::size_t i = zones.size(); i-- > 0;) {
        const DropZoneTry& zone = zones[i];
        if (!zone.hit)
            continue;
        if (zone.accepts) {
            out.appliedZone = static_cast<int32_t>(i);
            out.clickResult = 2;
            return out;
        }
        // A refusal without a comment lets the search go on. If zone 2 refuses silently and zone 0
        // accepts, the outcome has rejectedZone 2, appliedZone 0 and clickResult 2.
        out.rejectedZone = static_cast<int32_t>(i);
        out.clickResult = 1;
        if (zone.hasComment) {
            out.commentFound = true;
            break;
        }
    }
    if (!pointerOverInventory && !overDoNotDiscard)
        out.clickResult = 1;
    return out;
}

HeldItemAction DecideHeldItemOutcome(bool mouse2Pressed, int32_t clickResult, bool dropItemRequested)
{
    if (mouse2Pressed)
        return HeldItemAction::Return;
    switch (clickResult) {
    case 2:
        return HeldItemAction::Apply;
    case 1:
        return HeldItemAction::ReturnAndSettle;
    case 0:
        return dropItemRequested ? HeldItemAction::DropRequested : HeldItemAction::None;
    default:
        return HeldItemAction::None;
    }
}

bool FoundItemTimes::Push(float now)
{
    times.push_back(now);
    if (times.size() < Count)
        return false;
    // Finds at 10, 11, 12 and 13.5 span 3.5 seconds and return true; a span of exactly Window also
    // counts. The oldest time is dropped either way, so the next find is measured from 11.
    const bool quick = times.back() - times.front() <= Window;
    times.pop_front();
    return quick;
}

} // namespace TheGame
