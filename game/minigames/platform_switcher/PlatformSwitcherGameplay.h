#pragma once
// The platform switcher over its scene: the cell sprites and line strips it
// makes under "mini_game", the counter labels and the flying tail, driven by
// PlatformSwitcherModel.
#include "game/minigames/common/MiniGameBase.h"
#include "game/minigames/platform_switcher/PlatformSwitcherModel.h"

#include <memory>
#include <vector>

namespace GameTools {
class Sprite2D;
}
namespace VelkorEngine {
class GUIWindow;
}

namespace TheGame::PlatformSwitcher {

// The three pictures of a cell; `normal` and `pressedPicture` trade roles
// with every press.
struct Button {
    virtual ~Button() = default;
    std::unique_ptr<GameTools::Sprite2D> normal, highlight, pressedPicture;
    bool valid = false;
};

class Gameplay : public MiniGameCommon::MiniGameBase {
public:
    static constexpr const char* kConfigFile = "data\\mini_games\\ce_wharf_puzzle\\cfg.xml";

    explicit Gameplay(const QuestEngine::MiniGameCreationContext& context);
    ~Gameplay() override;

    void Refresh(bool paused) override;
    void Complete(bool bySkip) override;
    void WriteState(MiniGameCommon::StateWriter& writer) const override;
    void ReadState(MiniGameCommon::StateReader& reader) override;

    std::unique_ptr<PlatformSwitcherModel> model;

private:
    void Sync();
    void PlaySounds(const std::vector<Sound>& list);
    // The strip's matrix, repeat mode, blend and u coordinates.
    void BuildLine(GameTools::Sprite2D& sprite, const Segment& segment) const;

    VelkorEngine::GUIWindow* grid = nullptr;
    std::array<Button, kCellCount> buttons;
    std::vector<std::unique_ptr<GameTools::Sprite2D>> lineSprites;
    std::vector<Segment> shownLines;
    std::unique_ptr<GameTools::Sprite2D> tailSprite;
    int32_t tailColour = -1;
    std::array<VelkorEngine::GUIWindow*, 4> labels{};
    std::array<int32_t, 4> shownLabels{-1, -1, -1, -1};
    GameTools::Sprite2D* lightStart = nullptr;
    GameTools::Sprite2D* lightEnd = nullptr;
    GameTools::Sprite2D* back = nullptr;
};

} // namespace TheGame::PlatformSwitcher
