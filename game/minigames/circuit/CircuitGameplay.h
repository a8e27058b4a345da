#pragma once
// The circuit on the scene: its own lamp, light and number pictures under the
// window of the layer "back", driven by the rules in CircuitModel.
#include "game/minigames/circuit/CircuitModel.h"
#include "game/minigames/common/ModelGame.h"

#include <array>
#include <memory>
#include <vector>

namespace VelkorEngine {
class GUIWindow;
class Shader;
}
namespace GameTools {
class Sprite2D;
}

namespace TheGame::CircuitMinigame {

class Gameplay : public MiniGameCommon::ModelGame<Gameplay, true> {
public:
    // A missing data file raises FileError out of the constructor.
    explicit Gameplay(const QuestEngine::MiniGameCreationContext& context);
    ~Gameplay() override;

    void Refresh(bool paused) override;
    void Complete(bool bySkip) override;
    // The saved phase, level and lamps; a circuit saved finished reopens
    // solved.
    void ReadState(MiniGameCommon::StateReader& reader) override;
    // The last loop closed by play, its pause still playing.
    bool FinishingByPlay() const override;

    const CircuitModel& Model() const { return *model; }

private:
    friend ModelGame;

    void Sync();
    void MakeNumberPictures();
    VelkorEngine::Shader* Material(const std::string& name) const;

    std::unique_ptr<CircuitModel> model;
    VelkorEngine::GUIWindow* back = nullptr;
    std::array<std::unique_ptr<GameTools::Sprite2D>, kLampCount> lampPictures;
    std::array<std::unique_ptr<GameTools::Sprite2D>, kLampCount> lightPictures;
    std::vector<std::unique_ptr<GameTools::Sprite2D>> numberPictures;
    std::vector<std::string> numberMaterials;
    int32_t shownLevelLoads = -1;
};

} // namespace TheGame::CircuitMinigame
