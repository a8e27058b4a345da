/*
 * Tests pack archives at two levels: PackFile alone over bytes in memory, and FileManager over a
 * temporary folder that mixes packs with loose files. Packs are built in the test by PackBuilder
 * or the folder tool and have to be on disk before the manager is created, since that is when they
 * are mounted. A lookup then tries the loose file first and the packs in mount order after it. A
 * captured log shows what was mounted or refused.
 */
#include "engine/files/FileManager.h"
#include "engine/files/PackFile.h"
#include "support/TempFolder.h"
#include "tools/pack/PackWriter.h"
#include "FilesTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace VelkorEngine;
using filestest::LogCapture;
using filestest::PutU32At;
using filestest::W;

namespace {

// The contents are C strings, so an entry made here ends at its first zero byte.
std::string MakePack(std::initializer_list<std::pair<const char*, const char*>> files)
{
    VelkorTools::PackBuilder builder;
    for (const auto& [path, bytes] : files)
        builder.AddFile(path, bytes);
    return builder.Build();
}

// Asks for the full size from the current position, so the file must stand at its start; after an
// earlier read this would raise the short read error.
std::string ReadAll(FileBinary& file)
{
    std::string bytes(file.GetSize(), '\0');
    file.Read(1, bytes.data(), file.GetSize());
    return bytes;
}

std::string ReadData(FileManager& files, const std::string& path)
{
    // A limit of 0 keeps a pack entry with content out of memory, so most lookups here also read
    // through the pack's handle.
    auto file = files.OpenFile(path, 0, false);
    return ReadAll(*file);
}

// A pack is skipped when its constructor raises; this tells how.
std::wstring MountMemory(const std::string& bytes)
{
    try {
        PackFile pack(FileBinary::FromMemory(L"mem.pak", bytes.data(), bytes.size()), 0, 0);
        // Empty means that the pack was accepted.
        return L"";
    } catch (const Error& error) {
        // Catches the general Error, because not every refusal arrives as a FileError.
        return error.message;
    }
}

} // namespace

TEST(PackFile, FindsEntriesByExactPathAndSkipsEmptyComponents)
{
    // Paths go in with forward slashes and are looked up with backslashes. B.txt is there to show
    // that b.txt does not find it.
    std::string bytes = MakePack({{"textures/sky.dds", "SKY"}, {"textures/a/b.png", "B"}, {"root.xml", "R"}, {"B.txt", "U"}});
    PackFile pack(FileBinary::FromMemory(L"mem.pak", bytes.data(), bytes.size()), 0, 0);
    EXPECT_EQ(pack.GetFileCount(), 4u);
    struct Case {
        const char* path;
        const char* content; // null: not found
    };
    // clang-format off
    const Case cases[] = {
        {"textures\\sky.dds", "SKY"}, {"textures\\\\sky.dds", "SKY"}, {"\\textures\\sky.dds", "SKY"},
        {"textures\\a\\b.png", "B"},  {"root.xml", "R"},              {"B.txt", "U"},
        {"b.txt", nullptr},           {"Textures\\sky.dds", nullptr}, {"textures\\", nullptr},
        {"textures", nullptr},        {"textures\\sky.dd", nullptr},  {"", nullptr},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Empty components are skipped, so doubled or leading separators still find the file. A
        // folder, with or without a closing separator, is not a file.
        PackLookup hit = pack.Find(c.path);
        ASSERT_EQ(hit.found, c.content != nullptr) << c.path;
        if (c.content) {
            // The entry is a stretch of the pack's bytes with no closing zero, so its size must be
            // given.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(hit.memory), hit.size), c.content) << c.path;
        }
    }
    std::vector<std::string> folders;
    // Folders are appended with their path from the pack's root, and a folder that does not exist
    // adds nothing. The three calls share one list, so their order is the order of the expected
    // names.
    pack.ListFolders("textures", folders);
    pack.ListFolders("", folders);
    pack.ListFolders("nothing", folders);
    EXPECT_EQ(folders, (std::vector<std::string>{"textures\\a", "textures"}));
}

