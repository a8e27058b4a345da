/*
 * Drives the mahjong board's rules directly, with no window or sprites: tests load a small layout,
 * feed it frames and read the result from the board's own fields and a recording listener. Input
 * goes through Step, which gets a frame time, a press and a function telling which tile lies under
 * the pointer. Clicks pass no time, so a pair is taken first and its flight advanced afterwards
 * with timed frames. Taken tiles move from the layers to the tray; when enough pairs lie there,
 * the board waits in RewardPending until FlyItemTo is called. Later tests cover re-deals, trimming
 * and snapshots, and the last plays a whole game through these same calls.
 */
#include "MahjongTestSupport.h"

#include "engine/core/Errors.h"
#include "engine/core/Math.h"
#include "engine/xml/XMLParser.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace TheGame::Mahjong;
using mahjongtest::RecordingListener;

namespace {

struct BoardFixture : ::testing::Test {
    // A fixed seed makes the random deals repeat from run to run, so a failing shuffle can be
    // reproduced.
    BoardFixture() { VelkorEngine::SetRandomSeed(1235); }

    // Searches the tiles still on the board for an exact grid place and gives null when none
    // stands there. Tests use the result unchecked, so the place must come from the loaded layout.
    // Pointers are fetched before a pair is taken, because a tile in the tray is looked up there
    // instead.
    Tile* At(int32_t layer, int32_t x, int32_t y) const
    {
        for (Tile* tile : board.BoardTiles())
            if (tile->layerIndex == layer && tile->x == x && tile->y == y)
                return tile;
        return nullptr;
    }
    void Click(Tile* tile)
    {
        // The tile is matched by address, not by place or type. The zero frame time means a click
        // changes the selection or starts a flight without moving any animation on.
        board.Step(0.0f, true, [tile](const Tile& t) { return &t == tile; });
    }
    void ClickNothing()
    {
        board.Step(0.0f, true, [](const Tile&) { return false; });
    }
    // Runs frames without a press. The default ten steps of 0.1 pass 1.0 in time, well over the
    // 0.625 a pair's flight takes.
    void Frames(int count, float frameTime = 0.1f)
    {
        for (int i = 0; i < count; ++i)
            board.Step(frameTime, false, [](const Tile&) { return false; });
    }
    // Takes a pair and lets its flight end.
    void TakePair(Tile* a, Tile* b)
    {
        // Both tiles must be free and of one type, with the board in Play. The assert checks that
        // the flight began, but a failure there leaves this helper only; the calling test goes on.
        Click(a);
        Click(b);
        ASSERT_EQ(board.state, PlayState::PairFlight);
        Frames(10);
    }
    std::multiset<int32_t> Types() const
    {
        // A multiset keeps how many tiles there are of each type and drops their places, so equal
        // results before and after a shuffle mean that no type was lost or gained.
        std::multiset<int32_t> types;
        for (Tile* tile : board.BoardTiles())
            types.insert(tile->type);
        return types;
    }

