/*
 * Tests a loop puzzle whose lamps are the edges of a grid of 5 x 5 cells, some of which hold the
 * number of lamps wanted around them. Clicks go through Refresh, which switches a lamp, updates
 * the number pictures and looks for a closed loop; a loop that meets the numbers ends the level.
 * Phases run from the numbers appearing through play and the solved level to the next level or the
 * finish, and need frames of time in between. The last tests cover skipping and a state saved
 * during a skip.
 */
#include "StateBytes.h"
#include "game/minigames/circuit/CircuitModel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace TheGame::CircuitMinigame;

// Level 1: cell (0, 0) wants 4, solved by the loop of lamps 0, 5, 6, 11.
// Level 2: cell (2, 2) wants 4, solved by lamps 24, 29, 30, 35.
LevelSet TwoLevels()
{
    LevelSet set;
    set.childCount = 2;
    // A level is its number, its numbered cells with the wanted count last, and its solution
    // lamps. A skip lights the solution in the order listed here.
    set.levels.push_back({1, {{0, 0, 4}}, {0, 5, 6, 11}});
    set.levels.push_back({2, {{2, 2, 4}}, {24, 29, 30, 35}});
    return set;
}

VelkorEngine::Vector2 PointOn(int lamp)
{
    // Both offsets lie inside the hit zones that GeometryAndHitZones checks: (30, 15) on a
    // horizontal lamp and (15, 40) on a vertical one.
    const auto at = LampPosition(lamp);
    return IsHorizontal(lamp) ? VelkorEngine::Vector2{at.x + 30.0f, at.y + 15.0f}
                              : VelkorEngine::Vector2{at.x + 15.0f, at.y + 40.0f};
}

CircuitInput Click(VelkorEngine::Vector2 pointer)
{
    CircuitInput input;
    input.pressed = true;
    input.pointer = pointer;
    return input;
}

void Frames(CircuitModel& model, float seconds, bool completed = false)
{
    CircuitInput idle;
    idle.frameTime = 0.05f;
    // Far from the lamps, so passing time never touches one.
    idle.pointer = {-100.0f, -100.0f};
    for (float t = 0.0f; t < seconds; t += 0.05f)
        model.Refresh(idle, completed);
}

TEST(Circuit, GeometryAndHitZones)
{
    // Lamps are numbered in rows of eleven, five horizontal and then six vertical, and points in
    // rows of six. Lamp 54 is 4 * 11 + 5 + 5, the last vertical lamp of row 4, so it joins point 4
    // * 6 + 5 = 29 to point 35 below it.
    EXPECT_EQ(LampEnds(0), (std::array<int, 2>{0, 1}));
    EXPECT_EQ(LampEnds(5), (std::array<int, 2>{0, 6}));
    EXPECT_EQ(LampEnds(59), (std::array<int, 2>{34, 35}));
    EXPECT_EQ(LampEnds(54), (std::array<int, 2>{29, 35}));
    EXPECT_EQ(CellLamps(4, 4), (std::array<int, 4>{48, 53, 54, 59}));
    // These two count columns from 1 and rows the other way round from the lamp numbers, so row 5
    // gives lamp 0. Positions off the grid give -1.
    EXPECT_EQ(HorizontalLampIndex(1, 5), 0);
    EXPECT_EQ(VerticalLampIndex(6, 1), 54);
    EXPECT_EQ(HorizontalLampIndex(6, 0), -1);
    EXPECT_EQ(VerticalLampIndex(1, 0), -1);
    struct Hit {
        int lamp;
        float dx, dy;
        bool hits;
    };
    // clang-format off
    const Hit hits[] = {{0, 30, 15, true}, {0, 14, 15, false}, {0, 68.9f, 26.9f, true}, {0, 30, 27, false},
                        {5, 15, 40, true}, {5, 5, 40, false},  {5, 26, 76, true},       {5, 15, 18, false}};
    // clang-format on
    for (const Hit& h : hits) {
        const auto at = LampPosition(h.lamp);
        EXPECT_EQ(HitsLamp(h.lamp, {at.x + h.dx, at.y + h.dy}), h.hits) << h.lamp << " " << h.dx << "," << h.dy;
    }
}

