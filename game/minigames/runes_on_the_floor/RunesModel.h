#pragma once
// The rules of the runes on the floor: twenty dots joined by thirty-two
// possible strokes, three chalks and a rag; a rune counts as drawn when
// strokes of its colour join its two end dots by any route. Plain data: the
// view feeds hover, clicks and the cursor, and copies the sprites' places,
// visibility, tints and the drawn strokes onto the scene.
#include "game/minigames/common/StateIO.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace TheGame::RunesOnTheFloorMinigame {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

constexpr int kDotCount = 20;
constexpr int kRibCount = 32;
constexpr int kRuneCount = 3;
constexpr uint32_t kNoRune = 10;
constexpr float kHitDistance = 12.0f;
constexpr float kReturnSpeed = 900.0f;
constexpr float kSkipSpeed = 200.0f;
constexpr float kRuneFade = 2.0f;
constexpr int kRoutePoints = 8;

extern const std::array<std::array<uint32_t, 2>, kRibCount> kRibTable;

struct RuneDef {
    uint32_t kind;
    const char* chalkLayer;
    uint32_t picture1, dot1;
    const char* selection1;
    uint32_t picture2, dot2;
    const char* selection2;
    std::array<uint32_t, kRoutePoints> route;
};
extern const std::array<RuneDef, kRuneCount> kRunes;

// Stroke shaders and chalk tints by kind (0 none, 1 blue, 2 green, 3 red).
const char* StrokeShader(uint32_t kind, bool highlighted);
std::array<float, 3> ChalkTint(uint32_t kind);

struct Rib {
    uint32_t a = 0, b = 0;
    uint32_t kind = 0; // 0: not drawn
    bool highlighted = false;
};

struct Node {
    uint32_t number = 0;
    std::vector<uint32_t> ribs; // indexes into the rib list
    uint32_t cursor = 0;
    Vec2 centre;
};

struct Rune {
    bool drawn = false;
};

struct PathAnimator {
    uint32_t index = 0;
    Vec2 velocity;
    float timeLeft = 0.0f;
    std::array<Vec2, kRoutePoints> points{};
    Vec2 position; // of the sprite it moves
};

// A sprite the game makes: where it is, whether it is shown, its tint.
struct SpriteLook {
    Vec2 position;
    bool visible = false;
    std::array<float, 3> tint{1, 1, 1};
};

struct Band {
    Vec2 start, end;
    bool visible = true;
    uint32_t kind = 1;
};

struct FrameInput {
    float dt = 0.0f;
    bool pressed = false;
    Vec2 cursor;    // GUI cursor
    Vec2 testPoint; // cursor + the lines window's position
    std::array<bool, kDotCount + 1> dotHovered{};
    std::array<bool, kRuneCount> chalkHovered{};
    std::array<bool, 6> selectionHovered{}; // "rune_selection_01".."06"
    bool ragHovered = false;
    bool goBackHovered = false;
    bool subBookHovered = false;
    bool completed = false;
};

enum class Sound {
    Select,
    EraseLine,
    DrawLine,
    CompleteLine,
    CompleteGame
};

struct FrameOutput {
    bool complete = false; // Complete(false) is due
};

class RunesModel {
public:
    // Dot centres for dots 1..20 (index 0 unused) and the rest positions of
    // the three chalk layers (red, blue, green, in rune order).
    RunesModel(const std::array<Vec2, kDotCount + 1>& centres, const std::array<Vec2, kRuneCount>& chalkPlaces);

    FrameOutput Frame(const FrameInput& in);
    // The skip: strokes wiped, three chalks draw the runes along their routes.
    void StartSkip();
    // The chalk, the glowing chalk and the eraser placed at the pointer, as
    // each frame places them (the chalk stays where it flies on its own).
    void FollowPointer(Vec2 cursor);

    void AddRib(uint32_t a, uint32_t b);
    int32_t FindRib(uint32_t x, uint32_t y) const;
    int32_t NextRibOfKind(uint32_t node, uint32_t kind);
    bool HitTestRib(uint32_t rib, Vec2 point) const;
    void DrawRib(uint32_t rib, uint32_t kind);
    void EraseRib(uint32_t rib);
    void SetChalk(uint32_t kind);
    bool CheckRunes();
    bool CheckRune(uint32_t rune);

    // The saved sequence: state, rib count, kinds, held kind, selected rune.
    std::vector<int32_t> SavedValues() const;
    // Applies restored values (already checked by the reader): state,
    // strokes, the chalk or the rag in hand and the selection, so that they
    // are written back as read; the runes are checked anew. A restored skip
    // restarts the skip drawing; the caller completes the game then.
    void Restore(uint32_t savedState, const std::vector<uint32_t>& kinds, uint32_t held, uint32_t rune);

    uint32_t state = 0;
    std::array<Node, kDotCount + 1> nodes{};
    std::vector<Rib> ribs;
    std::array<Rune, kRuneCount> runes{};
    std::array<Vec2, kRuneCount> chalkPlaces{};
    std::vector<uint32_t> stack;
    uint32_t held = 0;
    uint32_t selected = kNoRune;
    int32_t currentDot = -1;
    Band band;
    SpriteLook chalk, glow, eraser;
    bool skipSprites = false;                         // glow and eraser are replaced by tinted chalks
    std::array<PathAnimator, kRuneCount> animators{}; // red, blue, green
    std::array<float, 6> runeAlpha{};                 // "rune_01".."rune_06"
    std::array<float, 6> glowAlpha{};                 // "rglow_01".."rglow_06"
    std::string cursorKey;
    bool cursorVisible = true;
    std::vector<Sound> sounds;

private:
    bool PickChalk(const FrameInput& in, bool pressed);
    void State0(const FrameInput& in);
    void State2(const FrameInput& in);
    void State3(const FrameInput& in);
    // After the last rune: the chalk in hand flies back to its place at the
    // return speed and is hidden there; the state stays as it is.
    void ReturnChalkHome(float dt);
    void State4(const FrameInput& in);
    void State5(const FrameInput& in);
    int32_t FirstHitRib(Vec2 point) const;
    void StartPath(PathAnimator& animator);
    uint32_t AdvancePath(PathAnimator& animator, float dt);
};

// The saved state: state, stroke count, each stroke's kind, held kind and
// selected rune. A stroke count other than 32 is read within the bytes;
// strokes beyond the game's 32 are skipped, missing ones stay as they are.
// States above 7, kinds above 3 and a rune other than 0..2 or 10 are refused.
void WriteRunesState(MiniGameCommon::StateWriter& writer, const RunesModel& model);
// Returns whether the restored state is the skip drawing (the caller then
// completes the game by skip, which restarts it).
bool ReadRunesState(MiniGameCommon::StateReader& reader, RunesModel& model);

} // namespace TheGame::RunesOnTheFloorMinigame
