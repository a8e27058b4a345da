// The alchemist ritual's saved state: the moon's cell.
#include "MiniGameFuzz.h"
#include "StateRoundTrip.h"

#include "game/minigames/alchemist_ritual/AlchemistRitualModel.h"

namespace minigamefuzz {

void StateAlchemistRitual(const uint8_t* data, std::size_t size)
{
    using namespace TheGame::AlchemistRitual;
    StateRoundTrip<AlchemistRitualModel>(data, size, [] { return AlchemistRitualModel(); });
}

} // namespace minigamefuzz
