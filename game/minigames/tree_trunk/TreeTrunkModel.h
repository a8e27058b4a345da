#pragma once
// The rules of the hexagonal chip board without any sprite: chips turned by
// 60 degrees a click, lines between contact points, the flow from the start
// chip through neighbours, and the win test. The board comes from the
// configuration file; the game object draws each chip at its angle.
#include "engine/xml/XMLNode.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace TheGame::TreeTrunk {

inline constexpr int kSides = 6;
inline constexpr int kPoints = 12;
inline constexpr int kLinesPerChip = 6;
inline constexpr float kTurnRate = 3.0f;
inline constexpr float kFadeRate = 3.0f;

// Board point of chip point p on a chip turned by r, and back.
int ChipToBoard(int point, int rotation);
int BoardToChip(int point, int rotation);
// The neighbour's contact point facing board point q.
int MirrorPoint(int point);

struct LineConfig {
    int a = -1; // chip points from 0; -1 for a line the chip lacks
    int b = -1;
};

struct CellConfig {
    std::string layer;
    int side = 0;
    std::array<LineConfig, kLinesPerChip> lines;
    std::array<int, kSides> neighbours{}; // chip numbers from 1; 0 for none
};

struct BoardConfig {
    std::vector<CellConfig> cells;
    int startCell = 0;            // chip index from 0
    std::vector<int> startPoints; // board points from 0
    int finishCell = 0;
    std::vector<int> finishPoints;
};

// Reads the configuration file's root. Missing sections and chip or point
// numbers outside the board are configuration errors (FatalError naming the
// file and the value).
BoardConfig ReadBoard(const GameTools::XMLNode<char>& root, const std::wstring& fileName);

struct LineModel {
    bool lit = false;
    int a = -1;
    int b = -1;
    float alpha = 0.0f;
};

struct CellModel {
    std::array<LineModel, kLinesPerChip> lines;
    std::array<int, kSides> neighbours{}; // chip index, -1 for none
    int startRotation = 0;
    int rotation = 0;
    float angle = 0.0f;
    float startAngle = 0.0f;
    float targetAngle = 0.0f;
    float t = 0.0f;
    bool turning = false;
    bool locked = false;
    float glowAlpha = 0.0f;
    float liteAlpha = 0.0f;

    bool HasLitLine() const;
};

struct CellInput {
    bool hovered = false; // the selection window is under the pointer
    bool pressed = false; // MOUSE1 went down this frame
};

struct FrameOutput {
    bool rotateSound = false;
    bool checked = false;
    bool completeSolved = false;
};

class TreeTrunkModel {
public:
    explicit TreeTrunkModel(const BoardConfig& board);

    // One playable frame (the start variable is set): chip updates, the
    // connection check when turning starts or stops, the win test.
    FrameOutput Update(float frameTime, const std::vector<CellInput>& input);
    void CheckConnections(FrameOutput& out);
    bool AnyTurning() const;

    // Ends the fades at once: every line as lit or dark as the flow last
    // checked leaves it, no hover glow, no click flash. A chip still
    // turning keeps its turn.
    void ShowLinesAtOnce();

    void StartTurn(CellModel& cell, float target);
    // The skip: every chip turns to rotation 0 and is locked.
    void TurnAllHome();
    void SoftReset();

    std::vector<int32_t> Save() const;
    // False (nothing changed) when the count or a rotation is out of range.
    bool Load(const std::vector<int32_t>& rotations);

    std::vector<CellModel> cells;
    int startCell = 0;
    std::vector<int> startPoints;
    int finishCell = 0;
    std::vector<int> finishPoints;
    bool turningSeen = true;
    bool completed = false; // mirrors the base flag
};

} // namespace TheGame::TreeTrunk
