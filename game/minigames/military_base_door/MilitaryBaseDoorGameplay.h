#pragma once
// The military base door over its scene: the sixteen tile layers, their
// selection glows and placeholders, and the hover glow, driven by
// MilitaryBaseDoorModel.
#include "game/minigames/common/MiniGameBase.h"
#include "game/minigames/military_base_door/MilitaryBaseDoorModel.h"

#include <memory>

namespace GameTools {
class Sprite2D;
}

namespace TheGame::MilitaryBaseDoor {

class Gameplay : public MiniGameCommon::MiniGameBase {
public:
    explicit Gameplay(const QuestEngine::MiniGameCreationContext& context);
    ~Gameplay() override;

    void Refresh(bool paused) override;
    void Complete(bool bySkip) override;
    void SoftReset() override;
    void WriteState(MiniGameCommon::StateWriter& writer) const override;
    void ReadState(MiniGameCommon::StateReader& reader) override;
    // Every tile on its place, the last swap still fading: the door is
    // solved once it ends.
    bool FinishingByPlay() const override;

    std::unique_ptr<MilitaryBaseDoorModel> model;

protected:
    // Every tile on its place, whole, none chosen and no hover glow: the
    // board the arrangement fade would bring in over the first frames, from
    // the scene's layout or the look the scene was saved with.
    void ShowStateAtOnce() override;

private:
    void Sync();

    std::array<GameTools::Sprite2D*, kTileCount> pictures{};
    std::array<GameTools::Sprite2D*, kTileCount> induced{};
    GameTools::Sprite2D* pressedGlow = nullptr;
};

} // namespace TheGame::MilitaryBaseDoor
