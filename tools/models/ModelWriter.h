#pragma once
// Writes model files (versions 201 to 203) for the tests and the content
// build: static meshes (quads, boxes), vertex-animated frames and skeletal
// meshes with up to four influences per vertex. The records mirror the file;
// nothing is checked, so tests can also write damaged files on purpose.
#include <cstdint>
#include <string>
#include <vector>

namespace tools::models {

// Flag bits of the file's flag word.
enum : uint32_t {
    kStatic = 0x1,
    kVertexAnimated = 0x2,
    kSkeletal = 0x4,
    kTriangleList = 0x8,
    kColor = 0x20,
    kLit = 0x40,
    kDepthTest = 0x80,
    kOpaque = 0x200,
    kBlended = 0x400,
    kShown = 0x40000,
    kFileScale = 0x1000000,
};

struct Vertex {
    float u = 0, v = 0;
    float normal[3] = {0, 0, 1};
    float position[3] = {0, 0, 0};
};

struct Influence {
    uint16_t bone = 0;
    float weight = 1.0f;
    float normal[3] = {0, 0, 1};
    float position[3] = {0, 0, 0};
};

struct SkinnedVertex {
    float u = 0, v = 0;
    std::vector<Influence> influences;
};

struct Bone {
    bool outOfBounds = false;
    std::string name;
    float pivot[3] = {0, 0, 0}; // written for versions above 201
    float boxMin[3] = {-1, -1, -1};
    float boxMax[3] = {1, 1, 1};
    uint16_t value1 = 0, value2 = 0;
};

struct Keyframe {
    float position[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 1}; // x, y, z, w
    float scale[3] = {1, 1, 1};
};

struct Box {
    float min[3] = {0, 0, 0};
    float max[3] = {0, 0, 0};
};

struct ModelRecord {
    uint32_t version = 203;
    uint32_t flags = kStatic | kTriangleList;
    uint32_t frameCount = 1; // written with kVertexAnimated or kSkeletal
    float speed = 0.0f;
    float scaleX = 1.0f, scaleY = 1.0f; // written with kFileScale
    std::vector<Bone> bones;
    std::vector<Keyframe> keyframes; // frame after frame, bone after bone
    std::vector<uint32_t> indices;   // u16 each up to 65535 indices, else u32
    // The vertex count written; -1 writes the size of the vertex list that
    // the flags select (static: vertices; animated: vertices / frames;
    // skeletal: skinned).
    int64_t vertexCount = -1;
    std::vector<Vertex> vertices; // static: one per vertex; animated: frame after frame
    std::vector<SkinnedVertex> skinned;
    std::vector<Box> boxes; // one, or one per frame when vertex-animated
    // -1 writes the true size; anything else is written as the size field.
    int64_t sizeField = -1;
};

// The bytes of the model file.
std::string EncodeModel(const ModelRecord& model);
// Writes the file; false when it cannot be written.
bool WriteModelFile(const std::string& osPath, const ModelRecord& model);

// A static quad in the x-y plane from (x0, y0) to (x1, y1) at z 0, facing
// +z, as a two-triangle list with its box; `extraFlags` are ORed in.
ModelRecord MakeQuad(float x0, float y0, float x1, float y1, uint32_t extraFlags = 0);
// Appends the four vertices of a quad (positions x0..x1, y0..y1, texture
// coordinates u0..u1 and v0..v1) in the order (x0,y0) (x0,y1) (x1,y1) (x1,y0).
void AppendQuadVertices(ModelRecord& model, float x0, float y0, float x1, float y1, float u0, float u1, float v0,
                        float v1);
// A static box between two corners: 24 vertices, 36 indices.
ModelRecord MakeBox(const float minimum[3], const float maximum[3], uint32_t extraFlags = 0);
// A vertex-animated quad of `frames` frames, frame f moved by f along x.
ModelRecord MakeAnimatedQuad(uint32_t frames, float speed);
// A skeletal quad over `boneCount` bones (each vertex weighted evenly over
// up to four of them), with `frames` keyframes per bone moving along x.
ModelRecord MakeSkinnedQuad(uint16_t boneCount, uint32_t frames, uint32_t influencesPerVertex);

} // namespace tools::models
