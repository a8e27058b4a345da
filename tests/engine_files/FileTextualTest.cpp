/*
 * Checks how FileTextual turns bytes into lines and text back into bytes for its four encodings.
 * Reading tests wrap a byte string with Reader and pull lines until the reader reports the end;
 * writing and size limit tests go through a FileManager on a temporary folder. A byte order mark
 * decides the encoding, and text without one is read as cp1252.
 */
#include "engine/files/FileTextual.h"
#include "engine/files/FileManager.h"
#include "support/TempFolder.h"
#include "FilesTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using namespace VelkorEngine;
using filestest::W;

namespace {

std::unique_ptr<FileTextual> Reader(const std::string& bytes)
{
    // Ansi is what the text is taken for when it has no mark; a mark in the bytes overrides it.
    return std::make_unique<FileTextual>(FileBinary::FromMemory(L"t.txt", bytes.data(), bytes.size()),
                                         FileTextual::ModeRead, FileTextual::Ansi);
}

std::vector<std::wstring> LinesW(const std::string& bytes, int32_t* encoding = nullptr)
{
    auto text = Reader(bytes);
    // Asked before the first line is read, so the mark has to be recognised at opening.
    if (encoding)
        *encoding = text->GetEncoding();
    std::vector<std::wstring> lines;
    std::wstring line;
    while (text->ReadLineW(line)) {
        lines.push_back(line);
        // Keeps the text of one line from carrying over into the next.
        line.clear();
    }
    return lines;
}

} // namespace

