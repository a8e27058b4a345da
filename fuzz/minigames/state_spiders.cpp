// The rock baskets' 160 state bytes read into the baskets, one frame of
// every click, and written back.
#include "MiniGameFuzz.h"

#include "game/minigames/spiders/SpidersGameplay.h"

#include <vector>

namespace minigamefuzz {

void StateSpiders(const uint8_t* data, std::size_t size)
{
    using namespace TheGame::Spiders;
    const std::vector<uint8_t> bytes(data, data + size);
    SpidersModel model;
    std::vector<std::string> logs;
    model.SetState(GS_WAIT, logs);
    try {
        TheGame::MiniGameCommon::StateReader reader(bytes);
        if (model.Load(ReadSavedInts(reader))) {
            FrameInput in;
            in.frameTime = 0.05f;
            in.tongsZoneClicked.fill(true);
            model.Refresh(in);
            model.Save();
        }
    } catch (const TheGame::MiniGameCommon::StateReadError&) {
        // Short bytes count as no saved state.
    }
}

} // namespace minigamefuzz