TEST(PackFile, DamagedPacksAreRejectedWithTheirMessage)
{
    // b.txt is the one file in the root, so its entry directly follows the root's file count, at
    // offset 21.
    const std::string good = MakePack({{"a\\x.xml", "<x/>"}, {"b.txt", "hello"}});
    // Offsets: 0 size, 4 magic, 9 version, 13 directory size, 17 root: file count.
    auto edit = [&](auto change) {
        // Works on a copy, so each row damages one field of an otherwise correct pack.
        std::string bytes = good;
        change(bytes);
        return bytes;
    };
    // The b.txt entry is traced like this: length 6 at 21, the name at 22 with its zero at 27, the
    // data offset at 28 and the size at 32. Two rows aim at 32-bit sums: offset 0xFFFFFFFF plus
    // size 5 wraps to 4, and directory size 0xFFFFFFF0 plus the 17 bytes before it wraps to 1, so
    // both would look small. The huge file count has to be refused before anything is reserved for
    // it.
    struct Case {
        const char* what;
        std::string bytes;
        const wchar_t* logged;
    };
    const std::wstring format = L"Incorrect pack file format";
    const Case cases[] = {
        {"size one too large", edit([](std::string& b) { PutU32At(b, 0, static_cast<uint32_t>(b.size() + 1)); }), L"Incorrect pack file format"},
        {"size one too small", edit([](std::string& b) { PutU32At(b, 0, static_cast<uint32_t>(b.size() - 1)); }), L"Incorrect pack file format"},
        {"magic", edit([](std::string& b) { b[4] = 'X'; }), L"Incorrect pack file format"},
        {"version 200", edit([](std::string& b) { PutU32At(b, 9, 200); }), L"Incorrect pack file version, current is 201"},
        {"version 202", edit([](std::string& b) { PutU32At(b, 9, 202); }), L"Incorrect pack file version, current is 201"},
        {"directory beyond pack", edit([](std::string& b) { PutU32At(b, 13, 0xFFFFFFF0u); }), L"Incorrect pack file format"},
        {"huge file count", edit([](std::string& b) { PutU32At(b, 17, 0x40000000u); }), L"Incorrect pack file format"},
        {"name length past directory", edit([](std::string& b) { b[21] = '\xFF'; }), L"Incorrect pack file format"},
        {"name without zero", edit([](std::string& b) { b[21 + 6] = 'x'; }), L"Incorrect pack file format"},
        {"zero name length", edit([](std::string& b) { b[21] = 0; }), L"Incorrect pack file format"},
        {"entry past pack", edit([](std::string& b) { PutU32At(b, 21 + 7 + 4, 0x7FFFFFFF); }), L"Incorrect pack file format"},
        {"offset wraps", edit([](std::string& b) { PutU32At(b, 21 + 7, 0xFFFFFFFF); }), L"Incorrect pack file format"},
        {"directory cut short", edit([](std::string& b) { PutU32At(b, 13, 6); }), L"Incorrect pack file format"},
        {"header only", good.substr(0, 10), L"Failed to read 17 bytes"},
    };
    for (const Case& c : cases) {
        // A fresh log for each row, so a message from an earlier one cannot satisfy the check.
        LogCapture log;
        std::wstring raised = MountMemory(c.bytes);
        EXPECT_FALSE(raised.empty()) << c.what;
        EXPECT_TRUE(log.Contains(c.logged)) << c.what;
        // A format error puts its reason in the log and raises a general text, so both are
        // checked. The comparison builds a wstring because logged is a plain pointer.
        if (std::wstring(c.logged) == format) {
            EXPECT_EQ(raised, L"Unknown error") << c.what;
        }
    }
    LogCapture log;
    EXPECT_EQ(MountMemory(good), L"");
    EXPECT_TRUE(log.Contains(L"......It contains 2 files..."));
}

class FileManagerPacks : public ::testing::Test {
protected:
    // To be called before Open; a pack written later is not mounted by a manager that already
    // exists.
    void Pack(const std::string& name, std::initializer_list<std::pair<const char*, const char*>> files)
    {
        folder.Write(name, MakePack(files));
    }
    // The program file is searched for a pack at its end. The default is an empty device, so just
    // the packs in the folder count unless a test names a program.
    std::unique_ptr<FileManager> Open(const std::wstring& program = L"/dev/null")
    {
        return std::make_unique<FileManager>(W(folder.Path()), true, program);
    }
    LogCapture log;
    testsupport::TempFolder folder;
};

