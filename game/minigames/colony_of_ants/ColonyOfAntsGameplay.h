#pragma once
// The ant maze on the scene: the ant's standing and walking pictures, the
// arrow buttons that travel with it, the fog window and the four fog pieces
// of the scene, driven by ColonyOfAntsModel.
#include "game/minigames/colony_of_ants/ColonyOfAntsModel.h"
#include "game/minigames/common/ModelGame.h"

#include <array>
#include <memory>

namespace VelkorEngine {
class GUIWindow;
}
namespace GameTools {
class Sprite2D;
}
namespace SceneTools {
class SceneLayer;
}

namespace TheGame::ColonyOfAntsMinigame {

struct ArrowButtonSprites {
    std::array<std::unique_ptr<GameTools::Sprite2D>, 3> looks;
    VelkorEngine::GUIWindow* container = nullptr;
};

class Gameplay : public MiniGameCommon::ModelGame<Gameplay, false> {
public:
    explicit Gameplay(const QuestEngine::MiniGameCreationContext& context);
    // Stops the game's own walking sound and removes its pictures.
    ~Gameplay() override;

    void Refresh(bool paused) override;
    void Complete(bool bySkip) override;
    // The saved walk; an ant saved home, or walking or done with the skip's
    // walk, reopens solved.
    void ReadState(MiniGameCommon::StateReader& reader) override;

    const ColonyOfAntsModel& Model() const { return model; }

private:
    friend ModelGame;

    void Sync();
    bool Inside(const ArrowButtonSprites& button, int look, VelkorEngine::Vector2 pointer) const;

    ColonyOfAntsModel model;
    std::unique_ptr<GameTools::Sprite2D> walkingPicture;
    std::unique_ptr<GameTools::Sprite2D> standingPicture;
    std::unique_ptr<GameTools::Sprite2D> fogWindow;
    std::array<SceneTools::SceneLayer*, 4> fogParts{};
    // Where the fog layer stands in the scene: the fog parts, its siblings,
    // are laid out from there like the fog window inside it, so that the
    // scene may place the whole board where it likes.
    VelkorEngine::GUIWindow* fogLayer = nullptr;
    std::array<ArrowButtonSprites, 4> arrows;
};

} // namespace TheGame::ColonyOfAntsMinigame
