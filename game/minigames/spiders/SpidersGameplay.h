#pragma once
// The rock baskets over their scene: the place layers' sprites carry the
// turntable animation and each rock's texture, the tongs layers the ring's
// animation; the game makes no sprites of its own.
#include "game/minigames/common/MiniGameBase.h"
#include "game/minigames/spiders/SpidersModel.h"

#include <array>
#include <memory>
#include <string>

namespace GameTools {
class Sprite2D;
}
namespace SceneTools {
class SceneLayer;
}

namespace TheGame::Spiders {

// The saved sequence of 40 32-bit integers (raises StateReadError when short).
std::array<int32_t, kSavedInts> ReadSavedInts(MiniGameCommon::StateReader& reader);

class Gameplay : public MiniGameCommon::MiniGameBase {
public:
    // Every layer the tables name is required: a missing one is fatal.
    explicit Gameplay(const QuestEngine::MiniGameCreationContext& context);
    ~Gameplay() override;

    void Refresh(bool paused) override;
    void Complete(bool bySkip) override;
    void WriteState(MiniGameCommon::StateWriter& writer) const override;
    void ReadState(MiniGameCommon::StateReader& reader) override;

    // Puts every tongs and rock sprite at rest at its position at once.
    void PlaceAll();
    void ShowModel();
    void SetRockTexture(int basket, int rock);
    void SetHeldTexture(int tongs);

    SpidersModel model;
    std::array<GameTools::Sprite2D*, kTongs> tongsSprites{};
    std::array<GameTools::Sprite2D*, kTongs> heldSprites{};
    std::array<std::array<GameTools::Sprite2D*, kRocksPerBasket>, kBaskets> rockSprites{};
    std::array<std::array<int32_t, kRocksPerBasket>, kBaskets> shownKinds{};
    std::array<int32_t, kTongs> shownHeld{};
    SceneTools::SceneLayer* centre = nullptr;
    std::array<SceneTools::SceneLayer*, kBaskets> basketControls{};
    std::string* boundVariable = nullptr; // "ce_rocks_minigame"
};

} // namespace TheGame::Spiders
