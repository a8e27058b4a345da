#pragma once
// The ant maze: the fixed maze text (prepared once per process), runs along
// corridors that stop at side openings, the skip walk along the traced route,
// the arrow buttons' looks and the fog window that follows the ant. The view
// copies positions, alphas and looks onto its sprites and the scene's fog
// layers.
#include "engine/core/Math.h"
#include "game/minigames/common/StateIO.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace TheGame::ColonyOfAntsMinigame {

constexpr int kTextRows = 17;
constexpr int kTextColumns = 29;
constexpr int kCellColumns = 15;
constexpr int kCellRows = 9;
constexpr int kSkipSteps = 42;
constexpr float kStepTime = 0.3f;
constexpr float kCrossFadeRate = 5.0f;
constexpr VelkorEngine::Vector2 kPictureOffset{-30.0f, -66.0f};
constexpr VelkorEngine::Vector2 kFogOffset{-103.0f, -121.0f};
constexpr VelkorEngine::Vector2 kButtonBase{-588.0f, -450.0f};
constexpr VelkorEngine::Vector2 kFogMin{140.0f, 181.0f};
constexpr VelkorEngine::Vector2 kFogMax{880.0f, 710.0f};

extern const char* const kSoundArrowClick;
extern const char* const kSoundWalkingLoop;
extern const char* const kSkippedVariable;
extern const std::array<int32_t, kSkipSteps> kSkipTable;
// Buttons in the order left, right, up, down: their offsets and frame names.
enum Button {
    Left = 0,
    Right = 1,
    Up = 2,
    Down = 3
};
extern const std::array<VelkorEngine::Vector2, 4> kButtonOffsets;
extern const std::array<const char*, 4> kButtonNames;

enum Phase : int32_t {
    Play = 0,
    SkipWalk = 1,
    Solved = 2,
    SkipWalkDone = 3
};

// The prepared maze: rows upside down (row 0 the last row of the text), the
// start cell and the route from it to the nest.
struct MazeText {
    std::array<std::string, kTextRows> rows;
    std::array<int, 2> start{};
    std::vector<std::array<int, 2>> route;

    // The character at a text position, '\0' outside the text.
    char At(int column, int row) const;
    char Cell(int x, int y) const;
    // The character between a cell and its neighbour in a direction code.
    char Wall(int x, int y, int direction) const;
    bool CanLeave(int x, int y, int direction) const;
};
// Made by the first call and shared by every game object after it.
const MazeText& SharedMaze();

VelkorEngine::Vector2 CellCentre(std::array<int, 2> cell);

struct ArrowButton {
    int32_t state = 0; // 0 normal, 1 pressed, 2 under the pointer
    VelkorEngine::Vector2 position;
};

struct FogRect {
    VelkorEngine::Vector2 min, max;
};

struct AntsInput {
    float frameTime = 0.0f;
    bool mouseDown = false;
    bool keyUp = false, keyDown = false, keyLeft = false, keyRight = false;
    // Per button (left, right, up, down): the pointer inside its normal look,
    // and inside any of its three looks.
    std::array<bool, 4> insideNormalLook{};
    std::array<bool, 4> insideAnyLook{};
};

enum class AntsRequest {
    None,
    CompleteGame,
    CompleteBase
};

struct AntsSavedState {
    std::array<int32_t, 2> cell{};
    int32_t phase = 0;
    bool moving = false;
    bool arrowsShown = true;
    float walkTime = 0.0f, walkDuration = 0.0f;
    VelkorEngine::Vector2 position, target, velocity;
    int32_t skipStep = 0;
    int32_t heading = 2;
};

class ColonyOfAntsModel {
public:
    ColonyOfAntsModel();

    AntsRequest Refresh(const AntsInput& input, bool baseCompleted);
    void Complete(bool bySkip);
    AntsSavedState Save() const;
    // Restores a saved state; false (nothing changed) for values no game can
    // reach (a cell off the maze, an unknown phase or heading, a skip step
    // past the table).
    bool Restore(const AntsSavedState& saved);
    // The 54 state bytes, and back.
    void WriteState(MiniGameCommon::StateWriter& writer) const;
    void ReadState(MiniGameCommon::StateReader& reader);

    // Runs in a direction until a wall or a side opening; true when the ant
    // ends on a nest cell.
    bool Run(int32_t direction);
    void SingleStep(int32_t direction);

    const MazeText& maze;
    int32_t phase = Play;
    std::array<int, 2> cell;
    int32_t heading = 2;
    bool moving = false;
    bool arrowsShown = true;
    bool buttonsVisible = true;
    float walkTime = 0.0f;
    float walkDuration = 0.0f;
    VelkorEngine::Vector2 position, target, velocity;
    int32_t skipStep = 0;
    bool interactive = true;
    std::string cursor = "default";
    float walkingAlpha = 0.0f;
    float standingAlpha = 1.0f;
    VelkorEngine::Vector2 picturePosition;
    VelkorEngine::Vector2 fogWindow;
    std::array<FogRect, 4> fogParts{};
    std::array<ArrowButton, 4> buttons{};
    // Quarter turns of the pictures' textures since the view last took them:
    // count and direction flag.
    std::vector<std::pair<int32_t, bool>> textureTurns;
    std::vector<std::string> sounds;
    bool skippedVariableSet = false;

private:
    void ResetWalk();
    void StartWalk(int cells);
    void WalkUpdate(float dt);
    void Place();
    void HeadingChange(int32_t k);
    void HideArrows();
    void ButtonUpdate(const AntsInput& input);
};

} // namespace TheGame::ColonyOfAntsMinigame
