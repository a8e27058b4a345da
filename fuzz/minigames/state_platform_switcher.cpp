// The platform switcher: a saved line of any content, then play or replay.
#include "MiniGameFuzz.h"
#include "game/minigames/platform_switcher/PlatformSwitcherModel.h"
#include "state_mg3.h"

namespace minigamefuzz {

void StatePlatformSwitcher(const uint8_t* data, std::size_t size)
{
    using namespace TheGame::PlatformSwitcher;
    Config config;
    config.field = std::string(56, 'r');
    config.red = 8;
    config.path = "1 3 2 3 3 3";
    PlatformSwitcherModel model(config, 360, 400);
    ReadBytes(data, size, [&](auto& reader) { ReadSwitcherState(reader, model); });
    FrameInput in;
    in.dt = 0.2f;
    in.pressed = true;
    in.hovered.fill(true);
    for (int i = 0; i < 6; ++i)
        model.Frame(in);
}

} // namespace minigamefuzz
