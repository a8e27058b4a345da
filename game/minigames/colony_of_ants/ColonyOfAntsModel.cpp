/*
 * Moves the ant through a maze kept as text and works out where its picture, arrows and fog
 * belong. A run changes the logical cell at once, while position follows over the next frames
 * through StartWalk and WalkUpdate. Place derives the picture, button and fog positions from
 * position, so it must run after position changes for them to follow. Refresh is the per-frame
 * entry and reports through its return value when the game or its base should be completed. The
 * skip replays a fixed table of steps from the start cell.
 */
#include "game/minigames/colony_of_ants/ColonyOfAntsModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace TheGame::ColonyOfAntsMinigame {

const char* const kSoundArrowClick = "sounds/mini_games/university_hallway_ants_minigame/arrow_click";
const char* const kSoundWalkingLoop = "sounds/mini_games/university_hallway_ants_minigame/walking_loop";
const char* const kSkippedVariable = "colony_of_ants_skipped";

// Direction codes for the skip, one cell each: 42 steps from the start (14, 0) to the nest cell
// (2, 0). SingleStep stays put at a wall, so a change to the maze needs a matching table.
const std::array<int32_t, kSkipSteps> kSkipTable = {2, 2, 2, 2, 2, 3, 4, 3, 3, 3, 3, 2, 3, 3, 2, 1, 2, 3, 3, 4, 4,
                                                    4, 3, 3, 2, 3, 3, 2, 3, 4, 4, 4, 4, 1, 1, 4, 1, 1, 4, 3, 3, 3};
// The lower left corners of the 40 x 40 arrows around the ant's centre: each
// on its own side, 10 units clear of the centre and of each other, so every
// arrow can be clicked.
const std::array<VelkorEngine::Vector2, 4> kButtonOffsets = {
    {{-70.0f, -20.0f}, {30.0f, -20.0f}, {-20.0f, 30.0f}, {-20.0f, -70.0f}}};
// Same order as kButtonOffsets, which is not that of the direction codes. Picture names are built
// from these, such as left_pressed.
const std::array<const char*, 4> kButtonNames = {"left", "right", "up", "down"};

// The maze as stored, first row first; every row is exactly 29 characters and
// the trailing blanks belong to it.
static const char* const kMazeRows[kTextRows] = {
    "     +     +       +         ",
    " +++ +++ + +++++++ +++++++ + ",
    " +     + +  .....+   +   + + ",
    " + +++ + +++.+++.+ + +++ + + ",
    " +...+ +   +.+...+ +   +   + ",
    " +.+.+ +++ +.+.+++++ + + +++ ",
    " +.+.....+ +.+.....+ + + +...",
    " +.+++++.+++.+ +++.+ +++++.+.",
    " +.+    .....+ + +.........+.",
    "++.+ +++++++++ + +++++++++ +.",
    " +.+       +   +       +   +.",
    " +.+++++++ +++++ +++++++ +++.",
    "  .....+   +   +     +   +  .",
    " +++++.+++++ +++++ + + +++ +.",
    " +***+.....+     + +   + + +.",
    "++*+*+++++.+++ + +++ + + + +.",
    "++****.....  + +     +     +@",
};

namespace {

// A '+' is a wall. The zero character that At returns outside the text is not passable either,
// which closes the maze at its borders.
bool Passable(char c)
{
    return c == ' ' || c == '*' || c == '.' || c == '@';
}

// Cell step of a direction code (1 +x, 2 +y, 3 -x, 4 -y).
int StepX(int direction)
{
    return direction == 1   ? 1
           : direction == 3 ? -1
                            : 0;
}
int StepY(int direction)
{
    return direction == 2   ? 1
           : direction == 4 ? -1
                            : 0;
}

} // namespace

char MazeText::At(int column, int row) const
{
    if (column < 0 || column >= kTextColumns || row < 0 || row >= kTextRows)
        return '\0';
    return rows[size_t(row)][size_t(column)];
}

// Cells lie on even columns and rows, with walls or passages between them. Cell (3, 2) is
// character (6, 4), and character (7, 4) decides whether it can be left to the right.
char MazeText::Cell(int x, int y) const
{
    return At(2 * x, 2 * y);
}

char MazeText::Wall(int x, int y, int direction) const
{
    return At(2 * x + StepX(direction), 2 * y + StepY(direction));
}

bool MazeText::CanLeave(int x, int y, int direction) const
{
    return Passable(Wall(x, y, direction));
}

