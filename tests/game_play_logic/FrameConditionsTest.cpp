/*
 * Checks the decisions taken from one frame's state: whether the scene takes input or a click,
 * whether a subscreen may close, what the inventory does and which cursor is shown. Each decision
 * is a function of a FrameState, with CursorSources beside it for the cursor, so nothing has to
 * run in order and no state passes between tests. Most cases start from Open(), where input and
 * clicks are allowed, and turn on a few flags to show which of them decides. Where several
 * conditions compete, the rows set two at once to fix their order.
 */
#include "game/play/logic/FrameConditions.h"

#include <gtest/gtest.h>

namespace {

using TheGame::FrameState;

// A loaded location at rest with a click in this frame: everything allowed.
FrameState Open()
{
    // The flags not set here keep their defaults. The tests count on those defaults blocking
    // nothing, which the two assertions at the start of the first test confirm.
    FrameState s;
    s.loaded = true;
    s.mouse1Pressed = true;
    return s;
}

// Holds a pointer to the flag, so one loop can switch on a different member for each row. Input
// and click have separate answers because they differ: another scene's layer under the pointer
// blocks only the click, while a held item or one being applied blocks only input and still lets
// the click through.
struct Blocker {
    const char* name;
    bool FrameState::*flag;
    bool blocksInput;
    bool blocksClick;
};

// Each condition alone, turned against the open state.
const Blocker blockers[] = {
    {"paused", &FrameState::paused, true, true},
    {"over HUD", &FrameState::pointerOverHud, true, true},
    {"over inventory", &FrameState::pointerOverInventory, true, true},
    {"over another scene's layer", &FrameState::pointerOverOtherScene, false, true},
    {"give-item pop-up", &FrameState::giveItemPopupOpen, true, true},
    {"inventory flight", &FrameState::inventoryFlightUnderWay, true, true},
    {"applying item", &FrameState::inventoryApplyingItem, true, false},
    {"dialog", &FrameState::dialogActive, true, true},
    {"diary", &FrameState::diaryOpen, true, true},
    {"artefact", &FrameState::artefactOpen, true, true},
    {"map", &FrameState::mapOpen, true, true},
    {"_lock_scene", &FrameState::lockScene, true, true},
    {"alternative game", &FrameState::alternativeGameRuns, true, true},
    {"penalty video", &FrameState::penaltyVideoPlaying, true, true},
    {"held item", &FrameState::inventoryHoldsItem, true, false},
    {"hovered always allows clicks", &FrameState::hoveredAlwaysAllowsClicks, false, false},
};

TEST(FrameConditions, EachConditionAloneDecidesInputAndClick)
{
    // If the open state were itself blocked, the rows below would prove nothing, so the test stops
    // here in that case.
    ASSERT_TRUE(TheGame::SceneAcceptsInput(Open()));
    ASSERT_TRUE(TheGame::ClickOnSceneAllowed(Open()));
    for (const Blocker& b : blockers) {
        SCOPED_TRACE(b.name);
        // Starts again from the open state, so that the flag of the previous row is not still set.
        FrameState s = Open();
        s.*b.flag = true;
        EXPECT_EQ(TheGame::SceneAcceptsInput(s), !b.blocksInput);
        EXPECT_EQ(TheGame::ClickOnSceneAllowed(s), !b.blocksClick);
    }
    FrameState notLoaded = Open();
    notLoaded.loaded = false;
    EXPECT_FALSE(TheGame::SceneAcceptsInput(notLoaded));
    EXPECT_FALSE(TheGame::ClickOnSceneAllowed(notLoaded));
    // A missing press rules out a click but not input: the scene still reacts to the pointer in
    // frames without one.
    FrameState noPress = Open();
    noPress.mouse1Pressed = false;
    EXPECT_TRUE(TheGame::SceneAcceptsInput(noPress));
    EXPECT_FALSE(TheGame::ClickOnSceneAllowed(noPress));
    // A held item lets the scene take input only over a layer that always
    // allows clicks.
    FrameState held = Open();
    held.inventoryHoldsItem = true;
    held.hoveredAlwaysAllowsClicks = true;
    EXPECT_TRUE(TheGame::SceneAcceptsInput(held));
}

// There are two levels of right. Closing is allowed unless the scripts disable it or a current
// mini-game does not permit it; the managers may close only if, in addition, no scene lock, diary
// or map is in the way. With only the lock set, the first answer is true and the second false.
TEST(FrameConditions, SubscreenClosingRights)
{
    struct Row {
        bool miniGame, allows, disable, lock, diary, map;
        bool closeAllowed, mayClose;
    } rows[] = {
        {false, false, false, false, false, false, true, true},
        {false, false, true, false, false, false, false, false},
        {true, false, false, false, false, false, false, false},
        {true, true, false, false, false, false, true, true},
        {true, true, true, false, false, false, false, false},
        {false, false, false, true, false, false, true, false},
        {false, false, false, false, true, false, true, false},
        {false, false, false, false, false, true, true, false},
    };
    for (const Row& r : rows) {
        FrameState s = Open();
        s.miniGameCurrent = r.miniGame;
        s.miniGameAllowsClose = r.allows;
        s.disableCloseSubscreen = r.disable;
        s.lockScene = r.lock;
        s.diaryOpen = r.diary;
        s.mapOpen = r.map;
        EXPECT_EQ(TheGame::SubscreenCloseAllowed(s), r.closeAllowed);
        EXPECT_EQ(TheGame::SubscreenManagersMayClose(s), r.mayClose);
    }
}

// A close the mini-game refuses only for a moment keeps the close controls
// and lets their click wait; any other refusal beside it makes it a lasting
// one. An item's flight or application lets the click wait whatever else.
TEST(FrameConditions, MomentaryCloseRefusals)
{
    // The refusal is momentary only when a mini-game is current, does not allow the close and says
    // it is for a moment, with no script, lock, diary or map refusing as well. Clicks wait in that
    // case, and also during a flight or an application, where nothing is refused for a moment and
    // the first answer stays false.
    struct Row {
        const char* what;
        bool miniGame, allows, forMoment, disable, lock, diary, map, flight, applying;
        bool refusedForMoment, clicksWait;
    } rows[] = {
        {"nothing refuses", true, true, false, false, false, false, false, false, false, false, false},
        {"the game, for a moment", true, false, true, false, false, false, false, false, false, true, true},
        {"the game, lasting", true, false, false, false, false, false, false, false, false, false, false},
        {"allowed: no moment to wait", true, true, true, false, false, false, false, false, false, false, false},
        {"no game", false, false, true, false, false, false, false, false, false, false, false},
        {"and the scripts", true, false, true, true, false, false, false, false, false, false, false},
        {"and the scene lock", true, false, true, false, true, false, false, false, false, false, false},
        {"and the diary", true, false, true, false, false, true, false, false, false, false, false},
        {"and the map", true, false, true, false, false, false, true, false, false, false, false},
        {"a flight", false, false, false, false, false, false, false, true, false, false, true},
        {"an item applied", false, false, false, false, false, false, false, false, true, false, true},
    };
    for (const Row& r : rows) {
        FrameState s = Open();
        s.miniGameCurrent = r.miniGame;
        s.miniGameAllowsClose = r.allows;
        s.miniGameRefusesCloseForMoment = r.forMoment;
        s.disableCloseSubscreen = r.disable;
        s.lockScene = r.lock;
        s.diaryOpen = r.diary;
        s.mapOpen = r.map;
        s.inventoryFlightUnderWay = r.flight;
        s.inventoryApplyingItem = r.applying;
        EXPECT_EQ(TheGame::SubscreenCloseRefusedForMoment(s), r.refusedForMoment) << r.what;
        EXPECT_EQ(TheGame::CloseClicksWait(s), r.clicksWait) << r.what;
    }
}

TEST(FrameConditions, InventoryStripAndFlags)
{
    using TheGame::StripAction;
    // A hidden-object location still searching leaves the strip alone.
    FrameState searching = Open();
    // The dialog flag is set on purpose. In the adventure state below it would hide the strip, so
    // the answer Leave shows that an unfinished search is looked at first.
    searching.hasItemGroups = true;
    searching.currentGroupHasItemsLeft = true;
    searching.dialogActive = true;
    auto d = TheGame::DecideInventoryState(searching);
    EXPECT_EQ(d.strip, StripAction::Leave);
    EXPECT_FALSE(d.autoHideAllowed);
    EXPECT_FALSE(d.active);

    FrameState adventure = Open();
    adventure.inventoryActive = true;
    // Leave is also the answer here, but with stripHandled set: the strip stays as it is and may
    // hide by itself.
    d = TheGame::DecideInventoryState(adventure);
    EXPECT_EQ(d.strip, StripAction::Leave);
    EXPECT_TRUE(d.stripHandled);
    EXPECT_TRUE(d.autoHideAllowed);
    EXPECT_TRUE(d.active);
    EXPECT_TRUE(d.panelShown);
    EXPECT_TRUE(d.pickingAllowed);
    EXPECT_FALSE(d.returnHeldItem);

    FrameState open = adventure;
    // A forced open strip must not hide by itself, so the right to do so goes away as the strip is
    // shown.
    open.openInventory = true;
    d = TheGame::DecideInventoryState(open);
    EXPECT_EQ(d.strip, StripAction::Show);
    EXPECT_FALSE(d.autoHideAllowed);

    // Hiding wins over "_open_inventory".
    for (bool FrameState::*hide : {&FrameState::dialogActive, &FrameState::showBlackStripes, &FrameState::diaryOpen,
                                   &FrameState::artefactOpen, &FrameState::hintArrowsShowing}) {
        // Each pass sets one hiding flag beside openInventory, so both requests are present and
        // the result shows which wins.
        FrameState s = open;
        s.*hide = true;
        EXPECT_EQ(TheGame::DecideInventoryState(s).strip, StripAction::Hide);
    }
    // An inactive inventory hides the strip as well, even though openInventory is still set.
    FrameState inactive = open;
    inactive.inventoryActive = false;
    EXPECT_EQ(TheGame::DecideInventoryState(inactive).strip, StripAction::Hide);

    // A held item goes back when play pauses or a screen opens.
    for (bool FrameState::*back :
         {&FrameState::paused, &FrameState::diaryOpen, &FrameState::artefactOpen, &FrameState::mapOpen}) {
        FrameState s = adventure;
        s.inventoryHoldsItem = true;
        s.*back = true;
        EXPECT_TRUE(TheGame::DecideInventoryState(s).returnHeldItem);
    }
    // During an unfinished search a held item is sent back too, with no pause, diary, artefact or
    // map involved.
    FrameState heldInHo = searching;
    heldInHo.inventoryHoldsItem = true;
    EXPECT_TRUE(TheGame::DecideInventoryState(heldInHo).returnHeldItem);

    // The map and the diary differ. Under the map only picking stops, while the give-item pop-up
    // stays enabled and updates go on; the diary turns the pop-up off and pauses the updates.
    FrameState map = adventure;
    map.mapOpen = true;
    d = TheGame::DecideInventoryState(map);
    EXPECT_FALSE(d.pickingAllowed);
    EXPECT_TRUE(d.giveItemPopupEnabled);
    EXPECT_FALSE(d.updatePaused);
    FrameState diary = adventure;
    diary.diaryOpen = true;
    d = TheGame::DecideInventoryState(diary);
    EXPECT_FALSE(d.giveItemPopupEnabled);
    EXPECT_TRUE(d.updatePaused);
    FrameState hideUi = adventure;
    hideUi.hideUi = true;
    EXPECT_FALSE(TheGame::DecideInventoryState(hideUi).panelShown);
}

// The order is pause, inventory, HUD, screen, alternative game, mini-game, held item, scene lock
// and last the hovered layer. Rows of the upper levels also set a flag of a lower level, so
// swapping two neighbours would fail. Hiding the cursor changes only its visibility: the hovered
// layer still gives "finger".
TEST(FrameConditions, CursorPriority)
{
    TheGame::CursorSources c;
    c.hudKey = "hud";
    c.inventoryKey = "inv";
    // Differs from the usual visible cursor, so the inventory row shows that this value is passed
    // on with the key.
    c.inventoryVisible = false;
    c.screenKey = "screen";
    c.alternativeKey = "alt";
    c.miniGameKey = "mg";
    c.hoveredLayerKey = "finger";

    // The setups capture nothing, so they convert to plain function pointers and can stand in the
    // table. A chained assignment inside one switches on two rival conditions together.
    struct Row {
        const char* name;
        void (*setup)(FrameState&, TheGame::CursorSources&);
        const char* key;
        bool visible;
    } rows[] = {
        {"paused beats all", [](FrameState& s, TheGame::CursorSources&) { s.paused = s.pointerOverHud = true; },
         "default", true},
        {"inventory", [](FrameState& s, TheGame::CursorSources&) { s.pointerOverInventory = s.pointerOverHud = true; },
         "inv", false},
        {"hud", [](FrameState& s, TheGame::CursorSources&) { s.pointerOverHud = s.diaryOpen = true; }, "hud", true},
        {"screen", [](FrameState& s, TheGame::CursorSources&) { s.mapOpen = s.alternativeGameRuns = true; }, "screen",
         true},
        {"alternative", [](FrameState& s, TheGame::CursorSources& c) { s.alternativeGameRuns = c.miniGameInteractive = true; },
         "alt", true},
        {"mini-game", [](FrameState& s, TheGame::CursorSources& c) { c.miniGameInteractive = s.inventoryHoldsItem = true; },
         "mg", true},
        {"mini-game without key",
         [](FrameState&, TheGame::CursorSources& c) {
             c.miniGameInteractive = true;
             // An interactive mini-game without a key of its own gives "default"; the choice does
             // not fall through to the hovered layer's "finger".
             c.miniGameKey.clear();
         },
         "default", true},
        {"held item", [](FrameState& s, TheGame::CursorSources&) { s.inventoryHoldsItem = true; }, "default", false},
        {"hovered layer", [](FrameState&, TheGame::CursorSources&) {}, "finger", true},
        {"hovered, hidden", [](FrameState&, TheGame::CursorSources& c) { c.hideCursor = true; }, "finger", false},
        {"scene locked", [](FrameState& s, TheGame::CursorSources&) { s.lockScene = true; }, "default", true},
        {"locked and hidden", [](FrameState& s, TheGame::CursorSources& c) { s.lockScene = c.hideCursor = true; },
         "default", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FrameState s = Open();
        // Each row changes its own copy, so a cleared key or a hidden cursor does not carry over
        // into the following rows.
        TheGame::CursorSources sources = c;
        row.setup(s, sources);
        const auto choice = TheGame::ChooseCursor(s, sources);
        EXPECT_EQ(choice.key, row.key);
        EXPECT_EQ(choice.visible, row.visible);
    }
}

} // namespace
