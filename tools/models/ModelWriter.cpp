/*
 * Serialises model records to the binary model format and builds simple quads and boxes to feed
 * it. The flags of a record steer the encoder: they decide which sections are written and which
 * vertex list is used, so flags and lists have to agree. The Make functions fill both together,
 * and the animated and skinned quads are derived from the plain one. Encoding happens wholly in
 * memory, since the leading size is known only at the end.
 */
#include "tools/models/ModelWriter.h"
#include "tools/bytes/ByteWriter.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace tools::models {

namespace {

// A growing byte buffer whose calls append in file order; EncodeModel takes `bytes` directly to
// patch the size and return the result.
class Out {
public:
    void U8(uint8_t v) { VelkorTools::PutU8(bytes, v); }
    void U16(uint16_t v) { VelkorTools::PutU16(bytes, v); }
    void U32(uint32_t v) { VelkorTools::PutU32(bytes, v); }
    void F32(float f) { VelkorTools::PutF32(bytes, f); }
    void F32s(const float* f, int n)
    {
        for (int i = 0; i < n; ++i)
            F32(f[i]);
    }
    void Raw(const char* data, size_t n) { bytes.append(data, n); }
    std::string bytes;
};

// Texture coordinates go first, then the normal, then the position, eight floats in all. Skinned
// vertices do not pass through here because they store normal and position per influence.
void WriteVertex(Out& out, const Vertex& v)
{
    out.F32(v.u);
    out.F32(v.v);
    out.F32s(v.normal, 3);
    out.F32s(v.position, 3);
}

} // namespace

// The order of the writes is the file layout. Except for the vertex count and size overrides,
// counts come from the lists, narrowed to their field's width without a check.
std::string EncodeModel(const ModelRecord& model)
{
    Out out;
    out.U32(0); // size, patched below
    out.Raw("VEMLF", 5);
    out.U32(model.version);
    out.U32(model.flags);
    if (model.flags & (kVertexAnimated | kSkeletal)) {
        out.U32(model.frameCount);
        out.F32(model.speed);
    }
    if (model.flags & kFileScale) {
        out.F32(model.scaleX);
        out.F32(model.scaleY);
    }
    if (model.flags & kSkeletal) {
        // The bone count has 16 bits, and each name's length byte includes the terminator, so
        // names can have at most 254 characters.
        out.U16(uint16_t(model.bones.size()));
        for (const Bone& bone : model.bones) {
            out.U8(bone.outOfBounds ? 1 : 0);
            out.U8(uint8_t(bone.name.size() + 1));
            out.Raw(bone.name.data(), bone.name.size());
            out.U8(0);
            // Files up to version 201 have no pivot, which shifts the later fields of each bone.
            if (model.version > 201)
                out.F32s(bone.pivot, 3);
            out.F32s(bone.boxMin, 3);
            out.F32s(bone.boxMax, 3);
            out.U16(bone.value1);
            out.U16(bone.value2);
        }
        // No keyframe count is stored. MakeSkinnedQuad supplies one key per bone for each frame,
        // all bones of a frame together.
        for (const Keyframe& key : model.keyframes) {
            out.F32s(key.position, 3);
            out.F32s(key.rotation, 4);
            out.F32s(key.scale, 3);
        }
    }
    // A vertexCount of zero or more is written as it stands, even if the lists disagree. Otherwise
    // the count is that of one frame: 8 animated vertices in 2 frames give 4. The limit of 1
    // avoids a division by zero when there are no frames.
    uint32_t vertexCount = 0;
    if (model.vertexCount >= 0)
        vertexCount = uint32_t(model.vertexCount);
    else if (model.flags & kStatic)
        vertexCount = uint32_t(model.vertices.size());
    else if (model.flags & kVertexAnimated)
        vertexCount = uint32_t(model.vertices.size() / std::max<uint32_t>(model.frameCount, 1));
    else if (model.flags & kSkeletal)
        vertexCount = uint32_t(model.skinned.size());
    out.U32(uint32_t(model.indices.size()));
    out.U32(vertexCount);
    // The width follows how many indices there are, not their values: 65535 indices take two bytes
    // each, 65536 take four.
    const bool wide = model.indices.size() > 65535;
    for (uint32_t index : model.indices) {
        if (wide)
            out.U32(index);
        else
            out.U16(uint16_t(index));
    }
    // Static and vertex-animated flags win over the skeletal one, as in the count above; the two
    // choices must stay alike or the count would describe another list.
    if (model.flags & (kStatic | kVertexAnimated)) {
        for (const Vertex& v : model.vertices)
            WriteVertex(out, v);
    } else if (model.flags & kSkeletal) {
        for (const SkinnedVertex& v : model.skinned) {
            out.F32(v.u);
            out.F32(v.v);
            // Skinned vertices differ in length, so each carries its own number of influences.
            out.U16(uint16_t(v.influences.size()));
            for (const Influence& influence : v.influences) {
                out.U16(influence.bone);
                out.F32(influence.weight);
                out.F32s(influence.normal, 3);
                out.F32s(influence.position, 3);
            }
        }
    }
    for (const Box& box : model.boxes) {
        out.F32s(box.min, 3);
        out.F32s(box.max, 3);
    }
    // The size covers the whole file, its own four bytes included, unless sizeField is zero or
    // more and replaces it.
    const uint32_t size = model.sizeField >= 0 ? uint32_t(model.sizeField) : uint32_t(out.bytes.size());
    VelkorTools::PatchU32(out.bytes, 0, size);
    return out.bytes;
}

