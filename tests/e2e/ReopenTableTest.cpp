// The hall's games reopened, as a table (tests/e2e/reopen_table.txt): each
// game is brought to each of its states and reopened in each way back, and
// its board in the first frames after its close-up shows is compared with
// the board as it settles. The steps of each run are made from the table
// and played by the scripted driver; a row fails by the failed steps it
// holds.
#include "support/TempFolder.h"
#include "tests/e2e/GameProcess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using e2e::GameProcess;

const std::string kTable = std::string(VELKOR_TEST_SOURCE_DIR) + "/tests/e2e/reopen_table.txt";

// Where the pointer waits while frames are compared: above the boards,
// over nothing that answers it.
const char* const kOff = "683 745";
// The item bar's region: its padlock, its arrows and its slots.
const char* const kBar = "483 0 400 96";
// The frames compared, counted from the first one the close-up shows whole.
const int kFrames[] = {0, 1, 2, 5, 14, 30};

struct GameRow {
    std::string name;
    std::string door;
    std::string region; // with its tolerance and pixel margin when given
    std::string move;   // empty: none
    std::string solve;  // empty: none
};

// A game's row is named by its game in test names and messages.
void PrintTo(const GameRow& row, std::ostream* out)
{
    *out << row.name;
}

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(Trimmed(part));
    return parts;
}

std::vector<GameRow> ReadTable()
{
    std::vector<GameRow> rows;
    std::ifstream in(kTable);
    for (std::string line; std::getline(in, line);) {
        if (Trimmed(line).empty() || Trimmed(line)[0] == '#')
            continue;
        const std::vector<std::string> columns = Split(line, '|');
        if (columns.size() != 5)
            throw std::runtime_error("reopen table: a line without five columns: " + line);
        rows.push_back({columns[0], columns[1], columns[2], columns[3] == "-" ? "" : columns[3],
                        columns[4] == "-" ? "" : columns[4]});
    }
    return rows;
}

// The steps of a table column, one a line.
std::string Steps(const std::string& column)
{
    std::string steps;
    for (const std::string& step : Split(column, ';'))
        if (!step.empty())
            steps += step + "\n";
    return steps;
}

// A new player goes to the hall and opens the game's door.
std::string OpenedInTheHall(const GameRow& game)
{
    return "until game:_activate_main_menu 1 1800\nwait 30\n"
           "set game:_engine_loading_game_logic_data_state can_load\n"
           "until game:_engine_loading_game_logic_data_state loaded 1800\n"
           "set game:_engine_create_game_logic 1\nuntil game:_engine_is_game_logic_loaded 1 1800\nwait 30\n"
           "set _go_to_place puzzle_hall\nset game:_engine_is_game_logic_loaded 0\n"
           "until game:_engine_is_game_logic_loaded 1 1800\nexpect _current_place puzzle_hall\nwait 60\n"
           "click " +
           game.door + "\nmove " + kOff + "\nwait 45\n";
}

// One row: the way back, then the frames kept and compared with the frame
// the board settles in. The row is named in the transcript by the
// variable it sets.
std::string Reopened(const GameRow& game, const std::string& state, const std::string& way)
{
    const std::string row = game.name + " " + state + " " + way;
    std::string steps = "set game:_reopen_row " + row + "\nexpect game:_reopen_row " + row + "\n";
    const bool firstFrameOfThePlace = way != "door";
    if (way == "door")
        // The close-up fades in over a quarter second from its door.
        steps += "click 1155 664\nwait 30\nclick " + game.door + "\nmove " + kOff + "\nwait 16\n";
    else if (way == "restart")
        steps += "restart\nuntil game:_activate_main_menu 1 1800\nwait 90\nclick 683 442\nmove " +
                 std::string(kOff) + "\nuntil game:_engine_is_game_logic_loaded 1 1800\n";
    else
        steps += "key escape\nwait 20\nexpect game:_engine_game_logic_state pause\nclick 683 320\n"
                 "until game:_engine_game_logic_state loading 600\nwait 120\n"
                 "set game:_engine_is_game_logic_loaded 0\nclick 683 442\nmove " +
                 std::string(kOff) + "\nuntil game:_engine_is_game_logic_loaded 1 1800\n";
    // The close-up shows whole: its cross is drawn.
    steps += "expect _current_place puzzle_hall\ncolour 1155 664 ffffff\n";
    int at = 0;
    for (int frame : kFrames) {
        if (frame > at)
            steps += "wait " + std::to_string(frame - at) + "\n";
        at = frame;
        steps += "keep f" + std::to_string(frame) + "\n";
    }
    steps += "wait 90\n";
    for (int frame : kFrames) {
        steps += "same f" + std::to_string(frame) + " " + game.region + "\n";
        if (firstFrameOfThePlace)
            steps += "same f" + std::to_string(frame) + " " + kBar + "\n";
    }
    return steps;
}

