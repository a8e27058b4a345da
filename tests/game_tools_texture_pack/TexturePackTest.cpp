/*
 * Checks how texture packs are read, from encoded bytes through to the layers, frames, masks and
 * shader that a pack offers its callers. Each reading test builds a pack record, encodes it,
 * stores the bytes in a temporary data folder and opens them by path through the published file
 * manager. Expected values come from the same record, so a disagreement between writer and reader
 * shows up as a failed field. The message log is shared state: tests look at its newest entry or
 * expect it to be empty, so setup leaves it cleared.
 */
#include "game_tools/texture_pack/TexturePack.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Paths.h"
#include "engine/core/Published.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderManager.h"
#include "support/PublishedValue.h"
#include "support/TempFolder.h"
#include "tools/materials/MaterialWriter.h"
#include "tools/texture_pack/TexturePackWriter.h"

#include <gtest/gtest.h>

#include <memory>

using namespace VelkorEngine;
using GameTools::TexturePack;
using GameTools::TexturePackFrame;
namespace tp = tools::texture_pack;

namespace {

class TexturePacks : public ::testing::Test {
protected:
    TexturePacks() : log(L"Test", L"", false, false, L"")
    {
        files.Make(FromOsPath(folder.Path()), false);
        // Drops whatever was logged while the file manager was set up, so that a test expecting an
        // empty log sees only the messages of its own packs.
        log.ClearNewMessages();
    }
    ~TexturePacks() override { log.ClearNewMessages(); }

    // Names use forward slashes and are relative to the temporary folder, while the packs are
    // opened with backslashes. Both must lead to the same file.
    void Put(const std::string& name, const std::string& bytes) { folder.Write(name, bytes); }

    std::wstring LastLog() const { return log.newMessages.empty() ? L"" : log.newMessages.back()->text; }

