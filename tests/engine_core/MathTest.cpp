/*
 * Checks the random generator, the scalar and vector helpers, matrices, planes and bounding boxes
 * against hand-worked numbers. The random functions share one global seed, so their tests use a
 * fixture that sets it before and after. Matrices hold their translation in elements 3, 7 and 11,
 * and a bounding box runs its local corners through such a matrix when updated. Results that
 * involve rounding are compared with a tolerance, while ties, saturation and untouched values are
 * compared exactly.
 */
#include "engine/core/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

using namespace VelkorEngine;

namespace {

// The seed is global, so it is set on both sides of each test; otherwise a result would depend on
// which tests ran earlier.
class RandomTest : public ::testing::Test {
protected:
    void SetUp() override { SetRandomSeed(kRandomEngineSeed); }
    void TearDown() override { SetRandomSeed(1); }
};

void ExpectVector(const Vector3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

} // namespace

TEST_F(RandomTest, SequenceFromTheEngineSeed)
{
    const uint32_t expected[] = {14070, 19511, 28459, 25105, 30795, 2931};
    for (uint32_t v : expected)
        EXPECT_EQ(RandomDraw(), v);
    // The last draw can be read back from the seed: 192106753 / 65536 is 2931, the sixth value. A
    // draw is the upper half of the seed with its top bit dropped.
    EXPECT_EQ(GetRandomSeed(), 192106753u);

    SetRandomSeed(kRandomEngineSeed);
    // The first draw is 14070, and 14070 modulo 10 is 0.
    EXPECT_EQ(Random(10), 0u);
    SetRandomSeed(kRandomEngineSeed);
    EXPECT_FLOAT_EQ(RandomUnit(), 14070.0f / 32767.0f);
    SetRandomSeed(kRandomEngineSeed);
    // The range runs from the first argument towards the second, even downwards: 14070 / 32767 is
    // about 0.4294, so the result is about 5.706.
    EXPECT_NEAR(RandomRange(10.0f, 0.0f), 10.0f - 10.0f * 14070.0f / 32767.0f, 1e-5f);
}

// Callers share one sequence, so a call that has nothing to choose must still use up one draw.
// Skipping it would shift every later random result.
TEST_F(RandomTest, DegenerateRangesGiveTheirValueAndStillAdvance)
{
    struct Case {
        const char* name;
        // The lambdas subtract the value they expect, so one comparison with 0 serves every row.
        float (*draw)();
    } cases[] = {
        {"Random(0)", [] { return static_cast<float>(Random(0)); }},
        {"Random(1)", [] { return static_cast<float>(Random(1)); }},
        {"RandomInt(3,3)", [] { return static_cast<float>(RandomInt(3, 3)) - 3.0f; }},
        {"RandomInt(5,4)", [] { return static_cast<float>(RandomInt(5, 4)) - 5.0f; }},
        {"RandomRange(5,5)", [] { return RandomRange(5.0f, 5.0f) - 5.0f; }},
        {"RandomSigned(0,0)", [] { return RandomSigned(0.0f, 0.0f); }},
    };
    for (const Case& c : cases) {
        SetRandomSeed(kRandomEngineSeed);
        EXPECT_EQ(c.draw(), 0.0f) << c.name;
        // This is the seed after exactly one step: its upper half is 46838, and without the top
        // bit that is 14070, the first draw.
        EXPECT_EQ(GetRandomSeed(), 3069592598u) << c.name << " must advance the seed";
    }
}

TEST_F(RandomTest, DrawsStayInTheirRangesAndReachBothEnds)
{
    std::set<int32_t> ints;
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < 4000; ++i) {
        int32_t v = RandomInt(-2, 2);
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 2);
        ints.insert(v);
        // The arguments are a centre and a spread: 1 with 0.5 must stay within 0.5 to 1.5.
        float s = RandomSigned(1.0f, 0.5f);
        ASSERT_GE(s, 0.5f);
        ASSERT_LE(s, 1.5f);
        float r = RandomRange(3.0f, 1.0f);
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    // There are five integers from -2 to 2, so five distinct results mean both ends were drawn.
    EXPECT_EQ(ints.size(), 5u);
    EXPECT_GE(lowest, 1.0f);
    EXPECT_LE(highest, 3.0f);
    // The full 32-bit range wraps its span to 0 and must not divide by it.
    int32_t full = RandomInt(INT32_MIN, INT32_MAX);
    EXPECT_GE(full, INT32_MIN);
}

