/*
 * Reads the board and keeps the rules of the chips: turning, fading, and the flow that runs along
 * their lines from the start chip. The file counts chips and contact points from 1; they are
 * stored from 0, except that a neighbour stays 1-based in the configuration, with 0 for none,
 * until the model's constructor converts it. A chip's `rotation` is the side it rests on or is
 * turning to, while `angle` is what is drawn and catches up in Update. CheckConnections uses
 * `rotation` alone and must run again after rotations change, because the lit flags are not
 * updated by themselves.
 */
#include "game/minigames/tree_trunk/TreeTrunkModel.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"

#include <algorithm>
#include <sstream>

namespace TheGame::TreeTrunk {

namespace {

using Node = GameTools::XMLNode<char>;

// Splits at white space, under the classic locale so that the program's global locale has no say
// in it. Null text gives an empty list, which the callers judge by its size or accept.
std::vector<long> Numbers(const char* text)
{
    std::vector<long> numbers;
    if (!text)
        return numbers;
    std::istringstream stream{std::string(text)};
    stream.imbue(std::locale::classic());
    std::string token;
    while (stream >> token)
        numbers.push_back(VelkorEngine::AtoI(token));
    return numbers;
}

// Does not return, so callers may use the value they have just checked without a further branch.
[[noreturn]] void Fail(const std::wstring& fileName, const std::wstring& what)
{
    VelkorEngine::RaiseFatal(L"Tree trunk configuration '" + fileName + L"': " + what);
}

const Node& Section(const Node& root, const char* name, const std::wstring& fileName)
{
    const Node* node = root.GetChild(name);
    if (!node)
        Fail(fileName, L"no element '" + VelkorEngine::CStrToWide(name) + L"'!");
    return *node;
}

// A missing attribute counts as 0 and so fails the same range test as a wrong number. The result
// is an index from 0.
int ChipNumber(const Node& node, std::size_t count, const std::wstring& fileName)
{
    const char* value = node.GetAttribute("cell");
    long number = value ? VelkorEngine::AtoI(value) : 0;
    if (number < 1 || std::size_t(number) > count)
        Fail(fileName, L"'" + VelkorEngine::CStrToWide(node.GetName()) + L"' names chip " + std::to_wstring(number) +
                           L" of " + std::to_wstring(count) + L"!");
    return int(number - 1);
}

// An element without numbers gives an empty list and no error. With no start points no line is
// ever lit, and with no finish points the board can never be solved.
std::vector<int> Points(const Node& node, const std::wstring& fileName)
{
    std::vector<int> points;
    for (long value : Numbers(node.GetText())) {
        if (value < 1 || value > kPoints)
            Fail(fileName, L"'" + VelkorEngine::CStrToWide(node.GetName()) + L"' has contact point " +
                               std::to_wstring(value) + L" outside 1 to 12!");
        points.push_back(int(value - 1));
    }
    return points;
}

float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

} // namespace

// Each side has two contact points, so one step of rotation moves a point on by two: chip point 11
// at rotation 1 lies at board point 13 % 12 = 1.
int ChipToBoard(int point, int rotation)
{
    return (point + 2 * rotation) % kPoints;
}

// The inverse of ChipToBoard. kPoints is added first because % keeps a negative sign: board point
// 1 at rotation 1 gives (1 - 2 + 12) % 12 = 11.
int BoardToChip(int point, int rotation)
{
    return (point - 2 * rotation + kPoints) % kPoints;
}

// The point of the neighbouring chip that touches board point q. It lies on the opposite side with
// the two points of the side swapped: 0 meets 7, 1 meets 6, 4 meets 11. Applied twice it gives q
// back.
int MirrorPoint(int q)
{
    if (q < 6)
        return q % 2 == 0 ? q + 7 : q + 5;
    return q % 2 == 0 ? q - 5 : q - 7;
}

// The order of the children of 'cells' numbers the chips, and the map rows, the start and the
// finish refer to those numbers. Everything is range-checked here, so the model can use the values
// as indices.
BoardConfig ReadBoard(const Node& root, const std::wstring& fileName)
{
    BoardConfig board;
    const Node& cells = Section(root, "cells", fileName);
    for (const Node* cell : cells.GetChildren()) {
        CellConfig config;
        config.layer = cell->GetName();
        const char* side = cell->GetAttribute("side");
        long rotation = side ? VelkorEngine::AtoI(side) : 0;
        if (rotation < 0 || rotation >= kSides)
            Fail(fileName, L"chip '" + VelkorEngine::ToWide(config.layer) + L"' has side " + std::to_wstring(rotation) +
                               L" outside 0 to 5!");
        config.side = int(rotation);
        std::size_t k = 0;
        for (const Node* line : cell->GetChildren()) {
            // Further lines are ignored; a chip with fewer keeps the default for the rest.
            if (k == kLinesPerChip)
                break;
            std::vector<long> ends = Numbers(line->GetText());
            if (ends.size() < 2 || ends[0] < 1 || ends[0] > kPoints || ends[1] < 1 || ends[1] > kPoints)
                Fail(fileName, L"line " + std::to_wstring(k + 1) + L" of chip '" + VelkorEngine::ToWide(config.layer) +
                                   L"' does not join two contact points from 1 to 12!");
            config.lines[k] = LineConfig{int(ends[0] - 1), int(ends[1] - 1)};
            ++k;
        }
        board.cells.push_back(config);
    }
    const std::size_t count = board.cells.size();
    // CheckConnections reads the start and finish chips without a test, so a board needs at least
    // one chip.
    if (count == 0)
        Fail(fileName, L"the board has no chips!");

    const Node& map = Section(root, "map", fileName);
    if (map.GetChildCount() < count)
        Fail(fileName, L"'map' has " + std::to_wstring(map.GetChildCount()) + L" rows for " + std::to_wstring(count) +
                           L" chips!");
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<long> row = Numbers(map.GetChildAt(i)->GetText());
        if (row.size() < std::size_t(kSides))
            Fail(fileName, L"map row " + std::to_wstring(i + 1) + L" has fewer than six neighbours!");
        // Column s is the neighbour across board side s, the side that holds points 2s and 2s + 1.
        // The sides belong to the board and do not turn with the chip.
        for (int s = 0; s < kSides; ++s) {
            if (row[s] < 0 || std::size_t(row[s]) > count)
                Fail(fileName, L"map row " + std::to_wstring(i + 1) + L" names chip " + std::to_wstring(row[s]) +
                                   L" of " + std::to_wstring(count) + L"!");
            board.cells[i].neighbours[s] = int(row[s]);
        }
    }

