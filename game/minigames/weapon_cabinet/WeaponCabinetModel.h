#pragma once
// The rules of the cabinet lock without any sprite: five chips on seven
// slots joined by grooves, selection, slides to a neighbour or through one
// free slot, the light-up after the solution and the closing fade.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace TheGame::WeaponCabinet {

inline constexpr int kSlotCount = 7;
inline constexpr int kChipCount = 5;
inline constexpr float kSlideRate = 1.5f;
inline constexpr float kChipFadeRate = 3.0f;
inline constexpr float kSlotGlowRate = 2.5f;
inline constexpr float kSceneFadeRate = 2.0f;
inline constexpr float kLightStep = 0.3f;
inline constexpr int kSlideLayerRaise = 20;
inline constexpr float kSelectionOffsetX = 83.0f;
inline constexpr float kSelectionOffsetY = 78.0f;

// The slots next to each slot (symmetric).
const std::vector<int>& Neighbours(int slot);
bool AreNeighbours(int a, int b);
// The slot each chip starts on.
inline constexpr std::array<int, kChipCount> kStartSlots = {0, 2, 3, 4, 1};

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

struct SlotModel {
    Point position;
    bool free = true;
    float glowAlpha = 0.0f;
};

struct ChipModel {
    int slot = -1;
    Point position;
    Point slideStart;
    Point slideEnd;
    bool sliding = false;
    float progress = 1.0f;
    bool selected = false;
    bool inPlace = false;
    bool atRest = true;
    float glowAlpha = 0.0f;
    float lightAlpha = 0.0f;
    float imageAlpha = 1.0f;
    float imageTarget = 1.0f;
    int layerRaise = 0; // +20 while sliding
};

enum State : uint32_t {
    StateWaiting = 0,
    StatePlay = 1,
    StateSettling = 2,
    StateLightingUp = 3,
    StateClosing = 4,
};

const char* StateName(uint32_t state);

struct FrameInput {
    float frameTime = 0.0f;
    bool canStart = false;
    std::array<bool, kChipCount> chipPressed{}; // MOUSE1 went down on the selection zone
    std::array<bool, kChipCount> chipHovered{};
    std::array<bool, kSlotCount> slotPressed{};
    std::array<bool, kSlotCount> slotHovered{};
};

struct FrameOutput {
    std::vector<std::string> sounds;
    bool startPlay = false;      // interactive and active on
    bool completeSolved = false; // Complete(false)
    std::vector<std::string> stateChanges;
};

struct SavedState {
    std::vector<int32_t> chipSlots;
    float timer = 0.0f;
};

class WeaponCabinetModel {
public:
    // Slot positions from the scene; each chip's image alpha at construction.
    WeaponCabinetModel(const std::array<Point, kSlotCount>& slotPositions,
                       const std::array<float, kChipCount>& imageAlphas);

    // The state step of one unpaused frame (after the scene update).
    FrameOutput Step(const FrameInput& input);
    // Then, while the game is active or completed, every chip.
    void UpdateChips(const FrameInput& input);
    // Then the slots' glows.
    void UpdateSlots(const FrameInput& input);
    // Slides the chip along one groove; false when the slot is no neighbour.
    bool SlideChip(int slot, int chip);
    void PlaceChip(int chip, Point position);
    void UpdateChip(int chip, float frameTime, bool hovered);
    // After the base completion: the skip puts every chip home.
    void OnComplete(bool bySkip);
    void SoftReset();

    // Ends the fades of the chips at once, once the lock has started: each
    // chip's light as its slot says (lit on its own slot), its hover glow
    // out (lit while it is chosen), its picture at its target, no socket
    // glowing. A sliding chip is left to its slide.
    void ShowChipsAtOnce();
    // Saving: settles every chip on its slot first.
    SavedState Save();
    // Restores chips and timer; false (nothing changed) when a chip or slot
    // index is out of range. `active` chooses between waiting and settling.
    bool Load(const SavedState& saved, bool active);

    bool SceneHidden() const { return sceneDisabled; }

    std::array<SlotModel, kSlotCount> slots;
    std::array<ChipModel, kChipCount> chips;
    uint32_t state = StateWaiting;
    int pendingSlot = -1;
    int selectedChip = -1;
    float timer = 0.0f;
    bool sceneDisabled = false;
    float sceneAlpha = 1.0f;

private:
    void SetState(uint32_t next, FrameOutput* out);
    void Select(int chip, FrameOutput& out);
    void RestoreStart();
};

} // namespace TheGame::WeaponCabinet
