#pragma once
// The rules of the platform switcher: a light line on a staggered grid of
// coloured cells, from the start cell to the end cell, using every colour's
// counter up exactly; a click on the line's last cell takes a step back;
// a skip replays the stored solution. Plain data: the view feeds hover and
// clicks and copies alphas, labels, segments and the tail onto sprites.
#include "game/minigames/common/StateIO.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace GameTools {
template <class T>
class XMLNode;
}

namespace TheGame::PlatformSwitcher {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

constexpr int kColumns = 8;
constexpr int kRows = 7;
constexpr int kCellCount = kColumns * kRows;
constexpr int kStartCol = 0, kStartRow = 3, kEndCol = 7, kEndRow = 3;
constexpr float kCellSize = 46.0f;
constexpr float kReplayPause = 0.125f;
constexpr float kTailSpeed = 400.0f;

// Colour names by colour number 1..3 (index 0 is unused).
extern const std::array<const char*, 4> kColourNames;

struct Config {
    std::string field;
    int32_t red = 0, green = 0, blue = 0;
    std::string path;
};

// Reads "cfg.xml"'s root. A field other than 56 letters, a missing or
// non-numeric counter, or a solution that is not a list of "col row" digit
// pairs naming coloured cells raises the fatal error naming the file.
Config ReadConfig(const GameTools::XMLNode<char>* root, const std::wstring& fileName);

// The column and row of each step of a solution string, or nothing when it
// is malformed (a pair cut short, a digit out of the grid).
std::optional<std::vector<std::array<int32_t, 2>>> ParseSolution(const std::string& path);

struct Cell {
    bool hasSprites = false;
    int32_t colour = 0;
    int32_t fromCol = 0, fromRow = 0;
    bool pressed = false;
    Vec2 position; // of its pictures in the grid window
    // Alphas by role: the picture shown (`normal`) and the other one.
    float normalAlpha = 1.0f;
    float highlightAlpha = 0.0f;
    float pressedAlpha = 0.0f;
};

struct Segment {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct Tail {
    int32_t colour = 0;
    Vec2 position; // in its label's window
};

struct FrameInput {
    float dt = 0.0f;
    bool pressed = false;                   // MOUSE1 went down
    bool held = false;                      // MOUSE1 is down
    std::array<bool, kCellCount> hovered{}; // the cell's shown picture
};

enum class Sound {
    ButtonClick,
    ZeroCounter,
    ResetLine,
    Complete
};

struct FrameOutput {
    std::vector<Sound> sounds;
    bool solvedNow = false; // the state just became "solved"
};

class PlatformSwitcherModel {
public:
    // Lays out the cells in a grid window of width `width`, height `height`;
    // `labelOffsets[c]` is the grid window's absolute position minus that of
    // the label of colour c (1..3), where a tail starts.
    PlatformSwitcherModel(const Config& config, float width, float height, std::array<Vec2, 4> labelOffsets = {});

    // One frame of play, replay step or replay pause. The solved state (any
    // other value) is the view's business: it fades the lights and completes.
    FrameOutput Frame(const FrameInput& in);
    // A skip: the board is reset and the solution replays from its start.
    void StartReplay();
    // The look after a restored state (pressed cells, labels, start cell).
    void RebuildAfterLoad();
    bool Solved() const { return state != 1 && state != 3 && state != 5; }

    Cell& At(int32_t col, int32_t row) { return cells[row * kColumns + col]; }
    static bool Inside(int32_t col, int32_t row) { return col >= 0 && col < kColumns && row >= 0 && row < kRows; }
    void Enter(int32_t col, int32_t row);
    void Toggle(Cell& cell);
    void UpdateLabels();
    void ResetBoard();
    // Neighbour (col, row) in slot 0..5, or false outside the grid.
    bool Neighbour(int slot, int32_t& col, int32_t& row) const;
    int32_t CurrentIndex() const { return curRow * kColumns + curCol; }

    std::array<Cell, kCellCount> cells{};
    int32_t state = 1;
    float timer = 0.0f;
    int32_t curCol = kStartCol, curRow = kStartRow;
    std::array<int32_t, 4> counters{};
    std::array<int32_t, 4> labels{};
    int32_t initialRed = 0, initialGreen = 0, initialBlue = 0;
    std::string solution;
    int32_t replayIndex = 0;
    std::vector<Segment> lines;
    std::optional<Tail> tail;
    std::array<Vec2, 4> labelOffsets{};
    std::vector<Sound> pendingSounds;

private:
    // The cells whose hover look this frame has updated.
    std::array<bool, kCellCount> lit{};
    void HoverLook(Cell& cell, bool hovered, bool held, float dt);
    // The hover look of the cells the frame did not light (the line's
    // cells behind its end, cells out of reach, every cell while the
    // solution replays or once solved) fades out as off the pointer's way.
    void FadeUnlit(float dt);
    void AddSegment(const Cell& from, const Cell& to, Vec2 offset);
    void Play(const FrameInput& in);
    void ReplayStep();
};

// The saved state: state, line end, replay index, three counters, each
// cell's predecessor, the line segments. The reader refuses cells outside
// the grid, a negative replay index and segments that are not finite.
void WriteSwitcherState(MiniGameCommon::StateWriter& writer, const PlatformSwitcherModel& model);
void ReadSwitcherState(MiniGameCommon::StateReader& reader, PlatformSwitcherModel& model);

} // namespace TheGame::PlatformSwitcher