    const Node& start = Section(root, "start", fileName);
    board.startCell = ChipNumber(start, count, fileName);
    board.startPoints = Points(start, fileName);
    const Node& finish = Section(root, "finish", fileName);
    board.finishCell = ChipNumber(finish, count, fileName);
    board.finishPoints = Points(finish, fileName);
    return board;
}

bool CellModel::HasLitLine() const
{
    for (const LineModel& line : lines)
        if (line.lit)
            return true;
    return false;
}

// Chips begin at rest on their configured side, which is also kept as the target of a soft reset.
TreeTrunkModel::TreeTrunkModel(const BoardConfig& board)
    : startCell(board.startCell), startPoints(board.startPoints), finishCell(board.finishCell),
      finishPoints(board.finishPoints)
{
    const int count = int(board.cells.size());
    for (const CellConfig& config : board.cells) {
        CellModel cell;
        for (int k = 0; k < kLinesPerChip; ++k) {
            cell.lines[k].a = config.lines[k].a;
            cell.lines[k].b = config.lines[k].b;
        }
        for (int s = 0; s < kSides; ++s) {
            int number = config.neighbours[s];
            cell.neighbours[s] = number >= 1 && number <= count ? number - 1 : -1;
        }
        cell.startRotation = config.side;
        cell.rotation = config.side;
        cell.angle = 60.0f * float(config.side);
        cells.push_back(cell);
    }
    if (startCell < 0 || startCell >= count)
        startCell = 0;
    if (finishCell < 0 || finishCell >= count)
        finishCell = 0;
}

bool TreeTrunkModel::AnyTurning() const
{
    for (const CellModel& cell : cells)
        if (cell.turning)
            return true;
    return false;
}

// Goes by the lit flags of the last CheckConnections, so that must have run for the present
// rotations.
void TreeTrunkModel::ShowLinesAtOnce()
{
    for (CellModel& cell : cells) {
        cell.glowAlpha = 0.0f;
        cell.liteAlpha = 0.0f;
        for (LineModel& line : cell.lines)
            line.alpha = line.lit ? 1.0f : 0.0f;
    }
}

// Starts from the angle now drawn, so a chip caught in mid-turn does not jump. The caller sets
// `rotation` itself.
void TreeTrunkModel::StartTurn(CellModel& cell, float target)
{
    cell.t = 0.0f;
    cell.startAngle = cell.angle;
    cell.targetAngle = target;
    cell.turning = true;
}

