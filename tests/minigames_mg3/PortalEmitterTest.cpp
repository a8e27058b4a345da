/*
 * Plays the wire puzzle through its model, one pointer position a frame, on a grid of 10 by 10
 * cells. A click on a socket takes up a wire, moving to neighbouring cells draws it, and a click
 * on the matching socket puts it down; going back cuts it, and crossing another wire removes that
 * one. Cell kinds are plain numbers that tell resting sockets, connected sockets, wire pieces and
 * wire heads apart, and most checks read them. The reading of the configuration, the solution and
 * the saved state is tested with values just outside their ranges.
 */
#include "game/minigames/portal_emitter/PortalEmitterModel.h"

#include "engine/core/Errors.h"
#include "engine/xml/XMLParser.h"

#include <gtest/gtest.h>

#include <memory>

using namespace TheGame::PortalEmitter;
using TheGame::MiniGameCommon::StateReader;
using TheGame::MiniGameCommon::StateReadError;
using TheGame::MiniGameCommon::StateWriter;

namespace {

std::unique_ptr<GameTools::XMLNode<char>> ParseText(const std::string& text)
{
    std::unique_ptr<GameTools::XMLNode<char>> root;
    GameTools::XMLParser().ParseBuffer(text.data(), text.size(), L"test.xml", root);
    return root;
}

// Red sockets at (0, 0) and (2, 0); green ones at (1, 1) and (1, 3).
Config TwoColours()
{
    Config config;
    // The values are column, row, colour and connector. The connector sets the kind of a socket at
    // rest: 1 gives kind 1, as at (0, 0), and 0 gives kind 2, as at (2, 0).
    config.sockets = {{0, 0, 1, 1}, {2, 0, 1, 0}, {1, 1, 2, 1}, {1, 3, 2, 1}};
    return config;
}

struct Board {
    explicit Board(const Config& config = TwoColours()) : model(config) {}

