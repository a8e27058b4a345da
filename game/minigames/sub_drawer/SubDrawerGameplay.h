#pragma once
// The sub drawer over its scene: each tile's layer sprite moves along the
// ring tracks through its model animation's frame ranges.
#include "game/minigames/common/MiniGameBase.h"
#include "game/minigames/sub_drawer/SubDrawerModel.h"

#include <array>
#include <memory>

namespace GameTools {
class Sprite2D;
}
namespace SceneTools {
class SceneLayer;
}

namespace TheGame::SubDrawer {

class Gameplay;

// The saved board: seven 32-bit tiles (raises StateReadError when short).
std::array<int32_t, kTiles> ReadSavedBoard(MiniGameCommon::StateReader& reader);

// One ring of three places and its two buttons.
class Ring {
public:
    Ring(Gameplay& game, int index);
    // Puts the ring's tiles on its track for its direction, at the first
    // frame of their ranges, and plays them when asked.
    void SetAnimation(bool play);
    bool Finished() const;

    Gameplay& game;
    int index = 0;
    std::array<SceneTools::SceneLayer*, 2> buttons{};
};

class Gameplay : public MiniGameCommon::MiniGameBase {
public:
    // Every layer of the tile and ring tables is required: a missing one is fatal.
    explicit Gameplay(const QuestEngine::MiniGameCreationContext& context);
    ~Gameplay() override;

    void Refresh(bool paused) override;
    void Complete(bool bySkip) override;
    void WriteState(MiniGameCommon::StateWriter& writer) const override;
    void ReadState(MiniGameCommon::StateReader& reader) override;

    void ShowModel();
    void Apply(const FrameOutput& out);

    SubDrawerModel model;
    std::array<GameTools::Sprite2D*, kTiles> tileSprites{};
    std::array<GameTools::Sprite2D*, kTiles> overlaySprites{};
    std::array<GameTools::Sprite2D*, kTiles> glowSprites{};
    std::array<std::unique_ptr<Ring>, kRings> rings;

protected:
    // The tiles at home show their overlay and glow, the others none: the
    // looks a close-up played afresh would fade to over its first frames.
    void ShowStateAtOnce() override;
};

} // namespace TheGame::SubDrawer
