/*
 * Exercises FileBinary from both sides: reading, seeking and string parsing over bytes in memory,
 * and buffering, replacement and cleanup on real files in a TempFolder. Writers sit in their own
 * block because closing the file is what completes it, so the disk is checked after the block
 * ends. Failures are expected as FileError, and where the message is compared it names the file,
 * which is 'mem' for the in-memory ones.
 */
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"
#include "support/TempFolder.h"
#include "FilesTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

using namespace VelkorEngine;
using filestest::W;

namespace {

// Keeps the byte count of every flush in order, so a test can see where the blocks were divided;
// the data itself is checked by size on disk.
struct RecordingCallback : FlushWriteBufferCallbackBase {
    std::vector<uint32_t> blocks;
    void OnFlush(const uint8_t*, uint32_t count) override { blocks.push_back(count); }
};

// The length is passed explicitly, so the bytes may contain zeros. Some callers pass a temporary
// string that is gone before the first read, so this relies on FromMemory keeping its own bytes.
std::unique_ptr<FileBinary> Memory(const std::string& bytes) { return FileBinary::FromMemory(L"mem", bytes.data(), bytes.size()); }

} // namespace

TEST(FileBinary, ShortReadAtTheEndRaisesOrReports)
{
    auto file = Memory("0123456789");
    ASSERT_TRUE(file->Seek(0, 8));
    char out[4] = {};
    try {
        // One element of four bytes is asked for with two bytes left. The two are still delivered
        // and the position moves to the end before the error is raised.
        file->Read(4, out, 1);
        FAIL() << "no error";
    } catch (const FileError& error) {
        EXPECT_EQ(error.message, L"Failed to read 4 bytes from 'mem' file");
    }
    EXPECT_EQ(std::string(out, 2), "89");
    EXPECT_EQ(file->GetPosition(), 10u);

    file->Seek(0, 8);
    // A start value that no read here can produce, so the check proves that Read stored the count.
    // Passing the count pointer turns the short read from an error into a report.
    uint32_t got = 99;
    file->Read(1, out, 4, &got);
    EXPECT_EQ(got, 2u);

    // An element size or count of zero reports zero elements, and must not lead to a division by
    // the element size.
    file->Read(0, out, 4, &got);
    EXPECT_EQ(got, 0u);
    file->Read(4, out, 0, &got);
    EXPECT_EQ(got, 0u);
}

// The dividing line is the exponent: with all eight bits set the value is an infinity or not a
// number. 0x7F7FFFFF has exponent 254 and is still accepted.
TEST(FileBinary, FiniteFloatReadsRefuseNotANumberAndInfinities)
{
    // clang-format off
    const struct { uint32_t bits; bool finite; } cases[] = {
        {0x3FC00000u, true},  // 1.5
        {0x7F7FFFFFu, true},  // the largest float
        {0x80000000u, true},  // -0
        {0x7FC00000u, false}, // not a number
        {0xFFC00001u, false}, // not a number, sign set
        {0x7F800000u, false}, // +infinity
        {0xFF800000u, false}, // -infinity
    };
    // clang-format on
    for (const auto& c : cases) {
        // The lowest byte comes first, as in the file format, whatever the byte order of the
        // machine.
        const char bytes[4] = {char(c.bits), char(c.bits >> 8), char(c.bits >> 16), char(c.bits >> 24)};
        auto file = Memory(std::string(bytes, 4));
        if (c.finite) {
            float expected;
            std::memcpy(&expected, &c.bits, 4);
            EXPECT_EQ(ReadFiniteF32(*file), expected) << std::hex << c.bits;
        } else {
            EXPECT_THROW(ReadFiniteF32(*file), FileError) << std::hex << c.bits;
        }
    }
}

