#pragma once
// The tree trunk over its scene: each chip is a group of layers (base,
// hover glow, click flash, click area and six line pictures) drawn turned
// about the base's centre in a stretched space, so the flattened hexagon
// pictures keep their shape.
#include "game/minigames/common/MiniGameBase.h"
#include "game/minigames/tree_trunk/TreeTrunkModel.h"

#include <array>
#include <memory>
#include <vector>

namespace GameTools {
class Sprite2D;
}

namespace TheGame::TreeTrunk {

inline constexpr const char* kCanStartVariable = "tree_trunk_minigame_can_start";
inline constexpr const char* kRotateSound = "sounds/mini_games/tree_trunk/rotate_chip";
inline constexpr float kStretchBefore = 1.1719f;
inline constexpr float kStretchAfter = 0.8533f;

// The sprites of one chip; null where the scene lacks the layer.
class Cell {
public:
    GameTools::Sprite2D* base = nullptr;
    GameTools::Sprite2D* glow = nullptr;
    GameTools::Sprite2D* lite = nullptr;
    GameTools::Sprite2D* selection = nullptr;
    std::array<GameTools::Sprite2D*, kLinesPerChip> lines{};

    // Every sprite of the chip turned by the angle about the base's centre.
    void Draw(float degrees) const;
};

// The saved rotations of `count` chips (raises StateReadError when short).
std::vector<int32_t> ReadSavedRotations(MiniGameCommon::StateReader& reader, std::size_t count);

class Gameplay : public MiniGameCommon::MiniGameBase {
public:
    // The configuration file is required (a fatal error when missing or
    // wrong); a missing chip layer is logged and the chip drawn without it.
    explicit Gameplay(const QuestEngine::MiniGameCreationContext& context);
    ~Gameplay() override;

    void Refresh(bool paused) override;
    void Complete(bool bySkip) override;
    void SoftReset() override;
    void WriteState(MiniGameCommon::StateWriter& writer) const override;
    void ReadState(MiniGameCommon::StateReader& reader) override;
    // The chips the player turned last lead the flow through once their
    // turns end.
    bool FinishingByPlay() const override;

    void ShowModel();

    std::unique_ptr<TreeTrunkModel> model;

protected:
    // The lines the flow lights stand lit, the others dark, and no chip
    // glows or flashes: the light a reopened board would fade in over its
    // first frames.
    void ShowStateAtOnce() override;
    // It starts in its update once its start variable is set.
    bool StartsInItsUpdate() const override { return true; }

public:
    std::vector<std::unique_ptr<Cell>> cells;
};

} // namespace TheGame::TreeTrunk