// Chips turn independently, and a click on one that is turning or locked is ignored. Input missing
// for a chip counts as no hover and no click.
FrameOutput TreeTrunkModel::Update(float dt, const std::vector<CellInput>& input)
{
    FrameOutput out;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        CellModel& cell = cells[i];
        const CellInput in = i < input.size() ? input[i] : CellInput{};
        if (!cell.turning && !cell.locked && in.hovered && in.pressed) {
            cell.liteAlpha = 1.0f;
            cell.t = 0.0f;
            // The start is taken from the rotation, since after a turn from side 5 the angle rests
            // at 360 while the rotation is 0. The target uses rotation + 1 before the wrap, so
            // that turn runs forward from 300 to 360 instead of back to 0.
            cell.startAngle = 60.0f * float(cell.rotation);
            cell.targetAngle = 60.0f * float(cell.rotation + 1);
            cell.rotation = (cell.rotation + 1) % kSides;
            cell.turning = true;
        }
        const float step = kFadeRate * dt;
        cell.glowAlpha = Clamp01(cell.glowAlpha + (in.hovered && !cell.locked ? step : -step));
        cell.liteAlpha = Clamp01(cell.liteAlpha - step);
        for (LineModel& line : cell.lines)
            line.alpha = Clamp01(line.alpha + (line.lit ? step : -step));
        if (cell.turning && cell.t < 0.9999f) {
            cell.t = Clamp01(cell.t + kTurnRate * dt);
            // Snaps to exactly 1, so the chip comes to rest on the target angle with no rounding
            // left over.
            if (cell.t > 0.9999f) {
                cell.t = 1.0f;
                cell.turning = false;
            }
            cell.angle = (1.0f - cell.t) * cell.startAngle + cell.t * cell.targetAngle;
        }
    }
    // Compares with the previous update, so overlapping turns share one sound and one check at
    // each end. The check at the start darkens the lines that were fed through the turning chip;
    // the one at the end can solve the board.
    const bool turningNow = AnyTurning();
    if (turningNow && !turningSeen) {
        out.rotateSound = true;
        turningSeen = true;
        CheckConnections(out);
    } else if (!turningNow && turningSeen) {
        turningSeen = false;
        CheckConnections(out);
    }
    return out;
}

// Follows the flow from chip to chip with a stack. Example at rotation 1: entering at board point
// 7 is chip point 5; a line from 5 to 2 leaves at board point 4, on side 4 / 2 = 2, and enters
// that neighbour at point 11.
void TreeTrunkModel::CheckConnections(FrameOutput& out)
{
    out.checked = true;
    for (CellModel& cell : cells)
        for (LineModel& line : cell.lines)
            line.lit = false;

    // Entries still to follow: a chip and the board point the flow enters at.
    std::vector<std::pair<int, int>> pending;
    for (int point : startPoints)
        pending.emplace_back(startCell, point);
    while (!pending.empty()) {
        auto [index, q] = pending.back();
        pending.pop_back();
        CellModel& cell = cells[std::size_t(index)];
        // A turning chip touches none of its neighbours, so the flow stops at it.
        if (cell.turning)
            continue;
        const int p = BoardToChip(q, cell.rotation);
        for (LineModel& line : cell.lines) {
            // Skipping lit lines also ends the search on a ring of chips, because each line is
            // followed only once. Several lines may share a point, and then the flow branches.
            if (line.a < 0 || (line.a != p && line.b != p) || line.lit)
                continue;
            line.lit = true;
            const int other = line.a == p ? line.b : line.a;
            const int leave = ChipToBoard(other, cell.rotation);
            const int neighbour = cell.neighbours[std::size_t(leave / 2)];
            if (neighbour >= 0)
                pending.emplace_back(neighbour, MirrorPoint(leave));
        }
    }

    const CellModel& finish = cells[std::size_t(finishCell)];
    // Reaching the finish is not enough: each chip must lie still and have at least one lit line.
    bool everyChipLit = true;
    for (const CellModel& cell : cells)
        everyChipLit = everyChipLit && !cell.turning && cell.HasLitLine();
    for (int point : finishPoints) {
        if (finish.turning)
            continue;
        bool reached = false;
        for (const LineModel& line : finish.lines)
            reached = reached || (line.lit && (line.a == point || line.b == point));
        if (reached && everyChipLit) {
            out.completeSolved = true;
            break;
        }
    }
}

// The target is 360 and not 0, so the chips turn forward: one at 120 goes on through 240 degrees
// more. The rotation is 0 at once, so a save during the turn already holds the end position.
// Locking keeps clicks from starting another turn.
void TreeTrunkModel::TurnAllHome()
{
    for (CellModel& cell : cells) {
        StartTurn(cell, 360.0f);
        cell.rotation = 0;
        cell.locked = true;
    }
}

// Turns straight to the starting angle, backwards if need be: from 240 to 60, for example. A chip
// already there also counts as turning for the length of a turn.
void TreeTrunkModel::SoftReset()
{
    for (CellModel& cell : cells) {
        StartTurn(cell, 60.0f * float(cell.startRotation));
        cell.rotation = cell.startRotation;
    }
}

// A chip in mid-turn is saved with the side it is turning to.
std::vector<int32_t> TreeTrunkModel::Save() const
{
    std::vector<int32_t> rotations;
    for (const CellModel& cell : cells)
        rotations.push_back(cell.rotation);
    return rotations;
}

// All values are checked before the first is written, so a refused load leaves the board
// unchanged. Turns are cut short and the angles set at once; the lit flags stay old until the
// caller runs CheckConnections.
bool TreeTrunkModel::Load(const std::vector<int32_t>& rotations)
{
    if (rotations.size() != cells.size())
        return false;
    for (int32_t r : rotations)
        if (r < 0 || r >= kSides)
            return false;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        CellModel& cell = cells[i];
        cell.rotation = rotations[i];
        cell.angle = 60.0f * float(cell.rotation);
        cell.turning = false;
        cell.t = 0.0f;
    }
    return true;
}

} // namespace TheGame::TreeTrunk
