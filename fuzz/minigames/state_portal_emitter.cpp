// The portal emitter: a saved board of any content, then a few strokes.
#include "MiniGameFuzz.h"
#include "game/minigames/portal_emitter/PortalEmitterModel.h"
#include "state_mg3.h"

namespace minigamefuzz {

void StatePortalEmitter(const uint8_t* data, std::size_t size)
{
    using namespace TheGame::PortalEmitter;
    Config config;
    config.sockets = {{0, 0, 1, 1}, {3, 0, 1, 1}};
    PortalEmitterModel model(config);
    ReadBytes(data, size, [&](auto& reader) { ReadPortalState(reader, model); });
    FrameInput in;
    in.dt = 0.1f;
    for (int i = 0; i < 6; ++i) {
        in.pressed = i % 2 == 0;
        in.dx = 245.0f + 55.0f * float(i % 4) + 20.0f;
        in.dy = 123.0f + 20.0f;
        model.Frame(in);
    }
}

} // namespace minigamefuzz
