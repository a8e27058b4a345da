/*
 * Builds small boards as XML text and checks how they are read, turned, lit, solved and saved.
 * Text from Board goes through Parse to ReadBoard, whose configuration makes a TreeTrunkModel;
 * Update then advances that model by a time step and the clicks of that frame. A chip has six
 * sides with two contact points each, so one rotation step is 60 degrees or two points. Points and
 * chips are numbered from 1 in the XML, while points and chip indices in the model start at 0.
 */
#include "engine/core/Errors.h"
#include "engine/xml/XMLParser.h"
#include "game/minigames/tree_trunk/TreeTrunkModel.h"

#include <gtest/gtest.h>

using namespace TheGame::TreeTrunk;

namespace {

std::unique_ptr<GameTools::XMLNode<char>> Parse(const std::string& text)
{
    std::unique_ptr<GameTools::XMLNode<char>> root;
    GameTools::XMLParser().ParseBuffer(text.data(), text.size(), L"board.xml", root);
    return root;
}

// Chip 1 meets chip 2 across its side 1 (chip 2's side 4); chip 3 stands
// alone unless `third` joins it. The flow starts at chip 1's point 1 and
// ends at chip 2's point 7.
std::string Board(const std::string& lines1, const std::string& lines2, const std::string& lines3 = "",
                  const std::string& sides = R"(side="0")")
{
    // Each <m> row lists one chip's neighbours by side, with 0 for none. The 2 at index 1 of the
    // first row and the 1 at index 4 of the second describe the same joint from both chips, since
    // opposite sides differ by 3. `sides` is pasted into the chip_1 tag as attribute text.
    return "<board><cells><chip_1 " + sides + ">" + lines1 + "</chip_1><chip_2>" + lines2 +
           "</chip_2><chip_3>" + lines3 +
           "</chip_3></cells>"
           "<map><m>0 2 0 0 0 0</m><m>0 0 0 0 1 0</m><m>0 0 0 0 0 0</m></map>"
           "<start cell=\"1\">1</start><finish cell=\"2\">7</finish></board>";
}

TreeTrunkModel Model(const std::string& text)
{
    auto root = Parse(text);
    return TreeTrunkModel(ReadBoard(*root, L"board.xml"));
}

// The vector needs one entry per chip on the board, and `which` is a 0-based index below `cells`.
// The other entries keep their default values.
std::vector<CellInput> Click(std::size_t cells, std::size_t which)
{
    std::vector<CellInput> input(cells);
    input[which] = CellInput{true, true};
    return input;
}

// Counts lines, not chips: two lit lines on one chip add 2.
int LitLines(const TreeTrunkModel& model)
{
    int count = 0;
    for (const CellModel& cell : model.cells)
        for (const LineModel& line : cell.lines)
            count += line.lit ? 1 : 0;
    return count;
}

} // namespace

TEST(TreeTrunk, ContactPointMaps)
{
    for (int r = 0; r < 6; ++r)
        for (int p = 0; p < 12; ++p) {
            // The sum wraps past the last point: chip point 11 turned one step lands on board
            // point 13 % 12 = 1.
            EXPECT_EQ(ChipToBoard(p, r), (p + 2 * r) % 12);
            EXPECT_EQ(BoardToChip(ChipToBoard(p, r), r), p);
        }
    const int pairs[][2] = {{0, 7}, {1, 6}, {2, 9}, {3, 8}, {4, 11}, {5, 10}};
    // Both directions are checked because the flow can cross a joint either way. Point 0 on side 0
    // meets point 7 on side 3, and 1 meets 6, so the two points of a side swap order across the
    // joint.
    for (const auto& pair : pairs) {
        EXPECT_EQ(MirrorPoint(pair[0]), pair[1]);
        EXPECT_EQ(MirrorPoint(pair[1]), pair[0]);
        // The mirrored point lies on the opposite side.
        EXPECT_EQ((pair[0] / 2 + 3) % 6, pair[1] / 2);
    }
}

