/*
 * Walks an ant through a text maze from its start to the nest, with keys and time fed in through
 * Refresh. A key press sets the cell to the end of the run at once, and position then catches up
 * at 0.3 s per cell, so tests that look at the position let the walk finish first. The maze's
 * traced route serves as the reference for the skip table, the scripted game and the automatic
 * walk. Completion comes back as a request, which the caller answers with Complete.
 */
#include "StateBytes.h"
#include "game/minigames/colony_of_ants/ColonyOfAntsModel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace TheGame::ColonyOfAntsMinigame;

AntsInput Keys(bool up, bool down, bool left, bool right, float dt = 0.0f)
{
    AntsInput input;
    input.frameTime = dt;
    input.keyUp = up;
    input.keyDown = down;
    input.keyLeft = left;
    input.keyRight = right;
    return input;
}

void Walk(ColonyOfAntsModel& model, float seconds)
{
    // No key is held, so a run under way finishes and no new one begins. The requests from Refresh
    // are dropped here.
    for (float t = 0.0f; t < seconds; t += 0.05f)
        model.Refresh(Keys(false, false, false, false, 0.05f), false);
}

TEST(ColonyOfAnts, PreparedMazeRouteAndSkipTable)
{
    const MazeText& maze = SharedMaze();
    EXPECT_EQ(&maze, &SharedMaze());
    EXPECT_EQ(maze.start, (std::array<int, 2>{14, 0}));
    ASSERT_EQ(maze.route.size(), 43u);
    EXPECT_EQ(maze.route.front(), maze.start);
    EXPECT_EQ(maze.route.back(), (std::array<int, 2>{2, 0}));
    EXPECT_EQ(maze.Cell(2, 0), '*');
    for (const auto& row : maze.rows)
        EXPECT_EQ(row.size(), 29u);
    // The skip table walks the traced route cell by cell.
    ColonyOfAntsModel model;
    // The route holds the start and 42 further cells, so step 0 must lead to route[1] and the last
    // step to route[42]. SingleStep sets the cell at once, with no frames between.
    for (int step = 0; step < kSkipSteps; ++step) {
        model.SingleStep(kSkipTable[size_t(step)]);
        EXPECT_EQ(model.cell, maze.route[size_t(step + 1)]) << step;
    }
}

TEST(ColonyOfAnts, RunsStopAtWallsAndSideOpenings)
{
    ColonyOfAntsModel model;
    // The right edge of the text is a wall: only the walking sound.
    model.Refresh(Keys(false, false, false, true), false);
    EXPECT_EQ(model.cell, (std::array<int, 2>{14, 0}));
    EXPECT_FALSE(model.moving);
    EXPECT_EQ(model.sounds, std::vector<std::string>({kSoundWalkingLoop}));
    // The ant turns to face the wall although it cannot move.
    EXPECT_EQ(model.heading, 1);
    EXPECT_EQ(model.textureTurns.back(), (std::pair<int32_t, bool>{1, true}));

    // Up and left together choose up; the run stops at the first side
    // opening and lasts 0.3 s per cell.
    ColonyOfAntsModel up;
    up.Refresh(Keys(true, false, true, false), false);
    EXPECT_EQ(up.cell[0], 14);
    const int cells = up.cell[1];
    EXPECT_GT(cells, 0);
    EXPECT_FLOAT_EQ(up.walkDuration, 0.3f * float(cells));
    const auto& maze = SharedMaze();
    // Direction 2 is up and 3 is left. Column 14 is the right edge, so only the left side can
    // open: the run ends where it does or where the way up is shut, and the loop below checks that
    // no opening was passed.
    EXPECT_TRUE(maze.CanLeave(14, cells, 3) || !maze.CanLeave(14, cells, 2));
    for (int y = 1; y < cells; ++y)
        EXPECT_FALSE(maze.CanLeave(14, y, 3)) << y;
    Walk(up, 0.3f * float(cells) + 0.1f);
    EXPECT_FALSE(up.moving);
    EXPECT_FLOAT_EQ(up.position.x, CellCentre(up.cell).x);
    EXPECT_FLOAT_EQ(up.position.y, CellCentre(up.cell).y);
}

