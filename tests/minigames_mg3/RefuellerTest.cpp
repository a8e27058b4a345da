/*
 * Tests a tilting puzzle in which one push slides all chips the same way until a wall, the edge or
 * another chip stops them, and a chip in front of its own finish enters it. A click starts a push,
 * later frames carry it on, and the model takes no new click until it is idle again; that is why
 * tests click once and then call RunPush. Skipping plays a configured list of pushes in the same
 * way, only faster. The configuration and the saved state are checked for good and bad values.
 */
#include "game/minigames/refueller_pump_lid/RefuellerModel.h"

#include "engine/core/Errors.h"
#include "engine/xml/XMLParser.h"

#include <gtest/gtest.h>

#include <memory>

using namespace TheGame::RefuellerPumpLid;
using TheGame::MiniGameCommon::StateReader;
using TheGame::MiniGameCommon::StateReadError;
using TheGame::MiniGameCommon::StateWriter;

namespace {

Config Chips(std::vector<ChipConfig> chips, std::vector<int32_t> orders = {})
{
    Config config;
    config.chips = std::move(chips);
    config.skipOrders = std::move(orders);
    return config;
}

// The index is the push direction: 0 up, 1 right, 2 down, 3 left, the same numbers that walls and
// skip orders use. The default of -1 clicks nothing.
FrameInput Input(int click = -1)
{
    FrameInput in;
    in.dt = 0.05f;
    if (click >= 0)
        in.clicked[std::size_t(click)] = true;
    return in;
}

// Runs frames until the push ends; returns every sound played.
std::vector<Sound> RunPush(RefuellerModel& model, FrameInput in = Input())
{
    // The push must have been started by a frame before this call; on an idle model the loop does
    // not run and no sounds come back. The limit of 400 frames, 20 s at 0.05 s each, stops a push
    // that never ends.
    std::vector<Sound> sounds;
    for (int i = 0; i < 400 && model.pressed != kIdle; ++i) {
        const auto out = model.Frame(in);
        sounds.insert(sounds.end(), out.sounds.begin(), out.sounds.end());
    }
    return sounds;
}

TEST(Refueller, TiltMovesLeadingChipFirstAndStopsAtWalls)
{
    // Two chips in row 4 pushed right; a wall on the right of node (6, 2).
    Config config = Chips({{"a", {1, 4}, {-1, 0}, {}}, {"b", {3, 4}, {-1, 1}, {}}, {"c", {2, 2}, {-1, 2}, {}}});
    // Column 6, row 2, side 1 (right). It holds chip c at (6, 2), while row 4 is open up to the
    // edge at column 8.
    config.walls.push_back({6, 2, 1});
    RefuellerModel model(config);
    auto out = model.Frame(Input(1));
    EXPECT_EQ(out.sounds, std::vector<Sound>{Sound::ButtonClick});
    EXPECT_EQ(model.pressed, 1);
    EXPECT_FLOAT_EQ(model.useAlpha[1], 1.0f - 3.0f * 0.05f);
    RunPush(model, Input(2)); // clicks during the push are ignored
    EXPECT_EQ(model.chips[1].position, (IntPair{8, 4}));
    // The chip in front has to move first: b clears the way to column 8 and a stops behind it at
    // 7. Moved in list order, a would meet b still standing in its way.
    EXPECT_EQ(model.chips[0].position, (IntPair{7, 4}));
    EXPECT_EQ(model.chips[2].position, (IntPair{6, 2}));
    const Vec2 screen = ScreenPosition({7, 4});
    EXPECT_FLOAT_EQ(model.chips[0].screen.x, screen.x);
    EXPECT_FLOAT_EQ(model.chips[0].screen.y, screen.y);
}

TEST(Refueller, ChipInFrontOfItsFinishEntersItAndOthersSlideOn)
{
    // Finishes lie one step outside the grid, (9, 2) beyond column 8 and (4, -1) below row 0. Chip
    // d has no finish in row 5, so the same push stops it at the edge.
    RefuellerModel model(Chips({{"c", {8, 2}, {9, 2}, {}}, {"d", {0, 5}, {4, -1}, {}}}));
    model.Frame(Input(1));
    const auto sounds = RunPush(model);
    EXPECT_EQ(model.chips[0].position, (IntPair{9, 2}));
    EXPECT_EQ(model.chips[1].position, (IntPair{8, 5}));
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), Sound::ChipOnPlace), sounds.end());
    EXPECT_FLOAT_EQ(model.chips[0].markAlpha, 1.0f);
    EXPECT_FLOAT_EQ(model.chips[1].markAlpha, 0.0f);
    // A chip on its finish stays there.
    model.Frame(Input(3));
    RunPush(model);
    EXPECT_EQ(model.chips[0].position, (IntPair{9, 2}));
    EXPECT_EQ(model.chips[1].position, (IntPair{0, 5}));
    // Down into the last finish: the game is solved on the idle frame.
    model.chips[1].position = {4, 0};
    model.Frame(Input(2));
    RunPush(model);
    EXPECT_TRUE(model.AllHome());
    EXPECT_TRUE(model.Frame(Input()).complete);
}

