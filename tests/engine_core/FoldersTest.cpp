/*
 * Checks path text handling and folder work on a real temporary directory. The path functions are
 * given plain strings with backslashes, and the narrow and wide versions do not always agree.
 * Listing and copying turn names into lower case and pass over dot names, and neither listing nor
 * deleting goes through a link. User folders are resolved in two layers: a replaceable source in
 * the platform code gives a path, and the engine getters create it or fall back when it is empty.
 */
#include "engine/core/Errors.h"
#include "engine/core/Folders.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "platform/os/Os.h"
#include "support/PublishedValue.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

using namespace VelkorEngine;
namespace fs = std::filesystem;

namespace {

class FoldersTest : public ::testing::Test {
protected:
    std::wstring W(const std::string& relative = "") const
    {
        return Utf8ToWide(relative.empty() ? temp.Path() : temp.File(relative));
    }
    // Looks at the entry itself and not through it, so a link counts as existing even if its
    // target is gone.
    bool Exists(const std::string& relative) const { return fs::exists(fs::symlink_status(temp.File(relative))); }
    std::vector<std::wstring> Sorted(std::vector<std::wstring> list) const
    {
        std::sort(list.begin(), list.end());
        return list;
    }
    testsupport::TempFolder temp;
};

// Sets an environment variable for the test's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        // Copied into a string because the setenv below may invalidate what getenv returned. An
        // unset variable leaves old_ empty, and the destructor then unsets it again instead of
        // writing an empty text.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace

TEST(PathStringsTest, FolderFileAndExtensionParts)
{
    EXPECT_EQ(GetFolderPart("a\\b\\c.xml"), "a\\b");
    EXPECT_EQ(GetFolderPart("c.xml"), "");
    EXPECT_EQ(GetFolderPartW(L"a\\b\\c.xml"), L"a\\b");
    EXPECT_EQ(GetFileNamePartW(L"a\\b\\c.xml"), L"c.xml");
    EXPECT_EQ(GetFileNamePartW(L"c.xml"), L"c.xml");

    // The narrow and wide functions must agree on each row. An empty extension takes the dot away
    // as well, and a path that ends in a dot gets no second one.
    struct Case {
        const char* extension;
        const char* path;
        const char* expected;
    } cases[] = {
        {"dds", "a.b\\c", "a.dds"}, // the last '.' wins, even in a folder name
        {"dds", "tex\\a.png", "tex\\a.dds"},
        {"", "tex\\a.png", "tex\\a"},
        {"dds", "tex\\a", "tex\\a.dds"},
        {"", "tex\\a", "tex\\a"},
        {"srf", "a.", "a.srf"},
    };
    for (const Case& c : cases) {
        std::string narrow = c.path;
        ChangeExtension(c.extension, narrow);
        EXPECT_EQ(narrow, c.expected) << c.path << " / " << c.extension;
        std::wstring wide = ToWide(c.path);
        ChangeExtensionW(ToWide(c.extension), wide);
        EXPECT_EQ(wide, ToWide(c.expected)) << c.path << " / " << c.extension;
    }
}

TEST(PathStringsTest, JoinRelativePathFoldsParentsByTheNarrowRule)
{
    // The relative path is put behind the base's folder and parent steps are then folded: 'a\b'
    // and '..\d.png' give 'a\b\..\d.png', then 'a\d.png'. A base without a folder still gets the
    // separator, giving '\d.png'. A leading backslash in the relative path drops the base
    // altogether.
    struct Case {
        const char* base;
        const char* relative;
        const char* expected;
    } cases[] = {
        {"a\\b\\c.xml", "..\\d.png", "a\\d.png"},
        {"c.xml", "d.png", "\\d.png"},
        {"a\\b\\c.xml", "\\x\\y.png", "x\\y.png"},
        {"a\\b\\c\\e.xml", "..\\..\\d.png", "a\\d.png"},
        {"a\\bb\\c.xml", "..\\d.png", "a\\d.png"},
        {"b\\c.xml", "..\\d.png", "b\\..\\d.png"}, // no separator before the folder: kept
        {"a\\b\\c.xml", "..", "a\\b\\.."},         // ".." at the very end: kept
        {"a\\b\\c.xml", "..\\", "a\\"},
    };
    for (const Case& c : cases) {
        std::string out = "old";
        JoinRelativePath(c.base, c.relative, out);
        EXPECT_EQ(out, c.expected) << c.base << " + " << c.relative;
    }
    // With an empty relative path the base is ignored and the text already in the output is folded
    // in place.
    std::string held = "x\\y\\..\\z";
    JoinRelativePath("ignored\\f", "", held);
    EXPECT_EQ(held, "x\\z");
}

TEST(PathStringsTest, JoinRelativePathWFoldsParentsByTheWideRule)
{
    // The wide function takes the relative path first. It also folds where the narrow one does
    // not: 'b\..\c' becomes 'c', and a closing '..' is folded too. An empty relative path empties
    // the output instead of folding what was there.
    struct Case {
        const wchar_t* relative;
        const wchar_t* base;
        const wchar_t* expected;
    } cases[] = {
        {L"..\\d.png", L"a\\b\\c.xml", L"a\\d.png"},
        {L"d.png", L"c.xml", L"\\d.png"},
        {L"\\x\\y.png", L"a\\b\\c.xml", L"x\\y.png"},
        {L"..\\..\\d.png", L"a\\b\\c\\e.xml", L"a\\d.png"},
        {L"..\\c", L"b\\f.xml", L"c"}, // no separator before: cut from the start
        {L"..", L"a\\b\\c.xml", L"a"}, // the folder before a closing ".." goes with it
        {L"", L"a\\b\\c.xml", L""},
    };
    for (const Case& c : cases) {
        std::wstring out = L"old";
        JoinRelativePathW(c.relative, c.base, out);
        EXPECT_EQ(out, c.expected) << WideToUtf8(c.base) << " + " << WideToUtf8(c.relative);
    }
}

TEST_F(FoldersTest, ListFilesFiltersLowerCasesAndSkipsHidden)
{
    temp.Write("Data.PAK", "x");
    temp.Write("x.pak.bak", "x");
    temp.Write("readme.txt", "x");
    temp.Write(".hidden.pak", "x");
    temp.Write("Sub/Inner.Pak", "x");
    temp.Write("Sub/.secret/deep.pak", "x");
    const std::wstring root = W() + L"\\";

    // A filter matches anywhere in the name and in either case, which is why '.PAK' also finds
    // x.pak.bak. '*.*' and the empty filter both let everything through except dot names; the
    // recursive row shows that a dot folder hides its contents too.
    struct Case {
        const wchar_t* filter;
        bool recursive;
        std::vector<std::wstring> expected;
    } cases[] = {
        {L"*.*", false, {root + L"data.pak", root + L"readme.txt", root + L"x.pak.bak"}},
        {L"", false, {root + L"data.pak", root + L"readme.txt", root + L"x.pak.bak"}},
        {L".PAK", false, {root + L"data.pak", root + L"x.pak.bak"}},
        {L".pak", true, {root + L"data.pak", root + L"sub\\inner.pak", root + L"x.pak.bak"}},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> out{L"kept"};
        ListFiles(W(), c.filter, c.recursive, out);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.front(), L"kept"); // appends
        out.erase(out.begin());
        EXPECT_EQ(Sorted(out), c.expected) << WideToUtf8(c.filter);
    }