bool WriteModelFile(const std::string& osPath, const ModelRecord& model)
{
    // Encoded before the file is opened; a path that cannot be opened then returns false.
    const std::string bytes = EncodeModel(model);
    std::ofstream file(osPath, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(file);
}

// Appends four corners in the order (x0, y0), (x0, y1), (x1, y1), (x1, y0), leaving z and the
// normal at their defaults. Indices and boxes are up to the caller; a second call's corners are
// numbered from 4.
void AppendQuadVertices(ModelRecord& model, float x0, float y0, float x1, float y1, float u0, float u1, float v0,
                        float v1)
{
    const float corners[4][4] = {{x0, y0, u0, v0}, {x0, y1, u0, v1}, {x1, y1, u1, v1}, {x1, y0, u1, v0}};
    for (const auto& c : corners) {
        Vertex v;
        v.position[0] = c[0];
        v.position[1] = c[1];
        v.u = c[2];
        v.v = c[3];
        model.vertices.push_back(v);
    }
}

ModelRecord MakeQuad(float x0, float y0, float x1, float y1, uint32_t extraFlags)
{
    ModelRecord model;
    model.flags = kStatic | kTriangleList | extraFlags;
    AppendQuadVertices(model, x0, y0, x1, y1, 0.0f, 1.0f, 0.0f, 1.0f);
    // Two triangles that share the diagonal from corner 0 to corner 2; this relies on the corner
    // order of AppendQuadVertices.
    model.indices = {0, 1, 2, 2, 3, 0};
    Box box;
    // Sorting lets callers pass mirrored corners: x0 = 1 and x1 = 0 still give a box from 0 to 1.
    box.min[0] = std::min(x0, x1);
    box.min[1] = std::min(y0, y1);
    box.max[0] = std::max(x0, x1);
    box.max[1] = std::max(y0, y1);
    model.boxes.push_back(box);
    return model;
}

// Corners are not shared between faces, since each face needs its own normal and texture
// coordinates: 24 vertices and 36 indices.
ModelRecord MakeBox(const float minimum[3], const float maximum[3], uint32_t extraFlags)
{
    ModelRecord model;
    model.flags = kStatic | kTriangleList | extraFlags;
    // Per face: the axis it faces along, its sign, and the two axes it spans.
    struct Face {
        int axis;
        float sign;
        int a, b;
    };
    const Face faces[6] = {{2, -1, 0, 1}, {2, 1, 1, 0}, {1, -1, 2, 0}, {0, 1, 1, 2}, {1, 1, 0, 2}, {0, -1, 2, 1}};
    const float uvs[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (uint32_t f = 0; f < 6; ++f) {
        const Face& face = faces[f];
        for (uint32_t c = 0; c < 4; ++c) {
            Vertex v;
            v.normal[0] = v.normal[1] = v.normal[2] = 0;
            v.normal[face.axis] = face.sign;
            // The facing axis is fixed to one side, while u picks the side along `a` and v along
            // `b`. Face 0, corner 1 has uv (0, 1) and lands at minimum x, maximum y, minimum z.
            v.position[face.axis] = face.sign < 0 ? minimum[face.axis] : maximum[face.axis];
            v.position[face.a] = uvs[c][0] == 0 ? minimum[face.a] : maximum[face.a];
            v.position[face.b] = uvs[c][1] == 0 ? minimum[face.b] : maximum[face.b];
            v.u = uvs[c][0];
            v.v = uvs[c][1];
            model.vertices.push_back(v);
        }
        // First vertex of the face: face 2 gets indices 8, 9, 10, 10, 11, 8.
        const uint32_t b = 4 * f;
        for (uint32_t i : {b, b + 1, b + 2, b + 2, b + 3, b})
            model.indices.push_back(i);
    }
    Box box;
    // Copied as given, without the sorting MakeQuad does, so `minimum` must not exceed `maximum`
    // on any axis.
    std::copy(minimum, minimum + 3, box.min);
    std::copy(maximum, maximum + 3, box.max);
    model.boxes.push_back(box);
    return model;
}

// Moves a unit quad one unit along x per frame, so frame 2 spans x from 2 to 3. The frames'
// vertices follow one another, and one set of six indices serves them all because it counts within
// a frame. Each frame also gets its own box.
ModelRecord MakeAnimatedQuad(uint32_t frames, float speed)
{
    ModelRecord base = MakeQuad(0, 0, 1, 1);
    ModelRecord model;
    model.flags = kVertexAnimated | kTriangleList;
    model.frameCount = frames;
    model.speed = speed;
    model.indices = base.indices;
    for (uint32_t f = 0; f < frames; ++f) {
        for (Vertex v : base.vertices) {
            v.position[0] += float(f);
            model.vertices.push_back(v);
        }
        Box box = base.boxes[0];
        box.min[0] += float(f);
        box.max[0] += float(f);
        model.boxes.push_back(box);
    }
    return model;
}

// Every vertex is tied to the first bones in equal shares, and each bone's key moves by the frame
// number along x. Unlike the animated quad, it has a single box for all frames.
ModelRecord MakeSkinnedQuad(uint16_t boneCount, uint32_t frames, uint32_t influencesPerVertex)
{
    ModelRecord base = MakeQuad(0, 0, 1, 1);
    ModelRecord model;
    model.flags = kSkeletal | kTriangleList;
    model.frameCount = frames;
    model.speed = 1.0f;
    model.indices = base.indices;
    for (uint16_t b = 0; b < boneCount; ++b) {
        Bone bone;
        bone.name = "bone" + std::to_string(b);
        model.bones.push_back(bone);
    }
    for (uint32_t f = 0; f < frames; ++f) {
        for (uint16_t b = 0; b < boneCount; ++b) {
            Keyframe key;
            key.position[0] = float(f);
            model.keyframes.push_back(key);
        }
    }
    // There cannot be more influences than bones. Without bones the count is 0, the loop below
    // does not run and the weight division is never reached.
    const uint32_t count = boneCount == 0 ? 0 : std::min<uint32_t>(influencesPerVertex, boneCount);
    for (const Vertex& from : base.vertices) {
        SkinnedVertex v;
        v.u = from.u;
        v.v = from.v;
        for (uint32_t i = 0; i < count; ++i) {
            Influence influence;
            influence.bone = uint16_t(i);
            // Equal weights add up to 1: four influences get 0.25 each.
            influence.weight = 1.0f / float(count);
            std::copy(from.position, from.position + 3, influence.position);
            std::copy(from.normal, from.normal + 3, influence.normal);
            v.influences.push_back(influence);
        }
        model.skinned.push_back(v);
    }
    model.boxes.push_back(base.boxes[0]);
    return model;
}

} // namespace tools::models
