#pragma once
// The bonfire on the scene: the pieces' tray and board looks and shadows, the
// rotate button and the board cell, all layers of the scene, plus the
// preview quads of the game's own, driven by BonfireModel.
#include "game/minigames/bonfire/BonfireModel.h"
#include "game/minigames/common/ModelGame.h"

#include <array>
#include <memory>

namespace VelkorEngine {
class ShaderDescriptor;
}
namespace GameTools {
class Sprite2D;
}

namespace TheGame::Bonfire {

// The three looks of the rotate button.
class RotateButton {
public:
    virtual ~RotateButton() = default;
    int32_t current = 0;
    std::array<GameTools::Sprite2D*, 3> looks{};
};

class Gameplay : public MiniGameCommon::ModelGame<Gameplay, true> {
public:
    // Every layer the game shows is required: a missing one is the fatal
    // error naming it.
    explicit Gameplay(const QuestEngine::MiniGameCreationContext& context);
    ~Gameplay() override;

    void Refresh(bool paused) override;
    void Complete(bool bySkip) override;
    // The saved board; a bonfire saved finishing reopens solved, or, saved
    // in its skip's finish, knows that it ends by the skip.
    void ReadState(MiniGameCommon::StateReader& reader) override;
    // The board filled by play, its lit finish still playing.
    bool FinishingByPlay() const override;

    const BonfireModel& Model() const { return *model; }

private:
    friend ModelGame;

    void Sync();

    GameTools::Sprite2D* placeholder = nullptr;
    RotateButton rotateButton;
    std::array<std::array<GameTools::Sprite2D*, 7>, kPieceCount> pieceLayers{};
    std::unique_ptr<BonfireModel> model;
    std::unique_ptr<VelkorEngine::ShaderDescriptor> plainMaterial;
    std::unique_ptr<GameTools::Sprite2D> previewFrame;
    std::array<std::unique_ptr<GameTools::Sprite2D>, 9> previewCells;
};

} // namespace TheGame::Bonfire
