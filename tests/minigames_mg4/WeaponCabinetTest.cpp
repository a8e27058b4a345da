/*
 * Drives the cabinet model, in which five chips slide between slots, through whole frames without
 * a scene. The Cabinet fixture stands in for the game object: it passes input to the model, acts
 * on the start and completion requests that come back, and collects the sounds. States run from
 * waiting through settling to play, then to lighting up and closing once chip i rests in slot i.
 * Tests press through helpers that wait for rest, or call Frame directly to look inside a slide.
 */
#include "game/minigames/weapon_cabinet/WeaponCabinetModel.h"

#include <gtest/gtest.h>

using namespace TheGame::WeaponCabinet;

namespace {

const char* const kClick = "sounds/mini_games/weapon_cabinet/click";
const char* const kMoving = "sounds/mini_games/weapon_cabinet/moving";

// Each slot gets a different x, so comparing x alone is enough to tell which slot a chip stands
// at.
std::array<Point, kSlotCount> SlotPositions()
{
    std::array<Point, kSlotCount> positions;
    for (int k = 0; k < kSlotCount; ++k)
        positions[k] = Point{100.0f * float(k), 10.0f * float(k)};
    return positions;
}

// The game object's frame: the state step, the completion it asks for,
// then chips and slots.
struct Cabinet {
    Cabinet() : model(SlotPositions(), {1, 1, 1, 1, 1}) {}

    FrameOutput Frame(FrameInput in = {}, float dt = 0.05f)
    {
        // The `dt` argument replaces any frame time the caller put in the input.
        in.frameTime = dt;
        FrameOutput out = model.Step(in);
        if (out.startPlay)
            active = true;
        // Handled before the chips update, so the solving frame already updates them as completed.
        // `active` goes off, and `completed` keeps UpdateChips running for the lights.
        if (out.completeSolved) {
            completed = true;
            active = false;
            model.OnComplete(false);
        }
        if (active || completed)
            model.UpdateChips(in);
        model.UpdateSlots(in);
        for (const std::string& sound : out.sounds)
            sounds.push_back(sound);
        return out;
    }
    // Runs idle frames until the model leaves settling. The limit of 100 frames, 5 s at the
    // default step, keeps a chip that never rests from hanging the test.
    void Settle()
    {
        for (int i = 0; i < 100 && model.state == StateSettling; ++i)
            Frame();
    }
    // canStart is set for a single frame; the idle frames after it do not need it.
    void Start()
    {
        FrameInput in;
        in.canStart = true;
        Frame(in);
        Settle();
    }
    // The press lasts one frame, and the helper returns once the model has settled, so the next
    // press is not made in mid-motion.
    void PressChip(int chip)
    {
        FrameInput in;
        in.chipPressed[chip] = true;
        Frame(in);
        Settle();
    }
    void PressSlot(int slot)
    {
        FrameInput in;
        in.slotPressed[slot] = true;
        Frame(in);
        Settle();
    }
    // Indexed by chip, with the slot as the value: {0, 2, 3, 4, 1} puts chip 4 in slot 1.
    std::vector<int> ChipSlots() const
    {
        std::vector<int> slots;
        for (const ChipModel& chip : model.chips)
            slots.push_back(chip.slot);
        return slots;
    }

    WeaponCabinetModel model;
    bool active = false;
    bool completed = false;
    std::vector<std::string> sounds;
};

} // namespace

TEST(WeaponCabinet, GroovesAreSymmetric)
{
    // A one-way entry would let a chip slide out along a groove and not back.
    for (int a = 0; a < kSlotCount; ++a)
        for (int b : Neighbours(a))
            EXPECT_TRUE(AreNeighbours(b, a)) << a << " " << b;
}

