#include "StateBytes.h"
#include "game/minigames/elements_barrier/ElementsBarrierModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using namespace TheGame::ElementsBarrier;

ElementsInput Amulets(float dt = 0.0f)
{
    ElementsInput input;
    input.frameTime = dt;
    input.normalAlpha.fill(1.0f);
    return input;
}

ElementsInput ClickControl(int control)
{
    ElementsInput input = Amulets();
    input.mousePressed = true;
    input.mouseDown = true;
    if (control >= 0)
        input.controlUnderCursor[size_t(control)] = true;
    return input;
}

ElementsBarrierModel Playing()
{
    ElementsBarrierModel model;
    model.ApplyStartOffsets();
    model.Refresh(Amulets(), false);
    return model;
}

// Runs frames until the turn has ended.
void FinishTurn(ElementsBarrierModel& model)
{
    for (int frame = 0; frame < 20 && model.phase == Turning; ++frame)
        model.Refresh(Amulets(0.05f), false);
}

TEST(ElementsBarrier, StartArrangement)
{
    EXPECT_EQ(kStartArrangement[8], 5);
    EXPECT_EQ(kStartArrangement[5], 2);
    // clang-format off
    const int expected[16][2] = {{0, -1}, {1, -3}, {2, 0},  {1, -2}, {-2, 0}, {-1, 1}, {-1, 1}, {1, -2},
                                 {-1, 1}, {0, -1}, {-1, 1}, {0, -1}, {-1, 3}, {-2, 1}, {1, 1},  {3, 1}};
    // clang-format on
    ElementsBarrierModel model;
    EXPECT_TRUE(model.OffsetsAtHome());
    model.ApplyStartOffsets();
    for (int s = 0; s < 16; ++s) {
        const int t = kStartArrangement[size_t(s)];
        EXPECT_NE(t, s);
        EXPECT_FLOAT_EQ(model.offsets[size_t(t)].x, float(expected[s][0]) * kColumnWidth) << s;
        EXPECT_FLOAT_EQ(model.offsets[size_t(t)].y, float(expected[s][1]) * kRowHeight) << s;
    }
    EXPECT_FALSE(model.OffsetsAtHome());
}

TEST(ElementsBarrier, NothingHappensBeforeTheFourAmulets)
{
    ElementsBarrierModel model;
    ElementsInput click = ClickControl(4);
    click.normalAlpha = {1.0f, 1.0f, 1.0f, 0.6f, 1.0f};
    model.Refresh(click, false);
    EXPECT_EQ(model.phase, WaitingForAmulets);
    EXPECT_TRUE(model.sounds.empty());
    EXPECT_TRUE(model.logs.empty());
    EXPECT_FALSE(model.active);
    model.Refresh(Amulets(), false);
    EXPECT_EQ(model.phase, Play);
    EXPECT_TRUE(model.active);
    EXPECT_TRUE(model.interactive);
    EXPECT_EQ(model.logs, std::vector<std::string>{"All 4 amulets inserted"});
}

TEST(ElementsBarrier, TurnsCycleTheBlockAndFourTurnsGiveItBack)
{
    ElementsBarrierModel model = Playing();
    // A click on nothing only plays the sound.
    model.Refresh(ClickControl(-1), false);
    EXPECT_EQ(model.sounds, std::vector<std::string>({kSoundRotate}));
    EXPECT_EQ(model.phase, Play);

    const auto before = model.slots;
    const auto offsetsBefore = model.offsets;
    model.Refresh(ClickControl(4), false); // the whirligig: block at slot 5
    EXPECT_EQ(model.block, 5);
    FinishTurn(model);
    EXPECT_EQ(model.slots[9], before[5]);
    EXPECT_EQ(model.slots[10], before[9]);
    EXPECT_EQ(model.slots[6], before[10]);
    EXPECT_EQ(model.slots[5], before[6]);
    // The tile of slot 5 moved one row up.
    EXPECT_NEAR(model.offsets[size_t(before[5])].y - offsetsBefore[size_t(before[5])].y, kRowHeight, 0.5f);
    for (int turn = 0; turn < 3; ++turn) {
        model.Refresh(ClickControl(4), false);
        FinishTurn(model);
    }
    EXPECT_EQ(model.slots, before);
}

