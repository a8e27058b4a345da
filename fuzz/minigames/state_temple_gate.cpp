// The temple gate: thirteen totem numbers of any value.
#include "MiniGameFuzz.h"
#include "game/minigames/temple_gate/TempleGateModel.h"
#include "state_mg3.h"

namespace minigamefuzz {

namespace {

// Stands in for the real animation: it draws nothing and reports no totem as moving, so the model
// never sees a move still in progress.
struct StillAnimator : TheGame::TempleGate::TotemAnimator {
    void ShowFrame(int32_t, int32_t) override {}
    void PlayMove(int32_t, int32_t, int32_t) override {}
    bool IsMoving(int32_t) const override { return false; }
    void Stop(int32_t) override {}
};

} // namespace

void StateTempleGate(const uint8_t* data, std::size_t size)
{
    using namespace TheGame::TempleGate;
    StillAnimator animator;
    TempleGateModel model(animator);
    // The result is ignored, so the frames below run even after a refused state.
    ReadBytes(data, size, [&](auto& reader) { ReadTempleState(reader, model); });
    FrameInput in;
    in.dt = 0.1f;
    for (int p = 0; p < kPlaceCount; ++p) {
        // Cleared each time so that exactly one place is hovered per frame.
        in.zoneHovered.fill(false);
        in.zoneHovered[std::size_t(p)] = true;
        in.pressed = true;
        model.Frame(in);
    }
}

} // namespace minigamefuzz