TEST_F(FileManagerPacks, LooseFilesShadowPacksAndTheFirstMountedPackWins)
{
    Pack("data/pack0.pak", {{"x.xml", "pack0"}, {"only0.txt", "zero"}, {"both.txt", "from0"}});
    Pack("data/pack1.pak", {{"both.txt", "from1"}, {"only1.txt", "one"}});
    Pack("top.pak", {{"data/top.txt", "top"}});
    folder.Write("data/x.xml", "loose");
    auto files = Open();
    // The prefix is the folder in which the pack lies, with a closing separator. For a pack in the
    // top folder that is a lone separator.
    EXPECT_EQ(files->GetMountPrefixes(), (std::vector<std::string>{"data\\", "data\\", "\\"}));
    EXPECT_EQ(ReadData(*files, "data\\x.xml"), "loose");
    // Both packs hold this name; pack0 is mounted before pack1 and answers first.
    EXPECT_EQ(ReadData(*files, "data\\both.txt"), "from0");
    EXPECT_EQ(ReadData(*files, "data\\only1.txt"), "one");
    EXPECT_EQ(ReadData(*files, "data\\\\only0.txt"), "zero"); // doubled separator after the prefix
    // ".." is not resolved on the way into a pack, so it is just a name that no entry has.
    EXPECT_FALSE(files->FileExists("data\\\\\\..\\only0.txt"));
    EXPECT_FALSE(files->FileExists("DATA\\ONLY0.TXT"));      // packs are case-sensitive
    EXPECT_FALSE(files->FindInPacks("data\\top.txt").found); // the prefix "\" does not start it
    EXPECT_TRUE(files->FileExists("\\data\\top.txt"));
    EXPECT_TRUE(files->FileExists("data\\x.xml"));
    EXPECT_FALSE(files->FileExists("data\\none.txt"));
    EXPECT_FALSE(files->FileExists("data")); // a folder is no file
    try {
        files->OpenFile("data\\none.txt", 0, false);
        FAIL();
    } catch (const FileError& error) {
        // The message names the place on disk where the loose file would have been, not a pack.
        EXPECT_EQ(error.message, L"Failed to open '" + W(folder.Path()) + L"\\data\\none.txt' file");
    }
}

TEST_F(FileManagerPacks, EntriesReadFromMemoryOrThroughTheSharedHandle)
{
    Pack("data/pack0.pak", {{"a.bin", "0123456789"}, {"b.bin", "abcdefghij"}});
    auto files = Open();
    auto a = files->OpenFile("data\\a.bin", 0, false); // above the limit: read through the host handle
    auto b = files->OpenFile("data\\b.bin", 0, false);
    EXPECT_EQ(a->GetData(), nullptr);
    EXPECT_EQ(a->GetPath(), L"data\\a.bin");
    char x[3] = {}, y[3] = {};
    a->Read(1, x, 3);
    b->Read(1, y, 3);
    // Both entries lie in one pack and share its handle, yet each keeps its own position: after b
    // was read, a goes on with "345".
    a->Read(1, x, 3);
    EXPECT_EQ(std::string(x, 3), "345");
    EXPECT_EQ(std::string(y, 3), "abc");
    char rest[8] = {};
    // Six of ten bytes are read, so four are left when five are asked for. They are delivered and
    // the read fails, instead of running on into the bytes stored behind this entry.
    EXPECT_THROW(a->Read(1, rest, 5), FileError); // the region ends at the entry's end
    EXPECT_EQ(std::string(rest, 4), "6789");
    // A limit equal to the entry's size is enough to load it.
    auto small = files->OpenFile("data\\b.bin", 10, false);
    EXPECT_NE(small->GetData(), nullptr);
    // The handle has to stay open for as long as an entry uses it, not just as long as the manager
    // lives.
    files.reset(); // an entry outlives the manager safely
    b->Read(1, y, 3);
    EXPECT_EQ(std::string(y, 3), "def");
}

