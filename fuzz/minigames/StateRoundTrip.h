#pragma once
// The one check every game's state case makes: bytes are read by a fresh
// model; what it accepts is written again, read by another fresh model and
// written once more, and the two writings must be equal.
#include "game/minigames/common/StateIO.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace minigamefuzz {

template <class Model, class MakeModel>
void StateRoundTrip(const uint8_t* data, std::size_t size, MakeModel make)
{
    using namespace TheGame::MiniGameCommon;
    const std::vector<uint8_t> bytes(data, data + size);
    Model first = make();
    try {
        StateReader reader(bytes);
        first.ReadState(reader);
    } catch (const StateReadError&) {
        return;
    }
    std::vector<uint8_t> once;
    StateWriter writeOnce(once);
    first.WriteState(writeOnce);
    Model second = make();
    StateReader again(once);
    second.ReadState(again);
    std::vector<uint8_t> twice;
    StateWriter writeTwice(twice);
    second.WriteState(writeTwice);
    if (once != twice)
        std::abort();
}

} // namespace minigamefuzz
