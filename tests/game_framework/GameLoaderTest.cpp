/*
 * Tests the start object in two parts: the static helpers that work out the distributor, version,
 * base folder and locale, and the full Run from taking the lock to the exit code. The helpers get
 * temporary folders and registry files in place of real ones. For Run, derived loaders override
 * CreateGame either to throw or to return a game that fires exit after three frames. Their lock
 * folder is set in the constructor, since Run takes the lock before it creates the game.
 */
#include "GameTestSupport.h"

#include "engine/config/Config.h"
#include "engine/core/Errors.h"
#include "engine/runtime/Engine.h"
#include "platform/registry/Registry.h"

#include <clocale>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using GameFramework::GameLoaderBase;

// Capitals are lowered and all other characters dropped: "Big-Fish 7 Games" loses its hyphen,
// digit and spaces. If nothing is left, as with "12-34 !", the result is "default".
TEST(GameLoader, DistributorNamesKeepOnlyLowerCaseLetters)
{
    const struct {
        const char* given;
        const char* expected;
    } cases[] = {
        {"Big-Fish 7 Games", "bigfishgames"},
        {"ALAWAR", "alawar"},
        {"12-34 !", "default"},
        {"", "default"},
        {"Caf\xc3\xa9 Net", "cafnet"}, // an accented letter goes, as does any byte above 127
    };
    for (const auto& c : cases)
        EXPECT_EQ(GameLoaderBase::NormaliseDistributorName(c.given), c.expected) << c.given;
}

// Points the registry at two text files in a temporary folder for as long as the object lives.
struct RegistryFiles {
    RegistryFiles()
    {
        platform::registry::SetFiles(temp.File("machine.txt"), temp.File("user.txt"));
    }
    // The destructor body runs before the members are destroyed, so the registry lets go of the
    // files while their folder still exists.
    ~RegistryFiles() { platform::registry::SetFiles("", ""); }
    testsupport::TempFolder temp;
};

// The steps build on each other: the registry files and the pack are changed one at a time, and
// each check shows which source now wins.
TEST(GameLoader, VersionAndBaseFolderFollowTheirPrecedence)
{
    RegistryFiles registry;
    testsupport::TempFolder program;
    testsupport::TempFolder install;
    const std::wstring key = GameLoaderBase::MakeRegistryKeyPath(L"Maker", L"Product");
    EXPECT_EQ(key, L"SOFTWARE\\Maker\\Product");
    const std::wstring programFolder = VelkorEngine::Utf8ToWide(program.Path());

    // Nothing anywhere: version stays, the program folder is the base.
    EXPECT_EQ(GameLoaderBase::ReadGameVersion(key, 1), 1);
    EXPECT_EQ(GameLoaderBase::ResolveBaseFolder(programFolder, key), programFolder);

    // Per-user values count when the machine has none; a number value does not.
    registry.temp.Write("user.txt", "[SOFTWARE\\Maker\\Product]\n\"Version\"=\"12\"\n\"InstallPath\"=\"" +
                                        install.Path() + "\"\n");
    // The number is hexadecimal, 99 in decimal. Getting 12 below shows that it was skipped for the
    // user's text and not converted.
    registry.temp.Write("machine.txt", "[SOFTWARE\\Maker\\Product]\n\"Version\"=dword:00000063\n");
    EXPECT_EQ(GameLoaderBase::ReadGameVersion(key, 1), 12);
    EXPECT_EQ(GameLoaderBase::ResolveBaseFolder(programFolder, key), VelkorEngine::Utf8ToWide(install.Path()));

    // Machine-wide text wins over the user's.
    registry.temp.Write("machine.txt", "[SOFTWARE\\Maker\\Product]\n\"Version\"=\"3x\"\n");
    // Reading stops at the first character that is not a digit, so "3x" gives 3.
    EXPECT_EQ(GameLoaderBase::ReadGameVersion(key, 1), 3);

    // A pack file beside the program: InstallPath is never consulted; a
    // folder of that name does not count.
    program.Write("data/pack0.pak/keep", "");
    EXPECT_EQ(GameLoaderBase::ResolveBaseFolder(programFolder, key), VelkorEngine::Utf8ToWide(install.Path()));
    // The folder has to go first, because a file of the same name cannot be written while it is
    // there.
    std::filesystem::remove_all(program.File("data/pack0.pak"));
    program.Write("data/pack0.pak", "pack");
    EXPECT_EQ(GameLoaderBase::ResolveBaseFolder(programFolder, key), programFolder);
}

