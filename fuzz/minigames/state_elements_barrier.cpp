// The elements barrier's saved state: phase, turn, bow and the slots' tiles.
#include "MiniGameFuzz.h"
#include "StateRoundTrip.h"

#include "game/minigames/elements_barrier/ElementsBarrierModel.h"

namespace minigamefuzz {

void StateElementsBarrier(const uint8_t* data, std::size_t size)
{
    using namespace TheGame::ElementsBarrier;
    StateRoundTrip<ElementsBarrierModel>(data, size, [] { return ElementsBarrierModel(); });
}

} // namespace minigamefuzz
