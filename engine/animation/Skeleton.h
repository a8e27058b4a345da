#pragma once
// The bones of a skeletal model. Each frame the skeleton blends two keyframes
// per bone into the matrices that skinning reads (position matrix for
// positions, normal matrix for normals) and into per-bone boxes, and spans
// its own box over the bones that count for the bounds.
#include "engine/core/Math.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {

struct Quaternion {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

// a x (1 - t) + b x t, with b negated first when a . b < 0 so the blend
// takes the short way. Not normalised: the rotation matrix divides by the
// squared length.
Quaternion QuaternionBlend(const Quaternion& a, const Quaternion& b, float t);
// The Hamilton product p q.
Quaternion QuaternionMultiply(const Quaternion& p, const Quaternion& q);

// One bone's pose in one frame, as stored in a model's keyframes (10 f32):
// frames follow each other, each holding one record per bone.
struct Keyframe {
    float position[3] = {0, 0, 0};
    Quaternion rotation;
    float scale[3] = {1, 1, 1};
};
static_assert(sizeof(Keyframe) == 40, "keyframe records are 10 floats");

struct Bone {
    bool outOfBounds = false; // left out of the skeleton's box
    std::string name;
    BoundingBox boundingBox; // local box from the file; world matrix = position matrix
    uint16_t fileValue1 = 0; // two values of the model file that nothing reads
    uint16_t fileValue2 = 0;
    float pivot[3] = {0, 0, 0};
    Quaternion rotation;           // blended
    Quaternion baseRotation;       // (0, 0, 0, 1)
    float position[3] = {0, 0, 0}; // blended
    float basePosition[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1}; // blended
    Matrix4 pivotMatrix;
    Matrix4 translationMatrix;
    Matrix4 rotationMatrix;
    Matrix4 scaleMatrix;
    Matrix4 normalMatrix;   // R x S x P
    Matrix4 positionMatrix; // T x R x S x P
};

class Skeleton {
public:
    // A skeleton of `boneCount` empty bones; its box is the unit cube
    // around the origin.
    explicit Skeleton(uint16_t boneCount);
    Skeleton(const Skeleton& source);
    Skeleton& operator=(const Skeleton&) = delete;
    virtual ~Skeleton();

    // Blends frames A and B (weight t of B) of the keyframes into every
    // bone's matrices and box, then spans the skeleton's box over the bones
    // that are not out of bounds (it stays at (100000) .. (-100000) when
    // all are). A frame whose records lie past the end of the keyframes is
    // read as the last complete frame; without one complete frame nothing
    // changes.
    void Update(const Keyframe* keyframes, size_t keyframeCount, uint32_t frameA, uint32_t frameB, float t);
    void Update(const std::vector<Keyframe>& keyframes, uint32_t frameA, uint32_t frameB, float t)
    {
        Update(keyframes.data(), keyframes.size(), frameA, frameB, t);
    }

    uint16_t boneCount = 0;
    std::unique_ptr<Bone[]> bones;
    BoundingBox boundingBox;
};

} // namespace VelkorEngine