TEST(Circuit, NumberPicturesFollowTheLitLamps)
{
    LevelSet set;
    set.childCount = 1;
    set.levels.push_back({1, {{0, 0, 3}, {4, 4, 0}}, {}});
    CircuitModel model(set);
    const std::string prefix = kMaterialPrefix;
    ASSERT_EQ(model.cells.size(), 2u);
    EXPECT_EQ(model.cells[0].material, prefix + "red_3");
    // A cell that wants 0 starts red even with no lamp lit; it turns green only when a switch
    // brings its count back to 0, as lamp 59 does below.
    EXPECT_EQ(model.cells[1].material, prefix + "red_0");
    const char* expected[] = {"red_2", "red_1", "green_0", "red_0"};
    const int lamps[] = {0, 5, 6, 11};
    for (int i = 0; i < 4; ++i) {
        // The picture shows what is still missing: 3 wanted less 1 lit is red_2, and the third
        // lamp gives green_0. The fourth makes it -1, which is shown as red_0.
        model.Switch(lamps[i], true);
        EXPECT_EQ(model.cells[0].material, prefix + expected[i]);
    }
    model.Switch(59, true);
    EXPECT_EQ(model.cells[1].material, prefix + "red_0");
    model.Switch(59, false);
    EXPECT_EQ(model.cells[1].material, prefix + "green_0");
    EXPECT_EQ(model.lamps[59].lightAlpha, 1.0f); // switching off flashes
}

TEST(Circuit, ClosingALoopPutsOutStrayLampsAndSolves)
{
    CircuitModel model(TwoLevels());
    // Clicks count only in the Play phase, so the numbers must finish appearing first.
    Frames(model, 0.6f);
    ASSERT_EQ(model.phase, Play);
    EXPECT_EQ(model.cells[0].alpha, 1.0f);
    // A click on no lamp does nothing.
    model.Refresh(Click({0.0f, 0.0f}), false);
    EXPECT_TRUE(model.sounds.empty());
    model.Refresh(Click(PointOn(40)), false);
    EXPECT_TRUE(model.lamps[40].lit);
    for (int lamp : {0, 5, 6})
        model.Refresh(Click(PointOn(lamp)), false);
    EXPECT_TRUE(model.lamps[40].lit);
    // Lamps 0, 6, 11 and 5 now join points 0, 1, 7, 6 and back to 0. Lamp 40 is no part of that
    // loop, so it goes out before the numbers are judged.
    model.Refresh(Click(PointOn(11)), false);
    EXPECT_FALSE(model.lamps[40].lit);
    EXPECT_EQ(model.lamps[40].lightAlpha, 1.0f);
    EXPECT_EQ(model.sounds.back(), kSoundComplete);
    EXPECT_EQ(model.phase, LevelSolved);
    // A level before the last one solved leaves the game unsolved.
    EXPECT_FALSE(model.Solved());
    EXPECT_TRUE(std::none_of(model.lamps.begin(), model.lamps.end(), [](const Lamp& l) { return l.lit; }));

    // The second level, then the finish with its variable.
    Frames(model, 0.6f);
    EXPECT_EQ(model.level, 2);
    // The new level starts with its own numbers appearing, which needs a second wait before clicks
    // count.
    Frames(model, 0.6f);
    for (int lamp : {24, 29, 30, 35})
        model.Refresh(Click(PointOn(lamp)), false);
    EXPECT_EQ(model.phase, LevelSolved);
    EXPECT_TRUE(model.Solved());
    Frames(model, 0.6f);
    EXPECT_EQ(model.level, 0);
    EXPECT_EQ(model.phase, Finish);
    EXPECT_TRUE(model.Solved());
    CircuitInput idle;
    EXPECT_TRUE(model.Refresh(idle, false));
    EXPECT_TRUE(model.completeVariableSet);
    EXPECT_FALSE(model.interactive);
    // The finish is reported only while the caller has not yet passed completed as true.
    EXPECT_FALSE(model.Refresh(idle, true));
}

