// The inventory bar: configuration and required layers, adding and removing
// items with the strip's scrolling, the scroll buttons, automatic hiding,
// the click rules, tap timing, the give-item pop-up and the saved contents.
#include "InventoryTestSupport.h"

#include "engine/core/Errors.h"
#include "engine/gui/GUITextLabel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace invtest;

struct InventoryBar : ::testing::Test, BarFixture {
    InventoryBar() { Make(); }
};

// One set of services at a time: each case makes its own.
TEST(InventoryBarSetup, ConfigurationDefaultsAndRequiredLayers)
{
    {
        BarFixture plain;
        plain.Make();
        EXPECT_EQ(plain.bar->slotsCount, 3u);
        EXPECT_FLOAT_EQ(plain.bar->slotsStep.x, 67.0f);
        EXPECT_EQ(plain.bar->panelWindow->layer, 50);
        EXPECT_EQ(plain.variables.GetVariable(Inventory::kPopUpShownVariable), "");
    }

    {
        BarFixture other(BarScene("<other/>"));
        other.Make();
        EXPECT_EQ(other.bar->slotsCount, 3u);
        EXPECT_FLOAT_EQ(other.bar->slotSize.x, 65.0f);
        EXPECT_FLOAT_EQ(other.bar->slotSize.y, 64.0f);
    }
    {
        BarFixture other(BarScene("<inventory slots_count='5' slots_position_step='70 9' slot_size='60 50'/>"));
        other.Make();
        EXPECT_EQ(other.bar->slotsCount, 5u);
        EXPECT_FLOAT_EQ(other.bar->slotsStep.x, 70.0f);
        EXPECT_FLOAT_EQ(other.bar->slotSize.y, 50.0f);
    }

    const struct {
        const char* missing;
        std::wstring message;
    } cases[] = {
        {"slots_slide_parent", L"Inventory: Cannot find layer 'slots_slide_parent'"},
        {"slots_scroll_parent", L"Inventory: Cannot find layer 'slots_scroll_parent'"},
        {"slots_scroll_clipper", L"Inventory: Cannot find layer 'slots_scroll_parent'"},
        {"lock", L"Inventory: Cannot find 'lock' layer "},
        {"scroll_left_button", L"Inventory: Cannot find layer 'scroll_left_button'"},
        {"scroll_right_button", L"Inventory: Cannot find layer 'scroll_right_button'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        BarFixture other(BarScene("<inventory/>", c.missing));
        try {
            other.Make();
            ADD_FAILURE() << "no fatal error";
        } catch (const VelkorEngine::FatalError& e) {
            EXPECT_EQ(e.message, c.message);
        }
    }
}

TEST_F(InventoryBar, AddingItemsScrollsToTheNewestAndPartsAddNoSlot)
{
    AddSettled({"key", "coin"});
    bar->ScrollToItem("coin");
    Frame();
    EXPECT_FLOAT_EQ(bar->scrollParent->position.x, 0.0f);
    EXPECT_FALSE(bar->scrollLeftButton->enabled);
    EXPECT_FALSE(bar->scrollRightButton->enabled);

    bar->AddItem("rope");
    bar->AddItem("map"); // a fourth item: the strip moves to show items 2 to 4
    EXPECT_EQ(bar->scrollState, Inventory::ScrollButton);
    EXPECT_FLOAT_EQ(bar->scrollTargetX, -67.0f);
    Frame();
    EXPECT_LT(bar->scrollParent->position.x, 0.0f);
    EXPECT_GT(bar->scrollParent->position.x, -67.0f);
    Frames(20);
    EXPECT_FLOAT_EQ(bar->scrollParent->position.x, -67.0f);
    EXPECT_EQ(bar->firstVisible, 1);
    EXPECT_EQ(bar->scrollState, Inventory::ScrollIdle);
    EXPECT_TRUE(bar->scrollLeftButton->enabled);

    // The amulet's parts collect in one slot without scrolling.
    bar->AddItem("left");
    Frames(20);
    const std::size_t slotCount = bar->slots.size();
    const float x = bar->scrollParent->position.x;
    QuestEngine::InventorySlotBase* slot = bar->AddItem("middle");
    EXPECT_EQ(bar->slots.size(), slotCount);
    EXPECT_EQ(bar->scrollState, Inventory::ScrollIdle);
    EXPECT_FLOAT_EQ(bar->scrollParent->position.x, x);
    EXPECT_EQ(slot->item->collectedParts, 2);

    // Slot centres for hints, the unknown item at the origin.
    const Vector2 centre = bar->GetItemSlotCentre("map");
    EXPECT_FLOAT_EQ(centre.x, SlotCentre(3).x);
    EXPECT_FLOAT_EQ(bar->GetItemSlotCentre("torch").x, 0.0f);

    try {
        bar->AddItem("spoon");
        ADD_FAILURE();
    } catch (const VelkorEngine::FatalError& e) {
        EXPECT_EQ(e.message, L"Inventory: AddItem(): Cannot find item or part with name 'spoon' in inventory.xml!");
    }
}

TEST_F(InventoryBar, RemovingAnItemClosesTheGapWithMotion)
{
    AddSettled({"key", "coin", "rope"});
    s.log.Clear();
    bar->RemoveItem("key");
    bar->RemoveItem("spoon"); // unknown: nothing
    ASSERT_EQ(bar->slots.size(), 2u);
    EXPECT_FLOAT_EQ(bar->slots[0]->window->position.x, 67.0f);
    Frame(); // 950 units a second: 47.5 units this frame
    EXPECT_FLOAT_EQ(bar->slots[0]->window->position.x, 67.0f - 47.5f);
    Frame();
    EXPECT_FLOAT_EQ(bar->slots[0]->window->position.x, 0.0f);
    EXPECT_FLOAT_EQ(bar->slots[1]->window->position.x, 67.0f);
    EXPECT_EQ(s.TakeLines(), (std::vector<std::wstring>{L"SET", L"SET"}));
}

TEST_F(InventoryBar, ScrollButtonsPageAddAndSettleOnASlotBoundary)
{
    bar->lock->checked = true; // keep the strip shown
    AddSettled({"key", "coin", "rope", "map", "torch", "bottle", "lamp"});
    bar->ScrollTo(0, true);
    Frame();
    const float minX = 201.0f - 7 * 67.0f;
    EXPECT_FALSE(bar->scrollLeftButton->enabled);
    EXPECT_TRUE(bar->scrollRightButton->enabled);

    // A press on the right button: one page of three slots.
    pointer = Centre(bar->scrollRightButton);
    Frame(true, true);
    Frame(true);
    EXPECT_EQ(bar->scrollState, Inventory::ScrollButton);
    EXPECT_EQ(bar->targetIndex, 3);
    Frame(false);
    // A further press during the scroll adds one slot.
    Frame(true, true);
    Frame(true);
    EXPECT_EQ(bar->targetIndex, 4);
    Frame(false);
    for (int i = 0; i < 40 && bar->scrollState != Inventory::ScrollIdle; ++i)
        Frame();
    EXPECT_FLOAT_EQ(bar->scrollParent->position.x, -4 * 67.0f);
    EXPECT_FLOAT_EQ(bar->scrollParent->position.x, minX);
    EXPECT_FALSE(bar->scrollRightButton->enabled);

    // Holding the left button keeps the strip moving past its target; on
    // release it settles on the nearest slot boundary within [min x, 0].
    pointer = Centre(bar->scrollLeftButton);
    Frame(true, true);
    for (int i = 0; i < 12; ++i)
        Frame(true);
    const float held = bar->scrollParent->position.x;
    EXPECT_GT(held, -67.0f); // beyond the one-page target at x = -67
    Frame(false);
    for (int i = 0; i < 40 && bar->scrollState != Inventory::ScrollIdle; ++i)
        Frame();
    const float settled = bar->scrollParent->position.x;
    EXPECT_LE(settled, 0.0f);
    EXPECT_GE(settled, minX);
    EXPECT_NEAR(std::fmod(-settled, 67.0f), 0.0f, 1e-3);
}

TEST_F(InventoryBar, AutoHideThresholdsAndTheLock)
{
    bar->stripShown = true;
    struct Step {
        float y;
        int frames;
        bool shownAfter;
    } steps[] = {
        {150, 30, true}, // 1.5 s above y = 100: not yet more than the delay
        {150, 1, false}, // the next frame hides it
        {50, 10, false}, // between 24 and 100: stays hidden
        {20, 1, true},   // within 24 units of the bottom: shown
        {150, 20, true}, // 1 s above 100 ...
        {90, 1, true},   // ... the pointer comes back: the timer restarts
        {150, 30, true},
        {150, 1, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.y);
        pointer = Vector2{700, step.y};
        Frames(step.frames);
        EXPECT_EQ(bar->stripShown, step.shownAfter);
    }
    // Checked, the lock keeps the strip shown wherever the pointer is.
    bar->lock->checked = true;
    pointer = Vector2{700, 500};
    Frames(60);
    EXPECT_TRUE(bar->stripShown);
    EXPECT_FLOAT_EQ(bar->slideFraction, 1.0f);
    // Automatic hiding switched off by the game logic.
    bar->lock->checked = false;
    bar->autoHideAllowed = false;
    Frames(60);
    EXPECT_TRUE(bar->stripShown);
}

// The panel stands in its place while shown and slides 220 units down, out
// of view, while a dialog or a mini-game has the screen: a slot then takes
// no click meant for what stands where the bar was.
TEST_F(InventoryBar, HiddenPanelSlidesDownAndTakesNoClick)
{
    bar->AddItem("lamp");
    bar->stripShown = true;
    bar->autoHideAllowed = false;
    Frames(20);
    EXPECT_FLOAT_EQ(bar->panelWindow->position.y, 0.0f);
    const Vector2 lamp = SlotCentre(0);

    const struct {
        int frames;
        float y;
    } slide[] = {{1, -220.0f * 0.1f * 0.1f}, {4, -220.0f * 0.5f * 0.5f}, {5, -220.0f}, {20, -220.0f}};
    bar->panelShown = false;
    for (const auto& step : slide) {
        Frames(step.frames);
        EXPECT_NEAR(bar->panelWindow->position.y, step.y, 1e-3) << step.frames;
    }
    pointer = lamp;
    Frame(true, true);
    EXPECT_EQ(bar->hoveredSlot, nullptr);
    EXPECT_EQ(bar->clickedInteractiveItem, "");
    Frame();

    // Shown again it comes back to its place within half a second.
    bar->panelShown = true;
    Frames(10);
    EXPECT_FLOAT_EQ(bar->panelWindow->position.y, 0.0f);
    pointer = lamp;
    Frame(true, true);
    EXPECT_EQ(bar->clickedInteractiveItem, "lamp");
}

// The strip slides along the frames of its model: a shown two-frame path
// whose first frame lies 64 units down (hidden) and whose last lies at the
// origin (shown), as the sample content's does.
TEST(InventoryBarSlide, StripFollowsTheSlideModelBetweenHiddenAndShown)
{
    BarFixture f;
    tools::models::ModelRecord slide;
    slide.flags = tools::models::kVertexAnimated | tools::models::kTriangleList | tools::models::kShown;
    slide.frameCount = 2;
    slide.indices = {0, 1, 2, 2, 3, 0};
    for (float y : {-64.0f, 0.0f}) {
        tools::models::AppendQuadVertices(slide, 0, y, 1, y + 1, 0, 1, 1, 0);
        tools::models::Box box;
        box.min[1] = y;
        box.max[0] = 1;
        box.max[1] = y + 1;
        slide.boxes.push_back(box);
    }
    const std::string path = f.s.folder.Path() + "/data/inventory/slide.mdl";
    ASSERT_TRUE(tools::models::WriteModelFile(path, slide));
    f.s.keeper->AddModel(Inventory::kSlideModel, new VelkorEngine::Model("data\\inventory\\slide.mdl", 0, false));
    f.Make();
    const VelkorEngine::GUIWindow* strip = f.bar->slideParent;

    // Hidden at the start: the strip rests on the first frame.
    f.Frame();
    EXPECT_FALSE(f.bar->stripShown);
    EXPECT_FLOAT_EQ(strip->position.y, -64.0f);

    // The pointer at the bottom edge shows it. The fraction grows by 3 a
    // second and the frame is fraction x frame count: 0.15 is frame 0.3,
    // 0.45 is frame 0.9; from 0.5 on it holds the last frame, not the first.
    f.pointer = Vector2{700, 10};
    f.Frame();
    EXPECT_TRUE(f.bar->stripShown);
    EXPECT_NEAR(strip->position.y, -64.0f + 64.0f * 0.3f, 1e-3);
    f.Frames(2);
    EXPECT_NEAR(strip->position.y, -64.0f + 64.0f * 0.9f, 1e-3);
    f.Frames(10);
    EXPECT_FLOAT_EQ(f.bar->slideFraction, 1.0f);
    EXPECT_FLOAT_EQ(strip->position.y, 0.0f);
    EXPECT_FLOAT_EQ(strip->position.x, 0.0f);

    // Left alone high on the screen it slides back down.
    f.pointer = Vector2{700, 500};
    f.Frames(31 + 7);
    EXPECT_FALSE(f.bar->stripShown);
    EXPECT_FLOAT_EQ(strip->position.y, -64.0f);
}

TEST_F(InventoryBar, ClickRules)
{
    bar->lock->checked = true;
    AddSettled({"key", "left", "lamp"});
    const Vector2 key = SlotCentre(0), amulet = SlotCentre(1), lamp = SlotCentre(2);

    // One part of three: the comment, nothing picked.
    Click(amulet);
    EXPECT_EQ(bar->pendingComment, L"Not all parts");
    EXPECT_EQ(bar->heldSlot, nullptr);
    bar->pendingComment.clear();

    // An interactive item is reported for one frame.
    pointer = lamp;
    Frame(true, true);
    EXPECT_EQ(bar->clickedInteractiveItem, "lamp");
    EXPECT_EQ(bar->heldSlot, nullptr);
    Frame();
    EXPECT_EQ(bar->clickedInteractiveItem, "");

    // Nothing is picked while picking is off.
    bar->canPick = false;
    Click(key);
    EXPECT_EQ(bar->slots[0]->item->state, State::InSlot);
    bar->canPick = true;

    // A plain item is picked; the pointer hides while it follows.
    Click(key);
    EXPECT_EQ(bar->slots[0]->item->state, State::Held);
    EXPECT_EQ(bar->heldSlot, bar->slots[0].get());
    EXPECT_FALSE(bar->cursorVisible);
    EXPECT_EQ(bar->GetCursorName(), "finger");
    // A click on another slot while holding does nothing ...
    Click(amulet);
    EXPECT_EQ(bar->slots[0]->item->state, State::Held);
    EXPECT_EQ(bar->pendingComment, L"");
    // ... one on the held item's own slot puts it back.
    Click(key);
    EXPECT_EQ(bar->slots[0]->item->state, State::InSlot);
    Frame();
    EXPECT_EQ(bar->heldSlot, nullptr);
    EXPECT_TRUE(bar->cursorVisible);

    // A held item goes back to its slot when the bar turns inactive.
    Click(key);
    ASSERT_EQ(bar->slots[0]->item->state, State::Held);
    bar->active = false;
    Frame();
    EXPECT_EQ(bar->slots[0]->item->state, State::InSlot);
    EXPECT_FALSE(bar->panelWindow->visible);
}

TEST_F(InventoryBar, TapsUseUnscaledTimeAndSurviveAStoppedClock)
{
    struct Case {
        int heldFrames;
        float unscaledStep;
        float moveBy;
        bool tap;
    } cases[] = {
        {5, 0.05f, 0, true},  // 0.25 s
        {6, 0.05f, 0, true},  // 0.3 s is still a tap
        {7, 0.05f, 0, false}, // 0.35 s is a hold
        {3, 0.05f, 6, false}, // moved 6 units
        {3, 0.05f, 4, true},  // moved 4 units
        {100, 0.0f, 0, true}, // a stopped clock never makes time run
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heldFrames);
        unscaled = c.unscaledStep;
        pointer = Vector2{700, 500};
        Frame(true, true);
        for (int i = 0; i < c.heldFrames; ++i)
            Frame(true);
        pointer.x += c.moveBy;
        Frame(false);
        EXPECT_EQ(bar->tapReleased, c.tap);
        EXPECT_FALSE(std::isnan(bar->heldTime));
        Frame();
        EXPECT_FALSE(bar->tapReleased);
    }
    // The debug pause: the game's time scale is 0 and its frame time too;
    // the press is still timed in real seconds.
    s.timers.speed = 0.0f;
    s.timers.frameTime = 0.0f;
    unscaled = 0.1f;
    Frame(true, true);
    for (int i = 0; i < 5; ++i)
        Frame(true);
    EXPECT_NEAR(bar->heldTime, 0.5f, 1e-5);
    Frame(false);
    EXPECT_FALSE(bar->tapReleased);
}

