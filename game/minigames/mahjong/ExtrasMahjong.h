#pragma once
// The extras window's mahjong: this library's game in its extras mode,
// handed to the shell's extras screen as its mahjong maker.
#include "game/ExtrasScreen.h"

#include <memory>

namespace TheGame::Mahjong {

// The game on the context's window, with its configuration element.
std::unique_ptr<ExtrasMahjong> MakeExtrasMahjong(const ExtrasMahjongContext& context);
// Makes MakeExtrasMahjong the extras screen's mahjong maker.
void RegisterExtrasMahjong();

} // namespace TheGame::Mahjong