    // The order of these members matters. The folder must exist before the constructor hands its
    // path to the file manager, and destruction runs in reverse, so the manager goes first, then
    // the log, then the folder.
    testsupport::TempFolder folder;
    testsupport::PublishedValue<MessageManager> log;
    Published<FileManager> files;
};

// Two layers, "walk" with a plain frame and a rotated masked frame, and
// "idle" with one frame.
tp::PackRecord SamplePack()
{
    // The mask is 4 x 2, which is 8 bits, so a single byte holds it.
    tp::FrameRecord plain{3, 0.0f, 0.0f, 0.5f, 0.25f, false, 0.0f, 0.0f, 4, 2, {0xA5}};
    tp::FrameRecord rotated{4, 0.5f, 0.0f, 1.0f, 0.5f, true, 7.0f, -2.0f, 10, 30, {}};
    // The mask is given in its stored size, 10 wide and 30 high, although the frame is rotated.
    // Its one set bit is number 0 * 10 + 9 = 9.
    rotated.mask = tp::BuildMask(10, 30, [](uint32_t x, uint32_t y) { return x == 9 && y == 0; });
    // The texture index of -1 checks that the sign survives the file, and the 0 x 0 size that a
    // frame may go without a mask.
    tp::FrameRecord idle{-1, 0.0f, 0.5f, 0.25f, 1.0f, false, 1.5f, 2.5f, 0, 0, {}};
    return tp::PackRecord{{{"walk", 12.0f, {plain, rotated}}, {"idle", 5.0f, {idle}}}};
}

TEST_F(TexturePacks, ReadsEveryVersionWithItsFields)
{
    struct Case {
        uint32_t version;
        bool hasMasks;
        bool hasRotation;
    };
    // Below 101 reads like 101, above 103 like 103.
    // clang-format off
    const Case cases[] = {{100, false, false}, {101, false, false}, {102, true, false},
                          {103, true, true},   {104, true, true}};
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // The writer is only asked for versions 101 to 103. For 100 and 104 the nearest layout is
        // encoded and the version number is changed afterwards.
        std::string bytes = tp::EncodeTexturePack(SamplePack(), c.version < 101   ? 101
                                                                : c.version > 103 ? 103
                                                                                  : c.version);
        // The version follows the 4-byte size word and the 5-byte magic, so its low byte is at 9.
        // Setting that byte is enough while versions stay below 256.
        bytes[9] = char(c.version & 0xFF);
        Put("data/packs/hero.pak", bytes);
        TexturePack pack("data\\packs\\hero.pak", true);
        EXPECT_EQ(pack.GetPath(), "data\\packs\\hero.pak");
        ASSERT_EQ(pack.layers.size(), 2u);
        // "walk" is written first, yet "idle" comes first here: layers are held in name order, not
        // file order. The answer for an unknown layer depends on this.
        EXPECT_EQ(pack.layers.begin()->first, "idle");

        const GameTools::TexturePackLayer* walk = pack.GetLayer("walk");
        ASSERT_EQ(walk->frames.size(), 2u);
        // The playing speed arrives with version 102, as the masks do. A version 101 pack leaves
        // it at 0 even though the record says 12.
        EXPECT_EQ(walk->framesPerSecond, c.hasMasks ? 12.0f : 0.0f);
        const TexturePackFrame& plain = *walk->frames[0];
        EXPECT_EQ(plain.textureIndex, 3);
        EXPECT_EQ(plain.ub, 0.5f);
        EXPECT_EQ(plain.vb, 0.25f);
        const TexturePackFrame& turned = *walk->frames[1];
        EXPECT_EQ(turned.rotated, c.hasRotation);
        EXPECT_EQ(turned.offsetX, 7.0f);
        EXPECT_EQ(turned.offsetY, -2.0f);
        EXPECT_EQ(pack.GetLayer("idle")->frames[0]->textureIndex, -1);
        if (c.hasMasks) {
            EXPECT_EQ(plain.maskWidth, 4u);
            EXPECT_EQ(plain.maskHeight, 2u);
            EXPECT_EQ(plain.mask, std::vector<uint8_t>{0xA5});
            // Stored 10 x 30 and turned: held as shown.
            EXPECT_EQ(turned.maskWidth, c.hasRotation ? 30u : 10u);
            EXPECT_EQ(turned.maskHeight, c.hasRotation ? 10u : 30u);
            // 10 x 30 is 300 bits, or 37.5 bytes, rounded up to 38. Turning the frame swaps its
            // width and height but leaves the byte count alone.
            EXPECT_EQ(turned.mask.size(), 38u);
        } else {
            EXPECT_EQ(plain.maskWidth, 0u);
            EXPECT_TRUE(plain.mask.empty());
            EXPECT_TRUE(turned.mask.empty());
            // A frame without a mask counts as hit at any point, however far outside.
            EXPECT_TRUE(plain.IsMaskHit(123, 456));
        }
        EXPECT_EQ(pack.GetFrameCount("walk"), 2u);
        EXPECT_TRUE(log.newMessages.empty()) << WideToUtf8(log.newMessages.empty() ? L"" : log.newMessages[0]->text);
    }
}

TEST_F(TexturePacks, MaskBitsAreReadRowAfterRowAndClamped)
{
    TexturePackFrame frame;
    frame.maskWidth = 4;
    frame.maskHeight = 2;
    frame.mask = {0xA5}; // row 0: 1 0 1 0, row 1: 0 1 0 1
    // clang-format off
    const struct {
        uint32_t x, y;
        bool hit;
    } cases[] = {{0, 0, true}, {1, 0, false}, {2, 0, true}, {0, 1, false}, {3, 1, true},
                 // Clamped into the mask: (9, 0) is (3, 0), (0, 9) is (0, 1).
                 {9, 0, false}, {0, 9, false}, {9, 9, true}};
    // For (9, 9) the clamped point is (3, 1), bit 1 * 4 + 3 = 7, which is set. The byte 0xA5 reads
    // the same from either end, so these cases do not settle the bit order within a byte.
    for (const auto& c : cases)
        EXPECT_EQ(frame.IsMaskHit(c.x, c.y), c.hit) << c.x << "," << c.y;

    // A mask shorter than its size: bits beyond the bytes are not hit.
    frame.maskWidth = 100;
    frame.maskHeight = 100;
    // Point (99, 99) is bit 9999, which would lie in byte 1249, but the mask holds one byte. The
    // lookup has to answer false instead of reading past the vector.
    EXPECT_FALSE(frame.IsMaskHit(99, 99));
    EXPECT_TRUE(frame.IsMaskHit(0, 0));
}