TEST(Refueller, SkipReplaysTheOrdersFromTheStartAtTenStepsASecond)
{
    // The chip is first pushed away from its start, to (0, 2), so that the skip does not begin
    // from an untouched board. The orders then push left and right, into the finish at (9, 2).
    RefuellerModel model(Chips({{"c", {5, 2}, {9, 2}, {}}}, {3, 1}));
    model.Frame(Input(3));
    RunPush(model);
    ASSERT_EQ(model.chips[0].position, (IntPair{0, 2}));
    FrameInput in = Input();
    in.completed = in.skipped = true;
    model.Frame(in);
    EXPECT_FLOAT_EQ(model.speed, 10.0f);
    // The index already points at the next order while the first, 3, is being played.
    EXPECT_EQ(model.skipIndex, 1);
    EXPECT_EQ(model.pressed, 3);
    EXPECT_GT(model.selectAlpha[3], 0.8f);
    for (int i = 0; i < 400 && !model.AllHome(); ++i)
        model.Frame(in);
    EXPECT_TRUE(model.AllHome());
    EXPECT_EQ(model.skipIndex, 2);
    // The chip can be home before its push has ended, so the rest is run before the button's
    // highlight is checked.
    RunPush(model, in);
    EXPECT_EQ(model.selectAlpha[1], 0.0f);
}

