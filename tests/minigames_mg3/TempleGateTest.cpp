/*
 * Checks the rules of the temple gate game on the bare model, with no scene or sprites. A Gate
 * joins a TempleGateModel to a FakeAnimator, so the frames the model shows and the moves it plays
 * land in plain containers that the tests read back. Time passes through Gate::Frame: one model
 * frame, then one tick of the moves. A test clicks by naming a zone and lets frames pass until the
 * state is 0 again. Arrangements are lists indexed by place, holding a totem number from 0 to 5 or
 * the empty mark.
 */
#include "game/minigames/temple_gate/TempleGateModel.h"

#include <gtest/gtest.h>

#include <map>

using namespace TheGame::TempleGate;
using TheGame::MiniGameCommon::StateReader;
using TheGame::MiniGameCommon::StateReadError;
using TheGame::MiniGameCommon::StateWriter;

namespace {

// Moves last three frames; records the ranges played and frames shown.
struct FakeAnimator : TotemAnimator {
    void ShowFrame(int32_t totem, int32_t frame) override { shown[totem] = frame; }
    void PlayMove(int32_t totem, int32_t first, int32_t last) override
    {
        played.push_back({totem, first, last});
        // Gate::Frame ticks right after the model has run, so a move begun in one frame is found
        // still moving in the next two (2 left, then 1) and ended in the third.
        left[totem] = 3;
    }
    bool IsMoving(int32_t totem) const override
    {
        // A lookup with find, since operator[] would insert an entry and cannot be used in a const
        // method. A totem that was never moved counts as still.
        auto it = left.find(totem);
        return it != left.end() && it->second > 0;
    }
    void Stop(int32_t totem) override { left[totem] = 0; }
    void Tick()
    {
        for (auto& [totem, frames] : left)
            frames = frames > 0 ? frames - 1 : 0;
    }
    std::map<int32_t, int32_t> shown, left;
    std::vector<std::array<int32_t, 3>> played;
};

struct Gate {
    FakeAnimator animator;
    // The model is built on the animator above it, so the animator must stay declared first:
    // members are constructed in this order and destroyed in reverse.
    TempleGateModel model{animator};