    std::vector<std::wstring> folders;
    ListFolders(W(), folders);
    EXPECT_EQ(folders, std::vector<std::wstring>{root + L"sub"});

    std::vector<std::wstring> none;
    ListFiles(W("missing"), L"", true, none);
    ListFolders(W("missing"), none);
    EXPECT_TRUE(none.empty());
}

TEST_F(FoldersTest, RecursiveListingNeverFollowsALinkRoundACycle)
{
    temp.Write("a/file.txt", "x");
    // The link leads back to the root, so following it would list file.txt again as
    // a\loop\a\file.txt and so on.
    fs::create_directory_symlink(temp.Path(), temp.File("a/loop"));
    std::vector<std::wstring> out;
    ListFiles(W(), L"", true, out);
    EXPECT_EQ(out, std::vector<std::wstring>{W() + L"\\a\\file.txt"});
}

TEST_F(FoldersTest, CreateFolderAndFolderPath)
{
    CreateFolder(W("one"));
    EXPECT_TRUE(FolderExists(W("one")));
    try {
        CreateFolder(W("one"));
        FAIL() << "an existing folder cannot be created";
    } catch (const Error& error) {
        EXPECT_EQ(error.message, L"Error creating folder '" + W("one") + L"'!");
    }
    EXPECT_THROW(CreateFolder(W("no\\such\\parent")), Error);

    // The part after the last backslash is taken as a file name: p, q and r are created, 'last' is
    // not.
    CreateFolderPath(W() + L"\\p\\q\\r\\last");
    EXPECT_TRUE(FolderExists(W("p/q/r")));
    EXPECT_FALSE(Exists("p/q/r/last"));
    temp.Write("plain", "x");
    EXPECT_FALSE(FolderExists(W("plain")));
    CreateFolderPath(W("plain") + L"\\x\\y"); // failures are ignored
}

