/*
 * Draws hints with sprites that start transparent and are faded by alpha. An arrow goes from Show,
 * which makes it current, to Update, which fades it in, holds it, fades it out and clears current
 * so that Show works again. A ring comes from Make, which sets its centre, target radius and layer
 * and then starts it. HintRunes::Update advances RuneRingMotion and turns its angle, radius and
 * phase into a matrix and an alpha for each rune.
 */
#include "game/play/hud/HintPointers.h"

#include "engine/animation/AnimationControl.h"
#include "engine/core/FrameTime.h"
#include "engine/gui/GUIWindow.h"
#include "engine/shaders/Shader.h"
#include "engine/gui/GUIManager.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sprites/Sprite2D.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace TheGame {

using VelkorEngine::Vector2;

namespace {

// The fades read the sprite's alpha back as the start of their next step, so it has to stay equal
// to the window's.
void SetSpriteAlpha(GameTools::Sprite2D& sprite, float alpha)
{
    sprite.SetAlpha(alpha);
    sprite.GetControl()->SetAlpha(alpha);
}

struct ArrowKind {
    const char* material;
    float width;
    float height;
    bool mirrored;
};

// The rows stand in the order of the arrows array, and ArrowIndex returns their numbers, so moving
// a row means changing it too. Right and right up reuse the left pictures, flipped.
constexpr ArrowKind kArrows[9] = {
    {"gameplay/ui/hint/arrow_left", 128, 64, false},        // left
    {"gameplay/ui/hint/arrow_left", 128, 64, true},         // right
    {"gameplay/ui/hint/arrow_right_down", 128, 128, false}, // right down
    {"gameplay/ui/hint/arrow_up", 48, 192, false},          // up
    {"gameplay/ui/hint/arrow_down", 48, 192, false},        // down
    {"gameplay/ui/hint/arrow_left_up", 128, 128, false},    // left up
    {"gameplay/ui/hint/arrow_left_up", 128, 128, true},     // right up
    {"gameplay/ui/hint/arrow_back", 96, 192, false},        // back
    {"gameplay/ui/hint/arrow_forward", 48, 96, false},      // forward
};

const VelkorEngine::ShaderDescriptor* Material(const GameTools::DataKeeper* data, const char* name)
{
    return data != nullptr ? data->GetShader(name) : nullptr;
}

} // namespace

// ------------------------------------------------------------ HintArrowsManager

HintArrowsManager::HintArrowsManager(const GameTools::DataKeeper* gameData, VelkorEngine::GUIWindow* parent)
    : parentWindow(parent)
{
    for (std::size_t i = 0; i < arrows.size(); ++i) {
        const ArrowKind& kind = kArrows[i];
        auto sprite = std::make_unique<GameTools::Sprite2D>(Material(gameData, kind.material), Vector2{0.0f, 0.0f},
                                                            Vector2{kind.width, kind.height}, Vector2{1.0f, 1.0f});
        if (kind.mirrored) {
            sprite->GetControl()->FlipHorizontal();
            sprite->mirroredLeftRight = !sprite->mirroredLeftRight;
        }
        sprite->GetControl()->visible = true;
        sprite->GetControl()->UpdateVisible();
        SetSpriteAlpha(*sprite, 0.0f);
        arrows[i] = std::move(sprite);
    }
}

HintArrowsManager::~HintArrowsManager() = default;

// Matches the whole name exactly. Two names can share a row: arrow_into shows the same picture as
// arrow_up.
int HintArrowsManager::ArrowIndex(const std::string& name)
{
    // clang-format off
    static const std::pair<const char*, int> names[] = {
        {"arrow_left", 0},       {"arrow_right", 1},   {"arrow_up", 3},         {"arrow_down", 4},
        {"arrow_into", 3},       {"arrow_forward", 8}, {"arrow_back", 7},       {"arrow_right_up", 6},
        {"arrow_right_down", 2}, {"arrow_left_up", 5},
    };
    // clang-format on
    for (const auto& [arrowName, index] : names)
        if (name == arrowName)
            return index;
    return -1;
}

GameTools::Sprite2D* HintArrowsManager::Show(const std::string& name, Vector2 point)
{
    // Update clears current only when the arrow has faded out, so a request during the fade-out is
    // refused too.
    if (current != nullptr)
        return nullptr;
    const int index = ArrowIndex(name);
    if (index < 0)
        return nullptr;
    GameTools::Sprite2D* sprite = arrows[std::size_t(index)].get();
    VelkorEngine::GUIWindow* window = sprite->GetControl();
    window->SetLayer(50);
    window->visible = true;
    window->UpdateVisible();
    sprite->SetParentWindow(parentWindow);
    // The point is an absolute GUI position; the arrow stands in its parent's space.
    const Vector2 origin = VelkorEngine::GetWindowAbsolutePosition(parentWindow);
    // For a 128 x 64 arrow, a point at (500, 300) and a parent at (100, 0) the corner goes to
    // (336, 268).
    sprite->SetPosition(Vector2{point.x - origin.x - window->size.x * 0.5f, point.y - origin.y - window->size.y * 0.5f});
    shown = true;
    displayTime = 0.0f;
    current = sprite;
    return sprite;
}

