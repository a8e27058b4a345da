/*
 * Runs the moon's slides over a walled grid. BuildMaze turns text lines into four open-or-closed
 * flags per cell, StartSlide follows those flags to find where a push ends, and MoonStep moves the
 * picture there over the next frames while fading the moon and its arrows. The cell (col, row)
 * takes its final value as the slide starts and the picture lags behind, so the goal test, the
 * open sides and a state saved mid-slide all refer to the slide's end.
 */
#include "game/minigames/alchemist_ritual/AlchemistRitualModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace TheGame::AlchemistRitual {

const char* const kSoundClick = "sounds/mini_games/alchemist_ritual/click";

const std::array<const char*, 11> kMazeLines = {
    "____",
    "|   |   _ _",
    "    __       |",
    "   L  |  _    _",
    "      |   |_   |",
    "|_ _  _     |",
    " |   _     L",
    "     |  _|",
    "",
    "L          _|L |",
    " L  L_         |",
};

namespace {

// Cells lie row by row: the goal (11, 5) has index 15 * 5 + 11 = 86. There is no range check, so
// coordinates need OnGrid first.
size_t CellIndex(int col, int row)
{
    return size_t(kColumns * row + col);
}

bool OnGrid(int col, int row)
{
    return col >= 0 && col < kColumns && row >= 0 && row < kRows;
}

} // namespace

Maze BuildMaze()
{
    Maze maze;
    for (auto& cell : maze)
        cell.fill(true);
    for (int i = 0; i < int(kMazeLines.size()); ++i) {
        const char* line = kMazeLines[size_t(i)];
        const int r = 10 - i;
        const int length = int(std::strlen(line));
        for (int j = 0; j < length; ++j) {
            const char ch = line[j];
            if (ch == '_' || ch == 'L') {
                // A wall below row r at column j.
                if (r - 1 >= 0 && OnGrid(j, r - 1))
                    maze[CellIndex(j, r - 1)][0] = false;
                if (r <= 9 && OnGrid(j, r))
                    maze[CellIndex(j, r)][2] = false;
            }
            // A '|' at column 15 has no cell to its right and closes only the right side of column
            // 14.
            if (ch == '|' || ch == 'L') {
                // A wall left of column j in row r.
                if (j >= 1 && OnGrid(j - 1, r))
                    maze[CellIndex(j - 1, r)][1] = false;
                if (j <= 14 && OnGrid(j, r))
                    maze[CellIndex(j, r)][3] = false;
            }
        }
    }
    return maze;
}

// The goal (11, 5) gives (312 + 42.6 * 7, 238 + 48.3) = (610.2, 286.3).
VelkorEngine::Vector2 CellPosition(int col, int row)
{
    return {kStartX + kColumnPitch * float(col - kStartCol), kStartY + kRowPitch * float(row - kStartRow)};
}

AlchemistRitualModel::AlchemistRitualModel(VelkorEngine::Vector2 moonPosition)
    : maze(BuildMaze()), moonPosition(moonPosition)
{
}

bool AlchemistRitualModel::IsOpen(int c, int r, int direction) const
{
    return maze[CellIndex(c, r)][size_t(direction)];
}

bool AlchemistRitualModel::Refresh(const AlchemistInput& input)
{
    // Runs before the click is handled, so a light set to 1 below shows at full strength for this
    // frame.
    MoonStep(input);
    if (!input.mouseDown)
        return false;
    int direction = -1;
    // Input during a slide is ignored. The button counts while held, so holding it over an arrow
    // starts the next slide once this one ends.
    if (!moving) {
        for (int k = 0; k < 4; ++k) {
            if (input.selectionUnderCursor[size_t(k)]) {
                direction = k;
                arrows[size_t(k)].lightAlpha = 1.0f;
                break;
            }
        }
    }
    if (direction >= 0)
        StartSlide(direction);
    return col == kGoalCol && row == kGoalRow;
}