TEST(ColonyOfAnts, ScriptedRunsReachTheNestAndComplete)
{
    const auto& route = SharedMaze().route;
    ColonyOfAntsModel model;
    AntsRequest request = AntsRequest::None;
    // The guard keeps a run that makes no progress from looping forever.
    for (int guard = 0; guard < 60 && request == AntsRequest::None; ++guard) {
        const auto at = std::find(route.begin(), route.end(), model.cell);
        ASSERT_NE(at, route.end());
        // There is a next cell here because reaching the last one raises a request, which ends the
        // loop. A run may cover several cells, so the place on the route is looked up again each
        // time.
        const auto next = *(at + 1);
        const int dx = next[0] - model.cell[0], dy = next[1] - model.cell[1];
        request = model.Refresh(Keys(dy > 0, dy < 0, dx<0, dx> 0), false);
        // The request comes in the key frame, before the ant has walked the run, so the last walk
        // is left for the solved phase below.
        if (request == AntsRequest::None)
            Walk(model, 3.0f);
    }
    ASSERT_EQ(request, AntsRequest::CompleteGame);
    EXPECT_EQ(model.cell, route.back());
    EXPECT_FALSE(model.arrowsShown);
    EXPECT_FALSE(model.buttonsVisible);
    model.Complete(false);
    EXPECT_EQ(model.phase, Solved);
    // The run's walk still finishes in the solved phase.
    EXPECT_EQ(model.Refresh(Keys(false, false, false, false, 0.05f), true), AntsRequest::None);
    Walk(model, 3.0f);
    EXPECT_FALSE(model.moving);
}

TEST(ColonyOfAnts, SkipWalksTheFortyTwoStepsFromTheStart)
{
    ColonyOfAntsModel model;
    model.Refresh(Keys(true, false, false, false), false);
    // Skipping breaks off the run just begun and puts the ant back on the start cell.
    model.Complete(true);
    EXPECT_EQ(model.phase, SkipWalk);
    EXPECT_EQ(model.cell, SharedMaze().start);
    EXPECT_FALSE(model.arrowsShown);
    float time = 0.0f;
    while (model.phase == SkipWalk && time < 20.0f) {
        model.Refresh(Keys(false, false, false, false, 0.01f), true);
        time += 0.01f;
    }
    EXPECT_EQ(model.phase, SkipWalkDone);
    // The 42nd step starts after 41 walks of 0.3 s (each followed by the
    // frame that starts the next).
    EXPECT_GT(time, 41.0f * 0.3f);
    // With frames of 0.01 s the time lies between 12.3 and 13.53 s, which leaves up to 0.03 s per
    // step for the frames between walks.
    EXPECT_LT(time, 41.0f * 0.33f);
    EXPECT_TRUE(model.skippedVariableSet);
    EXPECT_EQ(model.cell, SharedMaze().route.back());
    // One sound from the key press before the skip, and one for each of the 42 steps.
    EXPECT_EQ(std::count(model.sounds.begin(), model.sounds.end(), kSoundWalkingLoop), 43);
}

TEST(ColonyOfAnts, FogFollowsTheAnt)
{
    ColonyOfAntsModel model;
    const auto p = model.position;
    // (a, b) is the corner of the clear window around the ant. Part 0 reaches 2 units past its
    // left edge but never ends before 140: a = 100 gives 140, a = 300 gives 302. Part 3 starts at
    // a + 206 or at 880, whichever is less; parts 1 and 2 do the same for y.
    const float a = p.x - 103.0f, b = p.y - 121.0f;
    EXPECT_FLOAT_EQ(model.fogWindow.x, a);
    EXPECT_FLOAT_EQ(model.fogParts[0].max.x, std::max(a + 2.0f, 140.0f));
    EXPECT_FLOAT_EQ(model.fogParts[1].max.y, std::max(b + 2.0f, 181.0f));
    EXPECT_FLOAT_EQ(model.fogParts[3].min.x, std::min(a + 206.0f, 880.0f));
    EXPECT_FLOAT_EQ(model.fogParts[2].min.y, std::min(b + 242.0f, 710.0f));
    EXPECT_FLOAT_EQ(model.buttons[Up].position.x, p.x + kButtonOffsets[Up].x - 588.0f);
    EXPECT_FLOAT_EQ(model.buttons[Down].position.y, p.y + kButtonOffsets[Down].y - 450.0f);
}