void HintArrowsManager::Update() { Update(VelkorEngine::CurrentFrameTime()); }

void HintArrowsManager::Update(float dt)
{
    if (current == nullptr)
        return;
    displayTime += dt;
    if (displayTime >= DisplayTime)
        shown = false;
    // The alpha moves by 2 a second: the arrow is full after half a second, begins to fade at 3
    // seconds and is gone at about 3.5.
    const float alpha = std::clamp(current->GetAlpha() + (shown ? 2.0f : -2.0f) * dt, 0.0f, 1.0f);
    SetSpriteAlpha(*current, alpha);
    if (alpha < 0.0001f)
        current = nullptr;
}

// -------------------------------------------------------------- RuneRingMotion

float RuneRingMotion::StartRadiusFor(Vector2 c)
{
    // For a centre at (200, 700) the edges lie 700, 68, 200 and 824 away, so the ring starts at
    // 824.
    return std::max(std::max(c.y, 768.0f - c.y), std::max(c.x, 1024.0f - c.x));
}

// The centre and targetRadius must be set beforehand, since the start radius is worked out from
// the centre here.
void RuneRingMotion::Start()
{
    phaseTime = 0.0f;
    active = true;
    phase = 0;
    angle = 0.0f;
    startRadius = StartRadiusFor(centre);
    radius = startRadius;
}

void RuneRingMotion::Advance(float dt)
{
    if (!active)
        return;
    if (phase == 0) {
        // At half speed this phase takes two seconds, as does the hold after it. The radius
        // changes linearly: from 824 to 80 it is 452 after one second.
        phaseTime += 0.5f * dt;
        const float e = std::clamp(phaseTime, 0.0f, 1.0f);
        radius = (1.0f - e) * startRadius + e * targetRadius;
        if (phaseTime >= 0.9999f) {
            phaseTime = 0.0f;
            phase = 1;
        }
    } else if (phase == 1) {
        phaseTime += 0.5f * dt;
        if (phaseTime >= 0.9999f) {
            phaseTime = 0.0f;
            phase = 2;
        }
    } else if (phase == 2) {
        // Opens in one second, but to half the start radius: from 80 to 412 if the ring began at
        // 824.
        phaseTime += dt;
        const float e = std::clamp(phaseTime, 0.0f, 1.0f);
        radius = (1.0f - e) * targetRadius + e * startRadius / 2.0f;
        if (phaseTime >= 0.9999f) {
            // The phase stays 2 after the end, so active alone tells that the ring is over.
            active = false;
            phaseTime = 0.0f;
        }
    }
    // Turns in each phase, the hold included, by a full circle in about 2.1 seconds.
    angle += 3.0f * dt;
}

// The matrix is row by row, with the translation in m[3] and m[7]. With the centre at (0, 0),
// angle 0, radius 100 and a 64 x 64 rune, the quarter turn gives c = 0 and s = 1, so the
// translation is (132, -32). The quad's middle (0.5, 0.5) then lands on (100, 0), exactly on the
// ring.
VelkorEngine::Matrix4 RuneTransform(Vector2 centre, float angle, float radius, float w, float h)
{
    // centre + R(a)(r, 0) + R(a + pi/2)(64 p - (w/2, h/2)) for a unit-quad point p.
    const float turn = angle + 1.57079632679f;
    const float c = std::cos(turn);
    const float s = std::sin(turn);
    const float ox = -w * 0.5f;
    const float oy = -h * 0.5f;
    VelkorEngine::Matrix4 m = VelkorEngine::MakeIdentityMatrix();
    m[0] = 64.0f * c;
    m[1] = -64.0f * s;
    m[4] = 64.0f * s;
    m[5] = 64.0f * c;
    m[3] = centre.x + radius * std::cos(angle) + c * ox - s * oy;
    m[7] = centre.y + radius * std::sin(angle) + s * ox + c * oy;
    return m;
}

// ------------------------------------------------------------------- HintRunes

HintRunes::HintRunes(const GameTools::DataKeeper* gameData_, VelkorEngine::GUIWindow* runesWindow_)
    : gameData(gameData_), runesWindow(runesWindow_)
{
    auto* gui = VelkorEngine::GUIManager::instance;
    ringWindow = gui->CreateEmptyWindow(runesWindow);
    ringWindow->SetLayer(RingLayer);
    ringWindow->SetPosition(Vector2{300.0f, 300.0f});
    const VelkorEngine::ShaderDescriptor* material = Material(gameData, "gameplay/ui/hint/hint_runes");
    for (auto& rune : runes) {
        rune = std::make_unique<GameTools::Sprite2D>(material, Vector2{0.0f, 0.0f}, Vector2{64.0f, 64.0f},
                                                     Vector2{1.0f, 1.0f});
        rune->SetParentWindow(ringWindow);
        SetSpriteAlpha(*rune, 0.0f);
        // Update writes the matrix; until its first run the runes are transparent.
        rune->GetControl()->hasCustomMatrix = true;
    }
    ChooseFrames();
}