TEST_F(FileManagerPacks, AppendedPackIsMountedFirst)
{
    Pack("data/pack0.pak", {{"both.txt", "from pak"}});
    // The literal is split because \x7f would otherwise take the E as a further hex digit.
    std::string program = "\x7f"
                          "ELF program bytes";
    folder.Write("game", program + VelkorTools::AppendedPack(MakePack({{"both.txt", "appended"}})));
    auto files = Open(W(folder.File("game")));
    ASSERT_EQ(files->GetPacks().size(), 2u);
    // The pack begins where the program ends, so the offsets inside it count from there and not
    // from the start of the file.
    EXPECT_EQ(files->GetPacks()[0]->GetPackOffset(), program.size());
    // pack0.pak holds the same name under the same prefix; the appended pack wins by being mounted
    // before it.
    EXPECT_EQ(ReadData(*files, "data\\both.txt"), "appended");

    // A trailer length larger than the program: nothing is mounted from it.
    std::string bad = "prog" + filestest::U32(1000) + "APC";
    // The file is 11 bytes long while its trailer claims a pack of 1000, so the start would lie
    // before the file. pack0.pak is still mounted, which gives the count of 1.
    folder.Write("bad", bad);
    EXPECT_EQ(Open(W(folder.File("bad")))->GetPacks().size(), 1u);
    EXPECT_TRUE(log.Contains(L"Incorrect pack file format"));
}

TEST_F(FileManagerPacks, VpakAppendsToAProgramFile)
{
    folder.Write("content/x.txt", "in pack");
    folder.Write("game", "program");
    VelkorTools::WritePackFromFolder(folder.File("content"), folder.File("p.pak"));
    VelkorTools::AppendPack(folder.File("game"), folder.File("p.pak"));
    // A program that already carries a pack must not get a second one.
    EXPECT_THROW(VelkorTools::AppendPack(folder.File("game"), folder.File("p.pak")), VelkorTools::PackError);
    // With the pack file gone, the copy inside the program is the one source left for data\x.txt;
    // the loose original lies under content.
    std::filesystem::remove(folder.File("p.pak"));
    auto files = Open(W(folder.File("game")));
    EXPECT_EQ(ReadData(*files, "data\\x.txt"), "in pack");
}

TEST_F(FileManagerPacks, PacksBelowCapitalisedFoldersAndDamagedPacksAreHandled)
{
    Pack("Data/Extra/Pack1.PAK", {{"e.txt", "extra"}});
    // Begins with the letters of the magic, but not where the format has them. A damaged pack must
    // be skipped without keeping the others from being mounted.
    folder.Write("data/broken.pak", "VEPAK but not a pack at all");
    auto files = Open();
    EXPECT_TRUE(log.Contains(L"Incorrect pack file format"));
    // The prefix is in lower case although the folders are not, and the extension .PAK is accepted
    // as well.
    ASSERT_EQ(files->GetMountPrefixes(), (std::vector<std::string>{"data\\extra\\"}));
    EXPECT_EQ(ReadData(*files, "data\\extra\\e.txt"), "extra");
}

TEST_F(FileManagerPacks, SymbolicLinksToOtherFoldersAreNotFollowed)
{
    testsupport::TempFolder outside;
    // The pack is a good one, so an empty list can only come from the link not being followed.
    outside.Write("elsewhere.pak", MakePack({{"far.txt", "far"}}));
    std::filesystem::create_directory_symlink(outside.Path(), folder.File("linked"));
    auto files = Open();
    EXPECT_TRUE(files->GetPacks().empty());
}

TEST_F(FileManagerPacks, LooseFilesAreFoundWhateverTheCase)
{
    folder.Write("Data/Textures/Sky.DDS", "sky");
    auto files = Open();
    EXPECT_EQ(ReadData(*files, "data\\textures\\sky.dds"), "sky");
    // Every part of a loose path is matched without regard to case, unlike the names inside a
    // pack.
    EXPECT_TRUE(files->FileExists("DATA\\TEXTURES\\SKY.DDS"));
    EXPECT_FALSE(files->FileExists("data\\textures\\sky.png"));
    // Writing into a folder of another case reuses it.
    files->OpenDiskFile(true, L"data\\textures\\new.txt", 0, false)->Write("n", 1, 1);
    // The writer was a temporary, closed at the end of its statement, so the file is already in
    // place. Finding it under the capitalised folders shows that no second lower case folder
    // received it.
    EXPECT_EQ(folder.Read("Data/Textures/new.txt"), "n");
    EXPECT_TRUE(files->FileExists("data\\TEXTURES\\NEW.TXT"));
}