TEST(Refueller, ConfigurationFaults)
{
    struct Case {
        const char* text;
        bool fileError;
    };
    // A missing section is a FileError. A value out of range is a FatalError: node 9 in a row of 0
    // to 8, a start off the grid, a finish more than one step outside, and a move above 3.
    const Case cases[] = {
        {"<c><chips/><skip_orders/></c>", true},
        {"<c><lines/><skip_orders/></c>", true},
        {"<c><lines/><chips/></c>", true},
        {R"(<c><lines><r><n number="9" up="1"/></r></lines><chips/><skip_orders/></c>)", false},
        {R"(<c><lines/><chips><c name="a" start_position="0 9" finish_position="0 10"/></chips><skip_orders/></c>)", false},
        {R"(<c><lines/><chips><c name="a" start_position="0 0" finish_position="10 0"/></chips><skip_orders/></c>)", false},
        {R"(<c><lines/><chips/><skip_orders><o move="4"/></skip_orders></c>)", false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<GameTools::XMLNode<char>> root;
        const std::string text = c.text;
        GameTools::XMLParser().ParseBuffer(text.data(), text.size(), L"lid.xml", root);
        try {
            ReadConfig(root.get(), L"lid.xml");
            ADD_FAILURE() << c.text;
        } catch (const VelkorEngine::FatalError& error) {
            EXPECT_FALSE(c.fileError) << c.text;
            EXPECT_NE(error.message.find(L"lid.xml"), std::wstring::npos);
        } catch (const VelkorEngine::FileError& error) {
            EXPECT_TRUE(c.fileError) << c.text;
            EXPECT_EQ(error.message.rfind(L"Can't find child with name '", 0), 0u);
            EXPECT_NE(error.message.find(L"' in file: lid.xml"), std::wstring::npos);
        }
    }
    // The empty first row still counts, so the node is in row 1. A wall is there if its attribute
    // is present, whatever the value: an empty up and left="x" give sides 0 and 3. Pairs of
    // numbers may be split by a comma or by a space.
    const std::string good = R"(<c><lines><r/><r><n number="3" up="" left="x"/></r></lines>)"
                             R"(<chips><c name="a" start_position="1, 2" finish_position="-1 2" offset="1.5 -2"/></chips>)"
                             R"(<skip_orders><o move="3"/></skip_orders></c>)";
    std::unique_ptr<GameTools::XMLNode<char>> root;
    GameTools::XMLParser().ParseBuffer(good.data(), good.size(), L"lid.xml", root);
    const Config config = ReadConfig(root.get(), L"lid.xml");
    EXPECT_EQ(config.walls, (std::vector<std::array<int32_t, 3>>{{3, 1, 0}, {3, 1, 3}}));
    ASSERT_EQ(config.chips.size(), 1u);
    EXPECT_EQ(config.chips[0].finish, (IntPair{-1, 2}));
    EXPECT_FLOAT_EQ(config.chips[0].offset.y, -2.0f);
    EXPECT_EQ(config.skipOrders, std::vector<int32_t>{3});
}

TEST(Refueller, StateRestoresAPushAndRefusesBadValues)
{
    RefuellerModel model(Chips({{"a", {1, 1}, {-1, 1}, {}}, {"b", {2, 2}, {-1, 2}, {}}}));
    model.Frame(Input(1));
    model.Frame(Input());
    std::vector<uint8_t> bytes;
    StateWriter writer(bytes);
    WriteRefuellerState(writer, model);
    // Three values of 4 bytes, the pressed button, the skip index and the chip count, then column
    // and row for each of the two chips: 12 + 16 = 28.
    ASSERT_EQ(bytes.size(), 12u + 2 * 8);
    RefuellerModel copy(Chips({{"a", {1, 1}, {-1, 1}, {}}, {"b", {2, 2}, {-1, 2}, {}}}));
    StateReader reader(bytes);
    ReadRefuellerState(reader, copy);
    EXPECT_EQ(copy.pressed, 1);
    EXPECT_EQ(copy.chips[0].position, model.chips[0].position);
    // No click is given to the copy, so the chips reach column 8 only if the push goes on from the
    // state that was read.
    RunPush(copy);
    EXPECT_EQ(copy.chips[0].position, (IntPair{8, 1}));
    EXPECT_EQ(copy.chips[1].position, (IntPair{8, 2}));

    auto withValue = [&](std::size_t index, int32_t value) {
        std::vector<uint8_t> b = bytes;
        for (int i = 0; i < 4; ++i)
            b[index * 4 + std::size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
        return b;
    };
    // The limits come from this configuration: without skip orders the index can only be 0, and
    // the count has to be its two chips. Value 3 is the column of the first chip, where 9 is one
    // past the edge.
    const std::vector<std::vector<uint8_t>> bad = {
        withValue(0, 4),    // no such button
        withValue(1, 1),    // beyond the skip orders
        withValue(2, 1),    // another chip count
        withValue(3, 9),    // off the network
        withValue(2, 1000), // a count beyond the bytes
    };
    for (const auto& b : bad) {
        StateReader badReader(b);
        EXPECT_THROW(ReadRefuellerState(badReader, copy), StateReadError);
    }
}

} // namespace
