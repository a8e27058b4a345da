// Mini-game state files and bytes of any length and content: every reader
// takes what is there, treats what is short or out of range as no saved
// state, and never crashes, hangs or allocates beyond its input.
#include "MiniGameFuzz.h"

#include <iterator>

namespace minigamefuzz {

Sandbox& TheSandbox()
{
    static Sandbox sandbox;
    return sandbox;
}

namespace {

// The first input byte picks the row (modulo the row count).
const Case kCases[] = {
    StateCommon,
    StateMahjong,
    StateJigsaw,
    StateColorMap,
    StateAlchemistRitual,
    StateBonfire,
    StateCircuit,
    StateColonyOfAnts,
    StateElementsBarrier,
    StateTreasury,
    StateWeaponCabinet,
    StateSpiders,
    StateSubDrawer,
    StateTreeTrunk,
    StateGalley,
    StateMilitaryBaseDoor,
    StatePlatformSwitcher,
    StatePortalEmitter,
    StateRefuellerPumpLid,
    StateRunesOnTheFloor,
    StateTempleGate,
};

} // namespace

} // namespace minigamefuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t count = std::size(minigamefuzz::kCases);
    minigamefuzz::kCases[data[0] % count](data + 1, size - 1);
    return 0;
}