TEST(Circuit, LoopThatMissesTheNumbersPlaysContourAndKeepsTheClickedLamp)
{
    LevelSet set;
    set.childCount = 1;
    set.levels.push_back({1, {{0, 0, 3}}, {}});
    CircuitModel model(set);
    Frames(model, 0.6f);
    for (int lamp : {0, 5, 6})
        model.Refresh(Click(PointOn(lamp)), false);
    // The loop closes with four lamps around a cell that wants three, so the level stays open.
    model.Refresh(Click(PointOn(11)), false);
    EXPECT_EQ(model.sounds.back(), kSoundContour);
    EXPECT_EQ(model.phase, Play);
    EXPECT_TRUE(model.lamps[11].lit);
    EXPECT_EQ(model.cells[0].remaining, -1);
    // A lamp that hangs off the loop is put out by the loop test and lit
    // again, being the clicked one.
    model.Refresh(Click(PointOn(16)), false);
    // Lamp 16 joins points 6 and 12: it touches the loop at 6 and hangs free at 12.
    EXPECT_TRUE(model.lamps[16].lit);
    EXPECT_EQ(model.sounds.back(), kSoundContour);
    // Only the first hit lamp switches per click.
    const size_t before = model.sounds.size();
    model.Refresh(Click(PointOn(48)), false);
    EXPECT_EQ(model.sounds.size(), before + 1);
}

TEST(Circuit, SkipLightsTheSolutionLampByLamp)
{
    CircuitModel model(TwoLevels());
    Frames(model, 0.6f);
    model.Refresh(Click(PointOn(40)), false);
    model.Complete(true);
    EXPECT_EQ(model.phase, Skip);
    EXPECT_FALSE(model.lamps[40].lit);
    const int order[] = {0, 5, 6, 11};
    CircuitInput step;
    step.frameTime = 0.34f;
    // Each step of 0.34 s is long enough for exactly one more lamp. The fifth step finds none left
    // and moves to Finish, and the sixth reports the end; level 2 is not played.
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(model.Refresh(step, false));
        EXPECT_TRUE(model.lamps[size_t(order[i])].lit) << i;
        EXPECT_EQ(model.phase, Skip);
    }
    model.Refresh(step, false);
    EXPECT_EQ(model.phase, Finish);
    EXPECT_TRUE(model.Refresh(step, false));
}

TEST(Circuit, StateIsSixtyEightBytesAndResumesASkip)
{
    CircuitModel model(TwoLevels());
    model.Complete(true);
    CircuitInput step;
    step.frameTime = 0.34f;
    model.Refresh(step, false);
    const auto bytes = mg2test::SaveBytes(model);
    ASSERT_EQ(bytes.size(), 68u);
    CircuitModel copy(TwoLevels());
    mg2test::LoadBytes(copy, bytes);
    EXPECT_EQ(copy.phase, Skip);
    EXPECT_EQ(copy.skipStep, 1);
    EXPECT_TRUE(copy.lamps[0].lit);
    // The missing count follows the restored lamps: 4 wanted less the one lit.
    EXPECT_EQ(copy.cells[0].remaining, 3);
    copy.Refresh(step, false);
    EXPECT_TRUE(copy.lamps[5].lit);

    auto badPhase = bytes;
    mg2test::PutInt32(badPhase, 0, 7);
    CircuitModel fresh(TwoLevels());
    EXPECT_THROW(mg2test::LoadBytes(fresh, badPhase), TheGame::MiniGameCommon::StateReadError);

    // The reset also ends the running skip, and puts skipStep back to 1, not 0.
    copy.SoftReset();
    EXPECT_EQ(copy.phase, NumbersAppear);
    EXPECT_EQ(copy.skipStep, 1);
    EXPECT_EQ(copy.level, 1);
    EXPECT_FALSE(copy.lamps[0].lit);
}

} // namespace
