// Placement, waiting and animation rules of the item list, apart from the
// scene that shows it.
#include "game/play/hud/GroupsDisplayList.h"

#include <gtest/gtest.h>

namespace {

using TheGame::AssignTitles;
using TheGame::TitleLayout;

// Indices from `from` up to but not including `to`: Range(0, 12) gives 0 to 11, and equal bounds
// give an empty list.
std::vector<std::size_t> Range(std::size_t from, std::size_t to)
{
    std::vector<std::size_t> out;
    for (std::size_t i = from; i < to; ++i)
        out.push_back(i);
    return out;
}

TEST(ItemListTest, AssignmentOfVisibleWaitingAndFinishedTitles)
{
    std::vector<bool> fourteen(14, false);
    fourteen[3] = true; // one complete group
    // The three lists hold group indices in ascending order, and each group lands in exactly one
    // of them. Without silhouettes a complete group gives up its place only when the groups exceed
    // the capacity: with 14 groups and group 3 complete, group 12 moves into view and only 13
    // waits. With silhouettes it is finished even when there is room.
    struct Case {
        const char* what;
        bool silhouettes;
        std::vector<bool> complete;
        uint32_t capacity;
        std::vector<std::size_t> visible, waiting, finished;
    };
    // clang-format off
    const Case cases[] = {
        {"14 open groups, capacity 12: two wait", false, std::vector<bool>(14, false), 12, Range(0, 12), {12, 13}, {}},
        {"a complete group leaves room for a waiting one", false, fourteen, 12,
         {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {13}, {3}},
        {"all fit: the complete group stays on show", false, {false, true, false}, 3, {0, 1, 2}, {}, {}},
        {"silhouettes: a complete group is finished at once", true, {false, true, false}, 3, {0, 2}, {}, {1}},
        {"silhouettes over capacity wait", true, {false, false, false}, 2, {0, 1}, {2}, {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto out = AssignTitles(c.silhouettes, c.complete, c.capacity);
        EXPECT_EQ(out.visible, c.visible);
        EXPECT_EQ(out.waiting, c.waiting);
        EXPECT_EQ(out.finished, c.finished);
    }
}

TEST(ItemListTest, PlacesAndColumnSpacingIncludingOneOrNoColumn)
{
    TitleLayout layout;
    layout.titleWidth = 64.0f;
    layout.titleHeight = 20.0f;
    layout.areaWidth = 400.0f;
    struct Case {
        uint32_t columns;
        float spacing;
    };
    // The width left over is shared between the gaps, one fewer than the columns: (400 - 4 * 64) /
    // 3 = 48. One column or none has no gap, and the spacing must be 0 there, not a division by
    // zero.
    for (const Case& c : {Case{4, (400.0f - 256.0f) / 3.0f}, Case{2, 272.0f}, Case{1, 0.0f}, Case{0, 0.0f}}) {
        layout.columns = c.columns;
        EXPECT_FLOAT_EQ(layout.ColumnSpacing(), c.spacing) << c.columns;
        EXPECT_FLOAT_EQ(layout.SilhouettePlace(2).x, 2.0f * (64.0f + c.spacing)) << c.columns;
    }
    layout.columns = 4;
    // Text titles fill row by row without spacing: index 5 in four columns is row 1, column 1, so
    // (64, 20).
    EXPECT_FLOAT_EQ(layout.TextPlace(5).x, 64.0f);
    EXPECT_FLOAT_EQ(layout.TextPlace(5).y, 20.0f);
    layout.columns = 0; // no column counts as one: a single column of titles
    EXPECT_FLOAT_EQ(layout.TextPlace(2).x, 0.0f);
    EXPECT_FLOAT_EQ(layout.TextPlace(2).y, 40.0f);
}

TEST(ItemListTest, CompactionSlidesAt150UnitsAndLandsExactly)
{
    float x = 200.0f;
    int frames = 0;
    // The exact comparison works only because the last step is cut short at the slot. 28 full
    // steps cover 70 of the 72 units and the 29th covers the remaining 2.
    while (x != 128.0f && frames < 1000) {
        x = TheGame::CompactionStep(x, 128.0f, 1.0f / 60.0f);
        ++frames;
    }
    EXPECT_EQ(x, 128.0f);
    EXPECT_EQ(frames, 29);                                            // 72 units at 2.5 units a frame
    EXPECT_EQ(TheGame::CompactionStep(100.0f, 128.0f, 0.1f), 100.0f); // left of its slot: stays
}

TEST(ItemListTest, FoundAnimationRunsItsPhasesToGreyOrRest)
{
    struct Case {
        bool noItemLeft;
        int32_t endState;
        float endAlpha;
    };
    // With no item left the title ends in state 6, greyed to alpha 0.4; otherwise it returns to
    // state 0 at full alpha.
    for (const Case& c : {Case{true, 6, 0.4f}, Case{false, 0, 1.0f}}) {
        int32_t state = 2;
        float t = 0.0f;
        bool ended = false;
        int phases = 0;
        float seconds = 0.0f;
        float peak = 1.0f;
        TheGame::TitleFrame frame;
        while ((state != c.endState || phases == 0) && seconds < 10.0f) {
            // The state and its phase time t are carried from call to call and changed in place.
            // The ended flag is true only on a frame that completes a phase, so adding it up
            // counts the phases.
            frame = TheGame::AdvanceTitleState(state, t, 0.01f, 1.0f, c.noItemLeft, ended);
            peak = std::max(peak, frame.scale);
            phases += ended ? 1 : 0;
            seconds += 0.01f;
        }
        EXPECT_EQ(state, c.endState);
        EXPECT_EQ(phases, 4);
        EXPECT_NEAR(seconds, 4.0f / 1.7f, 0.05f); // four phases of 1 / 1.7 s
        EXPECT_NEAR(peak, 1.3f, 0.01f);
        // One more frame in the end state shows that it starts no new phase and keeps its alpha.
        frame = TheGame::AdvanceTitleState(state, t, 0.01f, 1.0f, c.noItemLeft, ended);
        EXPECT_FALSE(ended); // the end states rest
        EXPECT_FLOAT_EQ(frame.alpha, c.endAlpha);
    }
}

} // namespace
