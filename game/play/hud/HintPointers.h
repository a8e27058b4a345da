#pragma once
// The two ways a hint points at its answer: an arrow picture shown for three
// seconds (HintArrowsManager) and a ring of runes that closes in on a point,
// spins there and opens out again (HintRunes).
#include "engine/core/Math.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace VelkorEngine {
class GUIWindow;
}

namespace GameTools {
class DataKeeper;
class Sprite2D;
} // namespace GameTools

namespace TheGame {

class HintArrowsManager {
public:
    static constexpr float DisplayTime = 3.0f;

    HintArrowsManager(const GameTools::DataKeeper* gameData, VelkorEngine::GUIWindow* parent);
    virtual ~HintArrowsManager();
    HintArrowsManager(const HintArrowsManager&) = delete;
    HintArrowsManager& operator=(const HintArrowsManager&) = delete;

    // Shows the arrow of that name centred on `point`; null (and nothing
    // shown) while another arrow is current or for an unknown name.
    GameTools::Sprite2D* Show(const std::string& name, VelkorEngine::Vector2 point);
    void Update();
    // Also used by the tests: one frame of `dt` seconds.
    void Update(float dt);

    // The sprite index of an arrow name, or -1.
    static int ArrowIndex(const std::string& name);

    VelkorEngine::GUIWindow* parentWindow = nullptr;
    GameTools::Sprite2D* current = nullptr;
    // left, right, right down, up, down, left up, right up, back, forward
    std::array<std::unique_ptr<GameTools::Sprite2D>, 9> arrows;
    float displayTime = 0.0f;
    bool shown = false;
};

// The movement of a ring of runes, apart from what draws it.
struct RuneRingMotion {
    VelkorEngine::Vector2 centre;
    float targetRadius = 0.0f;
    float startRadius = 1024.0f;
    float angle = 0.0f;
    float radius = 0.0f;
    bool active = false;
    float phaseTime = 0.0f;
    int32_t phase = 0; // 0 closing in, 1 holding, 2 opening out

    // The distance from `centre` to the farthest edge of a 1024 x 768 screen.
    static float StartRadiusFor(VelkorEngine::Vector2 centre);
    void Start();
    // One frame; nothing while inactive.
    void Advance(float dt);
};

// The transform that puts a rune of window size (w, h) on the ring at
// `angle` and `radius` around `centre`, 64 x 64 units, turned tangentially.
VelkorEngine::Matrix4 RuneTransform(VelkorEngine::Vector2 centre, float angle, float radius, float w, float h);

class HintRunes {
public:
    static constexpr int RuneCount = 20;
    // The ring window's layer among its parent's children, at the least.
    static constexpr int32_t RingLayer = 10;

    HintRunes(const GameTools::DataKeeper* gameData, VelkorEngine::GUIWindow* runesWindow);
    virtual ~HintRunes();
    HintRunes(const HintRunes&) = delete;
    HintRunes& operator=(const HintRunes&) = delete;

    // A started ring closing in on `centre` (in the parent's space) to
    // `radius`, at least 80, drawn in front of everything the parent holds.
    static std::unique_ptr<HintRunes> Make(const GameTools::DataKeeper* gameData, VelkorEngine::GUIWindow* runesWindow,
                                           VelkorEngine::Vector2 centre, float radius,
                                           VelkorEngine::GUIWindow* parent);
    // The layer at which a ring under `parent` is drawn in front of every
    // other window below it (never below RingLayer).
    static int32_t LayerAbove(const VelkorEngine::GUIWindow* parent, const VelkorEngine::GUIWindow* ring);

    void Start();
    void Update();
    void Update(float dt);
    bool IsActive() const { return motion.active; }

    const GameTools::DataKeeper* gameData = nullptr;
    VelkorEngine::GUIWindow* runesWindow = nullptr;
    VelkorEngine::GUIWindow* ringWindow = nullptr;
    RuneRingMotion motion;
    std::array<std::unique_ptr<GameTools::Sprite2D>, RuneCount> runes;

private:
    void ChooseFrames();
};

} // namespace TheGame
