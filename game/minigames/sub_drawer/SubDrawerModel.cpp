/*
 * Turns tiles around three overlapping rings, judges the board and drives the fades, one step for
 * each Refresh. A click in the idle state starts a ring animation; the board changes only when the
 * caller reports that animation finished, and the next idle frame tests for a solved board.
 * StartSkip leaves this loop: the tiles fade out, the solved board is set and the final looks fade
 * in. board is indexed by place but looks by tile, hence looks[board[p]].
 */
#include "game/minigames/sub_drawer/SubDrawerModel.h"

#include <algorithm>

namespace TheGame::SubDrawer {

namespace {

float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

} // namespace

// clang-format off
const TileRow kTileRows[kTiles] = {
    {"pics/pic_00", "final_00", "glow_00"}, {"pics/pic_01", "final_01", "glow_01"},
    {"pics/pic_02", "final_02", "glow_02"}, {"pics/pic_22", "final_22", "glow_22"},
    {"pics/pic_10", "final_10", "glow_10"}, {"pics/pic_20", "final_20", "glow_20"},
    {"pics/pic_21", "final_21", "glow_21"},
};
// clang-format on

const RingRow kRingRows[kRings] = {
    {{"button_02", "button_01"}, {{3, {{10, 20}, {10, 0}}}, {5, {{20, 30}, {20, 10}}}, {6, {{0, 10}, {30, 20}}}}},
    {{"button_03", "button_04"}, {{2, {{51, 61}, {51, 41}}}, {3, {{31, 41}, {61, 51}}}, {4, {{41, 51}, {41, 31}}}}},
    {{"button_06", "button_05"}, {{0, {{72, 82}, {72, 62}}}, {1, {{82, 92}, {82, 72}}}, {2, {{62, 72}, {92, 82}}}}},
};

const char* StateName(int32_t state)
{
    switch (state) {
    case StateIdle: return "idle";
    case StateTurning: return "turning";
    case StateSkipFadeOut: return "skip_fade_out";
    case StateSolvedPicture: return "solved_picture";
    default: return "???";
    }
}

SubDrawerModel::SubDrawerModel() = default;

void SubDrawerModel::SetState(int32_t next, FrameOutput* out)
{
    // out may be null, which changes the state without a record; setting the current state again
    // records nothing.
    if (out && next != state)
        out->stateChanges.push_back(std::string(StateName(state)) + " -> " + StateName(next));
    state = next;
}

bool SubDrawerModel::Solved() const
{
    for (int p = 0; p < kTiles; ++p)
        if (board[p] != p)
            return false;
    return true;
}

void SubDrawerModel::ShowLooksAtOnce()
{
    if (state != StateIdle)
        return;
    for (int p = 0; p < kTiles; ++p) {
        TileLook& look = looks[board[p]];
        look.overlayAlpha = board[p] == p ? 1.0f : 0.0f;
        look.glowAlpha = look.overlayAlpha;
    }
}

FrameOutput SubDrawerModel::Refresh(const FrameInput& in, bool completed)
{
    FrameOutput out;
    // At a rate of 2, a full fade ends once the frame times add up to 0.5.
    const float step = kFadeRate * in.frameTime;
    switch (state) {
    case StateIdle: {
        for (int r = 0; r < kRings; ++r) {
            const bool dir0 = in.buttonClicked[r][0];
            const bool dir1 = in.buttonClicked[r][1];
            if (!dir0 && !dir1)
                continue;
            turningRing = r;
            // Direction 0 wins when both buttons are clicked, and the lowest ring wins among
            // several.
            directions[r] = dir0 ? 0 : 1;
            for (const RingPlace& place : kRingRows[r].places) {
                TileLook& look = looks[board[place.place]];
                look.overlayAlpha = 0.0f;
                look.glowAlpha = 0.0f;
            }
            out.animations.push_back(RingAnimation{r, true});
            out.sounds.push_back("sounds/mini_games/sub_drawer/rotate");
            SetState(StateTurning, &out);
            // Leaves the ring loop only, not the switch: the solved test and the fades below still
            // run in this frame.
            break;
        }
        if (!completed && Solved())
            out.completeSolved = true;
        for (int p = 0; p < kTiles; ++p) {
            TileLook& look = looks[board[p]];
            const float delta = board[p] == p ? step : -step;
            look.overlayAlpha = Clamp01(look.overlayAlpha + delta);
            look.glowAlpha = Clamp01(look.glowAlpha + delta);
        }
        break;
    }
    case StateTurning: {
        if (!in.ringAnimationsFinished || turningRing < 0)
            break;
        const RingRow& ring = kRingRows[turningRing];
        const int pa = ring.places[0].place, pb = ring.places[1].place, pc = ring.places[2].place;
        // All three tiles are read before any is written. From the start board, ring 0 has tiles
        // 0, 1, 3 on places 3, 5, 6; direction 0 gives 3, 0, 1, which brings tile 3 home, while
        // direction 1 gives 1, 3, 0 with none at home.
        const int32_t a = board[pa], b = board[pb], c = board[pc];
        if (directions[turningRing] == 0) {
            board[pa] = c;
            board[pb] = a;
            board[pc] = b;
        } else {
            board[pa] = b;
            board[pb] = c;
            board[pc] = a;
        }
        // A turn moves all three tiles, so one found at home here has just arrived.
        if (board[pa] == pa || board[pb] == pb || board[pc] == pc)
            out.sounds.push_back("sounds/mini_games/sub_drawer/match");
        SetState(StateIdle, &out);
        break;
    }
    case StateSkipFadeOut: {
        bool gone = false;
        for (TileLook& look : looks) {
            look.tileAlpha = Clamp01(look.tileAlpha - step);
            gone = gone || look.tileAlpha < 0.0001f;
        }
        // The first tile to reach zero ends the fade for all. The board must be solved before the
        // animations are queued, as they place whichever tile it holds.
        if (gone) {
            for (int p = 0; p < kTiles; ++p)
                board[p] = p;
            for (int r = 0; r < kRings; ++r)
                out.animations.push_back(RingAnimation{r, false});
            SetState(StateSolvedPicture, &out);
        }
        break;
    }
    case StateSolvedPicture:
        for (TileLook& look : looks) {
            look.overlayAlpha = Clamp01(look.overlayAlpha + step);
            look.glowAlpha = Clamp01(look.glowAlpha + step);
        }
        break;
    default:
        break;
    }
    return out;
}

void SubDrawerModel::StartSkip(FrameOutput* out)
{
    SetState(StateSkipFadeOut, out);
}

bool SubDrawerModel::Load(const std::array<int32_t, kTiles>& saved)
{
    std::array<bool, kTiles> seen{};
    for (int32_t tile : saved) {
        // The range test comes first because tile indexes seen. Seven values in range without a
        // repeat must be each tile once, so nothing more needs checking.
        if (tile < 0 || tile >= kTiles || seen[tile])
            return false;
        seen[tile] = true;
    }
    board = saved;
    return true;
}

} // namespace TheGame::SubDrawer
