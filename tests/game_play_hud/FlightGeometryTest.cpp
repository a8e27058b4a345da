#include "game/play/hud/FlightGeometry.h"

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
    for (const Case& k : {Case{0.0f, a}, Case{1.0f, c}, Case{0.5f, Vector2{125.0f, 100.0f}}}) {
        const Vector2 p = TheGame::QuadraticBezier(a, b, c, k.t);
        EXPECT_FLOAT_EQ(p.x, k.expected.x) << k.t;
        EXPECT_FLOAT_EQ(p.y, k.expected.y) << k.t;
    }
}

TEST(FlightGeometryTest, IntersectRectsOverlapTouchAndApart)
{
    const auto both = TheGame::IntersectRects(IntRect{0, 0, 100, 50}, IntRect{60, 20, 200, 80});
    EXPECT_EQ(both.rect.left, 60);
    EXPECT_EQ(both.rect.top, 20);
    EXPECT_EQ(both.rect.right, 100);
    EXPECT_EQ(both.rect.bottom, 50);
    EXPECT_FLOAT_EQ(both.size[0], 40.0f);
    EXPECT_FLOAT_EQ(both.halfSize[1], 15.0f);
    EXPECT_FLOAT_EQ(both.centre[0], 80.0f);
    EXPECT_FLOAT_EQ(both.centre[1], 35.0f);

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
    EXPECT_EQ(TheGame::Sign(0.0f), 1.0f);
    EXPECT_EQ(TheGame::Sign(3.0f), 1.0f);
}

} // namespace
