#pragma once
// The portal emitter over its parent window: socket, highlight and piece
// sprites it makes itself, driven by PortalEmitterModel.
#include "game/minigames/common/ModelGame.h"
#include "game/minigames/portal_emitter/PortalEmitterModel.h"

#include <memory>
#include <vector>

namespace GameTools {
class Sprite2D;
}

namespace TheGame::PortalEmitter {

// The model's saved state, as the common base writes and reads it.
void WriteModelState(MiniGameCommon::StateWriter& writer, const PortalEmitterModel& model);
void ReadModelState(MiniGameCommon::StateReader& reader, PortalEmitterModel& model);

class Gameplay : public MiniGameCommon::ModelGame<Gameplay, false> {
public:
    static constexpr const char* kConfigFile = "data\\mini_games\\wires_minigame\\config.xml";
    static constexpr const char* kSolutionFile = "data\\mini_games\\portal_emitter\\field.xml";

    explicit Gameplay(const QuestEngine::MiniGameCreationContext& context);
    ~Gameplay() override;

    void Refresh(bool paused) override;
    void Complete(bool bySkip) override;
    // The saved board; a board saved with every socket joined reopens
    // solved, one saved in the skip's wait knows that it ends by the skip.
    void ReadState(MiniGameCommon::StateReader& reader) override;

    std::unique_ptr<PortalEmitterModel> model;

private:
    friend ModelGame;

    void Sync();
    std::unique_ptr<GameTools::Sprite2D> MakePicture(const std::string& material, int32_t cell, bool socketSized,
                                                     int32_t colour) const;

    VelkorEngine::GUIWindow* parent = nullptr;
    std::vector<std::unique_ptr<GameTools::Sprite2D>> socketPictures;
    std::unique_ptr<GameTools::Sprite2D> highlightA, highlightB;
    int32_t shownHighlightA = -1, shownHighlightB = -1;
    std::array<std::unique_ptr<GameTools::Sprite2D>, kCellCount> pictures;
    std::array<std::array<int32_t, 2>, kCellCount> shown{};
};

} // namespace TheGame::PortalEmitter