TEST(MathTest, ScalarAndVectorHelpers)
{
    // The sign bit is inspected because 0.0f == -0.0f is true and a plain comparison could not
    // tell which argument came back.
    EXPECT_TRUE(std::signbit(MinFloat(0.0f, -0.0f))); // the second argument on a tie
    EXPECT_FALSE(std::signbit(MinFloat(-0.0f, 0.0f)));
    EXPECT_EQ(MinFloat(2.0f, 1.0f), 1.0f);
    EXPECT_EQ(MaxFloat(2.0f, 1.0f), 2.0f);
    EXPECT_EQ(MaxFloat(1.0f, 2.0f), 2.0f);
    EXPECT_TRUE(std::signbit(MaxFloat(0.0f, -0.0f))); // the second argument on a tie
    EXPECT_EQ(MaxFloat(std::nanf(""), 1.0f), 1.0f);   // and when either is not a number
    EXPECT_TRUE(std::isnan(MaxFloat(1.0f, std::nanf(""))));
    EXPECT_EQ(Clamp01(-0.5f), 0.0f);
    EXPECT_EQ(Clamp01(1.5f), 1.0f);
    EXPECT_EQ(Clamp01(0.25f), 0.25f);
    // clang-format off
    const struct { float x; int32_t expected; } saturated[] = {
        {2.9f, 2}, {-2.9f, -2}, {std::nanf(""), 0}, {-std::nanf(""), 0},
        {3e9f, INT32_MAX}, {2147483648.0f, INT32_MAX}, {INFINITY, INT32_MAX},
        {-2147483648.0f, INT32_MIN}, {-3e9f, INT32_MIN}, {-INFINITY, INT32_MIN},
        {2147483520.0f, 2147483520}, // the largest float below 2^31
    };
    // clang-format on
    for (const auto& c : saturated)
        EXPECT_EQ(SaturateToInt32(c.x), c.expected) << c.x;

    // Both coordinates have to be smaller. {0, 0} is not less than {0, 1} although they differ, so
    // this is no substitute for a lexicographic sort order.
    EXPECT_FALSE(LessThan2D({0, 0}, {0, 1}));
    EXPECT_FALSE(LessThan2D({0, 1}, {1, 1}));
    EXPECT_TRUE(LessThan2D({0, 0}, {1, 1}));
    // The tolerance lies between the tested gaps: 0.00005 still counts as equal and 0.0002 does
    // not. Colours follow the same rule, alpha included.
    EXPECT_FALSE(PointsDiffer2D({1.0f, 1.0f}, {1.00005f, 1.0f}));
    EXPECT_TRUE(PointsDiffer2D({1.0f, 1.0f}, {1.0f, 1.0002f}));
    EXPECT_FALSE(ColorsDiffer({1, 0, 0, 1}, {1.00005f, 0, 0, 1}));
    EXPECT_TRUE(ColorsDiffer({1, 0, 0, 1}, {1, 0, 0, 0.9998f}));

    ExpectVector(ScaleVector3({1, -2, 0.5f}, 4), 4, -8, 2);
    ExpectVector(ScaleVector3({1, -2, 0.5f}, 0), 0, 0, 0);

    Vector2 mid = LerpVector2({0, 10}, {10, 20}, 0.25f);
    EXPECT_FLOAT_EQ(mid.x, 2.5f);
    EXPECT_FLOAT_EQ(mid.y, 12.5f);
}

// The vector is scaled by wanted length over current length: {3, 4, 0} has length 5, so 10 doubles
// it and -5 turns it round. A zero vector has no direction and stays zero.
TEST(MathTest, SetLength3D)
{
    struct Case {
        Vector3 v;
        float length;
        Vector3 expected;
    } cases[] = {
        {{3, 4, 0}, 10, {6, 8, 0}},
        {{3, 4, 0}, -5, {-3, -4, 0}},
        {{0, 0, 0}, 10, {0, 0, 0}},
        {{0, 0, 0}, 0, {0, 0, 0}}, // no 0 / 0
        {{3, 4, 0}, 0, {0, 0, 0}},
    };
    for (Case& c : cases) {
        SetLength3D(c.v, c.length);
        ExpectVector(c.v, c.expected.x, c.expected.y, c.expected.z);
    }
}

TEST(MathTest, MatricesTransformAndInvert)
{
    Matrix4 move = MakeTranslationMatrix(1, 2, 3);
    ExpectVector(TransformPoint3D(move, {1, 1, 1}), 2, 3, 4);

    Matrix4 turn; // 90 degrees about z, then scaled by 2 in x
    turn.m[0] = 0;
    turn.m[1] = -2;
    turn.m[4] = 1;
    turn.m[5] = 0;
    Matrix4 both = MultiplyMatrix4(move, turn);
    // The right-hand matrix acts first: turn takes {1, 0, 0} to {0, 1, 0}, then move adds {1, 2,
    // 3}. Swapping the factors would give another point.
    ExpectVector(TransformPoint3D(both, {1, 0, 0}), 1, 3, 3);

    Matrix4 inverse = both;
    ASSERT_TRUE(InvertMatrix4(inverse));
    Matrix4 product = MultiplyMatrix4(both, inverse);
    Matrix4 identity;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product.m[i], identity.m[i], 1e-6f) << i;

    // The identity test allows each element less than 0.0001 of drift.
    // clang-format off
    struct Near {
        int index;
        float value;
        bool identity;
    } nears[] = {{0, 1.00005f, true}, {0, 1.0002f, false}, {3, -0.00005f, true},
                 {12, 0.0002f, false}, {15, NAN, false}, {5, 0.0f, false}};
    // clang-format on
    EXPECT_TRUE(IsIdentityMatrix(MakeIdentityMatrix()));
    EXPECT_TRUE(IsIdentityMatrix(product));
    EXPECT_FALSE(IsIdentityMatrix(move));
    for (const Near& n : nears) {
        // A new Matrix4 starts as the identity, so a single changed element decides the result.
        // The NAN row requires a test that fails for values that cannot be compared.
        Matrix4 m;
        m.m[n.index] = n.value;
        EXPECT_EQ(IsIdentityMatrix(m), n.identity) << n.index << " " << n.value;
    }

    Matrix4 singular;
    singular.m[5] = 0; // a zero row
    Matrix4 kept = singular;
    // Inversion works in place, so on failure it must leave its argument as it was; the loop below
    // compares it with the copy.
    EXPECT_FALSE(InvertMatrix4(singular));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(singular.m[i], kept.m[i]);
}

