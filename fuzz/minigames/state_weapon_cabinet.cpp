// The weapon cabinet's state bytes: count, slots and timer, read into the
// lock and written back.
#include "MiniGameFuzz.h"

#include "game/minigames/weapon_cabinet/WeaponCabinetGameplay.h"

#include <vector>

namespace minigamefuzz {

void StateWeaponCabinet(const uint8_t* data, std::size_t size)
{
    using namespace TheGame::WeaponCabinet;
    const std::vector<uint8_t> bytes(data, data + size);
    std::array<Point, kSlotCount> slots{};
    WeaponCabinetModel model(slots, {1, 1, 1, 1, 1});
    try {
        TheGame::MiniGameCommon::StateReader reader(bytes);
        if (model.Load(ReadSavedState(reader), size % 2 == 0)) {
            FrameInput in;
            in.frameTime = 0.05f;
            in.canStart = true;
            in.slotPressed.fill(true);
            in.chipPressed.fill(true);
            model.Step(in);
            model.UpdateChips(in);
            model.Save();
        }
    } catch (const TheGame::MiniGameCommon::StateReadError&) {
        // Short bytes count as no saved state.
    }
}

} // namespace minigamefuzz