std::string Rows(const GameRow& game, const std::string& state)
{
    std::string steps;
    for (const char* way : {"door", "restart", "menu"})
        steps += Reopened(game, state, way);
    return steps;
}

// The failed steps of a transcript, by row.
std::map<std::string, std::vector<std::string>> FailedRows(const std::string& transcript)
{
    std::map<std::string, std::vector<std::string>> failed;
    std::string row = "(before the first row)";
    std::istringstream lines(transcript);
    const std::string marker = "expect game:_reopen_row '";
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(marker, 0) == 0) {
            row = line.substr(marker.size(), line.find('\'', marker.size()) - marker.size());
            continue;
        }
        if (line.empty() || line[0] == ' ' || line == "restart" || line.rfind("steps done", 0) == 0)
            continue;
        auto endsWith = [&line](const std::string& end) {
            return line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0;
        };
        const bool good = endsWith(": ok") || endsWith(": kept");
        if (!good)
            failed[row].push_back(line);
    }
    return failed;
}

void PlayRun(const std::string& name, const std::string& steps)
{
    testsupport::TempFolder home;
    home.Write("run.steps", steps + "errors 0\n");
    GameProcess run(home);
    const int code = GameProcess::Wait(run.Start(E2E_DRIVER_PATH, {"--steps", home.File("run.steps"), "--transcript",
                                                                   home.File("transcript.txt"), "--profile", "Tester",
                                                                   "--deadline-ms", "1800000"}));
    EXPECT_EQ(code, 0) << name;
    const std::string transcript = home.Read("transcript.txt");
    EXPECT_NE(transcript.find("\nsteps done, "), std::string::npos) << name << ": the steps ran to their end";
    for (const auto& [row, lines] : FailedRows(transcript)) {
        std::string said;
        for (const std::string& line : lines)
            said += "\n  " + line;
        ADD_FAILURE() << row << ":" << said;
    }
}

class ReopenTable : public testing::TestWithParam<GameRow> {};

TEST_P(ReopenTable, EveryStateShowsItsBoardFromTheFirstFrameEveryWayBack)
{
    const GameRow& game = GetParam();
    std::string steps = OpenedInTheHall(game) + Rows(game, "untouched");
    if (!game.move.empty())
        steps += Steps(game.move) + "move " + kOff + "\nwait 30\n" + Rows(game, "moved");
    steps += "click 1125 104\nmove " + std::string(kOff) + "\nuntil puzzle_hall_solved-" + game.name +
             " 1 900\nwait 60\n" + Rows(game, "skipped");
    PlayRun(game.name, steps);
    if (!game.solve.empty())
        PlayRun(game.name + " solved", OpenedInTheHall(game) + Steps(game.solve) + "move " + kOff +
                                           "\nuntil puzzle_hall_solved-" + game.name + " 1 900\nwait 90\n" +
                                           Rows(game, "solved"));
}

INSTANTIATE_TEST_SUITE_P(HallGames, ReopenTable, testing::ValuesIn(ReadTable()),
                         [](const testing::TestParamInfo<GameRow>& info) { return info.param.name; });

// The item bar in a place's first frame and the frames after it compared
// with the bar as it stands a second later.
std::string BarAsItStays(const std::string& place, const std::string& way)
{
    const std::string row = "item bar " + place + " " + way;
    std::string steps = "set game:_reopen_row " + row + "\nexpect game:_reopen_row " + row +
                        "\nexpect _current_place " + place + "\nkeep p0\nwait 1\nkeep p1\nwait 1\nkeep p2\nwait 60\n";
    for (const char* frame : {"p0", "p1", "p2"})
        steps += "same " + std::string(frame) + " " + kBar + "\n";
    return steps;
}

