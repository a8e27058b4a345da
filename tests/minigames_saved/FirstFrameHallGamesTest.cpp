// Every game of the sample's puzzle hall opened again shows, in the first
// frame it is drawn in, the board it was left with, whole: untouched, after
// a move, skipped or solved by play, and reopened in the same visit, after
// leaving the hall or after a restart; and a new player's first opening
// shows the start board so. It is running from that frame (offering its
// description and skip) when it is unsolved, and the frames after it show
// the same picture: nothing the state shows fades, slides or turns in. The
// frames are drawn with the pointer off the window, so that nothing is
// hovered.
#include "minigames_saved/HallGamePlays.h"
#include "minigames_saved/HallGamesThroughTheManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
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

// The checks of the first frames, over a stack that draws hall games.
template <class Stack>
class FirstFrames : public Stack {
protected:
    // The game opened (again): running from its first frame unless it is
    // solved, and drawn in that frame, the next and once settled as
    // `shown`. An empty `shown` takes the settled picture.
    void ExpectFirstFrameAs(goldenimage::Picture& shown, const std::string& when, bool solved)
    {
        QuestEngine::MiniGameBase* game = this->Open();
        ASSERT_NE(game, nullptr) << when;
        EXPECT_EQ(game->IsCompleted(), solved) << when;
        EXPECT_EQ(game->active, !solved) << when << ": description and skip from the first frame";
        const goldenimage::Picture first = this->Draw();
        this->Step(1);
        const goldenimage::Picture second = this->Draw();
        this->Step(hallgames::kSettleFrames);
        const goldenimage::Picture settled = this->Draw();
        if (shown.width == 0)
            shown = settled;
        this->ExpectSamePicture(shown, first, when + ", first frame");
        this->ExpectSamePicture(shown, second, when + ", second frame");
        this->ExpectSamePicture(shown, settled, when + ", settled");
    }
    // What the play mode holds for the game, as its closing wrote it: its
    // flags, then its own bytes.
    std::vector<uint8_t> Stored(const std::string& name) const
    {
        std::vector<uint8_t> kept;
        if (const QuestEngine::MiniGameStateBase* state = this->gameplay->miniGames.FindState(name))
            state->AppendKept(kept);
        return kept;
    }
    // Whether the game, reopened and closed untouched, writes back other
    // bytes than it read by design: reading the ants' colony resets the
    // ant's walk at its cell, so a finished walk's time comes back as zero
    // (the ant stands still at the centre of its cell either way, and the
    // board looks the same).
    static bool RewritesItsState(const std::string& name) { return name == "lighthouse_ants"; }
    // The game, closed, reopened in the same visit, after leaving the hall
    // and after a restart, each time shown as `shown` from its first frame
    // and, closed again, keeping the state it was left with.
    void ExpectReopenedWhole(goldenimage::Picture& shown, const std::string& name, bool solved)
    {
        const std::vector<uint8_t> kept = Stored(name);
        const bool keepsBytes = !RewritesItsState(name);
        ASSERT_NO_FATAL_FAILURE(ExpectFirstFrameAs(shown, "reopened in the same visit", solved));
        this->Close();
        if (keepsBytes) {
            EXPECT_EQ(Stored(name), kept) << "written back as read in the same visit";
        }
        ASSERT_NO_FATAL_FAILURE(this->NewVisit(name));
        ASSERT_NO_FATAL_FAILURE(ExpectFirstFrameAs(shown, "reopened after leaving the hall", solved));
        this->Close();
        if (keepsBytes) {
            EXPECT_EQ(Stored(name), kept) << "written back as read after leaving the hall";
        }
        this->SaveProfile();
        ASSERT_NO_FATAL_FAILURE(this->NewRun(name));
        ASSERT_NO_FATAL_FAILURE(ExpectFirstFrameAs(shown, "reopened after a restart", solved));
        EXPECT_TRUE(this->NothingWorseThanWarnings());
    }
};

