/*
 * Holds the rules of the puzzle as a state machine that advances once per Refresh. Clicks are
 * taken only in GS_WAIT; a move changes the data at once and then waits in its own state until
 * animations end or timers reach 1. Rocks and tongs keep fixed array indexes, and a turn changes
 * only a rotation and the positions derived from it, so FrontRock and TongsAt work backwards from
 * the rotation to find who stands where. After the state step, Refresh advances timers and fades
 * in every state. Save stores what cannot be derived, and Load recomputes the rest.
 */
#include "game/minigames/spiders/SpidersModel.h"

#include <algorithm>

namespace TheGame::Spiders {

namespace {

// The % operator keeps the sign of the dividend, so a negative remainder is moved up into 0 to
// divisor - 1: Mod(-2, 5) gives 3, where -2 % 5 gives -2.
int Mod(int value, int divisor)
{
    int r = value % divisor;
    return r < 0 ? r + divisor : r;
}

float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

} // namespace

// clang-format off
const BasketRow kBasketRows[kBaskets] = {
    {1, {"right/rock_1", "right/rock_2", "right/rock_3", "right/rock_4", "right/rock_5"}, {9, 8, 7, 6, 5},
     {0, 1, 2, 3, 4}},
    {2, {"bottom/rock_1", "bottom/rock_2", "bottom/rock_3", "bottom/rock_4", "bottom/rock_5"}, {10, 11, 12, 13, 14},
     {5, 6, 7, 8, 9}},
    {0, {"left/rock_1", "left/rock_2", "left/rock_3", "left/rock_4", "left/rock_5"}, {0, 1, 2, 3, 4},
     {10, 11, 12, 13, 14}},
};
// clang-format on

const TongsRow kTongsRows[kTongs] = {
    {"tongs_2", "rock_tongs_2", 0},
    {"tongs_3", "rock_tongs_3", 1},
    {"tongs_1", "rock_tongs_1", 2},
};

// Kinds come in three groups of five: kind 7 gives 7 / 5 = 1 and 7 % 5 + 1 = 3, so its name ends
// in "rock_bronze_3". A kind outside 0 to 14 gives an empty string.
std::string RockShader(int kind)
{
    static const char* const kColours[3] = {"gold", "bronze", "silver"};
    if (kind < 0 || kind >= kRockKinds)
        return std::string();
    return std::string("university_hallway_sub_doors_to_the_park/rock_") + kColours[kind / 5] + "_" +
           std::to_string(kind % 5 + 1);
}

// Kind 12 is in group 2 and gets code 0. The -1 for an invalid kind equals no basket's colour, so
// such a rock can never count as sorted.
int RockColour(int kind)
{
    static const int kColourCodes[3] = {1, 2, 0};
    return kind >= 0 && kind < kRockKinds ? kColourCodes[kind / 5] : -1;
}

// The names are indexed by the state's value, so their order must follow the GameState enum. The
// bounds check relies on GS_SKIP_COMPLETE being the last state.
const char* GameStateName(int32_t state)
{
    // clang-format off
    static const char* const kNames[] = {
        "GS_INACTIVE_ONSTART", "GS_WAIT",          "GS_SPIDERS_ROTATION", "GS_BASKET_ROTATION",
        "GS_PICK_ANIMATION",   "GS_EMPTY_ANIMATION_1", "GS_EMPTY_ANIMATION_2", "GS_PUT_ANIMATION",
        "GS_COMPLETED",        "GS_SKIP_FADEOUT",  "GS_SKIP_FADEIN",      "GS_SKIP_COMPLETE",
    };
    // clang-format on
    return state >= 0 && state <= GS_SKIP_COMPLETE ? kNames[state] : "???";
}

// Rock j stands at (rotation + j) % 5, and this solves for position 0. With rotation 2 it gives
// Mod(-2, 5) = 3, and rock 3 is indeed at (2 + 3) % 5 = 0.
int BasketModel::FrontRock() const
{
    return Mod(-rotation, kRocksPerBasket);
}

// The start positions equal each index, which agrees with the position formulas at rotation 0. The
// state stays GS_INACTIVE_ONSTART until the owner calls SetState.
SpidersModel::SpidersModel()
{
    for (int k = 0; k < kTongs; ++k) {
        tongs[k].position = kTongsRows[k].startPosition;
        tongs[k].state = TongsEmpty;
        tongs[k].timer = 0.0f;
    }
    for (int i = 0; i < kBaskets; ++i) {
        baskets[i].colour = kBasketRows[i].colour;
        for (int j = 0; j < kRocksPerBasket; ++j) {
            RockModel& rock = baskets[i].rocks[j];
            rock.kind = kBasketRows[i].startKinds[j];
            rock.position = j;
        }
    }
}

void SpidersModel::SetState(int32_t next, std::vector<std::string>& transitions)
{
    transitions.push_back(std::string(GameStateName(state)) + " -> " + GameStateName(next));
    state = next;
}

// The inverse of the position formula in RotateTongs. After one turn, basket 0 is served by Mod(0
// - 1, 3) = 2, since tongs 2 have moved to position (1 + 2) % 3 = 0.
int SpidersModel::TongsAt(int basket) const
{
    return Mod(basket - rotation, kTongs);
}

void SpidersModel::RotateBasket(int basket, FrameOutput& out)
{
    BasketModel& b = baskets[basket];
    b.rotation = (b.rotation + 1) % kRocksPerBasket;
    for (int j = 0; j < kRocksPerBasket; ++j) {
        RockModel& rock = b.rocks[j];
        // The command takes the position before it is updated, because range p starts at position
        // p. A rock going from 4 to 0 plays range 4, frames 20 to 25, and then has position 0.
        out.animations.push_back(AnimationCommand{false, basket, j, rock.position});
        rock.position = (b.rotation + j) % kRocksPerBasket;
    }
}

void SpidersModel::RotateTongs(FrameOutput& out)
{
    rotation = (rotation + 1) % kTongs;
    for (int k = 0; k < kTongs; ++k) {
        // As in RotateBasket, the old position picks the range: tongs leaving position 2 play
        // range 2 and end up at position 0.
        out.animations.push_back(AnimationCommand{true, k, 0, tongs[k].position});
        tongs[k].position = (rotation + k) % kTongs;
    }
}

// Only colours count, so the five rocks of a basket may stand in any order. The test for RockTaken
// is needed because a picked rock leaves its kind behind in the basket, and an empty place would
// otherwise still pass as sorted.
bool SpidersModel::Solved() const
{
    for (const BasketModel& basket : baskets)
        for (const RockModel& rock : basket.rocks)
            if (RockColour(rock.kind) != basket.colour || rock.state == RockTaken)
                return false;
    return true;
}

FrameOutput SpidersModel::Refresh(const FrameInput& in)
{
    FrameOutput out;
    const float dt = in.frameTime;
    switch (state) {
    case GS_WAIT: {
        if (in.centreClicked) {
            RotateTongs(out);
            out.sounds.push_back("sounds/mini_games/doors/rotate");
            SetState(GS_SPIDERS_ROTATION, out.transitions);
        }
        for (int u = 0; u < kBaskets; ++u) {
            if (in.basketClicked[u]) {
                RotateBasket(u, out);
                out.sounds.push_back("sounds/mini_games/doors/rotate");
                SetState(GS_BASKET_ROTATION, out.transitions);
                // At most one basket turns per frame, the lowest index first.
                break;
            }
        }
        for (int u = 0; u < kBaskets; ++u) {
            if (!in.tongsZoneClicked[u])
                continue;
            // The tongs and the rock that meet at this zone depend on both rotations, so both are
            // looked up at the moment of the click.
            const int t = TongsAt(u);
            TongsModel& tg = tongs[t];
            const int f = baskets[u].FrontRock();
            RockModel& front = baskets[u].rocks[f];
            if (tg.state == TongsHolding) {
                if (front.state != RockTaken) {
                    out.sounds.push_back("sounds/mini_games/doors/cant_get");
                } else {
                    // The slot taken by the pick is reused with the new kind. heldKind is not
                    // cleared; the tongs' state alone tells whether they hold a rock.
                    front.kind = tg.heldKind;
                    front.state = RockPresent;
                    // Both timers restart here because GS_PUT_ANIMATION waits for each to reach 1.
                    // At 4 units per second that takes a quarter of a second.
                    front.timer = 0.0f;
                    tg.state = TongsEmpty;
                    tg.timer = 0.0f;
                    out.sounds.push_back("sounds/mini_games/doors/get");
                    moveTongs = t;
                    moveBasket = u;
                    moveRock = f;
                    SetState(GS_PUT_ANIMATION, out.transitions);
                }
            } else {
                tg.timer = 0.0f;
                if (front.state != RockTaken) {
                    tg.state = TongsHolding;
                    // The kind is copied to the tongs and also stays in the basket, so the rock
                    // keeps its texture while it fades out.
                    tg.heldKind = front.kind;
                    front.state = RockTaken;
                    front.timer = 0.0f;
                    out.sounds.push_back("sounds/mini_games/doors/get");
                    moveTongs = t;
                    moveBasket = u;
                    moveRock = f;
                    SetState(GS_PICK_ANIMATION, out.transitions);
                } else {
                    tg.state = TongsEmptyGrab;
                    out.sounds.push_back("sounds/mini_games/doors/cant_get");
                    moveTongs = t;
                    // No rock takes part in an empty grab, and -1 marks that.
                    moveBasket = -1;
                    moveRock = -1;
                    SetState(GS_EMPTY_ANIMATION_1, out.transitions);
                }
            }
            break;
        }
        // Runs in the same frame as the put, so the last rock goes through GS_PUT_ANIMATION to
        // GS_COMPLETED at once and both transitions are reported. The completed flag keeps a
        // finished game from completing again.
        if (!completed && Solved()) {
            SetState(GS_COMPLETED, out.transitions);
            out.variables.emplace_back("ce_rocks_minigame_state", "game_completed");
            out.completeSolved = true;
        }
        break;
    }
    case GS_SPIDERS_ROTATION:
        if (!in.tongsAnimating)
            SetState(GS_WAIT, out.transitions);
        break;
    case GS_BASKET_ROTATION:
        if (!in.placesAnimating)
            SetState(GS_WAIT, out.transitions);
        break;
    case GS_PICK_ANIMATION:
    case GS_PUT_ANIMATION: {
        // An index of -1 counts as done, so a side that takes no part in the move cannot block the
        // return to GS_WAIT.
        bool tongsDone = moveTongs < 0 || tongs[moveTongs].timer >= 1.0f;
        bool rockDone = moveBasket < 0 || baskets[moveBasket].rocks[moveRock].timer >= 1.0f;
        if (tongsDone && rockDone) {
            moveTongs = moveBasket = moveRock = -1;
            SetState(GS_WAIT, out.transitions);
        }
        break;
    }
    case GS_EMPTY_ANIMATION_1:
        if (moveTongs < 0 || tongs[moveTongs].timer >= 1.0f) {
            if (moveTongs >= 0) {
                tongs[moveTongs].state = TongsEmpty;
                // The second half of the empty grab uses the same timer, so it must start from 0
                // again; the two halves together last about half a second.
                tongs[moveTongs].timer = 0.0f;
            }
            SetState(GS_EMPTY_ANIMATION_2, out.transitions);
        }
        break;
    case GS_EMPTY_ANIMATION_2:
        if (moveTongs < 0 || tongs[moveTongs].timer >= 1.0f) {
            moveTongs = -1;
            SetState(GS_WAIT, out.transitions);
        }
        break;
    case GS_SKIP_FADEOUT: {
        bool faded = false;
        for (BasketModel& basket : baskets) {
            for (RockModel& rock : basket.rocks) {
                // RockHeldStill keeps the fade loop at the end of Refresh away from these alphas,
                // so this state alone lowers them.
                rock.state = RockHeldStill;
                rock.timer = 0.0f;
                rock.alpha = Clamp01(rock.alpha - kFadeRate * dt);
                faded = faded || rock.alpha < 0.0001f;
            }
        }
        if (faded) {
            for (int i = 0; i < kBaskets; ++i) {
                for (int j = 0; j < kRocksPerBasket; ++j) {
                    RockModel& rock = baskets[i].rocks[j];
                    // The solved kinds match each basket's colour, so Solved holds from here on.
                    // RockPresent hands the rocks back to the common fade loop, which raises their
                    // alpha from this same frame.
                    rock.kind = kBasketRows[i].solvedKinds[j];
                    rock.state = RockPresent;
                    rock.timer = 0.0f;
                }
            }
            SetState(GS_SKIP_FADEIN, out.transitions);
        }
        break;
    }
    case GS_SKIP_FADEIN: {
        bool shown = false;
        for (const BasketModel& basket : baskets)
            for (const RockModel& rock : basket.rocks)
                shown = shown || rock.alpha > 0.9999f;
        if (shown) {
            out.variables.emplace_back("ce_rocks_minigame_state", "skip_done");
            SetState(GS_SKIP_COMPLETE, out.transitions);
        }
        break;
    }
    default:
        break;
    }

    // Placed after the switch, so a timer reset above already gets this frame's step. With a frame
    // time of 0.0625 each step is 0.25: the timer reaches 1 at the end of the fourth frame, and
    // the fifth frame's switch sees it.
    for (TongsModel& tg : tongs) {
        tg.timer += kFadeRate * dt;
        if (tg.state == TongsEmpty)
            tg.rockAlpha = Clamp01(tg.rockAlpha - kFadeRate * dt);
        else if (tg.state == TongsHolding)
            tg.rockAlpha = Clamp01(tg.rockAlpha + kFadeRate * dt);
    }
    for (BasketModel& basket : baskets) {
        for (RockModel& rock : basket.rocks) {
            rock.timer += kFadeRate * dt;
            if (rock.state == RockPresent)
                rock.alpha = Clamp01(rock.alpha + kFadeRate * dt);
            else if (rock.state == RockTaken)
                rock.alpha = Clamp01(rock.alpha - kFadeRate * dt);
        }
    }
    return out;
}

// Can start from any state. Alphas are left alone, so each rock fades from what it shows now, and
// a rock held in tongs fades too because the tongs become empty.
void SpidersModel::StartSkip(FrameOutput& out)
{
    for (TongsModel& tg : tongs) {
        tg.state = TongsEmpty;
        tg.timer = 0.0f;
    }
    for (BasketModel& basket : baskets) {
        for (RockModel& rock : basket.rocks) {
            rock.state = RockHeldStill;
            rock.timer = 0.0f;
        }
    }
    SetState(GS_SKIP_FADEOUT, out.transitions);
}

// The layout is the ring's rotation followed by three blocks of 13 values, 1 + 3 * 13 = 40 in all;
// block 1 starts at index 14. One loop serves tongs and baskets because there are three of each.
// Positions, timers and alphas are left out.
std::array<int32_t, kSavedInts> SpidersModel::Save() const
{
    std::array<int32_t, kSavedInts> saved{};
    std::size_t n = 0;
    saved[n++] = rotation;
    for (int i = 0; i < kBaskets; ++i) {
        saved[n++] = tongs[i].state;
        saved[n++] = tongs[i].heldKind;
        saved[n++] = baskets[i].rotation;
        for (const RockModel& rock : baskets[i].rocks) {
            saved[n++] = rock.state;
            saved[n++] = rock.kind;
        }
    }
    return saved;
}

// Works in two passes over the same layout: the first only checks, the second assigns, which is
// why n goes back to 0 between them. The game state, the completed flag and the move indexes are
// not part of the save and stay as they are.
bool SpidersModel::Load(const std::array<int32_t, kSavedInts>& saved)
{
    std::size_t n = 0;
    const int32_t r = saved[n++];
    if (r < 0 || r >= kTongs)
        return false;
    for (int i = 0; i < kBaskets; ++i) {
        const int32_t tongsState = saved[n++];
        const int32_t held = saved[n++];
        const int32_t basketRotation = saved[n++];
        // A held kind of -1 is valid for tongs that have not held a rock yet, but not together
        // with TongsHolding, which needs a real kind to put down.
        if (tongsState < TongsEmpty || tongsState > TongsHolding || held < -1 || held >= kRockKinds ||
            (tongsState == TongsHolding && held < 0) || basketRotation < 0 || basketRotation >= kRocksPerBasket)
            return false;
        for (int j = 0; j < kRocksPerBasket; ++j) {
            const int32_t rockState = saved[n++];
            const int32_t kind = saved[n++];
            if (rockState < RockPresent || rockState > RockHeldStill || kind < 0 || kind >= kRockKinds)
                return false;
        }
    }
    n = 0;
    rotation = saved[n++];
    for (int k = 0; k < kTongs; ++k)
        tongs[k].position = (rotation + k) % kTongs;
    // A game read back shows its moves' results in place from its first
    // frame: a taken rock is gone from its basket and stands in its tongs,
    // with no fade.
    for (int i = 0; i < kBaskets; ++i) {
        tongs[i].state = saved[n++];
        tongs[i].timer = 0.0f;
        tongs[i].heldKind = saved[n++];
        tongs[i].rockAlpha = tongs[i].state == TongsHolding ? 1.0f : 0.0f;
        BasketModel& basket = baskets[i];
        basket.rotation = saved[n++];
        for (int j = 0; j < kRocksPerBasket; ++j) {
            RockModel& rock = basket.rocks[j];
            // Each rock stands at its own place index plus the basket's turn.
            rock.position = (basket.rotation + j) % kRocksPerBasket;
            rock.state = saved[n++];
            rock.kind = saved[n++];
            rock.timer = 0.0f;
            rock.alpha = rock.state == RockTaken ? 0.0f : 1.0f;
        }
    }
    return true;
}

} // namespace TheGame::Spiders
