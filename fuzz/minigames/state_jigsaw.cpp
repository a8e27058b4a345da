// The jigsaw's saved state: a count and the placed pieces' indices.
#include "MiniGameFuzz.h"
#include "StateRoundTrip.h"

#include "game/minigames/jigsaw/JigsawModel.h"

namespace minigamefuzz {

void StateJigsaw(const uint8_t* data, std::size_t size)
{
    using namespace TheGame::PuzzleMiniGame;
    StateRoundTrip<JigsawModel>(data, size, [] { return JigsawModel({}, {}); });
}

} // namespace minigamefuzz
