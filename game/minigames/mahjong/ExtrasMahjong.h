#pragma once
// The extras window's mahjong: this library's game in its extras mode,
// handed to the shell's extras screen as its mahjong maker.
#include "game/shell/ExtrasScreen.h"
#include "game/minigames/mahjong/MahjongGameplay.h"

#include <memory>
#include <vector>

namespace TheGame {
class HintRunes;
}

namespace TheGame::Mahjong {

// The game as the extras window drives it. With no HUD around it, the
// board's own hint button (shown by its scene in the extras) rings a free
// pair, as the HUD's does in a place.
class ExtrasGame : public ExtrasMahjong {
public:
    static constexpr const char* kHintButton = "background/hint_button";

    explicit ExtrasGame(const ExtrasMahjongContext& context);
    ~ExtrasGame() override;
    void Refresh(bool paused) override;
    void Shuffle() override { game.Shuffle(); }
    bool IsBoardEmpty() const override { return game.IsBoardEmpty(); }
    void MarkCompleted() override { game.MarkCompleted(); }
    bool IsCloseRequested() const override { return game.board.closeRequested; }
    // Rings the pair the game offers as a hint (none while a ring runs).
    void ShowHint();

    Gameplay game;
    VelkorEngine::GUIWindow* window = nullptr;
    const GameTools::DataKeeper* resources = nullptr;
    std::vector<std::unique_ptr<HintRunes>> hintRunes;
};

// The game on the context's window, with its configuration element.
std::unique_ptr<ExtrasMahjong> MakeExtrasMahjong(const ExtrasMahjongContext& context);
// Makes MakeExtrasMahjong the extras screen's mahjong maker.
void RegisterExtrasMahjong();

} // namespace TheGame::Mahjong
