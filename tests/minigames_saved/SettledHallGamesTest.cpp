// A game of the sample's puzzle hall is settled in the frame its end is
// decided. Skipped, its ending is only a picture being played: cut at its
// first frame, its middle or its last frame, by closing the close-up or by
// ending the program, the game is marked solved at once and reopens as the
// finished ending leaves it, its skip spent once, nothing recorded twice.
// And a game opened and closed before it is solved reopens whole: it offers
// its description and its skip again, and takes a move.
#include "minigames_saved/HallGamesThroughTheManager.h"

#include "game/minigames/common/MiniGameBase.h"
#include "game/minigames/common/MiniGameState.h"

#include "engine/core/TimerManager.h"
#include "engine/input/Controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using hallgames::HallGamesThroughTheManager;
using hallgames::DrawnHallGamesStack;

enum class WayOut { CloseTheCloseUp,
                    EndTheProgram };

const char* Name(WayOut way)
{
    return way == WayOut::CloseTheCloseUp ? "closed" : "ended";
}

class SettledHallGames : public DrawnHallGamesStack,
                         public testing::WithParamInterface<std::tuple<const char*, WayOut>> {
protected:

    const char* GameName() const override { return std::get<0>(GetParam()); }

    // The game left by `way`: its close-up closed, or the program ended
    // (the closing save closes the game, then writes the play mode) and
    // started again, its first frame drawn before the close-up opens.
    void LeaveBy(WayOut way, const std::string& name)
    {
        if (way == WayOut::CloseTheCloseUp) {
            Close();
            return;
        }
        manager->CloseRunningGame();
        afterClosing();
        SaveProfile();
        ASSERT_NO_FATAL_FAILURE(NewRun(name));
        Draw();
    }

    // The skip's ending let finish and the game left by `way`: the frames
    // the ending takes until the picture stands still (measured frame by
    // frame), and what the game shows when it is opened again, a second and
    // twenty seconds after opening.
    void FinishedEnding(const std::string& name, WayOut way, int& frames, goldenimage::Picture& second,
                        goldenimage::Picture& later)
    {
        ASSERT_NO_FATAL_FAILURE(NewRun(name));
        QuestEngine::MiniGameBase* game = Open();
        ASSERT_NE(game, nullptr);
        Step(8);
        Skip(*game);
        goldenimage::Picture previous = Draw();
        frames = 0;
        int still = 0;
        for (int frame = 1; frame <= 400 && still < 30; ++frame) {
            Step(1);
            goldenimage::Picture picture = Draw();
            if (!hallgames::PicturesDiffer(previous, picture) && game->IsCompleted()) {
                ++still;
            } else {
                still = 0;
                frames = frame;
            }
            previous = std::move(picture);
        }
        ASSERT_TRUE(game->IsCompleted());
        Step(hallgames::kSettleFrames);
        EXPECT_EQ(told.count, 1);
        afterClosing = [] {};
        ASSERT_NO_FATAL_FAILURE(LeaveBy(way, name));
        ASSERT_NE(Open(), nullptr);
        Step(10);
        second = Draw();
        Step(hallgames::kSettleFrames - 10);
        later = Draw();
        Close();
    }

    // Checks made as the program ends, after the game is closed and before
    // the play mode is written.
    std::function<void()> afterClosing = [] {};

    // The saved state of the game, as the play mode holds it.
    const QuestEngine::MiniGameStateBase* Kept(const std::string& name) const
    {
        return gameplay ? gameplay->miniGames.FindState(name) : nullptr;
    }
};

