#include "game/minigames/portal_emitter/PortalEmitterModel.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/xml/XMLNode.h"

#include <cmath>
#include <cstring>

namespace TheGame::PortalEmitter {

const std::array<Colour, kColourCount + 1> kColours = {{
    {' ', {1, 1, 1, 1}},
    {'r', {0.98f, 0.12f, 0.29f, 1}},
    {'g', {0.6f, 1, 0.188f, 1}},
    {'b', {0, 0.58f, 0.9f, 1}},
    {'e', {1, 0.988f, 0.313f, 1}},
    {'p', {0, 0.878f, 1, 1}},
    {'s', {0, 1, 0.5f, 1}},
    {'t', {0.88f, 0.2f, 0.94f, 1}},
}};

namespace {

[[noreturn]] void Bad(const std::wstring& file, const std::wstring& what)
{
    VelkorEngine::RaiseFatal(L"Bad portal emitter data in file '" + file + L"': " + what);
}

bool ReadInt(const GameTools::XMLNode<char>* node, const char* name, int32_t& out)
{
    const char* text = node->GetAttribute(name);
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

} // namespace

Config ReadConfig(const GameTools::XMLNode<char>* root, const std::wstring& file)
{
    Config config;
    const GameTools::XMLNode<char>* level = nullptr;
    if (root)
        for (const auto* child : root->GetChildren()) {
            int32_t number = 0;
            if (child->GetName() && *child->GetName() && ReadInt(child, "level", number) && number == kLevel) {
                level = child;
                break;
            }
        }
    if (!level)
        Bad(file, L"no element of level 2");
    if (level->HasAttribute("min") && !ReadInt(level, "min", config.minCell))
        Bad(file, L"\"min\" is not a number");
    if (level->HasAttribute("max") && !ReadInt(level, "max", config.maxCell))
        Bad(file, L"\"max\" is not a number");
    if (config.minCell < 0 || config.maxCell >= kSide || config.minCell > config.maxCell)
        Bad(file, L"the range must lie in 0..9");
    std::array<int, kColourCount + 1> perColour{};
    for (const auto* child : level->GetChildren()) {
        if (!child->GetName() || !*child->GetName())
            continue;
        Socket socket;
        if (!ReadInt(child, "x", socket.x) || !ReadInt(child, "y", socket.y) ||
            !ReadInt(child, "color_id", socket.colour) || !ReadInt(child, "connector", socket.connector))
            Bad(file, L"a socket needs \"x\", \"y\", \"color_id\" and \"connector\"");
        if (socket.x < 0 || socket.x >= kSide || socket.y < 0 || socket.y >= kSide)
            Bad(file, L"a socket lies outside the board");
        if (socket.colour < 1 || socket.colour > kColourCount)
            Bad(file, L"a socket's colour is not 1..7");
        ++perColour[std::size_t(socket.colour)];
        config.sockets.push_back(socket);
    }
    for (int c = 1; c <= kColourCount; ++c)
        if (perColour[std::size_t(c)] != 0 && perColour[std::size_t(c)] != 2)
            Bad(file, L"colour " + std::to_wstring(c) + L" needs exactly two sockets");
    return config;
}

std::array<CellValue, kCellCount> ReadSolution(const GameTools::XMLNode<char>* root, const std::wstring& file)
{
    const GameTools::XMLNode<char>* field = root ? root->GetChild("field") : nullptr;
    const char* data = field ? field->GetAttribute("data") : nullptr;
    if (!data || std::strlen(data) < 2 * std::size_t(kCellCount))
        Bad(file, L"\"data\" needs 200 characters");
    std::array<CellValue, kCellCount> cells{};
    for (int i = 0; i < kCellCount; ++i) {
        const int32_t colour = data[2 * i] - '0';
        const int32_t kind = data[2 * i + 1] - '0';
        if (colour < 0 || colour > kColourCount || kind < 0 || kind > kMaxKind)
            Bad(file, L"cell " + std::to_wstring(i) + L" has a colour or kind out of range");
        cells[std::size_t(i)] = {kind, colour};
    }
    return cells;
}

PortalEmitterModel::PortalEmitterModel(const Config& config)
    : minCell(config.minCell), maxCell(config.maxCell), sockets(config.sockets)
{
    for (const Socket& socket : sockets)
        SetCell(socket.y * kSide + socket.x, socket.connector == 1 ? 1 : 2, socket.colour);
}

void PortalEmitterModel::SetCell(int32_t index, int32_t kind, int32_t colour)
{
    Cell& cell = cells[std::size_t(index)];
    cell.colour = kind == 0 ? 0 : colour;
    cell.kind = kind;
    if (kind == 1 || kind == 2)
        cell.baseKind = kind;
}

void PortalEmitterModel::ClearCell(int32_t index)
{
    Cell& cell = cells[std::size_t(index)];
    cell.colour = 0;
    cell.kind = cell.baseKind;
}

void PortalEmitterModel::RemoveWire(int32_t colour)
{
    for (int32_t i = 0; i < kCellCount; ++i) {
        Cell& cell = cells[std::size_t(i)];
        if (cell.colour != colour)
            continue;
        if (cell.baseKind != 0)
            SetCell(i, cell.baseKind, colour);
        else
            ClearCell(i);
        cell.step = 0;
    }
    if (colour == wireColour) {
        highlightA = highlightB = -1;
        state = 0;
        wireColour = 0;
    }
}

int32_t PortalEmitterModel::PieceKind(int32_t entered, int32_t left)
{
    if (entered == left)
        return (entered == 10 || entered == -10) ? 7 : 8;
    if ((entered == -10 && left == -1) || (entered == 1 && left == 10))
        return 9;
    if ((entered == -10 && left == 1) || (entered == -1 && left == 10))
        return 10;
    if ((entered == 10 && left == -1) || (entered == 1 && left == -10))
        return 11;
    if ((entered == 10 && left == 1) || (entered == -1 && left == -10))
        return 12;
    return 0;
}

int32_t PortalEmitterModel::HeadKind(int32_t step)
{
    switch (step) {
    case 1: return 16;
    case -1: return 15;
    case 10: return 13;
    case -10: return 14;
    default: return 0;
    }
}

bool PortalEmitterModel::IsUnconnectedSocket(int32_t index, int32_t colour) const
{
    const Cell& cell = cells[std::size_t(index)];
    return (cell.kind == 1 || cell.kind == 2) && cell.colour == colour;
}

bool PortalEmitterModel::AnyUnconnected() const
{
    for (const Cell& cell : cells)
        if (cell.kind == 1 || cell.kind == 2)
            return true;
    return false;
}

// A cell of the wire becomes its head again, or a starting socket its own
// unconnected self.
void PortalEmitterModel::SetHead(int32_t index)
{
    const Cell& cell = cells[std::size_t(index)];
    if (cell.step != 0)
        SetCell(index, HeadKind(cell.step), wireColour);
    else
        SetCell(index, cell.baseKind, wireColour);
}

FrameOutput PortalEmitterModel::Frame(const FrameInput& in)
{
    FrameOutput out;
    const int32_t col = int32_t(std::trunc((in.dx - 245.0f) / 55.0f));
    const int32_t row = int32_t(std::trunc((in.dy - 123.0f) / 64.0f));
    out.interactive = in.dy - 123.0f > 0.0f;
    const bool inRange = col >= minCell && col <= maxCell && row >= minCell && row <= maxCell;
    switch (state) {
    case 0:
        Idle(col, row, inRange, in, out);
        break;
    case 1:
        Drawing(col, row, inRange, in, out);
        break;
    case 3:
        AtTarget(col, row, in, out);
        break;
    case 2:
        skipTimer += in.dt;
        if (skipTimer > 1.0f)
            state = 4;
        break;
    default:
        break;
    }
    return out;
}

void PortalEmitterModel::Idle(int32_t col, int32_t row, bool inRange, const FrameInput& in, FrameOutput& out)
{
    out.cursor = "default";
    if (!inRange)
        return;
    current = row * kSide + col;
    Cell& cell = cells[std::size_t(current)];
    if (cell.kind == 1 || cell.kind == 2) {
        out.cursor = "finger";
        if (!in.pressed)
            return;
        state = 1;
        out.sounds.push_back(Sound::Take);
        wireColour = cell.colour;
        highlightA = highlightB = -1;
        for (int32_t i = 0; i < kCellCount; ++i)
            if (IsUnconnectedSocket(i, wireColour)) {
                if (highlightA < 0)
                    highlightA = i;
                else if (highlightB < 0)
                    highlightB = i;
            }
    } else if (cell.baseKind != 0) {
        out.cursor = "finger";
        if (in.pressed)
            RemoveWire(cell.colour);
    }
}

void PortalEmitterModel::Drawing(int32_t col, int32_t row, bool inRange, const FrameInput& in, FrameOutput& out)
{
    const int32_t n = row * kSide + col;
    if (!inRange || n == current) {
        if (in.pressed && cells[std::size_t(current)].baseKind == 0)
            RemoveWire(wireColour);
        return;
    }
    Cell& target = cells[std::size_t(n)];
    const bool otherSocket = target.baseKind != 0 && !IsUnconnectedSocket(n, wireColour);
    int32_t e = n - current;
    const bool step = e == 10 || e == -10 || ((e == 1 || e == -1) && n / kSide == current / kSide);
    if (!otherSocket && step) {
        Cell& head = cells[std::size_t(current)];
        if (head.step != 0) {
            const int32_t piece = PieceKind(head.step, e);
            if (piece != 0)
                SetCell(current, piece, wireColour);
        } else if (head.baseKind != 0 && head.colour == wireColour) {
            SetCell(current,
                    e == 1    ? 5
                    : e == -1 ? 6
                    : e == 10 ? 4
                              : 3,
                    wireColour);
        }
        if (target.colour != 0 && target.colour != wireColour && target.baseKind == 0)
            RemoveWire(target.colour);
    }
    if (step && target.kind == 0) {
        current = n;
        target.step = e;
        SetCell(n, HeadKind(e), wireColour);
        out.sounds.push_back(Sound::Draw);
    } else if (step && IsUnconnectedSocket(n, wireColour)) {
        current = n;
        target.step = e;
        SetCell(n, HeadKind(e), wireColour);
        state = 3;
    } else if (target.colour == wireColour && !IsUnconnectedSocket(n, wireColour)) {
        // Cut the wire back to n; a chain without steps cannot lead further.
        for (int guard = 0; current != n && guard < kCellCount; ++guard) {
            const int32_t back = cells[std::size_t(current)].step;
            ClearCell(current);
            if (back == 0)
                break;
            current -= back;
            if (current < 0 || current >= kCellCount) {
                current = n;
                break;
            }
        }
        current = n;
        SetHead(n);
    }
    if (target.baseKind != 0 && target.colour != wireColour && target.colour != 0) {
        out.cursor = "finger";
        if (in.pressed)
            RemoveWire(wireColour);
    }
}

void PortalEmitterModel::AtTarget(int32_t col, int32_t row, const FrameInput& in, FrameOutput& out)
{
    if (row * kSide + col != current) {
        Cell& socket = cells[std::size_t(current)];
        SetCell(current, socket.baseKind, wireColour);
        state = 1;
        out.sounds.push_back(Sound::Take);
        const int32_t back = socket.step;
        if (back != 0 && current - back >= 0 && current - back < kCellCount) {
            current -= back;
            SetHead(current);
        }
        // The wire left its target: a click now does not put it down.
        return;
    }
    if (!in.pressed)
        return;
    out.sounds.push_back(Sound::Take);
    const int32_t step = cells[std::size_t(current)].step;
    SetCell(current,
            step == 1    ? 6
            : step == -1 ? 5
            : step == 10 ? 3
                         : 4,
            wireColour);
    state = 0;
    wireColour = 0;
    highlightA = highlightB = -1;
    if (!AnyUnconnected())
        state = 4;
}

void PortalEmitterModel::ApplySolution(const std::array<CellValue, kCellCount>& solution)
{
    for (int32_t i = 0; i < kCellCount; ++i) {
        SetCell(i, solution[std::size_t(i)].kind, solution[std::size_t(i)].colour);
        cells[std::size_t(i)].step = 0;
    }
}

std::vector<int32_t> PortalEmitterModel::SavedValues() const
{
    const bool drawing = state == 1 || state == 3;
    std::vector<int32_t> values = {drawing ? 0 : state, drawing ? 0 : wireColour, level, minCell, maxCell, current};
    for (const Cell& cell : cells) {
        if (drawing && cell.colour == wireColour) {
            if (cell.baseKind != 0) {
                values.push_back(cell.baseKind);
                values.push_back(cell.colour);
            } else {
                values.push_back(0);
                values.push_back(0);
            }
            continue;
        }
        values.push_back(cell.kind);
        values.push_back(cell.colour);
    }
    return values;
}

bool PortalEmitterModel::Restore(const std::vector<int32_t>& values)
{
    if (values.size() != 6 + 2 * std::size_t(kCellCount))
        return false;
    const int32_t savedMin = values[3], savedMax = values[4], savedCurrent = values[5];
    if (savedMin < 0 || savedMax >= kSide || savedMin > savedMax || savedCurrent < 0 || savedCurrent >= kCellCount ||
        values[1] < 0 || values[1] > kColourCount)
        return false;
    for (int i = 0; i < kCellCount; ++i) {
        const int32_t kind = values[6 + 2 * std::size_t(i)], colour = values[7 + 2 * std::size_t(i)];
        if (kind < 0 || kind > kMaxKind || colour < 0 || colour > kColourCount)
            return false;
    }
    state = values[0];
    wireColour = values[1];
    level = values[2];
    minCell = savedMin;
    maxCell = savedMax;
    current = savedCurrent;
    for (int32_t i = 0; i < kCellCount; ++i) {
        SetCell(i, values[6 + 2 * std::size_t(i)], values[7 + 2 * std::size_t(i)]);
        cells[std::size_t(i)].step = 0;
    }
    return true;
}

void WritePortalState(MiniGameCommon::StateWriter& writer, const PortalEmitterModel& model)
{
    for (int32_t value : model.SavedValues())
        writer.WriteInt32(value);
}

void ReadPortalState(MiniGameCommon::StateReader& reader, PortalEmitterModel& model)
{
    std::vector<int32_t> values(6 + 2 * std::size_t(kCellCount));
    for (int32_t& value : values)
        value = reader.ReadInt32();
    if (!model.Restore(values))
        throw MiniGameCommon::StateReadError();
}

} // namespace TheGame::PortalEmitter
