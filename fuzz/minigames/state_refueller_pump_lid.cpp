// The refueller pump lid: a saved push and positions of any content.
#include "MiniGameFuzz.h"
#include "game/minigames/refueller_pump_lid/RefuellerModel.h"
#include "state_mg3.h"

namespace minigamefuzz {

void StateRefuellerPumpLid(const uint8_t* data, std::size_t size)
{
    using namespace TheGame::RefuellerPumpLid;
    Config config;
    config.chips = {{"a", {1, 1}, {9, 1}, {}}, {"b", {2, 2}, {2, -1}, {}}};
    config.skipOrders = {1, 2};
    RefuellerModel model(config);
    ReadBytes(data, size, [&](auto& reader) { ReadRefuellerState(reader, model); });
    FrameInput in;
    in.dt = 0.2f;
    in.completed = in.skipped = size % 2 == 1;
    for (int i = 0; i < 40; ++i)
        model.Frame(in);
}

} // namespace minigamefuzz
