#pragma once
// The temple gate over its scene: each totem's four texture-pack layers
// (their frame animations show the totem's angle or its move), the places'
// click zones and glows, driven by TempleGateModel.
#include "game/minigames/common/ModelGame.h"
#include "game/minigames/temple_gate/TempleGateModel.h"

#include <memory>

namespace SceneTools {
class SceneLayer;
}

namespace TheGame::TempleGate {

// The model's saved state, as the common base writes and reads it.
void WriteModelState(MiniGameCommon::StateWriter& writer, const TempleGateModel& model);
void ReadModelState(MiniGameCommon::StateReader& reader, TempleGateModel& model);

class Gameplay : public MiniGameCommon::ModelGame<Gameplay, false>, private TotemAnimator {
public:
    explicit Gameplay(const QuestEngine::MiniGameCreationContext& context);
    ~Gameplay() override;

    void Refresh(bool paused) override;
    void Complete(bool bySkip) override;
    // The saved places; a gate saved solved, or skipped, reopens solved.
    void ReadState(MiniGameCommon::StateReader& reader) override;

    std::unique_ptr<TempleGateModel> model;

protected:
    // Solved, the game waits in its solved state, whatever the places show.
    void ReopenCompleted(bool bySkip) override;
    // It turns running, and shows each totem's look, in its update.
    bool StartsInItsUpdate() const override { return true; }
    // No place glows (no totem is chosen), and in play a totem on a place
    // of its goal row shows its plain picture: not the glows and looks the
    // close-up's layers were left with.
    void ShowStateAtOnce() override;

private:
    friend ModelGame;

    void ShowFrame(int32_t totem, int32_t frame) override;
    void PlayMove(int32_t totem, int32_t first, int32_t last) override;
    bool IsMoving(int32_t totem) const override;
    void Stop(int32_t totem) override;
    void Sync();

    std::array<std::array<SceneTools::SceneLayer*, 4>, kTotemCount - 1> totemLayers{};
    std::array<SceneTools::SceneLayer*, kPlaceCount> zones{};
    std::array<SceneTools::SceneLayer*, kPlaceCount> glows{};
};

} // namespace TheGame::TempleGate
