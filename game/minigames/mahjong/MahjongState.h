#pragma once
// The saved mahjong board: every tile on the board, the tray's types and the
// play state, in a little-endian file without header.
#include "game/minigames/mahjong/MahjongBoard.h"
#include "quest_engine/minigames/HoAlternativeMinigame.h"

#include <string>

namespace TheGame {

class MahjongState : public QuestEngine::HoAlternativeMinigameState {
public:
    // A file error is logged as a normal message and never raised. On
    // reading, what was read before it stays in `snapshot`, but the state is
    // then incomplete and the game does not restore itself from it.
    void Save(VelkorEngine::FileBinary& file) override;
    void Load(VelkorEngine::FileBinary& file) override;
    // The same through a disk file of the file manager (written whole, then
    // renamed over the old one).
    void Save(const std::wstring& path);
    void Load(const std::wstring& path);

    Mahjong::BoardSnapshot snapshot;
    // Set by the game's SaveToState and by a complete read.
    bool complete = false;
};

} // namespace TheGame
