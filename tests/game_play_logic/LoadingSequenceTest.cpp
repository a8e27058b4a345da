/*
 * Drives TheGame::LoadingSequence through scripted callbacks, with no real scene or clock, and
 * checks how its stages are split over repeated LoadLocation calls. The fixture's callbacks write
 * what runs into a shared list and counters, and answer the budget and subscreen questions from
 * plain fields that a test sets. Each test then calls LoadLocation until it returns true, or a
 * fixed number of times, and compares the record with the expected order.
 */
#include "game/play/logic/LoadingSequence.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A recording of the stages a loading sequence runs.
struct Fixture {
    int32_t subscreens = 0;
    int32_t inventorySubscreens = 0;
    bool spent = false; // the budget answer
    std::vector<int32_t> stages;
    int32_t managersMade = 0;
    int32_t statesApplied = 0;

    // The callbacks capture this, so the fixture must outlive the returned sequence and stay where
    // it is. Fields changed after Make still take effect, because the callbacks read them when
    // called.
    TheGame::LoadingSequence Make()
    {
        TheGame::LoadingSequence::Steps steps;
        steps.runStage = [this](int32_t n) { stages.push_back(n); };
        steps.makeSubscreenManagers = [this] { ++managersMade; };
        // Stage 3 is expected to arrive here and not through runStage, so it records its own 3 to
        // keep the order in stages complete.
        steps.applySubscreenStates = [this] {
            ++statesApplied;
            stages.push_back(3);
        };
        steps.subscreenCount = [this] { return subscreens; };
        steps.inventorySubscreenCount = [this] { return inventorySubscreens; };
        steps.restartClock = [] {};
        steps.budgetSpent = [this] { return spent; };
        return TheGame::LoadingSequence(std::move(steps));
    }
};

TEST(LoadingSequence, HugeBudgetRunsAllWorkInOneCallThenThreeEmptyCalls)
{
    Fixture f;
    auto loading = f.Make();
    EXPECT_FALSE(loading.LoadLocation());
    EXPECT_EQ(f.stages, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_FALSE(loading.LoadLocation());
    EXPECT_FALSE(loading.LoadLocation());
    // Three false answers are not enough: Loaded turns true only with the fourth call, the one
    // that returns true.
    EXPECT_FALSE(loading.Loaded());
    EXPECT_TRUE(loading.LoadLocation());
    EXPECT_TRUE(loading.Loaded());
    EXPECT_EQ(loading.Stage(), TheGame::LoadingSequence::Done);
    EXPECT_EQ(f.stages.size(), 8u);
    EXPECT_EQ(f.managersMade, 1);
}

TEST(LoadingSequence, StageThreePacesSubscreens)
{
    // With both kinds present the expected calls are their sum less one, as in 2 + 3 - 1 = 4. With
    // one kind it is that count, and 0/0 still takes one call.
    struct Row {
        int32_t subscreens, inventorySubscreens, calls;
    } rows[] = {{0, 0, 1}, {2, 3, 4}, {1, 1, 1}, {3, 0, 3}, {0, 2, 2}, {5, 5, 9}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.subscreens << "/" << row.inventorySubscreens);
        Fixture f;
        f.subscreens = row.subscreens;
        f.inventorySubscreens = row.inventorySubscreens;
        auto loading = f.Make();
        int32_t calls = 0;
        while (!loading.LoadLocation())
            ++calls;
        // Every call in stage 3 applies the saved states once; the managers
        // are made once; loading ends three empty calls after stage 7.
        EXPECT_EQ(f.statesApplied, row.calls);
        EXPECT_EQ(f.managersMade, 1);
        // The last stage 3 call also runs stages 4 to 7, hence the - 1. For 2/3 this gives 4 - 1 +
        // 3 = 6 false answers.
        EXPECT_EQ(calls, row.calls - 1 + 3);
        EXPECT_EQ(loading.SubscreensPaced(), row.subscreens);
        EXPECT_EQ(loading.InventorySubscreensPaced(), row.inventorySubscreens);
    }
}

TEST(LoadingSequence, SpentBudgetStopsAfterOneStageAndStillCompletes)
{
    Fixture f;
    f.spent = true; // a budget spent at once, or switched off
    auto loading = f.Make();
    std::vector<size_t> perCall;
    int32_t calls = 0;
    while (!loading.LoadLocation()) {
        perCall.push_back(f.stages.size());
        // Ends the test if loading makes no progress; ten false answers are expected.
        ASSERT_LT(++calls, 100);
    }
    // One stage per call: 0..7, then 8, 9 and 10 empty.
    EXPECT_EQ(f.stages, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    // Only false answers are recorded, so the eleventh call, which returns true, adds no entry.
    EXPECT_EQ(perCall, (std::vector<size_t>{1, 2, 3, 4, 5, 6, 7, 8, 8, 8}));
    EXPECT_TRUE(loading.LoadLocation()); // later calls stay complete
}

TEST(LoadingSequence, BudgetSpentMidwayKeepsTheNextStage)
{
    // The budget runs out once stage 4 ran: the next call resumes at 5.
    TheGame::LoadingSequence::Steps steps;
    std::vector<int32_t> ran;
    int32_t restarts = 0;
    steps.runStage = [&](int32_t n) { ran.push_back(n); };
    steps.makeSubscreenManagers = [] {};
    steps.applySubscreenStates = [&] { ran.push_back(3); };
    steps.subscreenCount = [] { return 0; };
    steps.inventorySubscreenCount = [] { return 0; };
    steps.restartClock = [&] { ++restarts; };
    // The last entry is still 4 when the second call begins, so 5 is reached only if the budget is
    // asked after a stage has run. The empty check keeps back() off an empty vector.
    steps.budgetSpent = [&] { return !ran.empty() && ran.back() == 4; };
    TheGame::LoadingSequence loading(std::move(steps));
    EXPECT_FALSE(loading.LoadLocation());
    EXPECT_EQ(ran, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(loading.Stage(), 5);
    EXPECT_FALSE(loading.LoadLocation());
    EXPECT_EQ(ran, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_GT(restarts, 0);
}

} // namespace
