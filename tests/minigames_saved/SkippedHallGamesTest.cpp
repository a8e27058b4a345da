// Every game of the sample's puzzle hall, finished by its skip and opened
// again, shows what the skip's ending left: in the same visit (the close-up
// as the game left it), after leaving the hall (the close-up played anew,
// the state kept in memory) and after a restart (the state read back from
// the profile's folder). The frames are drawn with the pointer off the
// window, so that nothing is hovered.
#include "minigames_saved/HallGamesThroughTheManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using hallgames::DrawnHallGamesStack;

class SkippedHallGames : public DrawnHallGamesStack, public testing::WithParamInterface<const char*> {
protected:
    const char* GameName() const override { return GetParam(); }
};

TEST_P(SkippedHallGames, ReopenAsTheSkipLeftThem)
{
    const std::string name = GetParam();
    ASSERT_NO_FATAL_FAILURE(SkipToTheEnd(name));
    const goldenimage::Picture skipped = Draw();
    Close();

    ExpectReopenedAsLeft(skipped, "reopened in the same visit", true);
    Close();
    ASSERT_NO_FATAL_FAILURE(NewVisit(name));
    ExpectReopenedAsLeft(skipped, "reopened after leaving the hall", true);
    Close();
    SaveProfile();
    ASSERT_NO_FATAL_FAILURE(NewRun(name));
    ExpectReopenedAsLeft(skipped, "reopened after a restart", true);
    EXPECT_TRUE(NothingWorseThanWarnings());
}

INSTANTIATE_TEST_SUITE_P(HallGames, SkippedHallGames, testing::ValuesIn(hallgames::kHallGameNames),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