TEST(FileBinary, SeekTable)
{
    // Origin 0 counts from the start, 1 backwards from the end and 2 from the current position. A
    // target past the end stops at the end and reports false. A target before the start also lands
    // at the end for origins 0 and 2 (5 - 6 gives 10), but at 0 for origin 1 (10 - 11). An unknown
    // origin such as 7 leaves the position alone and reports true.
    struct Case {
        int32_t origin;
        int64_t distance;
        uint32_t start;
        uint32_t position;
        bool result;
    };
    // clang-format off
    const Case cases[] = {
        {0, 4, 0, 4, true},    {0, 11, 0, 10, false}, {0, -1, 3, 10, false}, {1, 0, 0, 10, true},
        {1, 11, 5, 0, false},  {1, 10, 5, 0, true},   {2, 3, 5, 8, true},    {2, -6, 5, 10, false},
        {2, 6, 5, 10, false},  {7, 3, 5, 5, true},
    };
    // clang-format on
    auto file = Memory("0123456789");
    for (const Case& c : cases) {
        // One file serves all rows, so the position left by the previous row has to be replaced
        // first.
        file->Seek(0, c.start);
        EXPECT_EQ(file->Seek(c.origin, c.distance), c.result) << c.origin << " " << c.distance;
        EXPECT_EQ(file->GetPosition(), c.position) << c.origin << " " << c.distance;
    }
}

TEST(FileBinary, WriteBufferFlushesThroughTheCallbackInFileOrder)
{
    testsupport::TempFolder folder;
    RecordingCallback callback;
    callback.enabled = true;
    {
        FileBinary file(W(folder.File("out.bin")), true, 0, false);
        file.AttachWriteBuffer(&callback);
        // The size is picked so that five writes come to 65,530 bytes and still fit, while 20 more
        // bytes do not.
        std::vector<uint8_t> bytes(13106, 1);
        for (int i = 0; i < 5; ++i)
            file.Write(bytes.data(), 1, 13106); // 65,530 bytes, each write small enough to buffer
        EXPECT_TRUE(callback.blocks.empty());
        EXPECT_EQ(folder.Read("out.bin").size(), 0u); // nothing on disk, and no partial file either
        file.Write(bytes.data(), 1, 20);              // does not fit: flush first, then buffer
        EXPECT_EQ(callback.blocks, (std::vector<uint32_t>{65530}));
        std::vector<uint8_t> large(40000, 2);
        file.Write(large.data(), 1, 40000); // too large for the buffer: flush, then straight through
        // The 20 buffered bytes have to go out before the large block, or the file would hold them
        // in the wrong order.
        EXPECT_EQ(callback.blocks, (std::vector<uint32_t>{65530, 20, 40000}));
        file.Write(bytes.data(), 1, 5);
        EXPECT_EQ(file.GetSize(), 65530u + 20 + 40000 + 5); // flushes first
        EXPECT_EQ(file.GetPosition(), file.GetSize());
    }
    EXPECT_EQ(folder.Read("out.bin").size(), 65530u + 20 + 40000 + 5);
}

TEST(FileBinary, PreloadLimitDecidesMemoryOrHandle)
{
    testsupport::TempFolder folder;
    folder.Write("f.bin", std::string(100, 'x'));
    // The limit is inclusive: 100 bytes with a limit of 100 are loaded, with 99 they stay on disk
    // and GetData gives null.
    FileBinary exact(W(folder.File("f.bin")), false, 100, false);
    EXPECT_NE(exact.GetData(), nullptr);
    FileBinary larger(W(folder.File("f.bin")), false, 99, false);
    EXPECT_EQ(larger.GetData(), nullptr);
    char c = 0;
    // Reading the last byte shows that a file left on its handle seeks and reads like a loaded
    // one.
    larger.Seek(0, 99);
    larger.Read(1, &c, 1);
    EXPECT_EQ(c, 'x');
    EXPECT_THROW(FileBinary(W(folder.File("missing.bin")), false, 0, false), FileError);
    try {
        // The check above already proves that this open raises, so the block needs no failure line
        // of its own and just looks at the message.
        FileBinary missing(W(folder.File("missing.bin")), false, 0, false);
    } catch (const FileError& error) {
        EXPECT_EQ(error.message, L"Failed to open '" + W(folder.File("missing.bin")) + L"' file");
    }
}

