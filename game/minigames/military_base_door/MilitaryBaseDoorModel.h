#pragma once
// The rules of the military base door: sixteen tiles on sixteen places,
// two clicks swap two tiles with a fade, solved when every tile stands on
// its own place. Plain data: the view feeds the hover and click of the
// frame and copies positions and alphas onto the scene's sprites.
#include "game/minigames/common/StateIO.h"

#include <array>
#include <cstdint>
#include <vector>

namespace TheGame::MilitaryBaseDoor {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

constexpr int kTileCount = 16;
constexpr float kFadeRate = 5.0f;
extern const std::array<int32_t, kTileCount> kStartArrangement;

struct MilitaryBaseDoorChip {
    virtual ~MilitaryBaseDoorChip() = default;
    int32_t home = 0;
    int32_t place = 0;
    int32_t glowDirection = 0;
    Vec2 picturePosition;
    Vec2 inducedPosition;
    float pictureAlpha = 1.0f;
    float inducedAlpha = 0.0f;
};

struct FrameInput {
    float dt = 0.0f;
    bool pressed = false;
    std::array<bool, kTileCount> hovered{};
};

enum class Sound {
    Select,
    Move
};

struct FrameOutput {
    std::vector<Sound> sounds;
    bool complete = false; // Complete(false) is due
};

class MilitaryBaseDoorModel {
public:
    // `places` holds the sixteen place positions; `glowSize` and `tileSize`
    // the window sizes used to centre the hover glow on a tile.
    MilitaryBaseDoorModel(const std::array<Vec2, kTileCount>& places, Vec2 glowSize, Vec2 tileSize);

    FrameOutput Frame(const FrameInput& in);
    // Every tile shown on its place at once, whole: no arrangement fade,
    // swap or selection under way, no tile chosen, the hover glow out.
    void PlaceAtOnce();
    // Every tile home, shown through the arrangement fade.
    void SkipToSolved();
    void SoftReset();
    // Places of tiles 0..15; a list that is not a permutation of 0..15 is
    // refused and nothing changes.
    bool SetPlaces(const std::array<int32_t, kTileCount>& placeList);
    std::array<int32_t, kTileCount> Places() const;
    bool Solved() const;

    std::array<Vec2, kTileCount> places{};
    Vec2 glowSize, tileSize;
    std::array<MilitaryBaseDoorChip, kTileCount> tiles;
    int32_t hovered = -1;
    int32_t selected = -1;
    int32_t swapA = -1;
    int32_t swapB = -1;
    bool glowMoving = false;
    bool swapFadingOut = false;
    int32_t arrange = 0;
    float glowAlpha = 0.0f;
    Vec2 glowPosition;

private:
    void StopSwap();
    void Hover(const FrameInput& in);
    void Click(const FrameInput& in, FrameOutput& out);
    void Animate(float dt, FrameOutput& out);
};

// The saved state: the place of each tile, sixteen 32-bit integers. The
// reader refuses places that are not a permutation of 0..15.
void WriteDoorState(MiniGameCommon::StateWriter& writer, const MilitaryBaseDoorModel& model);
void ReadDoorState(MiniGameCommon::StateReader& reader, MilitaryBaseDoorModel& model);

} // namespace TheGame::MilitaryBaseDoor
