/*
 * Moves, scales, turns and drags a layer's sprite over time, and applies window settings to it in
 * one step. Change reads an element and sets up the course; Update, called with the layer's clock,
 * works out the current value, puts it on the sprite and clears playing when the course is done.
 * Movement and scale share PointWalk, which follows a list of points at constant speed by driving
 * an AnimationControl, while spline movement and rotation compute their distance from the clock
 * and a start time. Dragging moves the sprite between its home window and the scene's overlay
 * window.
 */
#include "scene_tools/player/SceneMotionSubAnimations.h"
#include "engine/core/FrameTime.h"

#include "engine/animation/AnimationControl.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/TimerManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/spline/Spline.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/loader/SceneLoader.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/player/SceneVisualSubAnimations.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace SceneTools {

using VelkorEngine::AnimationControl;
using VelkorEngine::GUIWindow;
using VelkorEngine::Vector2;

namespace {

// Segments no longer than this get speed 0 instead of a division by almost nothing, and turns
// smaller than this count as finished.
constexpr float kEpsilon = 0.0001f;

float Distance(Vector2 a, Vector2 b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Matches anywhere in the text, so a combined word such as "topleft" answers to both "top" and
// "left".
bool Contains(const std::string& text, const char* word)
{
    return text.find(word) != std::string::npos;
}

} // namespace

// --- Point walk --------------------------------------------------------------

PointWalk::PointWalk() = default;
PointWalk::~PointWalk() = default;

// Replaces the points only when the element has a "points" child; otherwise the earlier list stays
// and the walk can be started on it again.
void PointWalk::ReadPoints(const SceneSubAnimation& owner, const XMLNodeA* element, bool instant)
{
    // The cached length is keyed by point indexes, which can stay the same while the points behind
    // them change, so it has to be forgotten here.
    lengthFrom = lengthTo = -1;
    if (const XMLNodeA* list = element->GetChild("points")) {
        points.clear();
        for (const XMLNodeA* child : list->GetChildren()) {
            if (!IsElement(child))
                continue;
            float pair[2] = {0.0f, 0.0f};
            owner.ReadFloat2Value(child->GetText() ? child->GetText() : "", pair);
            const Vector2 point{pair[0], pair[1]};
            // A point equal to the one before it is skipped, as it would make a segment with no
            // length to travel.
            if (points.empty() || VelkorEngine::PointsDiffer2D(point, points.back()))
                points.push_back(point);
        }
    }
    // Only the last point is kept. Update treats a single point as a target to be taken at once,
    // so an instant change ends at the path's end.
    if (instant && points.size() > 1)
        points.erase(points.begin(), points.end() - 1);
}

// Measures the current segment again only when its indexes change. Both indexes must be valid for
// the list, which Start and Advance see to.
float PointWalk::SegmentLength()
{
    if (fromIndex != lengthFrom || toIndex != lengthTo) {
        lengthFrom = fromIndex;
        lengthTo = toIndex;
        length = Distance(points[static_cast<std::size_t>(fromIndex)], points[static_cast<std::size_t>(toIndex)]);
    }
    return length;
}

void PointWalk::Start(float distance, float speed, bool loop, bool randomPosition)
{
    // The old control goes first, so fewer than two points leave none; the callers test for that
    // before they call Advance.
    control.reset();
    lengthFrom = lengthTo = -1;
    const std::size_t n = points.size();
    if (n < 2)
        return;
    control = std::make_unique<AnimationControl>(static_cast<uint32_t>(n));
    control->SetRange(0, 0, static_cast<uint32_t>(n - 1));
    control->position = 0.0f;
    control->currentRange = 0;
    control->looping = loop;
    float length = Distance(points[0], points[1]);
    std::size_t f = 1;
    float d = distance;
    if (length > 0.0f && d >= length) {
        if (loop) {
            // Whole rounds of a looping path change nothing.
            float total = 0.0f;
            // Sums the segments from the first point to the last; the jump back to the start adds
            // no length. Taking the remainder also keeps the loop below short when the distance is
            // very large.
            for (std::size_t i = 1; i < n; ++i)
                total += Distance(points[i - 1], points[i]);
            if (total > 0.0f)
                d = std::fmod(d, total);
        }
        // Uses up whole segments until the rest lies inside one. A distance exactly equal to a
        // segment moves on to the start of the next.
        while (d >= length) {
            d -= length;
            ++f;
            if (f >= n) {
                if (!loop) {
                    // Past the end of a path that does not repeat: at its
                    // last point.
                    f = n - 1;
                    // With d equal to the length, the position below becomes n - 1, the last
                    // point: for three points, 1 + 1 = 2.
                    length = Distance(points[f - 1], points[f]);
                    d = length;
                    break;
                }
                f = 1;
            }
            length = Distance(points[f - 1], points[f]);
        }
    }
    fromIndex = static_cast<int32_t>(f - 1);
    toIndex = static_cast<int32_t>(f);
    // A segment without length adds nothing to the position, which avoids a division by zero.
    const float position = static_cast<float>(f - 1) + (length > 0.0f ? d / length : 0.0f);
    control->speed = length > kEpsilon ? std::fabs(speed) / length : 0.0f;
    // A random start replaces the position computed above; the callers ask for it with a negative
    // delay.
    if (randomPosition)
        control->SetRandomPosition();
    else
        control->position = position;
    control->playing = true;
    control->completed = false;
}

void PointWalk::SetPoints(std::vector<Vector2> list)
{
    points = std::move(list);
    // The new points may sit at the old indexes, so the cached length must not be used for them.
    lengthFrom = lengthTo = -1;
}

void PointWalk::SetPaused(bool value)
{
    // The pause is held by the control, so a list of fewer than two points has nothing to pause.
    if (control)
        control->paused = value;
}

// Moves one frame along the path and returns the new point. Needs a control, which means at least
// two points. The control's speed is in segments, so it is set again each time from the segment's
// length: at speed 50, a segment of 100 is crossed at 0.5 per unit of time and one of 25 at 2,
// which keeps the visible speed even.
Vector2 PointWalk::Advance(float speed)
{
    const float length = SegmentLength();
    control->speed = length > kEpsilon ? std::fabs(speed) / length : 0.0f;
    control->Update();
    const std::size_t last = points.size() - 1;
    // The frame numbers are held to the list, so the reads below stay within it.
    const std::size_t a = std::min<std::size_t>(control->frameA, last);
    const std::size_t b = std::min<std::size_t>(control->frameB, last);
    // Noted after the step: the next call takes its speed from this segment, and the caller
    // compares the position with its end point to see whether the walk is over.
    fromIndex = static_cast<int32_t>(a);
    toIndex = static_cast<int32_t>(b);
    const float t = VelkorEngine::Clamp01(control->blend);
    return Vector2{points[a].x + (points[b].x - points[a].x) * t, points[a].y + (points[b].y - points[a].y) * t};
}

// --- Movement ----------------------------------------------------------------

SceneMovementSubAnimation::SceneMovementSubAnimation(const SceneAnimationContext& context, int32_t kind)
    : SceneSubAnimation(context, kind)
{
}

SceneMovementSubAnimation::~SceneMovementSubAnimation() = default;

void SceneMovementSubAnimation::SetPaused(bool value)
{
    // The flag stops the spline, which Update computes itself, and the walk passes the pause on to
    // its control for the straight path.
    paused = value;
    walk.SetPaused(value);
}

void SceneMovementSubAnimation::Change(const XMLNodeA* element, float clock, float offset, float delay, bool instant)
{
    BeginChange();
    ReadSpeedValue(*this, element->GetAttribute("speed"), true, speed);
    ReadBoolValue(element->GetAttribute("loop"), loop);
    walk.ReadPoints(*this, element, instant);
    // Cleared before reading, so an earlier element's spline setting does not carry over to this
    // one.
    spline = false;
    ReadBoolValue(element->GetAttribute("spline"), spline);
    const std::vector<Vector2>& points = walk.GetPoints();
    if (spline) {
        splineObject.reset();
        if (points.size() >= 2) {
            // Sets the start back in time, so that the first update already finds the distance
            // (offset + delay) * speed covered, the same head start the straight path gets from
            // Start.
            start = clock - offset - delay;
            // The straight length is taken before any inner points are added, because the speed
            // below is scaled by it.
            float length = 0.0f;
            for (std::size_t i = 1; i < points.size(); ++i)
                length += Distance(points[i - 1], points[i]);
            if (points.size() == 2) {
                // Two inner points bend the curve differently at every start.
                const float u = static_cast<float>(VelkorEngine::RandomDraw()) / 32767.0f * 0.5f;
                // The first draw gives a fraction in the first half of the line and this one a
                // fraction in the second half, so the inner points stay in order along the path.
                const float v = static_cast<float>(VelkorEngine::RandomDraw()) / 32767.0f * 0.5f + 0.5f;
                const Vector2 a = points[0];
                const Vector2 b = points[1];
                const Vector2 d{b.x - a.x, b.y - a.y};
                // Pushes the inner points off the line to opposite sides, which makes an S-shaped
                // curve. From (0,0) to (100,0) with u = 0.25 and v = 0.75, h is 0.09375 and the
                // points are (25, 9.375) and (75, -9.375).
                const float h = 0.5f * u * v;
                const Vector2 e{a.x + u * d.x - h * d.y, a.y + u * d.y + h * d.x};
                const Vector2 f{a.x + v * d.x + h * d.y, a.y + v * d.y - h * d.x};
                walk.SetPoints({a, e, f, b});
            }
            splineObject = std::make_unique<GameTools::Spline>();
            for (const Vector2& point : points)
                splineObject->AddPoint(GameTools::Point2D{point.x, point.y});
            splineObject->Build(5.0f);
            // Makes the curve take as long as the straight path would: with a straight length of
            // 100, a curve of 110 and speed 50, the speed becomes 55 and both take 2 units of
            // time.
            if (length > 0.0f)
                speed = speed / length * splineObject->GetTotalLength();
        }
    } else {
        // The time already passed, times the speed, is the distance to start at; a negative delay
        // asks for a random place instead.
        walk.Start((offset + delay) * speed, speed, loop, delay < 0.0f);
    }
    playing = true;
}

void SceneMovementSubAnimation::Update(float clock)
{
    SceneSubAnimation::Update(clock);
    if (!playing)
        return;
    GameTools::Sprite2D* sprite = SpriteOf(*this);
    const std::vector<Vector2>& points = walk.GetPoints();
    if (points.empty())
        return;
    // A single point is a jump: place the sprite and finish. This is also how an instant change
    // takes effect, on the first update after it.
    if (points.size() == 1) {
        if (sprite)
            sprite->SetPosition(points[0]);
        playing = false;
        return;
    }
    if (!spline) {
        if (!walk.GetControl())
            return;
        const Vector2 position = walk.Advance(speed);
        if (sprite)
            sprite->SetPosition(position);
        // The walk is over once the sprite stands on the end of its current segment, unless it
        // loops.
        playing = VelkorEngine::PointsDiffer2D(position, points[static_cast<std::size_t>(walk.GetToIndex())]) || loop;
        return;
    }
    if (!splineObject || paused)
        return;
    const float total = splineObject->GetTotalLength();
    float distance = (clock - start) * speed;
    // Decided before the sprite is placed, so the frame that reaches the end still sets a
    // position.
    playing = distance < total;
    if (!playing && loop) {
        playing = true;
        if (total > 0.0f && distance > total) {
            // Keeps the distance within one round: on a curve of 100, a distance of 250 gives 50.
            // An exact multiple such as 200 gives 0 and is turned into 100, so the sprite is shown
            // at the end and not thrown back to the start.
            distance = std::fmod(distance, total);
            if (distance <= 0.0f)
                distance = total;
        }
    }
    const GameTools::Point2D point = splineObject->GetPoint(distance);
    if (sprite)
        sprite->SetPosition(Vector2{point.x, point.y});
}

// --- Scale -------------------------------------------------------------------

SceneScaleSubAnimation::SceneScaleSubAnimation(const SceneAnimationContext& context, int32_t kind)
    : SceneSubAnimation(context, kind)
{
}

void SceneScaleSubAnimation::SetPaused(bool value)
{
    paused = value;
    walk.SetPaused(value);
}

void SceneScaleSubAnimation::Change(const XMLNodeA* element, float, float offset, float delay, bool instant)
{
    BeginChange();
    ReadSpeedValue(*this, element->GetAttribute("speed"), true, speed);
    ReadBoolValue(element->GetAttribute("loop"), loop);
    walk.ReadPoints(*this, element, instant);
    walk.Start((offset + delay) * speed, speed, loop, delay < 0.0f);
    playing = true;
}

void SceneScaleSubAnimation::Update(float clock)
{
    SceneSubAnimation::Update(clock);
    if (!playing)
        return;
    GameTools::Sprite2D* sprite = SpriteOf(*this);
    const std::vector<Vector2>& points = walk.GetPoints();
    if (points.empty())
        return;
    // One pair is set at once and ends the animation, as for a single position.
    if (points.size() == 1) {
        if (sprite)
            sprite->SetScale(points[0].x, points[0].y);
        playing = false;
        return;
    }
    // The walk has no control unless Start was given at least two points, and Advance cannot do
    // without one.
    if (!walk.GetControl())
        return;
    const Vector2 value = walk.Advance(speed);
    if (sprite)
        sprite->SetScale(value.x, value.y);
    playing = VelkorEngine::PointsDiffer2D(value, points[static_cast<std::size_t>(walk.GetToIndex())]);
}

// --- Rotate ------------------------------------------------------------------

SceneRotateSubAnimation::SceneRotateSubAnimation(const SceneAnimationContext& context, int32_t kind)
    : SceneSubAnimation(context, kind)
{
}

void SceneRotateSubAnimation::SetPaused(bool value)
{
    paused = value;
}

// Takes the angles, the pivot and the start time. An element without "angle" leaves both angles as
// an earlier change set them.
void SceneRotateSubAnimation::Change(const XMLNodeA* element, float clock, float offset, float delay, bool instant)
{
    BeginChange();
    GameTools::Sprite2D* sprite = SpriteOf(*this);
    GUIWindow* window = WindowOf(*this);
    ReadSpeedValue(*this, element->GetAttribute("speed"), true, speed);
    ReadBoolValue(element->GetAttribute("loop"), loop);
    if (const char* value = element->GetAttribute("angle")) {
        std::string text;
        ReadStringValue(value, text);
        // Trimming comes before the search for a space: otherwise " 90" would be taken for a pair
        // of angles.
        VelkorEngine::TrimLeft(text);
        VelkorEngine::TrimRight(text);
        if (text.find(' ') != std::string::npos) {
            float pair[2] = {0.0f, 0.0f};
            GameTools::ParseFloats(text.c_str(), pair, 2);
            angleFrom = pair[0];
            angleTo = pair[1];
        } else {
            // A single number is the target, and the turn starts from the angle the sprite has
            // now.
            angleFrom = sprite ? sprite->angle : 0.0f;
            angleTo = static_cast<float>(std::atof(text.c_str()));
        }
    }
    const Vector2 size = window ? window->size : Vector2{};
    // The middle of the window is the default; the attributes below only replace it. Without a
    // window the size is zero and so is this pivot.
    pivot = Vector2{size.x / 2.0f, size.y / 2.0f};
    if (const char* value = element->GetAttribute("pivot")) {
        std::string words;
        ReadStringValue(value, words);
        // "center" anywhere in the text keeps the middle on both axes. Otherwise the axes are
        // chosen apart: "left" alone gives x 0 and leaves y in the middle, and "topleft" gives (0,
        // height), as y 0 is the bottom here.
        if (!Contains(words, "center")) {
            pivot.x = Contains(words, "left")    ? 0.0f
                      : Contains(words, "right") ? size.x
                                                 : size.x / 2.0f;
            pivot.y = Contains(words, "bottom") ? 0.0f
                      : Contains(words, "top")  ? size.y
                                                : size.y / 2.0f;
        }
    } else if (const char* value = element->GetAttribute("point")) {
        // Explicit coordinates count only when there is no "pivot" attribute.
        float pair[2] = {0.0f, 0.0f};
        ReadFloat2Value(value, pair);
        pivot = Vector2{pair[0], pair[1]};
    }
    start = clock - offset - delay;
    // An instant change sets the final angle here and does not wait for an update.
    if (instant) {
        playing = false;
        if (sprite)
            sprite->SetRotation(pivot, angleTo);
    }
}

void SceneRotateSubAnimation::Update(float clock)
{
    SceneSubAnimation::Update(clock);
    if (!playing || paused)
        return;
    GameTools::Sprite2D* sprite = SpriteOf(*this);
    // The span has no sign; the direction comes from the blend at the end, so 90 to 0 turns back
    // just as 0 to 90 turns forward.
    const float span = std::fabs(angleTo - angleFrom);
    if (span < kEpsilon) {
        // Nothing to turn: the rotation is complete at once.
        playing = false;
        if (sprite)
            sprite->SetRotation(pivot, angleTo);
        return;
    }
    float distance = (clock - start) * speed;
    playing = span >= distance;
    if (!playing && loop) {
        playing = true;
        // Carries the overshoot into the next round, so the turning does not stutter. With a span
        // of 90, speed 45 and 2.5 units of time passed, the distance is 112.5; the start moves to
        // 0.5 before the clock and the distance becomes 22.5. The division is reached only after
        // the span was passed, so the speed is not zero.
        start = clock - (distance - span) / speed;
        distance = (clock - start) * speed;
    }
    // Holding the ratio to 0..1 keeps the starting angle while the start time is still ahead, and
    // gives exactly the target angle on the last frame.
    const float r = VelkorEngine::Clamp01(distance / span);
    if (sprite)
        sprite->SetRotation(pivot, (1.0f - r) * angleFrom + r * angleTo);
}

// --- Follow mouse ------------------------------------------------------------

SceneFollowMouseSubAnimation::SceneFollowMouseSubAnimation(const SceneAnimationContext& context, int32_t kind)
    : SceneSubAnimation(context, kind)
{
    // Home is where the sprite stands when this object is made, not where it is picked up, so the
    // sprite must exist by then for a drop to find its way back.
    if (GameTools::Sprite2D* sprite = SpriteOf(*this)) {
        home = sprite->GetPosition();
        homeWindow = sprite->GetControl() ? sprite->GetControl()->parent : nullptr;
    }
    topWindow = context.container ? context.container->GetOverlayWindow() : nullptr;
}

// Gives the home position in the overlay's coordinates. It is worked out from the windows' present
// places, so a drop still ends correctly if the home window moves during the flight.
Vector2 SceneFollowMouseSubAnimation::HomeInTopWindow() const
{
    const Vector2 homeOrigin = VelkorEngine::GetWindowAbsolutePosition(homeWindow);
    const Vector2 topOrigin = VelkorEngine::GetWindowAbsolutePosition(topWindow);
    return Vector2{home.x + homeOrigin.x - topOrigin.x, home.y + homeOrigin.y - topOrigin.y};
}

// Changes the sprite's parent without moving it on screen, by adding the difference of the two
// windows' origins. A sprite at (5,5) under a parent at (100,40), put under a window at (20,10),
// gets (85,35).
void SceneFollowMouseSubAnimation::MoveUnder(GUIWindow* window)
{
    GameTools::Sprite2D* sprite = SpriteOf(*this);
    GUIWindow* control = WindowOf(*this);
    if (!sprite || !control)
        return;
    // Both origins and the position have to be read before the parent changes, as afterwards
    // control->parent may be the new window.
    const Vector2 from = VelkorEngine::GetWindowAbsolutePosition(control->parent);
    const Vector2 to = VelkorEngine::GetWindowAbsolutePosition(window);
    const Vector2 position = sprite->GetPosition();
    sprite->SetParentWindow(window);
    sprite->SetPosition(Vector2{position.x + from.x - to.x, position.y + from.y - to.y});
}

void SceneFollowMouseSubAnimation::Change(const XMLNodeA* element, float, float, float, bool)
{
    BeginChange();
    // Cleared first, so a pick without an offset holds the layer centred on the cursor.
    offset = Vector2{};
    if (const char* value = element->GetAttribute("offset")) {
        float pair[2] = {0.0f, 0.0f};
        GameTools::ParseFloats(value, pair, 2);
        offset = Vector2{pair[0], pair[1]};
    }
    const char* value = element->GetAttribute("state");
    if (!value)
        VelkorEngine::RaiseFatal(L"SceneFollowMouseSubAnimation: Layer '" +
                                 VelkorEngine::ToWide(layer ? layer->GetPath() : std::string()) +
                                 L"': attribute 'state' is missing");
    GameTools::Sprite2D* sprite = SpriteOf(*this);
    if (!sprite)
        return;
    // Any word other than these three leaves the state and the parent as they were.
    if (std::strcmp(value, "pick") == 0) {
        state = Picked;
        MoveUnder(topWindow);
    } else if (std::strcmp(value, "drop") == 0) {
        state = Dropped;
        progress = 0.0f;
        // The flight runs in the top window's coordinates from wherever the
        // layer is on screen.
        MoveUnder(topWindow);
        // Read after the move, since only then is it in the coordinates that the flight uses.
        dropStart = sprite->GetPosition();
    } else if (std::strcmp(value, "put") == 0) {
        state = Put;
        // Putting keeps the sprite where it is on screen; only a finished drop sends it to the
        // home position.
        MoveUnder(homeWindow);
    }
}

void SceneFollowMouseSubAnimation::Update(float clock)
{
    SceneSubAnimation::Update(clock);
    GameTools::Sprite2D* sprite = SpriteOf(*this);
    GUIWindow* window = WindowOf(*this);
    if (!sprite || !window)
        return;
    if (state == Picked) {
        Vector2 cursor;
        if (VelkorEngine::GUIManager::instance)
            cursor = VelkorEngine::GUIManager::instance->GetCursorPosition();
        const Vector2 topOrigin = VelkorEngine::GetWindowAbsolutePosition(topWindow);
        // Centres the window on the cursor in the overlay's coordinates: with the cursor at
        // (400,300), a size of 64 by 32, the overlay at (0,0) and no offset, the position is
        // (368,284).
        sprite->SetPosition(Vector2{cursor.x - topOrigin.x - window->size.x / 2.0f + offset.x,
                                    cursor.y - topOrigin.y - window->size.y / 2.0f + offset.y});
    } else if (state == Dropped) {
        // Adds twice the frame time, so the flight lasts half a unit of time whatever its
        // distance.
        progress = VelkorEngine::Clamp01(progress + 2.0f * VelkorEngine::CurrentFrameTime());
        if (progress >= 0.9999f) {
            // Ends the flight by going back under the home window and then taking the stored
            // position, which is in that window's coordinates. After this the state is Put, in
            // which Update no longer places the sprite.
            sprite->SetParentWindow(homeWindow);
            state = Put;
            sprite->SetPosition(home);
            return;
        }
        // Asked anew on each frame, while the starting point stays fixed.
        const Vector2 target = HomeInTopWindow();
        sprite->SetPosition(Vector2{dropStart.x * (1.0f - progress) + target.x * progress,
                                    dropStart.y * (1.0f - progress) + target.y * progress});
    }
}

// --- Window --------------------------------------------------

void SceneWindowSubAnimation::Change(const XMLNodeA* element, float, float, float, bool)
{
    // Applies the attributes that are present right away; they are set, not played over time. A
    // layer without a sprite or window is left alone.
    BeginChange();
    GameTools::Sprite2D* sprite = SpriteOf(*this);
    GUIWindow* window = WindowOf(*this);
    if (!sprite || !window || !layer)
        return;
    if (const char* value = element->GetAttribute("enabled")) {
        // The flag is written straight into the window, so UpdateEnabled has to follow for the
        // change to be taken up.
        ReadBoolValue(value, window->enabled);
        window->UpdateEnabled();
    }
    if (const char* value = element->GetAttribute("position")) {
        // A layer element may place its sprite by a catalogue model's name;
        // the sprite took that position already, and reading the name as
        // numbers would move the layer to (0, 0).
        if (!(resources && element == layer->GetElement() && resources->HasModel(value))) {
            float pair[2] = {0.0f, 0.0f};
            ReadFloat2Value(value, pair);
            sprite->SetPosition(Vector2{pair[0], pair[1]});
        }
    }
    // Starts from the present cursor, so the layer is given back its old one if the reading leaves
    // the text unchanged.
    std::string cursor = layer->GetCursor();
    ReadStringValue(element->GetAttribute("cursor"), cursor);
    layer->SetCursor(cursor);
    if (const char* value = element->GetAttribute("height")) {
        uint32_t height = 0;
        ReadUIntValue(value, height);
        layer->SetHeight(static_cast<int32_t>(height));
        // Storing the height does not move the window; its layer has to be set from Depth, which
        // adds the base layer and holds the sum to the allowed range.
        window->SetLayer(layer->Depth());
    }
    if (const char* value = element->GetAttribute("scale")) {
        float pair[2] = {0.0f, 0.0f};
        ReadFloat2Value(value, pair);
        sprite->SetScale(pair[0], pair[1]);
    }
    if (const char* value = element->GetAttribute("flip")) {
        bool flip = false;
        ReadBoolValue(value, flip);
        // FlipHorizontal turns the window over from whatever side it shows, so it is called only
        // when the wanted side differs from the recorded one. Without the test, a second flip="1"
        // would undo the first.
        if (flip != sprite->mirroredLeftRight) {
            window->FlipHorizontal();
            sprite->mirroredLeftRight = !sprite->mirroredLeftRight;
        }
    }
}

} // namespace SceneTools
