// The bonfire's saved state: the board, six piece records and two flags.
#include "MiniGameFuzz.h"
#include "StateRoundTrip.h"

#include "game/minigames/bonfire/BonfireModel.h"

namespace minigamefuzz {

void StateBonfire(const uint8_t* data, std::size_t size)
{
    using namespace TheGame::Bonfire;
    BonfireGeometry geometry;
    geometry.cell = {50.0f, 50.0f};
    for (auto& looks : geometry.boardLookSize)
        looks.fill({150.0f, 150.0f});
    StateRoundTrip<BonfireModel>(data, size, [&] { return BonfireModel(geometry); });
}

} // namespace minigamefuzz
