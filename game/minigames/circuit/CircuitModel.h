#pragma once
// The rules of the circuit puzzle: 60 lamps between 6 x 6 junctions, the
// numbered cells of each level, the loop search that puts out stray lamps,
// the level sequence and the skip that lights the solution lamp by lamp.
// Positions are relative to the scene layer the view hangs the pictures on.
#include "engine/core/Math.h"
#include "game/minigames/common/StateIO.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace TheGame::CircuitMinigame {

constexpr int kLampCount = 60;
constexpr int kNodeCount = 36;
constexpr float kLightFadeRate = 5.0f;
constexpr float kNumberPhaseTime = 0.5f;
constexpr float kSkipStepTime = 0.33f;
constexpr float kNewNumberAlpha = 0.1f;

extern const char* const kDataFile;
extern const char* const kMaterialPrefix;
extern const char* const kSoundLamp;
extern const char* const kSoundContour;
extern const char* const kSoundComplete;
extern const char* const kCompleteVariable;

enum Phase : int32_t {
    NumbersAppear = 0,
    Play = 1,
    LevelSolved = 2,
    Skip = 3,
    Finish = 4
};

// One numbered cell of a level: column and row 0-4.
struct CellData {
    int32_t column = 0;
    int32_t row = 0;
    int32_t number = 0;
};
struct LevelData {
    int32_t level = 0;
    std::vector<CellData> cells;
    // Solution lamp indices in document order.
    std::vector<int32_t> solution;
};
// The data file: the number of the root's children and the levels read.
struct LevelSet {
    size_t childCount = 0;
    std::vector<LevelData> levels;
};

// Geometry of lamp i.
bool IsHorizontal(int lamp);
VelkorEngine::Vector2 LampPosition(int lamp);
VelkorEngine::Vector2 LampSize(int lamp);
std::array<int, 2> LampEnds(int lamp);
VelkorEngine::Vector2 CellPosition(int column, int row);
std::array<int, 4> CellLamps(int column, int row);
// Lamp index of a solution element of the data file; -1 when the values lie
// outside the grid.
int HorizontalLampIndex(int x, int y);
int VerticalLampIndex(int x, int y);
// Whether the pointer (relative to the lamps' parent) lies in the lamp's hit
// zone.
bool HitsLamp(int lamp, VelkorEngine::Vector2 pointer);

struct Lamp {
    bool lit = false;
    float lightAlpha = 0.0f;
    // Numbered cells on either side (indices into cells), -1 for none.
    std::array<int, 2> sides{-1, -1};
    int32_t solutionOrder = 0;
};

struct Node {
    bool visited = false;
    uint32_t cursor = 0;
    std::vector<int> lamps;
};

struct NumberCell {
    int32_t remaining = 0;
    VelkorEngine::Vector2 position;
    std::string material;
    float alpha = kNewNumberAlpha;
};

struct CircuitInput {
    float frameTime = 0.0f;
    bool pressed = false;
    // The pointer relative to the lamps' parent window.
    VelkorEngine::Vector2 pointer;
};

class CircuitModel {
public:
    explicit CircuitModel(LevelSet data);

    void LoadLevel();
    // One unpaused frame; returns true when the game must call the base's
    // completion (phase 4, not yet completed).
    bool Refresh(const CircuitInput& input, bool baseCompleted);
    void Complete(bool bySkip);
    // The last level's loop is closed (its pause plays) or the game waits
    // for its completion.
    bool Solved() const;
    void SoftReset();
    // Restores phase, level and the lit lamps; false (nothing changed) for an
    // unknown phase.
    bool Restore(int32_t savedPhase, int32_t savedLevel, const std::array<bool, kLampCount>& lit);

    // Switches a lamp; switching off flashes its light.
    void Switch(int lamp, bool on);
    // Searches a loop of lit lamps from a junction, puts out the lamps off
    // it and reports whether the level is solved.
    bool LoopTest(int start);
    // phase, level and one byte per lamp (68 bytes).
    void WriteState(MiniGameCommon::StateWriter& writer) const;
    void ReadState(MiniGameCommon::StateReader& reader);

    int32_t phase = NumbersAppear;
    int32_t level = 1;
    float phaseTime = 0.0f;
    int32_t skipStep = 1;
    std::array<Lamp, kLampCount> lamps;
    std::array<Node, kNodeCount> nodes;
    std::vector<NumberCell> cells;
    // Counts the level loads, so that the view remakes its number pictures.
    int32_t levelLoads = 0;
    std::string cursor = "default";
    bool interactive = true;
    std::vector<std::string> sounds;
    // True once the completion variable was asked for.
    bool completeVariableSet = false;

private:
    void SetRemaining(NumberCell& cell, int32_t remaining);
    void LightFade(int lamp, float dt);
    void SetNumberAlpha(float alpha);

    LevelSet data;
};

// The material of a numbered cell for the count still missing.
std::string NumberMaterial(int32_t remaining);

} // namespace TheGame::CircuitMinigame