TEST(ReopenTablePlaces, EveryPlaceShowsItsItemBarAsItStaysFromItsFirstFrame)
{
    // A new player enters the harbour, goes on to the square, the attic,
    // the hall and the workshop; the workshop is entered again by Main
    // menu and Play and by a restart, then, with the bar unlocked (its
    // padlock clicked), the square and the hall.
    std::string steps = "until game:_activate_main_menu 1 1800\nwait 30\n"
                        "set game:_engine_loading_game_logic_data_state can_load\n"
                        "until game:_engine_loading_game_logic_data_state loaded 1800\n"
                        "set game:_engine_create_game_logic 1\nmove " +
                        std::string(kOff) + "\nuntil game:_engine_is_game_logic_loaded 1 1800\n" +
                        BarAsItStays("harbour_lighthouse", "play");
    for (const char* place : {"clockmaker_square", "clockmaker_attic", "puzzle_hall", "clockmaker_workshop"})
        steps += "set _go_to_place " + std::string(place) +
                 "\nset game:_engine_is_game_logic_loaded 0\nuntil game:_engine_is_game_logic_loaded 1 1800\n" +
                 BarAsItStays(place, "gone to");
    steps += "key escape\nwait 20\nclick 683 320\nuntil game:_engine_game_logic_state loading 600\nwait 120\n"
             "set game:_engine_is_game_logic_loaded 0\nclick 683 442\nmove " +
             std::string(kOff) + "\nuntil game:_engine_is_game_logic_loaded 1 1800\n" +
             BarAsItStays("clockmaker_workshop", "menu") +
             "restart\nuntil game:_activate_main_menu 1 1800\nwait 90\nclick 683 442\nmove " + kOff +
             "\nuntil game:_engine_is_game_logic_loaded 1 1800\n" + BarAsItStays("clockmaker_workshop", "restart") +
             "click 852 58\nmove " + kOff + "\nwait 5\n";
    for (const char* place : {"clockmaker_square", "puzzle_hall"})
        steps += "set _go_to_place " + std::string(place) +
                 "\nset game:_engine_is_game_logic_loaded 0\nuntil game:_engine_is_game_logic_loaded 1 1800\n" +
                 BarAsItStays(place, "unlocked");
    PlayRun("places", steps);
}

TEST(ReopenTableDriver, AKeptFrameIsComparedByRegionWithinItsToleranceAndMargin)
{
    // A frame of the logos, before the main menu's title band is drawn,
    // and the band itself: the region differs from the one, is the same as
    // the other, and is the same within a tolerance of 255 or a margin of
    // all its pixels. A name never kept is a failure too.
    testsupport::TempFolder home;
    home.Write("same.steps", "wait 5\nkeep logos\nuntil game:_activate_main_menu 1 1800\nwait 90\nkeep menu\n"
                             "wait 2\nsame menu 240 550 20 20 0\nsame logos 240 550 20 20\n"
                             "same logos 240 550 20 20 255\nsame logos 240 550 20 20 24 10000\n"
                             "same nothing 240 550 20 20\n");
    GameProcess run(home);
    EXPECT_EQ(GameProcess::Wait(run.Start(E2E_DRIVER_PATH, {"--steps", home.File("same.steps"), "--transcript",
                                                            home.File("transcript.txt"), "--deadline-ms", "120000"})),
              0);
    const std::string transcript = home.Read("transcript.txt");
    const std::size_t menu = transcript.find("same menu 240 550 20 20 0: ok\nsame logos 240 550 20 20: ");
    ASSERT_NE(menu, std::string::npos) << transcript;
    const std::size_t differs = transcript.find(" pixels differ, the first 1f264d, kept ", menu);
    EXPECT_NE(differs, std::string::npos) << transcript;
    EXPECT_NE(transcript.find("same logos 240 550 20 20 255: ok\nsame logos 240 550 20 20 24 10000: ok\n"
                              "same nothing 240 550 20 20: no frame kept under that name\nsteps done, 2 failed",
                              differs),
              std::string::npos)
        << transcript;
}

TEST(ReopenTableFile, NamesEveryHallGameOnceWithItsDoor)
{
    const std::vector<GameRow> rows = ReadTable();
    EXPECT_EQ(rows.size(), 22u);
    std::map<std::string, int> seen;
    for (const GameRow& row : rows) {
        ++seen[row.name];
        EXPECT_EQ(Split(row.door, ' ').size(), 2u) << row.name;
        EXPECT_GE(Split(row.region, ' ').size(), 4u) << row.name;
    }
    for (const auto& [name, count] : seen)
        EXPECT_EQ(count, 1) << name;
}

} // namespace