const MazeText& SharedMaze()
{
    static const MazeText maze = [] {
        MazeText text;
        for (int i = 0; i < kTextRows; ++i)
            text.rows[size_t(i)] = kMazeRows[i];
        // Upside down, so that the last row of the text is row 0.
        for (int i = 0; i <= 7; ++i)
            std::swap(text.rows[size_t(i)], text.rows[size_t(16 - i)]);
        for (int y = 0; y < kCellRows; ++y)
            for (int x = 0; x < kCellColumns; ++x)
                if (text.Cell(x, y) == '@')
                    text.start = {x, y};
        // The route from the start along the "." cells to a nest cell.
        std::array<int, 2> current = text.start;
        static const int kOrder[4] = {3, 1, 2, 4};
        for (;;) {
            text.route.push_back(current);
            // Blanking the cell keeps the route from turning back to it. A blank is passable, so
            // walking is not affected.
            text.rows[size_t(2 * current[1])][size_t(2 * current[0])] = ' ';
            bool moved = false;
            for (int direction : kOrder) {
                const int nx = current[0] + StepX(direction), ny = current[1] + StepY(direction);
                if (text.CanLeave(current[0], current[1], direction) && text.Cell(nx, ny) == '.') {
                    current = {nx, ny};
                    moved = true;
                    break;
                }
            }
            if (moved)
                continue;
            // Reached when no '.' cell is left next to the route; one nest cell then ends it. For
            // this maze the route has 43 cells, from (14, 0) to (2, 0).
            for (int direction : kOrder) {
                const int nx = current[0] + StepX(direction), ny = current[1] + StepY(direction);
                if (text.CanLeave(current[0], current[1], direction) && text.Cell(nx, ny) == '*') {
                    text.route.push_back({nx, ny});
                    break;
                }
            }
            break;
        }
        return text;
    }();
    return maze;
}

// Cells are 48.2 wide and 56 high, and half of each leads to the middle. Cell (14, 0) gives
// (816.9, 219).
VelkorEngine::Vector2 CellCentre(std::array<int, 2> cell)
{
    return {118.0f + 48.2f * float(cell[0]) + 24.1f, 191.0f + 56.0f * float(cell[1]) + 28.0f};
}

ColonyOfAntsModel::ColonyOfAntsModel() : maze(SharedMaze()), cell(SharedMaze().start)
{
    ResetWalk();
    Place();
}

void ColonyOfAntsModel::ResetWalk()
{
    walkTime = 0.0f;
    moving = false;
    position = CellCentre(cell);
    target = position;
    velocity = {0.0f, 0.0f};
}

// Expects cell to be the destination already and position to be where the ant stands. The count
// must be at least 1, since the distance is divided by the duration; runs of different length then
// have the same speed along an axis.
void ColonyOfAntsModel::StartWalk(int cells)
{
    target = CellCentre(cell);
    walkDuration = float(cells) * kStepTime;
    velocity = {(target.x - position.x) / walkDuration, (target.y - position.y) / walkDuration};
    moving = true;
    walkTime = 0.0f;
}

void ColonyOfAntsModel::Place()
{
    picturePosition = {position.x + kPictureOffset.x, position.y + kPictureOffset.y};
    for (int b = 0; b < 4; ++b)
        buttons[size_t(b)].position = {position.x + kButtonOffsets[size_t(b)].x + kButtonBase.x,
                                       position.y + kButtonOffsets[size_t(b)].y + kButtonBase.y};
    const float a = position.x + kFogOffset.x;
    const float b = position.y + kFogOffset.y;
    fogWindow = {a, b};
    // The clear window spans 2 to 206 in x and 2 to 242 in y from (a, b), cut to the board. The
    // four rectangles cover the rest: full-height strips at left and right, and between them a
    // piece below and one above. With the ant near the left border, left equals kFogMin.x, so the
    // first strip has no width and Gameplay hides it.
    const float left = std::max(a + 2.0f, kFogMin.x);
    const float right = std::min(a + 206.0f, kFogMax.x);
    const float bottom = std::max(b + 2.0f, kFogMin.y);
    const float top = std::min(b + 242.0f, kFogMax.y);
    fogParts[0] = {kFogMin, {left, kFogMax.y}};
    fogParts[1] = {{left, kFogMin.y}, {right, bottom}};
    fogParts[2] = {{left, top}, {right, kFogMax.y}};
    fogParts[3] = {{right, kFogMin.y}, kFogMax};
}

void ColonyOfAntsModel::WalkUpdate(float dt)
{
    position.x += velocity.x * dt;
    position.y += velocity.y * dt;
    walkTime += dt;
    // Snapping to the target removes overshoot. It also holds the ant still in Solved, which calls
    // this on every frame although velocity keeps its last value.
    if (walkTime >= walkDuration) {
        moving = false;
        position = target;
    }
    Place();
}

