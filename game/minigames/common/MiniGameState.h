#pragma once
// The saved state of a mini-game of the common base: the quest engine's base
// fields ("base_info.mgs") and the game's own bytes ("minigame.mgs": a u32
// count, then the bytes).
#include "quest_engine/minigames/MiniGameBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TheGame::MiniGameCommon {

class MiniGameState : public QuestEngine::MiniGameStateBase {
public:
    static constexpr const wchar_t* kFileName = L"minigame.mgs";

    // Both write the base file first. A file error is logged as a normal
    // message and never raised. A missing, short or damaged "minigame.mgs"
    // leaves `bytes` empty: the game then starts without saved state.
    void Save(const std::wstring& folder) override;
    void Load(const std::wstring& folder) override;
    // The flags, then the game's own bytes.
    void AppendKept(std::vector<uint8_t>& out) const override;

    std::vector<uint8_t> bytes;
};

} // namespace TheGame::MiniGameCommon
