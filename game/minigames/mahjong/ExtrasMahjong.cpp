#include "game/minigames/mahjong/ExtrasMahjong.h"

namespace TheGame::Mahjong {

ExtrasGame::ExtrasGame(const ExtrasMahjongContext& c)
    : game(c.window, c.resources, c.texts, c.variables, c.sounds, c.config)
{
}

std::unique_ptr<ExtrasMahjong> MakeExtrasMahjong(const ExtrasMahjongContext& context)
{
    return std::make_unique<ExtrasGame>(context);
}

void RegisterExtrasMahjong()
{
    GameHandlerGameExtras::mahjongFactory = &MakeExtrasMahjong;
}

} // namespace TheGame::Mahjong
