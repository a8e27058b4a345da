/*
 * Checks how material descriptors are read from files, built in code, turned into texture names
 * and cache keys, and mapped from animation frames to atlas cells or texture slots. The file tests
 * encode a record with the material writer, store it in a temporary folder and read it back
 * through the published file manager. Damaged variants start from one good encoding, so each shows
 * a single fault. The remaining tests need no files and work on descriptors and layers in memory.
 */
#include "engine/materials/ShaderDescriptor.h"

#include "engine/core/Errors.h"
#include "engine/core/Paths.h"
#include "engine/core/Published.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"
#include "support/TempFolder.h"
#include "tools/materials/MaterialWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace VelkorEngine;
using tools::materials::LayerRecord;
using tools::materials::MaterialRecord;

namespace {

class MaterialFiles : public ::testing::Test {
protected:
    MaterialFiles()
    {
        files.Make(FromOsPath(folder.Path()), false);
    }

    // Takes a path with forward slashes below the temporary folder. The descriptors name the same
    // file with backslashes, as in data\\empty.srf for data/empty.srf.
    void Put(const std::string& osName, const std::string& bytes) { folder.Write(osName, bytes); }

    // Declared before files, so the folder exists when the constructor passes its path on and is
    // destroyed only after the file manager.
    testsupport::TempFolder folder;
    Published<FileManager> files;
};

MaterialRecord TwoLayers()
{
    MaterialRecord m;
    m.filtering = false;
    m.alphaBlend = true;
    m.blendSource = 4;
    m.blendDestination = 5;
    LayerRecord stone;
    stone.textureName = "stone";
    stone.wrap = 1;
    stone.mipMaps = true;
    // The values are positional: 2 is read back as the kind, 12 as the frame count and 24 as the
    // frames per second. The name contains a folder, unlike the bare name of the layer above.
    LayerRecord fire{false, 2, 1, 1, 12, 24.0f, 0, "data\\common\\fire00"};
    m.layers = {stone, fire};
    return m;
}

TEST_F(MaterialFiles, ReadsFieldsAndResolvesBareNamesBesideTheMaterial)
{
    Put("data/scenes/a/wall.srf", tools::materials::EncodeMaterial(TwoLayers()));
    ShaderDescriptor d("data\\scenes\\a\\wall.srf");
    EXPECT_FALSE(d.filtering);
    EXPECT_TRUE(d.alphaBlend);
    EXPECT_EQ(d.blendSource, 4u);
    EXPECT_EQ(d.blendDestination, 5u);
    ASSERT_EQ(d.layers.size(), 2u);
    // A bare name gets the folder of the material file put in front, while the name with a folder
    // in the second layer stays as it was written.
    EXPECT_EQ(d.layers[0].textureName, "data\\scenes\\a\\stone");
    EXPECT_TRUE(d.layers[0].mipMaps);
    EXPECT_EQ(d.layers[0].wrap, 1u);
    EXPECT_EQ(d.layers[1].textureName, "data\\common\\fire00");
    EXPECT_EQ(d.layers[1].kind, 2u);
    EXPECT_EQ(d.layers[1].frameCount, 12);
    EXPECT_EQ(d.layers[1].framesPerSecond, 24.0f);

    Put("data/empty.srf", tools::materials::EncodeMaterial(MaterialRecord{}));
    ShaderDescriptor empty("data\\empty.srf");
    EXPECT_TRUE(empty.layers.empty());
    EXPECT_TRUE(empty.filtering);
}

TEST_F(MaterialFiles, BrokenFilesRaiseErrorWithTheFileMessage)
{
    const std::string good = tools::materials::EncodeMaterial(TwoLayers());
    // Overwrites bytes in place and keeps the length, so the stored size still matches and the
    // reader gets as far as the patched field.
    auto patched = [&](size_t offset, const std::string& bytes) {
        std::string s = good;
        s.replace(offset, bytes.size(), bytes);
        return s;
    };
    // The file starts with its own size, low byte first. Changing that byte makes it disagree with
    // the real length.
    std::string bigSize = good;
    bigSize[0] = char(bigSize[0] + 1);
    const std::string v301 = tools::materials::EncodeMaterial(TwoLayers(), 301);
    // The four bytes read as 0x0FFFFFFF, a count of 268435455 layers, far more than the file can
    // hold. It has to be refused as a format error.
    const std::string hugeCount = patched(23, std::string("\xff\xff\xff\x0f", 4));

    struct Case {
        const char* file;
        std::string bytes;
        std::wstring message;
    } cases[] = {
        {"size.srf", bigSize, L"Incorrect 'data\\size.srf' file format"},
        {"magic.srf", patched(4, "VESRX"), L"Incorrect 'data\\magic.srf' file format"},
        {"version.srf", v301, L"Incorrect 'data\\version.srf' format version, current is 302"},
        {"count.srf", hugeCount, L"Incorrect 'data\\count.srf' file format"},
        {"tiny.srf", good.substr(0, 6), L"Failed to read 1 bytes from '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Put(std::string("data/") + c.file, c.bytes);
        try {
            ShaderDescriptor d(std::string("data\\") + c.file);
            ADD_FAILURE() << "no error";
        } catch (const FileError&) {
            // This handler stands before the one for Error so that a FileError fails the case even
            // where it would also match the more general type.
            ADD_FAILURE() << "raised as FileError instead of Error";
        } catch (const Error& e) {
            // Only the start is compared, because the message for tiny.srf goes on with a file
            // name after the quote.
            EXPECT_EQ(e.message.substr(0, c.message.size()), c.message);
        }
    }
    // A stored size that matches but a name running past the end: the
    // file's read error, not a read outside the bytes.
    std::string cut = good.substr(0, good.size() - 3);
    // The shortened length is written back into the size field. Otherwise the size check would
    // refuse the file before the name is read.
    const uint32_t size = uint32_t(cut.size());
    std::memcpy(cut.data(), &size, 4);
    Put("data/cut.srf", cut);
    EXPECT_THROW(ShaderDescriptor("data\\cut.srf"), Error);
    EXPECT_THROW(ShaderDescriptor("data\\missing.srf"), Error);
}

TEST(ShaderDescriptor, FrameFileNamesPrintTheFrameOverTheNameEnd)
{
    ShaderDescriptor d;
    d.AddAnimatedTexture("fire00", 200, 10.0f, false, false);
    d.AddAnimatedTexture("smoke0", 12, 10.0f, false, false);
    d.AddAnimatedTexture("a", 20, 10.0f, false, false);
    d.AddTexture("wall07", false, true);
    // clang-format off
    struct Case {
        // The frame number replaces as many characters as it needs at the end of the name: 12
        // turns fire00 into fire12, and 123 turns it into fir123. A name too short for the digits,
        // such as "a" with frame 12, stays unchanged, as does a texture that isn't animated. A
        // layer index past the end gives an empty name.
        uint32_t layer, frame;
        const char* name;
    } cases[] = {{0, 0, "fire00"}, {0, 7, "fire07"}, {0, 12, "fire12"}, {0, 123, "fir123"}, {1, 10, "smok10"},
                 {2, 12, "a"},     {3, 5, "wall07"},  {9, 0, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(d.GetTextureName(c.layer, c.frame), c.name) << c.layer << "/" << c.frame;

    EXPECT_EQ(d.layers[3].wrap, 0u); // clamped
    EXPECT_EQ(d.layers[0].wrap, 1u);
    // Copied before the layers are cleared, to show that the copy holds its own four layers.
    ShaderDescriptor copy(d);
    d.ClearLayers();
    EXPECT_TRUE(d.layers.empty());
    EXPECT_EQ(copy.layers.size(), 4u);
}

TEST(ShaderDescriptor, KeysTellLayerListsApart)
{
    // Builds a key from frame counts and names. Plain joining of count and name would give 1x12y
    // for both lists in the first comparison, so the key has to keep the fields apart.
    auto key = [](std::initializer_list<std::pair<uint16_t, const char*>> layers, bool blend = false) {
        ShaderDescriptor d;
        d.alphaBlend = blend;
        for (const auto& [frames, name] : layers)
            d.AddAnimatedTexture(name, frames, 5.0f, false, false);
        return d.GetKey();
    };
    // clang-format on
    EXPECT_NE(key({{1, "x1"}, {2, "y"}}), key({{1, "x"}, {12, "y"}}));
    EXPECT_NE(key({{1, "a"}, {1, "b"}}), key({{1, "b"}, {1, "a"}}));
    // Blending differs here but the keys must be equal, since the key covers the layers and not
    // the blend state.
    EXPECT_EQ(key({{3, "a"}, {1, "b"}}), key({{3, "a"}, {1, "b"}}, true));
    EXPECT_EQ(key({}), "");
}

TEST(ShaderDescriptor, LayerFramesSelectAtlasCellsAndClampTextureIndices)
{
    ShaderLayer grid;
    grid.kind = LayerGridAtlas;
    grid.columns = 4;
    grid.rows = 2;
    grid.frameCount = 8;
    // Frame 5 of a 4 by 2 grid is column 1, row 1. Each cell is inset by 0.0005 of its size on
    // every side, so the scale is 0.999 of a cell (0.25 * 0.999 = 0.24975) and offsetU is 1.0005 *
    // 0.25 = 0.250125. Row 1 is the bottom row and starts at v = 0, so only the inset is left in
    // offsetV.
    LayerFrame f = SelectLayerFrame(grid, 5, 8);
    EXPECT_TRUE(f.atlas);
    EXPECT_EQ(f.textureIndex, 0u);
    EXPECT_NEAR(f.scaleU, 0.24975f, 1e-6f);
    EXPECT_NEAR(f.scaleV, 0.4995f, 1e-6f);
    EXPECT_NEAR(f.offsetU, 0.250125f, 1e-6f);
    EXPECT_NEAR(f.offsetV, 0.00025f, 1e-6f);
    // Past the last cell: the last cell, not a row below the texture.
    f = SelectLayerFrame(grid, 11, 12);
    // Frame 11 is held at 7, the last cell, which is column 3 of row 1.
    EXPECT_NEAR(f.offsetU, 3.0005f * 0.25f, 1e-6f);
    EXPECT_NEAR(f.offsetV, 0.00025f, 1e-6f);

    struct Case {
        uint32_t kind, columns, rows;
        uint16_t frames;
        uint32_t frame;
        // The index has to stay below the slot count: frame 9 of five files gives index 4. A layer
        // without frames still reports one slot, so index 0 stays valid.
        uint32_t slots, index;
    } cases[] = {
        {LayerGridAtlas, 4, 1, 4, 3, 1, 0},  // one row: one texture
        {LayerFrameFiles, 1, 1, 0, 0, 1, 0}, // no frames: still one slot
        {LayerFrameFiles, 1, 1, 5, 3, 5, 3},
        {LayerFrameFiles, 1, 1, 5, 9, 5, 4},
        {LayerSingleTexture, 1, 1, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        ShaderLayer layer;
        layer.kind = c.kind;
        layer.columns = c.columns;
        layer.rows = c.rows;
        layer.frameCount = c.frames;
        EXPECT_EQ(layer.TextureSlotCount(), c.slots);
        const LayerFrame lf = SelectLayerFrame(layer, c.frame, layer.AnimationFrameCount());
        EXPECT_FALSE(lf.atlas);
        EXPECT_EQ(lf.textureIndex, c.index);
    }
}

} // namespace