    testsupport::LogCapture log;
    // Declared before the board, which takes its address: members are built in this order and
    // destroyed in reverse, so the listener outlives the board.
    RecordingListener listener;
    Board board{&listener, false};
};

// A row of free tiles far apart, two of each type in order.
LayoutSpec FreePairs(int32_t pairs)
{
    LayoutSpec layout(1);
    // Integer division gives neighbours the same type: two pairs become x 0, 10, 20, 30 with types
    // 0, 0, 1, 1. The step of 10 is far beyond the distance of 2 at which tiles block each other.
    // Types end at 19, so 20 pairs is the most this can build from valid types.
    for (int32_t i = 0; i < 2 * pairs; ++i)
        layout[0].push_back(BlockSpec{10 * i, 0, i / 2});
    return layout;
}

// Pins how loosely a position is read. Commas, semicolons, blanks and brackets separate numbers,
// and what follows the second is ignored. A missing number or a token that starts with a letter
// gives 0, fractions are cut (2.9 becomes 2), and a value too large for 32 bits stops at
// 2147483647.
TEST(MahjongLayout, PositionSeparatorsAndTokens)
{
    // clang-format off
    const std::pair<const char*, std::pair<int32_t, int32_t>> cases[] = {
        {"4, 3", {4, 3}}, {"4 3", {4, 3}},   {"4;3", {4, 3}},      {"  -4 ,\t+3 9", {-4, 3}},
        {"7", {7, 0}},    {"", {0, 0}},      {"2.9;1.2", {2, 1}},  {"a3 5", {0, 5}},
        {"12(6)", {12, 6}}, {"99999999999 1", {2147483647, 1}},
    };
    // clang-format on
    for (const auto& [text, expected] : cases) {
        // Starting from -1 shows that both outputs are written even for empty text, where the
        // expected value is 0.
        int32_t x = -1, y = -1;
        ParsePosition(text, x, y);
        EXPECT_EQ(std::make_pair(x, y), expected) << text;
    }
}

TEST(MahjongLayout, ReadsLayersAndRefusesBrokenFiles)
{
    testsupport::LogCapture log;
    auto parse = [](const std::string& text) {
        std::unique_ptr<GameTools::XMLNode<char>> root;
        GameTools::XMLParser().ParseBuffer(text.data(), text.size(), L"t.xml", root);
        return root;
    };
    // The second block has no position and must land on 0, 0. The second layer has no block count
    // and must come out empty, yet still be present, since a layer's index is its height.
    auto good = parse("<l layers='2'><layer_0 blocks='2'><block_0 position='1, 2' type='19'/><block_1 type='3'/>"
                      "</layer_0><layer_1/></l>");
    LayoutSpec layout = ReadLayout(good.get(), L"t.xml");
    ASSERT_EQ(layout.size(), 2u);
    ASSERT_EQ(layout[0].size(), 2u);
    EXPECT_EQ(layout[0][0].x, 1);
    EXPECT_EQ(layout[0][0].y, 2);
    EXPECT_EQ(layout[0][0].type, 19);
    EXPECT_EQ(layout[0][1].x, 0);
    EXPECT_EQ(layout[0][1].type, 3);
    EXPECT_TRUE(layout[1].empty());
    // A null root is an empty layout, not an error, unlike the broken files below.
    EXPECT_TRUE(ReadLayout(nullptr, L"t.xml").empty());

    // Each entry pairs a damaged layout with the text its error must contain, so the message leads
    // to the exact node or type. The huge layer count must fail at the first absent layer,
    // layer_1. Types 20 and -1 lie just outside the accepted range of 0 to 19.
    const std::pair<const char*, const wchar_t*> broken[] = {
        {"<l layers='2'><layer_0/></l>", L"'layer_1'"},
        {"<l layers='4294967295'><layer_0/></l>", L"'layer_1'"},
        {"<l layers='1'><layer_0 blocks='2'><block_0/></layer_0></l>", L"'layer_0/block_1'"},
        {"<l layers='1'><layer_0 blocks='1'><block_0 type='20'/></layer_0></l>", L"type 20"},
        {"<l layers='1'><layer_0 blocks='1'><block_0 type='-1'/></layer_0></l>", L"type -1"},
    };
    for (const auto& [text, named] : broken) {
        auto root = parse(text);
        try {
            ReadLayout(root.get(), L"data\\mahjong\\layouts\\t.xml");
            // Reached only if ReadLayout returns without throwing.
            ADD_FAILURE() << text;
        } catch (const VelkorEngine::FatalError& error) {
            EXPECT_NE(error.message.find(L"'data\\mahjong\\layouts\\t.xml'"), std::wstring::npos) << text;
            EXPECT_NE(error.message.find(named), std::wstring::npos) << text;
        }
    }
}

TEST_F(BoardFixture, GeometryAndOddPairCount)
{
    LayoutSpec layout(2);
    layout[0] = {{2, 3, 0}, {4, 3, 0}, {6, 3, 1}};
    layout[1] = {{3, 4, 1}, {20, 20, 2}};
    board.LoadLayout(layout);
    EXPECT_EQ(board.tileCount, 5u);
    // Five tiles make two pairs; the odd one is not counted.
    EXPECT_EQ(board.pairCount, 2u);
    const Tile* top = At(1, 3, 4);
    // Worked out for x 3, y 4 on layer 1: the position is 81, 145 and the draw layer is 24 - 60 +
    // 720 = 684. A step in y lowers the draw layer by 15 and a step in x raises it by 8, which
    // settles which of two overlapping tiles is drawn on top.
    EXPECT_EQ(top->drawPosition, (FloatPair{28.0f * 3 - 8 + 5, 34.0f * 4 + 9}));
    EXPECT_EQ(top->drawLayer, 8 * 3 - 15 * 4 + 220 + 500);
    // The block index starts again at 0 on every layer, so it identifies a tile only together with
    // its layer.
    EXPECT_EQ(top->blockIndex, 0);
    EXPECT_EQ(At(1, 20, 20)->blockIndex, 1);
}

// Pins when a tile is free. A neighbour on the same layer blocks a side at x distance 2 if the y
// distance is below 2. A tile covers another if it is on the layer directly above and less than 2
// away in both x and y. Distances of exactly 2 in y, or 3 in x, have no effect.
TEST_F(BoardFixture, FreeRuleTable)
{
    struct Flags {
        bool left, right, covered;
        bool operator==(const Flags&) const = default;
    };
    struct Case {
        const char* what;
        LayoutSpec layout;
        std::vector<Flags> expected; // board tiles, layers from the lowest, in list order
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"y 3 and 4 block sideways", {{{4, 3, 0}, {6, 4, 0}}}, {{false, true, false}, {true, false, false}}},
        {"y 3 and 5 do not", {{{4, 3, 0}, {6, 5, 0}}}, {{false, false, false}, {false, false, false}}},
        {"x 3 apart does not", {{{4, 3, 0}, {7, 3, 0}}}, {{false, false, false}, {false, false, false}}},
        {"both sides", {{{2, 0, 0}, {4, 0, 0}, {6, 0, 0}}},
         {{false, true, false}, {true, true, false}, {true, false, false}}},
        {"covered by one unit offset", {{{4, 4, 0}}, {{5, 5, 0}}}, {{false, false, true}, {false, false, false}}},
        {"two units apart is not cover", {{{4, 4, 0}}, {{6, 4, 0}}}, {{false, false, false}, {false, false, false}}},
        {"only the layer right above covers", {{{4, 4, 0}}, {{30, 30, 0}}, {{4, 4, 0}}},
         {{false, false, false}, {false, false, false}, {false, false, false}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Each case once as it is and once with a far tile on every layer,
        // which makes the update take its plain path instead of the grid.
        for (bool far : {false, true}) {
            // The far tile is appended last, so the case's own tiles keep their indices. The loop
            // below runs to the size of the original layer and so leaves the added tile's flags
            // out.
            LayoutSpec layout = c.layout;
            if (far)
                for (auto& layer : layout)
                    layer.push_back(BlockSpec{900000, -900000, 0});
            board.LoadLayout(layout);
            std::vector<Flags> got;
            for (const auto& layer : board.layers)
                for (std::size_t i = 0; i < c.layout[std::size_t(layer.front()->layerIndex)].size(); ++i)
                    got.push_back(Flags{layer[i]->leftBlocked, layer[i]->rightBlocked, layer[i]->covered});
            EXPECT_EQ(got, c.expected) << c.what << (far ? " (plain path)" : "");
        }
    }
    // With only unassigned tiles blocking, a typed neighbour does not count.
    board.LoadLayout({{{2, 0, 0}, {4, 0, 0}, {6, 0, 0}}});
    // Type -1 marks a tile that has no type yet. The middle tile has a neighbour on both sides,
    // but in this mode only the untyped left one may block it.
    board.layers[0][0]->type = -1;
    board.UpdateNeighbourFlags(Board::FlagMode::UnassignedBlock);
    EXPECT_TRUE(board.layers[0][1]->leftBlocked);
    EXPECT_FALSE(board.layers[0][1]->rightBlocked);
}

TEST_F(BoardFixture, DisplayRuleShowsOverlayAndLock)
{
    // The free pair, moved to x 100 and 110, keeps the board playable. The other tiles all differ
    // in type, so without this pair the frame would start a re-deal and the tiles under test would
    // change places.
    LayoutSpec layout = FreePairs(1);
    for (auto& block : layout[0])
        block.x += 100;
    layout[0].insert(layout[0].end(), {{2, 0, 3}, {4, 0, 4}, {6, 0, 5}, {20, 0, 6}});
    layout.push_back({{20, 0, 7}});
    board.LoadLayout(layout);
    Frames(1);
    const Tile* middle = At(0, 4, 0);
    const Tile* covered = At(0, 20, 0);
    const Tile* free = At(0, 2, 0);
    // The darkening overlay appears on tiles that cannot be taken, but the lock picture only on
    // the one shut in from both sides. A covered tile gets the overlay alone, and the row's end
    // tile, blocked on one side, gets neither.
    EXPECT_TRUE(middle->showLocked && middle->showLock);
    EXPECT_TRUE(covered->showLocked && !covered->showLock);
    EXPECT_FALSE(free->showLocked || free->showLock);
}

TEST_F(BoardFixture, SelectionTable)
{
    LayoutSpec layout(2);
    // A, B type 0; C, D type 1 (all free); E type 2 covered by F; G H I in a
    // row with H blocked on both sides.
    layout[0] = {{0, 0, 0}, {10, 0, 0}, {20, 0, 1}, {30, 0, 1}, {40, 0, 2}, {50, 0, 3}, {52, 0, 4}, {54, 0, 3}};
    layout[1] = {{40, 0, 2}};
    board.LoadLayout(layout);
    Tile* a = At(0, 0, 0);
    Tile* c = At(0, 20, 0);
    Tile* d = At(0, 30, 0);
    Tile* e = At(0, 40, 0);
    Tile* h = At(0, 52, 0);

    // The steps run in order on one board, each starting from the selection the step before it
    // left. That is why a tile is selected again before each step that must clear it.
    const struct Step {
        const char* what;
        Tile* click; // null: a press on no tile
        Tile* selectedAfter;
    } steps[] = {
        {"first click selects", a, a},
        {"the selected tile again stays selected", a, a},
        {"another type moves the selection", c, c},
        {"a covered tile clears it", e, nullptr},
        {"select again", c, c},
        {"blocked on both sides clears it", h, nullptr},
        {"select again", a, a},
        {"a press on nothing clears it", nullptr, nullptr},
    };
    for (const auto& step : steps) {
        if (step.click)
            Click(step.click);
        else
            ClickNothing();
        EXPECT_EQ(board.selected, step.selectedAfter) << step.what;
        EXPECT_EQ(board.state, PlayState::Play) << step.what;
        if (step.selectedAfter) {
            EXPECT_TRUE(step.selectedAfter->highlighted) << step.what;
        }
    }
    // Counts the clicks on a, a, c, c and a. The covered tile, the blocked tile and the empty
    // press make no sound.
    EXPECT_EQ(listener.Count("sounds/mahjong/click"), 5); // clicks on free tiles only

    Click(c);
    Click(d);
    EXPECT_EQ(board.state, PlayState::PairFlight);
    ASSERT_EQ(board.tray.size(), 2u);
    EXPECT_EQ(board.tray[0].get(), c);
    EXPECT_EQ(board.tray[1].get(), d);
    EXPECT_EQ(board.partner, d);
    // Tiles count as removed as soon as the flight starts, not when it lands: nine tiles were
    // loaded and seven are left already. The tray holds them in the order they were clicked.
    EXPECT_EQ(board.removedCount, 2u);
    EXPECT_EQ(board.TilesOnBoard(), 7u);
    EXPECT_EQ(listener.Count("sounds/mahjong/fly2"), 1);
    EXPECT_EQ(listener.burstsStarted, 1);

    // Halfway through the flight: on layer 3000, between start and slot 0.
    Frames(1, 0.3125f); // animTime 0.5
    // The flight is a straight line at even speed. Half of its 0.625 duration puts the tile at the
    // midpoint between its grid place and slot 0 at 255, -100.
    const FloatPair start = GridPosition(20, 0, 0);
    EXPECT_EQ(c->drawLayer, 3000);
    EXPECT_FLOAT_EQ(c->drawPosition.x, (start.x + 255.0f) / 2);
    EXPECT_FLOAT_EQ(c->drawPosition.y, (start.y - 100.0f) / 2);
    EXPECT_TRUE(board.burstsVisible);
    EXPECT_FLOAT_EQ(board.burstPositions[0].x, c->drawPosition.x - 95.0f);
    Frames(1, 0.3125f);
    EXPECT_EQ(board.state, PlayState::Play);
    EXPECT_EQ(d->drawPosition, (FloatPair{255.0f + 81.0f, -100.0f}));
    EXPECT_FALSE(board.burstsVisible);
    EXPECT_EQ(listener.burstsStopped, 1);
    EXPECT_EQ(board.selected, nullptr);
}

// Checks when the tray pays an item: after two pairs, or after three when threePairsPerItem is
// set. With extras on, the tray never pays; a pair fades out and leaves it as soon as its flight
// ends.
TEST_F(BoardFixture, TrayPayoutTable)
{
    struct Case {
        bool threePairs;
        bool extras;
        std::vector<PlayState> afterEachPair;
    };
    const Case cases[] = {
        {false, false, {PlayState::Play, PlayState::RewardPending}},
        {true, false, {PlayState::Play, PlayState::Play, PlayState::RewardPending}},
        {false, true, {PlayState::Play, PlayState::Play, PlayState::Play}},
        {true, true, {PlayState::Play, PlayState::Play, PlayState::Play}},
    };
    for (const Case& c : cases) {
        RecordingListener events;
        Board game(&events, c.extras);
        game.LoadLayout(FreePairs(8));
        game.threePairsPerItem = c.threePairs;
        for (std::size_t p = 0; p < c.afterEachPair.size(); ++p) {
            std::vector<Tile*> tiles = game.BoardTiles();
            // The last two tiles are always a match, since FreePairs puts equal types side by side
            // and pairs are taken from the end.
            Tile* a = tiles[tiles.size() - 1];
            Tile* b = tiles[tiles.size() - 2];
            game.Step(0.0f, true, [a](const Tile& t) { return &t == a; });
            game.Step(0.0f, true, [b](const Tile& t) { return &t == b; });
            // A frame of 0.5 is 0.8 of the flight's 0.625, so an extras tile has faded to 0.2. The
            // alpha must be read here, while the tile is still in the tray; the next frame empties
            // it.
            game.Step(0.5f, false, [](const Tile&) { return false; });
            if (c.extras) {
                // Both tiles fade out on slots 2 and 3.
                EXPECT_FLOAT_EQ(a->alpha, 0.2f);
                game.Step(0.5f, false, [](const Tile&) { return false; });
                EXPECT_TRUE(game.tray.empty());
            } else {
                game.Step(0.5f, false, [](const Tile&) { return false; });
                // Slots are 81 apart, and the row starts further left when it has to hold six
                // tiles instead of four, so both rows share the same middle. The second tile of
                // pair p takes slot 2p + 1: for p = 1 and two pairs per item that is 255 + 243 =
                // 498.
                const float base = c.threePairs ? 174.0f : 255.0f;
                EXPECT_EQ(b->drawPosition.x, base + 81.0f * float(2 * p + 1));
            }
            EXPECT_EQ(game.state, c.afterEachPair[p]) << c.threePairs << c.extras << p;
        }
        if (c.extras)
            continue;
        // The item flies: the tray tiles fade towards the target and leave.
        game.FlyItemTo(FloatPair{500.0f, 300.0f});
        EXPECT_EQ(game.state, PlayState::RewardFlight);
        // The tray tiles change place when FlyItemTo is called, before any time passes: the first
        // one jumps from 255 to 262, or from 174 to 192 with six tiles.
        EXPECT_EQ(game.tray[0]->drawPosition, (FloatPair{c.threePairs ? 192.0f : 262.0f, -100.0f}));
        game.Step(0.3125f, false, [](const Tile&) { return false; });
        EXPECT_FLOAT_EQ(game.tray[0]->alpha, 0.5f);
        game.Step(0.3125f, false, [](const Tile&) { return false; });
        EXPECT_EQ(game.state, PlayState::Play);
        EXPECT_TRUE(game.tray.empty());
        EXPECT_EQ(events.Count("sounds/mahjong/fly"), 1);
    }
}

TEST_F(BoardFixture, MagicWhenFewPairsAreLeft)
{
    // 5 pairs: after two pairs pay an item, 3 pairs are left, 3 <= 3 * 5 / 5.
    board.LoadLayout(FreePairs(5));
    for (int p = 0; p < 2; ++p) {
        std::vector<Tile*> tiles = board.BoardTiles();
        TakePair(tiles[0], tiles[1]);
    }
    ASSERT_EQ(board.state, PlayState::RewardPending);
    board.FlyItemTo(FloatPair{});
    // The switch to three pairs per item is announced when the reward's flight ends, not when it
    // starts.
    EXPECT_TRUE(listener.events.empty());
    Frames(10);
    EXPECT_TRUE(board.threePairsPerItem);
    EXPECT_EQ(listener.events, std::vector<std::string>{"magic"});
}

TEST_F(BoardFixture, NoFreePairRedealsInTheSameFrame)
{
    // A B A B in a row: only the two ends are free, and they differ.
    board.LoadLayout({{{0, 0, 0}, {2, 0, 1}, {4, 0, 0}, {6, 0, 1}}});
    // Kept to show that the re-deal only exchanges types and places: the same types must lie on
    // the same four places afterwards.
    const auto before = Types();
    Frames(1);
    EXPECT_EQ(listener.Count("sounds/mahjong/shuffle"), 1);
    EXPECT_EQ(board.state, PlayState::Relayout);
    EXPECT_EQ(Types(), before);
    std::set<std::pair<int32_t, int32_t>> places;
    for (Tile* tile : board.BoardTiles())
        places.insert({tile->x, tile->y});
    EXPECT_EQ(places, (std::set<std::pair<int32_t, int32_t>>{{0, 0}, {2, 0}, {4, 0}, {6, 0}}));
    // Time for the tiles to glide to their new places. After that, positions and block indices
    // must agree with the grid again, as if the board had been loaded this way.
    Frames(11);
    EXPECT_EQ(board.state, PlayState::Play);
    const std::vector<Tile*> tiles = board.BoardTiles();
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(tiles[i]->drawPosition, GridPosition(tiles[i]->x, tiles[i]->y, tiles[i]->layerIndex));
        EXPECT_EQ(tiles[i]->blockIndex, int32_t(i));
    }
    EXPECT_EQ(board.HintPair().size(), 2u);
    // Only the two ends of the row are free, so a playable deal must put equal types there.
    EXPECT_EQ(At(0, 0, 0)->type, At(0, 6, 0)->type);
}

TEST_F(BoardFixture, ShuffleOnlyInPlayAndKeepsOddTiles)
{
    // Three tiles of type 0: one keeps its type and place, the others deal.
    board.LoadLayout({{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 1}, {40, 0, 1}}});
    const auto before = Types();
    EXPECT_TRUE(board.Shuffle());
    EXPECT_EQ(Types(), before);
    // A refused shuffle changes nothing and makes no sound, so the count below stays at 1.
    EXPECT_FALSE(board.Shuffle()); // in Relayout now
    EXPECT_EQ(listener.Count("sounds/mahjong/shuffle"), 1);
}

