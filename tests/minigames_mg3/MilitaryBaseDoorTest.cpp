#include "game/minigames/military_base_door/MilitaryBaseDoorModel.h"

#include <gtest/gtest.h>

using namespace TheGame::MilitaryBaseDoor;
using TheGame::MiniGameCommon::StateReader;
using TheGame::MiniGameCommon::StateReadError;
using TheGame::MiniGameCommon::StateWriter;

namespace {

std::array<Vec2, kTileCount> Places()
{
    std::array<Vec2, kTileCount> places{};
    for (int k = 0; k < kTileCount; ++k)
        places[std::size_t(k)] = {float(k % 4 * 100), float(k / 4 * 100)};
    return places;
}

struct Door {
    MilitaryBaseDoorModel model{Places(), {120, 120}, {100, 100}};

    FrameOutput Frame(int hovered = -1, bool pressed = false, float dt = 0.05f)
    {
        FrameInput in;
        in.dt = dt;
        in.pressed = pressed;
        if (hovered >= 0)
            in.hovered[std::size_t(hovered)] = true;
        return model.Frame(in);
    }
    void Settle()
    {
        for (int i = 0; i < 20; ++i)
            Frame();
    }
};

TEST(MilitaryBaseDoor, StartArrangementIsShownAfterTheFade)
{
    Door door;
    EXPECT_EQ(door.model.arrange, -1);
    door.Settle();
    EXPECT_EQ(door.model.arrange, 0);
    for (int i = 0; i < kTileCount; ++i) {
        const auto& tile = door.model.tiles[std::size_t(i)];
        EXPECT_EQ(tile.place, kStartArrangement[std::size_t(i)]);
        EXPECT_FLOAT_EQ(tile.picturePosition.x, Places()[std::size_t(tile.place)].x);
        EXPECT_FLOAT_EQ(tile.pictureAlpha, 1.0f);
    }
}

TEST(MilitaryBaseDoor, ClickRules)
{
    struct Case {
        const char* what;
        int second; // tile of the second click, -1 for empty space
        bool swaps;
    };
    const Case cases[] = {
        {"another tile swaps", 3, true},
        {"the same tile drops the selection", 0, false},
        {"empty space drops the selection", -1, false},
    };
    for (const Case& c : cases) {
        Door door;
        door.Settle();
        auto out = door.Frame(0, true, 0.05f);
        ASSERT_EQ(out.sounds, std::vector<Sound>{Sound::Select}) << c.what;
        EXPECT_EQ(door.model.selected, 0);
        EXPECT_EQ(door.model.tiles[0].glowDirection, 1);
        out = door.Frame(c.second, true, 0.01f);
        EXPECT_EQ(door.model.selected, -1) << c.what;
        EXPECT_EQ(door.model.tiles[0].glowDirection, -1) << c.what;
        if (c.swaps) {
            EXPECT_EQ(out.sounds, std::vector<Sound>{Sound::Move});
            EXPECT_EQ(door.model.tiles[0].place, kStartArrangement[3]);
            EXPECT_EQ(door.model.tiles[3].place, kStartArrangement[0]);
            EXPECT_EQ(door.model.swapA, 3);
            EXPECT_EQ(door.model.swapB, 0);
            // A click during the swap does nothing.
            out = door.Frame(5, true);
            EXPECT_TRUE(out.sounds.empty());
            EXPECT_EQ(door.model.selected, -1);
            door.Settle();
            EXPECT_EQ(door.model.swapA, -1);
            EXPECT_FLOAT_EQ(door.model.tiles[0].picturePosition.x, Places()[std::size_t(kStartArrangement[3])].x);
        } else {
            EXPECT_TRUE(out.sounds.empty()) << c.what;
        }
    }
}

TEST(MilitaryBaseDoor, LastSwapCompletesOnlyWhenFadedIn)
{
    Door door;
    // All home except tiles 0 and 1.
    std::array<int32_t, kTileCount> places{};
    for (int i = 0; i < kTileCount; ++i)
        places[std::size_t(i)] = i;
    std::swap(places[0], places[1]);
    ASSERT_TRUE(door.model.SetPlaces(places));
    door.Settle();
    door.Frame(0, true);
    EXPECT_FALSE(door.Frame(1, true).complete);
    EXPECT_TRUE(door.model.Solved());
    int completeFrames = 0;
    for (int i = 0; i < 20; ++i)
        if (door.Frame().complete) {
            ++completeFrames;
            EXPECT_GE(door.model.tiles[1].pictureAlpha, 1.0f);
        }
    EXPECT_EQ(completeFrames, 1);
}

TEST(MilitaryBaseDoor, SkipMidSwapShowsTheSolvedDoor)
{
    Door door;
    door.Settle();
    door.Frame(0, true);
    door.Frame(3, true);
    door.Frame();
    door.model.SkipToSolved();
    for (int i = 0; i < 40; ++i)
        door.Frame();
    EXPECT_TRUE(door.model.Solved());
    for (int i = 0; i < kTileCount; ++i) {
        EXPECT_FLOAT_EQ(door.model.tiles[std::size_t(i)].picturePosition.x, Places()[std::size_t(i)].x);
        EXPECT_FLOAT_EQ(door.model.tiles[std::size_t(i)].pictureAlpha, 1.0f);
    }
}

TEST(MilitaryBaseDoor, StateIsSixteenPlacesAndBadStatesAreRefused)
{
    Door door;
    std::vector<uint8_t> bytes;
    StateWriter writer(bytes);
    WriteDoorState(writer, door.model);
    ASSERT_EQ(bytes.size(), 64u);
    for (int i = 0; i < kTileCount; ++i) {
        EXPECT_EQ(bytes[std::size_t(4 * i)], uint8_t(kStartArrangement[std::size_t(i)]));
        EXPECT_EQ(bytes[std::size_t(4 * i + 1)] | bytes[std::size_t(4 * i + 2)] | bytes[std::size_t(4 * i + 3)], 0);
    }
    Door other;
    other.model.SkipToSolved();
    StateReader reader(bytes);
    ReadDoorState(reader, other.model);
    EXPECT_EQ(other.model.Places(), door.model.Places());
    EXPECT_EQ(other.model.arrange, -1);

    std::vector<uint8_t> duplicate = bytes;
    duplicate[0] = duplicate[4];
    std::vector<uint8_t> outside = bytes;
    outside[0] = 16;
    const std::vector<uint8_t> shortBytes(bytes.begin(), bytes.end() - 1);
    for (const std::vector<uint8_t>* bad : std::vector<const std::vector<uint8_t>*>{&duplicate, &outside, &shortBytes}) {
        StateReader badReader(*bad);
        EXPECT_THROW(ReadDoorState(badReader, other.model), StateReadError);
        EXPECT_EQ(other.model.Places(), door.model.Places());
    }
}

} // namespace
