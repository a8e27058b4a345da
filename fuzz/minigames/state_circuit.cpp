// The circuit's saved state: phase, level and the lit lamps, over two levels.
#include "MiniGameFuzz.h"
#include "StateRoundTrip.h"

#include "game/minigames/circuit/CircuitModel.h"

namespace minigamefuzz {

void StateCircuit(const uint8_t* data, std::size_t size)
{
    using namespace TheGame::CircuitMinigame;
    LevelSet levels;
    levels.childCount = 2;
    levels.levels.push_back({1, {{0, 0, 4}, {4, 4, 1}}, {0, 5, 6, 11}});
    levels.levels.push_back({2, {{2, 2, 2}}, {24, 29}});
    StateRoundTrip<CircuitModel>(data, size, [&] { return CircuitModel(levels); });
}

} // namespace minigamefuzz