TEST_F(FoldersTest, CopyFileAndFolderOverwrite)
{
    temp.Write("src/Art/One.png", "new one");
    temp.Write("src/top.txt", "new top");
    temp.Write("src/.hidden", "h");
    temp.Write("dst/art/one.png", "old one");
    temp.Write("dst/top.txt", "old top");
    temp.Write("dst/other.txt", "other");

    // Copies are written in lower case, so Art/One.png lands on the existing art/one.png even
    // where the file system tells cases apart. Files that exist only in the target stay.
    CopyFolder(W("src"), W("dst"));
    EXPECT_EQ(temp.Read("dst/art/one.png"), "new one");
    EXPECT_EQ(temp.Read("dst/top.txt"), "new top");
    EXPECT_EQ(temp.Read("dst/other.txt"), "other");
    EXPECT_FALSE(Exists("dst/.hidden"));

    CopyFolder(W("src"), W("fresh"));
    EXPECT_EQ(temp.Read("fresh/art/one.png"), "new one");

    // Into a folder of its own: copies what was there and ends.
    CopyFolder(W("src"), W("src") + L"\\Art\\again");
    // The target folder lies inside the source. Its own name keeps the spelling passed in,
    // Art/again, while copied names below it are in lower case; the missing art/again shows that
    // the copy did not take in its own output.
    EXPECT_EQ(temp.Read("src/Art/again/top.txt"), "new top");
    EXPECT_EQ(temp.Read("src/Art/again/art/one.png"), "new one");
    EXPECT_FALSE(Exists("src/Art/again/art/again"));

    CopyFileTo(W("src/top.txt"), W("dst/copy.txt"));
    EXPECT_EQ(temp.Read("dst/copy.txt"), "new top");
    try {
        CopyFileTo(W("src/missing"), W("dst/x"));
        FAIL() << "copying a missing file must fail";
    } catch (const Error& error) {
        EXPECT_EQ(error.message, L"Error copying file '" + W("src/missing") + L"' to '" + W("dst/x") + L"'!");
    }
}

TEST_F(FoldersTest, DeleteRemovesTreesButNeverFollowsLinks)
{
    temp.Write("tree/a.txt", "x");
    temp.Write("tree/Sub/b.txt", "x");
    temp.Write("tree/Sub/Deeper/c.txt", "x");
    temp.Write("keep/precious.txt", "x");
    // One link inside the tree and one given as the target itself: in both cases the link must go
    // and the folder behind it keep its file.
    fs::create_directory_symlink(temp.File("keep"), temp.File("tree/Sub/link"));
    fs::create_directory_symlink(temp.File("keep"), temp.File("toplink"));

    DeleteFileOrFolder(W("tree"));
    EXPECT_FALSE(Exists("tree"));
    DeleteFileOrFolder(W("toplink"));
    EXPECT_FALSE(Exists("toplink"));
    EXPECT_EQ(temp.Read("keep/precious.txt"), "x");

    temp.Write("single.txt", "x");
    DeleteFileOrFolder(W("single.txt"));
    EXPECT_FALSE(Exists("single.txt"));

    // Deleting passes over dot files, so the folder is not empty at the end and stays, though its
    // plain file is gone.
    temp.Write("guarded/.hidden", "x");
    temp.Write("guarded/plain.txt", "x");
    DeleteFileOrFolder(W("guarded"));
    EXPECT_TRUE(Exists("guarded/.hidden"));
    EXPECT_FALSE(Exists("guarded/plain.txt"));

    DeleteFileOrFolder(L"");
    DeleteFileOrFolder(W("missing"));
}