TEST_P(SettledHallGames, ASkipCutShortReopensAsItsFinishedEnding)
{
    const std::string name = std::get<0>(GetParam());
    const WayOut way = std::get<1>(GetParam());
    int frames = 0;
    goldenimage::Picture second, later;
    ASSERT_NO_FATAL_FAILURE(FinishedEnding(name, way, frames, second, later));

    const std::pair<const char*, int> cuts[] = {
        {"at its first frame", 1}, {"in its middle", std::max(1, frames / 2)}, {"at its last frame", std::max(1, frames - 1)}};
    for (const auto& [where, frame] : cuts) {
        const std::string when = std::string("skip ") + Name(way) + " " + where + " (frame " +
                                 std::to_string(frame) + " of " + std::to_string(frames) + ")";
        SCOPED_TRACE(when);
        Forget(name);
        ASSERT_NO_FATAL_FAILURE(NewRun(name));
        QuestEngine::MiniGameBase* game = Open();
        ASSERT_NE(game, nullptr);
        Step(8);
        log->ClearNewMessages();
        Skip(*game);
        // The ending's frames drawn, as the game draws them.
        for (int i = 0; i < frame; ++i) {
            Step(1);
            Draw();
        }
        // Solved at once: told once, kept completed by the skip.
        auto solvedAtOnce = [this, &name] {
            EXPECT_EQ(told.count, 1);
            const QuestEngine::MiniGameStateBase* kept = Kept(name);
            ASSERT_NE(kept, nullptr);
            EXPECT_TRUE(kept->completed);
            EXPECT_TRUE(kept->completedBySkip);
        };
        afterClosing = solvedAtOnce;
        ASSERT_NO_FATAL_FAILURE(LeaveBy(way, name));
        if (way == WayOut::CloseTheCloseUp)
            solvedAtOnce();
        // Reopened: the finished ending's picture, no skip offered again and
        // nothing recorded or told a second time.
        QuestEngine::MiniGameBase* reopened = Open();
        ASSERT_NE(reopened, nullptr);
        EXPECT_TRUE(reopened->IsCompleted());
        EXPECT_TRUE(reopened->WasCompletedBySkip());
        EXPECT_FALSE(reopened->active);
        Step(10);
        ExpectSamePicture(second, Draw(), when + ", a second after opening");
        Step(hallgames::kSettleFrames - 10);
        ExpectSamePicture(later, Draw(), when + ", twenty seconds after opening");
        EXPECT_EQ(told.count, 1);
        EXPECT_EQ(variables.GetVariable("_complete_mini_game-" + name), "");
        EXPECT_EQ(variables.GetVariable("_complete_mini_game_under_minute"), "");
        EXPECT_EQ(Separators(), 0);
        Close();
    }
    EXPECT_TRUE(NothingWorseThanWarnings());
}

INSTANTIATE_TEST_SUITE_P(HallGames, SettledHallGames,
                         testing::Combine(testing::ValuesIn(hallgames::kHallGameNames),
                                          testing::Values(WayOut::CloseTheCloseUp, WayOut::EndTheProgram)),
                         [](const testing::TestParamInfo<std::tuple<const char*, WayOut>>& info) {
                             return std::string(std::get<0>(info.param)) + "_" + Name(std::get<1>(info.param));
                         });

// The ending played out when the game is left takes nothing of the frame it
// is left in: the button pressed and held in it, and the frame's length,
// are as they were, and the game is completed as its ending completes it.
TEST_F(HallGamesThroughTheManager, AnEndingPlayedOutKeepsTheFramesButtonsAndTime)
{
    const std::string name = "toms_office_drawer_minigame";
    ASSERT_NO_FATAL_FAILURE(NewRun(name));
    QuestEngine::MiniGameBase* game = Open();
    ASSERT_NE(game, nullptr);
    Step(8);
    *manager->skipped = "1";
    game->Complete(true);
    Step(1);
    VelkorEngine::Controls::instance->pressed["MOUSE1"] = true;
    VelkorEngine::Controls::instance->held["MOUSE1"] = true;
    manager->SettleRunningGame();
    EXPECT_TRUE(game->IsCompleted());
    EXPECT_TRUE(game->WasCompletedBySkip());
    EXPECT_EQ(told.count, 1);
    EXPECT_TRUE(VelkorEngine::Controls::instance->IsPressed("MOUSE1"));
    EXPECT_TRUE(VelkorEngine::Controls::instance->IsDown("MOUSE1"));
    EXPECT_FLOAT_EQ(timers->frameTime, 0.1f);
    VelkorEngine::Controls::instance->held["MOUSE1"] = false;
    // Settled once, it is not played out again.
    manager->CloseRunningGame();
    EXPECT_EQ(told.count, 1);
}

// Solved by play: the elements barrier's last turn put every tile home and
// it finishes a frame later. Left in that frame (its close-up closed, or the
// program ended), it is solved by play at once, recorded once, and reopens
// solved with nothing recorded again.
class HallGamesSolvedByPlay : public DrawnHallGamesStack {
protected:
    const char* GameName() const override { return "lighthouse_barrier"; }
};

