/*
 * Turns the puzzle's XML into walls, chips and a stored list of moves, then plays it one frame at
 * a time. ReadConfig checks the input and the constructor turns it into exit flags per node. Frame
 * takes a click or a stored move as the current push, and while that push lasts it alternates
 * between sliding the chips and calling PushStep for the next step. The push ends when PushStep
 * moves no chip. Grid positions change when a slide begins and screen positions catch up, so a
 * save needs no screen positions.
 */
#include "game/minigames/refueller_pump_lid/RefuellerModel.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/xml/XMLNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace TheGame::RefuellerPumpLid {

// The button index ties together these suffixes, the steps, the flag names, the edge flags in the
// constructor, the cases in PushStep and the "move" numbers of the configuration. Reordering one
// means reordering them all.
const std::array<const char*, kButtonCount> kButtonSuffixes = {"03", "01", "04", "02"};
const std::array<IntPair, kButtonCount> kButtonSteps = {{{0, 1}, {1, 0}, {0, -1}, {-1, 0}}};

namespace {

const char* const kFlagNames[kButtonCount] = {"up", "right", "down", "left"};

// ReadConfig uses the checked values straight after a possible call, so this must not return, and
// neither may RaiseFatal.
[[noreturn]] void Bad(const std::wstring& file, const std::wstring& what)
{
    VelkorEngine::RaiseFatal(L"Bad refueller configuration in file '" + file + L"': " + what);
}

// Accepts an optional sign and one to nine digits, with nothing before or after. Nine digits reach
// at most 999999999, which fits int32_t, so "1234567890" is refused before AtoI sees it. On
// refusal out keeps its old value.
bool ReadInt(const char* text, int32_t& out)
{
    if (!text || !*text)
        return false;
    const char* p = text + ((*text == '-' || *text == '+') ? 1 : 0);
    if (!*p || std::strlen(p) > 9)
        return false;
    for (; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    out = VelkorEngine::AtoI(text);
    return true;
}

bool OnBoard(IntPair p) { return p.x >= 0 && p.x < kGrid && p.y >= 0 && p.y < kGrid; }
// On the board or one step beyond one of its edges (not a corner).
bool OnBoardOrBeside(IntPair p)
{
    // {9, 4} passes because y is in range and x is one step out; {9, 9} fails because neither
    // coordinate is in range.
    const bool xIn = p.x >= 0 && p.x < kGrid, yIn = p.y >= 0 && p.y < kGrid;
    return (xIn && p.y >= -1 && p.y <= kGrid) || (yIn && p.x >= -1 && p.x <= kGrid);
}

// A null root is reported like a missing child, so the caller gets a usable node or an exception.
const GameTools::XMLNode<char>* Required(const GameTools::XMLNode<char>* root, const char* name,
                                         const std::wstring& file)
{
    const GameTools::XMLNode<char>* child = root ? root->GetChild(name) : nullptr;
    if (!child)
        throw VelkorEngine::FileError(L"Can't find child with name '" + VelkorEngine::ToWide(name) +
                                      L"' in file: " + file);
    return child;
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

} // namespace

// Columns are 38.5 apart and rows 45.125, and each column also adds 0.125 to y: {8, 0} lands on
// (490, 167) and {0, 8} on (182, 527). Cells beside the board work too, which finish places out
// there need.
Vec2 ScreenPosition(IntPair grid)
{
    return {182.0f + 38.5f * float(grid.x), 166.0f + 0.125f * float(grid.x) + 45.125f * float(grid.y)};
}

Config ReadConfig(const GameTools::XMLNode<char>* root, const std::wstring& file)
{
    Config config;
    const auto* lines = Required(root, "lines", file);
    const auto* chips = Required(root, "chips", file);
    const auto* orders = Required(root, "skip_orders", file);
    // Counts named rows only, so a nameless entry does not shift the numbering.
    int32_t y = 0;
    for (const auto* row : lines->GetChildren()) {
        if (!row->GetName() || !*row->GetName())
            continue;
        for (const auto* node : row->GetChildren()) {
            if (!node->GetName() || !*node->GetName())
                continue;
            int32_t x = 0;
            if (!ReadInt(node->GetAttribute("number"), x) || !OnBoard({x, y}))
                Bad(file, L"a node \"number\" outside 0..8 in row " + std::to_wstring(y));
            // The attribute's presence makes the wall; its value is not read. The wall closes the
            // way out of this node only, and the neighbour's flag for the opposite direction stays
            // open.
            for (int32_t b = 0; b < kButtonCount; ++b)
                if (node->HasAttribute(kFlagNames[b]))
                    config.walls.push_back({x, y, b});
        }
        ++y;
    }
    // A named node in a tenth row has already failed OnBoard above, so this catches surplus rows
    // that hold no nodes.
    if (y > kGrid)
        Bad(file, L"more than 9 rows");
    for (const auto* node : chips->GetChildren()) {
        if (!node->GetName() || !*node->GetName())
            continue;
        ChipConfig chip;
        GameTools::XMLNode<char>::ReadStringAttribute(node, "name", chip.name);
        int32_t pair[2] = {0, 0};
        GameTools::XMLNode<char>::ReadInt2Attribute(node, "start_position", pair);
        chip.start = {pair[0], pair[1]};
        // Cleared so that the start position cannot carry over into the finish.
        pair[0] = pair[1] = 0;
        GameTools::XMLNode<char>::ReadInt2Attribute(node, "finish_position", pair);
        chip.finish = {pair[0], pair[1]};
        float offset[2] = {0, 0};
        GameTools::XMLNode<char>::ReadFloat2Attribute(node, "offset", offset);
        chip.offset = {offset[0], offset[1]};
        if (!OnBoard(chip.start) || !OnBoardOrBeside(chip.finish))
            Bad(file, L"chip '" + VelkorEngine::ToWide(chip.name) + L"' starts or finishes off the network");
        config.chips.push_back(chip);
    }
    for (const auto* node : orders->GetChildren()) {
        if (!node->GetName() || !*node->GetName())
            continue;
        int32_t move = 0;
        if (!ReadInt(node->GetAttribute("move"), move) || move < 0 || move >= kButtonCount)
            Bad(file, L"a \"move\" outside 0..3");
        config.skipOrders.push_back(move);
    }
    return config;
}

RefuellerModel::RefuellerModel(const Config& config) : skipOrders(config.skipOrders)
{
    // Every exit starts open, then the edges and the walls close some. Nodes are stored row by
    // row, so the wall {3, 2, 1} clears button 1 of entry 2 * 9 + 3 = 21.
    flags.assign(std::size_t(kGrid * kGrid), {true, true, true, true});
    for (int32_t y = 0; y < kGrid; ++y)
        for (int32_t x = 0; x < kGrid; ++x) {
            auto& f = flags[std::size_t(y * kGrid + x)];
            if (x == 0)
                f[3] = false;
            if (x == kGrid - 1)
                f[1] = false;
            if (y == 0)
                f[2] = false;
            if (y == kGrid - 1)
                f[0] = false;
        }
    for (const auto& wall : config.walls)
        flags[std::size_t(wall[1] * kGrid + wall[0])][std::size_t(wall[2])] = false;
    for (const ChipConfig& source : config.chips) {
        Chip chip;
        chip.start = chip.position = source.start;
        chip.finish = source.finish;
        chip.offset = source.offset;
        chip.moveFrom = chip.moveTo = ScreenPosition(chip.start);
        Place(chip, chip.moveFrom);
        chips.push_back(chip);
    }
}

void RefuellerModel::Place(Chip& chip, Vec2 screen)
{
    chip.screen = screen;
}

// Setting both ends of the slide to the start drops any slide in progress. The mark alphas are
// left alone; Advance corrects them during the next push.
void RefuellerModel::ChipsToStart()
{
    for (Chip& chip : chips) {
        chip.position = chip.start;
        chip.moveFrom = chip.moveTo = ScreenPosition(chip.start);
        Place(chip, chip.moveFrom);
        chip.moving = false;
    }
}

// With the push still set, the next Frame would go on pushing the chips from their starts. The
// skip index, the speed and the button alphas are kept.
void RefuellerModel::SoftReset()
{
    ChipsToStart();
    pressed = kIdle;
}

// Compares grid positions, which change as a slide begins, so Frame asks only in a frame that
// starts without a push. An empty chip list counts as home.
bool RefuellerModel::AllHome() const
{
    return std::all_of(chips.begin(), chips.end(), [](const Chip& c) { return c.position == c.finish; });
}

FrameOutput RefuellerModel::Frame(const FrameInput& in)
{
    FrameOutput out;
    if (pressed == kIdle) {
        // After a skip the stored presses replay; once they have all been
        // made, the buttons take clicks as after a solution by play.
        if (in.completed && in.skipped && skipIndex < int32_t(skipOrders.size())) {
            // The first stored move puts the chips back on their starts, whatever was played
            // before; later ones continue from where the previous push left the chips.
            if (skipIndex == 0) {
                ChipsToStart();
                speed = 10.0f;
            }
            if (skipIndex < int32_t(skipOrders.size())) {
                pressed = skipOrders[std::size_t(skipIndex)];
                ++skipIndex;
                selectAlpha[std::size_t(pressed)] = 1.0f;
            }
        } else {
            // If several buttons are clicked in one frame, each glows and sounds, but the highest
            // index becomes the push.
            for (int32_t b = 0; b < kButtonCount; ++b)
                if (in.clicked[std::size_t(b)]) {
                    pressed = b;
                    useAlpha[std::size_t(b)] = 1.0f;
                    out.sounds.push_back(Sound::ButtonClick);
                }
        }
        // Repeated on each idle frame until the caller reports completion through in.completed.
        if (AllHome() && !in.completed)
            out.complete = true;
    } else if (pressed >= 0 && pressed < kButtonCount) {
        if (chips.empty()) {
            PushStep(pressed, in.completed && in.skipped, out);
        } else {
            for (Chip& chip : chips)
                Advance(chip, in.dt);
            // The next step waits for the slowest chip, so all of them set off from whole cells.
            // In the frame after a click nothing is moving yet, which starts the first step.
            if (std::none_of(chips.begin(), chips.end(), [](const Chip& c) { return c.moving; }))
                PushStep(pressed, in.completed && in.skipped, out);
        }
    }
    for (int32_t b = 0; b < kButtonCount; ++b) {
        // Alphas change by 3 per second, so a full fade takes a third of a second.
        selectAlpha[std::size_t(b)] = Clamp01(selectAlpha[std::size_t(b)] + (in.hovered[std::size_t(b)] ? 3.0f : -3.0f) * in.dt);
        useAlpha[std::size_t(b)] = Clamp01(useAlpha[std::size_t(b)] - 3.0f * in.dt);
    }
    return out;
}

void RefuellerModel::Advance(Chip& chip, float dt)
{
    if (chip.moving) {
        // Progress grows by dt * speed: at speed 8 and a dt of 0.016 each frame adds 0.128, so the
        // eighth frame clamps to 1 and ends the slide.
        chip.progress = Clamp01(chip.progress + dt * speed);
        Place(chip, {chip.moveFrom.x * (1.0f - chip.progress) + chip.moveTo.x * chip.progress,
                     chip.moveFrom.y * (1.0f - chip.progress) + chip.moveTo.y * chip.progress});
        if (std::fabs(chip.progress - 1.0f) < 0.0001f) {
            chip.moveFrom = chip.moveTo;
            Place(chip, chip.moveTo);
            chip.moving = false;
        }
    }
    // A whole step of 1 on a 0..1 range switches the mark in a single call, and it follows the
    // grid position, not the picture.
    chip.markAlpha = Clamp01(chip.markAlpha + (chip.position == chip.finish ? 1.0f : -1.0f));
}

// Starts the next round of slides for the push, or ends the push if no chip could move. Leading
// chips go first so that those behind see their new positions: pushed right from x 3 and 4 on open
// nodes, the front chip takes 5 and the other then finds 4 free.
void RefuellerModel::PushStep(int32_t button, bool afterSkip, FrameOutput& out)
{
    const IntPair step = kButtonSteps[std::size_t(button)];
    // Leading chips first; the sort swaps only on a strict difference, so
    // ties keep the configuration order.
    std::vector<std::size_t> order(chips.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto before = [&](std::size_t a, std::size_t b) {
        const IntPair pa = chips[a].position, pb = chips[b].position;
        switch (button) {
        case 0: return pa.y > pb.y;
        case 1: return pa.x > pb.x;
        case 2: return pa.y < pb.y;
        default: return pa.x < pb.x;
        }
    };
    std::stable_sort(order.begin(), order.end(), before);
    bool moved = false;
    std::vector<std::size_t> handled;
    for (std::size_t index : order) {
        Chip& chip = chips[index];
        if (chip.position == chip.finish)
            continue;
        const IntPair t{chip.position.x + step.x, chip.position.y + step.y};
        const bool onNetwork = OnBoard(chip.position);
        // A chip standing on t is further along the push and so was sorted earlier, which makes
        // the handled list enough to search. Chips already on their finish never enter it and
        // block nothing.
        const bool occupied = std::any_of(handled.begin(), handled.end(),
                                          [&](std::size_t other) { return chips[other].position == t; });
        handled.push_back(index);
        // onNetwork comes first because Flag indexes the node table without a range check.
        if (onNetwork && Flag(chip.position, button) && !occupied) {
            chip.position = t;
            chip.moveTo = ScreenPosition(t);
            chip.progress = 0.0f;
            chip.moving = true;
            moved = true;
            out.sounds.push_back(Sound::MoveChip);
        }
        if (t == chip.finish) {
            chip.position = {chip.position.x + step.x, chip.position.y + step.y};
            chip.moveTo = ScreenPosition(chip.position);
            chip.progress = 0.0f;
            chip.moving = true;
            moved = true;
            out.sounds.push_back(Sound::ChipOnPlace);
        }
    }
    if (!moved) {
        if (afterSkip)
            selectAlpha[std::size_t(button)] = 0.0f;
        pressed = kIdle;
    }
}

// Every check comes before the first write, so a refused save leaves the model as it was. A skip
// index equal to the number of orders is valid and means all were made. A restored push simply
// continues: no chip is moving, so the next Frame calls PushStep.
bool RefuellerModel::Restore(int32_t savedPressed, int32_t savedSkipIndex, const std::vector<IntPair>& positions)
{
    if (!((savedPressed >= 0 && savedPressed < kButtonCount) || savedPressed == kIdle))
        return false;
    if (savedSkipIndex < 0 || savedSkipIndex > int32_t(skipOrders.size()))
        return false;
    if (positions.size() != chips.size())
        return false;
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (!OnBoard(positions[i]) && !(positions[i] == chips[i].finish))
            return false;
    pressed = savedPressed;
    skipIndex = savedSkipIndex;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        Chip& chip = chips[i];
        chip.position = positions[i];
        chip.moveFrom = chip.moveTo = ScreenPosition(chip.position);
        Place(chip, chip.moveFrom);
        chip.moving = false;
        // The finish mark shows at once on a chip restored on its finish.
        chip.markAlpha = chip.position == chip.finish ? 1.0f : 0.0f;
    }
    return true;
}

// A chip saved in mid-slide is written with the cell it is heading for and reopens standing there.
// ReadRefuellerState must read the fields in this same order.
void WriteRefuellerState(MiniGameCommon::StateWriter& writer, const RefuellerModel& model)
{
    writer.WriteInt32(model.pressed);
    writer.WriteInt32(model.skipIndex);
    writer.WriteInt32(int32_t(model.chips.size()));
    for (const Chip& chip : model.chips)
        writer.WriteIntPair({chip.position.x, chip.position.y});
}

void ReadRefuellerState(MiniGameCommon::StateReader& reader, RefuellerModel& model)
{
    const int32_t pressed = reader.ReadInt32();
    const int32_t skipIndex = reader.ReadInt32();
    const uint32_t count = reader.ReadCount(8);
    std::vector<IntPair> positions(count);
    for (IntPair& p : positions) {
        const auto pair = reader.ReadIntPair();
        p = {pair.x, pair.y};
    }
    // The values are collected first and handed over together, so a bad save throws without
    // changing the model.
    if (!model.Restore(pressed, skipIndex, positions))
        throw MiniGameCommon::StateReadError();
}

} // namespace TheGame::RefuellerPumpLid