TEST_F(BoardFixture, ImpossibleDealEndsAndKeepsTheBoard)
{
    // Two tiles stacked: only the top is ever free, so no deal exists.
    board.LoadLayout({{{0, 0, 0}}, {{0, 0, 0}}});
    // The search for a deal must give up, log one error and leave types and state as they were.
    // Without an end to the search, this call and the frames below would hang.
    EXPECT_FALSE(board.Shuffle());
    EXPECT_EQ(board.state, PlayState::Play);
    EXPECT_EQ(Types(), (std::multiset<int32_t>{0, 0}));
    EXPECT_EQ(log.Errors().size(), 1u);
    Frames(3); // every frame tries again and ends
    EXPECT_EQ(board.state, PlayState::Play);
    board.SetItemsLeft(0); // trimming stops too
    EXPECT_EQ(board.TilesOnBoard(), 2u);
}

TEST_F(BoardFixture, SetItemsLeftTrimsToWhatTheItemsNeed)
{
    const struct Case {
        int32_t items;
        bool three;
        uint32_t pairsLeft;
    } cases[] = {{0, true, 0}, {5, true, 15}, {30, false, 72}, {1, true, 3}};
    // Five items at three pairs each need 15 pairs, so 30 tiles stay and 114 count as removed.
    // Thirty items would need 90 of the 72 pairs, so nothing is trimmed and the price stays at two
    // pairs. The one event in the other cases announces the switch to three.
    for (const Case& c : cases) {
        RecordingListener events;
        Board game(&events, false);
        game.LoadLayout(mahjongtest::Layout144());
        game.SetItemsLeft(c.items);
        EXPECT_EQ(game.threePairsPerItem, c.three) << c.items;
        EXPECT_EQ(events.events.size(), c.three ? 1u : 0u) << c.items;
        EXPECT_EQ(game.TilesOnBoard(), 2 * c.pairsLeft) << c.items;
        EXPECT_EQ(game.removedCount, 144 - 2 * c.pairsLeft) << c.items;
        EXPECT_EQ(game.PairsLeft(), int32_t(c.pairsLeft)) << c.items;
    }
}

