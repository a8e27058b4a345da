#pragma once
// The model file, little-endian: u32 total size (equal to the file's size),
// "VEMLF", u32 version (201, 202 or 203), u32 model flags; then, each only
// when its condition holds:
//   flags & (0x2 | 0x4): u32 frame count, f32 frames per second;
//   flags & 0x1000000:   f32 scale x, f32 scale y;
//   flags & 0x4:         u16 bone count, per bone u8 out-of-bounds flag, the
//                        name as a u8 count (with the terminating zero) and
//                        its bytes, 3 f32 pivot (versions above 201), 3 f32
//                        box minimum, 3 f32 box maximum, u16, u16; then bone
//                        count x frame count keyframes of 10 f32;
//   u32 index count, u32 vertex count; the indices (u16 each up to 65535
//   indices, else u32); the vertices (static: u v, normal, position;
//   vertex-animated: frame count x vertex count such records; skeletal: u v,
//   u16 influence count, per influence u16 bone, f32 weight, 3 f32 normal,
//   3 f32 position); the box (one per frame when vertex-animated): 3 f32
//   minimum, 3 f32 maximum.
#include "engine/animation/Skeleton.h"
#include "engine/core/Math.h"
#include "engine/models/Model.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VelkorEngine {

class FileBinary;

constexpr const char* kModelFileMagic = "VEMLF";
constexpr uint32_t kModelFileVersion = 203;
constexpr uint32_t kModelFileOldestVersion = 201;
constexpr uint32_t kModelFileHeaderSize = 17;

struct ModelFileBone {
    bool outOfBounds = false;
    std::string name;
    float pivot[3] = {0, 0, 0};
    Vector3 boxMin;
    Vector3 boxMax;
    uint16_t value1 = 0;
    uint16_t value2 = 0;
};

// Everything a model file holds, checked: every index names a vertex, every
// influence names a bone, at most four influences per vertex, and an animated
// file has at least one frame.
struct ModelFileContents {
    uint32_t version = kModelFileVersion;
    uint32_t flags = 0; // as stored
    uint32_t frameCount = 1;
    float speed = 0.0f;
    bool hasScale = false;
    float scaleX = 1.0f, scaleY = 1.0f;
    std::vector<ModelFileBone> bones;
    std::vector<Keyframe> keyframes; // frame after frame, bone after bone
    std::vector<uint32_t> indices;
    uint32_t vertexCount = 0;
    // Static: vertexCount records of kVertexFrameFloats; vertex-animated:
    // frameCount x vertexCount records; skeletal: the u and v of each vertex
    // (2 floats per vertex).
    std::vector<float> vertexData;
    std::vector<SkinVertex> skinVertices;
    std::vector<BoundingBox> boxes; // one, or one per frame
};

// Reads and checks a whole model file from its current position (the
// start). `path` names the file in messages. A bad file raises FileError
// with "Incorrect '<path>' file format", an unknown version "Incorrect
// '<path>' format version, current is 203"; nothing is allocated beyond what
// the file's bytes can hold.
ModelFileContents ReadModelFile(FileBinary& file, const std::string& path);

} // namespace VelkorEngine