// A game of the hall and one move on it, as pointer steps on the 1024 x 768
// play area (y from the top), each step taking frames of the stack's clock:
// "w<frames>" waits, "m<x>,<y>" moves the pointer there for a frame,
// "c<x>,<y>" clicks there (the pointer arrives a frame before the button
// goes down, which comes up a frame later), "p<x>,<y>" and "r<x>,<y>"
// press and release the button there. Null for a game with no move short
// of its solution. The moves are those of the reopen table's scenarios,
// save the first four.
struct HallGameMove {
    const char* name;
    const char* move;
    // Whether the game's first opening plays its start, as a phase of its
    // play: the circuit's numbers appear over half a second as each of its
    // levels starts, the first one included; the bonfire's pieces, made
    // anew, fade into the tray over a quarter second (a game read back
    // shows them whole).
    bool playsItsStart = false;
    // Whether the move leaves nothing chosen, so that the board reopens as
    // the move left it, not only as it settles reopened.
    bool leavesNothingChosen = false;
};

const HallGameMove kGames[] = {
    // Chip 2 from the middle socket to the empty one above it.
    {"weapon_cabinet_minigame", "m552,324 w4 c552,324 w30 m552,102 w4 c552,102 w30"},
    // The middle chip turned once.
    {"tree_trunk", "m520,330 w4 c520,330 w30"},
    // A bottom totem one place up its path.
    {"lighthouse_temple_gate", "m300,612 w4 c300,612 w30 m400,492 w4 c400,492 w30"},
    // Two tiles swapped, then a third chosen and left chosen.
    {"lighthouse_base_door", "m330,200 w4 c330,200 w30 m450,200 w4 c450,200 w30 m570,440 w4 c570,440 w30"},
    // A piece taken from the tray and put on the board.
    {"lighthouse_jigsaw", "m72,566 w3 c72,566 w5 m332,308 w5 c332,308 w10"},
    // A lamp chosen and a region painted with its colour.
    {"lighthouse_colour_map", "c332,39 w5 c860,457 w3"},
    {"lighthouse_alchemist_ritual", "m440,345 w10 c440,345 w40"},
    // A piece taken from the tray and laid on the board.
    {"lighthouse_bonfire", "m865,83 w5 c865,83 w5 m464,331 w5 m465,331 w5 c465,331 w20", true},
    {"lighthouse_circuit", "c462,532 w5", true},
    {"lighthouse_ants", "m837,501 w3 c837,501 w46"},
    // A block of tiles turned.
    {"lighthouse_barrier", "m290,258 w3 c290,258 w36"},
    {"treasury_minigame", "m452,512 w3 p452,512 w3 m507,522 w2 m562,532 w3 r562,532 w40"},
    {"doors_minigame", "m662,347 w3 c662,347 w30"},
    {"hall_spiders", "m662,347 w3 c662,347 w30"},
    // A ring of tiles turned.
    {"toms_office_drawer_minigame", "c345,316 w60"},
    // The lamp is lit by its one click: no move short of its solution.
    {"lighthouse_lamp", nullptr},
    // A chip moved on, another home into its place: home, it shows its end
    // picture and its lit stretch.
    {"lighthouse_galley", "c514,546 w10 c664,466 w90 c179,466 w10 c514,546 w90"},
    // Four cells of the line entered, the pointer resting on each first.
    {"lighthouse_platform_switcher",
     "m399,370 w5 c399,370 w20 m445,370 w5 c445,370 w20 m491,370 w5 c491,370 w20 m537,370 w5 c537,370 w20", false,
     true},
    {"lighthouse_portal_emitter", "m327,549 w3 c327,549 w5 m382,549 w3 m437,549 w3 m492,549 w3 m547,549 w3 c547,549 w20"},
    {"lighthouse_pump_lid", "c787,375 w90"},
    // A chalk taken in hand.
    {"lighthouse_runes", "m890,173 w3 c890,173 w10"},
    // The clock is turned by its one click.
    {"clock_lock", nullptr},
};