TEST(WeaponCabinet, NothingHappensBeforeTheStartVariable)
{
    Cabinet cabinet;
    FrameInput in;
    in.chipPressed[0] = true;
    in.slotPressed[5] = true;
    // The presses are held for ten frames, and the model must neither act on them nor queue them
    // for play.
    for (int i = 0; i < 10; ++i)
        cabinet.Frame(in);
    EXPECT_EQ(cabinet.model.state, StateWaiting);
    EXPECT_TRUE(cabinet.sounds.empty());
    EXPECT_EQ(cabinet.ChipSlots(), (std::vector<int>{0, 2, 3, 4, 1}));
    cabinet.Start();
    EXPECT_TRUE(cabinet.active);
    EXPECT_EQ(cabinet.model.state, StatePlay);
}

TEST(WeaponCabinet, SlideRules)
{
    // The sounds show how far a press got: one click for the chip, one for a free slot, and one
    // moving sound per slide. In the second case slots 0 and 6 are free, so chip 3 goes from 4 by
    // way of 6 to 0 and the moving sound plays twice.
    struct Case {
        const char* what;
        std::vector<int32_t> arrangement; // chip slots
        int chip;
        int slot;
        std::vector<int> slotsAfter;
        std::vector<std::string> sounds;
    } cases[] = {
        {"a neighbour slot", {0, 2, 3, 4, 1}, 0, 5, {5, 2, 3, 4, 1}, {kClick, kClick, kMoving}},
        {"through one free slot", {1, 2, 3, 4, 5}, 3, 0, {1, 2, 3, 0, 5}, {kClick, kClick, kMoving, kMoving}},
        {"no free slot between", {0, 2, 3, 4, 1}, 4, 5, {0, 2, 3, 4, 1}, {kClick, kClick}},
        {"an occupied slot", {0, 2, 3, 4, 1}, 0, 1, {0, 2, 3, 4, 1}, {kClick}},
    };
    for (const Case& c : cases) {
        Cabinet cabinet;
        ASSERT_TRUE(cabinet.model.Load(SavedState{c.arrangement, 0.0f}, false));
        cabinet.Start();
        cabinet.PressChip(c.chip);
        cabinet.PressSlot(c.slot);
        cabinet.Frame(); // a pending second slide starts in play
        cabinet.Settle();
        EXPECT_EQ(cabinet.ChipSlots(), c.slotsAfter) << c.what;
        EXPECT_EQ(cabinet.sounds, c.sounds) << c.what;
        // The flags are compared for all slots, so a slot left behind or passed through must be
        // free again.
        for (int k = 0; k < kSlotCount; ++k) {
            bool held = false;
            for (int slot : cabinet.ChipSlots())
                held = held || slot == k;
            EXPECT_EQ(cabinet.model.slots[k].free, !held) << c.what << " slot " << k;
        }
        const ChipModel& chip = cabinet.model.chips[c.chip];
        // Exact equality: a finished slide puts the chip on the slot itself, not merely near it.
        EXPECT_EQ(chip.position.x, cabinet.model.slots[chip.slot].position.x) << c.what;
        EXPECT_EQ(chip.layerRaise, 0) << c.what;
    }
}

TEST(WeaponCabinet, SelectingAnotherChipDeselectsThePrevious)
{
    Cabinet cabinet;
    cabinet.Start();
    cabinet.PressChip(0);
    cabinet.PressChip(3);
    EXPECT_FALSE(cabinet.model.chips[0].selected);
    EXPECT_TRUE(cabinet.model.chips[3].selected);
    EXPECT_EQ(cabinet.model.selectedChip, 3);
    // 20 frames of 0.05 s make one second, enough for both glows to reach their end values
    // exactly.
    for (int i = 0; i < 20; ++i)
        cabinet.Frame();
    EXPECT_EQ(cabinet.model.chips[0].glowAlpha, 0.0f);
    EXPECT_EQ(cabinet.model.chips[3].glowAlpha, 1.0f);
}

