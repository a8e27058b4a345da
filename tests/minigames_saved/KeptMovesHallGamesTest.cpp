// A move the player takes in a game of the sample's puzzle hall is kept,
// whatever way out follows it and however soon: the move is played to its
// end before the game is kept. The deciding move of each game's solution,
// cut 0, 1, 5, 15 and 30 frames after its last click by the close-up's
// cross, by ending the program, or by the game menu's Main menu, leaves the
// game marked solved before the program ends, recorded once, kept and
// reopened as the same move let finish leaves it, and grants nothing the
// uncut play does not. The first move of each game, cut the same ways, is
// kept whole as the same move let finish keeps it.
#include "minigames_saved/HallGamePlays.h"

#include "engine/core/TimerManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using hallgames::Play;

enum class Exit { Cross,
                  Restart,
                  MainMenu };

const char* ExitName(Exit way)
{
    switch (way) {
    case Exit::Cross: return "the cross";
    case Exit::Restart: return "a restart";
    case Exit::MainMenu: return "Main menu";
    }
    return "";
}

constexpr Exit kExits[] = {Exit::Cross, Exit::Restart, Exit::MainMenu};
constexpr int kCuts[] = {0, 1, 5, 15, 30};
// The frames a close-up takes to fade in and take clicks, as the plays wait.
constexpr int kOpening = 45;

// A play's words split at its moves: the action words (clicks, presses,
// releases, handler clicks) are counted, each `moveActions` of them make a
// move, and the pointer's arrival just before a move's first action belongs
// to that move. The play's closing waits are dropped.
struct SplitPlay {
    std::vector<std::string> words;
    std::vector<std::size_t> starts; // where each move begins
    std::vector<std::size_t> ends;   // one past each move's last action

    std::size_t Moves() const { return starts.size(); }
    // Everything before move `k`.
    std::string Before(std::size_t k) const { return Join(0, starts[k]); }
    // Move `k`, without the wait after it.
    std::string Move(std::size_t k) const { return Join(starts[k], ends[k]); }

    std::string Join(std::size_t from, std::size_t to) const
    {
        std::string joined;
        for (std::size_t i = from; i < to; ++i)
            joined += words[i] + " ";
        return joined;
    }
};

bool IsAction(const std::string& word)
{
    return !word.empty() && (word[0] == 'c' || word[0] == 'p' || word[0] == 'r' || word[0] == 'h');
}

SplitPlay Split(const Play& play)
{
    SplitPlay split;
    std::istringstream in(play.steps);
    for (std::string word; in >> word;)
        split.words.push_back(word);
    auto& words = split.words;
    while (!words.empty() && words.back()[0] == 'w')
        words.pop_back();
    std::vector<std::size_t> actions;
    for (std::size_t i = 0; i < words.size(); ++i)
        if (IsAction(words[i]))
            actions.push_back(i);
    // Counted from the play's end, so that its last move is whole: actions
    // left over at the start (a choice made before the moves) make the
    // first move.
    const std::size_t n = std::size_t(play.moveActions);
    std::vector<std::pair<std::size_t, std::size_t>> groups; // first action, count
    std::size_t first = actions.size() % n;
    if (first > 0)
        groups.emplace_back(0, first);
    for (; first + n <= actions.size(); first += n)
        groups.emplace_back(first, n);
    for (const auto& [firstAction, count] : groups) {
        std::size_t start = actions[firstAction];
        // The pointer brought to the move's first action ("m x,y w3").
        const std::size_t floor = split.ends.empty() ? 0 : split.ends.back();
        if (start >= floor + 2 && words[start - 2][0] == 'm' && words[start - 1][0] == 'w' &&
            std::atoi(words[start - 1].c_str() + 1) < 10)
            start -= 2;
        else if (start >= floor + 1 && words[start - 1][0] == 'm')
            start -= 1;
        split.starts.push_back(start);
        split.ends.push_back(actions[firstAction + count - 1] + 1);
    }
    return split;
}

class KeptMoves : public hallgames::PlayingHallGames {
protected:
    std::string Kept() const { return home.Path() + "/profiles"; }
    std::string Stored() const { return home.Path() + "/stored_profiles"; }

    // The profile's folder as it is now, to come back to.
    void Store()
    {
        std::filesystem::remove_all(Stored());
        std::filesystem::copy(Kept(), Stored(), std::filesystem::copy_options::recursive);
    }
    // No records and the stored profile's folder, or none when nothing was
    // stored.
    void Restore(const std::string& name)
    {
        Forget(name);
        if (std::filesystem::exists(Stored()))
            std::filesystem::copy(Stored(), Kept(), std::filesystem::copy_options::recursive);
    }

