// Every game of the sample's puzzle hall, finished by its skip and opened
// again, shows what the skip's ending left: in the same visit (the close-up
// as the game left it), after leaving the hall (the close-up played anew,
// the state kept in memory) and after a restart (the state read back from
// the profile's folder). The frames are drawn with the pointer off the
// window, so that nothing is hovered.
#include "minigames_saved/HallGamesThroughTheManager.h"

#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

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

// The games that take moves once solved, by play or by skip alike: a
// control clicked (the move), then the one that undoes it, after which the
// close-up shows the skip's picture again, every piece still there.
struct LiveMove {
    const char* name;
    const char* control;
    const char* undo; // null: the move changes nothing once its look fades
    // The layers of the pieces, each fully shown once the move is made.
    std::vector<const char*> pieces;
};

void PrintTo(const LiveMove& move, std::ostream* out)
{
    *out << move.name;
}

const LiveMove kLiveMoves[] = {
    // Ring 0 turned one way and back.
    {"toms_office_drawer_minigame",
     "button_02",
     "button_01",
     {"pics/pic_00", "pics/pic_01", "pics/pic_02", "pics/pic_22", "pics/pic_10", "pics/pic_20", "pics/pic_21"}},
    // A push, which moves no chip standing on its finish.
    {"lighthouse_pump_lid", "button_01", nullptr, {}},
};

class SkippedLiveGames : public DrawnHallGamesStack, public testing::WithParamInterface<LiveMove> {
protected:
    const char* GameName() const override { return GetParam().name; }
};

TEST_P(SkippedLiveGames, TakeAMoveAndStayWhole)
{
    const LiveMove& move = GetParam();
    ASSERT_NO_FATAL_FAILURE(SkipToTheEnd(move.name));
    const goldenimage::Picture skipped = Draw();
    Close();
    for (bool restart : {false, true}) {
        const std::string when = restart ? "after a restart" : "in the same visit";
        if (restart) {
            SaveProfile();
            ASSERT_NO_FATAL_FAILURE(NewRun(move.name));
        }
        ASSERT_NE(Open(), nullptr);
        Step(10);
        // The pointer rests on the control first, so that what the click
        // changes is told from what the pointer's hover changes.
        float x = 0.0f, y = 0.0f;
        ASSERT_TRUE(LayerCentre(move.control, x, y)) << move.control;
        PointAt(x, y);
        Step(10);
        const goldenimage::Picture hovered = Draw();
        Click(x, y);
        EXPECT_NE(goldenimage::Compare(hovered, Draw()), "") << when << ": the click is taken";
        Step(30);
        for (const char* piece : move.pieces) {
            const SceneTools::SceneLayer* layer = player->FindLayer(piece);
            ASSERT_NE(layer, nullptr) << piece;
            EXPECT_EQ(layer->GetSprite()->GetAlpha(), 1.0f) << when << ": " << piece << " shows after the move";
        }
        if (move.undo != nullptr) {
            EXPECT_NE(goldenimage::Compare(skipped, Draw()), "") << when << ": the move is made";
            ASSERT_TRUE(LayerCentre(move.undo, x, y)) << move.undo;
            Click(x, y);
            Step(30);
        }
        PointerOff();
        Step(20);
        ExpectSamePicture(skipped, Draw(), "moved and moved back " + when);
        Close();
    }
    EXPECT_TRUE(NothingWorseThanWarnings());
}

INSTANTIATE_TEST_SUITE_P(HallGames, SkippedLiveGames, testing::ValuesIn(kLiveMoves),
                         [](const testing::TestParamInfo<LiveMove>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(HallGames, SkippedHallGames, testing::ValuesIn(hallgames::kHallGameNames),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