TEST_F(InventoryBar, GiveItemPopUpOpensFliesAndClosesOnce)
{
    bar->ShowGiveItemPopUp();
    EXPECT_TRUE(bar->popUp->open);
    EXPECT_FALSE(bar->autoHideAllowed);
    EXPECT_EQ(variables.GetVariable(Inventory::kPopUpShownVariable), "1");
    bar->AddItemWithFlight("key");
    EXPECT_TRUE(bar->flightsUnderWay);
    EXPECT_EQ(bar->popUp->label->GetText(), L"You got Old key!");
    QuestEngine::InventoryItemManager* key = bar->slots[0]->item;
    ASSERT_EQ(key->flights.size(), 1u);
    EXPECT_EQ(key->flights[0]->picture->GetWindow()->parent, bar->popUp->GetItemPlaceWindow());
    Frames(10);
    EXPECT_TRUE(bar->popUp->open);
    EXPECT_TRUE(bar->flightsUnderWay);
    // Only the flight's picture shows while it waits in the pop-up: the
    // entry's own, in no window yet, stays hidden instead of fading in at
    // the GUI's corner.
    EXPECT_FALSE(key->picture->GetWindow()->visible);

    variables.SetVariable(TheGame::GiveItemPopUpWindow::kCloseVariable, "1");
    Frame();
    EXPECT_FALSE(bar->popUp->open);
    EXPECT_TRUE(bar->autoHideAllowed);
    EXPECT_EQ(variables.GetVariable(Inventory::kPopUpShownVariable), "");
    EXPECT_EQ(variables.GetVariable(TheGame::GiveItemPopUpWindow::kCloseVariable), "");
    // The flight lands in the slot and the slot flashes.
    for (int i = 0; i < 60 && !key->flights.empty(); ++i)
        Frame();
    EXPECT_TRUE(key->flights.empty());
    auto* slot = static_cast<TheGame::InventorySlot*>(bar->slots[0].get());
    EXPECT_TRUE(slot->flash->GetControl()->visible);
    Frames(3);
    EXPECT_EQ(key->state, State::InSlot);
}

