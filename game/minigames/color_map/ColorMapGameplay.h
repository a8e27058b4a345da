#pragma once
// The colour map on the scene's layers: the four lamps and the thirty
// regions with their click areas and painted looks, driven by the rules in
// ColorMapModel.
#include "game/minigames/color_map/ColorMapModel.h"
#include "game/minigames/common/ModelGame.h"

#include <array>

namespace GameTools {
class Sprite2D;
}

namespace TheGame::ColorMap {

class Gameplay : public MiniGameCommon::ModelGame<Gameplay, false> {
public:
    explicit Gameplay(const QuestEngine::MiniGameCreationContext& context);

    void Refresh(bool paused) override;
    void Complete(bool bySkip) override;
    // The saved colours; a map saved with every region painted reopens
    // solved.
    void ReadState(MiniGameCommon::StateReader& reader) override;

    const ColorMapModel& Model() const { return model; }

protected:
    void ReopenCompleted(bool bySkip) override;
    // The lamps and the painted regions stand as the map leaves them: the
    // looks the lamps would fade to from their start over the first frames.
    void ShowStateAtOnce() override;

private:
    friend ModelGame;

    struct RegionLayers {
        GameTools::Sprite2D* hitArea = nullptr;
        std::array<GameTools::Sprite2D*, kLampCount> colours{};
    };

    void Sync();
    void PlaySounds();

    ColorMapModel model;
    std::array<GameTools::Sprite2D*, kLampCount> lamps{};
    std::array<RegionLayers, kRegionCount> regionLayers{};
};

} // namespace TheGame::ColorMap
