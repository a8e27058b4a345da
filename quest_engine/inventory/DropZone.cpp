/*
 * Decides whether a held item may be used on a scene layer and whether its picture really touches
 * the visible part of that layer, and keeps the fading crosses of missed clicks. The hit test goes
 * from cheap to costly: enabled state, then a rectangle overlap, then probe points on growing
 * squares, each checked against the layers from the top down to the zone. AcceptsItem and
 * GetUseHandler work from names alone and are independent of the hit test. Crosses are added per
 * point and need Update each frame to fade and be freed.
 */
#include "quest_engine/inventory/DropZone.h"
#include "engine/core/FrameTime.h"

#include "engine/core/TimerManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/shaders/Shader.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/player/ScenePlayer.h"

#include <cmath>

namespace QuestEngine {

using VelkorEngine::GUIWindow;
using VelkorEngine::Vector2;

namespace {

constexpr float kOverlapTolerance = 0.0001f;
constexpr float kProbeCentreOffset = 128.0f;
constexpr int32_t kSquareStep = 16;
constexpr int32_t kLargestSquare = 256;
constexpr int32_t kProbeEvery = 8;

// One disabled ancestor disables the window, so the whole parent chain is walked. A null window
// counts as disabled.
bool EffectivelyEnabled(const GUIWindow* window)
{
    for (const GUIWindow* w = window; w; w = w->parent)
        if (!w->enabled)
            return false;
    return window != nullptr;
}

} // namespace

// Rectangles that just touch count as overlapping: with half widths 10 and 5 and centres 15 apart,
// 15 <= 15.0001 holds on that axis. Both axes must pass.
bool RectsOverlap(Vector2 centreA, Vector2 halfA, Vector2 centreB, Vector2 halfB)
{
    return std::fabs(centreA.x - centreB.x) <= halfA.x + halfB.x + kOverlapTolerance &&
           std::fabs(centreA.y - centreB.y) <= halfA.y + halfB.y + kOverlapTolerance;
}

// Splits the text at '|' after dropping blanks and control characters, even inside a name. " |key|
// old lamp||rope|" gives "key", "oldlamp", "" and "rope": outer bars vanish, but a doubled inner
// bar leaves an empty name. Text with nothing but bars and blanks gives an empty list.
std::vector<std::string> ParseAcceptedItems(const std::string& text)
{
    std::string kept;
    for (char c : text)
        if (static_cast<unsigned char>(c) > 0x20 && c != 0x7f)
            kept += c;
    std::size_t first = kept.find_first_not_of('|');
    std::vector<std::string> names;
    if (first == std::string::npos)
        return names;
    std::size_t last = kept.find_last_not_of('|');
    kept = kept.substr(first, last - first + 1);
    std::size_t start = 0;
    for (;;) {
        std::size_t bar = kept.find('|', start);
        names.push_back(kept.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return names;
}

// The layer must not be null, as its name and path are read at once. Without an element or the
// attribute, the list stays empty and AcceptsItem refuses every name.
DropZone::DropZone(SceneTools::SceneLayer* layer) : layer(layer), name(layer->GetName()), path(layer->GetPath())
{
    if (const char* value = layer->GetElement() ? layer->GetElement()->GetAttribute("accepts_items") : nullptr)
        acceptedItems = ParseAcceptedItems(value);
}

bool DropZone::AcceptsItem(const std::string& itemName) const
{
    for (const std::string& accepted : acceptedItems)
        if (accepted == itemName)
            return true;
    return false;
}

// A slash in the zone's name becomes three underscores: item "key" on zone "door/lock" gives
// "ON_USE_key_ON_door___lock". Scripts must spell their handlers the same way.
std::string DropZone::GetUseHandler(const std::string& itemName) const
{
    std::string zone;
    for (char c : name) {
        if (c == '/')
            zone += "___";
        else
            zone += c;
    }
    return "ON_USE_" + itemName + "_ON_" + zone;
}

namespace {

// What one probe tests of a layer: its rectangle in absolute GUI units when
// the window is a plain rectangle (taken once per hit test, since nothing
// moves while the probes run), else the window's own test; and whether the
// layer's texture-pack mask has a say.
struct ProbeTarget {
    const SceneTools::SceneLayer* layer = nullptr;
    const GUIWindow* window = nullptr;
    Vector2 minimum;
    Vector2 maximum;
    bool exactTest = false;
    bool maskTest = false;

    void Take(const SceneTools::SceneLayer* target, const GUIWindow* testWindow, bool withMask)
    {
        layer = target;
        window = testWindow;
        maskTest = withMask;
        exactTest = testWindow->hasCustomMatrix || !testWindow->rectangleFromSize;
        if (!exactTest) {
            minimum = VelkorEngine::GetWindowAbsolutePosition(testWindow);
            maximum = Vector2{minimum.x + testWindow->size.x, minimum.y + testWindow->size.y};
        }
    }
    bool Inside(Vector2 point) const
    {
        if (exactTest)
            return window->IsPointInside(point);
        // The edges are excluded here, unlike in RectsOverlap: a point exactly on the border is
        // outside.
        return minimum.x < point.x && point.x < maximum.x && minimum.y < point.y && point.y < maximum.y;
    }
};

} // namespace

bool DropZone::HitTest(Vector2 boxMin, Vector2 boxMax, const SceneTools::ScenePlayer* player, int32_t* probes) const
{
    // Cleared first, so the early returns below report zero probes.
    if (probes)
        *probes = 0;
    GUIWindow* window = layer->GetWindow();
    if (!EffectivelyEnabled(window))
        return false;
    Vector2 zoneMin = VelkorEngine::GetWindowAbsolutePosition(window);
    Vector2 zoneHalf{window->size.x / 2, window->size.y / 2};
    Vector2 zoneCentre{zoneMin.x + zoneHalf.x, zoneMin.y + zoneHalf.y};
    Vector2 boxHalf{(boxMax.x - boxMin.x) / 2, (boxMax.y - boxMin.y) / 2};
    Vector2 boxCentre{boxMin.x + boxHalf.x, boxMin.y + boxHalf.y};
    // Spares the probing when the two rectangles are clearly apart. Passing it is not yet a hit,
    // since another layer may cover the zone.
    if (!RectsOverlap(zoneCentre, zoneHalf, boxCentre, boxHalf))
        return false;

    const SceneTools::SceneLayerContainer* layers = player ? player->GetLayerContainer() : nullptr;
    if (!layers)
        return false;

    // The top-most layer at a point is the zone exactly when the zone holds
    // the point and no enabled layer above it does: only the layers from the
    // top down to the zone take part, in the order the scene tests them.
    std::vector<ProbeTarget> targets;
    const auto& all = layers->GetLayers();
    targets.reserve(all.size());
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        const SceneTools::SceneLayer& candidate = **it;
        const GUIWindow* test = candidate.GetTestWindow();
        // A layer without an enabled test window lets points through to the layers below. If the
        // zone itself is skipped here, no target stands for it and every probe fails.
        if (!test || !test->effectiveEnabled)
            continue;
        ProbeTarget target;
        target.Take(&candidate, test,
                    !candidate.GetReplacementWindow() && candidate.GetSprite() && candidate.GetSprite()->GetTexturePack());
        targets.push_back(target);
        // Layers below the zone cannot hide it, so the list ends with the zone.
        if (&candidate == layer)
            break;
    }
    // With a replacement window the zone's own window and its sprite's mask
    // must hold the point as well.
    ProbeTarget own;
    const bool ownTest = layer->GetReplacementWindow() != nullptr;
    if (ownTest)
        own.Take(layer, window, layer->GetSprite() != nullptr);

    auto passes = [&](Vector2 point) {
        if (ownTest && (!own.Inside(point) || !layer->GetSprite()->HitTestMask(point)))
            return false;
        // The first target that holds the point decides. A point inside a rectangle but off the
        // layer's mask falls through to the next target, so the transparent parts of a higher
        // layer do not block the zone.
        for (const ProbeTarget& target : targets) {
            if (!target.Inside(point))
                continue;
            if (target.maskTest && !target.layer->GetSprite()->HitTestMask(point))
                continue;
            return target.layer == layer;
        }
        return false;
    };

    // The largest square has side 256 and this centre lies 128 from the box's minimum corner, so
    // that square runs from the corner to 256 units beyond it on both axes.
    const Vector2 centre{boxMin.x + kProbeCentreOffset, boxMin.y + kProbeCentreOffset};
    static const Vector2 kDirections[4] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    int32_t count = 0;
    // Small squares come first, so a hit near the centre ends the search early. A square has side
    // / 2 probes: 8 for side 16 and 128 for side 256, which adds up to 8 * (1 + 2 + ... + 16) =
    // 1088, the value of kMaxProbes.
    for (int32_t side = kSquareStep; side <= kLargestSquare; side += kSquareStep) {
        Vector2 point{centre.x - side / 2.0f, centre.y + side / 2.0f};
        for (const Vector2& direction : kDirections) {
            // Every 8th step of the side is probed; sides are multiples of
            // 16, so stepping 8 at a time visits exactly those points and
            // ends each side at its corner.
            for (int32_t step = 0; step < side; step += kProbeEvery) {
                ++count;
                if (passes(point)) {
                    if (probes)
                        *probes = count;
                    return true;
                }
                // The point moves on after a failed probe and is carried over to the next side, so
                // the four directions close the square at its starting corner.
                point.x += direction.x * kProbeEvery;
                point.y += direction.y * kProbeEvery;
            }
        }
    }
    if (probes)
        *probes = count;
    return false;
}

WrongClickMarkers::WrongClickMarkers(GUIWindow* parentWindow, const GameTools::DataKeeper* resources)
    : parentWindow(parentWindow), resources(resources)
{
}

// Defined here because Sprite2D is only forward-declared in the header, and freeing the crosses
// needs its full type.
WrongClickMarkers::~WrongClickMarkers() = default;

// The cross is 32 wide, so x - 16 centres it on the click, while y is shifted by 25 of its 64
// units: a click at (100, 100) places it at (84, 75).
void WrongClickMarkers::Add(Vector2 point)
{
    const VelkorEngine::ShaderDescriptor* material = resources ? resources->GetShader(kMaterial) : nullptr;
    auto cross = std::make_unique<GameTools::Sprite2D>(material, Vector2{point.x - 16.0f, point.y - 25.0f},
                                                       Vector2{32.0f, 64.0f}, Vector2{1.0f, 1.0f});
    cross->SetParentWindow(parentWindow);
    cross->SetPosition(Vector2{point.x - 16.0f, point.y - 25.0f});
    cross->SetAlpha(1.0f);
    crosses.push_back(std::move(cross));
}

void WrongClickMarkers::Update()
{
    float frameTime = VelkorEngine::CurrentFrameTime();
    for (auto it = crosses.begin(); it != crosses.end();) {
        // Alpha starts at 1 and loses the frame time, so a cross is gone once the frame times
        // since its creation add up to about 1.
        float alpha = (*it)->ChangeAlpha(-frameTime);
        if (alpha < 0.0001f)
            it = crosses.erase(it);
        else
            ++it;
    }
}

} // namespace QuestEngine
