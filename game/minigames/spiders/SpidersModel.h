#pragma once
// The rules of the rock baskets without any sprite: three baskets of five
// rocks on turntables, a ring of three tongs, picking and putting rocks,
// the solved test and the skip. The game object turns the commands and
// values it leaves into sprite animations, textures and alphas.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace TheGame::Spiders {

inline constexpr int kBaskets = 3;
inline constexpr int kRocksPerBasket = 5;
inline constexpr int kTongs = 3;
inline constexpr int kRockKinds = 15;
inline constexpr float kFadeRate = 4.0f;

// The shader of a rock kind and its colour code (gold 1, bronze 2, silver 0).
std::string RockShader(int kind);
int RockColour(int kind);

struct BasketRow {
    int colour;
    const char* placeLayers[kRocksPerBasket];
    int startKinds[kRocksPerBasket];
    int solvedKinds[kRocksPerBasket];
};
extern const BasketRow kBasketRows[kBaskets];

struct TongsRow {
    const char* tongsLayer;
    const char* rockLayer;
    int startPosition;
};
extern const TongsRow kTongsRows[kTongs];

// The click layers: the tongs ring, the three baskets, the three tongs zones.
inline constexpr const char* kCentreLayer = "selection_center";
inline constexpr const char* kBasketLayers[kBaskets] = {"selection_right", "selection_bottom", "selection_left"};
// clang-format off
inline constexpr const char* kTongsZoneLayers[kBaskets] = {"active_zone_tong_right", "active_zone_tong_bottom",
                                                           "active_zone_tong_left"};

enum GameState : int32_t {
    GS_INACTIVE_ONSTART = 0,
    GS_WAIT,
    GS_SPIDERS_ROTATION,
    GS_BASKET_ROTATION,
    GS_PICK_ANIMATION,
    GS_EMPTY_ANIMATION_1,
    GS_EMPTY_ANIMATION_2,
    GS_PUT_ANIMATION,
    GS_COMPLETED,
    GS_SKIP_FADEOUT,
    GS_SKIP_FADEIN,
    GS_SKIP_COMPLETE,
};
const char* GameStateName(int32_t state);

enum RockState : int32_t { RockPresent = 0, RockTaken = 1, RockHeldStill = 2 };
enum TongsState : int32_t { TongsEmpty = 1, TongsEmptyGrab = 2, TongsHolding = 3 };
// clang-format on

struct RockModel {
    int32_t kind = 0;
    int32_t state = RockPresent;
    float timer = 0.0f;
    int32_t position = 0;
    float alpha = 1.0f;
};

struct BasketModel {
    int32_t colour = 0;
    std::array<RockModel, kRocksPerBasket> rocks;
    int32_t rotation = 0;
    // The rock at turntable position 0.
    int FrontRock() const;
};

struct TongsModel {
    int32_t state = TongsEmpty;
    float timer = 0.0f;
    int32_t position = 0;
    int32_t heldKind = -1;
    float rockAlpha = 0.0f; // the rock-in-tongs sprite
};

// A model animation range to play: on both layers of tongs `index`, or on
// the place layer of rock `rock` of basket `index`.
struct AnimationCommand {
    bool tongs = false;
    int index = 0;
    int rock = 0;
    int range = 0;
};

struct FrameInput {
    float frameTime = 0.0f;
    bool centreClicked = false;
    std::array<bool, kBaskets> basketClicked{};
    std::array<bool, kBaskets> tongsZoneClicked{};
    bool tongsAnimating = false;  // any tongs layer's model animation playing
    bool placesAnimating = false; // any place layer's model animation playing
};

struct FrameOutput {
    std::vector<std::string> sounds;
    std::vector<AnimationCommand> animations;
    std::vector<std::string> transitions;                       // state changes ("GS_A -> GS_B"), in order
    std::vector<std::pair<std::string, std::string>> variables; // name, value
    bool completeSolved = false;                                // SetActive(false) then Complete(false)
};

// The saved state: 160 bytes as 40 32-bit integers.
inline constexpr std::size_t kSavedInts = 1 + kTongs * (3 + 2 * kRocksPerBasket);

class SpidersModel {
public:
    SpidersModel();

    FrameOutput Refresh(const FrameInput& input);
    // The skip part of Complete(true) (before the base completion).
    void StartSkip(FrameOutput& out);

    std::array<int32_t, kSavedInts> Save() const;
    // False (nothing changed) when a value is out of its range.
    bool Load(const std::array<int32_t, kSavedInts>& saved);

    bool Solved() const;
    int TongsAt(int basket) const;

    std::array<TongsModel, kTongs> tongs;
    std::array<BasketModel, kBaskets> baskets;
    int32_t rotation = 0;
    int32_t state = GS_INACTIVE_ONSTART;
    bool completed = false; // mirrors the base flag for the solved test
    int moveTongs = -1;
    int moveBasket = -1;
    int moveRock = -1;

    void SetState(int32_t next, std::vector<std::string>& transitions);

private:
    void RotateBasket(int basket, FrameOutput& out);
    void RotateTongs(FrameOutput& out);
};

} // namespace TheGame::Spiders
