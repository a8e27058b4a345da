#pragma once
// The rules of the drawer's tile rings without any sprite: seven tiles on
// seven places, three overlapping rings of three places turned by buttons,
// the overlays of tiles at home, and the skip's fade to the solved board.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace TheGame::SubDrawer {

inline constexpr int kTiles = 7;
inline constexpr int kRings = 3;
inline constexpr int kRingPlaces = 3;
inline constexpr float kFadeRate = 2.0f;

struct TileRow {
    const char* tileLayer;
    const char* overlayLayer;
    const char* glowLayer;
};
extern const TileRow kTileRows[kTiles];

struct FrameRange {
    int first;
    int last;
};

struct RingPlace {
    int place;
    FrameRange ranges[2]; // by direction
};

struct RingRow {
    const char* buttons[2]; // by direction
    RingPlace places[kRingPlaces];
};
extern const RingRow kRingRows[kRings];

inline constexpr std::array<int32_t, kTiles> kStartBoard = {6, 5, 4, 0, 2, 1, 3};

enum State : int32_t {
    StateIdle = 0,
    StateTurning = 1,
    StateSkipFadeOut = 2,
    StateSolvedPicture = 3
};
const char* StateName(int32_t state);

struct TileLook {
    float tileAlpha = 1.0f;
    float overlayAlpha = 0.0f;
    float glowAlpha = 0.0f;
};

// Place the tiles of a ring on its track: for each of its places, the tile
// there gets the place's range for the ring's direction, at its first frame,
// played or not.
struct RingAnimation {
    int ring = 0;
    bool play = false;
};

struct FrameInput {
    float frameTime = 0.0f;
    std::array<std::array<bool, 2>, kRings> buttonClicked{};
    bool ringAnimationsFinished = true; // the turning ring's three tiles
};

struct FrameOutput {
    std::vector<std::string> sounds;
    std::vector<RingAnimation> animations;
    bool completeSolved = false; // Complete(false), then SetInteractive(false)
    std::vector<std::string> stateChanges;
};

class SubDrawerModel {
public:
    SubDrawerModel();

    // `completed` is the base's flag.
    FrameOutput Refresh(const FrameInput& input, bool completed);
    // The skip part of Complete(true).
    void StartSkip(FrameOutput* out);

    std::array<int32_t, kTiles> Save() const { return board; }
    // False (nothing changed) unless the board holds each tile once.
    bool Load(const std::array<int32_t, kTiles>& saved);
    bool Solved() const;
    // Ends the fades of an idle drawer at once: the overlay and glow of
    // each tile at home lit, the others dark.
    void ShowLooksAtOnce();

    std::array<int32_t, kTiles> board = kStartBoard;
    std::array<int32_t, kRings> directions{};
    std::array<TileLook, kTiles> looks{};
    int32_t turningRing = -1;
    int32_t state = StateIdle;

private:
    void SetState(int32_t next, FrameOutput* out);
};

} // namespace TheGame::SubDrawer