TEST_F(HallGamesSolvedByPlay, ABarrierSolvedByPlayAndLeftBeforeItsFinishIsSolvedAtOnce)
{
    const std::string name = "lighthouse_barrier";
    for (const bool endTheProgram : {false, true}) {
        SCOPED_TRACE(endTheProgram ? "the program ended" : "the close-up closed");
        Forget(name);
        told.count = 0;
        ASSERT_NO_FATAL_FAILURE(NewRun(name));
        // Saved turning the air block, a frame from its end: the turn puts
        // tiles 0, 1, 4 and 5 on their own slots, the last ones away.
        auto saved = std::make_unique<TheGame::MiniGameCommon::MiniGameState>();
        TheGame::MiniGameCommon::StateWriter writer(saved->bytes);
        writer.WriteInt32(2);     // turning
        writer.WriteFloat(0.45f); // turn time
        writer.WriteInt32(0);     // the air block
        writer.WriteFloat(0.0f);  // bow
        for (int32_t slot = 0; slot < 16; ++slot) {
            const int32_t before[16] = {4, 0, 2, 3, 5, 1, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
            writer.WriteInt32(before[slot]);
        }
        gameplay->miniGames.states[name] = std::move(saved);
        QuestEngine::MiniGameBase* game = Open();
        ASSERT_NE(game, nullptr);
        ASSERT_FALSE(game->IsCompleted());
        // The turn ends: the barrier is solved and waits a frame to finish.
        for (int i = 0; i < 5 && !TheGame::MiniGameCommon::SkipWithheld(*game); ++i)
            Step(1);
        ASSERT_TRUE(TheGame::MiniGameCommon::SkipWithheld(*game));
        ASSERT_FALSE(game->IsCompleted());
        log->ClearNewMessages();
        if (endTheProgram)
            manager->CloseRunningGame();
        else
            Close();
        EXPECT_EQ(told.count, 1);
        EXPECT_EQ(variables.GetVariable("_complete_mini_game-" + name), "1");
        EXPECT_EQ(Separators(), 1);
        const QuestEngine::MiniGameStateBase* kept = gameplay->miniGames.FindState(name);
        ASSERT_NE(kept, nullptr);
        EXPECT_TRUE(kept->completed);
        EXPECT_FALSE(kept->completedBySkip);
        if (endTheProgram) {
            SaveProfile();
            ASSERT_NO_FATAL_FAILURE(NewRun(name));
        }
        ForgetRecords(name);
        ASSERT_NO_FATAL_FAILURE(ExpectReopenedQuietly(name, false));
        Close();
    }
}

// A first move of each game, as the player makes it: clicks at points of the
// play area (y from the top), the pointer resting on each first. The two
// games run by their close-up's own script (the lamp, the clock lock) take
// their clicks through the location, which this fixture does not run. For
// the games marked to search, a click is looked for over the play area; the
// treasury's move is a cap dragged along its chain.
struct FirstMove {
    const char* name;
    std::vector<std::pair<float, float>> clicks;
    // No clicks listed: a click is searched for over the play area.
    bool search = false;
    // Or a drag from the first point to the second.
    std::vector<std::pair<float, float>> drag = {};
};

void PrintTo(const FirstMove& move, std::ostream* out)
{
    *out << move.name;
}

const FirstMove kFirstMoves[] = {
    {"lighthouse_jigsaw", {{72, 316}, {469, 248}}},
    {"lighthouse_colour_map", {{332, 39}, {212, 606}}},
    {"lighthouse_alchemist_ritual", {{440, 345}}},
    {"lighthouse_bonfire", {}, true},
    {"lighthouse_circuit", {{512, 384}}},
    {"lighthouse_ants", {}, true},
    {"lighthouse_barrier", {{290, 516}}},
    {"treasury_minigame", {}, false, {{452, 512}, {562, 532}}},
    {"weapon_cabinet_minigame", {}, true},
    {"doors_minigame", {{662, 347}, {797, 337}}},
    {"hall_spiders", {{662, 347}, {797, 337}, {552, 332}}},
    {"toms_office_drawer_minigame", {{590, 446}}},
    {"tree_trunk", {{400, 330}}},
    {"lighthouse_lamp", {}},
    {"lighthouse_galley", {}, true},
    {"lighthouse_base_door", {{332, 204}}},
    {"lighthouse_platform_switcher", {{352, 368}, {400, 368}}},
    {"lighthouse_portal_emitter", {{327, 549}}},
    {"lighthouse_pump_lid", {}, true},
    {"lighthouse_runes", {{890, 173}, {180, 108}}},
    {"lighthouse_temple_gate", {{300, 154}}},
    {"clock_lock", {}},
};

class UnsolvedHallGames : public DrawnHallGamesStack, public testing::WithParamInterface<FirstMove> {
protected:

    const char* GameName() const override { return GetParam().name; }

    // Clicks on a grid over the play area, each with the pointer resting on
    // its point before and after it, until one changes what the close-up
    // shows.
    bool SomeClickIsTaken()
    {
        for (float y = 32.0f; y < 768.0f; y += 48.0f)
            for (float x = 32.0f; x < 1024.0f; x += 48.0f) {
                PointAt(x, y);
                Step(8);
                const goldenimage::Picture before = Draw();
                Click(x, y);
                Step(12);
                if (hallgames::PicturesDiffer(before, Draw()))
                    return true;
            }
        return false;
    }
    // The game open and unsolved offers its description and its skip.
    void ExpectOnOffer(const QuestEngine::MiniGameBase* game, const std::string& when)
    {
        ASSERT_NE(game, nullptr) << when;
        EXPECT_FALSE(game->IsCompleted()) << when;
        EXPECT_TRUE(game->active) << when << ": description and skip shown";
        EXPECT_FALSE(TheGame::MiniGameCommon::SkipWithheld(*game)) << when;
    }
};

TEST_P(UnsolvedHallGames, ReopenWithTheirDescriptionAndSkipAndTakeAMove)
{
    const FirstMove& move = GetParam();
    ASSERT_NO_FATAL_FAILURE(NewRun(move.name));
    QuestEngine::MiniGameBase* game = Open();
    Step(30);
    ASSERT_NO_FATAL_FAILURE(ExpectOnOffer(game, "opened"));
    Close();
    for (const char* when : {"reopened in the same visit", "reopened after a restart"}) {
        SCOPED_TRACE(when);
        if (std::string(when) == "reopened after a restart") {
            SaveProfile();
            ASSERT_NO_FATAL_FAILURE(NewRun(move.name));
            // The first frame of the new run, drawn before the close-up
            // opens.
            Draw();
        }
        game = Open();
        Step(30);
        ASSERT_NO_FATAL_FAILURE(ExpectOnOffer(game, when));
        // The move is made once, on the reopening from the disk.
        if (std::string(when) != "reopened after a restart") {
            Close();
            continue;
        }
        if (!move.clicks.empty()) {
            PointAt(move.clicks.front().first, move.clicks.front().second);
            Step(10);
            const goldenimage::Picture before = Draw();
            for (const auto& [x, y] : move.clicks) {
                PointAt(x, y);
                Step(5);
                Click(x, y);
                Step(15);
            }
            PointAt(move.clicks.front().first, move.clicks.front().second);
            Step(10);
            EXPECT_TRUE(hallgames::PicturesDiffer(before, Draw())) << "the move is taken";
        }
        if (move.drag.size() == 2) {
            const auto [fromX, fromY] = move.drag[0];
            const auto [toX, toY] = move.drag[1];
            PointAt(fromX, fromY);
            Step(10);
            const goldenimage::Picture before = Draw();
            VelkorEngine::Controls::instance->pressed["MOUSE1"] = true;
            VelkorEngine::Controls::instance->held["MOUSE1"] = true;
            Step(3);
            for (int i = 1; i <= 4; ++i) {
                PointAt(fromX + (toX - fromX) * float(i) / 4.0f, fromY + (toY - fromY) * float(i) / 4.0f);
                Step(2);
            }
            VelkorEngine::Controls::instance->held["MOUSE1"] = false;
            Step(40);
            PointAt(fromX, fromY);
            Step(10);
            EXPECT_TRUE(hallgames::PicturesDiffer(before, Draw())) << "the drag is taken";
        }
        if (move.search) {
            EXPECT_TRUE(SomeClickIsTaken()) << "no click on the play area is taken";
        }
        Close();
    }
    EXPECT_TRUE(NothingWorseThanWarnings());
}

INSTANTIATE_TEST_SUITE_P(HallGames, UnsolvedHallGames, testing::ValuesIn(kFirstMoves),
                         [](const testing::TestParamInfo<FirstMove>& info) { return std::string(info.param.name); });

} // namespace