TEST(TreeTrunk, ReadsTheBoard)
{
    auto root = Parse(Board("<l>1 3</l><l>5 6</l>", "<l>10 7</l>", "", R"(side="2")"));
    BoardConfig board = ReadBoard(*root, L"board.xml");
    ASSERT_EQ(board.cells.size(), 3u);
    EXPECT_EQ(board.cells[0].layer, "chip_1");
    EXPECT_EQ(board.cells[0].side, 2);
    // The second line is written "5 6" and is stored as 4 and 5.
    EXPECT_EQ(board.cells[0].lines[1].a, 4);
    EXPECT_EQ(board.cells[0].lines[1].b, 5);
    // Chip 1 has only two lines, so the third entry is unused, which an end of -1 marks.
    EXPECT_EQ(board.cells[0].lines[2].a, -1);
    // Neighbours keep the numbering of the XML, where 0 means none: this 1 is chip 1, whose index
    // in `cells` is 0.
    EXPECT_EQ(board.cells[1].neighbours[4], 1);
    EXPECT_EQ(board.startCell, 0);
    EXPECT_EQ(board.startPoints, std::vector<int>{0});
    EXPECT_EQ(board.finishCell, 1);
    EXPECT_EQ(board.finishPoints, std::vector<int>{6});
    TreeTrunkModel model(board);
    // The angle follows from the side: 2 x 60 = 120 degrees.
    EXPECT_EQ(model.cells[0].angle, 120.0f);
}

TEST(TreeTrunk, RejectsBoardsPastTheirChipsAndPoints)
{
    const std::string good = Board("<l>1 3</l>", "<l>10 7</l>");
    // Each case replaces one piece of a valid board, so a rejection can come only from that
    // change.
    struct Case {
        const char* what;
        std::string from, to;
    } cases[] = {
        {"start chip 0", R"(<start cell="1">)", R"(<start cell="0">)"},
        {"finish chip past the board", R"(<finish cell="2">)", R"(<finish cell="4">)"},
        {"neighbour past the board", "<m>0 2 0 0 0 0</m>", "<m>0 9 0 0 0 0</m>"},
        {"negative neighbour", "<m>0 2 0 0 0 0</m>", "<m>0 -2 0 0 0 0</m>"},
        {"short map row", "<m>0 2 0 0 0 0</m>", "<m>0 2</m>"},
        {"missing map row", "<m>0 0 0 0 0 0</m></map>", "</map>"},
        {"contact point 13", "<l>1 3</l>", "<l>1 13</l>"},
        {"line with one end", "<l>1 3</l>", "<l>1</l>"},
        {"start point 0", R"(<start cell="1">1<)", R"(<start cell="1">0<)"},
        {"side 6", R"(<chip_1 side="0">)", R"(<chip_1 side="6">)"},
        {"no map", "<map>", "<mop>"},
    };
    // The unchanged board must load, or the throws expected below would prove nothing.
    EXPECT_NO_THROW(Model(good));
    for (const Case& c : cases) {
        std::string text = good;
        std::size_t at = text.find(c.from);
        // An edit whose search text no longer matches Board's output stops the test here, before
        // replace is given an invalid position.
        ASSERT_NE(at, std::string::npos) << c.what;
        text.replace(at, c.from.size(), c.to);
        // The closing tag is renamed too, so the XML stays well formed and only the map is absent.
        if (std::string(c.what) == "no map")
            text.replace(text.find("</map>"), 6, "</mop>");
        // Parsing stays outside EXPECT_THROW, so only ReadBoard's own checks can satisfy it.
        auto root = Parse(text);
        EXPECT_THROW(ReadBoard(*root, L"board.xml"), VelkorEngine::FatalError) << c.what;
    }
}