    // The game left by `way`: the close-up's cross; the program ended (the
    // location's closing settles the game, then closes it and writes the
    // play mode) and started again; or the game menu opened over the game
    // (which stands still under it) and Main menu chosen, which ends the
    // location as the program's end does. `atTheEnd` runs once the game is
    // closed, before the program ends.
    void Leave(Exit way, const std::string& name, const std::function<void()>& atTheEnd)
    {
        if (way == Exit::Cross) {
            Close();
            atTheEnd();
            return;
        }
        if (way == Exit::MainMenu)
            Step(20, true);
        manager->SettleRunningGame();
        manager->CloseRunningGame();
        atTheEnd();
        SaveProfile();
        ASSERT_NO_FATAL_FAILURE(NewRun(name));
        Draw();
    }

    // What the play mode keeps of the game.
    std::vector<uint8_t> KeptBytes(const std::string& name) const
    {
        std::vector<uint8_t> bytes;
        if (const QuestEngine::MiniGameStateBase* state = gameplay ? gameplay->miniGames.FindState(name) : nullptr)
            state->AppendKept(bytes);
        return bytes;
    }

    // What a move let finish leaves: the game's kept bytes, its completion,
    // the records and the picture a second after it is opened again.
    struct Outcome {
        std::vector<uint8_t> kept;
        bool completed = false;
        int told = 0;
        std::string recorded, underMinute;
        int separators = 0;
        goldenimage::Picture reopened;
    };

    // The game opened (from the stored profile, or afresh), `move` played
    // and let finish, closed, and opened again.
    void LetFinish(const std::string& name, const std::string& move, Outcome& outcome)
    {
        Restore(name);
        ASSERT_NO_FATAL_FAILURE(NewRun(name));
        QuestEngine::MiniGameBase* game = Open();
        ASSERT_NE(game, nullptr);
        timers->frameTime = 1.0f / 60.0f;
        // The close-up takes clicks once it has faded in.
        Step(kOpening);
        ASSERT_TRUE(Perform(move));
        PointerOff();
        Step(120);
        timers->frameTime = 0.1f;
        Step(hallgames::kSettleFrames);
        outcome.completed = game->IsCompleted();
        Close();
        outcome.kept = KeptBytes(name);
        outcome.told = told.count;
        outcome.recorded = variables.GetVariable("_complete_mini_game-" + name);
        outcome.underMinute = variables.GetVariable("_complete_mini_game_under_minute");
        outcome.separators = Separators();
        ASSERT_NE(Open(), nullptr);
        Step(10);
        outcome.reopened = Draw();
        Close();
    }

    // `move` cut `cut` frames after its last step by every way out: kept,
    // recorded and reopened as the move let finish (`finished`) leaves it.
    void CutEveryWay(const std::string& name, const std::string& move, const Outcome& finished)
    {
        for (const Exit way : kExits)
            for (const int cut : kCuts) {
                const std::string when = std::string("cut ") + std::to_string(cut) + " frames after, by " + ExitName(way);
                SCOPED_TRACE(when);
                Restore(name);
                ASSERT_NO_FATAL_FAILURE(NewRun(name));
                QuestEngine::MiniGameBase* game = Open();
                ASSERT_NE(game, nullptr);
                timers->frameTime = 1.0f / 60.0f;
                Step(kOpening);
                ASSERT_TRUE(Perform(move));
                Step(cut);
                ASSERT_NO_FATAL_FAILURE(Leave(way, name, [&] {
                    // Kept as the move let finish keeps it, and marked
                    // solved (or not) before the program ends.
                    const QuestEngine::MiniGameStateBase* kept = gameplay->miniGames.FindState(name);
                    ASSERT_NE(kept, nullptr);
                    EXPECT_EQ(kept->completed, finished.completed);
                    EXPECT_FALSE(kept->completedBySkip);
                    EXPECT_EQ(told.count, finished.told);
                    EXPECT_EQ(variables.GetVariable("_complete_mini_game-" + name), finished.recorded);
                    EXPECT_EQ(variables.GetVariable("_complete_mini_game_under_minute"), finished.underMinute);
                }));
                // Reopened with the pointer away, as the move let finish is.
                PointerOff();
                timers->frameTime = 0.1f;
                QuestEngine::MiniGameBase* reopened = Open();
                ASSERT_NE(reopened, nullptr);
                EXPECT_EQ(reopened->IsCompleted(), finished.completed);
                Step(10);
                ExpectSamePicture(finished.reopened, Draw(), when + ", a second after opening again");
                Close();
                // Recorded once, and nothing granted a second time.
                EXPECT_EQ(told.count, finished.told);
                EXPECT_EQ(Separators(), finished.separators);
                EXPECT_EQ(variables.GetVariable("_complete_mini_game-" + name), finished.recorded);
                EXPECT_EQ(variables.GetVariable("_complete_mini_game_under_minute"), finished.underMinute);
            }
    }

    void TearDown() override
    {
        std::error_code error;
        std::filesystem::remove_all(Stored(), error);
        PlayingHallGames::TearDown();
    }
};