// Steps first and then asks whether the cell just entered can be left the same way. From (4, 4) in
// direction 1 the moon stops at (10, 4), whose right side is walled: moved is 6 and the picture
// travels 255.6.
void AlchemistRitualModel::StartSlide(int direction)
{
    int c = col;
    int r = row;
    int moved = 0;
    bool fell = false;
    for (;;) {
        c += kStepCol[size_t(direction)];
        r += kStepRow[size_t(direction)];
        ++moved;
        if (!OnGrid(c, r)) {
            fell = true;
            break;
        }
        if (!IsOpen(c, r, direction))
            break;
    }
    moveFrom = moonPosition;
    moveTo = {moonPosition.x + kColumnPitch * float(kStepCol[size_t(direction)] * moved),
              moonPosition.y + kRowPitch * float(kStepRow[size_t(direction)] * moved)};
    moveProgress = 0.0f;
    moving = true;
    sounds.push_back(kSoundClick);
    // The cell returns to the start at once, while the picture still slides one step past the rim
    // before MoonStep puts it back.
    if (fell) {
        falling = true;
        col = kStartCol;
        row = kStartRow;
    } else {
        col = c;
        row = r;
    }
}

void AlchemistRitualModel::MoonStep(const AlchemistInput& input)
{
    const float dt = input.frameTime;
    if (moving) {
        // Progress grows by 4 * dt whatever the distance, so long slides look faster than short
        // ones.
        moveProgress = std::clamp(moveProgress + kMoveSpeed * dt, 0.0f, 1.0f);
        moonPosition = VelkorEngine::LerpVector2(moveFrom, moveTo, moveProgress);
        if (moveProgress >= 0.9999f) {
            moving = false;
            if (falling) {
                moonPosition = {kStartX, kStartY};
                falling = false;
            }
        }
    }
    moonAlpha = std::clamp(moonAlpha + (falling ? -kFadeRate : kFadeRate) * dt, 0.0f, 1.0f);
    // The arrows react within a circle of radius 128 centred 128 right of and 128 along y from the
    // moon's position.
    const float dx = input.cursor.x - (moonPosition.x + kNearDistance);
    const float dy = input.cursor.y - (moonPosition.y + kNearDistance);
    const bool near = std::sqrt(dx * dx + dy * dy) < kNearDistance;
    const auto& open = OpenSides();
    for (int k = 0; k < 4; ++k) {
        Arrow& arrow = arrows[size_t(k)];
        arrow.enabled = near && open[size_t(k)];
        arrow.arrowAlpha = std::clamp(arrow.arrowAlpha + (arrow.enabled ? kFadeRate : -kFadeRate) * dt, 0.0f, 1.0f);
        arrow.glowAlpha = std::clamp(
            arrow.glowAlpha + (input.selectionUnderCursor[size_t(k)] ? kFadeRate : -kFadeRate) * dt, 0.0f, 1.0f);
        arrow.lightAlpha = std::clamp(arrow.lightAlpha - kFadeRate * dt, 0.0f, 1.0f);
    }
}

void AlchemistRitualModel::SoftReset()
{
    col = kStartCol;
    row = kStartRow;
    moonPosition = {kStartX, kStartY};
}

bool AlchemistRitualModel::Restore(int savedCol, int savedRow)
{
    if (!OnGrid(savedCol, savedRow))
        return false;
    col = savedCol;
    row = savedRow;
    moonPosition = CellPosition(col, row);
    return true;
}

void AlchemistRitualModel::WriteState(MiniGameCommon::StateWriter& writer) const
{
    writer.WriteIntPair({col, row});
}

void AlchemistRitualModel::ReadState(MiniGameCommon::StateReader& reader)
{
    const MiniGameCommon::IntPair cell = reader.ReadIntPair();
    if (!Restore(cell.x, cell.y))
        throw MiniGameCommon::StateReadError();
}

} // namespace TheGame::AlchemistRitual