// Neighbouring codes are one quarter turn apart. From 1 to 4 this queues three turns one way
// rather than one the other way, and the ant ends up facing the same direction.
void ColonyOfAntsModel::HeadingChange(int32_t k)
{
    const int32_t turns = std::abs(k - heading);
    if (turns != 0)
        textureTurns.push_back({turns, k < heading});
    heading = k;
}

// Runs to a wall or to the first cell with a side opening. Going left from (5, 0), the ant passes
// (4, 0) and (3, 0) and stops on (2, 0), where a way up opens. That is a nest cell, so the result
// is true. Nest cells merely passed do not count.
bool ColonyOfAntsModel::Run(int32_t direction)
{
    int n = 0;
    for (;;) {
        if (!maze.CanLeave(cell[0], cell[1], direction))
            break;
        // Side openings are ignored on the cell the run starts from, or an ant at a junction could
        // never leave it.
        if (n > 0) {
            const int sideA = direction == 1 || direction == 3 ? 2 : 1;
            const int sideB = direction == 1 || direction == 3 ? 4 : 3;
            if (maze.CanLeave(cell[0], cell[1], sideA) || maze.CanLeave(cell[0], cell[1], sideB))
                break;
        }
        cell = {cell[0] + StepX(direction), cell[1] + StepY(direction)};
        ++n;
    }
    if (n > 0)
        StartWalk(n);
    HeadingChange(direction);
    return maze.Cell(cell[0], cell[1]) == '*';
}

void ColonyOfAntsModel::SingleStep(int32_t direction)
{
    if (maze.CanLeave(cell[0], cell[1], direction)) {
        cell = {cell[0] + StepX(direction), cell[1] + StepY(direction)};
        StartWalk(1);
    }
    // The ant turns even when a wall keeps it from moving.
    HeadingChange(direction);
}

void ColonyOfAntsModel::HideArrows()
{
    if (arrowsShown) {
        arrowsShown = false;
        buttonsVisible = false;
    }
}

void ColonyOfAntsModel::ButtonUpdate(const AntsInput& input)
{
    for (int b = 0; b < 4; ++b)
        buttons[size_t(b)].state = input.insideNormalLook[size_t(b)] ? (input.mouseDown ? 1 : 2) : 0;
}

AntsRequest ColonyOfAntsModel::Refresh(const AntsInput& input, bool baseCompleted)
{
    const float dt = input.frameTime;
    AntsRequest request = AntsRequest::None;
    ButtonUpdate(input);
    switch (phase) {
    case Play:
        // Input waits until the current run has ended, so StartWalk measures from a cell's centre.
        if (moving) {
            WalkUpdate(dt);
            break;
        }
        {
            std::array<bool, 4> clicked{};
            bool anyClicked = false;
            for (int b = 0; b < 4; ++b) {
                clicked[size_t(b)] = input.mouseDown && input.insideAnyLook[size_t(b)];
                anyClicked = anyClicked || clicked[size_t(b)];
            }
            int32_t direction = 0;
            // One direction per frame: up goes before down, then left, then right, whether by
            // button or key.
            if (clicked[Up] || input.keyUp)
                direction = 2;
            else if (clicked[Down] || input.keyDown)
                direction = 4;
            else if (clicked[Left] || input.keyLeft)
                direction = 3;
            else if (clicked[Right] || input.keyRight)
                direction = 1;
            if (direction != 0 && anyClicked)
                sounds.push_back(kSoundArrowClick);
            cursor = std::any_of(buttons.begin(), buttons.end(), [](const ArrowButton& b) { return b.state == 2; })
                         ? "finger"
                         : "default";
            if (direction != 0) {
                if (Run(direction)) {
                    // Asked for as the run begins. The ant still has to walk to the nest, which
                    // happens in Solved.
                    request = AntsRequest::CompleteGame;
                    HideArrows();
                }
                sounds.push_back(kSoundWalkingLoop);
            }
        }
        break;
    case SkipWalk:
        if (moving) {
            WalkUpdate(dt);
            break;
        }
        SingleStep(kSkipTable[size_t(skipStep)]);
        sounds.push_back(kSoundWalkingLoop);
        ++skipStep;
        // The last step has just begun and skipStep now lies past the table, so SkipWalk must not
        // use it as an index again. SkipWalkDone walks that step to its end.
        if (skipStep == kSkipSteps) {
            skippedVariableSet = true;
            phase = SkipWalkDone;
        }
        break;
    case Solved:
        if (!baseCompleted) {
            cursor = "default";
            interactive = false;
            request = AntsRequest::CompleteBase;
        }
        WalkUpdate(dt);
        break;
    case SkipWalkDone:
        // The last step of the skip's walk ends on the nest, where a
        // reopened ant stands too.
        if (moving)
            WalkUpdate(dt);
        break;
    default:
        break;
    }
    walkingAlpha = std::clamp(walkingAlpha + (moving ? kCrossFadeRate : -kCrossFadeRate) * dt, 0.0f, 1.0f);
    standingAlpha = std::clamp(standingAlpha + (moving ? -kCrossFadeRate : kCrossFadeRate) * dt, 0.0f, 1.0f);
    return request;
}