TEST_F(FoldersTest, UserFoldersAreCreatedAndFallBack)
{
    std::string base = temp.File("user");
    // The source holds a reference to the local base, so it has to be replaced before the test
    // ends; the last line puts the default back.
    platform::os::SetUserFolderSource([&](platform::os::UserFolder which) -> std::string {
        switch (which) {
        case platform::os::UserFolder::AppData: return base + "/share";
        case platform::os::UserFolder::Documents: return base + "/Documents";
        case platform::os::UserFolder::Desktop: return base + "/Desktop";
        }
        return {};
    });
    EXPECT_EQ(GetAppDataFolder(), Utf8ToWide(base + "/share"));
    EXPECT_EQ(GetDocumentsFolder(), Utf8ToWide(base + "/Documents"));
    EXPECT_EQ(GetDesktopFolder(), Utf8ToWide(base + "/Desktop"));
    EXPECT_TRUE(fs::is_directory(base + "/share"));
    EXPECT_TRUE(fs::is_directory(base + "/Desktop"));

    // With no path from the source, two getters fall back to the program folder while the desktop
    // getter returns an empty text.
    platform::os::SetUserFolderSource([](platform::os::UserFolder) { return std::string(); });
    EXPECT_EQ(GetAppDataFolder(), GetProgramFolder());
    EXPECT_EQ(GetDocumentsFolder(), GetProgramFolder());
    EXPECT_EQ(GetDesktopFolder(), L"");
    platform::os::SetUserFolderSource({});
}

TEST_F(FoldersTest, XdgFoldersComeFromTheEnvironmentAndUserDirs)
{
    std::string home = temp.File("home");
    ScopedEnv homeVar("HOME", home.c_str());
    ScopedEnv configVar("XDG_CONFIG_HOME", nullptr);
    using platform::os::UserFolder;
    using platform::os::UserFolderPath;
    {
        ScopedEnv dataVar("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(UserFolderPath(UserFolder::AppData), home + "/.local/share");
        EXPECT_EQ(UserFolderPath(UserFolder::Documents), home);
        EXPECT_EQ(UserFolderPath(UserFolder::Desktop), home + "/Desktop");
    }
    {
        // A trailing slash is dropped; a relative path, as in the next block, is ignored in favour
        // of the default.
        ScopedEnv dataVar("XDG_DATA_HOME", "/data/home/");
        EXPECT_EQ(UserFolderPath(UserFolder::AppData), "/data/home");
    }
    {
        ScopedEnv dataVar("XDG_DATA_HOME", "relative/ignored");
        EXPECT_EQ(UserFolderPath(UserFolder::AppData), home + "/.local/share");
    }
    temp.Write("home/.config/user-dirs.dirs", "# written by the desktop\n"
                                              "XDG_DESKTOP_DIR=\"/srv/My Desk\"\r\n"
                                              "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n"
                                              "XDG_MUSIC_DIR=\"$HOME/Music\"\n");
    EXPECT_EQ(UserFolderPath(UserFolder::Documents), home + "/Papers");
    EXPECT_EQ(UserFolderPath(UserFolder::Desktop), "/srv/My Desk");

    // Neither entry is usable, one being relative and the other without quotes, so both folders
    // return to their defaults.
    temp.Write("cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"not/absolute\"\nXDG_DESKTOP_DIR=broken\n");
    ScopedEnv otherConfig("XDG_CONFIG_HOME", temp.File("cfg").c_str());
    EXPECT_EQ(UserFolderPath(UserFolder::Documents), home);
    EXPECT_EQ(UserFolderPath(UserFolder::Desktop), home + "/Desktop");
}

TEST_F(FoldersTest, ScreenSaverInstallationOnlyLogs)
{
    testsupport::PublishedValue<MessageManager> log(L"Test", L"", false, false, L"");
    temp.Write("saver.scr", "x");
    // The text after the path would create the file 'ran' if it ever reached a shell. The checks
    // show one message logged, no command run and the saver file still in place.
    InstallScreenSaver(W("saver.scr") + L"; touch " + W("ran"));
    ASSERT_EQ(log.newMessages.size(), 1u);
    EXPECT_NE(log.newMessages[0]->text.find(W("saver.scr")), std::wstring::npos);
    EXPECT_EQ(log.newMessages[0]->kind, 2);
    EXPECT_FALSE(Exists("ran"));
    EXPECT_TRUE(Exists("saver.scr"));
}
