/*
 * Poses a skeleton by blending two keyframes for each bone and composing the bone's matrices from
 * the result. Update interpolates position, scale and rotation, builds the separate matrices,
 * multiplies them together and refreshes the bone's box. The skeleton's own box is gathered in the
 * same pass. The keyframes are only read during the call; the results stay in the bones until the
 * next Update.
 */
#include "engine/animation/Skeleton.h"

#include "engine/render/Camera.h"

#include <algorithm>

namespace VelkorEngine {

Quaternion QuaternionBlend(const Quaternion& a, const Quaternion& b, float t)
{
    Quaternion to = b;
    // A quaternion and its negation describe the same rotation, so flipping b changes the path of
    // the blend but not the pose it ends in.
    if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f)
        to = Quaternion{-b.x, -b.y, -b.z, -b.w};
    const float s = 1.0f - t;
    return Quaternion{a.x * s + to.x * t, a.y * s + to.y * t, a.z * s + to.z * t, a.w * s + to.w * t};
}

Quaternion QuaternionMultiply(const Quaternion& p, const Quaternion& q)
{
    return Quaternion{
        p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
        p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
        p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w,
        p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z,
    };
}

Skeleton::Skeleton(uint16_t count) : boneCount(count), bones(std::make_unique<Bone[]>(count))
{
    boundingBox.min = Vector3{-0.5f, -0.5f, -0.5f};
    boundingBox.max = Vector3{0.5f, 0.5f, 0.5f};
    boundingBox.Update(false);
}

Skeleton::Skeleton(const Skeleton& source)
    : boneCount(source.boneCount), bones(std::make_unique<Bone[]>(source.boneCount)),
      boundingBox(source.boundingBox)
{
    std::copy(source.bones.get(), source.bones.get() + boneCount, bones.get());
}

Skeleton::~Skeleton() = default;

void Skeleton::Update(const Keyframe* keyframes, size_t keyframeCount, uint32_t frameA, uint32_t frameB, float t)
{
    if (boneCount == 0 || keyframes == nullptr)
        return;
    // Integer division drops an incomplete last frame. With 10 bones and 25 records there are 2
    // frames, so a request for frame 5 reads frame 1, and the highest record touched is 19.
    const size_t frames = keyframeCount / boneCount;
    if (frames == 0)
        return;
    const size_t a = std::min<size_t>(frameA, frames - 1);
    const size_t b = std::min<size_t>(frameB, frames - 1);
    const float s = 1.0f - t;

    // The box starts inside out so that the first counted bone replaces both corners.
    Vector3 lo{100000.0f, 100000.0f, 100000.0f};
    Vector3 hi{-100000.0f, -100000.0f, -100000.0f};
    for (uint16_t i = 0; i < boneCount; ++i) {
        Bone& bone = bones[i];
        const Keyframe& ka = keyframes[a * boneCount + i];
        const Keyframe& kb = keyframes[b * boneCount + i];
        for (int k = 0; k < 3; ++k) {
            bone.position[k] = ka.position[k] * s + kb.position[k] * t;
            bone.scale[k] = ka.scale[k] * s + kb.scale[k] * t;
        }
        bone.rotation = QuaternionBlend(ka.rotation, kb.rotation, t);

        bone.pivotMatrix = MakeTranslationMatrix(bone.pivot[0], bone.pivot[1], bone.pivot[2]);
        // With the identity as base rotation the product is just the blended rotation.
        const Quaternion r = QuaternionMultiply(bone.baseRotation, bone.rotation);
        const float q[4] = {r.x, r.y, r.z, r.w};
        bone.rotationMatrix = QuaternionToMatrix(q);
        bone.translationMatrix = MakeTranslationMatrix(bone.basePosition[0] + bone.position[0],
                                                       bone.basePosition[1] + bone.position[1],
                                                       bone.basePosition[2] + bone.position[2]);
        bone.scaleMatrix = Matrix4{};
        bone.scaleMatrix.m[0] = bone.scale[0];
        bone.scaleMatrix.m[5] = bone.scale[1];
        bone.scaleMatrix.m[10] = bone.scale[2];

        // This product leaves out the bone's translation and is reused as the right-hand part of
        // the position matrix, so it has to be computed first.
        bone.normalMatrix =
            MultiplyMatrix4(MultiplyMatrix4(bone.rotationMatrix, bone.scaleMatrix), bone.pivotMatrix);
        bone.positionMatrix = MultiplyMatrix4(bone.translationMatrix, bone.normalMatrix);
        // The box needs this frame's matrix before its Update, and the world corners read below
        // are taken after it.
        bone.boundingBox.matrix = bone.positionMatrix;
        bone.boundingBox.Update(true);

        if (!bone.outOfBounds) {
            const BoundingBox& box = bone.boundingBox;
            lo = Vector3{std::min(lo.x, box.worldMin.x), std::min(lo.y, box.worldMin.y),
                         std::min(lo.z, box.worldMin.z)};
            hi = Vector3{std::max(hi.x, box.worldMax.x), std::max(hi.y, box.worldMax.y),
                         std::max(hi.z, box.worldMax.z)};
        }
    }
    boundingBox.min = lo;
    boundingBox.max = hi;
    boundingBox.Update(false);
}

} // namespace VelkorEngine