    FrameOutput Frame(int zone = -1, bool pressed = false, float dt = 0.1f, bool completed = false)
    {
        FrameInput in;
        in.dt = dt;
        in.pressed = pressed;
        in.completed = completed;
        // A negative zone leaves every hover flag unset, which with pressed makes a click beside
        // all zones.
        if (zone >= 0)
            in.zoneHovered[std::size_t(zone)] = true;
        const FrameOutput out = model.Frame(in);
        animator.Tick();
        return out;
    }
};

TEST(TempleGate, StartShowsEachTotemAtItsPlacesStillFrame)
{
    Gate gate;
    EXPECT_EQ(gate.animator.shown[0], 0);
    EXPECT_EQ(gate.animator.shown[4], 35);
    // Totems 0 to 2 are the left ones and 3 to 5 the right ones, each side counted from 1 in the
    // names: totem 4 is the second on the right.
    EXPECT_EQ(TotemLayerName(4, 0), "totemr_2_00");
    EXPECT_EQ(TotemLayerName(2, 3), "toteml_3_03");
    // The destination comes first: the move from place 0 to 3 is played as frames 0 to 5, the pair
    // for (3, 0). The reverse move swaps the ends, and places with no path between them give two
    // zeros.
    EXPECT_EQ(TempleGateModel::LinkFrames(3, 0), (std::array<int32_t, 2>{0, 5}));
    EXPECT_EQ(TempleGateModel::LinkFrames(0, 3), (std::array<int32_t, 2>{5, 0}));
    EXPECT_EQ(TempleGateModel::LinkFrames(0, 12), (std::array<int32_t, 2>{0, 0}));
    EXPECT_FALSE(gate.model.active);
    gate.Frame();
    EXPECT_TRUE(gate.model.active && gate.model.interactive);
}

TEST(TempleGate, SelectionClicks)
{
    Gate gate;
    auto out = gate.Frame(0, true);
    EXPECT_EQ(out.sounds, std::vector<Sound>{Sound::Select});
    EXPECT_EQ(gate.model.selected, 0);
    EXPECT_EQ(gate.model.totems[0].display, 2);
    // One alpha for each of the totem's four pictures; display is the index of the one that shows,
    // here 2.
    EXPECT_EQ(gate.model.totems[0].alpha, (std::array<float, 4>{0, 0, 1, 0}));
    // The selected totem again: no sound.
    EXPECT_TRUE(gate.Frame(0, true).sounds.empty());
    // A free place no path joins to it: only the target is set.
    out = gate.Frame(5, true);
    EXPECT_TRUE(out.sounds.empty());
    EXPECT_EQ(gate.model.target, 5);
    EXPECT_EQ(gate.model.state, 0u);
    // Glows: the selected place and the free places joined to it.
    EXPECT_TRUE(gate.model.glow[0] && gate.model.glow[3]);
    EXPECT_FALSE(gate.model.glow[4]);
    // A click beside every zone drops the selection; glows fade at 2/s.
    const float before = gate.model.glowAlpha[3];
    gate.Frame(-1, true, 0.1f);
    EXPECT_EQ(gate.model.selected, -1);
    EXPECT_FLOAT_EQ(gate.model.glowAlpha[3], before - 0.2f);
}

TEST(TempleGate, StrikeBackReturnsTheMoverWhichStaysSelected)
{
    Gate gate;
    ASSERT_TRUE(gate.model.SetOccupants({0, 1, 2, kEmpty, 3, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, 4, 5}));
    gate.Frame(0, true);
    const auto out = gate.Frame(3, true);
    EXPECT_EQ(out.sounds, std::vector<Sound>{Sound::Move});
    EXPECT_EQ(gate.model.state, 1u);
    // The mover plays 0 -> 3 and the right totem on place 4 strikes towards 3.
    ASSERT_GE(gate.animator.played.size(), 2u);
    EXPECT_EQ(gate.animator.played[0], (std::array<int32_t, 3>{0, 0, 5}));
    // Frames 60 to 65 are the strike. The same range played backwards, 65 to 60, is the striker's
    // last move in this test.
    EXPECT_EQ(gate.animator.played[1], (std::array<int32_t, 3>{3, 60, 65}));
    std::vector<Sound> sounds;
    // The cap of 20 frames keeps a model that never returns to state 0 from hanging the test.
    for (int i = 0; i < 20 && gate.model.state != 0; ++i) {
        const auto o = gate.Frame();
        sounds.insert(sounds.end(), o.sounds.begin(), o.sounds.end());
    }
    EXPECT_EQ(sounds, std::vector<Sound>{Sound::Attack});
    EXPECT_EQ(gate.model.occupant[0], 0);
    EXPECT_EQ(gate.model.occupant[3], kEmpty);
    EXPECT_EQ(gate.model.selected, 0);
    EXPECT_EQ(gate.animator.played.back(), (std::array<int32_t, 3>{3, 65, 60}));
}

TEST(TempleGate, PeacefulMoveKeepsTheTotemSelected)
{
    Gate gate;
    gate.Frame(1, true);
    gate.Frame(4, true);
    for (int i = 0; i < 5; ++i)
        gate.Frame();
    EXPECT_EQ(gate.model.occupant[4], 1);
    EXPECT_EQ(gate.model.occupant[1], kEmpty);
    EXPECT_EQ(gate.model.selected, 4);
    EXPECT_EQ(gate.model.state, 0u);
}

TEST(TempleGate, RestoredSolvedGameCompletesOnItsFirstFrame)
{
    Gate gate;
    // The solved arrangement has the sides exchanged: right totems 3, 4, 5 on places 0 to 2 and
    // left totems 0, 1, 2 on places 10 to 12. The value 6 marks a free place.
    ASSERT_TRUE(gate.model.SetOccupants({3, 4, 5, 6, 6, 6, 6, 6, 6, 6, 0, 1, 2}));
    const auto out = gate.Frame();
    EXPECT_TRUE(out.complete);
    EXPECT_EQ(gate.model.state, 6u);
    EXPECT_FALSE(gate.model.zoneEnabled[0]);
}

TEST(TempleGate, TotemOnItsGoalRowKeepsItsAlphas)
{
    Gate gate;
    ASSERT_TRUE(gate.model.SetOccupants({3, 1, 2, 6, 6, 6, 6, 6, 6, 6, 0, 4, 5}));
    // A half-way blend set by hand, so that a frame which rewrote the alphas would be noticed.
    // Totem 3 is on its goal place 0, while totem 1 is not on its goal and is set to its first
    // picture.
    gate.model.totems[3].alpha = {0.5f, 0.5f, 0, 0};
    gate.Frame();
    EXPECT_EQ(gate.model.totems[3].display, 3);
    EXPECT_EQ(gate.model.totems[3].alpha, (std::array<float, 4>{0.5f, 0.5f, 0, 0}));
    EXPECT_EQ(gate.model.totems[1].alpha, (std::array<float, 4>{1, 0, 0, 0}));
}

TEST(TempleGate, SkipFadesOutPlacesTheGoalsAndFadesTheFinalPicturesIn)
{
    Gate gate;
    gate.Frame(0, true);
    gate.model.Complete(true);
    EXPECT_EQ(gate.model.state, 3u);
    EXPECT_EQ(gate.model.selected, -1);
    EXPECT_FALSE(gate.model.active);
    int finished = 0;
    // Thirty frames of 0.1 s outlast the skip. Summing the flag shows that the end is reported
    // exactly once and not again in the frames after it.
    for (int i = 0; i < 30; ++i)
        finished += gate.Frame(-1, false, 0.1f, true).skipFinished;
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(gate.model.state, 5u);
    EXPECT_EQ(gate.model.occupant[0], 3);
    EXPECT_EQ(gate.model.occupant[12], 2);
    EXPECT_EQ(gate.animator.shown[3], 0);
    EXPECT_FLOAT_EQ(gate.model.totems[3].alpha[3], 1.0f);
    EXPECT_FALSE(gate.model.totems[3].enabled[0]);
    EXPECT_FALSE(gate.model.zoneEnabled[5]);
}

TEST(TempleGate, StateIsThirteenTotemNumbersInRange)
{
    Gate gate;
    std::vector<uint8_t> bytes;
    StateWriter writer(bytes);
    WriteTempleState(writer, gate.model);
    ASSERT_EQ(bytes.size(), 52u);
    Gate copy;
    // A different arrangement is put in first, so the equality below can only come from the bytes
    // read.
    copy.model.SetOccupants({3, 4, 5, 6, 6, 6, 6, 6, 6, 6, 0, 1, 2});
    StateReader reader(bytes);
    ReadTempleState(reader, copy.model);
    EXPECT_EQ(copy.model.Occupants(), gate.model.Occupants());
    // 7 is above the empty mark 6, -1 is below zero, and 1 is in range but repeats the totem that
    // already stands on place 1.
    for (int32_t bad : {7, -1, 1}) {
        std::vector<uint8_t> b = bytes;
        // Overwrites the first number, that of place 0, with the lowest byte first.
        for (int i = 0; i < 4; ++i)
            b[std::size_t(i)] = uint8_t(uint32_t(bad) >> (8 * i));
        StateReader badReader(b);
        EXPECT_THROW(ReadTempleState(badReader, copy.model), StateReadError) << bad;
    }
}

} // namespace
