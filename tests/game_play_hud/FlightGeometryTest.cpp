/*
 * Checks the geometry that moves an item across the HUD: curve points, rectangle intersections,
 * signs, control points and the timing of a flight. The functions are pure, so each case hands in
 * plain numbers and compares the result with values worked out by hand. FlightControlPoints shapes
 * the path, and FlightPhaseAt turns elapsed time and path length into a distance and the stages of
 * the flight.
 */
#include "game/play/hud/FlightGeometry.h"
#include "game/play/hud/ItemFlight.h"

#include <gtest/gtest.h>

namespace {

using TheGame::IntRect;
using VelkorEngine::Vector2;

TEST(FlightGeometryTest, QuadraticBezierEndsAndMiddle)
{
    const Vector2 a{0, 0}, b{100, 200}, c{300, 0};
    struct Case {
        float t;
        Vector2 expected;
    };
    // The middle weighs the points by 1/4, 1/2 and 1/4: x is 50 + 75 = 125 and y is 100, so the
    // curve does not pass through b.
    for (const Case& k : {Case{0.0f, a}, Case{1.0f, c}, Case{0.5f, Vector2{125.0f, 100.0f}}}) {
        const Vector2 p = TheGame::QuadraticBezier(a, b, c, k.t);
        EXPECT_FLOAT_EQ(p.x, k.expected.x) << k.t;
        EXPECT_FLOAT_EQ(p.y, k.expected.y) << k.t;
    }
}

TEST(FlightGeometryTest, IntersectRectsOverlapTouchAndApart)
{
    // The larger left and top and the smaller right and bottom give 60, 20, 100, 50. The height of
    // 30 halves to 15, and the centre is (80, 35).
    const auto both = TheGame::IntersectRects(IntRect{0, 0, 100, 50}, IntRect{60, 20, 200, 80});
    EXPECT_EQ(both.rect.left, 60);
    EXPECT_EQ(both.rect.top, 20);
    EXPECT_EQ(both.rect.right, 100);
    EXPECT_EQ(both.rect.bottom, 50);
    EXPECT_FLOAT_EQ(both.size[0], 40.0f);
    EXPECT_FLOAT_EQ(both.halfSize[1], 15.0f);
    EXPECT_FLOAT_EQ(both.centre[0], 80.0f);
    EXPECT_FLOAT_EQ(both.centre[1], 35.0f);

    // Plain maximum and minimum would give left 20 and right 10, a width of -10. Rectangles that
    // are apart yield zeros instead.
    const auto apart = TheGame::IntersectRects(IntRect{0, 0, 10, 10}, IntRect{20, 0, 30, 10});
    EXPECT_EQ(apart.rect.right, 0);
    EXPECT_FLOAT_EQ(apart.size[0], 0.0f);
    EXPECT_FLOAT_EQ(apart.centre[0], 0.0f);

    // Touching edges count as overlapping, with an empty intersection.
    const auto touching = TheGame::IntersectRects(IntRect{0, 0, 10, 10}, IntRect{10, 0, 20, 10});
    EXPECT_EQ(touching.rect.left, 10);
    EXPECT_FLOAT_EQ(touching.size[0], 0.0f);
    EXPECT_FLOAT_EQ(touching.size[1], 10.0f);
}

TEST(FlightGeometryTest, SignTreatsZeroAsPositive)
{
    EXPECT_EQ(TheGame::Sign(-0.5f), -1.0f);
    // Zero must not give 0, or a factor built from the sign would wipe out what it multiplies.
    EXPECT_EQ(TheGame::Sign(0.0f), 1.0f);
    EXPECT_EQ(TheGame::Sign(3.0f), 1.0f);
}

} // namespace

namespace {

// The second point lies 40% of the way to the target. The third is 60% of the way down, but its x
// goes 30 units beyond the target, away from the start: 100 becomes 70 and 900 becomes 930. With
// no sideways offset the bend goes right, to 430.
TEST(ItemFlightPathTest, ControlPointsBendPastTheTitle)
{
    using GameTools::Point2D;
    struct Case {
        const char* what;
        Point2D target;
        float bendX;
    };
    for (const Case& c : {Case{"target to the left", {100, 500}, 70.0f}, Case{"target to the right", {900, 500}, 930.0f},
                          Case{"straight below counts as right", {400, 700}, 430.0f}}) {
        SCOPED_TRACE(c.what);
        const auto p = TheGame::FlightControlPoints(Point2D{400, 100}, c.target);
        EXPECT_FLOAT_EQ(p[0].x, 400.0f);
        EXPECT_FLOAT_EQ(p[1].x, 400.0f + 0.4f * (c.target.x - 400.0f));
        EXPECT_FLOAT_EQ(p[1].y, 100.0f + 0.4f * (c.target.y - 100.0f));
        EXPECT_FLOAT_EQ(p[2].x, c.bendX);
        EXPECT_FLOAT_EQ(p[2].y, 100.0f + 0.6f * (c.target.y - 100.0f));
        EXPECT_FLOAT_EQ(p[3].y, c.target.y);
    }
}

// The item waits 0.98 s, then covers 1200 units a second. A path of 600 takes 0.5 s, so it lands
// at 1.48 s and is finished after 2.48 s.
TEST(ItemFlightPathTest, WaitsFliesAtSpeedLandsAndEndsASecondLater)
{
    struct Case {
        float time;
        float length;
        bool moving, arrived, landed, finished;
        float distance;
    };
    const Case cases[] = {
        {0.98f, 600.0f, false, false, false, false, 0.0f},  // still waiting in place
        {1.23f, 600.0f, true, false, false, false, 300.0f}, // 0.25 s at 1200 units a second
        {1.50f, 600.0f, true, true, true, false, 600.0f},   // past the end: landed
        {2.49f, 600.0f, true, true, true, true, 600.0f},    // more than a second after landing
        {0.99f, 0.0f, true, true, true, false, 0.0f},       // a zero-length path lands at once
        {1.99f, 0.0f, true, true, true, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time << " over " << c.length);
        const auto phase = TheGame::FlightPhaseAt(c.time, c.length);
        EXPECT_EQ(phase.moving, c.moving);
        EXPECT_EQ(phase.arrived, c.arrived);
        EXPECT_EQ(phase.landed, c.landed);
        EXPECT_EQ(phase.finished, c.finished);
        // At this speed a timing error of 0.0001 s already shifts the distance by 0.12, hence the
        // wide tolerance.
        EXPECT_NEAR(phase.distance, c.distance, 0.5f);
    }
}

} // namespace