HintRunes::~HintRunes()
{
    // The runes go before the ring window, because it is their parent.
    for (auto& rune : runes)
        rune.reset();
    VelkorEngine::DestroyGUIWindow(ringWindow);
}

int32_t HintRunes::LayerAbove(const VelkorEngine::GUIWindow* parent, const VelkorEngine::GUIWindow* ring)
{
    // A window's depth follows from the sum of the layers above it, so a
    // ring among a scene's layers would be drawn behind every layer numbered
    // past its own. It takes the layer one past the deepest one that any
    // other window below the parent reaches, counted from the parent.
    int32_t deepest = 0;
    // Walks the tree with a stack; each entry carries the sum of the layers down to it. A child on
    // layer 3 that holds one on layer 12 reaches 15, so the ring gets 16. If nothing goes past 5,
    // RingLayer wins with 10. The ring is skipped, or its own layer would raise the result.
    std::vector<std::pair<const VelkorEngine::GUIWindow*, int32_t>> open;
    for (const VelkorEngine::GUIWindow* child : parent->children)
        if (child != ring)
            open.emplace_back(child, child->layer);
    while (!open.empty()) {
        const auto [window, layer] = open.back();
        open.pop_back();
        deepest = std::max(deepest, layer);
        for (const VelkorEngine::GUIWindow* child : window->children)
            open.emplace_back(child, layer + child->layer);
    }
    return std::max(RingLayer, deepest + 1);
}

std::unique_ptr<HintRunes> HintRunes::Make(const GameTools::DataKeeper* gameData,
                                           VelkorEngine::GUIWindow* runesWindow, Vector2 centre, float radius,
                                           VelkorEngine::GUIWindow* parent)
{
    auto ring = std::make_unique<HintRunes>(gameData, runesWindow);
    ring->motion.centre = centre;
    ring->motion.targetRadius = std::max(radius, 80.0f);
    // The parent comes before the layer, which counts within it. The layer is computed once, so
    // windows added later are not considered.
    ring->ringWindow->SetParent(parent);
    // The ring is seen whole over everything the parent holds.
    if (parent != nullptr)
        ring->ringWindow->SetLayer(LayerAbove(parent, ring->ringWindow));
    ring->Start();
    return ring;
}

void HintRunes::ChooseFrames()
{
    // The runes do not animate: even ones show a random frame, odd ones the last.
    for (std::size_t i = 0; i < runes.size(); ++i) {
        VelkorEngine::AnimationControl* animation = runes[i]->GetFrameAnimation();
        if (animation == nullptr)
            continue;
        animation->looping = true;
        animation->playing = false;
        if (i % 2 == 0) {
            animation->SetRandomPosition();
        } else {
            // The range may run either way: (4, 11) and (11, 4) both give position 7.
            const auto range = animation->GetCurrentRange();
            animation->position = float(range.second > range.first ? range.second - range.first
                                                                   : range.first - range.second);
        }
    }
}

void HintRunes::Start()
{
    motion.Start();
    ChooseFrames();
}

void HintRunes::Update() { Update(VelkorEngine::CurrentFrameTime()); }

void HintRunes::Update(float dt)
{
    if (!motion.active)
        return;
    motion.Advance(dt);
    const float step = 6.28318530718f / float(RuneCount);
    // The centre is in the ring's parent's space (the play area); the runes'
    // matrices place them in absolute GUI units.
    const Vector2 origin = VelkorEngine::GetWindowAbsolutePosition(ringWindow->parent);
    // The origin is looked up anew each frame, so the ring follows a parent that moves.
    const Vector2 centre{motion.centre.x + origin.x, motion.centre.y + origin.y};
    for (std::size_t i = 0; i < runes.size(); ++i) {
        GameTools::Sprite2D& rune = *runes[i];
        VelkorEngine::GUIWindow* window = rune.GetControl();
        window->customMatrix =
            RuneTransform(centre, motion.angle + step * float(i), motion.radius, window->size.x,
                          window->size.y);
        // Opening lasts one second but the fade only half of that, so the runes are gone when the
        // ring is halfway out.
        const float alpha =
            std::clamp(rune.GetAlpha() + (motion.phase == 2 ? -2.0f : 2.0f) * dt, 0.0f, 1.0f);
        SetSpriteAlpha(rune, alpha);
    }
}

} // namespace TheGame
