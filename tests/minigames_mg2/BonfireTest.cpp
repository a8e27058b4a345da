#include "StateBytes.h"
#include "game/minigames/bonfire/BonfireModel.h"
#include "support/GoldenImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace TheGame::Bonfire;
using VelkorEngine::Vector2;

BonfireGeometry Geometry()
{
    BonfireGeometry geometry;
    geometry.origin = {100.0f, 100.0f};
    geometry.cell = {50.0f, 50.0f};
    for (auto& looks : geometry.boardLookSize)
        looks.fill({150.0f, 150.0f});
    return geometry;
}

// The pointer over board cell (column, row), row 0 the top row.
Vector2 OverCell(int column, int row)
{
    return {100.0f + float(column) * 50.0f + 25.0f, 100.0f + float(4 - row) * 50.0f + 25.0f};
}

const Vector2 kTray{0.0f, 0.0f};

// Clicks come in frames of 10 ms, as in play.
BonfireInput Frame(Vector2 pointer, bool left = false, int trayHover = -1, float dt = 0.01f)
{
    BonfireInput input;
    input.frameTime = dt;
    input.pointer = pointer;
    input.leftPressed = left;
    if (trayHover >= 0)
        input.trayLookHover[size_t(trayHover)] = true;
    return input;
}

void Pick(BonfireModel& model, int kind)
{
    model.Refresh(Frame(kTray, true, kind));
}

// Moves the held piece over a cell, then clicks there.
void DropAt(BonfireModel& model, int column, int row)
{
    model.Refresh(Frame(OverCell(column, row)));
    model.Refresh(Frame(OverCell(column, row), true));
}

bool RunFrames(BonfireModel& model, float seconds)
{
    bool done = false;
    for (float t = 0.0f; t < seconds && !done; t += 0.01f)
        done = model.Refresh(Frame(kTray, false, -1, 0.01f));
    return done;
}

TEST(Bonfire, QuarterTurns)
{
    EXPECT_EQ(TurnMask(kPieces[1].mask), (Mask{0, 1, 0, 1, 1, 1, 0, 0, 0}));
    BonfireModel model(Geometry());
    Pick(model, 0);
    for (int turn = 0; turn < 4; ++turn) {
        BonfireInput right = Frame(kTray);
        right.rightPressed = true;
        model.Refresh(right);
    }
    EXPECT_EQ(model.pieces[0].mask, kPieces[0].mask);
    EXPECT_EQ(model.pieces[0].angle, 0.0f);
    EXPECT_EQ(std::count(model.sounds.begin(), model.sounds.end(), kSoundRotate), 4);
    // Without a piece in hand the right button does nothing.
    BonfireModel empty(Geometry());
    BonfireInput right = Frame(kTray);
    right.rightPressed = true;
    empty.Refresh(right);
    EXPECT_TRUE(empty.sounds.empty());
}

TEST(Bonfire, PreviewRefusesOffBoardAndTakenCells)
{
    BonfireModel model(Geometry());
    // No piece in hand: a click on the board only plays the refusal.
    model.Refresh(Frame(OverCell(2, 2), true));
    EXPECT_EQ(model.sounds, std::vector<std::string>({kSoundFail}));
    EXPECT_EQ(model.cells, (std::array<int32_t, kCellCount>{}));

    Pick(model, 4); // "o": cells (1,0), (1,1), (2,0), (2,1) of its mask
    EXPECT_EQ(model.held, 4);
    EXPECT_EQ(model.pieces[4].look, 5);
    model.Refresh(Frame(OverCell(0, 2)));
    EXPECT_FALSE(model.fits);
    EXPECT_TRUE(model.preview.red[3]);
    EXPECT_TRUE(model.preview.red[6]);
    EXPECT_FALSE(model.preview.red[4]);
    EXPECT_EQ(model.preview.frameAlpha, 1.0f);
    model.sounds.clear();
    model.Refresh(Frame(OverCell(0, 2), true));
    EXPECT_EQ(model.sounds, std::vector<std::string>({kSoundFail}));
    EXPECT_EQ(model.held, 4);

    DropAt(model, 1, 1);
    EXPECT_EQ(model.held, -1);
    EXPECT_EQ(model.cells[1 * 5 + 0], 5);
    EXPECT_EQ(model.cells[2 * 5 + 1], 5);
    EXPECT_EQ(model.pieces[4].look, 3);
    Pick(model, 5);
    model.Refresh(Frame(OverCell(1, 2)));
    EXPECT_FALSE(model.fits);
    EXPECT_TRUE(model.preview.red[3]); // board cell (0, 2) holds the "o"
}

