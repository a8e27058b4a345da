/*
 * Works the lock as a state machine driven frame by frame: waiting becomes settling, settling and
 * play alternate while chips are moved, and completion leads through lighting up to closing. Step
 * decides from the input and from the flags UpdateChip left behind; UpdateChip then carries out
 * slides and fades. A chip's slot and the slots' free flags change the moment a slide begins,
 * while its position follows over later frames, so the slot is what the rules, the win test and
 * the saved state go by.
 */
#include "game/minigames/weapon_cabinet/WeaponCabinetModel.h"

#include <algorithm>
#include <cmath>

namespace TheGame::WeaponCabinet {

namespace {

// clang-format off
const std::vector<int> kGrooves[kSlotCount] = {
    {1, 5, 6}, {0, 2}, {1, 3, 5, 6}, {2, 4}, {3, 5, 6}, {0, 2, 4}, {0, 2, 4},
};
// clang-format on

float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

} // namespace

// A slot out of range has no neighbours; the static empty list keeps the returned reference valid.
const std::vector<int>& Neighbours(int slot)
{
    static const std::vector<int> none;
    return slot >= 0 && slot < kSlotCount ? kGrooves[slot] : none;
}

bool AreNeighbours(int a, int b)
{
    const std::vector<int>& list = Neighbours(a);
    return std::find(list.begin(), list.end(), b) != list.end();
}

const char* StateName(uint32_t state)
{
    switch (state) {
    case StateWaiting: return "waiting";
    case StatePlay: return "play";
    case StateSettling: return "settling";
    case StateLightingUp: return "lighting_up";
    case StateClosing: return "closing";
    default: return "???";
    }
}

WeaponCabinetModel::WeaponCabinetModel(const std::array<Point, kSlotCount>& slotPositions,
                                       const std::array<float, kChipCount>& imageAlphas)
{
    for (int k = 0; k < kSlotCount; ++k)
        slots[k].position = slotPositions[k];
    for (int i = 0; i < kChipCount; ++i) {
        chips[i].imageAlpha = imageAlphas[i];
        chips[i].imageTarget = imageAlphas[i];
    }
    RestoreStart();
}

// The slots are freed first, so none stays taken by a chip that has moved away. Afterwards slots 0
// to 4 are taken, 5 and 6 are free, and only chip 0 stands on its own slot.
void WeaponCabinetModel::RestoreStart()
{
    for (SlotModel& slot : slots)
        slot.free = true;
    for (int i = 0; i < kChipCount; ++i) {
        chips[i].slot = kStartSlots[i];
        PlaceChip(i, slots[kStartSlots[i]].position);
        slots[kStartSlots[i]].free = false;
    }
}

void WeaponCabinetModel::SetState(uint32_t next, FrameOutput* out)
{
    if (out && next != state)
        out->stateChanges.push_back(std::string(StateName(state)) + " -> " + StateName(next));
    state = next;
}

void WeaponCabinetModel::PlaceChip(int chip, Point position)
{
    chips[chip].position = position;
}

// Checks the groove but not whether the target is free; Step looks at that before it asks. A chip
// of -1, meaning none selected, is refused.
bool WeaponCabinetModel::SlideChip(int slot, int chip)
{
    if (chip < 0 || chip >= kChipCount || slot < 0 || slot >= kSlotCount)
        return false;
    ChipModel& c = chips[chip];
    if (c.slot < 0 || !AreNeighbours(c.slot, slot))
        return false;
    slots[c.slot].free = true;
    c.slideStart = slots[c.slot].position;
    c.slideEnd = slots[slot].position;
    c.slot = slot;
    c.progress = 0.0f;
    slots[slot].free = false;
    // Raised once per slide: a chip redirected while sliding is already up, and the end of a slide
    // takes off just one raise.
    if (!c.sliding)
        c.layerRaise += kSlideLayerRaise;
    c.sliding = true;
    return true;
}

void WeaponCabinetModel::Select(int chip, FrameOutput& out)
{
    if (selectedChip >= 0)
        chips[selectedChip].selected = false;
    selectedChip = chip;
    chips[chip].selected = true;
    out.sounds.push_back("sounds/mini_games/weapon_cabinet/click");
}

FrameOutput WeaponCabinetModel::Step(const FrameInput& in)
{
    FrameOutput out;
    const float dt = in.frameTime;
    auto slide = [&](int slot) {
        if (SlideChip(slot, selectedChip)) {
            SetState(StateSettling, &out);
            out.sounds.push_back("sounds/mini_games/weapon_cabinet/moving");
        }
    };
    switch (state) {
    case StateWaiting:
        if (in.canStart) {
            SetState(StateSettling, &out);
            out.startPlay = true;
        }
        break;
    case StatePlay:
        for (int i = 0; i < kChipCount; ++i) {
            if (in.chipPressed[i]) {
                Select(i, out);
                SetState(StateSettling, &out);
            }
        }
        // Second leg of a two-step move, begun once the chip has come to rest on the middle slot.
        // The request is dropped even if the slide is refused, so it is tried only once.
        if (pendingSlot >= 0) {
            slide(pendingSlot);
            pendingSlot = -1;
        }
        if (selectedChip >= 0) {
            for (int k = 0; k < kSlotCount; ++k) {
                if (!slots[k].free || !in.slotPressed[k])
                    continue;
                out.sounds.push_back("sounds/mini_games/weapon_cabinet/click");
                const int from = chips[selectedChip].slot;
                if (AreNeighbours(from, k)) {
                    slide(k);
                    continue;
                }
                // No direct groove: look for a free slot joined to both ends, the lowest number
                // winning. With a chip on slot 5 and slots 0 and 6 free, a click on 6 slides it to
                // 0 now and keeps 6 for the next play frame.
                for (int m = 0; m < kSlotCount; ++m) {
                    if (slots[m].free && AreNeighbours(from, m) && AreNeighbours(m, k)) {
                        pendingSlot = k;
                        slide(m);
                        break;
                    }
                }
            }
        }
        break;
    case StateSettling: {
        bool allRest = true;
        bool allHome = true;
        for (int i = 0; i < kChipCount; ++i) {
            // During a slide the slot is already the target, so a chip's light starts to rise
            // before it arrives; the win still waits for allRest.
            chips[i].inPlace = chips[i].slot == i;
            if (in.chipPressed[i])
                Select(i, out);
            allRest = allRest && chips[i].atRest;
            allHome = allHome && chips[i].inPlace;
        }
        if (allRest) {
            SetState(StatePlay, &out);
            if (allHome)
                out.completeSolved = true;
        }
        break;
    }
    case StateLightingUp:
        timer += dt;
        for (int i = 0; i < kChipCount; ++i) {
            // With a step of 0.3, chip 0 lights as soon as the timer is above 0 and chip 4 above
            // 1.2; closing begins above 1.8.
            if (timer > float(i) * kLightStep) {
                chips[i].selected = false;
                chips[i].inPlace = true;
            }
        }
        if (timer > float(kChipCount + 1) * kLightStep)
            SetState(StateClosing, &out);
        break;
    case StateClosing:
        sceneDisabled = true;
        if (sceneAlpha > 0.0001f)
            sceneAlpha = Clamp01(sceneAlpha - kSceneFadeRate * dt);
        break;
    default:
        break;
    }
    return out;
}

// Rest is worked out anew on each call: a slide that has not arrived or an image still fading
// clears it, and that holds settling back.
void WeaponCabinetModel::UpdateChip(int chip, float dt, bool hovered)
{
    ChipModel& c = chips[chip];
    c.atRest = true;
    if (c.sliding) {
        c.progress = std::min(1.0f, c.progress + kSlideRate * dt);
        PlaceChip(chip, Point{c.slideStart.x * (1.0f - c.progress) + c.slideEnd.x * c.progress,
                              c.slideStart.y * (1.0f - c.progress) + c.slideEnd.y * c.progress});
        c.atRest = false;
        // The arrival frame counts as rest, so the next Step can leave settling. Progress grows by
        // 1.5 times the frame time: at 0.1 a frame it gains 0.15, and a slide takes seven frames.
        if (c.progress >= 0.9999f) {
            c.atRest = true;
            c.sliding = false;
            c.layerRaise -= kSlideLayerRaise;
        }
    }
    c.glowAlpha = Clamp01(c.glowAlpha + (hovered || c.selected ? 1.0f : -1.0f) * kChipFadeRate * dt);
    c.lightAlpha = Clamp01(c.lightAlpha + (c.inPlace ? 1.0f : -1.0f) * kChipFadeRate * dt);
    if (std::fabs(c.imageAlpha - c.imageTarget) > 0.0001f) {
        // Moves toward the target and stops there, so that a chip whose
        // image was faded above its target still comes to rest.
        float step = kChipFadeRate * dt;
        if (c.imageAlpha < c.imageTarget)
            c.imageAlpha = std::min(c.imageTarget, c.imageAlpha + step);
        else
            c.imageAlpha = std::max(c.imageTarget, c.imageAlpha - step);
        c.atRest = false;
    }
}

void WeaponCabinetModel::UpdateChips(const FrameInput& in)
{
    for (int i = 0; i < kChipCount; ++i)
        UpdateChip(i, in.frameTime, in.chipHovered[i]);
}

void WeaponCabinetModel::UpdateSlots(const FrameInput& in)
{
    for (int k = 0; k < kSlotCount; ++k) {
        bool glow = state == StatePlay && in.slotHovered[k];
        slots[k].glowAlpha = Clamp01(slots[k].glowAlpha + (glow ? 1.0f : -1.0f) * kSlotGlowRate * in.frameTime);
    }
}

// Solved by play, the chips are already home and at rest; only the skip has to move them.
void WeaponCabinetModel::OnComplete(bool bySkip)
{
    if (bySkip) {
        for (SlotModel& slot : slots)
            slot.free = true;
        for (int i = 0; i < kChipCount; ++i) {
            ChipModel& c = chips[i];
            // A slide in progress ends here, or it would carry the chip back.
            if (c.sliding) {
                c.sliding = false;
                c.progress = 1.0f;
                c.layerRaise -= kSlideLayerRaise;
            }
            c.slot = i;
            PlaceChip(i, slots[i].position);
            slots[i].free = false;
        }
    }
    state = StateLightingUp;
    if (selectedChip >= 0)
        chips[selectedChip].selected = false;
    selectedChip = -1;
}

void WeaponCabinetModel::SoftReset()
{
    // Play is entered only when the chips rest, so no slide has to be ended here; in other states
    // the request is ignored.
    if (state != StatePlay)
        return;
    RestoreStart();
    if (selectedChip >= 0)
        chips[selectedChip].selected = false;
    selectedChip = -1;
    pendingSlot = -1;
}

void WeaponCabinetModel::ShowChipsAtOnce()
{
    // A lock still waiting for its start lights nothing yet.
    if (state == StateWaiting)
        return;
    for (int i = 0; i < kChipCount; ++i) {
        ChipModel& c = chips[i];
        // In the light-up inPlace follows the timer. After a skip each chip is on its own slot, so
        // working it out here would light them all together.
        if (state != StateLightingUp && state != StateClosing)
            c.inPlace = c.slot == i;
        c.glowAlpha = c.selected ? 1.0f : 0.0f;
        c.lightAlpha = c.inPlace ? 1.0f : 0.0f;
        c.imageAlpha = c.imageTarget;
    }
    for (SlotModel& slot : slots)
        slot.glowAlpha = 0.0f;
}

SavedState WeaponCabinetModel::Save()
{
    // Slides run only in settling. The slot already names the target, so the chip is put where it
    // was heading.
    if (state == StateSettling) {
        for (int i = 0; i < kChipCount; ++i) {
            ChipModel& c = chips[i];
            if (c.sliding) {
                c.sliding = false;
                c.progress = 1.0f;
                c.layerRaise -= kSlideLayerRaise;
            }
            PlaceChip(i, slots[c.slot].position);
            slots[c.slot].free = false;
        }
    }
    for (ChipModel& c : chips)
        c.selected = false;
    selectedChip = -1;
    SavedState saved;
    for (const ChipModel& c : chips)
        saved.chipSlots.push_back(c.slot);
    saved.timer = timer;
    return saved;
}

bool WeaponCabinetModel::Load(const SavedState& saved, bool active)
{
    if (saved.chipSlots.size() > std::size_t(kChipCount))
        return false;
    for (int32_t slot : saved.chipSlots)
        if (slot < 0 || slot >= kSlotCount)
            return false;
    // Checked, like the slots, before anything changes. A NaN timer would fail each later
    // comparison, so a light-up could never end.
    if (!std::isfinite(saved.timer))
        return false;
    for (SlotModel& slot : slots)
        slot.free = true;
    for (std::size_t i = 0; i < saved.chipSlots.size(); ++i) {
        ChipModel& c = chips[i];
        if (c.sliding) {
            c.sliding = false;
            c.progress = 1.0f;
            c.layerRaise -= kSlideLayerRaise;
        }
        c.slot = saved.chipSlots[i];
        PlaceChip(int(i), slots[c.slot].position);
    }
    // Chips the state did not name keep their slots.
    for (const ChipModel& c : chips)
        slots[c.slot].free = false;
    timer = saved.timer;
    // Settling rather than play, so the next Step works out inPlace and tests for the win again.
    state = active ? StateSettling : StateWaiting;
    // The timer runs only during the light-up, so a value above zero means the lock was solved: it
    // loads as closing, already fully faded.
    if (timer > 0.0001f) {
        state = StateClosing;
        sceneDisabled = true;
        sceneAlpha = 0.0f;
    }
    return true;
}

} // namespace TheGame::WeaponCabinet