TEST(WeaponCabinet, SlideTakesTwoThirdsOfASecondAndRaisesTheChip)
{
    Cabinet cabinet;
    cabinet.Start();
    cabinet.PressChip(0);
    FrameInput in;
    in.slotPressed[5] = true;
    // Frame is used because PressSlot would wait until the slide is over. The chip moves in the
    // same frame as the press: 0.1 s of a 2/3 s slide is 0.15.
    cabinet.Frame(in, 0.1f);
    EXPECT_EQ(cabinet.model.chips[0].layerRaise, 20);
    EXPECT_NEAR(cabinet.model.chips[0].progress, 0.15f, 1e-5f);
    // Six frames in total give 0.9, still sliding; the seventh passes 1 and drops the chip back to
    // its layer.
    for (int i = 0; i < 5; ++i)
        cabinet.Frame({}, 0.1f);
    EXPECT_TRUE(cabinet.model.chips[0].sliding);
    cabinet.Frame({}, 0.1f);
    EXPECT_FALSE(cabinet.model.chips[0].sliding);
    EXPECT_EQ(cabinet.model.chips[0].layerRaise, 0);
}

TEST(WeaponCabinet, SolvedAfterRestThenLightsUpAndFades)
{
    Cabinet cabinet;
    // Chip 4 starts in slot 5, one slide away from its home, slot 4.
    ASSERT_TRUE(cabinet.model.Load(SavedState{{0, 1, 2, 3, 5}, 0.0f}, false));
    cabinet.Start();
    cabinet.PressChip(4);
    FrameInput in;
    in.slotPressed[4] = true;
    cabinet.Frame(in);
    EXPECT_FALSE(cabinet.completed); // still sliding
    cabinet.Settle();
    EXPECT_TRUE(cabinet.completed);
    EXPECT_EQ(cabinet.model.state, StateLightingUp);
    EXPECT_EQ(cabinet.model.selectedChip, -1);
    // Chip i lights once the timer passes i x 0.3 s.
    for (int i = 0; i < 8; ++i) // 0.4 s
        cabinet.Frame();
    // At 0.4 s chip 1 is past its 0.3 s mark, while chip 4 would need 1.2 s.
    EXPECT_TRUE(cabinet.model.chips[1].inPlace);
    EXPECT_FALSE(cabinet.model.chips[4].selected);
    for (int i = 0; i < 29; ++i) // 1.85 s
        cabinet.Frame();
    EXPECT_EQ(cabinet.model.state, StateClosing);
    cabinet.Frame({}, 0.25f);
    // The scene counts as hidden as soon as closing is under way, although it is still half
    // visible.
    EXPECT_TRUE(cabinet.model.SceneHidden());
    EXPECT_NEAR(cabinet.model.sceneAlpha, 0.5f, 1e-5f);
}

TEST(WeaponCabinet, SkipPutsEveryChipHome)
{
    Cabinet cabinet;
    cabinet.Start();
    cabinet.PressChip(0);
    FrameInput in;
    in.slotPressed[5] = true;
    cabinet.Frame(in); // chip 0 mid-slide
    // The skip arrives while chip 0 is on its way to slot 5, so it has to cancel that slide as
    // well as move the other chips.
    cabinet.model.OnComplete(true);
    cabinet.Frame();
    EXPECT_EQ(cabinet.ChipSlots(), (std::vector<int>{0, 1, 2, 3, 4}));
    for (int i = 0; i < kChipCount; ++i) {
        EXPECT_EQ(cabinet.model.chips[i].position.x, cabinet.model.slots[i].position.x);
        EXPECT_FALSE(cabinet.model.chips[i].sliding);
        EXPECT_EQ(cabinet.model.chips[i].layerRaise, 0);
    }
    // The slide had claimed slot 5; the skip must release it.
    EXPECT_TRUE(cabinet.model.slots[5].free);
    EXPECT_EQ(cabinet.model.state, StateLightingUp);
}