TEST(Bonfire, PickingFromTheBoardFreesItsCellsAndDroppingOutsideTurnsBackToTheTray)
{
    BonfireModel model(Geometry());
    Pick(model, 2);
    DropAt(model, 3, 2);
    EXPECT_EQ(std::count(model.cells.begin(), model.cells.end(), 3), 3);
    model.sounds.clear();
    // Hover over its cell, then click: picked up, cells freed, refused.
    model.Refresh(Frame(OverCell(3, 2)));
    EXPECT_EQ(model.hovered, 2);
    EXPECT_EQ(model.pieces[2].look, 4);
    model.Refresh(Frame(OverCell(3, 2), true));
    EXPECT_EQ(model.held, 2);
    EXPECT_EQ(std::count(model.cells.begin(), model.cells.end(), 3), 0);
    EXPECT_EQ(model.sounds, std::vector<std::string>({kSoundPickup, kSoundFail}));
    BonfireInput right = Frame(kTray);
    right.rightPressed = true;
    model.Refresh(right);
    model.Refresh(Frame(kTray, true));
    EXPECT_EQ(model.held, -1);
    EXPECT_EQ(model.pieces[2].look, 0);
    EXPECT_EQ(model.pieces[2].alpha[kShadow], 1.0f);
    EXPECT_EQ(model.pieces[2].mask, TurnMask(kPieces[2].mask));
}

TEST(Bonfire, ScriptedDropsFillTheBoardThenLightAndComplete)
{
    BonfireModel model(Geometry());
    RunFrames(model, 0.3f);
    for (int k = 0; k < kPieceCount; ++k) {
        Pick(model, k);
        DropAt(model, kPieces[size_t(k)].solutionColumn, kPieces[size_t(k)].solutionRow);
        EXPECT_EQ(model.held, -1) << k;
    }
    EXPECT_TRUE(model.BoardFull());
    EXPECT_TRUE(model.finishing);
    EXPECT_FALSE(model.finishBySkip);
    for (const Piece& piece : model.pieces) {
        EXPECT_EQ(piece.look, 5);
        EXPECT_EQ(piece.carriedLayer, kLitLayer);
    }
    EXPECT_FALSE(RunFrames(model, 0.2f));
    EXPECT_TRUE(RunFrames(model, 0.2f));
    // The lit looks stand over the board looks; a game restored from that
    // finish shows the same looks at once, before its first frame, and
    // keeps them: nothing fades out or in again.
    BonfireModel copy(Geometry());
    mg2test::LoadBytes(copy, mg2test::SaveBytes(model));
    for (float seconds : {0.0f, 0.01f, 1.0f}) {
        RunFrames(copy, seconds);
        for (int k = 0; k < kPieceCount; ++k) {
            SCOPED_TRACE(testing::Message() << "piece " << k << " after " << seconds << " s");
            EXPECT_EQ(model.pieces[size_t(k)].alpha[3], 1.0f);
            EXPECT_EQ(copy.pieces[size_t(k)].look, 5);
            EXPECT_EQ(copy.pieces[size_t(k)].carriedLayer, kLitLayer);
            EXPECT_EQ(copy.pieces[size_t(k)].alpha, model.pieces[size_t(k)].alpha);
        }
    }
}

TEST(Bonfire, SkipFadesOutLaysOutTheSolutionAndLightsIt)
{
    BonfireModel model(Geometry());
    Pick(model, 3);
    DropAt(model, 1, 1); // one row below the solution's place for "p"
    ASSERT_EQ(model.held, -1);
    model.Complete(true);
    // Kept before its solution was laid out, the skip's finish comes back
    // laid out and lit.
    BonfireModel cut(Geometry());
    mg2test::LoadBytes(cut, mg2test::SaveBytes(model));
    EXPECT_TRUE(cut.BoardFull());
    EXPECT_EQ(cut.cells[size_t(kPieces[3].solutionRow * 5 + kPieces[3].solutionColumn)], 4);
    EXPECT_EQ(cut.pieces[3].alpha[5], 1.0f);
    EXPECT_EQ(cut.pieces[3].alpha[3], 0.0f);
    EXPECT_FALSE(RunFrames(model, 0.2f));
    EXPECT_TRUE(RunFrames(model, 0.6f));
    EXPECT_TRUE(model.finishBySkip);
    EXPECT_TRUE(model.BoardFull());
    for (int k = 0; k < kPieceCount; ++k) {
        const int column = kPieces[size_t(k)].solutionColumn, row = kPieces[size_t(k)].solutionRow;
        EXPECT_EQ(model.cells[size_t(row * 5 + column)], k + 1) << k;
        EXPECT_EQ(model.pieces[size_t(k)].look, 5);
        EXPECT_EQ(model.pieces[size_t(k)].alpha[5], 1.0f);
    }
    // Restored, the skip's finish shows its lit solution at once, neither
    // the tray fading out nor the lit pieces fading in, and ends at once.
    BonfireModel copy(Geometry());
    mg2test::LoadBytes(copy, mg2test::SaveBytes(model));
    EXPECT_EQ(copy.cells, model.cells);
    for (int k = 0; k < kPieceCount; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(copy.pieces[size_t(k)].look, 5);
        EXPECT_EQ(copy.pieces[size_t(k)].carriedLayer, kLitLayer);
        EXPECT_EQ(copy.pieces[size_t(k)].alpha, model.pieces[size_t(k)].alpha);
        EXPECT_EQ(copy.pieces[size_t(k)].alpha[0], 0.0f);
        EXPECT_EQ(copy.pieces[size_t(k)].alpha[kShadow], 0.0f);
    }
    EXPECT_TRUE(copy.Refresh(Frame(kTray)));
    EXPECT_EQ(copy.pieces[0].alpha, model.pieces[0].alpha);
}

