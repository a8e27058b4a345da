// Every game of the sample's puzzle hall, finished by its skip and opened
// again, shows what the skip's ending left: in the same visit (the close-up
// as the game left it), after leaving the hall (the close-up played anew,
// the state kept in memory) and after a restart (the state read back from
// the profile's folder). The frames are drawn with the pointer off the
// window, so that nothing is hovered.
#include "minigames_saved/HallGamesThroughTheManager.h"

#include "support/GoldenImage.h"

#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

using hallgames::HallGamesThroughTheManager;

// Long enough for every skip's ending (the ant's walk to its nest, the
// longest, takes 42 steps of four frames) and every reopening's fades:
// twenty seconds at ten frames a second.
constexpr int kSettleFrames = 200;

class SkippedHallGamesStack : public HallGamesThroughTheManager {
protected:
    uint32_t FrameWidth() const override { return 512; }
    uint32_t FrameHeight() const override { return 384; }

    // The game skipped as the game logic skips it, played until its ending
    // is over.
    void SkipToTheEnd(const std::string& name)
    {
        ASSERT_NO_FATAL_FAILURE(NewRun(name));
        QuestEngine::MiniGameBase* game = Open();
        ASSERT_NE(game, nullptr);
        Step(8);
        *manager->skipped = "1";
        game->Complete(true);
        for (int i = 0; i < 400 && !game->IsCompleted(); ++i)
            Step(1);
        ASSERT_TRUE(game->IsCompleted());
        Step(kSettleFrames);
    }
    // The game opened again shows the skip's picture a second after it
    // opens (time for a fade-in of what the close-up shows afresh, not for
    // an ending played again) and still shows it once its fades are over.
    void ExpectReopenedAsSkipped(const goldenimage::Picture& skipped, const std::string& when)
    {
        QuestEngine::MiniGameBase* game = Open();
        ASSERT_NE(game, nullptr) << when;
        EXPECT_TRUE(game->IsCompleted()) << when;
        EXPECT_TRUE(game->WasCompletedBySkip()) << when;
        Step(10);
        ExpectSamePicture(skipped, Draw(), when + ", a second after opening");
        Step(kSettleFrames - 10);
        ExpectSamePicture(skipped, Draw(), when + ", twenty seconds after opening");
    }
    // Both frames are kept beside the scratch files when they differ.
    void ExpectSamePicture(const goldenimage::Picture& expected, const goldenimage::Picture& frame,
                           const std::string& when)
    {
        const std::string difference = goldenimage::Compare(expected, frame);
        EXPECT_EQ(difference, "") << when;
        if (difference.empty())
            return;
        const char* temporary = std::getenv("TMPDIR");
        const std::string folder = std::string(temporary ? temporary : "/tmp") + "/golden-frames/";
        std::filesystem::create_directories(folder);
        std::string file = std::string(GameName()) + " " + when;
        for (char& c : file)
            if (c == ' ' || c == ',')
                c = '_';
        goldenimage::WritePng(folder + file + "_expected.png", expected);
        goldenimage::WritePng(folder + file + ".png", frame);
    }
    // The game under test, which names the frames kept.
    virtual const char* GameName() const = 0;

    // The close-up played anew over the same play mode, as when the player
    // comes back to the hall.
    void NewVisit(const std::string& name)
    {
        std::unique_ptr<QuestEngine::GameplayState> kept = std::move(gameplay);
        ASSERT_NO_FATAL_FAILURE(NewRun(name));
        manager.reset();
        gameplay = std::move(kept);
        manager = std::make_unique<QuestEngine::MiniGamesManager>(
            nullptr, keeper.get(), nullptr, nullptr, nullptr, &variables, &gameplay->miniGames, &told, &factory,
            hallgames::Find(*levels, name).entry->GetParent()->GetParent());
        manager->AddConfig(host, hallgames::ClickAreaLayer(*player, host), player.get(), name);
    }
};

class SkippedHallGames : public SkippedHallGamesStack, public testing::WithParamInterface<const char*> {
protected:
    const char* GameName() const override { return GetParam(); }
};

TEST_P(SkippedHallGames, ReopenAsTheSkipLeftThem)
{
    const std::string name = GetParam();
    ASSERT_NO_FATAL_FAILURE(SkipToTheEnd(name));
    const goldenimage::Picture skipped = Draw();
    Close();

    ExpectReopenedAsSkipped(skipped, "reopened in the same visit");
    Close();
    ASSERT_NO_FATAL_FAILURE(NewVisit(name));
    ExpectReopenedAsSkipped(skipped, "reopened after leaving the hall");
    Close();
    SaveProfile();
    ASSERT_NO_FATAL_FAILURE(NewRun(name));
    ExpectReopenedAsSkipped(skipped, "reopened after a restart");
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

class SkippedLiveGames : public SkippedHallGamesStack, public testing::WithParamInterface<LiveMove> {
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
