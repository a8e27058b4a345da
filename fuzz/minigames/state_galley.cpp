// The galley: "galley_minigame.mgs" of any content read from disk, its
// records given to a game over a 47-point map, a few frames, saved again.
#include "MiniGameFuzz.h"
#include "game/minigames/galley/GalleyGameplay.h"

namespace minigamefuzz {

void StateGalley(const uint8_t* data, std::size_t size)
{
    Sandbox& sandbox = TheSandbox();
    const std::wstring folder = sandbox.WriteFile("galley/galley_minigame.mgs", data, size);
    TheGame::GalleyMinigame::GalleyState state;
    state.Load(folder + L"/galley");
    TheGame::GalleyMinigame::GalleyData map;
    for (uint32_t i = 0; i < 47; ++i)
        map.points.push_back({i, int32_t(i % 10) * 200, int32_t(i / 10) * 200});
    map.paths = {{1, 2, 3}, {20, 21, 31}};
    TheGame::GalleyMinigame::GalleyModel model(map);
    model.LoadRecords(state.records);
    TheGame::GalleyMinigame::FrameInput in;
    in.dt = 0.05f;
    in.pressed = true;
    in.chipHovered[0] = true;
    model.Frame(in);
    in.chipHovered[0] = false;
    in.cursor = {420, 20};
    for (int i = 0; i < 4; ++i)
        model.Frame(in);
    state.records = model.SaveRecords();
    state.Save(folder + L"/copy");
}

} // namespace minigamefuzz
