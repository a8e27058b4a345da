#pragma once
// The rules of the jigsaw: 21 pieces that are picked up, dragged, dropped,
// snapped into place when dropped close to home, and glided into place one
// after another by a skip. Positions are relative to the window the pieces
// hang under; the view copies positions, draw layers, colours and alphas
// onto the piece sprites.
#include "engine/core/Math.h"
#include "game/minigames/common/StateIO.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TheGame::PuzzleMiniGame {

constexpr int kPieceCount = 21;
constexpr float kSnapDistance = 20.0f;
constexpr float kSnapRate = 25.0f;
constexpr float kReturnRate = 5.0f;
constexpr float kSettleRate = 2.5f;
constexpr float kSkipInterval = 0.2f;
constexpr int32_t kTopDrawLayer = 70;

extern const char* const kSoundPick;
extern const char* const kSoundPlace;
extern const char* const kSoundPut;
extern const char* const kActivateVariable;
extern const char* const kTexturePack;

enum PieceState : int32_t {
    Popping = 1,
    Idle = 2,
    Dragged = 3,
    Returning = 4,
    Snapping = 5,
    Settling = 6,
    Placed = 7,
    SkipPlacing = 8,
};

// "piece1" .. "piece21".
std::string PieceName(int index);

struct Piece {
    int32_t index = 0;
    int32_t state = Popping;
    VelkorEngine::Vector2 position;
    VelkorEngine::Vector2 home;
    VelkorEngine::Vector2 grabOffset;
    VelkorEngine::Vector2 pickPoint;
    VelkorEngine::Vector2 dropPoint;
    float moveProgress = 0.0f;
    float returnProgress = 0.0f;
    float settleProgress = 0.0f;
    float skipDelay = 0.0f;
    float skipTimer = 0.0f;
    int32_t drawLayer = 0;
    bool spriteVisible = true;
    float spriteAlpha = 1.0f;
    float shade = 1.0f; // the sprite's colour (shade, shade, shade)
    float placedAlpha = 0.0f;
};

// The start positions of a layout file's "value" texts, in document order.
// Only the first 21 are kept: further entries have no piece. A missing value
// gives (0, 0).
std::vector<VelkorEngine::Vector2> ParseLayoutValues(const std::vector<std::optional<std::string>>& values);
// Two numbers of a "value" text: tokens of letters, digits, '+', '-' and
// '.', anything else separating them.
VelkorEngine::Vector2 ParsePoint(const std::string& text);

struct JigsawInput {
    float frameTime = 0.0f;
    bool activated = false;
    bool pressed = false;
    VelkorEngine::Vector2 cursor;
    // Absolute position of the pieces' window.
    VelkorEngine::Vector2 pieceWindow;
    bool cursorOverPlayArea = true;
    std::array<bool, kPieceCount> underCursor{};
    // The size of a piece's picture: a piece let go with its middle over a
    // laid piece goes back, so that it never hides the one laid there.
    VelkorEngine::Vector2 pieceSize{64.0f, 64.0f};
};

class JigsawModel {
public:
    // homes: each piece's place in the picture; layout: start positions of
    // the first pieces.
    JigsawModel(const std::array<VelkorEngine::Vector2, kPieceCount>& homes,
                const std::vector<VelkorEngine::Vector2>& layout);

    // One unpaused frame. Returns true when every piece is placed and the
    // game must complete.
    bool Refresh(const JigsawInput& input, bool completed);
    // A completion by skip glides the remaining pieces into place.
    void CompleteBySkip();
    // Indices of the settled and placed pieces, ascending.
    std::vector<uint32_t> PlacedIndices() const;
    // Places the named pieces at once; false (nothing changed) when an index
    // is not a piece.
    bool RestorePlaced(const std::vector<uint32_t>& indices);
    // The count and the indices of the placed pieces, and back.
    void WriteState(MiniGameCommon::StateWriter& writer) const;
    void ReadState(MiniGameCommon::StateReader& reader);

    std::array<Piece, kPieceCount> pieces;
    int held = -1;
    bool started = false;
    bool active = false;
    bool interactive = false;
    std::string cursor = "default";
    // Set when the game asks to allow or forbid closing it this frame.
    std::optional<bool> allowClose;
    std::vector<std::string> sounds;

private:
    void Step(Piece& piece, const JigsawInput& input);
    void Click(const JigsawInput& input);
    // Whether a piece let go at this position would lie with its middle
    // over a piece that is laid or being laid.
    bool CoversLaidPiece(VelkorEngine::Vector2 at, VelkorEngine::Vector2 size) const;
    void Place(Piece& piece);
};

} // namespace TheGame::PuzzleMiniGame
