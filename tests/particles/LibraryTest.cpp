// The library object, its streams and run-time support.
#include "EmberTestSupport.h"

#include "particles/library/Runtime.h"
#include "particles/library/Streams.h"
#include "tools/ember/SampleEffects.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

using namespace EmberParticles;
using particletest::LibraryFixture;

namespace {

// Checks the particle library through its public calls and its helper classes alone. The library
// tests go through creation, device buffers and loading from disk, and compare exact error texts,
// so a reworded message fails here. The stream tests fix how a memory block behaves at its edges,
// then put the archive reader and writer on top of it. The run-time tests cover random numbers and
// the record pool. Each test builds its own objects, but the seeded random source is shared by the
// whole process.
TEST(EmberLibrary, VersionIsChecked)
{
    try {
        // The version is packed a byte to each part: 0x10110 is 1.1.16 and is refused, 0x1010F is
        // 1.1.15 and matches. The delete only matters if no exception comes, so that a failing
        // test doesn't leak.
        delete NewParticleLibrary(0x10110, 0);
        FAIL();
    } catch (const CEmberException& error) {
        EXPECT_EQ(error.GetMessage(), "Incompatible Ember.dll and SDK version (DLL = 1.1.16, SDK = 1.1.15)");
    }
    std::unique_ptr<IEmberParticleLibrary> library(NewParticleLibrary(0x1010F, 0));
    EXPECT_EQ(library->GetBatchSize(), 512u);
}

TEST(EmberLibrary, InitMakesTheSharedBuffer)
{
    // The short layout takes 24 bytes a vertex instead of 28, so the staging memory for 2048
    // vertices drops from 57344 to 49152 bytes.
    for (uint32_t flags : {0u, static_cast<uint32_t>(EmberShortVertices)}) {
        LibraryFixture fixture(flags);
        const std::string expected =
            flags == 0 ? "CreateVertexBuffer2 2048 28 65549" : "CreateVertexBuffer2 2048 24 65545";
        EXPECT_EQ(fixture.device.calls.at(0), expected);
        EXPECT_EQ(fixture.library->staging.size(), 2048u * (flags == 0 ? 28 : 24));
        // Released by hand so the buffer count is read while the fixture still lives; its
        // destructor can't hide a leak.
        fixture.library->ReleaseDeviceObjects();
        EXPECT_EQ(fixture.device.liveBuffers, 0);
    }
    LibraryFixture failing(0, false);
    // Must be set before Init, which this test calls itself, because Init is what creates the
    // buffer.
    failing.device.failBuffers = true;
    try {
        failing.library->Init(&failing.device, nullptr);
        FAIL();
    } catch (const EmberGraphics::CEmberGraphicsException& error) {
        EXPECT_EQ(error.GetMessage(), "Can't particles vertex buffer");
        EXPECT_EQ(error.GetCode(), -3);
    }
}

TEST(EmberLibrary, LoadByPath)
{
    const std::string path = std::string(VELKOR_TEST_BUILD_DIR) + "/particles_by_path.ember";
    const std::string bytes = tools::ember::WriteEmber(tools::ember::MakeSampleEffect("fire"));
    {
        std::ofstream out(path, std::ios::binary);
        // One byte after a complete effect is enough to have the file refused. The block closes
        // the stream, so all the bytes are on disk before the load.
        out << bytes << 'x';
    }
    LibraryFixture fixture;
    try {
        delete fixture.library->LoadFileByPath(path.c_str());
        FAIL();
    } catch (const CEmberException& error) {
        EXPECT_EQ(error.GetMessage(), "Invalid or corrupted .ember file '" + path + "'");
    }
    {
        // The same path without the extra byte now loads, which shows that byte alone caused the
        // refusal.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::unique_ptr<IEmberFile> file(fixture.library->LoadFileByPath(path.c_str()));
    EXPECT_EQ(file->GetEmitterCount(), 1u);
    std::remove(path.c_str());
    try {
        delete fixture.library->LoadFileByPath(path.c_str());
        FAIL();
    } catch (const CEmberException& error) {
        EXPECT_EQ(error.GetMessage(), "Unable to open .ember file '" + path + "'");
    }
}

TEST(EmberStreams, MemoryFileSemantics)
{
    char bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    Engine::CMemoryFile file(bytes, 10, false);
    char out[4] = {};
    EXPECT_EQ(file.Seek(8, 0), 8);
    // From position 8 only bytes 8 and 9 remain, so a read of 4 is cut to 2 instead of failing.
    EXPECT_EQ(file.Read(out, 4), 2);
    EXPECT_EQ(out[1], 9);
    EXPECT_EQ(file.Read(out, 4), 0);
    EXPECT_EQ(file.Seek(-4, 2), 10); // the offset is not used from the end
    // Positions are not clamped, yet reads outside the block give nothing.
    file.Seek(-50, 1);
    EXPECT_EQ(file.Tell(), -40);
    EXPECT_EQ(file.Read(out, 4), 0);
    file.Seek(1000, 0);
    EXPECT_EQ(file.Read(out, 4), 0);

    Engine::CMemoryFile grown;
    EXPECT_EQ(grown.Write("abc", 3), 3);
    // Seeking beyond the end is allowed; the write at 200 then stretches the block to 201 bytes
    // and fills the gap with zeros.
    grown.Seek(200, 0);
    EXPECT_EQ(grown.Write("z", 1), 1);
    EXPECT_EQ(grown.GetSize(), 201);
    EXPECT_EQ(grown.GetData()[0], 'a');
    EXPECT_EQ(grown.GetData()[100], 0);
    EXPECT_EQ(grown.GetData()[200], 'z');
}

TEST(EmberStreams, ArchiveStringsAndShortReads)
{
    struct Case {
        std::size_t length;
        std::string prefix;
    };
    // Lengths up to 254 take one byte. From 255 a byte FF leads a 16-bit length, low byte first:
    // 300 is 0x012C, so FF 2C 01. 0xFFFE already moves to the 32-bit form, marked by FF FF FF. The
    // explicit sizes keep the zero bytes in the expected prefixes.
    const Case cases[] = {
        {0, std::string(1, '\0')},
        {254, std::string(1, '\xFE')},
        {255, std::string("\xFF\xFF\x00", 3)},
        {300, std::string("\xFF\x2C\x01", 3)},
        {0xFFFE, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
    };
    for (const Case& c : cases) {
        Engine::CMemoryFile memory;
        Engine::CArchiveWriter writer(memory);
        const std::string text(c.length, 't');
        writer.WriteString(text);
        const std::string written(reinterpret_cast<const char*>(memory.GetData()),
                                  static_cast<std::size_t>(memory.GetSize()));
        EXPECT_EQ(written.substr(0, c.prefix.size()), c.prefix) << c.length;
        EXPECT_EQ(written.size(), c.prefix.size() + c.length);
        // Writing left the position at the end, so without this the reader would find nothing.
        memory.Seek(0, 0);
        Engine::CArchiveReader reader(memory);
        EXPECT_EQ(reader.ReadString(), text);
    }
    char three[3] = {1, 2, 3};
    Engine::CMemoryFile shortFile(three, 3, false);
    Engine::CArchiveReader reader(shortFile);
    try {
        // The archive turns the stream's short count into an exception, so callers never get a
        // half-read number.
        reader.ReadU32();
        FAIL();
    } catch (const Engine::CException& error) {
        EXPECT_EQ(error.GetMessage(), "Archive serialization error: Cannot read 4 bytes, 3 readed");
    }
    Engine::CMemoryFile borrowed(three, 3, false);
    // A borrowed block takes a write that fills it to its end, not a byte more.
    EXPECT_EQ(borrowed.Write("xyz", 3), 3);
    EXPECT_EQ(std::string(three, 3), "xyz");
    borrowed.Seek(1, 0);
    EXPECT_EQ(borrowed.Write("pq", 2), 2);
    EXPECT_EQ(borrowed.GetSize(), 3);
    EXPECT_EQ(std::string(three, 3), "xpq");
    borrowed.Seek(2, 0);
    // Only one byte is left at position 2, and the write is refused whole: not even the 'r' that
    // would fit is stored.
    EXPECT_EQ(borrowed.Write("rs", 2), 0);
    EXPECT_EQ(std::string(three, 3), "xpq");
    Engine::CArchiveWriter writer(borrowed);
    try {
        writer.WriteU32(1);
        FAIL();
    } catch (const Engine::CException& error) {
        EXPECT_EQ(error.GetMessage(), "Archive serialization error: Cannot write 4 bytes, 0 writed");
    }
}

TEST(EmberRuntime, RandomSourcesAreSeededAndInRange)
{
    SeedParticleRandom(42);
    const uint32_t first = ParticleRandomRaw();
    SeedParticleRandom(42);
    EXPECT_EQ(ParticleRandomRaw(), first);
    double sum = 0.0;
    for (int i = 0; i < 4000; ++i) {
        const float unit = ParticleRandomUnit();
        const float signed1 = ParticleRandomSigned();
        const float angle = ParticleRandomAngle();
        ASSERT_TRUE(unit >= 0.0f && unit <= 1.0f);
        ASSERT_TRUE(signed1 >= -1.0f && signed1 <= 1.0f);
        ASSERT_TRUE(angle >= 0.0f && angle <= 6.2831854f);
        sum += unit;
    }
    // The mean of 4000 even draws strays by about 0.005, so 0.03 leaves ample room yet catches a
    // skewed source.
    EXPECT_NEAR(sum / 4000.0, 0.5, 0.03);
    // The generator of the noise tables is the classic one.
    CClassicRandom classic(1);
    EXPECT_EQ(classic.Next(), 41);
    EXPECT_EQ(classic.Next(), 18467);
}

TEST(EmberRuntime, PoolReusesRecordsAndGrowsInBlocks)
{
    CParticlePool pool(40);
    std::vector<void*> taken;
    for (int i = 0; i < 65; ++i)
        taken.push_back(pool.Take());
    // With blocks of equal size, two blocks for 65 records mean the default block holds 33 to 64.
    EXPECT_EQ(pool.BlockCount(), 2u);
    pool.Give(taken.back());
    // A returned record goes out again before the unused ones of the newest block.
    EXPECT_EQ(pool.Take(), taken.back());
    // Frees the blocks even though records are still out, so every pointer in taken is dead from
    // here on.
    pool.ReleaseAll();
    EXPECT_EQ(pool.BlockCount(), 0u);
}

TEST(EmberRuntime, PoolHandsOutABlockOfChosenSizeInAddressOrder)
{
    // The emitters' walks prefetch along the stride between records, so a
    // block's records come out one after another, lowest first.
    CParticlePool pool(40, 64, 3);
    std::vector<char*> taken;
    for (int i = 0; i < 4; ++i)
        taken.push_back(static_cast<char*>(pool.Take()));
    EXPECT_EQ(pool.BlockCount(), 2u);
    // Records of 40 bytes are spaced 64 apart to keep each one aligned. The fourth comes from a
    // second block, so its distance isn't checked.
    EXPECT_EQ(taken[1] - taken[0], 64);
    EXPECT_EQ(taken[2] - taken[1], 64);
    for (char* record : taken)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(record) % 64, 0u);
    // A block of no records is taken as one of one.
    CParticlePool single(40, 64, 0);
    single.Take();
    single.Take();
    EXPECT_EQ(single.BlockCount(), 2u);
}

} // namespace
