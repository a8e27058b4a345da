/*
 * Drives the switcher puzzle's model with hand-built frames and checks the line that a player
 * draws over a grid of 8 columns and 7 rows. Each click extends the line by one cell and uses up
 * one of that colour's counter, until the end cell solves the puzzle or, with counters left,
 * resets the line. The same model can replay a configured path instead, and its state is written
 * to bytes and read into a second board to show that the line looks the same. Fades and replay
 * steps take frame time, so a test has to run enough frames before it checks them.
 */
#include "game/minigames/platform_switcher/PlatformSwitcherModel.h"

#include "engine/core/Errors.h"
#include "engine/xml/XMLParser.h"

#include <gtest/gtest.h>

#include <memory>

using namespace TheGame::PlatformSwitcher;
using TheGame::MiniGameCommon::StateReader;
using TheGame::MiniGameCommon::StateReadError;
using TheGame::MiniGameCommon::StateWriter;

namespace {

// Row 3 is red from the start to the end cell; everything else green but
// one cell without colour.
Config MakeConfig(int red = 8)
{
    Config config;
    // Cells are stored row by row, so (col, row) is at row * 8 + col. Row 3 takes indices 24 to
    // 31, which is why the tests use 24 for the start cell and 25 for its neighbour.
    config.field = std::string(56, 'g');
    for (int col = 0; col < kColumns; ++col)
        config.field[std::size_t(3 * kColumns + col)] = 'r';
    config.field[0] = 'x';
    // The start cell counts against its colour too: of 8 reds, 7 are left for the seven cells
    // after it, and one click on each brings the counter to exactly 0.
    config.red = red;
    config.green = 0;
    config.blue = 0;
    config.path = "1 3 2 3 3 3 4 3 5 3 6 3 7 3";
    return config;
}

struct Board {
    // The labels sit 600 units above the grid window's origin, so a tail
    // flies up to them.
    explicit Board(int red = 8)
        : model(MakeConfig(red), 360.0f, 400.0f, {Vec2{}, Vec2{0, -600}, Vec2{0, -600}, Vec2{0, -600}})
    {
    }