using Case = std::tuple<HallGameMove, Left>;

// Cases are named by their game and state in test names and messages.
void PrintTo(const HallGameMove& game, std::ostream* out)
{
    *out << game.name;
}
void PrintTo(Left left, std::ostream* out)
{
    *out << Name(left);
}

// Every game untouched and skipped, and moved where it has a move.
std::vector<Case> Cases()
{
    std::vector<Case> cases;
    for (const HallGameMove& game : kGames)
        for (Left left : {Left::Untouched, Left::Moved, Left::Skipped})
            if (left != Left::Moved || game.move != nullptr)
                cases.emplace_back(game, left);
    return cases;
}

class FirstFrameHallGames : public FirstFrames<DrawnHallGamesStack>,
                            public testing::WithParamInterface<Case> {
protected:
    const char* GameName() const override { return std::get<0>(GetParam()).name; }
};

TEST_P(FirstFrameHallGames, ShowTheBoardAsLeftFromTheirFirstFrame)
{
    const auto& [game, left] = GetParam();
    const std::string name = game.name;
    ASSERT_NO_FATAL_FAILURE(NewRun(name));
    // A new player's first opening shows the start board whole from its
    // first frame too, unless the game plays its start.
    QuestEngine::MiniGameBase* running = nullptr;
    if (game.playsItsStart) {
        running = Open();
        Step(hallgames::kSettleFrames);
    } else {
        goldenimage::Picture start;
        ASSERT_NO_FATAL_FAILURE(ExpectFirstFrameAs(start, "opened the first time", false));
        running = manager->GetRunningGame();
    }
    ASSERT_NE(running, nullptr);
    if (left == Left::Moved) {
        ASSERT_TRUE(Perform(game.move));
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
    // every way back in. A move that leaves nothing chosen reopens as left.
    goldenimage::Picture shown;
    if (left != Left::Moved || game.leavesNothingChosen)
        shown = Draw();
    const bool solved = left == Left::Skipped;
    Close();
    ExpectReopenedWhole(shown, name, solved);
}

INSTANTIATE_TEST_SUITE_P(HallGames, FirstFrameHallGames,
                         testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    Name(std::get<1>(info.param));
                         });

// The runes' floor, left with the pointer resting on it away from every dot
// and stroke, reopened in the same visit, after leaving the hall and after a
// restart: the chalk or the rag in hand is drawn under the pointer from the
// first frame, the picture is the one left, and the game keeps the bytes it
// read, whichever its state.
struct RunesLeft {
    const char* what;
    // Steps as for Perform; empty: the game skipped.
    std::string play;
    bool inHand;
    bool solved;
};

void PrintTo(const RunesLeft& left, std::ostream* out)
{
    *out << left.what;
}

// Where the pointer rests on the floor, clear of the dots and strokes.
constexpr float kFloorX = 510.0f, kFloorY = 258.0f;
// The red chalk taken, a stroke drawn from dot 1 to dot 16.
const char* const kRedStroke = "w45 m890,173 w3 c890,173 w10 m180,108 w3 c180,108 w8 m180,268 w3 c180,268 w8 ";

std::string RunesPlay()
{
    for (const hallgames::Play& play : hallgames::kPlays)
        if (std::string(play.name) == "lighthouse_runes")
            return play.steps;
    return {};
}

const RunesLeft kRunesLeft[] = {
    {"untouched", "w45", false, false},
    {"a chalk in hand", "w45 m890,173 w3 c890,173 w10", true, false},
    // The click beside the strokes lets the last dot go; the chalk stays.
    {"a chalk in hand after a stroke", std::string(kRedStroke) + "c510,258 w8", true, false},
    {"the rag in hand", std::string(kRedStroke) + "c74,518 w10", true, false},
    {"a stroke drawn, the chalk put back", std::string(kRedStroke) + "c510,258 w8 c510,258 w30", false, false},
    {"solved by play", RunesPlay(), false, true},
    {"skipped", "", false, true},
};

