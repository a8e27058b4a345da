/*
 * Checks the board's configuration, then runs the puzzle as a state machine that Frame advances:
 * state 1 takes clicks, 3 lays one stored step, 5 waits between steps, and any other value counts
 * as solved. A cell on the line keeps its predecessor's column and row, and (0, 0) there reads as
 * a free cell, so stepping back, the entry test and the rebuild after a load all work from the
 * cells. Counters hold what is left of each colour and labels are their copy for display.
 * ResetBoard leaves the start cell off the line, so its callers Enter it afterwards. Sounds gather
 * in one list that Frame hands out.
 */
#include "game/minigames/platform_switcher/PlatformSwitcherModel.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/xml/XMLNode.h"

#include <algorithm>
#include <cmath>

namespace TheGame::PlatformSwitcher {

const std::array<const char*, 4> kColourNames = {"", "red", "green", "blue"};

namespace {

// Neighbour offsets (column, row) by row parity, slots 1..6.
constexpr int32_t kEvenRows[6][2] = {{1, -1}, {1, 1}, {1, 0}, {-1, 0}, {0, -1}, {0, 1}};
// Even rows are laid out half a cell to the right, so their diagonals lie in columns 0 and +1,
// while those of an odd row lie in -1 and 0. The start cell (0, 3) is on an odd row and has three
// neighbours inside the grid: (0, 2), (0, 4) and (1, 3).
constexpr int32_t kOddRows[6][2] = {{0, -1}, {0, 1}, {1, 0}, {-1, 0}, {-1, -1}, {-1, 1}};

// Must not come back: ReadConfig goes on to use the root and the parsed steps without a return
// after the call.
[[noreturn]] void Bad(const std::wstring& file, const std::wstring& what)
{
    VelkorEngine::RaiseFatal(L"Bad platform switcher configuration in file '" + file + L"': " + what);
}

// Takes an optional sign and one to nine digits, so 999999999 passes and a ten-digit number fails,
// which keeps the value within int32_t. On failure `out` is left as it was.
bool ReadInt(const char* text, int32_t& out)
{
    if (!text || !*text)
        return false;
    const char* p = text;
    if (*p == '-' || *p == '+')
        ++p;
    if (!*p)
        return false;
    for (const char* q = p; *q; ++q)
        if (*q < '0' || *q > '9' || q - p > 8)
            return false;
    out = VelkorEngine::AtoI(text);
    return true;
}

// Any other letter gives 0: a cell without pictures, which play cannot enter.
int32_t ColourOf(char letter)
{
    switch (letter) {
    case 'r': return 1;
    case 'g': return 2;
    case 'b': return 3;
    default: return 0;
    }
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

} // namespace

// A step spans four characters: column digit, one ignored, row digit, one ignored. "1 3 2 4" gives
// (1, 3) and (2, 4), while "1 3 2" gives nothing because the second pair lacks its row.
std::optional<std::vector<std::array<int32_t, 2>>> ParseSolution(const std::string& path)
{
    std::vector<std::array<int32_t, 2>> steps;
    for (std::size_t i = 0; i < path.size(); i += 4) {
        if (i + 2 >= path.size())
            return std::nullopt;
        const int32_t col = path[i] - '0';
        const int32_t row = path[i + 2] - '0';
        // Subtracting '0' sends every non-digit below 0 or above 9, so this one test refuses those
        // as well.
        if (!PlatformSwitcherModel::Inside(col, row))
            return std::nullopt;
        steps.push_back({col, row});
    }
    return steps;
}

Config ReadConfig(const GameTools::XMLNode<char>* root, const std::wstring& file)
{
    if (!root)
        Bad(file, L"no root element");
    Config config;
    GameTools::XMLNode<char>::ReadStringAttribute(root, "field", config.field);
    if (config.field.size() != std::size_t(kCellCount))
        Bad(file, L"\"field\" has " + std::to_wstring(config.field.size()) + L" letters, " +
                      std::to_wstring(kCellCount) + L" needed");
    if (!ReadInt(root->GetAttribute("red"), config.red) || !ReadInt(root->GetAttribute("green"), config.green) ||
        !ReadInt(root->GetAttribute("blue"), config.blue))
        Bad(file, L"\"red\", \"green\" and \"blue\" must be numbers");
    GameTools::XMLNode<char>::ReadStringAttribute(root, "path", config.path);
    const auto steps = ParseSolution(config.path);
    if (!steps)
        Bad(file, L"\"path\" is not a list of column and row digits inside the grid");
    // The index is in range because the field's length was checked first and ParseSolution kept
    // each step inside the grid.
    for (const auto& step : *steps)
        if (ColourOf(config.field[std::size_t(step[1] * kColumns + step[0])]) == 0)
            Bad(file, L"\"path\" names a cell without colour");
    return config;
}

PlatformSwitcherModel::PlatformSwitcherModel(const Config& config, float width, float height,
                                             std::array<Vec2, 4> offsets)
    : initialRed(config.red), initialGreen(config.green), initialBlue(config.blue), solution(config.path),
      labelOffsets(offsets)
{
    // Rows start at x 23 and 0 in turn, each 47 lower in y. The wrap depends on the width, yet
    // At() counts eight cells to a row, so the two agree only for a width from 345 up to but not
    // including 368: the eighth cell of an even row starts at 345, and after eight cells an odd
    // row reaches 368.
    float x = 23.0f, y = height - 64.0f, o = 0.0f;
    for (std::size_t i = 0; i < config.field.size() && i < cells.size(); ++i) {
        Cell& cell = cells[i];
        cell.colour = ColourOf(config.field[i]);
        cell.hasSprites = cell.colour != 0;
        cell.position = {x, y};
        x += kCellSize;
        if (x > width) {
            x = o;
            o = o < 1.0f ? 23.0f : 0.0f;
            y -= 47.0f;
        }
    }
    counters = {0, initialRed, initialGreen, initialBlue};
    // The start cell is entered from itself.
    curCol = kStartCol;
    curRow = kStartRow;
    // Records (0, 3) as the start cell's own predecessor, which marks it as taken, and spends one
    // of its colour. A ZeroCounter sound this may raise is dropped below.
    Enter(kStartCol, kStartRow);
    state = 1;
    pendingSounds.clear();
}

bool PlatformSwitcherModel::Neighbour(int slot, int32_t& col, int32_t& row) const
{
    const auto& table = (curRow % 2 == 0) ? kEvenRows : kOddRows;
    col = curCol + table[slot][0];
    row = curRow + table[slot][1];
    return Inside(col, row);
}

void PlatformSwitcherModel::Toggle(Cell& cell)
{
    // The two pictures exchange roles: the one now shown is fully visible.
    std::swap(cell.normalAlpha, cell.pressedAlpha);
    cell.normalAlpha = 1.0f;
    cell.pressedAlpha = 0.0f;
    // A second call turns the flag back, so callers that need a definite state test or set
    // `pressed` first.
    cell.pressed = !cell.pressed;
}

void PlatformSwitcherModel::UpdateLabels()
{
    labels = counters;
}

void PlatformSwitcherModel::Enter(int32_t col, int32_t row)
{
    Cell& cell = At(col, row);
    cell.fromCol = curCol;
    cell.fromRow = curRow;
    curCol = col;
    curRow = row;
    Toggle(cell);
    // Counter 0 serves cells without colour. It is set to 0 and never raised, so such cells always
    // fail Play's test for at least 1.
    if (--counters[std::size_t(cell.colour)] == 0)
        pendingSounds.push_back(Sound::ZeroCounter);
    UpdateLabels();
}

void PlatformSwitcherModel::HoverLook(Cell& cell, bool hovered, bool held, float dt)
{
    if (!cell.hasSprites)
        return;
    // A full fade takes 0.2 seconds: with dt 0.1 a hovered cell goes from 0 to 0.5, then to 1.
    cell.highlightAlpha = Clamp01(cell.highlightAlpha + (hovered ? 5.0f : -5.0f) * dt);
    cell.pressedAlpha = Clamp01(cell.pressedAlpha + (hovered && held ? 5.0f : -5.0f) * dt);
}

void PlatformSwitcherModel::FadeUnlit(float dt)
{
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (!lit[i])
            HoverLook(cells[i], false, false, dt);
}

void PlatformSwitcherModel::AddSegment(const Cell& from, const Cell& to, Vec2 offset)
{
    Segment s{from.position.x + offset.x, from.position.y + offset.y, to.position.x + offset.x,
              to.position.y + offset.y};
    // Keeps x0 at or below x1 by swapping whole end points. A step from (1, 2) at x 69 to (1, 3)
    // at x 46, with offset 20, is stored as 66 to 89.
    if (s.x1 < s.x0) {
        std::swap(s.x0, s.x1);
        std::swap(s.y0, s.y1);
    }
    lines.push_back(s);
}

// Labels keep their old values here; the Enter that follows refreshes them.
void PlatformSwitcherModel::ResetBoard()
{
    lines.clear();
    for (Cell& cell : cells) {
        if (cell.pressed)
            Toggle(cell);
        cell.fromCol = cell.fromRow = 0;
    }
    counters = {0, initialRed, initialGreen, initialBlue};
    curCol = kStartCol;
    curRow = kStartRow;
}

FrameOutput PlatformSwitcherModel::Frame(const FrameInput& in)
{
    FrameOutput out;
    lit.fill(false);
    switch (state) {
    case 1:
        Play(in);
        break;
    case 3:
        ReplayStep();
        break;
    case 5:
        // With dt 0.05 the pause ends on its third frame, at 0.15, and the next step is laid on
        // the frame after that.
        timer += in.dt;
        if (timer >= kReplayPause)
            state = 3;
        break;
    default:
        break;
    }
    // Only the line's end and the cells it may enter follow the pointer: a
    // cell left behind, out of reach, or on a line no longer played (the
    // replay, the solved line) loses what the pointer lit on it, so that
    // the board shows as it does reopened.
    FadeUnlit(in.dt);
    // Stays true on each later frame while the state is solved, not just on the first.
    out.solvedNow = Solved();
    out.sounds = std::move(pendingSounds);
    pendingSounds.clear();
    return out;
}

void PlatformSwitcherModel::Play(const FrameInput& in)
{
    Cell& current = cells[std::size_t(CurrentIndex())];
    HoverLook(current, in.hovered[std::size_t(CurrentIndex())], in.held, in.dt);
    lit[std::size_t(CurrentIndex())] = true;
    const bool atStart = curCol == kStartCol && curRow == kStartRow;
    if (in.pressed && current.hasSprites && in.hovered[std::size_t(CurrentIndex())] && !atStart) {
        pendingSounds.push_back(Sound::ButtonClick);
        if (++counters[std::size_t(current.colour)] == 0)
            pendingSounds.push_back(Sound::ZeroCounter);
        Toggle(current);
        // The predecessor has to be read before it is cleared. Clearing it frees the cell to be
        // entered again.
        curCol = current.fromCol;
        curRow = current.fromRow;
        current.fromCol = current.fromRow = 0;
        UpdateLabels();
        tail.reset();
        // A loaded state brings its segments separately from its cells, so the list may be empty
        // while the line still has steps.
        if (!lines.empty())
            lines.pop_back();
    } else {
        for (int slot = 0; slot < 6; ++slot) {
            int32_t col = 0, row = 0;
            if (!Neighbour(slot, col, row))
                continue;
            Cell& next = At(col, row);
            // Skips cells already on the line and cells whose colour is used up.
            if (next.fromCol != 0 || next.fromRow != 0 || counters[std::size_t(next.colour)] < 1)
                continue;
            const bool hovered = in.hovered[std::size_t(row * kColumns + col)];
            HoverLook(next, hovered, in.held, in.dt);
            lit[std::size_t(row * kColumns + col)] = true;
            if (in.pressed && next.hasSprites && hovered) {
                pendingSounds.push_back(Sound::ButtonClick);
                AddSegment(current, next, {20.0f, 26.0f});
                // clang-format off
                tail = Tail{next.colour, {next.position.x + labelOffsets[std::size_t(next.colour)].x,
                                          next.position.y + labelOffsets[std::size_t(next.colour)].y}};
                // clang-format on
                Enter(col, row);
                // Enter has moved the line's end, so further slots would be counted from the new
                // cell. This also limits play to one step a frame.
                break;
            }
        }
    }
    // The tail flies towards its label.
    if (tail) {
        // The position is relative to the label, so flying there means heading for (0, 0). From
        // (-30, -40) the length is 50 and the direction (-0.6, -0.8); dt 0.05 covers 20 units and
        // gives (-18, -24). The flight ends once y rises above 0. The length test avoids dividing
        // by zero.
        Vec2& p = tail->position;
        const float length = std::sqrt(p.x * p.x + p.y * p.y);
        Vec2 direction = p;
        if (length >= 0.0001f)
            direction = {p.x / length, p.y / length};
        p.x -= direction.x * kTailSpeed * in.dt;
        p.y -= direction.y * kTailSpeed * in.dt;
        if (p.y > 0.0f)
            tail.reset();
    }
    if (curCol == kEndCol && curRow == kEndRow) {
        if (counters[1] == 0 && counters[2] == 0 && counters[3] == 0) {
            pendingSounds.push_back(Sound::Complete);
            // The flying copy of the end cell moves only while the line is
            // played: it goes with the solve, as it does with a skip,
            // rather than stand frozen over the board.
            tail.reset();
            state = 4;
            return;
        }
        tail.reset();
        pendingSounds.push_back(Sound::ResetLine);
        ResetBoard();
        // The click that got here lit the end cell, and ResetBoard leaves highlights alone, so its
        // look is cleared at once.
        Cell& end = At(kEndCol, kEndRow);
        if (end.hasSprites) {
            end.highlightAlpha = end.pressedAlpha = 0.0f;
            end.normalAlpha = 1.0f;
        }
        Cell& start = At(kStartCol, kStartRow);
        Enter(kStartCol, kStartRow);
        if (!start.pressed)
            Toggle(start);
    }
}

void PlatformSwitcherModel::ReplayStep()
{
    // A solution cut short or naming a cell outside the grid ends the replay.
    const std::size_t i = std::size_t(std::max(replayIndex, 0));
    // Running past the last pair is also the normal finish: for "1 3 2 4" the index goes 0, 4, 8,
    // and 8 is beyond the seven characters.
    if (replayIndex < 0 || i >= solution.size() || i + 2 >= solution.size()) {
        state = 4;
        return;
    }
    const int32_t col = solution[i] - '0';
    const int32_t row = solution[i + 2] - '0';
    replayIndex += 4;
    if (!Inside(col, row)) {
        state = 4;
        return;
    }
    Cell& cell = At(col, row);
    Toggle(cell);
    pendingSounds.push_back(Sound::ButtonClick);
    AddSegment(cells[std::size_t(CurrentIndex())], cell, {18.0f, 28.0f});
    // The cell joins the line and uses up its colour as a step of play
    // does, so that the state saved after the replay holds the line and
    // the counters the labels show.
    cell.fromCol = curCol;
    cell.fromRow = curRow;
    curCol = col;
    curRow = row;
    if (cell.colour != 0) {
        counters[std::size_t(cell.colour)] -= 1;
        labels[std::size_t(cell.colour)] -= 1;
    }
    state = 5;
    timer = 0.0f;
}

// ResetBoard must come before Enter, so that the start cell is entered from itself with full
// counters. The stored steps are then laid on from there.
void PlatformSwitcherModel::StartReplay()
{
    timer = 0.0f;
    state = 3;
    ResetBoard();
    Enter(kStartCol, kStartRow);
    replayIndex = 0;
    tail.reset();
}

// The pressed flags are not saved; they are derived again from the predecessors, so the cells must
// be filled in before this runs.
void PlatformSwitcherModel::RebuildAfterLoad()
{
    for (Cell& cell : cells) {
        cell.pressed = false;
        if (cell.fromCol != 0 || cell.fromRow != 0)
            Toggle(cell);
        if (cell.hasSprites) {
            cell.highlightAlpha = cell.pressedAlpha = 0.0f;
            cell.normalAlpha = 1.0f;
        }
    }
    // Puts the start cell on the line even if its loaded predecessor is (0, 0).
    Cell& start = At(kStartCol, kStartRow);
    if (!start.pressed)
        Toggle(start);
    UpdateLabels();
    tail.reset();
}

// The order of the fields is the format: ReadSwitcherState must read them in the same sequence.
void WriteSwitcherState(MiniGameCommon::StateWriter& writer, const PlatformSwitcherModel& model)
{
    writer.WriteInt32(model.state);
    writer.WriteIntPair({model.curCol, model.curRow});
    writer.WriteInt32(model.replayIndex);
    for (int c = 1; c <= 3; ++c)
        writer.WriteInt32(model.counters[std::size_t(c)]);
    for (const Cell& cell : model.cells)
        writer.WriteIntPair({cell.fromCol, cell.fromRow});
    writer.WriteInt32(int32_t(model.lines.size()));
    for (const Segment& s : model.lines) {
        writer.WriteFloatPair({s.x0, s.y0});
        writer.WriteFloatPair({s.x1, s.y1});
    }
}

void ReadSwitcherState(MiniGameCommon::StateReader& reader, PlatformSwitcherModel& model)
{
    using MiniGameCommon::StateReadError;
    const int32_t state = reader.ReadInt32();
    const auto cur = reader.ReadIntPair();
    const int32_t replayIndex = reader.ReadInt32();
    std::array<int32_t, 3> counters{};
    for (int32_t& c : counters)
        c = reader.ReadInt32();
    std::array<MiniGameCommon::IntPair, kCellCount> from{};
    for (auto& f : from) {
        // A step back makes this pair the line's end, which indexes the cell array, so it must lie
        // inside the grid. Free cells pass as (0, 0).
        f = reader.ReadIntPair();
        if (!PlatformSwitcherModel::Inside(f.x, f.y))
            throw StateReadError();
    }
    std::vector<Segment> lines(reader.ReadCount(16));
    for (Segment& s : lines) {
        const auto a = reader.ReadFloatPair();
        const auto b = reader.ReadFloatPair();
        s = {a.x, a.y, b.x, b.y};
        if (!std::isfinite(s.x0) || !std::isfinite(s.y0) || !std::isfinite(s.x1) || !std::isfinite(s.y1))
            throw StateReadError();
    }
    if (!PlatformSwitcherModel::Inside(cur.x, cur.y) || replayIndex < 0)
        throw StateReadError();
    // The model is changed only from here on, after all reads and checks, so a refused state
    // leaves it untouched.
    model.state = state;
    model.curCol = cur.x;
    model.curRow = cur.y;
    model.replayIndex = replayIndex;
    model.counters = {0, counters[0], counters[1], counters[2]};
    for (std::size_t i = 0; i < from.size(); ++i) {
        model.cells[i].fromCol = from[i].x;
        model.cells[i].fromRow = from[i].y;
    }
    model.lines = std::move(lines);
    model.RebuildAfterLoad();
}

} // namespace TheGame::PlatformSwitcher
