/*
 * Checks the header that FileFormatHeader puts before a body: total size, five magic characters,
 * version and, if asked for, three checksums. The fixture writes through OpenDiskFile and Finish
 * and compares the bytes with those of the separate BuildHeaderFile, which also supplies the
 * damaged and foreign files. FileFormatHeader is given bare names, so a published FileManager has
 * to exist to resolve them.
 */
#include "engine/files/FileFormatHeader.h"
#include "engine/files/FileManager.h"
#include "support/PublishedValue.h"
#include "support/TempFolder.h"
#include "tools/header/HeaderWriter.h"
#include "tools/pack/PackWriter.h"
#include "FilesTestSupport.h"

#include <gtest/gtest.h>

using namespace VelkorEngine;
using filestest::W;

class FileFormatHeaderTest : public ::testing::Test {
protected:
    FileFormatHeaderTest() : files(W(folder.Path()), false) {}

    std::string Write(const std::string& name, FileFormatHeader& header, const std::string& body)
    {
        auto file = header.OpenDiskFile(W(name), true);
        file->Write(body.data(), 1, static_cast<uint32_t>(body.size()));
        // Finish needs the complete body and a file that is still open. The reset after it closes
        // the file, and only then can the result be read from disk.
        header.Finish(file.get());
        file.reset();
        return folder.Read(name);
    }
    std::wstring ReadError(FileFormatHeader& header, const std::string& name)
    {
        // An empty result stands for a file that opened without error.
        try {
            header.OpenDiskFile(W(name), false);
            return L"";
        } catch (const FileError& error) {
            return error.message;
        }
    }

    // Must stay declared before files: members are built in this order, and the manager takes its
    // path from the folder.
    testsupport::TempFolder folder;
    testsupport::PublishedValue<FileManager> files;
};

TEST_F(FileFormatHeaderTest, WrittenFilesMatchTheReferenceWriterAndReadBack)
{
    for (bool checksums : {false, true}) {
        FileFormatHeader header("UPFxx", 101, checksums);
        // Covers no body at all, a body of odd length and one of 100,000 bytes.
        for (const std::string& body : {std::string(), std::string("\x01\x02\x03"), std::string(100000, '\xAB')}) {
            std::string bytes = Write("f.bin", header, body);
            EXPECT_EQ(bytes, VelkorTools::BuildHeaderFile("UPFxx", 101, checksums, body)) << checksums;
            EXPECT_EQ(bytes.size(), (checksums ? 25u : 13u) + body.size());
            auto file = header.OpenDiskFile(L"f.bin", false);
            EXPECT_EQ(file->GetPosition(), checksums ? 25u : 13u);
            EXPECT_EQ(file->GetRemaining(), body.size());
            header.Finish(file.get()); // a file read is left alone
        }
    }
    // The worked example: body 01 02 03 behind the 25-byte header.
    FileFormatHeader header("ABCDE", 1, true);
    std::string bytes = Write("w.bin", header, "\x01\x02\x03");
    EXPECT_EQ(bytes.substr(0, 4), filestest::U32(28));
    // The sums cover the body alone: 1 + 2 + 3 = 6 for all bytes, 1 + 3 = 4 for the first and
    // third, and 2 for the second.
    EXPECT_EQ(bytes.substr(13, 12), filestest::U32(6) + filestest::U32(4) + filestest::U32(2));
}

TEST_F(FileFormatHeaderTest, TamperedFilesAreRejected)
{
    FileFormatHeader header("SCNST", 101, true);
    const std::string good = VelkorTools::BuildHeaderFile("SCNST", 101, true, "body bytes");
    const std::wstring path = W(folder.Path()) + L"\\";
    struct Case {
        const char* what;
        std::string bytes;
        std::wstring message;
    };
    // Flipping the lowest bit always changes the byte, whatever it held, and leaves the length as
    // it was.
    auto flip = [&](std::size_t at) {
        std::string b = good;
        b[at] = static_cast<char>(b[at] ^ 0x01);
        return b;
    };
    // Damage to the body or a stored sum gives the checksum message; a wrong magic or a size that
    // differs from the real length gives the format message. The version row carries correct sums,
    // so the version alone is what fails.
    const std::wstring checksum = L"Incorrect file 't.bin' format (wrong checksum)!";
    const std::wstring format = L"Incorrect 't.bin' file format";
    const Case cases[] = {
        {"untouched", good, L""},
        {"body byte", flip(30), checksum},
        {"sum of all", flip(13), checksum},
        {"odd sum", flip(17), checksum},
        {"even sum", flip(21), checksum},
        {"magic", flip(4), format},
        {"one byte appended", good + "x", format},
        {"size field", flip(0), format},
        {"version", VelkorTools::BuildHeaderFile("SCNST", 102, true, "body bytes"),
         L"Incorrect 't.bin' format version (102), current is 101"},
        {"shorter than the header", good.substr(0, 20), L"Failed to read 25 bytes from '" + path + L"t.bin' file"},
    };
    for (const Case& c : cases) {
        folder.Write("t.bin", c.bytes);
        EXPECT_EQ(ReadError(header, "t.bin"), c.message) << c.what;
    }
}

TEST_F(FileFormatHeaderTest, GameDataFormReportsTheVersionAndReadsFromPacks)
{
    FileFormatHeader header("TXPAK", 101, true);
    VelkorTools::PackBuilder pack;
    pack.AddFile("packs/v102.bin", VelkorTools::BuildHeaderFile("TXPAK", 102, true, "abc"));
    folder.Write("data/pack0.pak", pack.Build());
    // Made after the pack is written, because packs are mounted when the manager is built.
    testsupport::PublishedValue<FileManager> withPacks(W(folder.Path()), true, L"/dev/null");
    uint32_t version = 0;
    auto file = header.OpenFile("data\\packs\\v102.bin", &version);
    // Passing the version pointer turns a mismatch, here 102 against the header's 101, from an
    // error into a value for the caller to judge.
    EXPECT_EQ(version, 102u);
    EXPECT_EQ(file->GetRemaining(), 3u);
}

TEST_F(FileFormatHeaderTest, ChecksumsAreSkippedAboveTheMemoryLimit)
{
    FileFormatHeader header("BIGGG", 1, true);
    std::string big = VelkorTools::BuildHeaderFile("BIGGG", 1, true, std::string(FileFormatHeader::PreloadLimit, 'z'));
    // Offset 40 lies in the body, which begins at 25. The body alone fills PreloadLimit, so with
    // its header the file is above it and the change goes unnoticed; the same change in the small
    // file is caught.
    big[40] = 'y';
    folder.Write("big.bin", big);
    EXPECT_EQ(ReadError(header, "big.bin"), L"");
    std::string small = VelkorTools::BuildHeaderFile("BIGGG", 1, true, std::string(1000, 'z'));
    small[40] = 'y';
    folder.Write("small.bin", small);
    EXPECT_NE(ReadError(header, "small.bin"), L"");
}

TEST_F(FileFormatHeaderTest, AFailedWriterLeavesTheOldFile)
{
    FileFormatHeader header("PROFL", 1, true);
    Write("p.upf", header, "old profile");
    try {
        auto file = header.OpenDiskFile(L"p.upf", true);
        file->Write("half", 1, 4);
        // Raised before Finish, so the new file has neither a complete body nor a finished header
        // when unwinding closes it.
        throw FileError(L"writer failed");
    } catch (const FileError&) {
    }
    EXPECT_EQ(ReadError(header, "p.upf"), L"");
    EXPECT_EQ(folder.Read("p.upf"), VelkorTools::BuildHeaderFile("PROFL", 1, true, "old profile"));
}
