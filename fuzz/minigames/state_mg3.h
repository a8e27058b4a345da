#pragma once
// What the seven games of the galley group share in their fuzz cases: the
// bytes read through the game's reader as the common base reads them (a
// refused or short state counts as none), then a few frames.
#include "game/minigames/common/StateIO.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace minigamefuzz {

template <class Read>
bool ReadBytes(const uint8_t* data, std::size_t size, Read read)
{
    const std::vector<uint8_t> bytes(data, data + size);
    TheGame::MiniGameCommon::StateReader reader(bytes);
    try {
        read(reader);
        return true;
    } catch (const TheGame::MiniGameCommon::StateReadError&) {
        return false;
    }
}

} // namespace minigamefuzz
