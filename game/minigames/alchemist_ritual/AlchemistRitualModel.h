#pragma once
// The sliding maze of the alchemist ritual: 15 x 10 cells with walls, a moon
// that slides until a wall stops it or falls off the grid, and the four
// arrows that push it. Pictures are the view's; the model holds their
// positions and alphas.
#include "engine/core/Math.h"
#include "game/minigames/common/StateIO.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace TheGame::AlchemistRitual {

constexpr int kColumns = 15;
constexpr int kRows = 10;
constexpr int kStartCol = 4;
constexpr int kStartRow = 4;
constexpr int kGoalCol = 11;
constexpr int kGoalRow = 5;
constexpr float kColumnPitch = 42.6f;
constexpr float kRowPitch = 48.3f;
constexpr float kStartX = 312.0f;
constexpr float kStartY = 238.0f;
constexpr float kMoveSpeed = 4.0f;
constexpr float kFadeRate = 3.0f;
constexpr float kNearDistance = 128.0f;

extern const char* const kSoundClick;
// The wall lines, top row first: line i stands for row 10 - i.
extern const std::array<const char*, 11> kMazeLines;

// Direction k moves by (kStepCol[k], kStepRow[k]): 0 row + 1, 1 col + 1,
// 2 row - 1, 3 col - 1.
constexpr std::array<int, 4> kStepCol = {0, 1, 0, -1};
constexpr std::array<int, 4> kStepRow = {1, 0, -1, 0};

// Which directions the moon may leave each cell in; index 15 row + col.
using Maze = std::array<std::array<bool, 4>, kColumns * kRows>;
Maze BuildMaze();

// The moon's picture position for a cell.
VelkorEngine::Vector2 CellPosition(int col, int row);

struct Arrow {
    bool enabled = false;
    float arrowAlpha = 0.0f;
    float glowAlpha = 0.0f;
    float lightAlpha = 0.0f;
};

struct AlchemistInput {
    float frameTime = 0.0f;
    bool mouseDown = false;
    VelkorEngine::Vector2 cursor;
    // Whether each arrow's selection picture is under the cursor.
    std::array<bool, 4> selectionUnderCursor{};
};

class AlchemistRitualModel {
public:
    // moonPosition: where the moon picture stands in the scene at the start.
    explicit AlchemistRitualModel(VelkorEngine::Vector2 moonPosition = {kStartX, kStartY});

    // One unpaused frame; returns true when the moon's cell became the goal
    // in this frame.
    bool Refresh(const AlchemistInput& input);
    void SoftReset();
    // Puts the moon on a saved cell; false (and nothing changed) for a cell
    // off the grid.
    bool Restore(int savedCol, int savedRow);
    // col and row as an integer pair (8 bytes), and back; a cell off the
    // grid is refused as a damaged state.
    void WriteState(MiniGameCommon::StateWriter& writer) const;
    void ReadState(MiniGameCommon::StateReader& reader);

    bool IsOpen(int c, int r, int direction) const;
    const std::array<bool, 4>& OpenSides() const { return maze[size_t(kColumns * row + col)]; }

    Maze maze;
    int col = kStartCol;
    int row = kStartRow;
    VelkorEngine::Vector2 moonPosition;
    float moonAlpha = 1.0f;
    bool moving = false;
    VelkorEngine::Vector2 moveFrom, moveTo;
    float moveProgress = 0.0f;
    bool falling = false;
    std::array<Arrow, 4> arrows;
    std::vector<std::string> sounds;

private:
    void StartSlide(int direction);
    void MoonStep(const AlchemistInput& input);
};

} // namespace TheGame::AlchemistRitual
