#include "game/minigames/runes_on_the_floor/RunesModel.h"

#include "engine/core/Errors.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace TheGame::RunesOnTheFloorMinigame;
using TheGame::MiniGameCommon::StateReader;
using TheGame::MiniGameCommon::StateReadError;
using TheGame::MiniGameCommon::StateWriter;

namespace {

std::array<Vec2, kDotCount + 1> Centres()
{
    std::array<Vec2, kDotCount + 1> centres{};
    for (int i = 1; i <= kDotCount; ++i)
        centres[std::size_t(i)] = {float(100 + (i % 5) * 120), float(100 + (i / 5) * 110)};
    return centres;
}

const std::array<Vec2, kRuneCount> kChalkPlaces = {Vec2{900, 100}, Vec2{900, 200}, Vec2{900, 300}};

struct Floor {
    RunesModel model{Centres(), kChalkPlaces};

    FrameInput Base() const
    {
        FrameInput in;
        in.dt = 0.01f;
        in.cursor = in.testPoint = {5000, 5000};
        return in;
    }
    void PickChalk(int rune)
    {
        FrameInput in = Base();
        in.pressed = true;
        in.chalkHovered[std::size_t(rune)] = true;
        model.Frame(in);
    }
    FrameOutput ClickDot(uint32_t dot)
    {
        FrameInput in = Base();
        in.pressed = true;
        in.dotHovered[dot] = true;
        return model.Frame(in);
    }
    // Clicks along a route of dots with the chalk in hand; returns the sounds.
    std::vector<Sound> Draw(const std::vector<uint32_t>& dots)
    {
        std::vector<Sound> sounds;
        for (uint32_t dot : dots) {
            model.sounds.clear();
            ClickDot(dot);
            sounds.insert(sounds.end(), model.sounds.begin(), model.sounds.end());
        }
        return sounds;
    }
};

int Count(const std::vector<Sound>& sounds, Sound s) { return int(std::count(sounds.begin(), sounds.end(), s)); }

TEST(Runes, DuplicateStrokeIsFatal)
{
    testsupport::LogCapture log;
    Floor floor;
    try {
        floor.model.AddRib(16, 1);
        ADD_FAILURE();
    } catch (const VelkorEngine::FatalError& error) {
        EXPECT_EQ(error.message, L"RunesOnTheFloorMinigame: Node '16' already has this rib!");
    }
}

TEST(Runes, JoinTestFindsAnyChainOfTheRunesColour)
{
    struct Case {
        const char* what;
        std::vector<std::array<uint32_t, 3>> strokes; // a, b, kind
        bool drawn;
    };
    // clang-format off
    const Case cases[] = {
        {"the skip route", {{1, 16, 3}, {16, 10, 3}, {10, 11, 3}, {11, 15, 3}, {15, 14, 3}, {14, 8, 3}}, true},
        {"a detour",
         {{1, 5, 3}, {5, 10, 3}, {10, 11, 3}, {11, 15, 3}, {15, 14, 3}, {14, 13, 3}, {13, 7, 3}, {7, 8, 3}},
         true},
        {"one stroke of another colour", {{1, 16, 3}, {16, 10, 1}, {10, 11, 3}, {11, 15, 3}, {15, 14, 3}, {14, 8, 3}},
         false},
        {"a loop and a dead end", {{1, 16, 3}, {16, 10, 3}, {10, 5, 3}, {5, 1, 3}, {10, 11, 3}, {11, 6, 3}}, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        Floor floor;
        for (const auto& s : c.strokes) {
            const int32_t rib = floor.model.FindRib(s[0], s[1]);
            ASSERT_GE(rib, 0) << c.what;
            floor.model.DrawRib(uint32_t(rib), s[2]);
        }
        EXPECT_EQ(floor.model.CheckRune(0), c.drawn) << c.what;
        EXPECT_EQ(floor.model.runes[0].drawn, c.drawn) << c.what;
        if (c.drawn) {
            EXPECT_TRUE(floor.model.ribs[std::size_t(floor.model.FindRib(1, floor.model.stack[1]))].highlighted);
        }
    }
}

TEST(Runes, DrawingWithAChalk)
{
    Floor floor;
    floor.PickChalk(0);
    EXPECT_EQ(floor.model.state, 2u);
    EXPECT_EQ(floor.model.held, 3u);
    EXPECT_FALSE(floor.model.cursorVisible);
    // Two dots that no stroke joins: nothing drawn, no sound.
    auto sounds = floor.Draw({1, 8});
    EXPECT_EQ(Count(sounds, Sound::DrawLine), 0);
    EXPECT_TRUE(std::all_of(floor.model.ribs.begin(), floor.model.ribs.end(), [](const Rib& r) { return r.kind == 0; }));
    // The current dot again draws nothing.
    sounds = floor.Draw({1, 1});
    EXPECT_TRUE(sounds.empty());
    sounds = floor.Draw({16, 10, 11, 15, 14});
    EXPECT_EQ(Count(sounds, Sound::DrawLine), 5);
    sounds = floor.Draw({8});
    EXPECT_EQ(Count(sounds, Sound::CompleteLine), 1);
    // The held rune drawn: the chalk flies back at 900 units per second.
    EXPECT_EQ(floor.model.state, 3u);
    EXPECT_EQ(floor.model.selected, kNoRune);
    FrameInput in = floor.Base();
    int frames = 0;
    while (floor.model.state == 3 && frames < 1000) {
        floor.model.Frame(in);
        ++frames;
    }
    EXPECT_EQ(floor.model.state, 0u);
    EXPECT_FALSE(floor.model.chalk.visible);
    EXPECT_EQ(floor.model.held, 0u);
    EXPECT_GT(frames, 100);
    // Still drawn: no second completion sound.
    floor.model.sounds.clear();
    floor.model.CheckRunes();
    EXPECT_TRUE(floor.model.sounds.empty());
    // Redrawn in another colour, the rune is lost.
    floor.PickChalk(1);
    floor.Draw({1, 16});
    EXPECT_FALSE(floor.model.runes[0].drawn);
}

TEST(Runes, RagAndEraser)
{
    Floor floor;
    floor.PickChalk(0);
    floor.Draw({1, 16});
    // Beside every stroke without a current dot: the chalk goes back.
    FrameInput in = floor.Base();
    in.pressed = true;
    floor.model.Frame(in); // drops the current dot
    floor.model.Frame(in);
    EXPECT_EQ(floor.model.state, 3u);
    FrameInput wait = floor.Base();
    wait.dt = 0.5f;
    for (int i = 0; i < 200 && floor.model.state != 0; ++i)
        floor.model.Frame(wait);
    ASSERT_EQ(floor.model.state, 0u);
    in.ragHovered = true;
    floor.model.Frame(in);
    EXPECT_EQ(floor.model.state, 5u);
    EXPECT_TRUE(floor.model.eraser.visible);
    // A click on the drawn stroke wipes it; one beside every stroke puts the
    // eraser back.
    const Vec2 a = Centres()[1], b = Centres()[16];
    FrameInput onStroke = floor.Base();
    onStroke.pressed = true;
    onStroke.testPoint = {(a.x + b.x) / 2, (a.y + b.y) / 2};
    floor.model.sounds.clear();
    floor.model.Frame(onStroke);
    EXPECT_EQ(floor.model.sounds, std::vector<Sound>{Sound::EraseLine});
    EXPECT_EQ(floor.model.ribs[0].kind, 0u);
    EXPECT_EQ(floor.model.state, 5u);
    FrameInput beside = floor.Base();
    beside.pressed = true;
    floor.model.Frame(beside);
    EXPECT_EQ(floor.model.state, 0u);
    EXPECT_FALSE(floor.model.eraser.visible);
}

TEST(Runes, ThirdRuneCompletesTheGame)
{
    Floor floor;
    const std::vector<std::vector<uint32_t>> routes = {
        {1, 16, 10, 11, 15, 14, 8}, {2, 3, 9, 7, 13, 14, 18}, {4, 3, 6, 11, 17, 19, 20}};
    for (int rune : {0, 1}) {
        floor.PickChalk(rune);
        floor.Draw(routes[std::size_t(rune)]);
        while (floor.model.state == 3)
            floor.model.Frame(floor.Base());
    }
    floor.PickChalk(2);
    const auto sounds = floor.Draw(routes[2]);
    ASSERT_GE(sounds.size(), 2u);
    EXPECT_EQ(sounds[sounds.size() - 2], Sound::CompleteLine);
    EXPECT_EQ(sounds.back(), Sound::CompleteGame);
    EXPECT_EQ(floor.model.state, 6u);
    EXPECT_TRUE(floor.model.Frame(floor.Base()).complete);

    // The chalk in hand flies back to its place and is put away there; it
    // does not follow the pointer.
    FrameInput in = floor.Base();
    in.completed = true;
    in.dt = 0.05f;
    for (int i = 0; i < 200 && floor.model.chalk.visible; ++i) {
        in.cursor = {float(i), float(i)};
        floor.model.Frame(in);
    }
    EXPECT_FALSE(floor.model.chalk.visible);
    EXPECT_NEAR(floor.model.chalk.position.x, kChalkPlaces[2].x, 46.0f);
    EXPECT_NEAR(floor.model.chalk.position.y, kChalkPlaces[2].y, 46.0f);
    EXPECT_EQ(floor.model.state, 6u);
}

TEST(Runes, SkipDrawsExactlyTheThreeRoutes)
{
    Floor floor;
    floor.PickChalk(1);
    floor.Draw({1, 5});
    floor.model.StartSkip();
    EXPECT_EQ(floor.model.state, 4u);
    EXPECT_EQ(floor.model.ribs[1].kind, 0u);
    floor.model.sounds.clear();
    FrameInput in = floor.Base();
    in.dt = 0.05f;
    for (int i = 0; i < 2000 && floor.model.state == 4; ++i)
        floor.model.Frame(in);
    EXPECT_EQ(floor.model.state, 7u);
    EXPECT_EQ(floor.model.sounds.back(), Sound::CompleteGame);
    int drawn = 0;
    for (const Rib& rib : floor.model.ribs)
        drawn += rib.kind != 0;
    EXPECT_EQ(drawn, 18);
    EXPECT_TRUE(floor.model.runes[0].drawn && floor.model.runes[1].drawn && floor.model.runes[2].drawn);
    EXPECT_EQ(floor.model.ribs[std::size_t(floor.model.FindRib(14, 8))].kind, 3u);
    // Done, the chalks are put away and the pointer is back, whatever the
    // pointer does next: none of them follows it over the solved floor.
    for (int i = 0; i < 3; ++i) {
        in.cursor = {float(300 + 100 * i), 400.0f};
        floor.model.Frame(in);
        EXPECT_FALSE(floor.model.chalk.visible || floor.model.glow.visible || floor.model.eraser.visible);
        EXPECT_TRUE(floor.model.cursorVisible);
    }
}

std::vector<uint8_t> Saved(const RunesModel& model)
{
    std::vector<uint8_t> bytes;
    StateWriter writer(bytes);
    WriteRunesState(writer, model);
    return bytes;
}

// A click beside every dot and stroke.
void ClickBeside(Floor& floor)
{
    FrameInput in = floor.Base();
    in.pressed = true;
    floor.model.Frame(in);
}

// The chalk's flight home played to its end.
void Settle(Floor& floor)
{
    FrameInput in = floor.Base();
    in.dt = 0.1f;
    for (int i = 0; i < 400 && floor.model.state == 3; ++i)
        floor.model.Frame(in);
}

TEST(Runes, AReadStateIsWrittenBackAsReadWithItsHandAsLeft)
{
    const std::vector<uint32_t> red = {1, 16, 10, 11, 15, 14, 8};
    struct Case {
        const char* what;
        std::function<void(Floor&)> play;
        uint32_t state;
        bool chalkInHand, ragInHand;
    };
    const Case cases[] = {
        {"untouched", [](Floor&) {}, 0, false, false},
        {"a chalk in hand", [](Floor& f) { f.PickChalk(0); }, 2, true, false},
        {"a chalk in hand after two strokes, its last dot let go",
         [](Floor& f) {
             f.PickChalk(2);
             f.Draw({4, 3, 6});
             ClickBeside(f);
         },
         2, true, false},
        {"strokes drawn, the chalk put back",
         [](Floor& f) {
             f.PickChalk(1);
             f.Draw({2, 3});
             ClickBeside(f);
             ClickBeside(f);
             Settle(f);
         },
         0, false, false},
        {"the rag taken with nothing in hand",
         [](Floor& f) {
             FrameInput in = f.Base();
             in.pressed = in.ragHovered = true;
             f.model.Frame(in);
         },
         5, false, true},
        {"the rag taken from a chalk in hand",
         [](Floor& f) {
             f.PickChalk(0);
             f.Draw({1, 16});
             FrameInput in = f.Base();
             in.pressed = in.ragHovered = true;
             f.model.Frame(in);
         },
         5, false, true},
        // The chalk of a rune drawn already, taken again: the rune reads
        // back drawn, and its chalk stays in hand rather than flying home.
        {"the chalk of a drawn rune in hand",
         [&red](Floor& f) {
             f.PickChalk(0);
             f.Draw(red);
             Settle(f);
             f.PickChalk(0);
         },
         2, true, false},
        {"the chalk of a drawn rune put back",
         [&red](Floor& f) {
             f.PickChalk(0);
             f.Draw(red);
             Settle(f);
             f.PickChalk(0);
             ClickBeside(f);
             Settle(f);
         },
         0, false, false},
        {"solved",
         [&red](Floor& f) {
             f.PickChalk(0);
             f.Draw(red);
             Settle(f);
             f.PickChalk(1);
             f.Draw({2, 3, 9, 7, 13, 14, 18});
             Settle(f);
             f.PickChalk(2);
             f.Draw({4, 3, 6, 11, 17, 19, 20});
         },
         6, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Floor floor;
        c.play(floor);
        // A second with nothing clicked: the rune pictures stand still.
        for (int i = 0; i < 100; ++i)
            floor.model.Frame(floor.Base());
        ASSERT_EQ(floor.model.state, c.state);
        const std::vector<uint8_t> bytes = Saved(floor.model);
        Floor copy;
        StateReader reader(bytes);
        EXPECT_FALSE(ReadRunesState(reader, copy.model));
        EXPECT_EQ(Saved(copy.model), bytes);
        EXPECT_EQ(copy.model.state, c.state);
        EXPECT_EQ(copy.model.held, floor.model.held);
        EXPECT_EQ(copy.model.selected, floor.model.selected);
        // The hand as it was left, the pointer hidden behind what it holds,
        // and the chalk in its colour.
        EXPECT_EQ(copy.model.chalk.visible, c.chalkInHand);
        EXPECT_EQ(copy.model.eraser.visible, c.ragInHand);
        EXPECT_FALSE(copy.model.glow.visible || copy.model.band.visible);
        EXPECT_EQ(copy.model.cursorVisible, !c.chalkInHand && !c.ragInHand);
        EXPECT_EQ(copy.model.chalk.tint, ChalkTint(copy.model.held));
        EXPECT_EQ(copy.model.runeAlpha, floor.model.runeAlpha);
        EXPECT_EQ(copy.model.glowAlpha, floor.model.glowAlpha);
        for (uint32_t r = 0; r < kRuneCount; ++r)
            EXPECT_EQ(copy.model.runes[r].drawn, floor.model.runes[r].drawn) << "rune " << r;
        // Drawn from the first frame where the pointer is, and so in the
        // frames after it, the bytes unchanged while nothing is clicked.
        copy.model.FollowPointer({400, 300});
        if (c.chalkInHand) {
            EXPECT_EQ(copy.model.chalk.position.x, 397.0f);
            EXPECT_EQ(copy.model.chalk.position.y, 255.0f);
        }
        EXPECT_EQ(copy.model.eraser.position.x, 394.0f);
        EXPECT_EQ(copy.model.eraser.position.y, 247.0f);
        for (int i = 0; i < 60; ++i) {
            FrameInput in = copy.Base();
            in.cursor = {400, 300};
            in.completed = c.state == 6;
            copy.model.Frame(in);
        }
        EXPECT_EQ(Saved(copy.model), bytes);
        EXPECT_EQ(copy.model.chalk.visible, c.chalkInHand);
        EXPECT_EQ(copy.model.eraser.visible, c.ragInHand);
        EXPECT_EQ(copy.model.chalk.position.x, c.chalkInHand ? 397.0f : copy.model.chalk.position.x);
        EXPECT_EQ(copy.model.runeAlpha, floor.model.runeAlpha);
    }
}

TEST(Runes, AChalkSavedOnItsWayHomeReadsBackInItsPlace)
{
    // Leaving plays such a flight to its end; a state saved in the middle
    // of one reads back as the flight ends: nothing in hand, the strokes
    // and the selection kept.
    Floor floor;
    floor.PickChalk(0);
    floor.Draw({1, 16});
    ClickBeside(floor);
    ClickBeside(floor);
    ASSERT_EQ(floor.model.state, 3u);
    const std::vector<uint8_t> bytes = Saved(floor.model);
    Settle(floor);
    Floor copy;
    StateReader reader(bytes);
    ReadRunesState(reader, copy.model);
    EXPECT_EQ(copy.model.state, 0u);
    EXPECT_EQ(copy.model.held, 0u);
    EXPECT_FALSE(copy.model.chalk.visible);
    EXPECT_TRUE(copy.model.cursorVisible);
    EXPECT_EQ(Saved(copy.model), Saved(floor.model));
}

TEST(Runes, StateReadsWithinItsBytes)
{
    Floor floor;
    floor.PickChalk(2);
    floor.Draw({4, 3});
    std::vector<uint8_t> bytes;
    StateWriter writer(bytes);
    WriteRunesState(writer, floor.model);
    ASSERT_EQ(bytes.size(), 4u * (2 + 32 + 2));
    {
        // Saved with the chalk in hand, the game comes back with the chalk
        // in hand and its strokes drawn; the ends of its rune marked, as
        // while its chalk is held.
        Floor copy;
        StateReader reader(bytes);
        EXPECT_FALSE(ReadRunesState(reader, copy.model));
        EXPECT_EQ(copy.model.state, 2u);
        EXPECT_EQ(copy.model.held, 2u);
        EXPECT_EQ(copy.model.selected, 2u);
        EXPECT_TRUE(copy.model.chalk.visible);
        EXPECT_EQ(copy.model.ribs[std::size_t(copy.model.FindRib(4, 3))].kind, 2u);
        EXPECT_EQ(copy.model.runeAlpha, (std::array<float, 6>{1, 0, 0, 1, 0, 0}));
    }
    // Stroke counts other than 32: extra strokes are skipped, missing ones
    // stay; a count beyond the bytes is refused.
    auto withCount = [](uint32_t count, uint32_t kind) {
        std::vector<uint8_t> b;
        StateWriter w(b);
        w.WriteInt32(0);
        w.WriteInt32(int32_t(count));
        for (uint32_t i = 0; i < count; ++i)
            w.WriteInt32(int32_t(kind));
        w.WriteInt32(0);
        w.WriteInt32(10);
        return b;
    };
    {
        Floor copy;
        const std::vector<uint8_t> extra = withCount(40, 1);
        StateReader reader(extra);
        ReadRunesState(reader, copy.model);
        EXPECT_TRUE(reader.AtEnd());
        EXPECT_TRUE(std::all_of(copy.model.ribs.begin(), copy.model.ribs.end(), [](const Rib& r) { return r.kind == 1; }));
        EXPECT_EQ(copy.model.ribs.size(), 32u);
    }
    {
        Floor copy;
        const std::vector<uint8_t> few = withCount(3, 2);
        StateReader reader(few);
        ReadRunesState(reader, copy.model);
        EXPECT_EQ(copy.model.ribs[2].kind, 2u);
        EXPECT_EQ(copy.model.ribs[3].kind, 0u);
    }
    std::vector<uint8_t> huge = withCount(2, 1);
    huge[4] = 0xFF;
    huge[5] = 0xFF;
    const std::vector<std::vector<uint8_t>> bad = {huge, withCount(32, 4)};
    for (const auto& b : bad) {
        Floor copy;
        StateReader reader(b);
        EXPECT_THROW(ReadRunesState(reader, copy.model), StateReadError);
    }
    // A saved skip drawing asks to be restarted.
    std::vector<uint8_t> skip = withCount(32, 0);
    skip[0] = 4;
    Floor copy;
    StateReader reader(skip);
    EXPECT_TRUE(ReadRunesState(reader, copy.model));
}

} // namespace