TEST(ColonyOfAnts, ArrowsStandApartOnTheirOwnSidesOfTheAnt)
{
    // Each 40 x 40 arrow must be clickable: no two overlap, none covers the
    // ant's centre, and each lies on the side it points to.
    constexpr float kSize = 40.0f;
    for (int a = 0; a < 4; ++a) {
        const auto& p = kButtonOffsets[size_t(a)];
        // Offsets are an arrow's lower-left corner measured from the ant's centre at (0, 0). This
        // test counts the borders as covered, while the overlap test below lets two arrows share
        // an edge.
        EXPECT_FALSE(p.x <= 0.0f && 0.0f <= p.x + kSize && p.y <= 0.0f && 0.0f <= p.y + kSize) << kButtonNames[a];
        for (int b = a + 1; b < 4; ++b) {
            const auto& q = kButtonOffsets[size_t(b)];
            const bool overlap = p.x < q.x + kSize && q.x < p.x + kSize && p.y < q.y + kSize && q.y < p.y + kSize;
            EXPECT_FALSE(overlap) << kButtonNames[a] << " and " << kButtonNames[b];
        }
    }
    EXPECT_LT(kButtonOffsets[Left].x + kSize, 0.0f);
    EXPECT_GT(kButtonOffsets[Right].x, 0.0f);
    EXPECT_GT(kButtonOffsets[Up].y, 0.0f);
    EXPECT_LT(kButtonOffsets[Down].y + kSize, 0.0f);
}

TEST(ColonyOfAnts, StateIsFiftyFourBytesAndRestoresStandingStill)
{
    ColonyOfAntsModel model;
    model.Refresh(Keys(true, false, false, false), false);
    // Saved 0.1 s into a run of at least 0.3 s. The cell is already the run's end, so the copy
    // stands there and the rest of the walk is dropped.
    model.Refresh(Keys(false, false, false, false, 0.1f), false);
    const auto bytes = mg2test::SaveBytes(model);
    ASSERT_EQ(bytes.size(), 54u);
    ColonyOfAntsModel copy;
    copy.textureTurns.clear();
    mg2test::LoadBytes(copy, bytes);
    EXPECT_EQ(copy.cell, model.cell);
    EXPECT_FALSE(copy.moving);
    EXPECT_FLOAT_EQ(copy.position.x, CellCentre(copy.cell).x);
    EXPECT_FLOAT_EQ(copy.position.y, CellCentre(copy.cell).y);
    EXPECT_EQ(copy.heading, 2);

    // A solved game restores with its buttons hidden.
    ColonyOfAntsModel solved;
    solved.Complete(false);
    ColonyOfAntsModel restored;
    mg2test::LoadBytes(restored, mg2test::SaveBytes(solved));
    EXPECT_EQ(restored.phase, Solved);
    EXPECT_FALSE(restored.buttonsVisible);
    // The flag is false, meaning the completion has not been recorded yet, so the restored game
    // asks for it.
    EXPECT_EQ(restored.Refresh(Keys(false, false, false, false), false), AntsRequest::CompleteBase);

    struct Damage {
        size_t offset;
        int32_t value;
    };
    // Each pair is a byte offset and a value refused there, written into otherwise good bytes so
    // that only this field can cause the error. Offset 50 is the last int32, as 50 + 4 = 54.
    for (const Damage d : {Damage{0, 15}, Damage{4, 9}, Damage{8, 4}, Damage{46, 43}, Damage{50, 0}}) {
        auto damaged = bytes;
        mg2test::PutInt32(damaged, d.offset, d.value);
        ColonyOfAntsModel fresh;
        EXPECT_THROW(mg2test::LoadBytes(fresh, damaged), TheGame::MiniGameCommon::StateReadError) << d.offset;
    }
}

} // namespace
