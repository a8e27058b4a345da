#pragma once
// The rules of the bonfire packing puzzle: six pieces of a 3 x 3 mask, a
// 5 x 5 board, picking up, quarter turns, the preview with its fit test,
// placing, the finish and the skip that lays out the solution. The model
// keeps every look's alpha and the board looks' transforms; the view copies
// them onto the scene's layers and its own preview quads.
#include "engine/core/Math.h"
#include "game/minigames/common/StateIO.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace TheGame::Bonfire {

constexpr int kBoardSize = 5;
constexpr int kCellCount = 25;
constexpr int kPieceCount = 6;
constexpr int kLookCount = 6;
constexpr int kShadow = 6;
constexpr float kFadeRate = 4.0f;
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kFullTurn = -6.2831855f;
constexpr float kTurnedWidth = 1.171875f;
constexpr float kTurnedHeight = 0.85333333f;
constexpr float kPreviewCellAlpha = 0.4f;
constexpr float kPreviewFrameStartAlpha = 0.3f;
constexpr int32_t kCarriedLayer = 500;
constexpr int32_t kLitLayer = 50;

extern const char* const kSoundRotate;
extern const char* const kSoundPickup;
extern const char* const kSoundDrop;
extern const char* const kSoundFail;

using Mask = std::array<int32_t, 9>;
struct PieceKind {
    const char* name;
    Mask mask;
    int32_t solutionColumn;
    int32_t solutionRow;
};
extern const std::array<PieceKind, kPieceCount> kPieces;
// Layer name suffixes of looks 0-5 and the shadow.
extern const std::array<const char*, 7> kLookSuffixes;

// A mask turned one quarter: new (row r, column c) = old (row 2 - c, column r).
Mask TurnMask(const Mask& mask);

struct Piece {
    int32_t kind = 0;
    int32_t look = 0;
    std::array<float, 7> alpha{};
    Mask mask{};
    // Custom matrix of each board look (looks 3, 4, 5).
    std::array<VelkorEngine::Matrix4, 3> matrix{};
    VelkorEngine::Vector3 centre;
    float angle = 0.0f;
    VelkorEngine::Vector2 hitArea;
    // Mask indices of the hit cells (empty until the piece is placed).
    std::vector<int32_t> hitCells;
    int32_t fade = 0;
    int32_t carriedLayer = kCarriedLayer;
};

struct Preview {
    int32_t piece = -1;
    VelkorEngine::Vector2 framePosition;
    float frameAlpha = kPreviewFrameStartAlpha;
    std::array<bool, 9> red{};
    std::array<float, 9> cellAlpha{};
};

struct BonfireInput {
    float frameTime = 0.0f;
    VelkorEngine::Vector2 pointer;
    bool leftPressed = false;
    bool leftDown = false;
    bool rightPressed = false;
    // The window of each piece's current tray look reports the pointer.
    std::array<bool, kPieceCount> trayLookHover{};
    // The window of the rotate button's current look reports the pointer.
    bool buttonHover = false;
};

struct BonfireGeometry {
    // Absolute position and size of the board's first cell.
    VelkorEngine::Vector2 origin;
    VelkorEngine::Vector2 cell{1.0f, 1.0f};
    // Window size of looks 3, 4 and 5 of each piece.
    std::array<std::array<VelkorEngine::Vector2, 3>, kPieceCount> boardLookSize{};
};

struct PieceRecord {
    int32_t look = 0;
    Mask mask{};
    float centreX = 0.0f, centreY = 0.0f, angle = 0.0f;
    float hitAreaX = 0.0f, hitAreaY = 0.0f;
};
struct BonfireSavedState {
    std::array<int32_t, kCellCount> cells{};
    std::array<PieceRecord, kPieceCount> pieces{};
    bool finishing = false;
    bool finishBySkip = false;
};

class BonfireModel {
public:
    explicit BonfireModel(const BonfireGeometry& geometry);

    // One unpaused frame. Returns true when the finish is over and the base's
    // completion must run (with finishBySkip).
    bool Refresh(const BonfireInput& input);
    // The game's own completion: starts the finish.
    void Complete(bool bySkip);
    void SoftReset();
    BonfireSavedState Save() const;
    // False (nothing changed) for a value no game writes: a look, cell or
    // mask value out of range, or a coordinate that is not a number.
    bool Restore(const BonfireSavedState& saved);
    // The 462 state bytes, and back.
    void WriteState(MiniGameCommon::StateWriter& writer) const;
    void ReadState(MiniGameCommon::StateReader& reader);

    bool OverBoard(VelkorEngine::Vector2 pointer) const;
    bool OverHitCells(const Piece& piece, VelkorEngine::Vector2 pointer) const;
    bool BoardFull() const;

    BonfireGeometry geometry;
    std::array<int32_t, kCellCount> cells{};
    std::array<Piece, kPieceCount> pieces;
    Preview preview;
    bool previewShown = false;
    int32_t pointerColumn = -1;
    int32_t pointerRow = -1;
    bool fits = false;
    int held = -1;
    int hovered = -1;
    int32_t button = 0;
    bool finishing = false;
    bool finishBySkip = false;
    std::vector<std::string> sounds;

private:
    void MakePieces();
    void ShowLook(Piece& piece, int32_t look);
    void RebuildTransform(Piece& piece);
    void BuildPreview(int piece);
    void ClearPreview();
    void FitTest();
    void PlacePiece(Piece& piece, int32_t x, int32_t r);
    void Hover(const BonfireInput& input);
    void Clicks(const BonfireInput& input, bool overBoard);
    void Fades(float dt);
    void Solve();
    void LightUp(Piece& piece);
    // The lit look, faded in over the piece's board look.
    void LightOverBoardLook(Piece& piece);
    // A restored finish: every piece as the finished ending leaves it, lit
    // on its board place, with nothing left to fade.
    void ShowFinished();
};

} // namespace TheGame::Bonfire