TEST(TreeTrunk, SixTurnsComeBackToTheStartAngle)
{
    TreeTrunkModel model = Model(Board("<l>1 3</l>", "<l>10 7</l>", "", R"(side="4")"));
    model.Update(0.01f, {}); // the first playable frame
    for (int turn = 1; turn <= 6; ++turn) {
        // This frame already moves the chip by 0.1 s, which is 0.3 of a turn. The four idle frames
        // below bring the total past 1 and end it.
        model.Update(0.1f, Click(3, 0));
        EXPECT_TRUE(model.cells[0].turning);
        EXPECT_EQ(model.cells[0].liteAlpha, 1.0f - 0.3f) << turn;
        for (int i = 0; i < 4; ++i)
            model.Update(0.1f, {});
        EXPECT_FALSE(model.cells[0].turning);
        // Rotation wraps within 0 to 5: from 4 it runs 5, 0, 1, 2, 3, 4.
        EXPECT_EQ(model.cells[0].rotation, (4 + turn) % 6);
    }
    // The second turn went from 300 to 360 degrees; the sixth ends at 240 again.
    EXPECT_FLOAT_EQ(model.cells[0].angle, 240.0f);
}

TEST(TreeTrunk, TurnTakesAThirdOfASecondAndIgnoresClicksMeanwhile)
{
    TreeTrunkModel model = Model(Board("<l>1 3</l>", "<l>10 7</l>"));
    // The first frame runs a connection check of its own; spending it here ties the check seen
    // next to the click.
    model.Update(0.01f, {});
    FrameOutput out = model.Update(0.1f, Click(3, 0));
    EXPECT_TRUE(out.rotateSound);
    EXPECT_TRUE(out.checked);
    // 0.3 of a 60 degree step is 18 degrees.
    EXPECT_NEAR(model.cells[0].angle, 18.0f, 1e-4f);
    out = model.Update(0.1f, Click(3, 0)); // ignored while turning
    EXPECT_FALSE(out.checked);
    // Rotation moves on when a turn starts, not when it ends. A second accepted click would have
    // made it 2.
    EXPECT_EQ(model.cells[0].rotation, 1);
    // A second chip starts while the first turns: no new sound, no check.
    out = model.Update(0.1f, Click(3, 1));
    EXPECT_FALSE(out.rotateSound);
    EXPECT_FALSE(out.checked);
    // Chip 1 passes the end of its turn at 4 x 0.3 = 1.2, while chip 2, started two frames later,
    // is at 0.6. The check waits for chip 2.
    out = model.Update(0.1f, {});
    EXPECT_FALSE(model.cells[0].turning);
    EXPECT_TRUE(model.cells[1].turning);
    EXPECT_FALSE(out.checked);
    // Stopping at the first check keeps that frame's output in `out`. Chip 2 reaches 0.9 and then
    // 1.2, so the second pass ends the loop; the limit of 3 only bounds a failure.
    for (int i = 0; i < 3 && !out.checked; ++i)
        out = model.Update(0.1f, {});
    EXPECT_TRUE(out.checked); // once, when the last turn ended
    EXPECT_FALSE(model.AnyTurning());
}

TEST(TreeTrunk, FlowAndWinTest)
{
    // In the loop case the flow runs 0 to 2 on chip 1, enters chip 2 at 9, leaves at 8, re-enters
    // chip 1 at 3 and leaves at 2. That leads to chip 2's point 9 again, where the line is already
    // lit, so the walk ends with 3 lit lines.
    struct Case {
        const char* what;
        std::string board;
        int lit;
        bool solved;
    } cases[] = {
        {"the finish is reached but chip 3 is dark", Board("<l>1 3</l>", "<l>10 7</l>", "<l>1 2</l>"), 2, false},
        {"every line at the entry point, none at the exit", Board("<l>1 3</l>", "<l>10 7</l><l>10 12</l><l>7 5</l>"), 3, false},
        {"the flow misses the neighbour", Board("<l>1 5</l>", "<l>10 7</l>"), 1, false},
        {"a loop stops at the lit line", Board("<l>1 3</l><l>4 3</l>", "<l>9 10</l>"), 3, false},
    };
    for (const Case& c : cases) {
        TreeTrunkModel model = Model(c.board);
        FrameOutput out;
        // Called directly, so the result depends on the board alone, with no clicks or turning
        // chips involved.
        model.CheckConnections(out);
        EXPECT_EQ(LitLines(model), c.lit) << c.what;
        EXPECT_EQ(out.completeSolved, c.solved) << c.what;
    }
}