    // One call is one whole click: a single 10 ms frame with the press on exactly one cell. Each
    // call builds a new FrameInput, so no press carries over into the next frame.
    FrameOutput Click(int col, int row)
    {
        FrameInput in;
        in.dt = 0.01f;
        in.pressed = true;
        in.hovered[std::size_t(row * kColumns + col)] = true;
        return model.Frame(in);
    }
    PlatformSwitcherModel model;
};

bool Has(const FrameOutput& out, Sound sound)
{
    return std::find(out.sounds.begin(), out.sounds.end(), sound) != out.sounds.end();
}

TEST(PlatformSwitcher, LayoutStaggersRowsAndStartsOnTheStartCell)
{
    Board board;
    const auto& m = board.model;
    // Rows 0 and 2 are shifted right by 23 units against row 1, and y drops by 47 from row 0 to
    // row 1 (336 to 289).
    EXPECT_FLOAT_EQ(m.cells[0].position.x, 23.0f);
    EXPECT_FLOAT_EQ(m.cells[0].position.y, 336.0f);
    EXPECT_FLOAT_EQ(m.cells[8].position.x, 0.0f);
    EXPECT_FLOAT_EQ(m.cells[8].position.y, 289.0f);
    EXPECT_FLOAT_EQ(m.cells[16].position.x, 23.0f);
    EXPECT_FALSE(m.cells[0].hasSprites);
    const Cell& start = m.cells[3 * kColumns];
    EXPECT_TRUE(start.pressed);
    // The start cell has no cell before it, so it names itself, (0, 3), as its predecessor.
    EXPECT_EQ(start.fromCol, 0);
    EXPECT_EQ(start.fromRow, 3);
    EXPECT_EQ(m.counters[1], 7);
    EXPECT_EQ(m.labels[1], 7);
}

TEST(PlatformSwitcher, ScriptedLineSolvesAndPlaysTheSounds)
{
    Board board;
    // A green neighbour with its counter at 0 cannot be entered.
    board.Click(0, 2);
    EXPECT_EQ(board.model.CurrentIndex(), 3 * kColumns);
    FrameOutput out;
    for (int col = 1; col < kColumns; ++col) {
        // The last of the seven clicks takes red from 1 to 0 and reaches the end cell. As out is
        // overwritten on each pass, it holds that click's result once the loop is over.
        out = board.Click(col, 3);
        EXPECT_TRUE(Has(out, Sound::ButtonClick)) << col;
    }
    EXPECT_TRUE(Has(out, Sound::ZeroCounter));
    EXPECT_TRUE(Has(out, Sound::Complete));
    EXPECT_EQ(board.model.state, 4);
    EXPECT_TRUE(out.solvedNow);
    // The end cell's flying copy is gone with the solve.
    EXPECT_FALSE(board.model.tail.has_value());
    ASSERT_EQ(board.model.lines.size(), 7u);
    const Segment& first = board.model.lines[0];
    EXPECT_FLOAT_EQ(first.x0, board.model.cells[24].position.x + 20.0f);
    EXPECT_FLOAT_EQ(first.y0, board.model.cells[24].position.y + 26.0f);
    // What the pointer lit on the last cells fades out on the solved line,
    // even with the pointer held there.
    const Cell& last = board.model.cells[std::size_t(3 * kColumns + kColumns - 1)];
    EXPECT_GT(last.highlightAlpha + last.pressedAlpha, 0.0f);
    for (int frame = 0; frame < 30; ++frame) {
        FrameInput in;
        in.dt = 0.01f;
        in.held = true;
        in.hovered[std::size_t(3 * kColumns + kColumns - 1)] = true;
        board.model.Frame(in);
    }
    for (const Cell& cell : board.model.cells) {
        EXPECT_EQ(cell.highlightAlpha, 0.0f);
        EXPECT_EQ(cell.pressedAlpha, 0.0f);
    }
}

TEST(PlatformSwitcher, TakeBackRestoresTheCounterButNeverTheStartCell)
{
    Board board;
    board.Click(1, 3);
    ASSERT_EQ(board.model.counters[1], 6);
    ASSERT_TRUE(board.model.tail.has_value());
    EXPECT_EQ(board.model.tail->colour, 1);
    // It flies towards its label's origin.
    EXPECT_GT(board.model.tail->position.y, board.model.cells[25].position.y - 600.0f);
    // A second click on the line's end takes the cell back: it returns the red, drops the segment
    // and cancels the flight that the first click started.
    const FrameOutput out = board.Click(1, 3);
    EXPECT_TRUE(Has(out, Sound::ButtonClick));
    EXPECT_EQ(board.model.counters[1], 7);
    EXPECT_EQ(board.model.labels[1], 7);
    EXPECT_TRUE(board.model.lines.empty());
    EXPECT_FALSE(board.model.tail.has_value());
    EXPECT_EQ(board.model.CurrentIndex(), 24);
    EXPECT_FALSE(board.model.cells[25].pressed);
    EXPECT_EQ(board.model.cells[25].fromCol, 0);
    // The start cell is never taken back.
    board.Click(0, 3);
    EXPECT_EQ(board.model.counters[1], 7);
    EXPECT_TRUE(board.model.cells[24].pressed);
}

TEST(PlatformSwitcher, EndWithCountersLeftResetsTheLine)
{
    // Nine reds leave 8 after the start cell, so seven clicks reach the end with 1 left over. The
    // whole line is then taken back, and the counter reads 8 again rather than 1.
    Board board(9);
    FrameOutput out;
    for (int col = 1; col < kColumns; ++col)
        out = board.Click(col, 3);
    EXPECT_TRUE(Has(out, Sound::ResetLine));
    EXPECT_EQ(board.model.state, 1);
    EXPECT_EQ(board.model.CurrentIndex(), 24);
    EXPECT_TRUE(board.model.lines.empty());
    EXPECT_EQ(board.model.counters[1], 8);
    EXPECT_TRUE(board.model.cells[24].pressed);
    for (int col = 1; col < kColumns; ++col)
        EXPECT_FALSE(board.model.cells[std::size_t(24 + col)].pressed);
}

TEST(PlatformSwitcher, ReplayStepsEveryEighthOfASecondWithItsOwnOffset)
{
    Board board;
    board.Click(1, 3);
    board.model.StartReplay();
    EXPECT_EQ(board.model.state, 3);
    EXPECT_TRUE(board.model.lines.empty());
    FrameInput in;
    in.dt = 0.125f;
    int frames = 0;
    // The cap of 100 keeps a replay that never solves from hanging the test. The expected 15
    // frames of 0.125 s make 1.875 s for the seven cells.
    while (!board.model.Solved() && frames < 100) {
        board.model.Frame(in);
        ++frames;
    }
    EXPECT_EQ(frames, 15);
    ASSERT_EQ(board.model.lines.size(), 7u);
    EXPECT_FLOAT_EQ(board.model.lines[0].x0, board.model.cells[24].position.x + 18.0f);
    EXPECT_FLOAT_EQ(board.model.lines[0].y0, board.model.cells[24].position.y + 28.0f);
    EXPECT_EQ(board.model.labels[1], 0);
    // The replay's line is the game's own, as a line played is: its state,
    // read back, shows the same line, cells and counters.
    EXPECT_EQ(board.model.counters[1], 0);
    std::vector<uint8_t> bytes;
    StateWriter writer(bytes);
    WriteSwitcherState(writer, board.model);
    Board reopened;
    StateReader reader(bytes);
    ReadSwitcherState(reader, reopened.model);
    EXPECT_TRUE(reopened.model.Solved());
    EXPECT_EQ(reopened.model.labels, board.model.labels);
    EXPECT_EQ(reopened.model.lines.size(), 7u);
    for (int i = 0; i < kCellCount; ++i)
        EXPECT_EQ(reopened.model.cells[std::size_t(i)].pressed, board.model.cells[std::size_t(i)].pressed) << i;
}

// A player's hand: the pointer rests on a cell for a few frames, presses,
// holds and lets go there, at 60 frames a second.
void PlayByHand(Board& board, int col, int row)
{
    // Rest 5 frames, press 1, hold 3, let go 5: 14 frames or about 0.23 s a cell, enough for the
    // look of the cell before to fade between clicks.
    FrameInput in;
    in.dt = 1.0f / 60.0f;
    in.hovered[std::size_t(row * kColumns + col)] = true;
    for (int i = 0; i < 5; ++i)
        board.model.Frame(in);
    in.pressed = in.held = true;
    board.model.Frame(in);
    // The press lasts one frame only. Left set, the next frame would be a second click on the
    // line's end and would take the cell back.
    in.pressed = false;
    for (int i = 0; i < 3; ++i)
        board.model.Frame(in);
    in.held = false;
    for (int i = 0; i < 5; ++i)
        board.model.Frame(in);
}

TEST(PlatformSwitcher, LineLeftBehindLooksAsItDoesReadBack)
{
    Board board;
    for (int col = 1; col <= 4; ++col)
        PlayByHand(board, col, 3);
    ASSERT_EQ(board.model.CurrentIndex(), 28);
    // The line's end under the pointer keeps its hover look; the cells
    // behind it, off the pointer's way, have lost theirs.
    EXPECT_GT(board.model.cells[28].highlightAlpha, 0.5f);
    for (int col = 1; col <= 3; ++col)
        EXPECT_FLOAT_EQ(board.model.cells[std::size_t(24 + col)].highlightAlpha, 0.0f) << col;
    // The pointer off the board: the line as left is the line read back.
    FrameInput off;
    off.dt = 1.0f / 60.0f;
    // Half a second with the pointer away lets the end cell lose its highlight too. Without this
    // wait it would still differ from the board read back, which has seen no pointer.
    for (int i = 0; i < 30; ++i)
        board.model.Frame(off);
    std::vector<uint8_t> bytes;
    StateWriter writer(bytes);
    WriteSwitcherState(writer, board.model);
    Board reopened;
    StateReader reader(bytes);
    ReadSwitcherState(reader, reopened.model);
    for (int i = 0; i < kCellCount; ++i) {
        const Cell& left = board.model.cells[std::size_t(i)];
        const Cell& read = reopened.model.cells[std::size_t(i)];
        EXPECT_EQ(read.pressed, left.pressed) << i;
        EXPECT_FLOAT_EQ(read.normalAlpha, left.normalAlpha) << i;
        EXPECT_FLOAT_EQ(read.highlightAlpha, left.highlightAlpha) << i;
        EXPECT_FLOAT_EQ(read.pressedAlpha, left.pressedAlpha) << i;
    }
    // Read back and left untouched, it writes back the bytes it read.
    for (int i = 0; i < 30; ++i)
        reopened.model.Frame(off);
    std::vector<uint8_t> again;
    StateWriter rewriter(again);
    WriteSwitcherState(rewriter, reopened.model);
    // Comparing the bytes also covers what the loop above does not look at, such as the counters
    // and the segments.
    EXPECT_EQ(again, bytes);
}

TEST(PlatformSwitcher, ReplayedLineKeepsNoHoverLook)
{
    Board board;
    // A cell lit by the pointer as the skip starts the replay.
    FrameInput in;
    in.dt = 1.0f / 60.0f;
    in.hovered[25] = true;
    for (int i = 0; i < 12; ++i)
        board.model.Frame(in);
    ASSERT_GT(board.model.cells[25].highlightAlpha, 0.9f);
    board.model.StartReplay();
    FrameInput off;
    off.dt = 1.0f / 60.0f;
    // These 0.2 s are well short of the 1.875 s a whole replay takes, so the highlight has to be
    // gone while the line is still being drawn, not just at its end.
    for (int i = 0; i < 12; ++i)
        board.model.Frame(off);
    EXPECT_FLOAT_EQ(board.model.cells[25].highlightAlpha, 0.0f);
}

TEST(PlatformSwitcher, MalformedSolutionsEndTheReplayAndAreFatalInTheConfiguration)
{
    // The path is put straight into the model, past the checks of ReadConfig: a pair cut short, a
    // column off the grid, a row off the grid and a column without its row. Each has to end as
    // solved within 10 frames of 0.125 s.
    for (const char* path : {"1 3 2", "9 3", "1 9", "1"}) {
        Board board;
        board.model.solution = path;
        board.model.StartReplay();
        FrameInput in;
        in.dt = 0.125f;
        for (int i = 0; i < 10; ++i)
            board.model.Frame(in);
        EXPECT_TRUE(board.model.Solved()) << path;
    }
    struct Case {
        const char* what;
        std::string attributes;
    };
    const std::string field = " field=\"" + MakeConfig().field + "\"";
    const Case cases[] = {
        {"short field", " field=\"rgb\" red=\"1\" green=\"1\" blue=\"1\" path=\"\""},
        {"missing blue", field + " red=\"1\" green=\"1\" path=\"\""},
        {"cut path", field + " red=\"1\" green=\"1\" blue=\"0\" path=\"1 3 2\""},
        {"path off the grid", field + " red=\"1\" green=\"1\" blue=\"0\" path=\"8 3\""},
        {"path on a cell without colour", field + " red=\"1\" green=\"1\" blue=\"0\" path=\"0 0\""},
    };
    for (const Case& c : cases) {
        const std::string text = "<cfg" + c.attributes + "/>";
        std::unique_ptr<GameTools::XMLNode<char>> root;
        GameTools::XMLParser().ParseBuffer(text.data(), text.size(), L"cfg.xml", root);
        // If ReadConfig returns, ADD_FAILURE is reached; an exception of an unrelated type leaves
        // the test and fails it. Only a FatalError that names the file passes.
        try {
            ReadConfig(root.get(), L"data\\mini_games\\ce_wharf_puzzle\\cfg.xml");
            ADD_FAILURE() << c.what;
        } catch (const VelkorEngine::FatalError& error) {
            EXPECT_NE(error.message.find(L"ce_wharf_puzzle\\cfg.xml"), std::wstring::npos) << c.what;
        }
    }
}

TEST(PlatformSwitcher, StateRoundTripAndBounds)
{
    Board board;
    board.Click(1, 3);
    board.Click(2, 3);
    std::vector<uint8_t> bytes;
    StateWriter writer(bytes);
    WriteSwitcherState(writer, board.model);
    // 28 bytes come before the cells, then 8 for each of the 56 cells, a segment count of 4 and 16
    // for each of the two segments: 28 + 448 + 4 + 32 = 512.
    EXPECT_EQ(bytes.size(), 4u + 8 + 4 + 12 + 56 * 8 + 4 + 2 * 16);
    Board copy;
    StateReader reader(bytes);
    ReadSwitcherState(reader, copy.model);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(copy.model.CurrentIndex(), 26);
    EXPECT_EQ(copy.model.counters, board.model.counters);
    EXPECT_EQ(copy.model.labels[1], 5);
    ASSERT_EQ(copy.model.lines.size(), 2u);
    EXPECT_FLOAT_EQ(copy.model.lines[1].x1, board.model.lines[1].x1);
    for (int i = 0; i < kCellCount; ++i)
        EXPECT_EQ(copy.model.cells[std::size_t(i)].pressed, board.model.cells[std::size_t(i)].pressed) << i;

    // A predecessor outside the grid, or a segment count beyond the bytes.
    std::vector<uint8_t> outside = bytes;
    // Cell data starts at byte 28, so this changes the predecessor of cell 0. Columns run from 0
    // to 7, which makes 8 the first value outside the grid.
    outside[28] = 8;
    std::vector<uint8_t> longCount = bytes;
    // The count is at 28 + 448 = 476. Raised from 2 to 200 it asks for 3200 bytes where only 32
    // follow, so the reader has to refuse it.
    longCount[28 + 56 * 8] = 200;
    for (const std::vector<uint8_t>* bad : {&outside, &longCount}) {
        StateReader badReader(*bad);
        EXPECT_THROW(ReadSwitcherState(badReader, copy.model), StateReadError);
    }
}

} // namespace
