// The runes on the floor: a saved floor of any stroke count and content.
#include "MiniGameFuzz.h"
#include "game/minigames/runes_on_the_floor/RunesModel.h"
#include "state_mg3.h"

namespace minigamefuzz {

void StateRunesOnTheFloor(const uint8_t* data, std::size_t size)
{
    using namespace TheGame::RunesOnTheFloorMinigame;
    // Dots count from 1, so entry 0 stays at the origin as a filler. Dot 7 lands at {180, 80}.
    std::array<Vec2, kDotCount + 1> centres{};
    for (int d = 1; d <= kDotCount; ++d)
        centres[std::size_t(d)] = {float(d % 5) * 90.0f, float(d / 5) * 80.0f};
    const std::array<Vec2, kRuneCount> chalkPlaces = {Vec2{500, 0}, Vec2{500, 60}, Vec2{500, 120}};
    RunesModel model(centres, chalkPlaces);
    // Stays false when the bytes are refused, because the exception leaves before the assignment.
    bool skip = false;
    ReadBytes(data, size, [&](auto& reader) { skip = ReadRunesState(reader, model); });
    if (skip)
        model.StartSkip();
    FrameInput in;
    in.dt = 0.5f;
    in.pressed = true;
    // Dot 1 stays hovered and pressed through all eight frames.
    in.dotHovered[1] = true;
    for (int i = 0; i < 8; ++i)
        model.Frame(in);
}

} // namespace minigamefuzz
