// The model file reader: versions, index widths and the checks that keep a
// damaged file from reaching the buffers.
#include "engine/models/ModelFile.h"

#include "engine/core/Errors.h"
#include "engine/files/FileBinary.h"
#include "tools/models/ModelWriter.h"

#include <gtest/gtest.h>

#include <functional>

using namespace VelkorEngine;
namespace mw = tools::models;

namespace {

// The path passed to ReadModelFile is the one that the expected format and version messages quote,
// not the shorter name given to the memory file.
ModelFileContents Read(const std::string& bytes)
{
    auto file = FileBinary::FromMemory(L"m.vem", bytes.data(), bytes.size());
    return ReadModelFile(*file, "models\\m.vem");
}

// Catches FileError only, so an exception of another type escapes and fails the test. The
// placeholder text keeps an accepted file apart from a refused one.
std::wstring ErrorOf(const std::string& bytes)
{
    try {
        Read(bytes);
    } catch (const FileError& error) {
        return error.message;
    }
    return L"(no error)";
}

const std::wstring kFormat = L"Incorrect 'models\\m.vem' file format";

TEST(ModelFile, SkeletalVersionsDifferInThePivot)
{
    for (uint32_t version : {201u, 202u, 203u}) {
        SCOPED_TRACE(version);
        mw::ModelRecord record = mw::MakeSkinnedQuad(2, 3, 2);
        record.version = version;
        record.bones[1].pivot[0] = 7.0f;
        record.bones[1].name = "hand";
        const ModelFileContents model = Read(mw::EncodeModel(record));
        ASSERT_EQ(model.bones.size(), 2u);
        EXPECT_EQ(model.bones[1].name, "hand");
        // Version 201 has no pivot to read, so the bone keeps zero there, while 202 and 203 return
        // the 7 written above.
        EXPECT_FLOAT_EQ(model.bones[1].pivot[0], version > 201 ? 7.0f : 0.0f);
        // One keyframe for each bone in each frame: 2 bones * 3 frames = 6.
        EXPECT_EQ(model.keyframes.size(), 6u);
        EXPECT_EQ(model.skinVertices.size(), 4u);
        EXPECT_EQ(model.skinVertices[0].influenceCount, 2u);
        EXPECT_EQ(model.frameCount, 3u);
    }
}

TEST(ModelFile, IndexWidthFollowsTheCount)
{
    // The two counts lie on either side of the switch: 65535 indices still take two bytes each,
    // and 65536 take four.
    for (uint32_t count : {65535u, 65536u}) {
        mw::ModelRecord record = mw::MakeQuad(0, 0, 1, 1);
        record.indices.assign(count, 0);
        // The last index is 3, the highest that four vertices allow. Reading with the wrong width
        // would lose it or fail.
        record.indices.back() = 3;
        const std::string bytes = mw::EncodeModel(record);
        const ModelFileContents model = Read(bytes);
        ASSERT_EQ(model.indices.size(), count);
        EXPECT_EQ(model.indices.back(), 3u);
        // The fixed parts are 17 + 8 bytes, four vertices of 32 bytes and a 24 byte box, 177 in
        // all. That gives 131070 + 177 = 131247 bytes for the first count and 262144 + 177 =
        // 262321 for the second.
        EXPECT_EQ(bytes.size(), 17u + 8u + count * (count > 65535 ? 4u : 2u) + 4u * 32u + 24u);
    }
}

TEST(ModelFile, DamagedFilesAreRefused)
{
    const std::wstring version = L"Incorrect 'models\\m.vem' format version, current is 203";
    const struct {
        const char* name;
        // Builds the bytes when the case runs, so a failure while encoding is reported under the
        // name of that case.
        std::function<std::string()> make;
        std::wstring message;
    } cases[] = {
        {"size one byte off", [] { auto r = mw::MakeQuad(0, 0, 1, 1); auto b = mw::EncodeModel(r);
                                   // The record is encoded twice: the first pass gives the true
                                   // length, and the second stores that length plus one.
                                   r.sizeField = int64_t(b.size()) + 1; return mw::EncodeModel(r); }, kFormat},
        {"wrong magic", [] { auto b = mw::EncodeModel(mw::MakeQuad(0, 0, 1, 1)); b[4] = 'X'; return b; }, kFormat},
        {"version 200", [] { auto r = mw::MakeQuad(0, 0, 1, 1); r.version = 200; return mw::EncodeModel(r); }, version},
        {"version 204", [] { auto r = mw::MakeQuad(0, 0, 1, 1); r.version = 204; return mw::EncodeModel(r); }, version},
        {"index past the vertices", [] { auto r = mw::MakeQuad(0, 0, 1, 1); r.indices[2] = 4;
                                         // Index 4 is the first one past the quad's four vertices,
                                         // so this checks the exact edge of the range.
                                         return mw::EncodeModel(r); }, kFormat},
        {"bone past the bones", [] { auto r = mw::MakeSkinnedQuad(2, 1, 1); r.skinned[3].influences[0].bone = 2;
                                     // With two bones the valid indices are 0 and 1, so 2 is the
                                     // first bad one.
                                     return mw::EncodeModel(r); }, kFormat},
        {"five influences", [] { auto r = mw::MakeSkinnedQuad(5, 1, 4);
                                 // Repeats a valid influence, so the bone index is fine and only
                                 // the number of influences, five instead of at most four, is
                                 // wrong.
                                 r.skinned[0].influences.push_back(r.skinned[0].influences[0]);
                                 return mw::EncodeModel(r); }, kFormat},
        {"animated without frames", [] { auto r = mw::MakeAnimatedQuad(1, 1); r.frameCount = 0;
                                         // The boxes are removed along with the frames, so the
                                         // file holds no surplus bytes and the frame count of zero
                                         // is the only fault.
                                         r.boxes.clear(); return mw::EncodeModel(r); }, kFormat},
        {"skeletal without frames", [] { auto r = mw::MakeSkinnedQuad(1, 1, 1); r.frameCount = 0;
                                         r.keyframes.clear(); return mw::EncodeModel(r); }, kFormat},
        {"vertex count beyond the bytes", [] { auto r = mw::MakeQuad(0, 0, 1, 1); r.vertexCount = 0x40000000;
                                               // 0x40000000 vertices of 32 bytes come to 2^35
                                               // bytes, which wraps to 0 in 32 bits. The check must
                                               // not rely on a 32-bit product, or this count would
                                               // seem to fit.
                                               return mw::EncodeModel(r); }, kFormat},
        {"frame count beyond the bytes", [] { auto r = mw::MakeAnimatedQuad(2, 1); r.frameCount = 0x7FFFFFFF;
                                              return mw::EncodeModel(r); }, kFormat},
        {"bytes after the box", [] { auto r = mw::MakeQuad(0, 0, 1, 1); r.boxes.push_back({});
                                     // The extra box follows the one that the format expects.
                                     // Everything before it is valid, so the reader has to notice
                                     // the leftover bytes.
                                     return mw::EncodeModel(r); }, kFormat},
        {"header only", [] { return mw::EncodeModel(mw::MakeQuad(0, 0, 1, 1)).substr(0, 12); }, kFormat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ErrorOf(c.make()), c.message);
    }
}

TEST(ModelFile, ScaleAndBoxesAreRead)
{
    mw::ModelRecord record = mw::MakeAnimatedQuad(3, 12.0f);
    record.flags |= mw::kFileScale;
    record.scaleX = 2.0f;
    record.scaleY = 0.5f;
    const ModelFileContents model = Read(mw::EncodeModel(record));
    EXPECT_TRUE(model.hasScale);
    EXPECT_FLOAT_EQ(model.scaleX, 2.0f);
    EXPECT_FLOAT_EQ(model.scaleY, 0.5f);
    EXPECT_FLOAT_EQ(model.speed, 12.0f);
    ASSERT_EQ(model.boxes.size(), 3u);
    // The third box starts at x = 2, which shows that the boxes are kept in frame order.
    EXPECT_FLOAT_EQ(model.boxes[2].min.x, 2.0f);
    // Vertices are stored for every frame: 3 frames * 4 vertices * 8 values = 96.
    EXPECT_EQ(model.vertexData.size(), 3u * 4u * 8u);
}

} // namespace
