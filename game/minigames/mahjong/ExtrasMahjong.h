#pragma once
// The extras window's mahjong: this library's game in its extras mode,
// handed to the shell's extras screen as its mahjong maker.
#include "game/shell/ExtrasScreen.h"
#include "game/minigames/mahjong/MahjongGameplay.h"

#include <memory>

namespace TheGame::Mahjong {

// The game as the extras window drives it.
class ExtrasGame : public ExtrasMahjong {
public:
    explicit ExtrasGame(const ExtrasMahjongContext& context);
    void Refresh(bool paused) override { game.Refresh(paused); }
    void Shuffle() override { game.Shuffle(); }
    bool IsBoardEmpty() const override { return game.IsBoardEmpty(); }
    void MarkCompleted() override { game.MarkCompleted(); }
    bool IsCloseRequested() const override { return game.board.closeRequested; }

    Gameplay game;
};

// The game on the context's window, with its configuration element.
std::unique_ptr<ExtrasMahjong> MakeExtrasMahjong(const ExtrasMahjongContext& context);
// Makes MakeExtrasMahjong the extras screen's mahjong maker.
void RegisterExtrasMahjong();

} // namespace TheGame::Mahjong
