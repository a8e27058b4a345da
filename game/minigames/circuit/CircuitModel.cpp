/*
 * Runs the rules and timing of the circuit puzzle. Refresh takes one frame of input and moves the
 * phase on; lamps, cells, cursor and sounds are left in public fields to be shown. Lamps,
 * junctions and cells are tied together by index arithmetic. Switch keeps the cell counts in step
 * with the lit lamps, so a direct write to lit is right just where the counts must stay. Lighting
 * a lamp starts LoopTest, and LoadLevel rebuilds the cells and their links to the lamps for a
 * level.
 */
#include "game/minigames/circuit/CircuitModel.h"

#include <algorithm>

namespace TheGame::CircuitMinigame {

const char* const kDataFile = "data\\mini_games\\second_floor\\field.xml";
const char* const kMaterialPrefix = "the_second_floor_of_the_university_sub_minigame/";
const char* const kSoundLamp = "sounds/mini_games/second_floor_minigame/lamp";
const char* const kSoundContour = "sounds/mini_games/second_floor_minigame/contour";
const char* const kSoundComplete = "sounds/mini_games/second_floor_minigame/complete";
const char* const kCompleteVariable = "complete_second_floor_minigame";

// Lamps are numbered in bands of eleven: five horizontal ones along a line of junctions, then six
// vertical ones between that line and the next. The last line has no vertical ones, which gives 5
// * 11 + 5 = 60.
bool IsHorizontal(int lamp)
{
    return lamp % 11 < 5;
}

VelkorEngine::Vector2 LampPosition(int lamp)
{
    const int i = lamp / 11;
    const int rest = lamp % 11;
    if (rest < 5)
        return {432.0f + 69.0f * float(rest), 221.0f + 79.0f * float(i)};
    // Vertical lamps of band i + 1 follow the horizontal ones of line i.
    return {428.0f + 69.0f * float(rest - 5), 150.0f + 79.0f * float(i + 1)};
}

VelkorEngine::Vector2 LampSize(int lamp)
{
    return IsHorizontal(lamp) ? VelkorEngine::Vector2{128.0f, 32.0f} : VelkorEngine::Vector2{32.0f, 128.0f};
}

// The two junctions a lamp joins, numbered six to a line. Lamp 18 has i = 1 and rest = 7, so c = 2
// and it joins junctions 8 and 14.
std::array<int, 2> LampEnds(int lamp)
{
    const int i = lamp / 11;
    const int rest = lamp % 11;
    if (rest < 5)
        return {6 * i + rest, 6 * i + rest + 1};
    const int c = rest - 5;
    return {6 * i + c, 6 * (i + 1) + c};
}

VelkorEngine::Vector2 CellPosition(int column, int row)
{
    return {449.0f + 69.0f * float(column), 245.0f + 79.0f * float(row)};
}

// Horizontal, two vertical, horizontal. Cell (4, 4) has lamps 48, 53, 54 and 59; a row of 5 would
// already run past the last lamp.
std::array<int, 4> CellLamps(int column, int row)
{
    return {11 * row + column, 11 * row + 5 + column, 11 * row + 6 + column, 11 * row + 11 + column};
}

// y runs against the order of the bands: (1, 5) is lamp 0 and (5, 0) is lamp 59.
int HorizontalLampIndex(int x, int y)
{
    if (x < 1 || x > 5 || y < 0 || y > 5)
        return -1;
    return 11 * (5 - y) + x - 1;
}

int VerticalLampIndex(int x, int y)
{
    if (x < 1 || x > 6 || y < 1 || y > 5)
        return -1;
    // This is band 5 - y plus the five horizontal lamps before it: (1, 5) gives lamp 5 and (6, 1)
    // gives lamp 54.
    return 11 * (6 - y) - 6 + x - 1;
}

// The zone is a strip inside the lamp's picture, borders excluded. Strips can still overlap at a
// corner: a pointer at (450, 247.5) hits both lamp 0 and lamp 5, so Refresh has to limit a press
// to one lamp.
bool HitsLamp(int lamp, VelkorEngine::Vector2 pointer)
{
    const VelkorEngine::Vector2 at = LampPosition(lamp);
    const float dx = pointer.x - at.x;
    const float dy = pointer.y - at.y;
    if (!IsHorizontal(lamp))
        return dx > 5.0f && dx < 27.0f && dy > 18.0f && dy < 77.0f;
    return dy > 5.0f && dy < 27.0f && dx > 14.0f && dx < 69.0f;
}

std::string NumberMaterial(int32_t remaining)
{
    if (remaining > 0)
        return std::string(kMaterialPrefix) + "red_" + std::to_string(remaining);
    if (remaining == 0)
        return std::string(kMaterialPrefix) + "green_0";
    // A negative count means more lit lamps around the cell than its number. It shows a red 0,
    // distinct from the green one of an exact count.
    return std::string(kMaterialPrefix) + "red_" + "0";
}

CircuitModel::CircuitModel(LevelSet levelData) : data(std::move(levelData))
{
    // These lists depend on the grid alone, so they are built once and LoadLevel leaves them as
    // they are.
    for (int lamp = 0; lamp < kLampCount; ++lamp)
        for (int end : LampEnds(lamp))
            nodes[size_t(end)].lamps.push_back(lamp);
    LoadLevel();
    phase = NumbersAppear;
}

void CircuitModel::SetRemaining(NumberCell& cell, int32_t remaining)
{
    cell.remaining = remaining;
    cell.material = NumberMaterial(remaining);
}

void CircuitModel::Switch(int index, bool on)
{
    Lamp& lamp = lamps[size_t(index)];
    // Without this return, a lamp already in the wanted state would change its cells' counts a
    // second time.
    if (lamp.lit == on)
        return;
    if (!on)
        lamp.lightAlpha = 1.0f;
    for (int side : lamp.sides)
        if (side >= 0)
            SetRemaining(cells[size_t(side)], cells[size_t(side)].remaining + (on ? -1 : 1));
    lamp.lit = on;
}

void CircuitModel::LoadLevel()
{
    // This must come before the links and cells are cleared, because Switch reaches the cells
    // through sides.
    for (int lamp = 0; lamp < kLampCount; ++lamp)
        Switch(lamp, false);
    for (Lamp& lamp : lamps) {
        lamp.sides = {-1, -1};
        lamp.solutionOrder = 0;
    }
    cells.clear();
    ++levelLoads;
    // Testing level < 1 first keeps a negative number out of the unsigned comparison. Level 0
    // stands for no level left; Refresh looks for it after a solved level.
    if (level < 1 || size_t(level) > data.childCount) {
        level = 0;
        return;
    }
    const auto found = std::find_if(data.levels.begin(), data.levels.end(),
                                    [this](const LevelData& l) { return l.level == level; });
    if (found == data.levels.end())
        return;
    for (const CellData& cellData : found->cells) {
        NumberCell cell;
        cell.remaining = cellData.number;
        cell.material = std::string(kMaterialPrefix) + "red_" + std::to_string(cellData.number);
        cell.position = CellPosition(cellData.column, cellData.row);
        cells.push_back(cell);
        const int id = int(cells.size()) - 1;
        for (int lamp : CellLamps(cellData.column, cellData.row)) {
            auto& sides = lamps[size_t(lamp)].sides;
            // A lamp between two cells fills both slots. If cells (1, 0) and (1, 1) come first in
            // a level, lamp 12 gets sides 0 and 1, and switching it changes both counts.
            if (sides[0] < 0)
                sides[0] = id;
            else if (sides[1] < 0)
                sides[1] = id;
        }
    }
    int32_t order = 1;
    for (int32_t lamp : found->solution)
        lamps[size_t(lamp)].solutionOrder = order++;
}

void CircuitModel::LightFade(int index, float dt)
{
    Lamp& lamp = lamps[size_t(index)];
    lamp.lightAlpha = std::clamp(lamp.lightAlpha + (lamp.lit ? 1.0f : -1.0f) * kLightFadeRate * dt, 0.0f, 1.0f);
}

void CircuitModel::SetNumberAlpha(float alpha)
{
    for (NumberCell& cell : cells)
        cell.alpha = std::clamp(alpha, 0.0f, 1.0f);
}

// Follows lit lamps depth first with its own stack. A junction is visited while it lies on the
// current path, and its cursor remembers the lamps already tried, so a return to it goes on with
// the next one. False means either no loop or a loop that leaves some count wrong.
bool CircuitModel::LoopTest(int start)
{
    for (Node& node : nodes) {
        node.visited = false;
        node.cursor = 0;
    }
    std::vector<int> stack{start};
    nodes[size_t(start)].visited = true;
    int previous = start;
    bool loop = false;
    while (!stack.empty()) {
        Node& top = nodes[size_t(stack.back())];
        int next = -1;
        while (top.cursor < top.lamps.size()) {
            const int lamp = top.lamps[top.cursor++];
            if (!lamps[size_t(lamp)].lit)
                continue;
            const auto ends = LampEnds(lamp);
            const int other = ends[0] == stack.back() ? ends[1] : ends[0];
            // The path must not go back over the lamp it came by, or every single lit lamp would
            // count as a loop.
            if (other != previous) {
                next = other;
                break;
            }
        }
        if (next < 0) {
            top.visited = false;
            stack.pop_back();
            previous = stack.size() >= 2 ? stack[stack.size() - 2] : -1;
            continue;
        }
        if (nodes[size_t(next)].visited) {
            // The path may have a tail before the loop. If path 2, 1, 0, 6, 7 meets 1 again,
            // junction 2 is dropped and 1, 0, 6 and 7 remain visited.
            const auto at = std::find(stack.begin(), stack.end(), next);
            for (auto below = stack.begin(); below != at; ++below)
                nodes[size_t(*below)].visited = false;
            loop = true;
            break;
        }
        previous = stack.back();
        stack.push_back(next);
        nodes[size_t(next)].visited = true;
    }
    if (!loop)
        return false;
    for (int lamp = 0; lamp < kLampCount; ++lamp) {
        const auto ends = LampEnds(lamp);
        // A lamp goes out if either end is off the loop. This has to precede the check below,
        // since Switch gives those lamps' share back to the counts.
        if (lamps[size_t(lamp)].lit && (!nodes[size_t(ends[0])].visited || !nodes[size_t(ends[1])].visited))
            Switch(lamp, false);
    }
    const bool solved = std::all_of(cells.begin(), cells.end(), [](const NumberCell& c) { return c.remaining == 0; });
    sounds.push_back(solved ? kSoundComplete : kSoundContour);
    return solved;
}

bool CircuitModel::Refresh(const CircuitInput& input, bool baseCompleted)
{
    const float dt = input.frameTime;
    switch (phase) {
    case NumbersAppear:
        phaseTime += dt;
        SetNumberAlpha(2.0f * phaseTime);
        if (phaseTime > kNumberPhaseTime) {
            phase = Play;
            phaseTime = 0.0f;
        }
        break;
    case Play: {
        cursor = "default";
        bool switched = false;
        for (int lamp = 0; lamp < kLampCount; ++lamp) {
            LightFade(lamp, dt);
            if (!HitsLamp(lamp, input.pointer))
                continue;
            cursor = "finger";
            if (!input.pressed || switched)
                continue;
            switched = true;
            sounds.push_back(kSoundLamp);
            Switch(lamp, !lamps[size_t(lamp)].lit);
            if (!lamps[size_t(lamp)].lit)
                continue;
            if (LoopTest(LampEnds(lamp)[0])) {
                phase = LevelSolved;
                phaseTime = 0.0f;
                // Written without Switch, so the counts stay at zero while the numbers and lights
                // fade out.
                for (Lamp& each : lamps)
                    each.lit = false;
            } else if (!lamps[size_t(lamp)].lit) {
                // The search may have found an older loop and put the new lamp out as a stray.
                // With lamps 0, 5, 6 and 11 lit as a square, clicking lamp 1 does that; relighting
                // it keeps the player's click.
                Switch(lamp, true);
            }
        }
        break;
    }
    case LevelSolved:
        phaseTime += dt;
        SetNumberAlpha(1.0f - 2.0f * phaseTime);
        for (int lamp = 0; lamp < kLampCount; ++lamp)
            LightFade(lamp, dt);
        if (phaseTime > kNumberPhaseTime) {
            ++level;
            phaseTime = 0.0f;
            phase = NumbersAppear;
            LoadLevel();
            if (level == 0)
                phase = Finish;
        }
        break;
    case Skip:
        for (int lamp = 0; lamp < kLampCount; ++lamp)
            LightFade(lamp, dt);
        phaseTime += dt;
        if (phaseTime > kSkipStepTime) {
            ++skipStep;
            phaseTime = 0.0f;
            // The end is assumed until a lamp with this step's number turns up. With 12 solution
            // lamps, step 13 finds none and the phase stays Finish.
            phase = Finish;
            for (int lamp = 0; lamp < kLampCount; ++lamp) {
                if (lamps[size_t(lamp)].solutionOrder == skipStep) {
                    Switch(lamp, true);
                    phase = Skip;
                }
            }
        }
        break;
    case Finish:
        // The completion is asked for on each frame until the base reports it.
        if (baseCompleted)
            break;
        completeVariableSet = true;
        cursor = "default";
        interactive = false;
        return true;
    default:
        break;
    }
    return false;
}

void CircuitModel::Complete(bool bySkip)
{
    if (!bySkip)
        return;
    phase = Skip;
    phaseTime = 0.0f;
    skipStep = 0;
    for (int lamp = 0; lamp < kLampCount; ++lamp)
        Switch(lamp, false);
}

bool CircuitModel::Solved() const
{
    // The level after the last one is none: LoadLevel turns it into 0.
    const bool lastLevel = level < 0 || size_t(level) >= data.childCount;
    return phase == Finish || (phase == LevelSolved && lastLevel);
}

void CircuitModel::SoftReset()
{
    skipStep = 1;
    LoadLevel();
    phase = NumbersAppear;
}

bool CircuitModel::Restore(int32_t savedPhase, int32_t savedLevel, const std::array<bool, kLampCount>& lit)
{
    // Checked before any change. The level needs no such check, as LoadLevel turns a number out of
    // range into 0.
    if (savedPhase < NumbersAppear || savedPhase > Finish)
        return false;
    phase = savedPhase;
    level = savedLevel;
    LoadLevel();
    // This follows LoadLevel so that the lit lamps are taken off the level's fresh counts.
    for (int lamp = 0; lamp < kLampCount; ++lamp)
        if (lit[size_t(lamp)])
            Switch(lamp, true);
    // The circuit reopens as it was left: its lamps' lights and, past their
    // fade-in, its numbers at full strength. (Finished, no frame would
    // fade them in.)
    for (Lamp& lamp : lamps)
        lamp.lightAlpha = lamp.lit ? 1.0f : 0.0f;
    if (phase != NumbersAppear)
        SetNumberAlpha(1.0f);
    return true;
}

void CircuitModel::WriteState(MiniGameCommon::StateWriter& writer) const
{
    writer.WriteInt32(phase);
    writer.WriteInt32(level);
    for (const Lamp& lamp : lamps)
        writer.WriteBool(lamp.lit);
}

void CircuitModel::ReadState(MiniGameCommon::StateReader& reader)
{
    const int32_t savedPhase = reader.ReadInt32();
    const int32_t savedLevel = reader.ReadInt32();
    std::array<bool, kLampCount> lit{};
    for (bool& on : lit)
        on = reader.ReadByte() != 0;
    // The whole record is read before the model is touched, so a read that fails midway changes
    // nothing.
    if (!Restore(savedPhase, savedLevel, lit))
        throw MiniGameCommon::StateReadError();
}

} // namespace TheGame::CircuitMinigame