TEST_F(InventoryBar, SaveAndRestoreRoundTrip)
{
    bar->lock->checked = true;
    AddSettled({"key", "coin", "rope", "map", "left", "middle", "lamp"});
    bar->slots[0]->item->description->dropZones[0].used = true;
    bar->ScrollTo(2, true);
    Frame();
    QuestEngine::InventoryRecord saved;
    bar->SaveItems(saved);
    ASSERT_EQ(saved.items.size(), 6u);
    EXPECT_EQ(saved.items[0].name, "key");
    EXPECT_EQ(saved.items[0].unusedDropZones, std::vector<std::string>{"door"});
    EXPECT_EQ(saved.items[4].name, "amulet");
    EXPECT_EQ(saved.items[4].collectedParts, 2u);
    EXPECT_EQ(saved.position, 2u);
    EXPECT_TRUE(saved.flag);

    // A used-up item is not saved.
    bar->slots[1]->item->description->usedUp = true;
    QuestEngine::InventoryRecord withoutCoin;
    bar->SaveItems(withoutCoin);
    EXPECT_EQ(withoutCoin.items.size(), 5u);

    Make();
    bar->RestoreItems(saved);
    ASSERT_EQ(bar->slots.size(), 6u);
    EXPECT_EQ(bar->slots[4]->item->collectedParts, 2);
    EXPECT_EQ(bar->slots[4]->item->state, State::InSlot);
    EXPECT_EQ(bar->scrollState, Inventory::ScrollIdle);
    EXPECT_FLOAT_EQ(bar->scrollParent->position.x, -2 * 67.0f);
    EXPECT_TRUE(bar->lock->checked);
    Frame();
    QuestEngine::InventoryRecord again;
    bar->SaveItems(again);
    EXPECT_EQ(again, saved);
}

