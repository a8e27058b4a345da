// A game of the sample's puzzle hall opened again shows, in the first frame
// it is drawn in, the board it was left with, whole: untouched, after a
// move or skipped, and reopened in the same visit, after leaving the hall
// or after a restart. It is running from that frame (offering its
// description and skip) when it is unsolved, and the frames after it show
// the same picture: nothing the state shows fades, slides or turns in. The
// frames are drawn with the pointer off the window, so that nothing is
// hovered.
#include "minigames_saved/HallGamesThroughTheManager.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using hallgames::DrawnHallGamesStack;

enum class Left { Untouched,
                  Moved,
                  Skipped };

const char* Name(Left left)
{
    switch (left) {
    case Left::Untouched: return "untouched";
    case Left::Moved: return "moved";
    default: return "skipped";
    }
}

// A game and the clicks of one move on it (points of the play area, y from
// the top), each left to play out.
struct HallGameMove {
    const char* name;
    std::vector<std::pair<float, float>> clicks;
};

const HallGameMove kGames[] = {
    // Chip 2 from the middle socket to the empty one above it.
    {"weapon_cabinet_minigame", {{552, 324}, {552, 102}}},
    // The middle chip turned once.
    {"tree_trunk", {{520, 330}}},
    // A bottom totem one place up its path.
    {"lighthouse_temple_gate", {{300, 612}, {400, 492}}},
    // Two tiles swapped, then a third chosen and left chosen.
    {"lighthouse_base_door", {{330, 200}, {450, 200}, {570, 440}}},
};

class FirstFrameHallGames : public DrawnHallGamesStack,
                            public testing::WithParamInterface<std::tuple<HallGameMove, Left>> {
protected:
    const char* GameName() const override { return std::get<0>(GetParam()).name; }

    // The game opened again: running from its first frame unless it is
    // solved, and drawn in that frame, the next and once settled as
    // `shown`. An empty `shown` takes the settled picture.
    void ExpectFirstFrameAs(goldenimage::Picture& shown, const std::string& when, bool solved)
    {
        QuestEngine::MiniGameBase* game = Open();
        ASSERT_NE(game, nullptr) << when;
        EXPECT_EQ(game->IsCompleted(), solved) << when;
        EXPECT_EQ(game->active, !solved) << when << ": description and skip from the first frame";
        const goldenimage::Picture first = Draw();
        Step(1);
        const goldenimage::Picture second = Draw();
        Step(hallgames::kSettleFrames);
        const goldenimage::Picture settled = Draw();
        if (shown.width == 0)
            shown = settled;
        ExpectSamePicture(shown, first, when + ", first frame");
        ExpectSamePicture(shown, second, when + ", second frame");
        ExpectSamePicture(shown, settled, when + ", settled");
    }
};

TEST_P(FirstFrameHallGames, ShowTheBoardAsLeftFromTheirFirstFrame)
{
    const auto& [game, left] = GetParam();
    const std::string name = game.name;
    ASSERT_NO_FATAL_FAILURE(NewRun(name));
    QuestEngine::MiniGameBase* running = Open();
    ASSERT_NE(running, nullptr);
    Step(30);
    if (left == Left::Moved) {
        for (const auto& [x, y] : game.clicks) {
            PointAt(x, y);
            Step(5);
            Click(x, y);
            Step(30);
        }
    } else if (left == Left::Skipped) {
        Skip(*running);
        for (int i = 0; i < 400 && !running->IsCompleted(); ++i)
            Step(1);
        ASSERT_TRUE(running->IsCompleted());
    }
    PointerOff();
    Step(hallgames::kSettleFrames);
    // Untouched or skipped, the board reopens as it was left. A move leaves
    // its piece chosen, and the choice is no part of the kept state: the
    // board reopens as the move left it with nothing chosen, the same by
    // every way back in.
    goldenimage::Picture shown;
    if (left != Left::Moved)
        shown = Draw();
    const bool solved = left == Left::Skipped;
    Close();

    ASSERT_NO_FATAL_FAILURE(ExpectFirstFrameAs(shown, "reopened in the same visit", solved));
    Close();
    ASSERT_NO_FATAL_FAILURE(NewVisit(name));
    ASSERT_NO_FATAL_FAILURE(ExpectFirstFrameAs(shown, "reopened after leaving the hall", solved));
    Close();
    SaveProfile();
    ASSERT_NO_FATAL_FAILURE(NewRun(name));
    ASSERT_NO_FATAL_FAILURE(ExpectFirstFrameAs(shown, "reopened after a restart", solved));
    EXPECT_TRUE(NothingWorseThanWarnings());
}

INSTANTIATE_TEST_SUITE_P(HallGames, FirstFrameHallGames,
                         testing::Combine(testing::ValuesIn(kGames),
                                          testing::Values(Left::Untouched, Left::Moved, Left::Skipped)),
                         [](const testing::TestParamInfo<std::tuple<HallGameMove, Left>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    Name(std::get<1>(info.param));
                         });

} // namespace