// The name is returned as written, without normalising. Only a distributor element directly under
// the root counts, and a missing file, a missing attribute or broken XML all give an empty text.
TEST(GameLoader, TheDistributorComesFromItsLooseFile)
{
    testsupport::TempFolder base;
    const std::wstring folder = VelkorEngine::Utf8ToWide(base.Path());
    const struct {
        const char* file; // null: no file
        const char* expected;
    } cases[] = {
        {nullptr, ""},
        {"<root><distributor name=\"Big Fish-2\"/></root>", "Big Fish-2"},
        {"\xef\xbb\xbf<root><distributor name=\"Utf8\"/></root>", "Utf8"},
        {"<root><other><distributor name=\"deep\"/></other></root>", ""},
        {"<root><distributor/></root>", ""},
        {"<root><distributor name=\"x\"", ""},
    };
    for (const auto& c : cases) {
        // Clears the file of the case before, so that the null case really has none. Removing a
        // file that does not exist is no error.
        std::filesystem::remove(base.File("data/distributor.xml"));
        if (c.file != nullptr)
            base.Write("data/distributor.xml", c.file);
        EXPECT_EQ(GameLoaderBase::ReadDistributorAttribute(folder), c.expected) << (c.file ? c.file : "none");
    }
    // UTF-16 with its byte-order mark.
    std::string utf16 = "\xff\xfe";
    // Each ASCII character is followed by a zero byte, which makes little-endian UTF-16. The zero
    // is added as a char, since an empty C string would append nothing.
    for (char c : std::string("<r><distributor name=\"Wide\"/></r>"))
        utf16 += std::string(1, c) + '\0';
    base.Write("data/distributor.xml", utf16);
    EXPECT_EQ(GameLoaderBase::ReadDistributorAttribute(folder), "Wide");
}

TEST(GameLoader, TheLocaleReadsNumbersWithAPoint)
{
    GameLoaderBase::SetStartupLocale();
    // A null locale only asks for the current setting and changes nothing.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_EQ(std::string(std::localeconv()->decimal_point), ".");
}

// A start object whose game throws one kind of exception from its creation.
class ThrowingLoader : public GameLoaderBase {
public:
    // The product name has spaces at both ends on purpose: a later test expects its lock file to
    // be called "test game.lock".
    ThrowingLoader(int kind, const std::string& folder)
        : GameLoaderBase(L"Test Maker", L" Test Game ", nullptr, nullptr, "", 0), kind(kind)
    {
        lockFolder = folder;
    }
    // Kinds 0 to 4 throw before any game exists; any other kind throws from the constructor of a
    // game whose base is already complete.
    GameFramework::GameBase* CreateGame() override
    {
        switch (kind) {
        case 0:
            throw VelkorEngine::Error(L"plain error");
        case 1:
            throw VelkorEngine::FileError(L"Failed to open 'x' file");
        case 2:
            throw VelkorEngine::FatalError(L"fatal one");
        case 3:
            throw std::runtime_error("standard one");
        case 4:
            throw 42;
        default: {
            // The game's own constructor fails after the engine exists: the
            // base part is destroyed once, by the language.
            struct Failing : frameworktest::TestGame {
                explicit Failing(const std::wstring& base) : TestGame(base)
                {
                    throw VelkorEngine::FatalError(L"late failure");
                }
            };
            // When the constructor throws, the language destroys the finished base part and frees
            // the memory, so no pointer is returned and the loader has nothing to delete.
            return new Failing(baseFolder);
        }
        }
    }
    int kind;
};

