#pragma once
// The rules of the temple gate: thirteen places joined by fifteen paths,
// three totems of each team; a totem may not come to rest beside an
// opponent, who strikes and pushes it back; solved when the teams have
// changed rows. Plain data: the frame animations of the totems' layers are
// driven through TotemAnimator, the view copies alphas and flags.
#include "game/minigames/common/StateIO.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace TheGame::TempleGate {

constexpr int kPlaceCount = 13;
constexpr int kPathCount = 15;
constexpr int kTotemCount = 7;
constexpr int32_t kEmpty = 6;
constexpr int32_t kLastFrame = 90;
constexpr float kFadeRate = 2.0f;

enum Team : int32_t {
    TeamNone = 0,
    TeamLeft = 1,
    TeamRight = 2
};

struct PlaceDef {
    const char* name;
    int32_t startTotem;
    int32_t goalTotem;
    Team goalTeam;
    int32_t stillFrame;
};
extern const std::array<PlaceDef, kPlaceCount> kPlaces;

struct PlaceLink {
    int32_t a, b, frameA, frameB;
};
extern const std::array<PlaceLink, kPathCount> kPaths;

Team TeamOf(int32_t totem);
// "totem" + side + "_" + (number mod 3 + 1) + "_" + two-digit layer index.
std::string TotemLayerName(int32_t totem, int32_t layer);

// The frame animations of the totems' four layers.
class TotemAnimator {
public:
    virtual ~TotemAnimator() = default;
    // A still picture: range 0..90 at the given frame.
    virtual void ShowFrame(int32_t totem, int32_t frame) = 0;
    // Plays the range from `first` to `last` once.
    virtual void PlayMove(int32_t totem, int32_t first, int32_t last) = 0;
    virtual bool IsMoving(int32_t totem) const = 0;
    virtual void Stop(int32_t totem) = 0;
};

struct Totem {
    int32_t display = 0;
    std::array<float, 4> alpha{1, 0, 0, 0};
    std::array<bool, 4> enabled{true, true, true, true};
};

struct FrameInput {
    float dt = 0.0f;
    bool pressed = false;
    std::array<bool, kPlaceCount> zoneHovered{};
    bool goBackHovered = false;
    bool completed = false;
};

enum class Sound {
    Select,
    Move,
    Attack
};

struct FrameOutput {
    std::vector<Sound> sounds;
    bool complete = false;     // Complete(false) is due
    bool skipFinished = false; // "temple_gate_minigame_skip_completed" := "1"
};

class TempleGateModel {
public:
    explicit TempleGateModel(TotemAnimator& animator);

    FrameOutput Frame(const FrameInput& in);
    // The part of Complete that belongs to the rules; a skip starts the fade.
    void Complete(bool bySkip);
    // The picture the skip ends on, at once: every totem on its goal place
    // showing its final picture, nothing to click.
    void ShowSkipFinish();
    // The picture a game solved by play settles on, at once: every totem
    // where it stands, showing its final picture, nothing to click.
    void ShowSolvedFinish();

    // The looks the state shows, at once: each place's glow as chosen (none
    // once nothing is), and in play (nothing moving) a totem on a place of
    // its goal row in its plain picture; the finished pictures stay.
    void ShowLooksAtOnce();

    static bool IsLinked(int32_t p, int32_t q);
    // (frame at the origin end, frame at the destination end), or (0, 0).
    static std::array<int32_t, 2> LinkFrames(int32_t destination, int32_t origin);
    bool IsAttacked(int32_t place) const;
    std::vector<int32_t> FindOpponents(Team team, int32_t place) const;
    bool Solved() const;

    std::array<int32_t, kPlaceCount> Occupants() const { return occupant; }
    // Puts the totems on the places; a number outside 0..6 or a totem on two
    // places is refused and nothing changes.
    bool SetOccupants(const std::array<int32_t, kPlaceCount>& list);

    std::array<int32_t, kPlaceCount> occupant{};
    std::array<bool, kPlaceCount> glow{};
    std::array<float, kPlaceCount> glowAlpha{};
    std::array<bool, kPlaceCount> zoneEnabled{};
    std::array<Totem, kTotemCount> totems{};
    std::vector<int32_t> opponents;
    uint32_t state = 0;
    int32_t selected = -1, target = -1, hovered = -1;
    std::string cursorKey;
    bool interactive = false, active = false;

private:
    void Play(int32_t destination, int32_t origin, int32_t totem);
    void State0(const FrameInput& in, FrameOutput& out);
    void State1(FrameOutput& out);
    void State2();
    void PlaceGoalTotems();
    void State3(float dt);
    void State4(float dt, FrameOutput& out);
    void State6(float dt);
    void UpdateTotemLayers();

    TotemAnimator& animator;
};

// The saved state: the totem on each of the thirteen places. The reader
// refuses numbers outside 0..6 and a totem on two places.
void WriteTempleState(MiniGameCommon::StateWriter& writer, const TempleGateModel& model);
void ReadTempleState(MiniGameCommon::StateReader& reader, TempleGateModel& model);

} // namespace TheGame::TempleGate
