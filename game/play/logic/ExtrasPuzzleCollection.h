#pragma once
// The extras-puzzle pictures the player has collected, kept in the profile's
// collector record (entries 0 to 44) so the game logic and the profile share
// one list.
#include "game/shell/GameProfile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TheGame {

class ExtrasPuzzleCollection {
public:
    static constexpr int32_t Size = static_cast<int32_t>(ExtrasPuzzle::CollectorState::PieceCount);

    // A number written by a scene script: 1 to 45 in decimal collects entry
    // number - 1. Any other text is refused and logged, so a wrong script
    // cannot reach outside the list.
    bool AddByNumber(const std::string& number);
    void Add(int32_t index);
    void AddAll();
    bool Has(int32_t index) const { return index >= 0 && state.IsCollected(static_cast<std::size_t>(index)); }
    std::size_t Count() const;

    // One flag per entry; a list of any other length leaves nothing collected.
    void Load(const std::vector<uint8_t>& flags);
    std::vector<uint8_t> Save() const;

    ExtrasPuzzle::CollectorState state;
};

} // namespace TheGame
