// The sub drawer's 28 state bytes read into the board, a turn of each ring,
// and written back.
#include "MiniGameFuzz.h"

#include "game/minigames/sub_drawer/SubDrawerGameplay.h"

#include <vector>

namespace minigamefuzz {

void StateSubDrawer(const uint8_t* data, std::size_t size)
{
    using namespace TheGame::SubDrawer;
    const std::vector<uint8_t> bytes(data, data + size);
    SubDrawerModel model;
    try {
        TheGame::MiniGameCommon::StateReader reader(bytes);
        if (model.Load(ReadSavedBoard(reader))) {
            for (int r = 0; r < kRings; ++r) {
                FrameInput in;
                in.frameTime = 0.05f;
                in.buttonClicked[r][size % 2] = true;
                model.Refresh(in, false);
                model.Refresh(FrameInput{}, false);
            }
            model.Save();
        }
    } catch (const TheGame::MiniGameCommon::StateReadError&) {
        // Short bytes count as no saved state.
    }
}

} // namespace minigamefuzz
