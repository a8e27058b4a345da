// Every game of the sample's puzzle hall solved by play, through the pointer
// as a player solves it (the moves of the hall's pointer scenarios, on the
// play area), its ending let finish, then opened again: in the same visit
// (the close-up as the game left it) and after a restart (the state read
// back from the profile's folder), it shows what it showed when it was
// left. The frames compared are drawn with the pointer off the window, so
// that nothing is hovered. Through the play and its ending, nothing the
// game draws (a chosen piece, a hover, a glow, a lit path) strays off its
// board.
#include "minigames_saved/HallGamePlays.h"

#include "support/GoldenImage.h"
#include "support/HallCloseUpBoards.h"

#include "game/minigames/common/MiniGameBase.h"
#include "scene_tools/player/SceneScriptManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using hallgames::Play;

class PlayedHallGames : public hallgames::PlayingHallGames {};

TEST_P(PlayedHallGames, ReopenAsThePlayLeftThem)
{
    const Play& play = GetParam();
    ASSERT_NO_FATAL_FAILURE(SolveByPlay(play));
    const goldenimage::Picture solved = Draw();
    Close();

    ExpectReopenedAsLeft(solved, "played, reopened in the same visit", false);
    Close();
    SaveProfile();
    ASSERT_NO_FATAL_FAILURE(NewRun(play.name));
    ExpectReopenedAsLeft(solved, "played, reopened after a restart", false);
    EXPECT_TRUE(NothingWorseThanWarnings());
}

INSTANTIATE_TEST_SUITE_P(HallGames, PlayedHallGames, testing::ValuesIn(hallgames::kPlays),
                         [](const testing::TestParamInfo<Play>& info) { return std::string(info.param.name); });

} // namespace
