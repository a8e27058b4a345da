#pragma once
// The rules of the portal emitter: pairs of same-coloured sockets on a
// 10 x 10 board, joined by wires drawn cell by cell; a wire drawn through
// another colour's wire removes that wire; solved when no socket is left
// unconnected. Plain data: the view feeds the cursor cell and clicks and
// rebuilds the piece pictures of the cells that changed.
#include "game/minigames/common/StateIO.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace GameTools {
template <class T>
class XMLNode;
}

namespace TheGame::PortalEmitter {

constexpr int kSide = 10;
constexpr int kCellCount = kSide * kSide;
constexpr int kColourCount = 7;
constexpr int kMaxKind = 16;
constexpr int32_t kLevel = 2;
constexpr std::size_t kStateSize = 824;

struct Colour {
    char letter;
    float rgba[4];
};
// Colours by id 1..7 (index 0 unused).
extern const std::array<Colour, kColourCount + 1> kColours;

struct Socket {
    int32_t x = 0, y = 0, colour = 0, connector = 0;
};

struct Config {
    int32_t minCell = 0, maxCell = kSide - 1;
    std::vector<Socket> sockets;
};

// The "level" 2 element of "config.xml". Sockets outside the board, colours
// outside 1..7, a colour without exactly two sockets, or a range outside
// 0..9 raise the fatal error naming the file.
Config ReadConfig(const GameTools::XMLNode<char>* root, const std::wstring& fileName);

struct CellValue {
    int32_t kind = 0;
    int32_t colour = 0;
};
// The stored solution: "data" of "field.xml"'s "field", 200 characters,
// colour digit then kind character per cell. Short data, colours above 7
// and kinds above 16 raise the fatal error naming the file.
std::array<CellValue, kCellCount> ReadSolution(const GameTools::XMLNode<char>* root, const std::wstring& fileName);

struct Cell {
    int32_t colour = 0;
    int32_t kind = 0;
    int32_t step = 0;
    int32_t baseKind = 0;
};

struct FrameInput {
    bool pressed = false;
    float dx = 0.0f, dy = 0.0f; // cursor relative to the parent window
    float dt = 0.0f;
};

enum class Sound {
    Take,
    Draw
};

struct FrameOutput {
    std::string cursor; // empty when unchanged
    bool interactive = false;
    std::vector<Sound> sounds;
};

class PortalEmitterModel {
public:
    explicit PortalEmitterModel(const Config& config);

    FrameOutput Frame(const FrameInput& in);
    void ApplySolution(const std::array<CellValue, kCellCount>& solution);
    bool Solved() const { return state == 4; }
    bool AnyUnconnected() const;

    void SetCell(int32_t index, int32_t kind, int32_t colour);
    void ClearCell(int32_t index);
    void RemoveWire(int32_t colour);
    // The piece for a cell entered by `entered` and left by `left`, or 0.
    static int32_t PieceKind(int32_t entered, int32_t left);
    static int32_t HeadKind(int32_t step);

    // The 824 saved bytes as 206 values in order; an unfinished wire is
    // left out. `Restore` refuses values out of range and changes nothing.
    std::vector<int32_t> SavedValues() const;
    bool Restore(const std::vector<int32_t>& values);

    std::array<Cell, kCellCount> cells{};
    int32_t state = 0;
    int32_t level = kLevel;
    int32_t minCell = 0, maxCell = kSide - 1;
    int32_t wireColour = 0;
    int32_t current = 0;
    int32_t highlightA = -1, highlightB = -1;
    float skipTimer = 0.0f;
    std::vector<Socket> sockets;

private:
    void Idle(int32_t col, int32_t row, bool inRange, const FrameInput& in, FrameOutput& out);
    void Drawing(int32_t col, int32_t row, bool inRange, const FrameInput& in, FrameOutput& out);
    void AtTarget(int32_t col, int32_t row, const FrameInput& in, FrameOutput& out);
    void SetHead(int32_t index);
    bool IsUnconnectedSocket(int32_t index, int32_t colour) const;
};

// The saved state, 824 bytes (see SavedValues). The reader refuses kinds
// above 16, colours above 7 and a range or cell outside the board.
void WritePortalState(MiniGameCommon::StateWriter& writer, const PortalEmitterModel& model);
void ReadPortalState(MiniGameCommon::StateReader& reader, PortalEmitterModel& model);

} // namespace TheGame::PortalEmitter