TEST(InventoryBarLooks, TheLockAndTheArrowsShowTheirStatesInTheFrameTheyTakeThem)
{
    // The lock's eight pictures and each arrow's four, one texture each.
    std::string scene = BarScene();
    for (const std::string name : {"lock", "scroll_left_button", "scroll_right_button"}) {
        const std::string plain = "<" + name + " shader='quad'";
        scene.replace(scene.find(plain), plain.size(), "<" + name + " shader='bar/" + name + "'");
    }
    BarFixture f(scene);
    f.s.WriteData("data\\ingame_ui\\looks.xml",
                  "<resources><shader name='bar/lock' texture_name='slot_flash.png' frame_count='8'/>"
                  "<shader name='bar/scroll_left_button' texture_name='slot_flash.png' frame_count='4'/>"
                  "<shader name='bar/scroll_right_button' texture_name='slot_flash.png' frame_count='4'/></resources>");
    f.s.keeper->Load("data\\ingame_ui\\looks.xml", true);
    f.Make();
    auto shown = [](const VelkorEngine::GUIButton* button) {
        return button->model->GetShader()->layerStates[0]->frameIndex;
    };
    // A place's first frame: the saved bar is locked and holds one item,
    // nothing to scroll to. Its first picture shows the lock closed (3) and
    // both arrows dimmed (3), as every later one does.
    QuestEngine::InventoryRecord record;
    record.items = {{"key", {}, 1}};
    record.flag = true;
    f.bar->RestoreItems(record);
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        f.Frame(false, false, frame == 2);
        EXPECT_EQ(shown(f.bar->lock), 3u);
        EXPECT_EQ(shown(f.bar->scrollLeftButton), 3u);
        EXPECT_EQ(shown(f.bar->scrollRightButton), 3u);
    }
    // With more items than slots, the arrow towards the hidden ones is lit
    // (0) in the frame the strip scrolled.
    f.bar->lock->checked = false;
    f.AddSettled({"coin", "rope", "map"});
    EXPECT_EQ(shown(f.bar->lock), 0u);
    EXPECT_EQ(shown(f.bar->scrollLeftButton), 0u);
    EXPECT_EQ(shown(f.bar->scrollRightButton), 3u);
}

