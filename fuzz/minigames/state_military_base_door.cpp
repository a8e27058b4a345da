// The military base door: sixteen places of any value.
#include "MiniGameFuzz.h"
#include "game/minigames/military_base_door/MilitaryBaseDoorModel.h"
#include "state_mg3.h"

namespace minigamefuzz {

void StateMilitaryBaseDoor(const uint8_t* data, std::size_t size)
{
    using namespace TheGame::MilitaryBaseDoor;
    MilitaryBaseDoorModel model({}, {60, 60}, {50, 50});
    ReadBytes(data, size, [&](auto& reader) { ReadDoorState(reader, model); });
    FrameInput in;
    in.dt = 0.05f;
    for (int i = 0; i < 8; ++i)
        model.Frame(in);
}

} // namespace minigamefuzz
