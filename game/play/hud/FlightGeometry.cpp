/*
 * Computes points on a curve and the overlap of integer rectangles, with no state kept between
 * calls.
 */
#include "game/play/hud/FlightGeometry.h"

#include "quest_engine/inventory/DropZone.h"

#include <algorithm>

namespace TheGame {

using VelkorEngine::Vector2;

// The three weights add up to 1, so t = 0 gives the start and t = 1 the end. At t = 0.5 they are
// 0.25, 0.5 and 0.25: the curve is drawn towards the control point without reaching it.
Vector2 QuadraticBezier(Vector2 start, Vector2 control, Vector2 end, float t)
{
    const float u = 1.0f - t;
    const float a = u * u;
    const float b = 2.0f * t * u;
    const float c = t * t;
    return Vector2{a * start.x + b * control.x + c * end.x, a * start.y + b * control.y + c * end.y};
}

namespace {

void CentreAndHalf(const IntRect& r, Vector2& centre, Vector2& half)
{
    half = Vector2{float(r.right - r.left) * 0.5f, float(r.bottom - r.top) * 0.5f};
    centre = Vector2{float(r.left) + half.x, float(r.top) + half.y};
}

} // namespace

RectIntersection IntersectRects(const IntRect& a, const IntRect& b)
{
    RectIntersection out;
    Vector2 centreA, halfA, centreB, halfB;
    CentreAndHalf(a, centreA, halfA);
    CentreAndHalf(b, centreB, halfB);
    if (!QuestEngine::RectsOverlap(centreA, halfA, centreB, halfB))
        return out;
    // For spans 0 to 10 and 6 to 20 the overlap is 6 to 10: size 4, half size 2, centre 8.
    out.rect = IntRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                       std::min(a.bottom, b.bottom)};
    out.size[0] = float(out.rect.right - out.rect.left);
    out.size[1] = float(out.rect.bottom - out.rect.top);
    out.halfSize[0] = out.size[0] * 0.5f;
    out.halfSize[1] = out.size[1] * 0.5f;
    out.centre[0] = float(out.rect.left) + out.halfSize[0];
    out.centre[1] = float(out.rect.top) + out.halfSize[1];
    return out;
}

} // namespace TheGame
