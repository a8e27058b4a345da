#pragma once
// The rules of the galley map: five chips on the points of a path graph,
// routed breadth first to the point nearest a click, stopped by collisions,
// solved when every chip rests on its home point. Plain data, no engine:
// the view feeds it the frame's input and copies its positions and alphas
// onto the sprites.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace GameTools {
template <class T>
class XMLNode;
}

namespace TheGame::GalleyMinigame {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

struct Point {
    uint32_t id = 0;
    int32_t x = 0;
    int32_t y = 0;
};

// The path graph as read from "galley.xml".
struct GalleyData {
    std::vector<Point> points;
    // Each path's point numbers, in file order.
    std::vector<std::vector<uint32_t>> paths;
};

// Reads the data file's tree (a null root gives no points). Any fault (fewer
// points than the chip table needs, an id other than its position, a path
// without points, a point number that is no number or out of range) raises
// the fatal error naming the file.
GalleyData ReadGalleyData(const GameTools::XMLNode<char>* root, const std::wstring& fileName);

constexpr int kChipCount = 5;
constexpr float kSpeed = 560.0f;
constexpr float kCollision = 65.0f;
constexpr float kCursorOffset = 20.0f;
constexpr float kRestLimit = 0.0001f;
constexpr int kPathLayerCount = 7;

struct ChipDef {
    const char* name;
    int32_t start;
    int32_t home;
};
extern const std::array<ChipDef, kChipCount> kChips;
// The highest point number the chip table uses, plus one.
constexpr uint32_t kMinimumPoints = 47;

struct Chip {
    int32_t home = 0;
    int32_t current = 0;
    int32_t firstHeading = 0;
    float segmentTime = 0.0f;
    Vec2 position; // the picture's position in the chip window
    float pictureAlpha = 1.0f;
    float highlightAlpha = 0.0f;
    float endAlpha = 0.0f;
    bool endVisible = true;
};

// One chip's record of the saved state.
struct ChipRecord {
    int32_t current = 0;
    int32_t firstHeading = 0;
    float segmentTime = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
};

// What the view reads from the scene in one frame.
struct FrameInput {
    float dt = 0.0f;
    bool pressed = false; // MOUSE1 went down in this frame
    Vec2 cursor;          // GUI cursor position
    std::array<bool, kChipCount> chipHovered{};
    bool clickMaskHovered = false;
    bool goBackHovered = false;
    bool resetClicked = false; // the click hit "reset_button/selection"
    bool completed = false;    // the base's flags
    bool skipped = false;
};

enum class Sound {
    SelectChip,
    MoveLoopStart,
    MoveLoopStop
};

struct FrameOutput {
    std::string cursor; // empty when unchanged
    bool addElapsed = false;
    bool activate = false; // SetActive(true), SetInteractive(true)
    bool complete = false; // Complete(false) is due
    std::vector<Sound> sounds;
};

class GalleyModel {
public:
    explicit GalleyModel(GalleyData data);

    FrameOutput Frame(const FrameInput& in);

    std::vector<ChipRecord> SaveRecords() const;
    // Records beyond the fifth are ignored; chips without one keep theirs.
    // A record naming a point outside the graph is refused as a whole.
    bool LoadRecords(const std::vector<ChipRecord>& records);

    // Nearest point to a cursor position (after the offset), earlier wins.
    int32_t NearestPoint(Vec2 cursor) const;
    // Breadth-first route from the selected chip's point to `target`.
    bool Search(bool avoidBlocked);
    void ComputeBlocked();
    bool Linked(uint32_t a, uint32_t b) const { return adjacency[a * count + b]; }
    Vec2 PointPos(int32_t p) const { return {float(points[p].x), float(points[p].y)}; }

    std::vector<Point> points;
    uint32_t count = 0;
    std::vector<bool> adjacency;
    std::array<Chip, kChipCount> chips{};
    std::array<float, kChipCount> pathPictureAlpha{};
    std::array<float, kPathLayerCount> pathLayerAlpha{};
    int32_t selected = -1;
    int32_t state = 0;
    bool backMove = false;
    Vec2 backFrom, backTo;
    int32_t target = 0;
    std::vector<int32_t> route;
    std::vector<int32_t> visited, reached, blocked;
    std::vector<std::pair<int32_t, int32_t>> edges;
    std::map<int32_t, std::vector<int32_t>> reachedFrom;
    // The picture the skip's animation ends on, at once: every chip on its
    // home point with its end picture, the paths shown.
    void ShowSkipFinish();
    // The picture a game solved by play settles on, at once: every chip at
    // home with its end picture and its lit stretch, none chosen, the paths
    // shown.
    void ShowSolvedFinish();
    // The picture an unsolved map settles on, at once: a chip resting on its
    // home point with its end picture and its lit stretch, every other chip
    // without them, none chosen.
    void ShowSettled();
    int32_t skipPhase = 0;
    float skipTime = 0.0f;
    bool moveLoopPlaying = false;

private:
    bool SelectChip(const FrameInput& in, FrameOutput& out);
    bool MapClick(const FrameInput& in, FrameOutput& out);
    void MoveStep(const FrameInput& in, FrameOutput& out);
    void Arrival(FrameOutput& out);
    void Fades(const FrameInput& in);
    void SkipAnimation(float dt);
    void StartBackMove();
    void StopLoop(FrameOutput& out);
    void StartLoop(FrameOutput& out);
    bool AtHome(const Chip& chip) const { return chip.current == chip.home && chip.segmentTime < kRestLimit; }
};

} // namespace TheGame::GalleyMinigame
