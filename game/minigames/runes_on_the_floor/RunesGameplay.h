#pragma once
// The runes on the floor over their scene: dots, chalk layers, rune pictures
// and the rag of the scene, and the chalk, glow, eraser, band and stroke
// sprites the game makes, driven by RunesModel.
#include "game/minigames/common/MiniGameBase.h"
#include "game/minigames/runes_on_the_floor/RunesModel.h"

#include <memory>
#include <vector>

namespace GameTools {
class Sprite2D;
}
namespace SceneTools {
class SceneLayer;
}

namespace TheGame::RunesOnTheFloorMinigame {

class Gameplay : public MiniGameCommon::MiniGameBase {
public:
    explicit Gameplay(const QuestEngine::MiniGameCreationContext& context);
    ~Gameplay() override;

    void Refresh(bool paused) override;
    void Complete(bool bySkip) override;
    void WriteState(MiniGameCommon::StateWriter& writer) const override;
    void ReadState(MiniGameCommon::StateReader& reader) override;

    std::unique_ptr<RunesModel> model;

protected:
    void ShowStateAtOnce() override;

private:
    // Where the pointer is, in the scene's units.
    Vec2 PointerInScene() const;
    // A stroke sprite of the lines window: a strip 8 units thick between
    // two points.
    struct ChalkLine {
        std::unique_ptr<GameTools::Sprite2D> sprite;
        std::string material;
        Vec2 start, end;
    };
    void Sync();
    // A stroke of the chalk of `kind`, drawn in that chalk's colour.
    void SetLine(ChalkLine& line, uint32_t kind, bool highlighted, Vec2 start, Vec2 end, bool visible);
    std::unique_ptr<GameTools::Sprite2D> MakeSprite(const std::string& material, Vec2 size) const;
    SceneTools::SceneLayer* Required(const std::string& path) const;

    VelkorEngine::GUIWindow* linesWindow = nullptr;
    std::array<GameTools::Sprite2D*, kDotCount + 1> dots{};
    std::array<SceneTools::SceneLayer*, kRuneCount> chalkLayers{};
    std::array<SceneTools::SceneLayer*, 6> selections{};
    std::array<GameTools::Sprite2D*, 6> runePictures{}, runeGlows{};
    SceneTools::SceneLayer* rag = nullptr;
    SceneTools::SceneLayer* goBack = nullptr;
    SceneTools::SceneLayer* subBook = nullptr;
    std::unique_ptr<GameTools::Sprite2D> chalk, glow, eraser;
    bool skipSpritesMade = false;
    ChalkLine band;
    std::vector<ChalkLine> strokes;
};

} // namespace TheGame::RunesOnTheFloorMinigame
