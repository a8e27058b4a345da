#pragma once
// The jigsaw on the scene: 21 pieces made from the texture pack
// "puzzle/layers" under a window of the game's own, each with its placed
// look, started at the positions of the layout file and driven by
// JigsawModel.
#include "game/minigames/common/ModelGame.h"
#include "game/minigames/jigsaw/JigsawModel.h"

#include <array>
#include <memory>
#include <string>

namespace VelkorEngine {
class GUIWindow;
}
namespace GameTools {
class Sprite2D;
}

namespace TheGame::PuzzleMiniGame {

class Gameplay : public MiniGameCommon::ModelGame<Gameplay, false> {
public:
    // A layout file that cannot be read is the fatal error with the file
    // error's message.
    explicit Gameplay(const QuestEngine::MiniGameCreationContext& context);
    ~Gameplay() override;

    void Refresh(bool paused) override;
    void Complete(bool bySkip) override;
    // The placed pieces; a picture saved whole reopens solved.
    void ReadState(MiniGameCommon::StateReader& reader) override;
    // Every piece dropped home, the last still snapping or settling into
    // its place: the picture is whole once they end.
    bool FinishingByPlay() const override;

    const JigsawModel& Model() const { return *model; }

private:
    friend ModelGame;

    struct PieceSprites {
        std::unique_ptr<GameTools::Sprite2D> sprite;
        std::unique_ptr<GameTools::Sprite2D> placedSprite;
    };

    void Sync();

    std::string layoutFileName;
    VelkorEngine::GUIWindow* pieceWindow = nullptr;
    std::array<PieceSprites, kPieceCount> sprites;
    std::unique_ptr<JigsawModel> model;
    std::string* activateVariable = nullptr;
};

} // namespace TheGame::PuzzleMiniGame