TEST_F(BoardFixture, SetItemsLeftRedealsOutsidePlayAndEnds)
{
    board.LoadLayout(FreePairs(4));
    // A restored board without a free pair, waiting for its reward.
    BoardSnapshot saved;
    // The row is A B A B at x 0, 2, 4, 6, whose free ends differ. Trimming takes free pairs, so it
    // has to re-deal first, even though the board is not in Play. The tray's two pairs match the
    // waiting state.
    saved.tiles = {{0, 0, 0, 0, 0}, {0, 1, 1, 2, 0}, {0, 2, 0, 4, 0}, {0, 3, 1, 6, 0}};
    saved.tray = {5, 5, 6, 6};
    saved.state = int32_t(PlayState::RewardPending);
    ASSERT_TRUE(board.Load(saved));
    ASSERT_EQ(board.state, PlayState::RewardPending);
    board.SetItemsLeft(0);
    EXPECT_TRUE(board.IsBoardEmpty());
    EXPECT_TRUE(board.tray.empty());
    EXPECT_EQ(board.state, PlayState::RewardPending);
    EXPECT_GE(listener.Count("sounds/mahjong/shuffle"), 1);
}

TEST_F(BoardFixture, SavedStateRoundTripAndSettling)
{
    board.LoadLayout(mahjongtest::Layout144());
    for (int p = 0; p < 3; ++p) {
        auto hint = board.HintPair();
        TakePair(hint[0], hint[1]);
        if (board.state == PlayState::RewardPending) {
            board.FlyItemTo(FloatPair{});
            Frames(10);
        }
    }
    // The fourth pair fills the tray again after the first item emptied it, so the snapshot is
    // taken with a reward waiting: 144 - 8 = 136 tiles on the board and 4 in the tray.
    auto hint = board.HintPair();
    TakePair(hint[0], hint[1]);
    const BoardSnapshot saved = board.Save();
    // Pairs 1 and 2 paid an item; pairs 3 and 4 wait in the tray for the next.
    EXPECT_EQ(saved.tiles.size(), 136u);
    EXPECT_EQ(saved.tray.size(), 4u);
    EXPECT_EQ(saved.state, int32_t(PlayState::RewardPending));
    // Highest layer first.
    EXPECT_EQ(saved.tiles.front().layerIndex, 2);
    EXPECT_EQ(saved.tiles.back().layerIndex, 0);

    RecordingListener events;
    Board restored(&events, false);
    restored.LoadLayout(mahjongtest::Layout144());
    ASSERT_TRUE(restored.Load(saved));
    const BoardSnapshot again = restored.Save();
    EXPECT_EQ(again.tiles, saved.tiles);
    EXPECT_EQ(again.tray, saved.tray);
    EXPECT_EQ(again.state, saved.state);
    // After loading, the tile count follows the snapshot, while the pair count still comes from
    // the layout.
    EXPECT_EQ(restored.tileCount, 136u);
    EXPECT_EQ(restored.pairCount, 72u);
    EXPECT_TRUE(restored.tray[0]->bodyOnly);
    EXPECT_EQ(restored.tray[1]->drawPosition, (FloatPair{332.0f, -100.0f}));

    // Flights and re-deals settle on loading.
    const struct {
        PlayState saved;
        std::size_t trayPairs;
        bool extras;
        PlayState loaded;
        std::size_t trayAfter;
    } settle[] = {
        {PlayState::PairFlight, 1, false, PlayState::Play, 2},
        {PlayState::PairFlight, 2, false, PlayState::RewardPending, 4},
        {PlayState::PairFlight, 1, true, PlayState::Play, 0},
        {PlayState::Relayout, 0, false, PlayState::Play, 0},
        {PlayState::RewardFlight, 2, false, PlayState::RewardFlight, 4},
    };
    for (const auto& s : settle) {
        Board game(&events, s.extras);
        game.LoadLayout(mahjongtest::Layout144());
        // Board tiles are reused from the real snapshot; the tray and state are replaced to build
        // each case. A saved pair flight counts as landed, so two pairs pay and an extras tray is
        // empty. A reward flight is the one animation that is resumed.
        BoardSnapshot snapshot = saved;
        snapshot.tray.assign(2 * s.trayPairs, 3);
        snapshot.state = int32_t(s.saved);
        ASSERT_TRUE(game.Load(snapshot));
        EXPECT_EQ(game.state, s.loaded) << PlayStateName(s.saved);
        EXPECT_EQ(game.tray.size(), s.trayAfter) << PlayStateName(s.saved);
    }
}