TEST_F(InventoryBar, RestoreSkipsUnknownItemsAndBoundsUntrustedValues)
{
    QuestEngine::InventoryRecord record;
    record.items = {{"key", {"chest", "window"}, 1}, {"spoon", {}, 1}, {"amulet", {}, 4000000000u}};
    record.position = 4000000000u;
    record.flag = false;
    s.log.Clear();
    bar->RestoreItems(record);
    ASSERT_EQ(bar->slots.size(), 2u);
    EXPECT_EQ(bar->slots[1]->item->collectedParts, 3);
    EXPECT_EQ(bar->targetIndex, 0);
    EXPECT_FLOAT_EQ(bar->scrollParent->position.x, 0.0f);
    EXPECT_FALSE(bar->lock->checked);
    EXPECT_EQ(s.log.Texts(VelkorEngine::MessageWarning).size(), 1u);
}

TEST_F(InventoryBar, InteractiveItemsFollowTheirSceneVariables)
{
    bar->lock->checked = true;
    AddSettled({"lamp"});
    QuestEngine::InventoryItemManager* lamp = bar->slots[0]->item;
    variables.SetVariable("_interactive_counter_lamp", "2");
    Frame();
    EXPECT_TRUE(lamp->icon->plusOn->GetControl()->visible);
    variables.SetVariable("_interactive_counter_lamp", "0");
    Frame();
    EXPECT_FALSE(lamp->icon->plusOn->GetControl()->visible);
    variables.SetVariable("_interactive_complete_lamp", "1");
    Frame();
    EXPECT_EQ(variables.GetVariable("_interactive_complete_lamp"), "");
    for (int i = 0; i < 40 && !bar->slots.empty(); ++i)
        Frame();
    EXPECT_TRUE(bar->slots.empty());
}

