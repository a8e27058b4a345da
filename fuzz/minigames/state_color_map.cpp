// The colour map's saved state: thirty colours, painted in region order.
#include "MiniGameFuzz.h"
#include "StateRoundTrip.h"

#include "game/minigames/color_map/ColorMapModel.h"

namespace minigamefuzz {

void StateColorMap(const uint8_t* data, std::size_t size)
{
    using namespace TheGame::ColorMap;
    StateRoundTrip<ColorMapModel>(data, size, [] { return ColorMapModel(); });
}

} // namespace minigamefuzz