TEST_F(FileManagerPacks, ResolvePathKeepsAbsolutePaths)
{
    auto files = Open();
    const std::wstring base = W(folder.Path());
    EXPECT_EQ(files->ResolvePath(L"C:\\a"), L"C:\\a");
    EXPECT_EQ(files->ResolvePath(L"\\\\server\\a"), L"\\\\server\\a");
    EXPECT_EQ(files->ResolvePath(L"/tmp/a"), L"/tmp/a");
    // A single leading backslash does not make a path absolute. It is joined like any other name,
    // which leaves two separators in a row.
    EXPECT_EQ(files->ResolvePath(L"\\a"), base + L"\\\\a");
    EXPECT_EQ(files->ResolvePath(L""), base + L"\\");
}

TEST_F(FileManagerPacks, OpenDiskFileCreatesFoldersAndNeverReadsPacks)
{
    Pack("data/pack0.pak", {{"p.txt", "pack"}});
    auto files = Open();
    // p.txt exists in the pack alone, so a disk open has to fail even though OpenFile would find
    // it.
    EXPECT_THROW(files->OpenDiskFile(false, L"data\\p.txt", 0, false), FileError);
    // None of the three folders exists yet; opening for writing creates them.
    files->OpenDiskFile(true, L"users\\a\\b\\c.bin", 0, false)->Write("xyz", 1, 3);
    EXPECT_EQ(folder.Read("users/a/b/c.bin"), "xyz");
}

TEST_F(FileManagerPacks, FontFoldersFromDiskAndPacksSortedWithoutDuplicates)
{
    Pack("data/pack0.pak", {{"fonts/main/font.xml", "x"}, {"fonts/Title/font.xml", "x"}});
    folder.Write("data/fonts/Main/font.xml", "x");
    folder.Write("data/fonts/console/font.xml", "x");
    auto files = Open();
    std::vector<std::string> out;
    files->ListFontFolders(out);
    // Names that differ just in case count as one, so Main on disk and main in the pack give a
    // single entry. The order is by character code, which puts the capital T before the small
    // letters.
    EXPECT_EQ(out, (std::vector<std::string>{"data\\fonts\\Title", "data\\fonts\\console", "data\\fonts\\main"}));
}

TEST(ContentBuild, GameDataReadsFromLooseFilesAndThePack)
{
    const std::string source = VELKOR_SOURCE_DIR;
    // The pack is made by the tool in this run from the content sources.
    testsupport::TempFolder folder;
    // Copied as a loose file, while the rest of the content is reached through the pack.
    folder.Write("data/distributor.xml", VelkorTools::ReadWholeFile(source + "/content/data/distributor.xml"));
    VelkorTools::WritePackFromFolder(source + "/content/pack0", folder.File("data/pack0.pak"));
    LogCapture log;
    FileManager files(W(folder.Path()), true, L"/dev/null");
    EXPECT_TRUE(files.FileExists("data\\distributor.xml"));
    EXPECT_TRUE(files.FileExists("data\\pack_contents.xml"));
    // The file is not on disk, so the check above can only have been answered by the pack.
    EXPECT_FALSE(std::filesystem::exists(folder.File("data/pack_contents.xml")));
}

