// Every game of the sample's puzzle hall run by the mini-game manager as the
// hall runs it: the close-up that hosts it is played, the manager opens the
// game when the host layer's window is enabled and keeps its state when it
// is disabled. A game solved (by its own completion, or by the skip as the
// game logic makes it) and opened again, in the same run from the state the
// manager kept, and in the next run from the state a profile save wrote,
// opens completed as it was (a skipped game stays skipped), offers neither
// its description nor the skip, and records nothing: no completion
// variable, no under-a-minute achievement, no separator line, nothing told
// to the hint system or the scripts.
#include "minigames_saved/HallGamesThroughTheManager.h"

#include "game/minigames/sub_drawer/SubDrawerGameplay.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

using hallgames::HallGamesThroughTheManager;

// Solved by the completion its play makes when the board is solved (the
// game's Complete without the skip, or the base completion for a game whose
// own Complete only starts the skip's ending), or by the skip. Solved by
// play, a board may reopen as its pieces stood: the saved flags, not the
// board, tell that it is solved.
class ReopenedHallGames : public HallGamesThroughTheManager,
                          public testing::WithParamInterface<std::tuple<const char*, bool>> {};

TEST_P(ReopenedHallGames, RecordNothingAndOfferNoSkip)
{
    const std::string name = std::get<0>(GetParam());
    const bool bySkip = std::get<1>(GetParam());
    ASSERT_NO_FATAL_FAILURE(NewRun(name));
    QuestEngine::MiniGameBase* game = Open();
    ASSERT_NE(game, nullptr);
    Step(8);
    log->ClearNewMessages();
    if (bySkip) {
        // As the game logic skips.
        *manager->skipped = "1";
        game->Complete(true);
    } else {
        game->Complete(false);
    }
    for (int i = 0; i < 400 && !game->IsCompleted(); ++i)
        Step(1);
    // A game whose own Complete only starts the skip's ending completes a
    // solved board through the base completion.
    if (!bySkip && !game->IsCompleted()) {
        game->QuestEngine::MiniGameBase::Complete(false);
        Step(1);
    }
    Step(40);
    ASSERT_TRUE(game->IsCompleted());
    EXPECT_EQ(told.count, 1);
    // Solved by play within the minute, the completion and the achievement
    // are recorded once; skipped, neither is.
    EXPECT_EQ(variables.GetVariable("_complete_mini_game-" + name), bySkip ? "" : "1");
    EXPECT_EQ(variables.GetVariable("_complete_mini_game_under_minute"), bySkip ? "" : "1");
    EXPECT_EQ(Separators(), bySkip ? 0 : 1);
    Close();

    {
        SCOPED_TRACE("reopened in the same run");
        ForgetRecords(name);
        ASSERT_NO_FATAL_FAILURE(ExpectReopenedQuietly(name, bySkip));
        Close();
    }
    SaveProfile();
    {
        SCOPED_TRACE("reopened in the next run");
        ASSERT_NO_FATAL_FAILURE(NewRun(name));
        ForgetRecords(name);
        ASSERT_NO_FATAL_FAILURE(ExpectReopenedQuietly(name, bySkip));
        Close();
        SaveProfile();
    }
    {
        SCOPED_TRACE("reopened in a third run");
        ASSERT_NO_FATAL_FAILURE(NewRun(name));
        ForgetRecords(name);
        ASSERT_NO_FATAL_FAILURE(ExpectReopenedQuietly(name, bySkip));
    }
    EXPECT_TRUE(NothingWorseThanWarnings());
}

INSTANTIATE_TEST_SUITE_P(HallGames, ReopenedHallGames,
                         testing::Combine(testing::ValuesIn(hallgames::kHallGameNames), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<const char*, bool>>& info) {
                             return std::string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "_skipped" : "_played");
                         });

// A solved drawer takes no move, but a saved state may still hold a solved
// mark beside a board out of its solution (set so here, on the model).
// Closed and opened again, in the same run and after a restart, it is
// still the solved game the player left: no description, no skip, nothing
// recorded, and brought to its solution again it completes no second time.
TEST_F(HallGamesThroughTheManager, ASolvedDrawerWithItsBoardOutOfItsSolutionReopensSolved)
{
    const std::string name = "toms_office_drawer_minigame";
    ASSERT_NO_FATAL_FAILURE(NewRun(name));
    auto* drawer = dynamic_cast<TheGame::SubDrawer::Gameplay*>(Open());
    ASSERT_NE(drawer, nullptr);
    Step(4);
    // The turns' end: every tile on its own place.
    for (int32_t p = 0; p < TheGame::SubDrawer::kTiles; ++p)
        drawer->model.board[size_t(p)] = p;
    Step(2);
    ASSERT_TRUE(drawer->IsCompleted());
    ASSERT_FALSE(drawer->WasCompletedBySkip());
    EXPECT_FALSE(drawer->active);
    EXPECT_EQ(Separators(), 1);
    // Its board set back out of its solution.
    drawer->model.board = TheGame::SubDrawer::kStartBoard;
    Step(2);
    EXPECT_TRUE(drawer->IsCompleted());
    EXPECT_FALSE(drawer->active);
    Close();

    for (bool nextRun : {false, true}) {
        SCOPED_TRACE(nextRun ? "after a restart" : "in the same run");
        if (nextRun) {
            SaveProfile();
            ASSERT_NO_FATAL_FAILURE(NewRun(name));
        }
        ForgetRecords(name);
        ASSERT_NO_FATAL_FAILURE(ExpectReopenedQuietly(name, false));
        drawer = dynamic_cast<TheGame::SubDrawer::Gameplay*>(manager->GetRunningGame());
        ASSERT_NE(drawer, nullptr);
        // The board it was left with.
        EXPECT_EQ(drawer->model.board, TheGame::SubDrawer::kStartBoard);
        // Solved again: nothing is recorded or told.
        for (int32_t p = 0; p < TheGame::SubDrawer::kTiles; ++p)
            drawer->model.board[size_t(p)] = p;
        Step(4);
        EXPECT_EQ(variables.GetVariable("_complete_mini_game-" + name), "");
        EXPECT_EQ(Separators(), 0);
        EXPECT_EQ(told.count, 0);
        drawer->model.board = TheGame::SubDrawer::kStartBoard;
        Step(1);
        Close();
    }
}

} // namespace
