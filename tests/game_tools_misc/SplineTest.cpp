/*
 * Checks a curve through control points: how Build cuts it into segments and chords, and how
 * GetPoint turns a distance along it into a position. Points are added first, Build then measures
 * them with a step length, and GetPoint works on what the last Build left. The expected numbers
 * follow from the Catmull-Rom formula with the end points repeated. The last test covers the
 * helpers for integer points.
 */
#include "game_tools/spline/Spline.h"

#include "engine/core/Errors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using GameTools::IntPoint2D;
using GameTools::Point2D;
using GameTools::Spline;

namespace {

void ExpectPoint(const Point2D& actual, float x, float y, const char* what)
{
    EXPECT_NEAR(actual.x, x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, y, 1e-4f) << what;
}

} // namespace

TEST(Spline, WithoutTwoPointsThereIsNoCurve)
{
    Spline empty;
    empty.Build(5.0f);
    EXPECT_EQ(empty.totalLength, 0.0f);
    ExpectPoint(empty.GetPoint(3.0f), 0.0f, 0.0f, "no point");

    Spline single;
    single.AddPoint({4.0f, -2.0f});
    single.Build(5.0f);
    EXPECT_EQ(single.totalLength, 0.0f);
    EXPECT_TRUE(single.segments.empty());
    // A distance before, at or past the only point gives that point.
    for (float d : {-1.0f, 0.0f, 10.0f})
        ExpectPoint(single.GetPoint(d), 4.0f, -2.0f, "one point");
}

TEST(Spline, TwoPointsFollowTheLineWithCatmullRomSpacing)
{
    Spline spline;
    spline.AddPoint({10.0f, 7.0f});
    spline.AddPoint({30.0f, 7.0f});
    spline.Build(5.0f);

    ASSERT_EQ(spline.segments.size(), 1u);
    const auto& segment = *spline.segments[0];
    // The step divides the distance between the points, and one more sub-step is added. The
    // parameter step is then 1 / 5 = 0.2.
    ASSERT_EQ(segment.subStepLengths.size(), 5u); // 20 / 5 + 1
    EXPECT_FLOAT_EQ(segment.parameterStep, 0.2f);
    // With the ends repeated, x(t) = x0 + d (t + 3t^2 - 2t^3) / 2.
    const float expected[] = {3.04f, 4.48f, 4.96f, 4.48f, 3.04f};
    for (std::size_t j = 0; j < 5; ++j)
        EXPECT_NEAR(segment.subStepLengths[j], expected[j], 1e-4f) << j;
    EXPECT_NEAR(spline.totalLength, 20.0f, 1e-4f);

    // Inside a sub-step it is t that is interpolated, not the position: 1.52 is half of 3.04, so t
    // = 0.1 and x = 10 + 10 * 0.128 = 11.28, not 11.52.
    const struct {
        float distance;
        float x;
    } cases[] = {
        {-5.0f, 10.0f}, // before the start: the first point
        {0.0f, 10.0f},
        {1.52f, 11.28f},         // half the first sub-step: t = 0.1
        {3.04f + 2.24f, 15.16f}, // half the second sub-step: t = 0.3
        {10.0f, 20.0f},
        {20.0f, 30.0f}, // the whole length: the last point
        {100.0f, 30.0f},
    };
    for (const auto& c : cases)
        ExpectPoint(spline.GetPoint(c.distance), c.x, 7.0f, "two points");
}

TEST(Spline, PointsCloserThanTheStepMakeOneChord)
{
    Spline spline;
    spline.AddPoint({0.0f, 0.0f});
    spline.AddPoint({0.0f, 3.0f});
    spline.Build(5.0f);
    ASSERT_EQ(spline.segments.size(), 1u);
    // 3 / 5 gives no whole step, so the added one is the only chord and spans all of t.
    ASSERT_EQ(spline.segments[0]->subStepLengths.size(), 1u);
    EXPECT_FLOAT_EQ(spline.segments[0]->parameterStep, 1.0f);
    EXPECT_NEAR(spline.totalLength, 3.0f, 1e-5f);
}

TEST(Spline, CurvePassesThroughEveryControlPoint)
{
    const Point2D points[] = {{0, 0}, {40, 10}, {70, -20}, {100, 0}};
    Spline spline;
    for (const Point2D& p : points)
        spline.AddPoint(p);
    spline.Build(5.0f);
    ASSERT_EQ(spline.segments.size(), 3u);

    float sum = 0.0f;
    float start = 0.0f;
    for (std::size_t i = 0; i < 3; ++i) {
        // Just inside each segment the point is next to its first control point.
        const Point2D p = spline.GetPoint(start + 1e-3f);
        EXPECT_NEAR(p.x, points[i].x, 0.01f) << i;
        EXPECT_NEAR(p.y, points[i].y, 0.01f) << i;
        const auto& segment = *spline.segments[i];
        float lengths = 0.0f;
        for (float l : segment.subStepLengths)
            lengths += l;
        EXPECT_FLOAT_EQ(segment.segmentLength, lengths);
        start += segment.segmentLength;
        sum += segment.segmentLength;
    }
    EXPECT_FLOAT_EQ(spline.totalLength, sum);
    ExpectPoint(spline.GetPoint(spline.totalLength), 100.0f, 0.0f, "end");

    // Adding a point changes nothing until the next build.
    spline.AddPoint({130.0f, 0.0f});
    EXPECT_FLOAT_EQ(spline.totalLength, sum);
    spline.Build(5.0f);
    // The bound is a little under the 30 units between the last two points, because the new point
    // also reshapes the segment before it.
    EXPECT_GT(spline.totalLength, sum + 29.0f);
}

TEST(Spline, StepsThatAreNotAboveZeroOrTooSmallAreRejected)
{
    // NaN fails every comparison, so a check for "zero or less" would let it through. The last
    // step is above zero but would ask for about 2e13 sub-steps.
    const float steps[] = {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), 1e-12f};
    for (float step : steps) {
        Spline spline;
        spline.AddPoint({0.0f, 0.0f});
        spline.AddPoint({20.0f, 0.0f});
        // A good build comes first, so the checks below show that a rejected one also drops the
        // earlier result.
        spline.Build(5.0f);
        EXPECT_THROW(spline.Build(step), VelkorEngine::Error) << step;
        EXPECT_EQ(spline.totalLength, 0.0f);
        EXPECT_TRUE(spline.segments.empty());
        ExpectPoint(spline.GetPoint(10.0f), 0.0f, 0.0f, "after a rejected build");
    }
}

TEST(Geometry2D, TruncatesTowardZeroAndComparesIntegerPoints)
{
    const struct {
        Point2D in;
        IntPoint2D out;
    } cases[] = {
        {{-0.7f, 3.9f}, {0, 3}},
        {{-3.9f, 0.2f}, {-3, 0}},
        {{1e20f, -1e20f}, {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}},
        {{std::numeric_limits<float>::quiet_NaN(), 7.0f}, {0, 7}},
    };
    for (const auto& c : cases) {
        const IntPoint2D r = GameTools::TruncatePoint2D(c.in);
        EXPECT_EQ(r.x, c.out.x);
        EXPECT_EQ(r.y, c.out.y);
    }
    EXPECT_FALSE(GameTools::IntPointsDiffer2D({1, 1}, {1, 1}));
    EXPECT_TRUE(GameTools::IntPointsDiffer2D({2, 1}, {1, 1}));
    EXPECT_TRUE(GameTools::IntPointsDiffer2D({1, 2}, {1, 1}));
}