TEST(FileTextual, LineBreaksAndByteOrderMarks)
{
    using L = std::vector<std::wstring>;
    // A break separates lines, so n breaks give n + 1 lines: "a\r\n" gives "a" and an empty line,
    // and an empty file gives one empty line. Only CR followed by LF counts as one break; LF
    // followed by CR counts as two. Two bytes of a UTF-8 mark are not a mark and are read as
    // cp1252 letters.
    struct Case {
        const char* what;
        std::string bytes;
        int32_t encoding;
        L lines;
    };
    // clang-format off
    const Case cases[] = {
        {"crlf", "a\r\nb", FileTextual::Ansi, L{L"a", L"b"}},
        {"cr", "a\rb", FileTextual::Ansi, L{L"a", L"b"}},
        {"lf lf", "a\n\nb", FileTextual::Ansi, L{L"a", L"", L"b"}},
        {"lf cr ends two", "a\n\rb", FileTextual::Ansi, L{L"a", L"", L"b"}},
        {"trailing break", "a\r\n", FileTextual::Ansi, L{L"a", L""}},
        {"empty file", "", FileTextual::Ansi, L{L""}},
        {"one byte", "1", FileTextual::Ansi, L{L"1"}},
        {"cp1252 byte", "\x80", FileTextual::Ansi, L{L"\u20ac"}},
        {"utf8 bom", "\xEF\xBB\xBF" "a\xE2\x82\xAC\r\nb", FileTextual::Utf8, L{L"a\u20ac", L"b"}},
        {"broken utf8 bom", "\xEF\xBB\x41", FileTextual::Ansi, L{L"\u00ef\u00bb\u0041"}},
        {"utf8 lone continuation", "\xEF\xBB\xBF\x80x", FileTextual::Utf8, L{L"\ufffdx"}},
        {"utf16le", std::string("\xFF\xFE" "a\0\r\0\n\0\xe9\0", 10), FileTextual::Utf16LE, L{L"a", L"\u00e9"}},
        {"utf16be", std::string("\xFE\xFF\0a\0\n\x20\xac", 8), FileTextual::Utf16BE, L{L"a", L"\u20ac"}},
        {"utf16 odd byte dropped", std::string("\xFF\xFE" "a\0b", 5), FileTextual::Utf16LE, L{L"a"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        int32_t encoding = -1;
        EXPECT_EQ(LinesW(c.bytes, &encoding), c.lines) << c.what;
        EXPECT_EQ(encoding, c.encoding) << c.what;
    }
}

TEST(FileTextual, NarrowLinesReplaceWhatCp1252CannotHold)
{
    auto text = Reader("\xEF\xBB\xBF\xE2\x82\xAC\xD0\x96!");
    std::string line;
    ASSERT_TRUE(text->ReadLine(line));
    // The euro sign has a place in cp1252, at 0x80. The second character, U+0416, has none, so it
    // becomes a question mark and sets the flag.
    EXPECT_EQ(line, "\x80?!");
    EXPECT_TRUE(text->WasReplaced());
}

TEST(FileTextual, ReadAllJoinsLinesWithCrLf)
{
    std::string all;
    // The breaks differ on purpose; whatever they were, the joined text has CR LF.
    Reader("a\rb\nc")->ReadAll(all);
    EXPECT_EQ(all, "a\r\nb\r\nc");
    std::wstring wide;
    Reader(std::string("\xFF\xFE"
                       "x\0\n\0y\0",
                       8))
        ->ReadAllW(wide);
    EXPECT_EQ(wide, L"x\r\ny");
}

TEST(FileTextual, WritesEachEncodingWithItsMark)
{
    struct Case {
        int32_t encoding;
        std::string bytes;
    };
    // The text is U+00E9 and U+0416. Ansi writes no mark and loses the second character, while the
    // others keep both and begin with their mark.
    const Case cases[] = {
        {FileTextual::Ansi, "\xe9?\r\n"},
        {FileTextual::Utf8, "\xEF\xBB\xBF\xC3\xA9\xD0\x96\r\n"},
        {FileTextual::Utf16LE, std::string("\xFF\xFE\xE9\0\x16\x04\r\0\n\0", 10)},
        {FileTextual::Utf16BE, std::string("\xFE\xFF\0\xE9\x04\x16\0\r\0\n", 10)},
    };
    testsupport::TempFolder folder;
    FileManager files(W(folder.Path()), false);
    for (const Case& c : cases) {
        {
            // The inner block closes the writer, so the file is complete before it is compared and
            // opened again.
            auto text = files.OpenDiskTextFile(L"out.txt", FileTextual::ModeWrite, c.encoding, false);
            text->WriteStringW(L"\u00e9\u0416");
            text->WriteNewLine();
        }
        EXPECT_EQ(folder.Read("out.txt"), c.bytes) << c.encoding;
        // The same encoding argument is passed for every row, so the text comes back right only if
        // the mark is followed.
        auto back = files.OpenDiskTextFile(L"out.txt", FileTextual::ModeRead, 0, false);
        std::wstring line;
        back->ReadLineW(line);
        EXPECT_EQ(line, c.encoding == FileTextual::Ansi ? L"\u00e9?" : L"\u00e9\u0416") << c.encoding;
    }
}

TEST(FileTextual, LongFilesCrossTheBufferBoundary)
{
    // About 5,300 bytes, with lines of 7, 8 and 9 bytes so that the breaks do not fall at regular
    // offsets. The closing break adds an empty line, hence 601.
    std::string bytes;
    for (int i = 0; i < 600; ++i)
        bytes += "line" + std::to_string(i) + "\r\n";
    auto lines = LinesW(bytes);
    ASSERT_EQ(lines.size(), 601u);
    EXPECT_EQ(lines[599], L"line599");
    EXPECT_EQ(lines[600], L"");
}

TEST(FileTextual, EndFlagIsSetOnceTheLastLineIsRead)
{
    auto text = Reader("a\r\nb");
    std::string line;
    EXPECT_FALSE(text->IsEndOfFile());
    ASSERT_TRUE(text->ReadLine(line));
    EXPECT_FALSE(text->IsEndOfFile());
    line.clear();
    ASSERT_TRUE(text->ReadLine(line));
    EXPECT_EQ(line, "b");
    // The flag is already set by the read that returned the last line; a caller need not fail a
    // read first to learn of the end.
    EXPECT_TRUE(text->IsEndOfFile());
    EXPECT_FALSE(text->ReadLine(line));
    EXPECT_TRUE(text->IsEndOfFile());
}

TEST(FileTextual, FilesBeyondTheTextLimitAreRefusedAtOpening)
{
    // Sparse files: their size costs no disk space and nothing is read.
    testsupport::TempFolder folder;
    struct Case {
        uint64_t size;
        // The two texts tell the checks apart: "Text file '" belongs to the text limit, "File '"
        // to sizes beyond 32 bits. 2^32 + 10 cut to 32 bits would be 10 and pass as a tiny file.
        const char* error; // null: opens
    } cases[] = {
        {FileTextual::MaxReadSize, nullptr},
        {FileTextual::MaxReadSize + 1, "Text file '"},
        {uint64_t(3) << 30, "Text file '"},   // a 3 GB file
        {(uint64_t(1) << 32) + 10, "File '"}, // past what 32-bit sizes state: never cut
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string name = folder.File("big.xml");
        std::filesystem::remove(name);
        folder.Write("big.xml", "<a/>");
        std::filesystem::resize_file(name, c.size);
        FileManager files(W(folder.Path()), false);
        if (c.error == nullptr) {
            auto text = files.OpenTextFile("big.xml");
            EXPECT_EQ(text->GetSize(), c.size);
            continue;
        }
        try {
            files.OpenTextFile("big.xml");
            ADD_FAILURE() << "opened";
        } catch (const FileError& error) {
            // Searching backwards from position 0 can match just at the start, so this tests how
            // the message begins.
            EXPECT_EQ(error.message.rfind(W(c.error), 0), 0u) << std::string(error.message.begin(), error.message.end());
            EXPECT_NE(error.message.find(L"is too large"), std::wstring::npos);
        }
    }
}