TEST_F(TexturePacks, BrokenPacksRaiseErrorWithTheFileMessage)
{
    const std::string path = "data\\bad.pak";
    const std::string good = tp::EncodeTexturePack(SamplePack(), 103);
    tp::PackRecord twice = SamplePack();
    twice.layers[1].name = "walk";
    std::string hugeFrames = tp::EncodeTexturePack(tp::PackRecord{{{"a", 1.0f, {tp::FrameRecord{}}}}}, 103);
    // The offset skips the 13-byte header, the 4-byte layer count, 3 bytes for the name "a" and
    // the 4-byte speed, and so lands on the frame count at 24. The count becomes 0x7FFFFFFF.
    hugeFrames.replace(13 + 4 + 3 + 4, 4, "\xFF\xFF\xFF\x7F");
    std::string hugeMask = tp::EncodeTexturePack(tp::PackRecord{{{"a", 1.0f, {tp::FrameRecord{}}}}}, 103);
    // The explicit length of 4 is needed because the literal starts with zero bytes. Without it
    // the text would end at once and the four bytes would be removed instead of replaced.
    hugeMask.replace(hugeMask.size() - 4, 4, "\x00\x00\x00\x10", 4);
    std::string wrongMagic = good;
    wrongMagic[4] = 'X';
    // A long name cut short: more than the smallest layer, less than the name.
    std::string truncated =
        tp::EncodeTexturePack(tp::PackRecord{{{std::string(200, 'x'), 1.0f, {tp::FrameRecord{}}}}}, 103);
    // Keeps the header, the layer count, one byte in front of the name and 100 of its 200
    // characters, 118 bytes in all.
    truncated.resize(13 + 4 + 1 + 100);
    const uint32_t cut = uint32_t(truncated.size());
    // Writes the new length into the size word, lowest byte first. Otherwise the pack would be
    // refused for its size, as in the "size word" case, and the cut name would not be reached.
    for (int i = 0; i < 4; ++i)
        truncated[size_t(i)] = char((cut >> (8 * i)) & 0xFF);

    const std::wstring format = L"Incorrect 'data\\bad.pak' file format";
    const struct {
        const char* what;
        std::string bytes;
        std::wstring message;
    } cases[] = {
        {"no layers", tp::EncodeTexturePack(tp::PackRecord{}, 103), L"TexturePack ('data\\bad.pak'): No textures in pack"},
        {"duplicate", tp::EncodeTexturePack(twice, 103), L"TexturePack ('data\\bad.pak '): Layer 'walk' is dublicated"},
        {"frame count past the end", hugeFrames, format},
        {"mask past the end", hugeMask, format},
        {"wrong magic", wrongMagic, format},
        {"size word", good + "x", format},
        {"truncated", truncated, L"Failed to read 201 bytes from '"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put("data/bad.pak", c.bytes);
        try {
            TexturePack pack(path, true);
            ADD_FAILURE() << "no error";
        } catch (const FileError&) {
            // This handler has to stay ahead of the one for Error, so that a FileError which is
            // also an Error is reported as the wrong type.
            ADD_FAILURE() << "raised as FileError";
        } catch (const Error& error) {
            // Only the start of the message is compared, so an expected text may stop before the
            // part that varies, as the "truncated" one does at the opening quote.
            EXPECT_EQ(error.message.substr(0, c.message.size()), c.message);
        }
    }
    try {
        TexturePack pack("data\\missing.pak", true);
        ADD_FAILURE() << "no error";
    } catch (const Error& error) {
        EXPECT_NE(error.message.find(L"Failed to open"), std::wstring::npos);
    }
}

TEST_F(TexturePacks, LayersWithoutFramesAreRead)
{
    // Only a pack without layers is malformed: empty layers are read as they
    // stand, even when the file holds no frame at all.
    tp::PackRecord mixed = SamplePack();
    mixed.layers[1].frames.clear();
    const tp::PackRecord allEmpty{{{"a", 1.0f, {}}, {"b", 2.0f, {}}, {"c", 3.0f, {}}}};
    for (uint32_t version : {101u, 102u, 103u}) {
        SCOPED_TRACE(version);
        Put("data/mixed.pak", tp::EncodeTexturePack(mixed, version));
        TexturePack one("data\\mixed.pak", true);
        EXPECT_EQ(one.GetFrameCount("idle"), 0u);
        EXPECT_EQ(one.GetFrameCount("walk"), 2u);
        EXPECT_EQ(one.GetLayer("walk")->frames[1]->offsetX, 7.0f); // what follows is read in step

        Put("data/empty.pak", tp::EncodeTexturePack(allEmpty, version));
        TexturePack none("data\\empty.pak", true);
        ASSERT_EQ(none.layers.size(), 3u);
        for (const char* name : {"a", "b", "c"})
            EXPECT_EQ(none.GetFrameCount(name), 0u) << name;
    }
    // Asking for an unknown layer writes to the log, so an empty log also shows that the empty
    // layers were found by their own names.
    EXPECT_TRUE(log.newMessages.empty());
}

TEST_F(TexturePacks, UnknownLayerIsLoggedAndAnsweredWithTheFirstByName)
{
    tp::PackRecord pack{{{"b", 0.0f, {tp::FrameRecord{}, tp::FrameRecord{}}}, {"a", 0.0f, {tp::FrameRecord{}}}}};
    Put("data/ab.pak", tp::EncodeTexturePack(pack, 102));
    TexturePack ab("data\\ab.pak", true);
    // The file lists "b" before "a", so this tells the first layer by name from the first one
    // stored.
    EXPECT_EQ(ab.GetLayer("c"), ab.layers.at("a").get());
    EXPECT_EQ(LastLog(), L"\nTexture pack 'data\\ab.pak' is not contain 'c' layer!");
    log.ClearNewMessages();
    // Names are case sensitive. "B" is unknown and gets the single frame of "a", whereas "b" has
    // two.
    EXPECT_EQ(ab.GetFrameCount("B"), 1u);
    EXPECT_EQ(LastLog(), L"\nTexture pack 'data\\ab.pak' is not contain 'B' layer!");
    EXPECT_EQ(ab.GetFrameCount("b"), 2u);
}

TEST_F(TexturePacks, TakesItsShaderFromTheMaterialBesideItAndFallsBackToDefault)
{
    // Declared outside the inner block so that it outlives the packs in it. Their shaders must be
    // released before the count at the end is taken.
    testsupport::PublishedValue<ShaderManager> shaders;
    tools::materials::MaterialRecord material;
    tools::materials::LayerRecord atlas;
    atlas.textureName = "atlas";
    material.layers.push_back(atlas);
    Put("data/packs/hero.srf", tools::materials::EncodeMaterial(material));
    Put("data/packs/hero.pak", tp::EncodeTexturePack(SamplePack(), 103));
    {
        TexturePack pack("data\\packs\\hero.pak", true);
        ASSERT_NE(pack.GetShader(), nullptr);
        ASSERT_EQ(pack.GetShader()->layers.size(), 1u);
        // The texture name in the material is taken relative to the material's own folder.
        EXPECT_EQ(pack.GetShader()->layers[0].textureName, "data\\packs\\atlas");

        // A pack can also be made from a shader alone, without a file. It gets a shader object of
        // its own and a layer named "default" whose one frame covers the whole texture.
        TexturePack fallback(pack.GetShader());
        EXPECT_EQ(fallback.GetPath(), "default");
        ASSERT_NE(fallback.GetShader(), nullptr);
        EXPECT_NE(fallback.GetShader(), pack.GetShader());
        EXPECT_EQ(fallback.GetShader()->layers.size(), 1u);
        log.ClearNewMessages();
        const GameTools::TexturePackLayer* layer = fallback.GetLayer("walk");
        EXPECT_EQ(LastLog(), L"\nTexture pack 'default' is not contain 'walk' layer!");
        ASSERT_EQ(layer, fallback.GetLayer("default"));
        EXPECT_EQ(layer->framesPerSecond, 0.0f);
        ASSERT_EQ(layer->frames.size(), 1u);
        const TexturePackFrame& frame = *layer->frames[0];
        EXPECT_EQ(frame.textureIndex, 0);
        EXPECT_EQ(frame.ua, 0.0f);
        EXPECT_EQ(frame.va, 0.0f);
        EXPECT_EQ(frame.ub, 1.0f);
        EXPECT_EQ(frame.vb, 1.0f);
        EXPECT_FALSE(frame.rotated);
        EXPECT_TRUE(frame.mask.empty());
    }
    // Both shaders went back to the manager (a broken pack's too).
    Put("data/packs/broken.srf", tools::materials::EncodeMaterial(material));
    Put("data/packs/broken.pak", "nonsense");
    // The material beside this pack is valid, so the throwing constructor must not leave a shader
    // behind. The count below would show it.
    EXPECT_THROW(TexturePack("data\\packs\\broken.pak", true), Error);
    EXPECT_EQ(shaders.GetShaderCount(), 0u);
}

TEST_F(TexturePacks, DescriptionTextBuildsThePackTheReaderSees)
{
    // After the texture index and four coordinates, a frame line gives the rotated flag, two
    // offsets and, if there is a mask, its width, height and bits. The second frame leaves the
    // mask out.
    const tp::PackRecord described = tp::ParsePackDescription(
        "# hero\n"
        "layer walk 8\n"
        "frame 2 0 0 0.5 0.5 1 3 4 3 2 100011\n"
        "frame 3 0.5 0 1 0.5 0 0 0\n");
    Put("data/described.pak", tp::EncodeTexturePack(described));
    TexturePack pack("data\\described.pak", true);
    const GameTools::TexturePackLayer* walk = pack.GetLayer("walk");
    ASSERT_EQ(walk->frames.size(), 2u);
    EXPECT_EQ(walk->framesPerSecond, 8.0f);
    const TexturePackFrame& first = *walk->frames[0];
    EXPECT_TRUE(first.rotated);
    EXPECT_EQ(first.offsetY, 4.0f);
    // Stored 3 x 2, shown 2 x 3; the bits stay as stored.
    EXPECT_EQ(first.maskWidth, 2u);
    EXPECT_EQ(first.maskHeight, 3u);
    // Bits fill a byte from the lowest up: 100011 sets bits 0, 4 and 5, and 1 + 16 + 32 = 49 =
    // 0x31.
    EXPECT_EQ(first.mask, std::vector<uint8_t>{0x31});
    EXPECT_TRUE(walk->frames[1]->mask.empty());

    // In turn: a frame before any layer, a 2 x 2 mask with three bits instead of four, and an
    // unknown word.
    for (const char* bad : {"frame 1 0 0 1 1 0 0 0\n", "layer a 1\nframe 1 0 0 1 1 0 0 0 2 2 101\n", "sprite x\n"})
        EXPECT_THROW(tp::ParsePackDescription(bad), std::invalid_argument) << bad;
}

} // namespace
