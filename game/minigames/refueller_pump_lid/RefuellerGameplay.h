#pragma once
// The refueller pump lid over its scene: chip and finish-mark layers and
// four buttons with their glows, driven by RefuellerModel.
#include "game/minigames/common/ModelGame.h"
#include "game/minigames/refueller_pump_lid/RefuellerModel.h"

#include <memory>
#include <vector>

namespace GameTools {
class Sprite2D;
}

namespace TheGame::RefuellerPumpLid {

// The model's saved state, as the common base writes and reads it.
void WriteModelState(MiniGameCommon::StateWriter& writer, const RefuellerModel& model);
void ReadModelState(MiniGameCommon::StateReader& reader, RefuellerModel& model);

class Gameplay : public MiniGameCommon::ModelGame<Gameplay, true> {
public:
    explicit Gameplay(const QuestEngine::MiniGameCreationContext& context);
    ~Gameplay() override;

    void Refresh(bool paused) override;
    void Complete(bool bySkip) override;
    // The saved chips; a lid saved with every chip home reopens solved.
    void ReadState(MiniGameCommon::StateReader& reader) override;

    std::unique_ptr<RefuellerModel> model;

private:
    friend ModelGame;

    void Sync();

    struct ChipSprites {
        GameTools::Sprite2D* picture = nullptr;
        GameTools::Sprite2D* finishMark = nullptr;
        Vec2 markOffset;
    };
    std::vector<ChipSprites> chipSprites;
    std::array<GameTools::Sprite2D*, kButtonCount> buttons{}, selects{}, uses{};
};

} // namespace TheGame::RefuellerPumpLid