TEST(FileBinary, WholeFileReplacementKeepsTheOldFileUntilComplete)
{
    testsupport::TempFolder folder;
    folder.Write("save.dat", "old");
    const std::wstring path = W(folder.File("save.dat"));
    // An exception while writing: the old file stays, no temporary file is left.
    try {
        // The exception destroys the file while the stack unwinds. The destructor must tell this
        // from a normal end of scope, where it would put the new content in place.
        FileBinary file(path, true, 0, false);
        file.Write("new but", 1, 7);
        throw std::runtime_error("writer failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(folder.Read("save.dat"), "old");
    {
        FileBinary file(path, true, 0, false);
        file.Write("abandoned", 1, 9);
        // Gives up the new content without an exception; closing afterwards must not replace the
        // old file.
        file.Discard();
    }
    EXPECT_EQ(folder.Read("save.dat"), "old");
    {
        FileBinary file(path, true, 0, false);
        file.Write("new", 1, 3);
        EXPECT_EQ(folder.Read("save.dat"), "old"); // still the old one while writing
    }
    EXPECT_EQ(folder.Read("save.dat"), "new");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        ++entries;
    // A single entry proves that none of the three writers left its temporary file behind.
    EXPECT_EQ(entries, 1u);
}

TEST(FileBinary, CountedStringsRoundTripAndGuardTheirLengths)
{
    testsupport::TempFolder folder;
    const std::wstring path = W(folder.File("s.bin"));
    {
        FileBinary file(path, true, 0, false);
        WriteCountedString(file, "");
        WriteCountedString(file, "abc");
        WriteString32(file, "long form");
        WriteWideString32(file, L"\u00e9t\u00e9");
        WriteCountedWideString(file, L"x\u20ac");
        // The count byte includes the closing zero, so 255 characters would need a count of 256.
        // The longest string that fits has 254.
        EXPECT_THROW(WriteCountedString(file, std::string(255, 'a')), FileError);
        file.Discard();
    }
    {
        FileBinary file(path, true, 0, false);
        WriteCountedString(file, "");
        WriteCountedString(file, "abc");
        WriteString32(file, "long form");
        WriteWideString32(file, L"\u00e9t\u00e9");
        WriteCountedWideString(file, L"x\u20ac");
    }
    // The empty string is stored as count 1 and its zero, "abc" as count 4 and the letters. The
    // literal is split because \x04 would otherwise take the letters a, b and c as further hex
    // digits.
    EXPECT_EQ(folder.Read("s.bin").substr(0, 6), std::string("\x01\0\x04"
                                                             "abc",
                                                             6));
    FileBinary file(path, false, 1000, false);
    std::string strings[2];
    ReadStringArray(file, strings, 2);
    EXPECT_EQ(strings[0], "");
    EXPECT_EQ(strings[1], "abc");
    EXPECT_EQ(ReadString32(file), "long form");
    EXPECT_EQ(ReadWideString32(file), L"\u00e9t\u00e9");
    EXPECT_EQ(ReadCountedWideString(file), L"x\u20ac");
    // Nothing left over means that each reader consumed exactly what its writer produced,
    // terminators included.
    EXPECT_EQ(file.GetRemaining(), 0u);
}

TEST(FileBinary, DamagedStringLengthsAreFormatErrorsNotAllocations)
{
    using filestest::U32;
    // The long form has a 32-bit length without the closing zero, the short form one count byte
    // that includes it. Length 0xFFFFFFFF is the dangerous one: adding one for the zero wraps to
    // 0, so a bounds check on the 32-bit sum would let it through.
    struct Case {
        const char* what;
        std::string bytes;
        std::string text; // expected when it reads
        bool fails;
    };
    // clang-format off
    const Case cases[] = {
        {"long form exact", U32(2) + std::string("ab\0", 3), "ab", false},
        {"long form wraps", U32(0xFFFFFFFFu) + "abc", "", true},
        {"long form beyond", U32(1000) + "abc", "", true},
        {"long form no room for zero", U32(3) + "abc", "", true},
        {"long form stops at zero", U32(3) + std::string("a\0c\0", 4), "a", false},
        {"short form zero count", std::string("\0", 1), "", false},
        {"short form no terminator", std::string("\x03" "abc"), "abc", false},
        {"short form beyond", std::string("\x09" "ab"), "", true},
        {"short form longest", "\xFF" + std::string(254, 'a') + std::string("\0", 1), std::string(254, 'a'), false},
        {"short form 255 without terminator", "\xFF" + std::string(255, 'a'), "", true},
    };
    // clang-format on
    for (const Case& c : cases) {
        auto file = Memory(c.bytes);
        try {
            // The first letter of the row's name picks the reader, so a long form row must begin
            // with 'l' and hold at least four bytes; otherwise it goes to the short form reader.
            std::string text = c.bytes.size() >= 4 && c.what[0] == 'l' ? ReadString32(*file) : ReadCountedString(*file);
            EXPECT_FALSE(c.fails) << c.what;
            EXPECT_EQ(text, c.text) << c.what;
        } catch (const FileError&) {
            EXPECT_TRUE(c.fails) << c.what;
        }
    }
    // The wide short form keeps the same bound, counted in 16-bit units.
    for (const bool terminated : {true, false}) {
        std::string bytes = "\xFF";
        // Unit 254 is the last of the 255 that the count 0xFF announces: either a zero behind 254
        // letters, or one letter too many.
        for (int unit = 0; unit < 255; ++unit)
            bytes += std::string(terminated && unit == 254 ? "\0\0" : "a\0", 2);
        auto wide = Memory(bytes);
        if (terminated)
            EXPECT_EQ(ReadCountedWideString(*wide), std::wstring(254, L'a'));
        else
            EXPECT_THROW(ReadCountedWideString(*wide), FileError);
    }
    auto file = Memory(U32(0xFFFFFFFFu) + "abc");
    try {
        ReadString32(*file);
    } catch (const FileError& error) {
        EXPECT_EQ(error.message, L"Incorrect 'mem' file format");
    }
}

TEST(FileBinary, LeftoversOfCutOffWritesAreRemovedAndNothingElse)
{
    testsupport::TempFolder folder;
    std::filesystem::create_directories(folder.File("profiles/ann"));
    folder.Write("Game.ini", "v_gamma 1");
    folder.Write("Game.ini.tmp-a1B2c3", "half"); // a save cut off by kill -9
    folder.Write("profiles/ann/se.sif.tmp-XyZ123", "half");
    folder.Write("notes.tmp-abc", "not ours: too short");
    folder.Write("notes.tmp-abc-12", "not ours: not letters and digits");
    // A temporary name is a file name, then ".tmp-" and six letters or digits. Without a name in
    // front it does not count, even if the rest matches.
    EXPECT_TRUE(IsTemporaryWriteName("x.tmp-000000"));
    EXPECT_FALSE(IsTemporaryWriteName(".tmp-000000"));
    // One leftover lies in the folder itself and one two levels down, so the count of 2 also shows
    // that subfolders are searched.
    EXPECT_EQ(RemoveStaleTemporaryFiles(folder.Path()), 2u);
    EXPECT_FALSE(std::filesystem::exists(folder.File("Game.ini.tmp-a1B2c3")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("profiles/ann/se.sif.tmp-XyZ123")));
    for (const char* kept : {"Game.ini", "notes.tmp-abc", "notes.tmp-abc-12"})
        EXPECT_TRUE(std::filesystem::exists(folder.File(kept))) << kept;
    EXPECT_EQ(RemoveStaleTemporaryFiles(folder.File("no such folder")), 0u);
}

TEST(FileBinary, AFifoInPlaceOfAFileIsRefusedWithoutWaiting)
{
    testsupport::TempFolder folder;
    // A plain open of a FIFO for reading blocks until someone opens it for writing, so without a
    // refusal the test would hang here instead of failing.
    ASSERT_EQ(mkfifo(folder.File("Game.ini").c_str(), 0600), 0);
    const std::wstring path = W(folder.File("Game.ini"));
    EXPECT_THROW(FileBinary(path, false, 0, false), FileError) << "reading";
    EXPECT_THROW(FileBinary(path, true, 0, false, false), FileError) << "writing in place";
}