// Run must turn each kind of exception into one message and a failure code, and leave neither a
// game nor an engine behind.
TEST(GameLoader, EveryEscapingExceptionEndsInTheFatalErrorBox)
{
    frameworktest::UserFolders folders;
    const struct {
        int kind;
        const char* box;
    } cases[] = {
        {0, "Fatal Error: plain error\n"},
        {1, "Fatal Error: Failed to open 'x' file\n"},
        {2, "Fatal Error: fatal one\n"},
        {3, "Fatal Error: standard one\n"},
        {4, "Fatal Error: Unhandled exception!\n"},
        {5, "Fatal Error: late failure\n"},
    };
    for (const auto& c : cases) {
        ThrowingLoader loader(c.kind, folders.temp.Path());
        testing::internal::CaptureStderr();
        // Run returns true even though the game failed; the failure is told by exitCode.
        EXPECT_TRUE(loader.Run());
        std::string box = testing::internal::GetCapturedStderr();
        EXPECT_EQ(loader.exitCode, GameLoaderBase::ExitFatalError);
        EXPECT_NE(loader.exitCode, 0) << "a fatal error is no success";
        EXPECT_EQ(box, c.box);
        EXPECT_EQ(loader.GetGame(), nullptr);
        EXPECT_EQ(VelkorEngine::Config::instance, nullptr) << "the engine is gone";
        // The lock went with the game: a new start object can run again.
        ThrowingLoader again(0, folders.temp.Path());
        // The first loader is still in scope here, so its lock must have been released by the end
        // of Run and not by its destructor.
        testing::internal::CaptureStderr();
        again.Run();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Fatal Error: plain error\n") << c.kind;
    }
}

// A folder standing where the lock file belongs cannot be opened as a file, which makes the lock
// fail.
TEST(GameLoader, AnUnusableLockStopsTheStartWithAMessageBeforeAnythingIsCreated)
{
    frameworktest::UserFolders folders;
    // A folder where the lock of " Test Game " goes.
    std::filesystem::create_directories(folders.temp.File("test game.lock"));
    // Kind 0 would put "plain error" in the box if CreateGame were reached, so the absence of that
    // text proves that the start stopped earlier.
    ThrowingLoader loader(0, folders.temp.Path());
    testing::internal::CaptureStderr();
    EXPECT_TRUE(loader.Run()) << "exit code 1, as for every start that does not play";
    const std::string box = testing::internal::GetCapturedStderr();
    EXPECT_EQ(box.rfind("Fatal Error: ", 0), 0u) << box;
    // The message has to name the full path, so that the user can find what is in the way.
    EXPECT_NE(box.find(folders.temp.File("test game.lock")), std::string::npos) << box;
    EXPECT_EQ(box.find("plain error"), std::string::npos) << "the game was never created";
    EXPECT_EQ(loader.GetGame(), nullptr);
    EXPECT_EQ(loader.exitCode, GameLoaderBase::ExitFatalError) << "a refused start is no success";
}

// A start object that runs a small game for a few frames.
class FramesLoader : public GameLoaderBase {
public:
    explicit FramesLoader(const std::string& folder)
        : GameLoaderBase(L"Test Maker", L"Test Game", nullptr, nullptr, "", 0)
    {
        lockFolder = folder;
    }
    GameFramework::GameBase* CreateGame() override
    {
        // The base frame runs first, so the third frame has already called its handler when exit
        // is fired, and the journal ends with three entries.
        struct Counting : frameworktest::TestGame {
            using TestGame::TestGame;
            void Frame() override
            {
                TestGame::Frame();
                if (frames == 3)
                    VelkorEngine::Config::instance->SetCommandState("exit", 0);
            }
        };
        auto* made = new Counting(baseFolder, restoreMessage);
        made->handlers.emplace_back(new frameworktest::RecordingHandler("h", journal));
        // Copied now, because the game and its engine are gone when Run returns.
        restoreSeen = made->GetEngine()->settings.restoreMessage;
        return made;
    }
    // Kept in the loader, which outlives the game, so the test can read it after Run.
    std::vector<std::string> journal;
    uint32_t restoreSeen = 0;
};

TEST(GameLoader, TheLoopRunsUntilExitIsFired)
{
    frameworktest::UserFolders folders;
    FramesLoader loader(folders.temp.Path());
    EXPECT_TRUE(loader.Run());
    EXPECT_EQ(loader.exitCode, 0) << "a normal end is a success";
    EXPECT_EQ(loader.journal.size(), 3u) << "the frame that fires exit is the last";
    // The number must reach the engine's settings unchanged by way of the game's constructor; the
    // check after it rules out two zeros agreeing.
    EXPECT_EQ(loader.restoreSeen, loader.GetRestoreMessageNumber());
    EXPECT_NE(loader.restoreSeen, 0u);
    EXPECT_EQ(loader.GetGame(), nullptr);
}

} // namespace