// Whatever the frame time, a turn whose last frame runs past the turn time
// (or a game whose tiles had drifted before) leaves the four tiles exactly
// on their new slots, so that no error is left to grow over many turns.
TEST(ElementsBarrier, EveryTurnLandsItsTilesExactlyOnTheirSlots)
{
    for (const float dt : {1.0f / 60.0f, 1.0f / 30.0f, 0.07f, 0.11f, 0.3f}) {
        ElementsBarrierModel model = Playing();
        // The tile of slot 5 stands a few units off its slot, as an older
        // turn left it, until a turn moves it.
        const int32_t drifted = model.slots[5];
        model.offsets[size_t(drifted)].x += 3.5f;
        bool driftedMoved = false;
        for (int turn = 0; turn < 25 && model.phase != Finish; ++turn) {
            model.Refresh(ClickControl(turn % kControlCount), false);
            const int b = model.block;
            for (const int s : {b, b + 1, b + 4, b + 5})
                driftedMoved = driftedMoved || model.slots[size_t(s)] == drifted;
            for (int frame = 0; frame < 40 && model.phase == Turning; ++frame)
                model.Refresh(Amulets(dt), false);
            ASSERT_NE(model.phase, Turning) << dt;
            for (int s = 0; s < kTileCount; ++s) {
                const int32_t t = model.slots[size_t(s)];
                if (t == drifted && !driftedMoved)
                    continue;
                const VelkorEngine::Vector2 expected = SlotOffset(s, t);
                EXPECT_EQ(model.offsets[size_t(t)].x, expected.x) << "dt " << dt << " turn " << turn << " slot " << s;
                EXPECT_EQ(model.offsets[size_t(t)].y, expected.y) << "dt " << dt << " turn " << turn << " slot " << s;
            }
        }
        EXPECT_TRUE(driftedMoved) << dt;
    }
}

TEST(ElementsBarrier, CompleteQuartersLightAndTheLastTurnFinishes)
{
    std::array<int32_t, 16> identity;
    for (int s = 0; s < 16; ++s)
        identity[size_t(s)] = s;
    // Earth and water exchange one tile: air and fire stay complete.
    auto exchanged = identity;
    std::swap(exchanged[2], exchanged[10]);
    ElementsBarrierModel model = Playing();
    ASSERT_TRUE(model.Restore(Play, 0.0f, 0, 0.0f, exchanged));
    model.Refresh(ClickControl(2), false); // the air amulet
    FinishTurn(model);
    EXPECT_EQ(model.phase, Play);
    EXPECT_EQ(std::count(model.sounds.begin(), model.sounds.end(), kSoundElementComplete), 1);
    EXPECT_EQ(model.elementGlow, (std::array<float, 4>{0, 1, 0, 1}));

    // One whirligig turn short of the solution.
    auto oneShort = identity;
    oneShort[5] = 9;
    oneShort[9] = 10;
    oneShort[10] = 6;
    oneShort[6] = 5;
    ASSERT_TRUE(model.Restore(Play, 0.0f, 0, 0.0f, oneShort));
    model.Refresh(ClickControl(4), false);
    FinishTurn(model);
    EXPECT_EQ(model.phase, Finish);
    EXPECT_EQ(model.slots, identity);
    EXPECT_EQ(model.elementGlow, (std::array<float, 4>{1, 1, 1, 1}));
    // The whirligig lit under the pointer that turned it last: with the
    // pointer still on it, its looks fade out on the finished barrier.
    model.controls[4].over = 1.0f;
    model.controls[4].held = 1.0f;
    ElementsInput stillOver = ClickControl(4);
    stillOver.mousePressed = false;
    stillOver.frameTime = 0.01f;
    EXPECT_TRUE(model.Refresh(stillOver, false));
    EXPECT_EQ(model.whirligigDone, 1.0f);
    stillOver.frameTime = 0.5f;
    EXPECT_FALSE(model.Refresh(stillOver, true));
    EXPECT_EQ(model.controls[4].over, 0.0f);
    EXPECT_EQ(model.controls[4].held, 0.0f);
}