TEST(Bonfire, StateIsFourHundredSixtyTwoBytesAndACarriedPieceReturnsToTheTray)
{
    BonfireModel model(Geometry());
    Pick(model, 0);
    DropAt(model, 3, 2);
    Pick(model, 1);
    BonfireInput right = Frame(kTray);
    right.rightPressed = true;
    model.Refresh(right);
    const auto bytes = mg2test::SaveBytes(model);
    ASSERT_EQ(bytes.size(), 462u);
    BonfireModel copy(Geometry());
    mg2test::LoadBytes(copy, bytes);
    EXPECT_EQ(copy.cells, model.cells);
    EXPECT_EQ(copy.pieces[1].look, 0);
    EXPECT_EQ(copy.pieces[1].mask, TurnMask(kPieces[1].mask));
    EXPECT_FLOAT_EQ(copy.pieces[1].angle, -kQuarterTurn);
    EXPECT_EQ(copy.pieces[0].look, 3);
    EXPECT_EQ(copy.pieces[0].alpha[3], 1.0f);
    EXPECT_EQ(copy.pieces[0].alpha[5], 0.0f);
    EXPECT_TRUE(copy.OverHitCells(copy.pieces[0], OverCell(3, 2)));
    EXPECT_FALSE(copy.finishing);

    auto badLook = bytes;
    mg2test::PutInt32(badLook, 100, 6);
    auto badCell = bytes;
    mg2test::PutInt32(badCell, 0, 7);
    for (const auto& damaged : {badLook, badCell}) {
        BonfireModel fresh(Geometry());
        EXPECT_THROW(mg2test::LoadBytes(fresh, damaged), TheGame::MiniGameCommon::StateReadError);
    }
    copy.SoftReset();
    EXPECT_EQ(copy.cells, (std::array<int32_t, kCellCount>{}));
    EXPECT_EQ(copy.pieces[1].mask, kPieces[1].mask);
}

// The built pieces' pictures show each piece's mask: mask row 0 at the top,
// a filled cell opaque, an empty one see-through, so nothing is drawn past
// the cells the piece fills on the board.
TEST(Bonfire, PiecePicturesShowTheirMaskCellsOnly)
{
    for (const PieceKind& kind : kPieces) {
        SCOPED_TRACE(kind.name);
        goldenimage::Picture picture;
        ASSERT_TRUE(goldenimage::ReadPng(std::string(VELKOR_TEST_BUILD_DIR) +
                                             "/game/data/scenes/minigames/bonfire/piece_" + kind.name + ".png",
                                         picture));
        ASSERT_EQ(picture.width, 256u);
        ASSERT_EQ(picture.height, 256u);
        for (int k = 0; k < 9; ++k) {
            // The centre of cell k and a point just inside its upper-left corner.
            for (double inset : {0.5, 0.05}) {
                const auto x = uint32_t((double(k % 3) + inset) * 256.0 / 3.0);
                const auto y = uint32_t((double(k / 3) + inset) * 256.0 / 3.0);
                const uint8_t alpha = picture.rgba[(size_t(y) * picture.width + x) * 4 + 3];
                EXPECT_EQ(alpha, kind.mask[size_t(k)] != 0 ? 255 : 0) << "cell " << k << " inset " << inset;
            }
        }
    }
}

} // namespace
