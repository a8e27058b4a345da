// Sprite movement files: any bytes give either the two point lists or Error,
// never a crash or an allocation beyond what the bytes can hold.
#include "engine/core/Errors.h"
#include "game_tools/sprites/SpriteMovementFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    GameTools::SpriteMovement movement;
    try {
        GameTools::ParseSpriteMovement(data, size, "fuzz.vmf", movement);
    } catch (const VelkorEngine::Error&) {
        return 0;
    }
    // Both lists came out of the bytes: 8 bytes per point at least.
    if ((movement.offsets.size() + movement.sizes.size()) * 8 > size)
        std::abort();
    return 0;
}
