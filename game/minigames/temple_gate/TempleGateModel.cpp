/*
 * Moves two teams of three totems along links between places until each team holds the other's
 * starting row. Frame runs one step of the current state, then derives the looks and glows. In
 * state 0 the player picks and moves; state 1 waits for the move and state 2 for a retreat from an
 * enemy neighbour, both polling the animator. A skip runs through 3, a fade-out, and 4, a fade-in,
 * and rests in 5; a game solved by play ends in 6. occupant is the one record of where the totems
 * stand.
 */
#include "game/minigames/temple_gate/TempleGateModel.h"

#include <algorithm>

namespace TheGame::TempleGate {

// A place's number is its row here, and kPaths refers to it. Place 3 rests on frame 5, yet its
// links also leave from 65 and 90, so a move must take its frames from the link, not from the rest
// frames.
const std::array<PlaceDef, kPlaceCount> kPlaces = {{
    {"1_1", 0, 3, TeamRight, 0},
    {"1_2", 1, 4, TeamRight, 10},
    {"1_3", 2, 5, TeamRight, 20},
    {"2_1", 6, 6, TeamNone, 5},
    {"2_2", 6, 6, TeamNone, 15},
    {"3_1", 6, 6, TeamNone, 70},
    {"3_2", 6, 6, TeamNone, 85},
    {"3_3", 6, 6, TeamNone, 55},
    {"4_1", 6, 6, TeamNone, 75},
    {"4_2", 6, 6, TeamNone, 80},
    {"5_1", 3, 0, TeamLeft, 25},
    {"5_2", 4, 1, TeamLeft, 35},
    {"5_3", 5, 2, TeamLeft, 45},
}};

// clang-format off
const std::array<PlaceLink, kPathCount> kPaths = {{
    {0, 3, 0, 5},   {1, 3, 10, 5},  {1, 4, 10, 15}, {2, 4, 20, 15}, {3, 4, 65, 60},
    {3, 5, 65, 70}, {3, 6, 90, 85}, {4, 7, 60, 55}, {5, 8, 70, 75}, {6, 9, 85, 80},
    {7, 9, 55, 50}, {8, 10, 30, 25}, {8, 11, 30, 35}, {9, 11, 40, 35}, {9, 12, 40, 45},
}};
// clang-format on

Team TeamOf(int32_t totem)
{
    if (totem >= 0 && totem <= 2)
        return TeamLeft;
    if (totem >= 3 && totem <= 5)
        return TeamRight;
    return TeamNone;
}

std::string TotemLayerName(int32_t totem, int32_t layer)
{
    // Totem 4 with layer 2 gives "totemr_2_02": 4 is above 2, hence r, and 4 % 3 + 1 is 2.
    std::string name = "totem";
    name += totem <= 2 ? 'l' : 'r';
    name += "_" + std::to_string(totem % 3 + 1) + "_0" + std::to_string(layer);
    return name;
}

namespace {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

} // namespace

TempleGateModel::TempleGateModel(TotemAnimator& a) : animator(a)
{
    for (int32_t p = 0; p < kPlaceCount; ++p) {
        occupant[std::size_t(p)] = kPlaces[std::size_t(p)].startTotem;
        // The animator is called from this constructor, so it must be ready before the model is
        // made.
        if (occupant[std::size_t(p)] != kEmpty)
            animator.ShowFrame(occupant[std::size_t(p)], kPlaces[std::size_t(p)].stillFrame);
        zoneEnabled[std::size_t(p)] = true;
    }
    state = 0;
    interactive = active = false;
}

void TempleGateModel::ShowLooksAtOnce()
{
    for (int32_t p = 0; p < kPlaceCount; ++p)
        glowAlpha[std::size_t(p)] = glow[std::size_t(p)] ? 1.0f : 0.0f;
    if (state != 0)
        return;
    for (int32_t p = 0; p < kPlaceCount; ++p) {
        const int32_t totem = occupant[std::size_t(p)];
        // UpdateTotemLayers leaves the alphas of display 3 alone, so without this the totem would
        // keep whatever look it last had; the other displays are written there each frame.
        if (totem != kEmpty && totems[std::size_t(totem)].display == 3)
            totems[std::size_t(totem)].alpha = {1, 0, 0, 0};
    }
}

bool TempleGateModel::IsLinked(int32_t p, int32_t q)
{
    return std::any_of(kPaths.begin(), kPaths.end(),
                       [&](const PlaceLink& l) { return (l.a == p && l.b == q) || (l.a == q && l.b == p); });
}

// The destination comes first. For the row {0, 3, 0, 5}, going from 0 to 3 gives 0 and 5, and from
// 3 to 0 gives 5 and 0, the same move backwards. Unlinked places give 0 and 0.
std::array<int32_t, 2> TempleGateModel::LinkFrames(int32_t destination, int32_t origin)
{
    for (const PlaceLink& l : kPaths) {
        if (l.a == origin && l.b == destination)
            return {l.frameA, l.frameB};
        if (l.b == origin && l.a == destination)
            return {l.frameB, l.frameA};
    }
    return {0, 0};
}

bool TempleGateModel::IsAttacked(int32_t place) const
{
    for (const PlaceLink& l : kPaths) {
        if (l.a != place && l.b != place)
            continue;
        // Only opposite teams count: an empty end has no team, and neighbours of one team leave
        // each other alone.
        const Team ta = TeamOf(occupant[std::size_t(l.a)]), tb = TeamOf(occupant[std::size_t(l.b)]);
        if ((ta == TeamLeft && tb == TeamRight) || (ta == TeamRight && tb == TeamLeft))
            return true;
    }
    return false;
}

std::vector<int32_t> TempleGateModel::FindOpponents(Team team, int32_t place) const
{
    std::vector<int32_t> list;
    for (const PlaceLink& l : kPaths) {
        int32_t other = -1;
        if (l.a == place)
            other = l.b;
        else if (l.b == place)
            other = l.a;
        // Free places pass this test too, since their team also differs; Play skips them.
        if (other >= 0 && TeamOf(occupant[std::size_t(other)]) != team)
            list.push_back(other);
    }
    return list;
}

bool TempleGateModel::Solved() const
{
    // Only the team matters, not which of its totems stands where, and the middle places must be
    // free. At the start place 0 holds totem 0 of the left team but wants the right.
    for (int p = 0; p < kPlaceCount; ++p)
        if (TeamOf(occupant[std::size_t(p)]) != kPlaces[std::size_t(p)].goalTeam)
            return false;
    return true;
}

void TempleGateModel::Play(int32_t destination, int32_t origin, int32_t totem)
{
    if (totem == kEmpty)
        return;
    const auto frames = LinkFrames(destination, origin);
    animator.PlayMove(totem, frames[0], frames[1]);
}

FrameOutput TempleGateModel::Frame(const FrameInput& in)
{
    FrameOutput out;
    cursorKey = in.goBackHovered ? "arrow_back" : "default";
    switch (state) {
    case 0: State0(in, out); break;
    case 1: State1(out); break;
    case 2: State2(); break;
    case 3: State3(in.dt); break;
    case 4: State4(in.dt, out); break;
    case 6: State6(in.dt); break;
    default: break;
    }
    // Looks follow the mouse only in play, so a moving totem keeps the look it set out with. The
    // goal row is tested first: a totem there gets display 3 even when selected or hovered.
    if (state == 0)
        for (int32_t p = 0; p < kPlaceCount; ++p) {
            const int32_t totem = occupant[std::size_t(p)];
            if (totem == kEmpty)
                continue;
            int32_t& display = totems[std::size_t(totem)].display;
            if (TeamOf(totem) == kPlaces[std::size_t(p)].goalTeam)
                display = 3;
            else if (p == selected)
                display = 2;
            else if (p == hovered)
                display = 1;
            else
                display = 0;
        }
    UpdateTotemLayers();
    glow.fill(false);
    if (selected >= 0) {
        glow[std::size_t(selected)] = true;
        for (int32_t p = 0; p < kPlaceCount; ++p)
            if (occupant[std::size_t(p)] == kEmpty && IsLinked(selected, p))
                glow[std::size_t(p)] = true;
    }
    for (int p = 0; p < kPlaceCount; ++p)
        glowAlpha[std::size_t(p)] =
            Clamp01(glowAlpha[std::size_t(p)] + (glow[std::size_t(p)] ? kFadeRate : -kFadeRate) * in.dt);
    return out;
}

void TempleGateModel::UpdateTotemLayers()
{
    for (int t = 0; t < kTotemCount - 1; ++t) {
        Totem& totem = totems[std::size_t(t)];
        // Display 3 falls to the default and keeps its alphas. The fades in states 3, 4 and 6 rely
        // on that, or they would be undone each frame.
        switch (totem.display) {
        case 0: totem.alpha = {1, 0, 0, 0}; break;
        case 1: totem.alpha = {0, 1, 0, 0}; break;
        case 2: totem.alpha = {0, 0, 1, 0}; break;
        default: break;
        }
    }
}

void TempleGateModel::State0(const FrameInput& in, FrameOutput& out)
{
    interactive = active = true;
    int32_t j = -1;
    for (int32_t p = 0; p < kPlaceCount; ++p)
        if (zoneEnabled[std::size_t(p)] && in.zoneHovered[std::size_t(p)]) {
            j = p;
            break;
        }
    if (j >= 0) {
        if (j != selected) {
            if (hovered >= 0 && occupant[std::size_t(hovered)] != kEmpty)
                totems[std::size_t(occupant[std::size_t(hovered)])].display = 0;
            hovered = j;
        }
        if (occupant[std::size_t(j)] != kEmpty || (selected >= 0 && IsLinked(selected, j)))
            cursorKey = "finger";
        if (in.pressed) {
            target = j;
            if (occupant[std::size_t(j)] == kEmpty) {
                if (selected >= 0 && IsLinked(selected, j)) {
                    const int32_t mover = occupant[std::size_t(selected)];
                    Play(j, selected, mover);
                    // Enemies beside the destination set off towards it in the same frame. The
                    // list is kept because State1 sends them back, and occupant does not change
                    // until the mover arrives.
                    opponents = FindOpponents(TeamOf(mover), j);
                    for (int32_t q : opponents)
                        Play(j, q, occupant[std::size_t(q)]);
                    out.sounds.push_back(Sound::Move);
                    state = 1;
                }
            } else if (j != selected) {
                out.sounds.push_back(Sound::Select);
                selected = j;
            }
        }
    } else {
        if (in.pressed)
            selected = -1;
        hovered = -1;
    }
    // A move started above has left state 0, so only a settled board is judged. State 6 then keeps
    // this from running again.
    if (state == 0 && Solved() && !in.completed) {
        selected = -1;
        zoneEnabled.fill(false);
        state = 6;
        out.complete = true;
    }
}

void TempleGateModel::State1(FrameOutput& out)
{
    const int32_t mover = occupant[std::size_t(selected)];
    if (animator.IsMoving(mover))
        return;
    // The board is updated first because IsAttacked reads it. If totem 0 goes from place 0 to 3
    // and a right totem stands on 4, that is an attack, and the links are played backwards: 5 to 0
    // for the mover.
    occupant[std::size_t(target)] = mover;
    occupant[std::size_t(selected)] = kEmpty;
    if (IsAttacked(target)) {
        Play(selected, target, mover);
        for (int32_t q : opponents)
            Play(q, target, occupant[std::size_t(q)]);
        out.sounds.push_back(Sound::Attack);
        state = 2;
        return;
    }
    // The selection follows the totem, so it can move on without another pick.
    selected = target;
    target = -1;
    state = 0;
}

void TempleGateModel::State2()
{
    // Until the retreat ends the board has the mover on target; selected names the place it came
    // from and stays selected afterwards.
    const int32_t mover = occupant[std::size_t(target)];
    if (animator.IsMoving(mover))
        return;
    occupant[std::size_t(selected)] = mover;
    occupant[std::size_t(target)] = kEmpty;
    target = -1;
    state = 0;
}

void TempleGateModel::State3(float dt)
{
    bool faded = false;
    for (int32_t p = 0; p < kPlaceCount; ++p) {
        const int32_t t = occupant[std::size_t(p)];
        if (t == kEmpty)
            continue;
        Totem& totem = totems[std::size_t(t)];
        for (float& a : totem.alpha)
            a = Clamp01(a - kFadeRate * dt);
        if (std::all_of(totem.alpha.begin(), totem.alpha.end(), [](float a) { return a <= 0.0001f; }))
            faded = true;
    }
    if (!faded)
        return;
    PlaceGoalTotems();
    state = 4;
}

// Leaves the alphas to the caller: State4 fades the final layer in, ShowSkipFinish sets it at
// once.
void TempleGateModel::PlaceGoalTotems()
{
    for (int32_t p = 0; p < kPlaceCount; ++p) {
        const int32_t t = kPlaces[std::size_t(p)].goalTotem;
        occupant[std::size_t(p)] = t;
        zoneEnabled[std::size_t(p)] = false;
        if (t == kEmpty)
            continue;
        totems[std::size_t(t)].display = 3;
        animator.ShowFrame(t, kPlaces[std::size_t(p)].stillFrame);
        totems[std::size_t(t)].enabled.fill(false);
    }
}

void TempleGateModel::ShowSkipFinish()
{
    selected = target = hovered = -1;
    glow.fill(false);
    glowAlpha.fill(0.0f);
    PlaceGoalTotems();
    for (int32_t p = 0; p < kPlaceCount; ++p) {
        const int32_t t = occupant[std::size_t(p)];
        if (t != kEmpty)
            totems[std::size_t(t)].alpha = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    interactive = active = false;
    // State 5 has no step in Frame, so the final pictures stay as they are.
    state = 5;
}

void TempleGateModel::State4(float dt, FrameOutput& out)
{
    bool shown = false;
    for (int32_t p = 0; p < kPlaceCount; ++p) {
        const int32_t t = occupant[std::size_t(p)];
        if (t == kEmpty)
            continue;
        float& a = totems[std::size_t(t)].alpha[3];
        a = Clamp01(a + kFadeRate * dt);
        if (a > 0.9999f)
            shown = true;
    }
    if (shown) {
        out.skipFinished = true;
        state = 5;
    }
}

// Solved by play: every totem stands on its goal place, and its final
// picture fades in over what it showed on arrival, as after the skip.
void TempleGateModel::State6(float dt)
{
    for (int32_t p = 0; p < kPlaceCount; ++p) {
        const int32_t t = occupant[std::size_t(p)];
        if (t == kEmpty)
            continue;
        Totem& totem = totems[std::size_t(t)];
        // Without display 3, UpdateTotemLayers could overwrite these alphas later in the same
        // frame. The state has no exit in Frame; once the fades reach 0 and 1, the clamps hold
        // them.
        totem.display = 3;
        for (std::size_t l = 0; l < 3; ++l)
            totem.alpha[l] = Clamp01(totem.alpha[l] - kFadeRate * dt);
        totem.alpha[3] = Clamp01(totem.alpha[3] + kFadeRate * dt);
    }
}

// Unlike ShowSkipFinish it leaves occupant alone, since a team may have ended in any order. In
// state 6 the fades go on running but already stand at their end values.
void TempleGateModel::ShowSolvedFinish()
{
    selected = target = hovered = -1;
    glow.fill(false);
    glowAlpha.fill(0.0f);
    zoneEnabled.fill(false);
    for (int32_t p = 0; p < kPlaceCount; ++p) {
        const int32_t t = occupant[std::size_t(p)];
        if (t == kEmpty)
            continue;
        totems[std::size_t(t)].display = 3;
        totems[std::size_t(t)].alpha = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    interactive = active = false;
    state = 6;
}

void TempleGateModel::Complete(bool bySkip)
{
    if (bySkip) {
        selected = target = hovered = -1;
        for (int32_t p = 0; p < kPlaceCount; ++p) {
            glow[std::size_t(p)] = false;
            const int32_t t = occupant[std::size_t(p)];
            if (t == kEmpty)
                continue;
            // A skip can come in the middle of a move: Stop freezes the totem, and state 3
            // replaces the wait of states 1 and 2.
            animator.Stop(t);
            totems[std::size_t(t)].display = 3;
        }
        state = 3;
    }
    // For a game solved by play only these flags are left to change, as State0 has already gone to
    // state 6.
    interactive = active = false;
}

bool TempleGateModel::SetOccupants(const std::array<int32_t, kPlaceCount>& list)
{
    // The whole list is checked before occupant changes, so a refused one leaves the board as it
    // was. kEmpty may repeat, a totem may not, and the range test must come before seen is
    // indexed.
    std::array<bool, kTotemCount> seen{};
    for (int32_t t : list) {
        if (t < 0 || t >= kTotemCount)
            return false;
        if (t != kEmpty && seen[std::size_t(t)])
            return false;
        seen[std::size_t(t)] = true;
    }
    occupant = list;
    for (int32_t p = 0; p < kPlaceCount; ++p)
        if (occupant[std::size_t(p)] != kEmpty)
            animator.ShowFrame(occupant[std::size_t(p)], kPlaces[std::size_t(p)].stillFrame);
    return true;
}

void WriteTempleState(MiniGameCommon::StateWriter& writer, const TempleGateModel& model)
{
    // One number for each place, in place order, and nothing of a move under way: a game saved in
    // state 1 returns with the mover at its origin.
    for (int32_t totem : model.Occupants())
        writer.WriteInt32(totem);
}

void ReadTempleState(MiniGameCommon::StateReader& reader, TempleGateModel& model)
{
    std::array<int32_t, kPlaceCount> list{};
    for (int32_t& totem : list)
        totem = reader.ReadInt32();
    if (!model.SetOccupants(list))
        throw MiniGameCommon::StateReadError();
    // A restored game begins waiting for the player.
    model.state = 0;
    model.selected = model.target = model.hovered = -1;
}

} // namespace TheGame::TempleGate