void ColonyOfAntsModel::Complete(bool bySkip)
{
    if (bySkip) {
        HideArrows();
        phase = SkipWalk;
        skipStep = 0;
        // The table's steps fit just from the start cell, wherever the player had got to. The
        // heading is kept, and the first step queues the turns from it.
        cell = maze.route.front();
        ResetWalk();
    } else {
        // The walk under way is left alone, so that it can end on the nest.
        phase = Solved;
    }
}

bool ColonyOfAntsModel::Restore(const AntsSavedState& saved)
{
    const bool cellOk = saved.cell[0] >= 0 && saved.cell[0] < kCellColumns && saved.cell[1] >= 0 &&
                        saved.cell[1] < kCellRows;
    const bool phaseOk = saved.phase >= Play && saved.phase <= SkipWalkDone;
    // SkipWalk uses this value as a table index, so a step equal to kSkipSteps is accepted in the
    // other phases but not there.
    const bool stepOk = saved.skipStep >= 0 && (saved.skipStep < kSkipSteps || (saved.phase != SkipWalk && saved.skipStep == kSkipSteps));
    const bool headingOk = saved.heading >= 1 && saved.heading <= 4;
    // The checks come before the first change, so a refused save leaves the model as it was.
    if (!cellOk || !phaseOk || !stepOk || !headingOk)
        return false;
    cell = saved.cell;
    phase = saved.phase;
    arrowsShown = saved.arrowsShown;
    walkDuration = std::isfinite(saved.walkDuration) ? saved.walkDuration : 0.0f;
    skipStep = saved.skipStep;
    // A saved cell is already the end of its run, so an ant saved on the way reopens at its
    // destination. The saved position, target and velocity are not used.
    ResetWalk();
    Place();
    // Queues the turns from the present heading to the saved one, so the pictures follow at the
    // next Sync.
    HeadingChange(saved.heading);
    // Solved, or walked by the skip, the ant has no arrows.
    if (phase != Play) {
        buttonsVisible = false;
        arrowsShown = false;
    }
    return true;
}

AntsSavedState ColonyOfAntsModel::Save() const
{
    AntsSavedState saved;
    saved.cell = cell;
    saved.phase = phase;
    saved.moving = moving;
    saved.arrowsShown = arrowsShown;
    saved.walkTime = walkTime;
    saved.walkDuration = walkDuration;
    saved.position = position;
    saved.target = target;
    saved.velocity = velocity;
    saved.skipStep = skipStep;
    saved.heading = heading;
    return saved;
}

void ColonyOfAntsModel::WriteState(MiniGameCommon::StateWriter& writer) const
{
    const AntsSavedState saved = Save();
    writer.WriteIntPair({saved.cell[0], saved.cell[1]});
    writer.WriteInt32(saved.phase);
    writer.WriteBool(saved.moving);
    writer.WriteBool(saved.arrowsShown);
    writer.WriteFloat(saved.walkTime);
    writer.WriteFloat(saved.walkDuration);
    writer.WriteFloatPair({saved.position.x, saved.position.y});
    writer.WriteFloatPair({saved.target.x, saved.target.y});
    writer.WriteFloatPair({saved.velocity.x, saved.velocity.y});
    writer.WriteInt32(saved.skipStep);
    writer.WriteInt32(saved.heading);
}

void ColonyOfAntsModel::ReadState(MiniGameCommon::StateReader& reader)
{
    // Order and types must match WriteState. Values that Restore ignores are still read, to reach
    // the step and heading behind them.
    AntsSavedState saved;
    const MiniGameCommon::IntPair savedCell = reader.ReadIntPair();
    saved.cell = {savedCell.x, savedCell.y};
    saved.phase = reader.ReadInt32();
    saved.moving = reader.ReadBool();
    saved.arrowsShown = reader.ReadBool();
    saved.walkTime = reader.ReadFloat();
    saved.walkDuration = reader.ReadFloat();
    const auto position = reader.ReadFloatPair();
    const auto target = reader.ReadFloatPair();
    const auto velocity = reader.ReadFloatPair();
    saved.position = {position.x, position.y};
    saved.target = {target.x, target.y};
    saved.velocity = {velocity.x, velocity.y};
    saved.skipStep = reader.ReadInt32();
    saved.heading = reader.ReadInt32();
    if (!Restore(saved))
        throw MiniGameCommon::StateReadError();
}

} // namespace TheGame::ColonyOfAntsMinigame
