#include "StateBytes.h"
#include "game/minigames/jigsaw/JigsawModel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace TheGame::PuzzleMiniGame;
using VelkorEngine::Vector2;

// Homes on a grid; every piece starts 200 units to the right of home.
std::array<Vector2, kPieceCount> Homes()
{
    std::array<Vector2, kPieceCount> homes;
    for (int i = 0; i < kPieceCount; ++i)
        homes[size_t(i)] = {float(i % 7) * 60.0f, float(i / 7) * 60.0f};
    return homes;
}

JigsawModel Started()
{
    std::vector<Vector2> layout;
    for (const Vector2& home : Homes())
        layout.push_back({home.x + 200.0f, home.y});
    JigsawModel model(Homes(), layout);
    JigsawInput first;
    first.activated = true;
    model.Refresh(first, false);
    return model;
}

JigsawInput At(Vector2 cursor, bool pressed, int under = -1, float dt = 0.0f)
{
    JigsawInput input;
    input.frameTime = dt;
    input.activated = true;
    input.pressed = pressed;
    input.cursor = cursor;
    if (under >= 0)
        input.underCursor[size_t(under)] = true;
    return input;
}

// Picks piece i at its centre and drops it so that it lands at `to`.
bool DragTo(JigsawModel& model, int i, Vector2 to, bool overPlayArea = true)
{
    const Vector2 grab = {model.pieces[size_t(i)].position.x + 5.0f, model.pieces[size_t(i)].position.y + 5.0f};
    model.Refresh(At(grab, true, i), false);
    JigsawInput drop = At({to.x + 5.0f, to.y + 5.0f}, true);
    drop.cursorOverPlayArea = overPlayArea;
    return model.Refresh(drop, false);
}

void Frames(JigsawModel& model, float seconds, bool completed = false)
{
    for (float t = 0.0f; t < seconds; t += 0.01f)
        model.Refresh(At({-500.0f, -500.0f}, false, -1, 0.01f), completed);
}

TEST(Jigsaw, DropsSnapLieOrReturnByDistanceAndPlace)
{
    struct Case {
        float distance;
        bool overPlayArea;
        int32_t state;
    };
    const Case cases[] = {{19.0f, true, Snapping}, {21.0f, true, Idle}, {21.0f, false, Returning}};
    for (const Case& c : cases) {
        JigsawModel model = Started();
        const Vector2 home = model.pieces[3].home;
        const Vector2 start = model.pieces[3].position;
        DragTo(model, 3, {home.x + c.distance, home.y}, c.overPlayArea);
        EXPECT_EQ(model.pieces[3].state, c.state) << c.distance;
        EXPECT_EQ(model.sounds.back(), c.state == Snapping ? kSoundPlace : kSoundPut);
        EXPECT_EQ(model.allowClose, std::optional<bool>(true));
        EXPECT_EQ(model.held, -1);
        if (c.state == Returning) {
            Frames(model, 0.21f);
            EXPECT_EQ(model.pieces[3].state, Idle);
            EXPECT_FLOAT_EQ(model.pieces[3].position.x, start.x);
        } else if (c.state == Idle) {
            EXPECT_FLOAT_EQ(model.pieces[3].position.x, home.x + c.distance);
        } else {
            Frames(model, 0.5f);
            EXPECT_EQ(model.pieces[3].state, Placed);
            EXPECT_FALSE(model.pieces[3].spriteVisible);
            EXPECT_EQ(model.pieces[3].placedAlpha, 1.0f);
            EXPECT_EQ(model.pieces[3].drawLayer, 3);
        }
    }
}

TEST(Jigsaw, APieceLetGoOverALaidPieceGoesBack)
{
    // Piece 4 is laid first; piece 3 let go with its middle over it goes
    // back to where it was picked up, never hiding it, while one let go
    // with its middle beside it stays where it lies.
    struct Case {
        float offset;
        int32_t state;
    };
    for (const Case& c : {Case{10.0f, Returning}, Case{-31.0f, Returning}, Case{40.0f, Idle}}) {
        JigsawModel model = Started();
        DragTo(model, 4, model.pieces[4].home);
        Frames(model, 0.5f);
        ASSERT_EQ(model.pieces[4].state, Placed);
        const Vector2 start = model.pieces[3].position;
        const Vector2 onto = model.pieces[4].home;
        DragTo(model, 3, {onto.x + c.offset, onto.y + 8.0f});
        EXPECT_EQ(model.pieces[3].state, c.state) << c.offset;
        EXPECT_EQ(model.sounds.back(), kSoundPut);
        Frames(model, 0.21f);
        EXPECT_FLOAT_EQ(model.pieces[3].position.x, c.state == Returning ? start.x : onto.x + c.offset);
    }
}