class FirstFrameRunes : public FirstFrames<DrawnHallGamesStack>, public testing::WithParamInterface<RunesLeft> {
protected:
    const char* GameName() const override { return "lighthouse_runes"; }

    // What the play mode holds for the game, as its closing wrote it: its
    // flags, then its own bytes (as the game's KeptBytes gives them).
    std::vector<uint8_t> Stored() const
    {
        std::vector<uint8_t> kept;
        if (const QuestEngine::MiniGameStateBase* state = gameplay->miniGames.FindState("lighthouse_runes"))
            state->AppendKept(kept);
        return kept;
    }
};

TEST_P(FirstFrameRunes, ShowTheHandAsLeftFromTheFirstFrameAndKeepTheBytesRead)
{
    const RunesLeft& left = GetParam();
    const std::string name = "lighthouse_runes";
    ASSERT_NO_FATAL_FAILURE(NewRun(name));
    QuestEngine::MiniGameBase* game = Open();
    ASSERT_NE(game, nullptr);
    if (left.play.empty()) {
        Step(8);
        Skip(*game);
        for (int i = 0; i < 400 && !game->IsCompleted(); ++i)
            Step(1);
    } else {
        ASSERT_TRUE(Perform(left.play));
    }
    ASSERT_EQ(game->IsCompleted(), left.solved);
    PointAt(kFloorX, kFloorY);
    Step(hallgames::kSettleFrames);
    goldenimage::Picture shown = Draw();
    EXPECT_EQ(game->IsCursorVisible(), !left.inHand);
    const std::vector<uint8_t> kept = game->KeptBytes();
    Close();
    ASSERT_EQ(Stored(), kept);
    for (const char* way : {"reopened in the same visit", "reopened after leaving the hall",
                            "reopened after a restart"}) {
        SCOPED_TRACE(way);
        if (std::string(way) == "reopened after leaving the hall") {
            ASSERT_NO_FATAL_FAILURE(NewVisit(name));
        } else if (std::string(way) == "reopened after a restart") {
            SaveProfile();
            ASSERT_NO_FATAL_FAILURE(NewRun(name));
            // The first frame of the new run, drawn before the close-up
            // opens.
            Draw();
        }
        ASSERT_NO_FATAL_FAILURE(ExpectFirstFrameAs(shown, way, left.solved));
        game = manager->GetRunningGame();
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->IsCursorVisible(), !left.inHand);
        Close();
        EXPECT_EQ(Stored(), kept) << "written back as read";
    }
    EXPECT_TRUE(NothingWorseThanWarnings());
}

INSTANTIATE_TEST_SUITE_P(HallGames, FirstFrameRunes, testing::ValuesIn(kRunesLeft),
                         [](const testing::TestParamInfo<RunesLeft>& info) {
                             std::string name = info.param.what;
                             for (char& c : name)
                                 if (c == ' ' || c == ',')
                                     c = '_';
                             return name;
                         });

// Solved by the player's own play (the hall's pointer plays), its ending
// played out, a game reopens solved with the board that ending left.
class FirstFrameSolvedHallGames : public FirstFrames<hallgames::PlayingHallGames> {};

TEST_P(FirstFrameSolvedHallGames, ShowTheBoardAsLeftFromTheirFirstFrame)
{
    const hallgames::Play& play = GetParam();
    ASSERT_NO_FATAL_FAILURE(SolveByPlay(play, false));
    PointerOff();
    Step(hallgames::kSettleFrames);
    goldenimage::Picture shown = Draw();
    Close();
    ExpectReopenedWhole(shown, play.name, true);
}

INSTANTIATE_TEST_SUITE_P(HallGames, FirstFrameSolvedHallGames, testing::ValuesIn(hallgames::kPlays),
                         [](const testing::TestParamInfo<hallgames::Play>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