TEST_F(BoardFixture, SnapshotsThatDoNotFitAreRefused)
{
    board.LoadLayout(FreePairs(2));
    const BoardSnapshot good = board.Save();
    // Changes one field of a fresh copy, so each refusal has a single cause. The layout has one
    // layer, which makes both 1 and -1 bad layer indices.
    auto damaged = [&](auto change) {
        BoardSnapshot s = good;
        change(s);
        return s;
    };
    const BoardSnapshot bad[] = {
        damaged([](BoardSnapshot& s) { s.tiles[0].layerIndex = 1; }),
        damaged([](BoardSnapshot& s) { s.tiles[0].layerIndex = -1; }),
        damaged([](BoardSnapshot& s) { s.tiles[0].type = 20; }),
        damaged([](BoardSnapshot& s) { s.tiles[0].x = 2147483647; }),
        damaged([](BoardSnapshot& s) { s.tray = {-1}; }),
        damaged([](BoardSnapshot& s) { s.state = 4; }),
        damaged([](BoardSnapshot& s) { s.state = 6; }),
    };
    for (const BoardSnapshot& s : bad) {
        EXPECT_FALSE(board.Load(s));
        // A refused snapshot must leave the board untouched, with no tile half applied.
        EXPECT_EQ(board.Save().tiles, good.tiles);
    }
}

TEST_F(BoardFixture, PlaysA144TileBoardToCompletion)
{
    board.LoadLayout(mahjongtest::Layout144());
    board.SetItemsLeft(10);
    int rewards = 0;
    // The frame limit turns a stuck board into a failed test instead of an endless one. Clicks and
    // FlyItemTo skip the timed frame; in every other case time runs on, which ends flights and
    // lets a board without a free pair re-deal.
    for (int frame = 0; frame < 20000 && !board.completed; ++frame) {
        if (board.state == PlayState::Play) {
            auto hint = board.HintPair();
            if (hint.size() == 2) {
                Click(hint[0]);
                Click(hint[1]);
                continue;
            }
        } else if (board.state == PlayState::RewardPending) {
            ++rewards;
            board.FlyItemTo(FloatPair{});
            continue;
        }
        Frames(1);
    }
    EXPECT_TRUE(board.completed);
    EXPECT_TRUE(board.IsBoardEmpty());
    // Ten items trim the board to 30 pairs, and three pairs pay one item.
    EXPECT_EQ(rewards, 10);
}

} // namespace