TEST(Jigsaw, TopPieceIsPickedAndHoldingForbidsClosing)
{
    JigsawModel model = Started();
    EXPECT_EQ(model.pieces[0].drawLayer, 50);
    EXPECT_EQ(model.pieces[20].drawLayer, 70);
    JigsawInput both = At({300.0f, 10.0f}, true);
    both.underCursor[2] = true;
    both.underCursor[5] = true;
    model.Refresh(both, false);
    EXPECT_EQ(model.held, 5);
    EXPECT_EQ(model.pieces[5].state, Dragged);
    EXPECT_EQ(model.pieces[5].drawLayer, 70);
    EXPECT_EQ(model.pieces[6].drawLayer, 55);
    EXPECT_EQ(model.pieces[2].drawLayer, 52);
    EXPECT_EQ(model.allowClose, std::optional<bool>(false));
    EXPECT_EQ(model.sounds.back(), kSoundPick);
}

TEST(Jigsaw, InactiveUntilTheVariableIsSet)
{
    JigsawModel model = Started();
    JigsawInput off = At({205.0f, 5.0f}, true, 0);
    off.activated = false;
    model.Refresh(off, false);
    EXPECT_EQ(model.held, -1);
    EXPECT_FALSE(model.active);
    EXPECT_FALSE(model.interactive);
    EXPECT_TRUE(model.sounds.empty());
}

TEST(Jigsaw, ScriptedDragsCompleteTheGame)
{
    JigsawModel model = Started();
    for (int i = 0; i < kPieceCount; ++i) {
        DragTo(model, i, model.pieces[size_t(i)].home);
        Frames(model, 0.05f);
    }
    bool completed = false;
    for (int frame = 0; frame < 100 && !completed; ++frame)
        completed = model.Refresh(At({-500.0f, -500.0f}, false, -1, 0.01f), false);
    EXPECT_TRUE(completed);
}

TEST(Jigsaw, SkipGlidesTheRestInOneAfterAnother)
{
    JigsawModel model = Started();
    for (int i = 0; i < 18; ++i)
        DragTo(model, i, model.pieces[size_t(i)].home);
    Frames(model, 0.5f);
    model.Refresh(At({0.0f, 0.0f}, true, 18), false); // piece 18 in hand
    model.CompleteBySkip();
    EXPECT_EQ(model.held, -1);
    EXPECT_EQ(model.allowClose, std::optional<bool>(true));
    const float delays[] = {0.0f, 0.2f, 0.4f};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(model.pieces[size_t(18 + k)].state, SkipPlacing);
        EXPECT_FLOAT_EQ(model.pieces[size_t(18 + k)].skipDelay, delays[k]);
        EXPECT_EQ(model.pieces[size_t(18 + k)].spriteAlpha, 0.0f);
    }
    Frames(model, 0.7f, true);
    EXPECT_NEAR(model.pieces[18].spriteAlpha, 0.7f, 0.03f);
    EXPECT_NEAR(model.pieces[20].spriteAlpha, 0.3f, 0.03f);
    Frames(model, 1.5f, true);
    for (const Piece& piece : model.pieces)
        EXPECT_EQ(piece.state, Placed);
}

TEST(Jigsaw, StateListsPlacedPiecesAndRestoresThem)
{
    JigsawModel model = Started();
    for (int i : {0, 4, 7, 11, 20})
        DragTo(model, i, model.pieces[size_t(i)].home);
    Frames(model, 0.5f);
    const auto bytes = mg2test::SaveBytes(model);
    ASSERT_EQ(bytes.size(), 24u);
    JigsawModel copy = Started();
    mg2test::LoadBytes(copy, bytes);
    EXPECT_EQ(copy.PlacedIndices(), (std::vector<uint32_t>{0, 4, 7, 11, 20}));
    EXPECT_EQ(copy.pieces[4].state, Placed);
    EXPECT_FLOAT_EQ(copy.pieces[5].position.x, copy.pieces[5].home.x + 200.0f);

    auto badIndex = bytes;
    mg2test::PutInt32(badIndex, 8, 21);
    auto tooMany = bytes;
    mg2test::PutInt32(tooMany, 0, 6);
    for (const auto& damaged : {badIndex, tooMany}) {
        JigsawModel fresh = Started();
        EXPECT_THROW(mg2test::LoadBytes(fresh, damaged), TheGame::MiniGameCommon::StateReadError);
    }
}

TEST(Jigsaw, LayoutValues)
{
    EXPECT_FLOAT_EQ(ParsePoint("12.5, -3").x, 12.5f);
    EXPECT_FLOAT_EQ(ParsePoint("12.5, -3").y, -3.0f);
    EXPECT_FLOAT_EQ(ParsePoint("  +7;;8 ").y, 8.0f);
    EXPECT_FLOAT_EQ(ParsePoint("4").y, 0.0f);
    std::vector<std::optional<std::string>> values(25, std::string("1 2"));
    values[1] = std::nullopt;
    const auto points = ParseLayoutValues(values);
    ASSERT_EQ(points.size(), 21u);
    EXPECT_FLOAT_EQ(points[0].y, 2.0f);
    EXPECT_FLOAT_EQ(points[1].x, 0.0f);
}

} // namespace