TEST_P(KeptMoves, TheDecidingMoveCutShortSolvesTheGameThen)
{
    const Play& play = GetParam();
    const SplitPlay split = Split(play);
    ASSERT_GT(split.Moves(), 0u) << "the play has fewer actions than a move";
    // The deciding move: the last one whose moves before it, let finish,
    // leave the game unsolved (a play may hold moves after its solution).
    std::size_t deciding = split.Moves();
    while (deciding-- > 0) {
        Forget(play.name);
        std::filesystem::remove_all(Stored());
        ASSERT_NO_FATAL_FAILURE(NewRun(play.name));
        QuestEngine::MiniGameBase* game = Open();
        ASSERT_NE(game, nullptr);
        timers->frameTime = 1.0f / 60.0f;
        ASSERT_TRUE(Perform(split.Before(deciding)));
        PointerOff();
        Step(600);
        const bool solved = game->IsCompleted();
        Close();
        SaveProfile();
        if (!solved)
            break;
    }
    ASSERT_LT(deciding, split.Moves()) << "the play's first move solves the game already";
    // The moves before it, kept, are stored to start from.
    Store();

    Outcome finished;
    ASSERT_NO_FATAL_FAILURE(LetFinish(play.name, split.Move(deciding), finished));
    ASSERT_TRUE(finished.completed) << "the deciding move does not solve the game";
    ASSERT_EQ(finished.told, 1);
    ASSERT_EQ(finished.recorded, "1");
    ASSERT_NO_FATAL_FAILURE(CutEveryWay(play.name, split.Move(deciding), finished));
    EXPECT_TRUE(NothingWorseThanWarnings());
}

TEST_P(KeptMoves, TheFirstMoveCutShortIsKeptWhole)
{
    const Play& play = GetParam();
    const SplitPlay split = Split(play);
    ASSERT_GT(split.Moves(), 0u) << "the play has fewer actions than a move";
    Forget(play.name);
    std::filesystem::remove_all(Stored());
    const std::string first = split.Before(0) + split.Move(0);
    Outcome finished;
    ASSERT_NO_FATAL_FAILURE(LetFinish(play.name, first, finished));
    // Only a game solved by a single move is solved by its first.
    EXPECT_EQ(finished.completed, split.Moves() == 1);
    ASSERT_NO_FATAL_FAILURE(CutEveryWay(play.name, first, finished));
    EXPECT_TRUE(NothingWorseThanWarnings());
}

INSTANTIATE_TEST_SUITE_P(HallGames, KeptMoves, testing::ValuesIn(hallgames::kPlays),
                         [](const testing::TestParamInfo<Play>& info) { return std::string(info.param.name); });

// A slow solution earns no under-a-minute record, however soon after its
// deciding click the game is left: the pump lid and the elements barrier,
// opened and left alone past a minute, then solved and left a frame after
// the last click, by every way out, record their completion once and
// nothing more, as the same play let finish does; solved at once, they
// earn it.
class SlowSolutions : public hallgames::PlayingHallGames {};

TEST_P(SlowSolutions, EarnTheUnderAMinuteRecordOnlyWhenFast)
{
    const Play& play = GetParam();
    for (const bool slow : {false, true})
        for (const int way : {-1, 0, 1, 2}) {
            const std::string when = std::string(slow ? "slow" : "fast") + ", " +
                                     (way < 0 ? std::string("let finish") : std::string("left by ") + ExitName(kExits[way]));
            SCOPED_TRACE(when);
            Forget(play.name);
            ASSERT_NO_FATAL_FAILURE(NewRun(play.name));
            QuestEngine::MiniGameBase* game = Open();
            ASSERT_NE(game, nullptr);
            timers->frameTime = 1.0f / 60.0f;
            if (slow)
                Step(3700);
            std::string steps = play.steps;
            while (!steps.empty() && steps.back() == ' ')
                steps.pop_back();
            steps.resize(steps.rfind(' '));
            ASSERT_TRUE(Perform(steps));
            if (way < 0) {
                Step(600);
                EXPECT_TRUE(game->IsCompleted());
            } else {
                Step(1);
                if (kExits[way] == Exit::Cross) {
                    Close();
                } else {
                    if (kExits[way] == Exit::MainMenu)
                        Step(20, true);
                    manager->SettleRunningGame();
                    manager->CloseRunningGame();
                }
            }
            EXPECT_EQ(variables.GetVariable("_complete_mini_game-" + std::string(play.name)), "1");
            EXPECT_EQ(variables.GetVariable("_complete_mini_game_under_minute"), slow ? "" : "1");
            EXPECT_EQ(told.count, 1);
        }
}

INSTANTIATE_TEST_SUITE_P(HallGames, SlowSolutions, testing::Values(hallgames::kPlays[6], hallgames::kPlays[18]),
                         [](const testing::TestParamInfo<Play>& info) { return std::string(info.param.name); });

} // namespace
