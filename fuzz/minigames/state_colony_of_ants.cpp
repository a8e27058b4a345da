// The ant maze's saved state: cell, phase, walk, skip step and heading.
#include "MiniGameFuzz.h"
#include "StateRoundTrip.h"

#include "game/minigames/colony_of_ants/ColonyOfAntsModel.h"

namespace minigamefuzz {

void StateColonyOfAnts(const uint8_t* data, std::size_t size)
{
    using namespace TheGame::ColonyOfAntsMinigame;
    StateRoundTrip<ColonyOfAntsModel>(data, size, [] { return ColonyOfAntsModel(); });
}

} // namespace minigamefuzz