TEST(WeaponCabinet, SaveDuringASlideStoresTheDestination)
{
    Cabinet cabinet;
    cabinet.Start();
    cabinet.PressChip(0);
    FrameInput in;
    in.slotPressed[6] = true;
    cabinet.Frame(in);
    ASSERT_EQ(cabinet.model.state, StateSettling);
    // Saving also changes the running model: the sliding chip is put at its destination and
    // deselected.
    SavedState saved = cabinet.model.Save();
    EXPECT_EQ(saved.chipSlots, (std::vector<int32_t>{6, 2, 3, 4, 1}));
    EXPECT_EQ(cabinet.model.chips[0].position.x, cabinet.model.slots[6].position.x);
    EXPECT_FALSE(cabinet.model.chips[0].selected);

    Cabinet restored;
    // With true as the second argument the model resumes in settling; with false it takes the same
    // chips but waits for the start.
    ASSERT_TRUE(restored.model.Load(saved, true));
    EXPECT_EQ(restored.model.state, StateSettling);
    EXPECT_EQ(restored.ChipSlots(), (std::vector<int>{6, 2, 3, 4, 1}));
    // The free flags follow from the restored chip slots: 0 was left and 6 is taken.
    EXPECT_TRUE(restored.model.slots[0].free);
    EXPECT_FALSE(restored.model.slots[6].free);
    Cabinet waiting;
    ASSERT_TRUE(waiting.model.Load(saved, false));
    EXPECT_EQ(waiting.model.state, StateWaiting);
}

TEST(WeaponCabinet, RestoredTimerOpensClosed)
{
    Cabinet cabinet;
    // A saved timer above zero reopens the cabinet in closing with alpha already 0, so the fade is
    // not shown again.
    ASSERT_TRUE(cabinet.model.Load(SavedState{{0, 1, 2, 3, 4}, 0.5f}, true));
    EXPECT_EQ(cabinet.model.state, StateClosing);
    EXPECT_TRUE(cabinet.model.SceneHidden());
    EXPECT_EQ(cabinet.model.sceneAlpha, 0.0f);
}

TEST(WeaponCabinet, OutOfRangeStatesAreRejected)
{
    // One chip too many, a slot past the last one, and a negative slot.
    for (const SavedState& bad : {SavedState{{0, 1, 2, 3, 4, 5}, 0.0f}, SavedState{{0, 1, 7, 3, 4}, 0.0f},
                                  SavedState{{0, -1, 2, 3, 4}, 0.0f}}) {
        Cabinet cabinet;
        EXPECT_FALSE(cabinet.model.Load(bad, true));
        // The start arrangement is still in place, so entries ahead of the bad one were not
        // applied either.
        EXPECT_EQ(cabinet.ChipSlots(), (std::vector<int>{0, 2, 3, 4, 1}));
        EXPECT_EQ(cabinet.model.state, StateWaiting);
    }
}

TEST(WeaponCabinet, SoftResetOnlyInPlay)
{
    Cabinet cabinet;
    cabinet.Start();
    cabinet.PressChip(0);
    cabinet.PressSlot(5);
    // Takes effect at once, with no frame in between: chips, selection and free flags are all back
    // at the start.
    cabinet.model.SoftReset();
    EXPECT_EQ(cabinet.ChipSlots(), (std::vector<int>{0, 2, 3, 4, 1}));
    EXPECT_EQ(cabinet.model.selectedChip, -1);
    EXPECT_TRUE(cabinet.model.slots[5].free);
    EXPECT_FALSE(cabinet.model.slots[0].free);

    Cabinet waiting;
    ASSERT_TRUE(waiting.model.Load(SavedState{{5, 2, 3, 4, 1}, 0.0f}, false));
    // In the waiting state the call does nothing, so the loaded arrangement stays, with chip 0 in
    // slot 5.
    waiting.model.SoftReset();
    EXPECT_EQ(waiting.ChipSlots(), (std::vector<int>{5, 2, 3, 4, 1}));
}
