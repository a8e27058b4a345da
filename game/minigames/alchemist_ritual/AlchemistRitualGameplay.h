#pragma once
// The alchemist ritual on the scene's layers: the moon with its glow and its
// four arrows, driven by the sliding maze of AlchemistRitualModel.
#include "game/minigames/alchemist_ritual/AlchemistRitualModel.h"
#include "game/minigames/common/ModelGame.h"

#include <array>
#include <memory>

namespace GameTools {
class Sprite2D;
}

namespace TheGame::AlchemistRitual {

class Gameplay : public MiniGameCommon::ModelGame<Gameplay, true> {
public:
    // A layer of the moon or its arrows missing from the scene is the fatal
    // error naming it.
    explicit Gameplay(const QuestEngine::MiniGameCreationContext& context);

    void Refresh(bool paused) override;
    // The saved cell; a moon saved on the goal reopens solved. The arrows
    // stay live: the moon may still be moved off the goal.
    void ReadState(MiniGameCommon::StateReader& reader) override;

    const AlchemistRitualModel& Model() const { return *model; }

protected:
    // The moon and its arrows stand as the model has them: a game made
    // afresh shows its moon whole from its first frame, not the look the
    // scene was saved with until its first update.
    void ShowStateAtOnce() override { Sync(); }

private:
    friend ModelGame;

    struct ArrowSprites {
        GameTools::Sprite2D* arrow = nullptr;
        GameTools::Sprite2D* selection = nullptr;
        GameTools::Sprite2D* glow = nullptr;
        GameTools::Sprite2D* light = nullptr;
    };

    void Sync();

    GameTools::Sprite2D* tokenSprite = nullptr;
    GameTools::Sprite2D* tokenGlow = nullptr;
    std::array<ArrowSprites, 4> arrows{};
    std::unique_ptr<AlchemistRitualModel> model;
};

} // namespace TheGame::AlchemistRitual
