/*
 * Turns the bytes of a model file into a ModelFileContents in a single forward pass. The rest of
 * the file is loaded into memory first, and a ByteReader then walks it, so the order of the reads
 * is the file format. The flag word read from the header decides which sections follow, and counts
 * read early give the sizes of later ones. Bad data leaves by a thrown FileError, and the contents
 * are returned only when the last byte has been used up.
 */
#include "engine/models/ModelFile.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/files/FileBinary.h"

#include <cstring>

namespace VelkorEngine {

namespace {

// A bounds-checked reader over the file's bytes: any read past the end is a
// format error, never a read of foreign memory.
class ByteReader {
public:
    // Both arguments are kept as references, so the byte vector and the message must outlive the
    // reader.
    ByteReader(const std::vector<uint8_t>& bytes, const std::wstring& formatError)
        : bytes(bytes), formatError(formatError)
    {
    }

    size_t Remaining() const { return bytes.size() - position; }

    // The count is 64-bit so that a product of two 32-bit values from the file can be tested
    // before it is narrowed. Position moves only after this test passes, so it stays within the
    // size and Remaining cannot wrap below zero.
    void Need(uint64_t count) const
    {
        if (count > Remaining())
            Fail();
    }

    [[noreturn]] void Fail() const { throw FileError(formatError); }

    void ReadBytes(void* destination, size_t count)
    {
        Need(count);
        std::memcpy(destination, bytes.data() + position, count);
        position += count;
    }

