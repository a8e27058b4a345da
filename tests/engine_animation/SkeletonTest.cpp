#include "engine/animation/Skeleton.h"

#include <gtest/gtest.h>

#include <vector>

using namespace VelkorEngine;

namespace {

void ExpectPoint(const Matrix4& m, Vector3 p, Vector3 expected)
{
    const Vector3 r = TransformPoint3D(m, p);
    EXPECT_NEAR(r.x, expected.x, 1e-5f);
    EXPECT_NEAR(r.y, expected.y, 1e-5f);
    EXPECT_NEAR(r.z, expected.z, 1e-5f);
}

} // namespace

TEST(Quaternion, BlendTakesTheShortWayAndMultiplyIsHamilton)
{
    const Quaternion q{0.0f, 0.0f, 0.70710677f, 0.70710677f};
    const Quaternion minusQ{-q.x, -q.y, -q.z, -q.w};
    const Quaternion blended = QuaternionBlend(q, minusQ, 0.5f);
    EXPECT_NEAR(blended.z, q.z, 1e-6f);
    EXPECT_NEAR(blended.w, q.w, 1e-6f);

    const Quaternion half = QuaternionBlend(Quaternion{}, Quaternion{0, 0, 1, 0}, 0.5f);
    EXPECT_FLOAT_EQ(half.z, 0.5f); // linear, not normalised
    EXPECT_FLOAT_EQ(half.w, 0.5f);

    const Quaternion k = QuaternionMultiply(Quaternion{1, 0, 0, 0}, Quaternion{0, 1, 0, 0});
    EXPECT_FLOAT_EQ(k.x, 0.0f);
    EXPECT_FLOAT_EQ(k.y, 0.0f);
    EXPECT_FLOAT_EQ(k.z, 1.0f);
    EXPECT_FLOAT_EQ(k.w, 0.0f);
}

TEST(Skeleton, BlendsKeyframesIntoBoneMatricesAndBox)
{
    Skeleton skeleton(2);
    EXPECT_FLOAT_EQ(skeleton.boundingBox.worldMax.x, 0.5f);
    for (int i = 0; i < 2; ++i) {
        skeleton.bones[i].boundingBox.min = Vector3{-1, -1, -1};
        skeleton.bones[i].boundingBox.max = Vector3{1, 1, 1};
    }
    skeleton.bones[1].outOfBounds = true;
    skeleton.bones[1].pivot[0] = 1.0f;
    skeleton.bones[1].basePosition[1] = 5.0f;

    // Two frames of two bones. Bone 0 moves from x 0 to x 2; bone 1 turns
    // 90 degrees about z (given as -q in frame 1, which must not matter)
    // and doubles its x scale.
    std::vector<Keyframe> keys(4);
    keys[2].position[0] = 2.0f;
    keys[1].rotation = Quaternion{0, 0, 0.70710677f, 0.70710677f};
    keys[3].rotation = Quaternion{0, 0, -0.70710677f, -0.70710677f};
    keys[1].scale[0] = keys[3].scale[0] = 2.0f;

    skeleton.Update(keys, 0, 1, 0.5f);
    ExpectPoint(skeleton.bones[0].positionMatrix, Vector3{0, 0, 0}, Vector3{1, 0, 0});
    // T x R x S x P: pivot (1, 0, 0) first, then scale 2 in x, the turn,
    // then base position (0, 5, 0).
    ExpectPoint(skeleton.bones[1].positionMatrix, Vector3{0, 0, 0}, Vector3{0, 7, 0});
    ExpectPoint(skeleton.bones[1].normalMatrix, Vector3{1, 0, 0}, Vector3{0, 4, 0});

    // Only bone 0 spans the skeleton's box.
    EXPECT_NEAR(skeleton.boundingBox.worldMin.x, 0.0f, 1e-5f);
    EXPECT_NEAR(skeleton.boundingBox.worldMax.x, 2.0f, 1e-5f);
    EXPECT_NEAR(skeleton.boundingBox.worldMax.y, 1.0f, 1e-5f);

    Skeleton copy(skeleton);
    EXPECT_EQ(copy.bones[1].outOfBounds, true);
    EXPECT_NEAR(copy.boundingBox.worldMax.x, 2.0f, 1e-5f);
}

TEST(Skeleton, AllBonesOutOfBoundsKeepSeedsAndShortKeyframesAreSafe)
{
    Skeleton skeleton(2);
    skeleton.bones[0].outOfBounds = skeleton.bones[1].outOfBounds = true;
    std::vector<Keyframe> keys(2);
    skeleton.Update(keys, 0, 0, 0.0f);
    EXPECT_FLOAT_EQ(skeleton.boundingBox.worldMin.x, 100000.0f);
    EXPECT_FLOAT_EQ(skeleton.boundingBox.worldMax.x, -100000.0f);

    // Frames past the keyframes read the last complete frame; less than one
    // frame changes nothing.
    skeleton.bones[0].outOfBounds = false;
    keys[0].position[0] = 3.0f;
    skeleton.Update(keys, 9, 12, 0.5f);
    ExpectPoint(skeleton.bones[0].positionMatrix, Vector3{0, 0, 0}, Vector3{3, 0, 0});
    std::vector<Keyframe> one(1);
    skeleton.Update(one, 0, 0, 0.0f);
    ExpectPoint(skeleton.bones[0].positionMatrix, Vector3{0, 0, 0}, Vector3{3, 0, 0});
}
