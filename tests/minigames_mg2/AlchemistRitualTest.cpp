/*
 * Plays a game in which a moon slides over a walled grid, one hand-built input frame at a time. A
 * push moves the model's col and row to the end cell in the same Refresh, while moonPosition
 * follows over later frames, so the slide test checks the cell first and the picture after Settle.
 * The search for a winning path lets the model itself work out each slide, and the last test
 * covers the saved cell.
 */
#include "StateBytes.h"
#include "game/minigames/alchemist_ritual/AlchemistRitualModel.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

namespace {

using namespace TheGame::AlchemistRitual;

// A frame with the mouse held over one arrow, the cursor near the moon.
AlchemistInput Push(const AlchemistRitualModel& model, int direction, float dt = 0.0f)
{
    // The cursor is taken from moonPosition as it is now, so build the input anew for each push:
    // arrows are offered only near the moon. Directions are 0 up, 1 right, 2 down and 3 left, with
    // rows counted upwards.
    AlchemistInput input;
    input.frameTime = dt;
    input.mouseDown = true;
    input.cursor = {model.moonPosition.x + 128.0f, model.moonPosition.y + 128.0f};
    input.selectionUnderCursor[size_t(direction)] = true;
    return input;
}

// Lets a running move finish.
void Settle(AlchemistRitualModel& model)
{
    AlchemistInput idle;
    // Long enough to end any move in these tests, and with the mouse up, so no new push starts.
    idle.frameTime = 0.3f;
    model.Refresh(idle);
}

TEST(AlchemistRitual, SlidesStopAtWallsOrFallOffTheGrid)
{
    // For a fall, endCol and endRow are the start cell, since the model's cell goes there at once
    // and not to the edge.
    struct Case {
        int col, row, direction;
        int endCol, endRow;
        bool falls;
    };
    const Case cases[] = {
        {4, 4, 1, 10, 4, false}, // stops left of the "L" wall in row 4
        {4, 4, 0, 4, 7, false},  // stops under the wall below row 8
        {4, 4, 2, 4, 0, false},  // the bottom row's "L" stops it at row 0
        {4, 4, 3, 1, 4, false},  // the "|" left of column 1
        {14, 4, 1, 4, 4, true},  // no wall to the right edge: falls back to the start
    };
    for (const Case& c : cases) {
        AlchemistRitualModel model;
        ASSERT_TRUE(model.Restore(c.col, c.row));
        const VelkorEngine::Vector2 from = model.moonPosition;
        model.Refresh(Push(model, c.direction));
        EXPECT_EQ(model.col, c.endCol) << c.col << "," << c.row << " dir " << c.direction;
        EXPECT_EQ(model.row, c.endRow) << c.col << "," << c.row << " dir " << c.direction;
        EXPECT_EQ(model.falling, c.falls);
        EXPECT_EQ(model.sounds, std::vector<std::string>({kSoundClick}));
        if (c.falls) {
            // The moon fades out, then reappears at the start.
            EXPECT_GT(model.moveTo.x, from.x);
            // Only part of the fall: after 0.1 s the alpha has dropped, and Settle then runs the
            // move to its end.
            AlchemistInput frame;
            frame.frameTime = 0.1f;
            model.Refresh(frame);
            EXPECT_LT(model.moonAlpha, 1.0f);
            Settle(model);
            EXPECT_FALSE(model.falling);
            EXPECT_FLOAT_EQ(model.moonPosition.x, kStartX);
            EXPECT_FLOAT_EQ(model.moonPosition.y, kStartY);
        } else {
            Settle(model);
            EXPECT_NEAR(model.moonPosition.x, CellPosition(c.endCol, c.endRow).x, 0.01f);
            EXPECT_NEAR(model.moonPosition.y, CellPosition(c.endCol, c.endRow).y, 0.01f);
        }
    }
}

TEST(AlchemistRitual, ArrowsAreOfferedNearTheMoonWhereTheCellIsOpen)
{
    AlchemistRitualModel model;
    ASSERT_TRUE(model.Restore(11, 4)); // walls below (row 3) and on the left
    AlchemistInput near;
    near.cursor = {model.moonPosition.x + 128.0f, model.moonPosition.y + 100.0f};
    model.Refresh(near);
    EXPECT_TRUE(model.arrows[0].enabled);
    EXPECT_TRUE(model.arrows[1].enabled);
    EXPECT_FALSE(model.arrows[2].enabled);
    EXPECT_FALSE(model.arrows[3].enabled);
    AlchemistInput far;
    // moonPosition itself lies outside the area that counts as near; the cursors accepted in these
    // tests are offset by 128 across and 100 or 128 up.
    far.cursor = {model.moonPosition.x, model.moonPosition.y};
    model.Refresh(far);
    for (const Arrow& arrow : model.arrows)
        EXPECT_FALSE(arrow.enabled);
    // Holding the button repeats the move only once the previous one ended.
    AlchemistRitualModel start;
    start.Refresh(Push(start, 1, 0.0f));
    start.Refresh(Push(start, 1, 0.1f));
    EXPECT_EQ(start.sounds.size(), 1u);
    // 0.0 + 0.1 + 0.2 s brings the first move to its end, and this same frame already accepts the
    // next push.
    start.Refresh(Push(start, 3, 0.2f));
    EXPECT_EQ(start.sounds.size(), 2u);
}

TEST(AlchemistRitual, ScriptedSlidesReachTheGoalInTheClickFrame)
{
    // Breadth-first over cells to find the pushes, then play them.
    std::map<std::pair<int, int>, std::vector<int>> seen{{{kStartCol, kStartRow}, {}}};
    std::deque<std::pair<int, int>> queue{{kStartCol, kStartRow}};
    std::vector<int> path;
    bool found = false;
    while (!queue.empty() && !found) {
        const auto cell = queue.front();
        queue.pop_front();
        for (int direction = 0; direction < 4 && !found; ++direction) {
            // Refresh changes the model, so each direction starts from a fresh probe placed on the
            // cell.
            AlchemistRitualModel probe;
            probe.Restore(cell.first, cell.second);
            probe.Refresh(Push(probe, direction));
            const std::pair<int, int> next{probe.col, probe.row};
            // A blocked push stays on its cell and a fall lands on the start cell, both already
            // seen, so neither adds a path.
            if (seen.count(next))
                continue;
            seen[next] = seen[cell];
            seen[next].push_back(direction);
            if (next == std::make_pair(kGoalCol, kGoalRow)) {
                path = seen[next];
                found = true;
            }
            queue.push_back(next);
        }
    }
    ASSERT_TRUE(found);
    AlchemistRitualModel model;
    for (size_t i = 0; i < path.size(); ++i) {
        const bool done = model.Refresh(Push(model, path[i]));
        EXPECT_EQ(done, i + 1 == path.size());
        // Without this the next push would come while the slide still runs and would be ignored.
        Settle(model);
    }
}

TEST(AlchemistRitual, StateSoftResetAndBadCells)
{
    AlchemistRitualModel model;
    ASSERT_TRUE(model.Restore(7, 2));
    // Positions count from the start cell (4, 4) at (312, 238): column 7 is three steps right,
    // 439.8, and row 2 is two steps down, 141.4.
    EXPECT_FLOAT_EQ(model.moonPosition.x, 312.0f + 42.6f * 3.0f);
    EXPECT_FLOAT_EQ(model.moonPosition.y, 238.0f - 48.3f * 2.0f);
    const auto bytes = mg2test::SaveBytes(model);
    ASSERT_EQ(bytes.size(), 8u);
    AlchemistRitualModel copy;
    mg2test::LoadBytes(copy, bytes);
    EXPECT_EQ(copy.col, 7);
    EXPECT_EQ(copy.row, 2);
    copy.SoftReset();
    EXPECT_EQ(copy.col, kStartCol);
    EXPECT_EQ(copy.row, kStartRow);
    EXPECT_FLOAT_EQ(copy.moonPosition.x, kStartX);

    // One past column 14, one before column 0, and a row above the grid. The column is the first
    // int32 of the state and the row the second.
    for (const auto& bad : {std::pair{15, 0}, std::pair{-1, 3}, std::pair{0, 10}}) {
        std::vector<uint8_t> damaged(8);
        mg2test::PutInt32(damaged, 0, bad.first);
        mg2test::PutInt32(damaged, 4, bad.second);
        AlchemistRitualModel fresh;
        EXPECT_THROW(mg2test::LoadBytes(fresh, damaged), TheGame::MiniGameCommon::StateReadError);
        EXPECT_EQ(fresh.col, kStartCol);
    }
}

} // namespace