// Board's map links chip 3 to nothing, so that chip stays dark and blocks the win. A solvable
// board therefore needs its own text.
TEST(TreeTrunk, SolvedWhenTheFinishIsReachedAndEveryChipLit)
{
    // Two chips only: the flow runs 0 -> 2 on chip 1, enters chip 2 at 9
    // and leaves at 6, the finish point.
    std::string text = "<board><cells><chip_1><l>1 3</l></chip_1><chip_2><l>10 7</l></chip_2></cells>"
                       "<map><m>0 2 0 0 0 0</m><m>0 0 0 0 1 0</m></map>"
                       "<start cell=\"1\">1</start><finish cell=\"2\">7</finish></board>";
    TreeTrunkModel model = Model(text);
    FrameOutput out = model.Update(0.01f, {});
    EXPECT_TRUE(out.checked);
    EXPECT_TRUE(out.completeSolved);

    // Turned one step, chip 1's line leaves at board point 4: no neighbour.
    TreeTrunkModel turned = Model(text);
    ASSERT_TRUE(turned.Load({1, 0}));
    // The first frame's check uses the loaded rotations, so no click is needed.
    out = turned.Update(0.01f, {});
    EXPECT_FALSE(out.completeSolved);
    EXPECT_EQ(LitLines(turned), 0); // start board point 0 is chip point 10: no line there
}

TEST(TreeTrunk, SkipAndSoftResetTurnWithTheAnimation)
{
    TreeTrunkModel model = Model(Board("<l>1 3</l>", "<l>10 7</l>", "", R"(side="2")"));
    // Chips 2 and 3 are already at rotation 0 but turn as well. The common target is 360 rather
    // than 0, so chip 1 goes forward from 120.
    model.TurnAllHome();
    for (const CellModel& cell : model.cells) {
        EXPECT_TRUE(cell.turning);
        EXPECT_TRUE(cell.locked);
        EXPECT_EQ(cell.rotation, 0);
        EXPECT_EQ(cell.targetAngle, 360.0f);
    }
    EXPECT_EQ(model.cells[0].startAngle, 120.0f);
    for (int i = 0; i < 4; ++i)
        model.Update(0.1f, {});
    EXPECT_EQ(model.cells[0].angle, 360.0f);
    model.Update(0.1f, Click(3, 0)); // locked chips ignore clicks
    EXPECT_FALSE(model.cells[0].turning);

    // Goes back to the sides given in the XML, here backwards from 360 to 120, and also moves
    // chips that TurnAllHome locked.
    model.SoftReset();
    EXPECT_TRUE(model.cells[0].turning);
    EXPECT_EQ(model.cells[0].rotation, 2);
    EXPECT_EQ(model.cells[0].startAngle, 360.0f);
    EXPECT_EQ(model.cells[0].targetAngle, 120.0f);
}

TEST(TreeTrunk, SavedRotations)
{
    TreeTrunkModel model = Model(Board("<l>1 3</l>", "<l>10 7</l>"));
    // The click leaves chip 3 in mid-turn. Its rotation has already advanced, so the save holds
    // where the turn will end.
    model.Update(0.1f, Click(3, 2));
    EXPECT_EQ(model.Save(), (std::vector<int32_t>{0, 0, 1}));
    TreeTrunkModel restored = Model(Board("<l>1 3</l>", "<l>10 7</l>"));
    ASSERT_TRUE(restored.Load(model.Save()));
    // A restored chip stands at its final angle, 1 x 60 degrees, without replaying the turn.
    EXPECT_EQ(restored.cells[2].angle, 60.0f);
    EXPECT_FALSE(restored.cells[2].turning);
    // Too few entries, a rotation above 5, a negative one and too many entries.
    for (const std::vector<int32_t>& bad : {std::vector<int32_t>{0, 0}, std::vector<int32_t>{0, 0, 6},
                                            std::vector<int32_t>{-1, 0, 0}, std::vector<int32_t>{0, 0, 0, 0}})
        EXPECT_FALSE(restored.Load(bad));
    // A refused load must change nothing: chip 3 would read 0 here had {-1, 0, 0} been applied
    // even in part.
    EXPECT_EQ(restored.Save(), (std::vector<int32_t>{0, 0, 1}));
}