    FrameOutput At(int col, int row, bool pressed = false)
    {
        FrameInput in;
        in.dt = 0.1f;
        in.pressed = pressed;
        // Aims at the middle of a cell 55 wide and 64 high on a grid that starts at (245, 123).
        // Cell (2, 0) gives 245 + 110 + 27 = 382 and 123 + 32 = 155.
        in.dx = 245.0f + 55.0f * float(col) + 27.0f;
        in.dy = 123.0f + 64.0f * float(row) + 32.0f;
        return model.Frame(in);
    }
    const Cell& C(int col, int row) const { return model.cells[std::size_t(row * kSide + col)]; }
    PortalEmitterModel model;
};

TEST(PortalEmitter, ConfigurationAndSolutionFaultsAreFatal)
{
    // In order: a colour above 7, a column above 9, a negative row, no connector, a socket without
    // its partner, a max above 9, and no level 2. The first text gives both sockets colour 8, so
    // the pair is complete and only the range is at fault.
    const char* const configs[] = {
        R"(<c><l level="2"><s x="0" y="0" color_id="8" connector="1"/><s x="1" y="0" color_id="8" connector="1"/></l></c>)",
        R"(<c><l level="2"><s x="10" y="0" color_id="1" connector="1"/><s x="1" y="0" color_id="1" connector="1"/></l></c>)",
        R"(<c><l level="2"><s x="0" y="-1" color_id="1" connector="1"/><s x="1" y="0" color_id="1" connector="1"/></l></c>)",
        R"(<c><l level="2"><s x="0" y="0" color_id="1"/><s x="1" y="0" color_id="1" connector="1"/></l></c>)",
        R"(<c><l level="2"><s x="0" y="0" color_id="1" connector="1"/></l></c>)",
        R"(<c><l level="2" min="0" max="10"/></c>)",
        R"(<c><l level="1"/></c>)",
    };
    for (const char* text : configs) {
        auto root = ParseText(text);
        try {
            ReadConfig(root.get(), L"data\\mini_games\\wires_minigame\\config.xml");
            ADD_FAILURE() << text;
        } catch (const VelkorEngine::FatalError& error) {
            EXPECT_NE(error.message.find(L"wires_minigame\\config.xml"), std::wstring::npos) << text;
        }
    }
    auto good = ParseText(R"(<c><l level="1"/><l level="2" min="1" max="8"><s x="1" y="2" color_id="7" connector="1"/>)"
                          R"(<s x="3" y="2" color_id="7" connector="0"/></l></c>)");
    const Config config = ReadConfig(good.get(), L"config.xml");
    EXPECT_EQ(config.minCell, 1);
    EXPECT_EQ(config.maxCell, 8);
    ASSERT_EQ(config.sockets.size(), 2u);
    EXPECT_EQ(config.sockets[1].colour, 7);

    // Two characters for each of the 100 cells, colour first and kind second, each counted from
    // '0'. '@' is 16 places after '0' and the highest kind allowed; 'A' is 17 and refused.
    const std::string full(200, '0');
    const std::string solutions[] = {
        full.substr(0, 199),
        "8" + full.substr(1),
        "0A" + full.substr(2), // kind 17
    };
    for (const std::string& data : solutions) {
        auto root = ParseText("<f><field data=\"" + data + "\"/></f>");
        EXPECT_THROW(ReadSolution(root.get(), L"field.xml"), VelkorEngine::FatalError) << data.substr(0, 2);
    }
    auto solution = ParseText("<f><field data=\"" + std::string("1@") + full.substr(2) + "\"/></f>");
    const auto cells = ReadSolution(solution.get(), L"field.xml");
    EXPECT_EQ(cells[0].colour, 1);
    EXPECT_EQ(cells[0].kind, 16);
}

TEST(PortalEmitter, DrawingAWireAndPuttingItDown)
{
    Board board;
    EXPECT_EQ(board.At(0, 0).cursor, "finger");
    auto out = board.At(0, 0, true);
    EXPECT_EQ(out.sounds, std::vector<Sound>{Sound::Take});
    EXPECT_EQ(board.model.state, 1);
    EXPECT_EQ(board.model.wireColour, 1);
    // The highlights are the cell indices of the two red sockets, (0, 0) and (2, 0). They go back
    // to -1 when the wire is put down.
    EXPECT_EQ(board.model.highlightA, 0);
    EXPECT_EQ(board.model.highlightB, 2);
    out = board.At(1, 0);
    EXPECT_EQ(out.sounds, std::vector<Sound>{Sound::Draw});
    EXPECT_EQ(board.C(0, 0).kind, 5);
    EXPECT_EQ(board.C(1, 0).kind, 16);
    board.At(2, 0);
    EXPECT_EQ(board.model.state, 3);
    // Once the wire moves on, the cell behind the head turns from a head, kind 16, into a piece
    // that fits the way in and the way out, here the straight kind 8. The target shows a head as
    // well until the click makes it a connected socket, kind 6.
    EXPECT_EQ(board.C(1, 0).kind, 8);
    EXPECT_EQ(board.C(2, 0).kind, 16);
    out = board.At(2, 0, true);
    EXPECT_EQ(out.sounds, std::vector<Sound>{Sound::Take});
    EXPECT_EQ(board.C(2, 0).kind, 6);
    EXPECT_EQ(board.model.state, 0);
    EXPECT_EQ(board.model.highlightA, -1);
    // Clicking a connected socket while idle removes its wire.
    board.At(2, 0, true);
    EXPECT_EQ(board.C(2, 0).kind, 0 + 2);
    EXPECT_EQ(board.C(0, 0).kind, 1);
    EXPECT_EQ(board.C(1, 0).kind, 0);
    EXPECT_EQ(board.C(1, 0).colour, 0);
}

TEST(PortalEmitter, CornerPiecesFollowTheTable)
{
    struct Case {
        int entered, left, kind;
    };
    // clang-format off
    const Case cases[] = {{10, 10, 7}, {-10, -10, 7}, {1, 1, 8}, {-1, -1, 8}, {-10, -1, 9}, {1, 10, 9},
                          {-10, 1, 10}, {-1, 10, 10}, {10, -1, 11}, {1, -10, 11}, {10, 1, 12}, {-1, -10, 12}};
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(PortalEmitterModel::PieceKind(c.entered, c.left), c.kind) << c.entered << " " << c.left;
}

TEST(PortalEmitter, CutBackTakeBackAndNoStepAcrossRows)
{
    Config config;
    config.sockets = {{9, 0, 1, 1}, {9, 4, 1, 1}};
    Board board(config);
    board.At(9, 0, true);
    // From the last column to the first column of the next row is no step.
    board.At(0, 1);
    EXPECT_EQ(board.C(0, 1).kind, 0);
    EXPECT_EQ(board.model.current, 9);
    board.At(9, 1);
    board.At(9, 2);
    board.At(9, 3);
    EXPECT_EQ(board.model.current, 39);
    // Back over the wire: it is cut to that cell, which is the head again.
    board.At(9, 1);
    EXPECT_EQ(board.model.current, 19);
    // The kind of a head depends on the way it was entered: 13 after a step down, where the step
    // right in the test before gave 16.
    EXPECT_EQ(board.C(9, 1).kind, 13);
    EXPECT_EQ(board.C(9, 2).kind, 0);
    EXPECT_EQ(board.C(9, 3).colour, 0);
    // Onto the starting socket: the whole wire is taken back, drawing goes on.
    board.At(9, 0);
    EXPECT_EQ(board.model.state, 1);
    EXPECT_EQ(board.C(9, 0).kind, 1);
    EXPECT_EQ(board.C(9, 1).kind, 0);
    for (int row = 1; row <= 4; ++row)
        board.At(9, row);
    EXPECT_EQ(board.model.state, 3);
    // Moving off the target takes the connection back; no click lands.
    const auto out = board.At(8, 4, true);
    EXPECT_EQ(out.sounds, std::vector<Sound>{Sound::Take});
    EXPECT_EQ(board.model.state, 1);
    EXPECT_EQ(board.C(9, 4).kind, 1);
    EXPECT_EQ(board.model.current, 39);
    EXPECT_EQ(board.C(9, 3).kind, 13);
}

TEST(PortalEmitter, DrawingThroughAnotherWireRemovesIt)
{
    Board board;
    // Green: (1, 1) down to (1, 3).
    board.At(1, 1, true);
    board.At(1, 2);
    board.At(1, 3);
    board.At(1, 3, true);
    ASSERT_EQ(board.C(1, 2).kind, 7);
    // Red from (0, 0) right, down through the green wire at (1, 2)? Its way
    // goes (0, 1), (0, 2), then right into (1, 2).
    board.At(0, 0, true);
    board.At(0, 1);
    board.At(0, 2);
    board.At(1, 2);
    EXPECT_EQ(board.C(1, 2).colour, 1);
    // Losing one cell costs the green wire all of its cells: both its sockets are back at rest,
    // with their colour kept, and have to be joined again.
    EXPECT_EQ(board.C(1, 1).kind, 1);
    EXPECT_EQ(board.C(1, 3).kind, 1);
    EXPECT_EQ(board.C(1, 3).colour, 2);
}

TEST(PortalEmitter, SolvedWhenNoSocketIsLeftAndSkipShowsTheSolution)
{
    Config config;
    config.sockets = {{0, 0, 3, 1}, {1, 0, 3, 1}};
    Board board(config);
    board.At(0, 0, true);
    board.At(1, 0);
    board.At(1, 0, true);
    EXPECT_EQ(board.model.state, 4);

    Board skipped;
    std::array<CellValue, kCellCount> solution{};
    // CellValue holds the kind first and the colour second, the reverse of the order in the
    // solution text.
    solution[0] = {5, 1};
    solution[1] = {6, 1};
    skipped.model.ApplySolution(solution);
    skipped.model.state = 2;
    FrameInput in;
    // One frame of 0.6 s is not enough and the second, at 1.2 s, is, so the shown solution stays
    // up for a while before the game counts as solved.
    in.dt = 0.6f;
    skipped.model.Frame(in);
    EXPECT_EQ(skipped.model.state, 2);
    skipped.model.Frame(in);
    EXPECT_EQ(skipped.model.state, 4);
    EXPECT_EQ(skipped.C(1, 0).kind, 6);
    EXPECT_EQ(skipped.C(2, 0).kind, 0);
}

TEST(PortalEmitter, StateLeavesOutAnUnfinishedWireAndRefusesBadValues)
{
    Board board;
    board.At(0, 0, true);
    board.At(1, 0);
    std::vector<uint8_t> bytes;
    StateWriter writer(bytes);
    WritePortalState(writer, board.model);
    ASSERT_EQ(bytes.size(), kStateSize);
    Board copy;
    StateReader reader(bytes);
    ReadPortalState(reader, copy.model);
    EXPECT_EQ(copy.model.state, 0);
    EXPECT_EQ(copy.model.wireColour, 0);
    EXPECT_EQ(copy.C(0, 0).kind, 1);
    EXPECT_EQ(copy.C(1, 0).kind, 0);
    EXPECT_EQ(copy.C(1, 1).kind, 1);

    // Overwrites one 32-bit value, low byte first, in a fresh copy of the good bytes, so each bad
    // state has a single fault. Six values come first, then kind and colour for each cell, which
    // puts cell 0 at 6 and 7.
    auto withValue = [&](std::size_t index, int32_t value) {
        std::vector<uint8_t> b = bytes;
        for (int i = 0; i < 4; ++i)
            b[index * 4 + std::size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
        return b;
    };
    const std::vector<std::vector<uint8_t>> bad = {
        withValue(6, 17),  // kind of cell 0
        withValue(7, 8),   // colour of cell 0
        withValue(4, 10),  // max
        withValue(5, 100), // current
        std::vector<uint8_t>(bytes.begin(), bytes.end() - 4),
    };
    for (const auto& b : bad) {
        StateReader badReader(b);
        EXPECT_THROW(ReadPortalState(badReader, copy.model), StateReadError);
    }
}

} // namespace
