#include "game/minigames/mahjong/ExtrasMahjong.h"

#include "game/minigames/mahjong/MahjongGameplay.h"

namespace TheGame::Mahjong {

namespace {

class ExtrasGame : public ExtrasMahjong {
public:
    explicit ExtrasGame(const ExtrasMahjongContext& c)
        : game(c.window, c.resources, c.texts, c.variables, c.sounds, c.config)
    {
    }
    void Refresh(bool paused) override { game.Refresh(paused); }
    void Shuffle() override { game.Shuffle(); }
    bool IsBoardEmpty() const override { return game.IsBoardEmpty(); }
    void MarkCompleted() override { game.MarkCompleted(); }
    bool IsCloseRequested() const override { return game.board.closeRequested; }

private:
    Gameplay game;
};

} // namespace

std::unique_ptr<ExtrasMahjong> MakeExtrasMahjong(const ExtrasMahjongContext& context)
{
    return std::make_unique<ExtrasGame>(context);
}

void RegisterExtrasMahjong()
{
    GameHandlerGameExtras::mahjongFactory = &MakeExtrasMahjong;
}

} // namespace TheGame::Mahjong