TEST_F(FileManagerPacks, AMissRememberedForPacksNeverHidesAFileWrittenLater)
{
    Pack("data/pack0.pak", {{"cfg.txt", "packed"}, {"other.txt", "o"}});
    auto files = Open();
    // Each way of writing the loose file must be noticed after a remembered miss.
    struct Case {
        // The three rows write through the manager as binary, through the manager as text, and
        // with a FileBinary that is given no manager. Each writer is a temporary, so the file is
        // closed before the callback returns.
        const char* path;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"data\\cfg.txt",
         [&] { files->OpenDiskFile(true, L"data\\cfg.txt", 0, false)->Write("loose", 1, 5); }},
        {"data\\new.txt",
         [&] { files->OpenDiskTextFile(L"data\\new.txt", FileTextual::ModeWrite, FileTextual::Ansi, false)->WriteString("loose"); }},
        {"data\\direct.txt",
         [&] { FileBinary(W(folder.File("data/direct.txt")), true, 0, false).Write("loose", 1, 5); }},
    };
    for (const Case& c : cases) {
        // cfg.txt is in the pack and the other two are nowhere, so this is also what FileExists
        // has to say while no loose file exists.
        bool inPack = files->FindInPacks(c.path).found;
        EXPECT_EQ(files->FileExists(c.path), inPack) << c.path;
        EXPECT_EQ(files->FileExists(c.path), inPack) << c.path; // answered from the cache
        c.write();
        EXPECT_TRUE(files->FileExists(c.path)) << c.path;
        // For cfg.txt this also shows that the new loose file now hides the packed one, which
        // would still read "packed".
        EXPECT_EQ(ReadData(*files, c.path), "loose") << c.path;
    }
    // A file put there by other means is seen once the caches are forgotten.
    EXPECT_EQ(ReadData(*files, "data\\other.txt"), "o");
    // Written past the engine, so nothing tells the cache about it. The read just before has
    // remembered that no loose file exists, and without the next call the packed "o" could still
    // be returned.
    folder.Write("data/other.txt", "outside");
    files->ForgetFolderCache();
    EXPECT_EQ(ReadData(*files, "data\\other.txt"), "outside");
    // Disk-only opens never use the cache.
    EXPECT_THROW(files->OpenDiskFile(false, L"data\\late.txt", 0, false), FileError);
    folder.Write("data/late.txt", "late");
    // The same open failed a moment ago and now succeeds without any cache being cleared.
    EXPECT_EQ(ReadAll(*files->OpenDiskFile(false, L"data\\late.txt", 0, false)), "late");
}

TEST_F(FileManagerPacks, PreloadedEntriesReadTheSameWhicheverWayTheyAreRead)
{
    Pack("data/pack0.pak", {{"a.bin", "0123456789"}, {"empty.bin", ""}});
    auto files = Open();
    // Whole, piecewise after a seek, through GetData, and after the manager is gone.
    auto whole = files->OpenFile("data\\a.bin", 10, false);
    auto pieces = files->OpenFile("data\\a.bin", 10, false);
    // A limit well above the size has to behave like one that is just large enough.
    auto viewed = files->OpenFile("data\\a.bin", 100, false);
    auto late = files->OpenFile("data\\a.bin", 10, false);
    auto empty = files->OpenFile("data\\empty.bin", 10, false);
    for (FileBinary* file : {whole.get(), pieces.get(), viewed.get(), late.get(), empty.get()}) {
        EXPECT_TRUE(file->IsInMemory());
        // Loaded entries need no handle, even though they come from a pack on disk.
        EXPECT_EQ(file->GetHandle(), nullptr);
    }
    EXPECT_EQ(ReadAll(*whole), "0123456789");
    // The file stands at its end after the full read; going back to 4 leaves six bytes.
    EXPECT_TRUE(whole->Seek(0, 4));
    char tail[6] = {};
    whole->Read(1, tail, 6); // the rest again
    EXPECT_EQ(std::string(tail, 6), "456789");
    char two[2] = {};
    pieces->Seek(0, 3);
    pieces->Read(1, two, 2);
    EXPECT_EQ(std::string(two, 2), "34");
    // Called between two reads: the position must stay at 5, or the next read would not return
    // "56789".
    EXPECT_NE(pieces->GetData(), nullptr);
    char rest[8] = {};
    EXPECT_THROW(pieces->Read(1, rest, 8), FileError); // the short-read error as always
    EXPECT_EQ(std::string(rest, 5), "56789");
    ASSERT_NE(viewed->GetData(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(viewed->GetData()), 10), "0123456789");
    // Null from GetData means that a file is not in memory, so an empty entry that is loaded still
    // has to give a pointer.
    EXPECT_NE(empty->GetData(), nullptr);
    files.reset();
    // Its first read comes after the manager is gone, so the bytes must not depend on the
    // manager's lifetime.
    EXPECT_EQ(ReadAll(*late), "0123456789");
}
