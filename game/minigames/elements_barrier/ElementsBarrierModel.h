#pragma once
// The rules of the elements barrier: sixteen element tiles on a 4 x 4 grid,
// five controls that each turn one 2 x 2 block, the glow of tiles and
// completed elements, and the skip slide. The model holds the tiles' offsets
// from home and every alpha; the view copies them onto the scene's layers.
#include "engine/core/Math.h"
#include "game/minigames/common/StateIO.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace TheGame::ElementsBarrier {

constexpr int kTileCount = 16;
constexpr int kControlCount = 5;
constexpr float kColumnWidth = 70.0f;
constexpr float kRowHeight = 83.0f;
constexpr float kFadeRate = 5.0f;
constexpr float kAmuletPresentAlpha = 0.6f;
constexpr float kTurnTime = 0.5f;
constexpr float kBowFactor = 0.29289323f * 50.0f;
constexpr float kSkipSlideTime = 0.75f;

enum Phase : int32_t {
    WaitingForAmulets = 0,
    Play = 1,
    Turning = 2,
    SkipSlide = 4,
    Finish = 5
};

extern const char* const kSoundRotate;
extern const char* const kSoundElementComplete;
// The game's normal log messages.
extern const char* const kLogStarted;
extern const char* const kLogAmulets;
extern const char* const kLogReset;

struct TileInfo {
    const char* baseLayer;
    const char* glowLayer;
    int32_t element;
};
extern const std::array<TileInfo, kTileCount> kTiles;
// Target element of each slot.
extern const std::array<int32_t, kTileCount> kSlotTarget;
// The tile standing in each slot at the start.
extern const std::array<int32_t, kTileCount> kStartArrangement;
// Control names in test order (fire, water, air, earth, whirligig) and the
// top-left slot of the block each turns.
extern const std::array<const char*, kControlCount> kControlNames;
extern const std::array<int32_t, kControlCount> kControlBlocks;
// Glow layer of each complete element, by element code.
extern const std::array<const char*, 4> kElementGlowLayers;
extern const char* const kWhirligigDoneLayer;

// The offset of tile t when it stands in slot s.
VelkorEngine::Vector2 SlotOffset(int slot, int tile);

struct ControlLooks {
    float normal = 1.0f; // the "_n" alpha, set by the scene (the amulet placed)
    float over = 0.0f;   // "_s"
    float held = 0.0f;   // "_u"
};

struct ElementsInput {
    float frameTime = 0.0f;
    bool mouseDown = false;
    bool mousePressed = false;
    std::array<bool, kControlCount> controlUnderCursor{};
    // The current "_n" alpha of each control, as the scene shows it.
    std::array<float, kControlCount> normalAlpha{};
};

class ElementsBarrierModel {
public:

    // Places each tile at its start offset from home.
    void ApplyStartOffsets();
    bool OffsetsAtHome() const;

    // One unpaused frame. Returns true when the game must call the base's
    // completion (phase 5, not yet completed).
    bool Refresh(const ElementsInput& input, bool baseCompleted);
    // A completion: by skip the tiles start sliding home.
    void Complete(bool bySkip);
    void SoftReset();
    // Restores the saved values; false (nothing changed) when the slot
    // indices are not a permutation of the sixteen tiles or the phase is
    // unknown.
    bool Restore(int32_t savedPhase, float savedTurnTime, int32_t savedBlock, float savedBow,
                 const std::array<int32_t, kTileCount>& tiles);
    // Whether all four quarters hold their tiles (the glow layers lit).
    bool ElementCheck(float dt);
    // The element glows as the arrangement has them (1 for a quarter that
    // holds its four tiles, 0 otherwise); whether any quarter is complete.
    bool ElementGlowsOfArrangement();
    // Puts every tile where the arrangement (and a turn under way) has it.
    void PlaceTilesBySlots();
    // Ends the fades at once: each tile's glow as lit or dark as its slot
    // (or the skip's slide) leaves it, and no control looks pointed at or
    // held.
    void ShowLooksAtOnce();
    // phase, turn time, block, bow and the tile of each slot (80 bytes).
    void WriteState(MiniGameCommon::StateWriter& writer) const;
    void ReadState(MiniGameCommon::StateReader& reader);

    int32_t phase = WaitingForAmulets;
    float turnTime = 0.0f;
    int32_t block = 0;
    float bow = 0.0f;
    // Tile standing in each slot.
    std::array<int32_t, kTileCount> slots = kStartArrangement;
    // Base offset and glow alpha of each tile, by tile index.
    std::array<VelkorEngine::Vector2, kTileCount> offsets{};
    std::array<float, kTileCount> glowAlpha{};
    std::array<ControlLooks, kControlCount> controls{};
    std::array<float, 4> elementGlow{};
    // Counts the element checks, so that the view shows their result once.
    int32_t elementChecks = 0;
    float whirligigDone = 0.0f;
    bool active = false;
    bool interactive = false;
    std::vector<std::string> sounds;
    // Normal log messages, in order, for the game to write and clear.
    std::vector<std::string> logs;

private:
    // Whether the glow of the tile in slot `slot` is lit, or fading in.
    bool GlowLit(int slot) const;
    void GlowFade(float dt);
    void ControlLooksStep(const ElementsInput& input);
    void TurnStep(float dt);
};

} // namespace TheGame::ElementsBarrier