TEST_F(InventoryBar, ItemNameShowsOnlyForAnItemRestingUnderThePointer)
{
    bar->lock->checked = true;
    AddSettled({"key"});
    auto* slot = static_cast<TheGame::InventorySlot*>(bar->slots[0].get());
    EXPECT_EQ(slot->label->GetText(), L"Old key");
    pointer = SlotCentre(0);
    Frame();
    EXPECT_TRUE(slot->IsNameShown());
    Frame(false, false, true); // paused
    EXPECT_FALSE(slot->IsNameShown());
    Click(SlotCentre(0)); // held
    EXPECT_FALSE(slot->IsNameShown());
    pointer = Vector2{700, 500};
    Frame();
    EXPECT_FALSE(slot->IsNameShown());

    // Two arrivals restart the same flash from its first frame.
    auto* animation = slot->flash->GetFrameAnimation();
    if (animation != nullptr) {
        bar->notifier->OnItemArrived(slot->item);
        animation->position = 3.0f;
        bar->notifier->OnItemArrived(slot->item);
        EXPECT_FLOAT_EQ(animation->position, 0.0f);
        EXPECT_TRUE(animation->playing);
    }
}

// The flash of a slot that an item reached plays its frames once and goes;
// it is not drawn while a screen stands over the bar (the update's pause).
TEST_F(InventoryBar, TheSlotFlashEndsWithItsFramesAndHidesWhilePaused)
{
    AddSettled({"key"});
    auto* slot = static_cast<TheGame::InventorySlot*>(bar->slots[0].get());
    VelkorEngine::AnimationControl* animation = slot->flash->GetFrameAnimation();
    ASSERT_NE(animation, nullptr);
    ASSERT_GT(animation->frameCount, 1u);
    const VelkorEngine::GUIWindow* glow = slot->flash->GetControl();
    EXPECT_FALSE(glow->visible);

    bar->notifier->OnItemArrived(slot->item);
    Frame();
    EXPECT_TRUE(glow->visible);
    Frame(false, false, true);
    EXPECT_FALSE(glow->visible) << "paused: the diary, the artefact book or the pause menu is open";
    Frame();
    EXPECT_TRUE(glow->visible);

    // The frames run out: the flash is gone and stays gone.
    for (int i = 0; i < 20 && animation->playing; ++i) {
        animation->Update(kStep);
        Frame();
    }
    EXPECT_FALSE(animation->playing);
    EXPECT_FALSE(glow->visible);
    Frames(10);
    EXPECT_FALSE(glow->visible);
}

TEST(InventoryText, ItemNameTokenIsReplacedInAnyCase)
{
    EXPECT_EQ(TheGame::ReplaceItemName(L"You got %Item_Name%, %ITEM_NAME%.", L"a key"), L"You got a key, a key.");
    EXPECT_EQ(TheGame::ReplaceItemName(L"%ITEM_NAME", L"x"), L"%ITEM_NAME");
    EXPECT_EQ(TheGame::ReplaceItemName(L"", L"x"), L"");
}

} // namespace