    uint8_t U8()
    {
        uint8_t value = 0;
        ReadBytes(&value, 1);
        return value;
    }
    // Building the value by shifts gives the same result on a host of either byte order: the bytes
    // 0x2C, 0x01 become 0x012C, which is 300.
    uint16_t U16()
    {
        uint8_t b[2];
        ReadBytes(b, 2);
        return uint16_t(b[0] | (b[1] << 8));
    }
    uint32_t U32()
    {
        uint8_t b[4];
        ReadBytes(b, 4);
        return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    }
    // The bits are copied rather than cast through a pointer, which would break the aliasing
    // rules.
    float F32()
    {
        const uint32_t bits = U32();
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    void F32s(float* destination, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            destination[i] = F32();
    }
    // Separate statements fix the order x, y, z; as arguments of one call the three reads could
    // run in any order.
    Vector3 Vec3()
    {
        Vector3 v;
        v.x = F32();
        v.y = F32();
        v.z = F32();
        return v;
    }

private:
    const std::vector<uint8_t>& bytes;
    const std::wstring& formatError;
    size_t position = 0;
};

// Smallest bytes a skinned vertex takes (u, v and an influence count).
constexpr uint64_t kMinSkinVertexBytes = 10;
constexpr uint64_t kInfluenceBytes = 2 + 4 + 12 + 12;
// Smallest bytes a bone record takes: flag, empty name count, two boxes'
// corners, two u16.
constexpr uint64_t kMinBoneBytes = 1 + 1 + 24 + 4;

} // namespace

ModelFileContents ReadModelFile(FileBinary& file, const std::string& path)
{
    const std::wstring formatError = L"Incorrect '" + ToWide(path) + L"' file format";

    const uint32_t fileSize = file.GetSize();
    const uint32_t start = file.GetPosition();
    // The first test must come before the subtraction, which is unsigned and would wrap for a
    // start past the end.
    if (start > fileSize || fileSize - start < kModelFileHeaderSize)
        throw FileError(formatError);
    std::vector<uint8_t> bytes(fileSize - start);
    file.Read(1, bytes.data(), uint32_t(bytes.size()));

    ByteReader in(bytes, formatError);
    ModelFileContents model;

    const uint32_t sizeField = in.U32();
    char magic[5];
    in.ReadBytes(magic, 5);
    // The magic is compared as five raw bytes because the file stores no terminating zero after
    // it. The size field counts itself and everything after it.
    if (std::memcmp(magic, kModelFileMagic, 5) != 0 || sizeField != bytes.size())
        throw FileError(formatError);
    model.version = in.U32();
    if (model.version < kModelFileOldestVersion || model.version > kModelFileVersion)
        throw FileError(L"Incorrect '" + ToWide(path) + L"' format version, current is " +
                        UIntToWString(kModelFileVersion));
    model.flags = in.U32();
    const uint32_t flags = model.flags;

    // Without either animation flag both fields keep their defaults, so a static file counts as
    // one frame.
    if (flags & (ModelVertexAnimated | ModelSkeletal)) {
        model.frameCount = in.U32();
        model.speed = in.F32();
        // An animation needs at least one frame to stand on.
        if (model.frameCount == 0)
            in.Fail();
    }
    if (flags & ModelFileScale) {
        model.hasScale = true;
        model.scaleX = in.F32();
        model.scaleY = in.F32();
    }

    if (flags & ModelSkeletal) {
        const uint16_t boneCount = in.U16();
        // Checked before the resize, so a false count cannot claim memory for bones the file does
        // not hold. This is only a lower bound of 30 bytes per bone; names and pivots are checked
        // again as they are read.
        in.Need(uint64_t(boneCount) * kMinBoneBytes);
        model.bones.resize(boneCount);
        for (ModelFileBone& bone : model.bones) {
            bone.outOfBounds = in.U8() != 0;
            const uint8_t count = in.U8();
            std::string name(count, '\0');
            in.ReadBytes(name.data(), count);
            // The count includes the terminating zero; the name ends at the
            // first zero byte.
            bone.name = name.substr(0, name.find('\0'));
            // Version 201 has no pivot in the file, so the bone keeps its zero default.
            if (model.version > kModelFileOldestVersion)
                in.F32s(bone.pivot, 3);
            bone.boxMin = in.Vec3();
            bone.boxMax = in.Vec3();
            bone.value1 = in.U16();
            bone.value2 = in.U16();
        }
        // Widened before multiplying, since a 16-bit count times a 32-bit one can exceed 32 bits.
        const uint64_t records = uint64_t(boneCount) * model.frameCount;
        if (records > 0) {
            in.Need(records * sizeof(Keyframe));
            model.keyframes.resize(size_t(records));
            for (Keyframe& key : model.keyframes) {
                in.F32s(key.position, 3);
                key.rotation.x = in.F32();
                key.rotation.y = in.F32();
                key.rotation.z = in.F32();
                key.rotation.w = in.F32();
                in.F32s(key.scale, 3);
            }
        }
    }

    const uint32_t indexCount = in.U32();
    model.vertexCount = in.U32();
    const uint32_t vertexCount = model.vertexCount;
    // The width follows the number of indices, not of vertices: 65535 indices take 2 bytes each,
    // 65536 take 4.
    const uint32_t indexSize = indexCount > 65535 ? 4 : 2;
    in.Need(uint64_t(indexCount) * indexSize);
    model.indices.resize(indexCount);
    for (uint32_t& index : model.indices) {
        index = indexSize == 4 ? in.U32() : in.U16();
        // With no vertices every index fails here, so such a file can only have an empty index
        // list.
        if (index >= vertexCount)
            in.Fail();
    }

    // The layout flags are tried in this order and the first one set decides how the vertices are
    // read. Three static vertices give 24 floats, or 96 bytes.
    if (flags & ModelStatic) {
        in.Need(uint64_t(vertexCount) * kVertexFrameFloats * 4);
        model.vertexData.resize(size_t(vertexCount) * kVertexFrameFloats);
        in.F32s(model.vertexData.data(), model.vertexData.size());
    } else if (flags & ModelVertexAnimated) {
        const uint64_t floats = uint64_t(model.frameCount) * vertexCount * kVertexFrameFloats;
        in.Need(floats * 4);
        model.vertexData.resize(size_t(floats));
        in.F32s(model.vertexData.data(), model.vertexData.size());
    } else if (flags & ModelSkeletal) {
        // Covers the vertices as if none had influences; the influences are checked per vertex
        // below, once their count is known.
        in.Need(uint64_t(vertexCount) * kMinSkinVertexBytes);
        // Only texture coordinates go here, so vertex 3 has its u at 6 and its v at 7. Normals and
        // positions lie in the influences, relative to their bones.
        model.vertexData.resize(size_t(vertexCount) * 2);
        model.skinVertices.resize(vertexCount);
        for (uint32_t v = 0; v < vertexCount; ++v) {
            model.vertexData[size_t(v) * 2] = in.F32();
            model.vertexData[size_t(v) * 2 + 1] = in.F32();
            SkinVertex& skin = model.skinVertices[v];
            const uint16_t count = in.U16();
            // Must precede the loop, which writes into a fixed array of kMaxInfluences entries.
            if (count > kMaxInfluences)
                in.Fail();
            in.Need(uint64_t(count) * kInfluenceBytes);
            skin.influenceCount = count;
            for (uint16_t i = 0; i < count; ++i) {
                SkinInfluence& influence = skin.influences[i];
                influence.bone = in.U16();
                if (influence.bone >= model.bones.size())
                    in.Fail();
                influence.weight = in.F32();
                // The file stores the normal before the position, the reverse of the order in
                // SkinInfluence, so the struct cannot be filled by one block copy.
                in.F32s(influence.normal, 3);
                in.F32s(influence.position, 3);
            }
        }
    } else if (vertexCount > 0) {
        // Vertices without any layout to read them by.
        in.Fail();
    }

    // Skeletal files store a single box however many frames they have.
    const uint32_t boxCount = (flags & ModelVertexAnimated) ? model.frameCount : 1;
    in.Need(uint64_t(boxCount) * 24);
    model.boxes.reserve(boxCount);
    for (uint32_t b = 0; b < boxCount; ++b) {
        // Named locals make the minimum corner be read first, which two calls inside the argument
        // list would not guarantee.
        const Vector3 minimum = in.Vec3();
        const Vector3 maximum = in.Vec3();
        model.boxes.emplace_back(minimum, maximum);
    }

    // Leftover bytes mean the flags or counts do not describe the data, even if each read
    // succeeded.
    if (in.Remaining() != 0)
        in.Fail();
    return model;
}

} // namespace VelkorEngine