TEST(ElementsBarrier, SkipSlidesEveryTileHomeWithinThreeQuarters)
{
    ElementsBarrierModel model = Playing();
    model.Complete(true);
    float time = 0.0f;
    bool completed = false;
    for (int frame = 0; frame < 100 && !completed; ++frame) {
        completed = model.Refresh(Amulets(1.0f / 60.0f), false);
        time += 1.0f / 60.0f;
    }
    EXPECT_TRUE(completed);
    EXPECT_LE(time, 0.8f);
    EXPECT_TRUE(std::all_of(model.offsets.begin(), model.offsets.end(),
                            [](const VelkorEngine::Vector2& o) { return o.x == 0.0f && o.y == 0.0f; }));
    // Every tile glows during the slide.
    EXPECT_TRUE(std::all_of(model.glowAlpha.begin(), model.glowAlpha.end(), [](float a) { return a > 0.0f; }));
    // The tiles stand home, and the arrangement says so: a barrier reopened
    // from this state shows the solved board, glowing on.
    for (int s = 0; s < kTileCount; ++s)
        EXPECT_EQ(model.slots[size_t(s)], s);
    // Its four quarters are complete and light, without the sound of play.
    EXPECT_EQ(model.elementGlow, (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_EQ(std::count(model.sounds.begin(), model.sounds.end(), kSoundElementComplete), 0);
    model.Refresh(Amulets(1.0f), true);
    EXPECT_TRUE(std::all_of(model.glowAlpha.begin(), model.glowAlpha.end(), [](float a) { return a == 1.0f; }));
}

// A barrier reopened over a close-up played afresh (its tiles at home)
// stands as its state says: the saved arrangement, and a turn under way
// where its steps had carried the four tiles.
TEST(ElementsBarrier, ReopenedTilesStandWhereTheStateHasThem)
{
    for (const float turned : {0.0f, 0.2f}) {
        ElementsBarrierModel played = Playing();
        played.Refresh(ClickControl(4), false);
        for (float t = 0.0f; t < turned - 1e-4f; t += 0.05f)
            played.Refresh(Amulets(0.05f), false);
        if (turned == 0.0f)
            FinishTurn(played);
        std::vector<uint8_t> bytes;
        TheGame::MiniGameCommon::StateWriter writer(bytes);
        played.WriteState(writer);

        ElementsBarrierModel reopened;
        TheGame::MiniGameCommon::StateReader reader(bytes);
        reopened.ReadState(reader);
        reopened.PlaceTilesBySlots();
        for (int t = 0; t < kTileCount; ++t) {
            EXPECT_NEAR(reopened.offsets[size_t(t)].x, played.offsets[size_t(t)].x, 0.01f) << turned << " " << t;
            EXPECT_NEAR(reopened.offsets[size_t(t)].y, played.offsets[size_t(t)].y, 0.01f) << turned << " " << t;
        }
        EXPECT_EQ(reopened.phase, turned == 0.0f ? Play : Turning);
    }
}

TEST(ElementsBarrier, StateSoftResetAndDamagedArrangements)
{
    ElementsBarrierModel model = Playing();
    model.Refresh(ClickControl(1), false);
    model.Refresh(Amulets(0.1f), false);
    const auto bytes = mg2test::SaveBytes(model);
    ASSERT_EQ(bytes.size(), 80u);
    ElementsBarrierModel copy;
    mg2test::LoadBytes(copy, bytes);
    EXPECT_EQ(copy.phase, Turning);
    EXPECT_EQ(copy.block, 10);
    EXPECT_FLOAT_EQ(copy.turnTime, model.turnTime);
    EXPECT_FLOAT_EQ(copy.bow, model.bow);
    EXPECT_EQ(copy.slots, model.slots);

    auto repeated = bytes;
    mg2test::PutInt32(repeated, 16, 3);
    mg2test::PutInt32(repeated, 20, 3);
    auto outOfRange = bytes;
    mg2test::PutInt32(outOfRange, 16, 16);
    auto badPhase = bytes;
    mg2test::PutInt32(badPhase, 0, 3);
    for (const auto& damaged : {repeated, outOfRange, badPhase}) {
        ElementsBarrierModel fresh;
        EXPECT_THROW(mg2test::LoadBytes(fresh, damaged), TheGame::MiniGameCommon::StateReadError);
    }

    model.logs.clear();
    model.SoftReset();
    EXPECT_EQ(model.logs, std::vector<std::string>{"Reset ElementsBarrier Minigame"});
    EXPECT_EQ(model.phase, WaitingForAmulets);
    EXPECT_FALSE(model.active);
    EXPECT_EQ(model.slots, kStartArrangement);
    for (int s = 0; s < 16; ++s) {
        const auto expected = SlotOffset(s, kStartArrangement[size_t(s)]);
        EXPECT_FLOAT_EQ(model.offsets[size_t(kStartArrangement[size_t(s)])].x, expected.x);
        EXPECT_FLOAT_EQ(model.offsets[size_t(kStartArrangement[size_t(s)])].y, expected.y);
    }
}

} // namespace