TEST(MathTest, PlaneNormalize)
{
    Plane plane;
    EXPECT_EQ(plane.a, 0.0f);
    EXPECT_EQ(plane.d, 0.0f);
    plane.Normalize(); // (near) zero normal: unchanged
    EXPECT_EQ(plane.a, 0.0f);
    plane.a = 0;
    plane.b = 3;
    plane.c = 4;
    plane.d = 10;
    // The normal {0, 3, 4} has length 5, and d is divided by it as well, 10 / 5 = 2. Otherwise the
    // plane would move.
    plane.Normalize();
    EXPECT_FLOAT_EQ(plane.b, 0.6f);
    EXPECT_FLOAT_EQ(plane.c, 0.8f);
    EXPECT_FLOAT_EQ(plane.d, 2.0f);
}

TEST(BoundingBoxTest, UntransformedBoxIsItsLocalBox)
{
    BoundingBox box({-1, -1, -1}, {1, 1, 1});
    ExpectVector(box.centre, 0, 0, 0);
    ExpectVector(box.halfSize, 1, 1, 1);
    EXPECT_NEAR(box.radius, 1.7320508f, 1e-6f);
    // The test takes x and y alone; height plays no part.
    EXPECT_TRUE(box.IsPointInside(1, -1)); // edges included
    EXPECT_FALSE(box.IsPointInside(1.001f, 0));

    box.matrix.m[3] = 50;
    // With false the matrix set above is discarded, so a caller who wants a transform must pass
    // true.
    box.Update(false); // resets both matrices
    EXPECT_EQ(box.matrix.m[3], 0.0f);
    ExpectVector(box.worldMax, 1, 1, 1);
}

TEST(BoundingBoxTest, TransformedBoxSpansTheMovedCorners)
{
    BoundingBox box({0, 0, 0}, {2, 1, 0});
    box.matrix.m[0] = 0; // 90 degrees about z: x' = -y, y' = x
    box.matrix.m[1] = -1;
    box.matrix.m[4] = 1;
    box.matrix.m[5] = 0;
    box.matrix.m[11] = 5;
    // With x' = -y, the y range 0 to 1 becomes x from -1 to 0, and the x range 0 to 2 becomes y.
    // The half sizes are then 0.5, 1 and 0, which gives the radius root of 1.25.
    box.Update(true);
    ExpectVector(box.worldMin, -1, 0, 5);
    ExpectVector(box.worldMax, 0, 2, 5);
    ExpectVector(box.centre, -0.5f, 1, 5);
    EXPECT_NEAR(box.radius, std::sqrt(0.25f + 1.0f), 1e-6f);
    EXPECT_TRUE(box.IsPointInside(-1, 2));
    EXPECT_FALSE(box.IsPointInside(0.5f, 1));

    // A box beyond the seed values keeps the seed on that axis.
    BoundingBox far({200000, 0, 0}, {300000, 1, 1});
    far.Update(true);
    // The smallest corner is at 200000, which never undercuts the starting minimum of 100000.
    EXPECT_EQ(far.worldMin.x, 100000.0f);
    EXPECT_EQ(far.worldMax.x, 300000.0f);
}

TEST(BoundingBoxTest, ClearKeepsMatricesAndRadiusAndCopiesAreWhole)
{
    BoundingBox box({0, 0, 0}, {2, 2, 2});
    box.matrix.m[3] = 7;
    box.Update(true);
    BoundingBox copy(box);
    box.Clear();
    ExpectVector(box.min, 0, 0, 0);
    ExpectVector(box.max, 0, 0, 0);
    ExpectVector(box.worldMax, 0, 0, 0);
    ExpectVector(box.halfSize, 0, 0, 0);
    EXPECT_EQ(box.matrix.m[3], 7.0f);
    // The radius still describes the box before Clear, with half sizes of 1, so it must not be
    // read as the size of the emptied box.
    EXPECT_NEAR(box.radius, std::sqrt(3.0f), 1e-6f);

    ExpectVector(copy.worldMin, 7, 0, 0);
    ExpectVector(copy.max, 2, 2, 2);
    BoundingBox assigned;
    assigned = copy;
    // Comparing bytes covers both matrices and every other field at once.
    EXPECT_EQ(std::memcmp(&assigned, &copy, sizeof(BoundingBox)), 0);
}
