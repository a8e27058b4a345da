#pragma once
// The elements barrier on the scene's layers: sixteen tiles with their glow,
// the four amulets and the whirligig, the element glows, driven by the rules
// in ElementsBarrierModel.
#include "game/minigames/common/MiniGameBase.h"
#include "game/minigames/elements_barrier/ElementsBarrierModel.h"

#include <array>

namespace GameTools {
class Sprite2D;
}

namespace TheGame::ElementsBarrier {

// The three looks of one control.
struct ControlLayers {
    GameTools::Sprite2D* normal = nullptr;
    GameTools::Sprite2D* over = nullptr;
    GameTools::Sprite2D* held = nullptr;
};

class Gameplay : public MiniGameCommon::MiniGameBase {
public:
    explicit Gameplay(const QuestEngine::MiniGameCreationContext& context);

    void Refresh(bool paused) override;
    void Complete(bool bySkip) override;
    void SoftReset() override;
    void WriteState(MiniGameCommon::StateWriter& writer) const override;
    void ReadState(MiniGameCommon::StateReader& reader) override;
    // The elements in place by play, the finish a frame from completing.
    bool FinishingByPlay() const override;

    const ElementsBarrierModel& Model() const { return model; }

protected:
    // The tiles' glows stand as their slots leave them and no control looks
    // pointed at: the looks a close-up played afresh would fade to over
    // its first frames.
    void ShowStateAtOnce() override;
    // It starts in its update once the four amulets stand in their places.
    bool StartsInItsUpdate() const override { return true; }

private:
    struct TileLayers {
        GameTools::Sprite2D* base = nullptr;
        GameTools::Sprite2D* glow = nullptr;
    };

    void Sync();
    void PlayModelSounds();

    ElementsBarrierModel model;
    std::array<ControlLayers, kControlCount> controls{};
    std::array<TileLayers, kTileCount> tiles{};
    std::array<GameTools::Sprite2D*, 4> elementGlows{};
    GameTools::Sprite2D* whirligigDone = nullptr;
};

} // namespace TheGame::ElementsBarrier
