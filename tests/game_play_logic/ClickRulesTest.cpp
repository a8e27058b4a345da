/*
 * Pins down the rules that turn a click into a script handler name, a wrong click, a close request
 * or an outcome for the held item. The rules are plain functions fed with flags and numbers, so
 * tables of rows can cover them without a running scene. For a held item the path has two stages:
 * DropHeldItem() goes through the drop zones and gives a click result, and DecideHeldItemOutcome()
 * turns such a result into an action. Only FoundItemTimes keeps state between calls.
 */
#include "game/play/logic/ClickRules.h"

#include <gtest/gtest.h>

namespace {

using namespace TheGame;

TEST(ClickRules, HandlerNamesWriteSlashesAsThreeUnderscores)
{
    EXPECT_EQ(ClickHandlerName("a/b/c"), "ON_CLICK_a___b___c");
    EXPECT_EQ(ClickHandlerName("door"), "ON_CLICK_door");
    EXPECT_EQ(UseHandlerName("key", "lock"), "ON_USE_key_ON_lock");
    EXPECT_EQ(UseHandlerName("a/key", "zone/x"), "ON_USE_a___key_ON_zone___x");
}

TEST(ClickRules, WrongClicks)
{
    // Only the row with every flag off and the "default" cursor is a wrong click. Each later row
    // changes one thing, so it shows that this condition alone excuses the click.
    struct Row {
        const char* name;
        WrongClickState state;
        bool wrong;
    } rows[] = {
        {"empty space", {false, false, "default", false, false, false}, true},
        {"listed item", {true, false, "default", false, false, false}, false},
        {"close button", {false, true, "default", false, false, false}, false},
        {"other cursor", {false, false, "finger", false, false, false}, false},
        {"dialog", {false, false, "default", true, false, false}, false},
        {"black stripes", {false, false, "default", false, true, false}, false},
        {"over HUD", {false, false, "default", false, false, true}, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(IsWrongClick(row.state), row.wrong) << row.name;

    // The name has to be a path: a close button or background counts inside a subscreen, even with
    // a further part after it, but the bare names do not.
    EXPECT_TRUE(IsCloseClick("sub/close_button/selection"));
    EXPECT_TRUE(IsCloseClick("sub/kessvar"));
    EXPECT_FALSE(IsCloseClick("kessvar"));
    EXPECT_FALSE(IsCloseClick("close_button"));

    // The miss-click area includes its edges.
    // clang-format off
    const struct {
        float x, y;
        bool inside;
    } points[] = {{0, 0, true}, {1024, 768, true}, {1024.5f, 100, false}, {100, 768.5f, false}, {-0.5f, 10, false},
                  {10, -0.1f, false}, {512, 384, true}};
    for (const auto& p : points)
        EXPECT_EQ(InsideMissClickArea(p.x, p.y), p.inside) << p.x << "," << p.y;
}

// Zones are tried from the last to the first. With {takes, refuses}, zone 1 is hit and refuses
// without a comment, so zone 0 is tried and takes the item: applied 0, rejected 1, result 2. Had
// zone 1 found a comment, the search would have ended there with result 1. Result 0 leaves the
// item held.
TEST(ClickRules, HeldItemMeetsDropZones)
{
    const DropZoneTry miss{false, false, false};
    // clang-format on
    const DropZoneTry takes{true, true, false};
    const DropZoneTry refuses{true, false, false};
    const DropZoneTry refusesWithComment{true, false, true};
    struct Row {
        const char* name;
        std::vector<DropZoneTry> zones;
        bool overInventory, doNotDiscard, alwaysAllow;
        int32_t applied, rejected, result;
        bool comment;
    } rows[] = {
        {"empty space", {}, false, false, false, -1, -1, 1, false},
        {"empty space, do_not_discard", {miss}, false, true, false, -1, -1, 0, false},
        {"over inventory bar", {miss}, true, false, false, -1, -1, 0, false},
        {"always_allow_clicks leaves the item", {takes}, false, false, true, -1, -1, 0, false},
        {"last made zone wins", {takes, takes}, false, false, false, 1, -1, 2, false},
        {"applied over do_not_discard", {takes}, false, true, false, 0, -1, 2, false},
        {"refusal sends back also over do_not_discard", {refuses}, false, true, false, -1, 0, 1, false},
        {"refusal without comment tries the earlier zone", {takes, refuses}, false, false, false, 0, 1, 2, false},
        {"refusal with comment stops", {takes, refusesWithComment}, false, false, false, -1, 1, 1, true},
        {"zones not hit are skipped", {refusesWithComment, miss}, false, false, false, -1, 0, 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const DropOutcome out = DropHeldItem(row.zones, row.overInventory, row.doNotDiscard, row.alwaysAllow);
        EXPECT_EQ(out.appliedZone, row.applied);
        EXPECT_EQ(out.rejectedZone, row.rejected);
        EXPECT_EQ(out.clickResult, row.result);
        EXPECT_EQ(out.commentFound, row.comment);
    }

    // The first argument wins over the click result. The last one matters only for result 0, where
    // it separates a drop request from doing nothing; an unknown result such as 3 does nothing.
    EXPECT_EQ(DecideHeldItemOutcome(true, 2, false), HeldItemAction::Return);
    EXPECT_EQ(DecideHeldItemOutcome(false, 2, false), HeldItemAction::Apply);
    EXPECT_EQ(DecideHeldItemOutcome(false, 1, true), HeldItemAction::ReturnAndSettle);
    EXPECT_EQ(DecideHeldItemOutcome(false, 0, true), HeldItemAction::DropRequested);
    EXPECT_EQ(DecideHeldItemOutcome(false, 0, false), HeldItemAction::None);
    EXPECT_EQ(DecideHeldItemOutcome(false, 3, true), HeldItemAction::None);
}

TEST(ClickRules, FourFindsWithinFourSeconds)
{
    FoundItemTimes quick;
    EXPECT_FALSE(quick.Push(0.0f));
    EXPECT_FALSE(quick.Push(1.0f));
    EXPECT_FALSE(quick.Push(2.0f));
    // The fourth find is measured against the oldest kept one: 4.0 - 0.0 is exactly 4 seconds, and
    // the limit is included. Afterwards only the latest three times remain.
    EXPECT_TRUE(quick.Push(4.0f));
    EXPECT_EQ(quick.Times(), (std::deque<float>{1.0f, 2.0f, 4.0f}));

    FoundItemTimes slow;
    for (float t : {0.0f, 1.0f, 2.0f})
        slow.Push(t);
    // 4.1 - 0.0 is over the limit, so this find does not count.
    EXPECT_FALSE(slow.Push(4.1f));
    // The oldest time is dropped: the next find within 4 s of 1.0 counts.
    EXPECT_EQ(slow.Times(), (std::deque<float>{1.0f, 2.0f, 4.1f}));
    EXPECT_TRUE(slow.Push(5.0f));
}

} // namespace
