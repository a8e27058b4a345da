// The extras copies into a temporary documents folder: the picture or the
// soundtrack lands in the game's folder there, which is then opened; refused
// requests and failed copies are reported and logged, never fatal.
#include "game/shell/ExtrasFiles.h"

#include "engine/core/Helpers.h"
#include "platform/os/Os.h"
#include "platform/os/ShellOpen.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using TheGame::ExtrasFiles;

// A program folder with one picture and one track, an empty documents folder, and a launcher that
// records instead of opening a real window. The tests read the copies back through temp and the
// opened folders through opened.
struct Extras {
    Extras()
    {
        fs::create_directories(temp.File("program/extras/concepts"));
        fs::create_directories(temp.File("program/extras/music"));
        fs::create_directories(temp.File("documents"));
        temp.Write("program/extras/concepts/concept_3.jpg", "picture");
        temp.Write("program/extras/music/track_0.ogg", "tune");
        platform::os::SetShellLauncher([this](const std::vector<std::string>& arguments) {
            // Only the last argument is kept, the folder to open; the tests do not depend on the
            // command in front of it. The list must not be empty here.
            opened.push_back(arguments.back());
            return true;
        });
    }
    // The launcher holds a pointer to this object, so it is taken out before the members it writes
    // to are destroyed.
    ~Extras() { platform::os::SetShellLauncher({}); }
    // An empty name stays an empty path instead of becoming the temporary folder itself, and so
    // stands for a folder that does not exist. The desktop is empty by default, so a copy that
    // failed to reach the documents cannot succeed there unnoticed.
    ExtrasFiles Files(const std::string& documents = "documents", const std::string& desktop = "")
    {
        auto wide = [this](const std::string& name) {
            return name.empty() ? std::wstring() : VelkorEngine::Utf8ToWide(temp.File(name));
        };
        return ExtrasFiles(wide("program"), wide(documents), wide(desktop));
    }
    testsupport::TempFolder temp;
    testsupport::LogCapture log;
    std::vector<std::string> opened;
};

TEST(ExtrasFiles, CopiesIntoTheDocumentsFolderAndOpensIt)
{
    Extras e;
    std::wstring message;
    ASSERT_TRUE(e.Files().SaveConcept("3", message)) << VelkorEngine::WideToUtf8(message);
    EXPECT_EQ(e.temp.Read("documents/Tolvenn 3 Vorrel/Concepts/concept_3.jpg"), "picture");
    ASSERT_TRUE(e.Files().SaveSoundtrack(message)) << VelkorEngine::WideToUtf8(message);
    EXPECT_EQ(e.temp.Read("documents/Tolvenn 3 Vorrel/Music/track_0.ogg"), "tune");
    // The order matters too: each successful copy opens its own target folder once, the concepts
    // first.
    EXPECT_EQ(e.opened, (std::vector<std::string>{e.temp.File("documents/Tolvenn 3 Vorrel/Concepts"),
                                                  e.temp.File("documents/Tolvenn 3 Vorrel/Music")}));
    EXPECT_TRUE(e.log.Errors().empty());
}

TEST(ExtrasFiles, TheDesktopStandsInWhenTheDocumentsFolderCannotHoldTheCopy)
{
    Extras e;
    // No folder can be made below a plain file, so a copy aimed at this path has to fail on any
    // account's rights.
    e.temp.Write("blocked", "a file where a folder should be");
    fs::create_directories(e.temp.File("desktop"));
    std::wstring message;
    ASSERT_TRUE(e.Files("blocked", "desktop").SaveConcept("3", message));
    EXPECT_EQ(e.temp.Read("desktop/Tolvenn 3 Vorrel/Concepts/concept_3.jpg"), "picture");
    EXPECT_FALSE(e.Files("blocked", "").SaveConcept("3", message)) << "no place at all";
    EXPECT_FALSE(message.empty());
}

// A documents folder equal to the home folder, with or without a closing slash, is replaced by its
// Documents subfolder, while another folder such as home/Papers is used as it is.
TEST(ExtrasFiles, TheUserFoldersAreLookedUpAtTheCopyAndTheHomeFolderIsNoDocumentsFolder)
{
    Extras e;
    const std::string home = e.temp.File("home");
    fs::create_directories(home);
    const char* oldHome = std::getenv("HOME");
    // The value is copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    setenv("HOME", home.c_str(), 1);
    struct Case {
        std::string documents; // what the system names
        std::string expected;  // where the picture lands
    } cases[] = {{home, home + "/Documents"}, {home + "/", home + "/Documents"}, {home + "/Papers", home + "/Papers"}};
    for (const Case& c : cases) {
        // The source refers to the loop's case and to home, so it is replaced in each round and
        // removed after the loop.
        platform::os::SetUserFolderSource([&](platform::os::UserFolder which) {
            return which == platform::os::UserFolder::Documents ? c.documents : home + "/Desktop";
        });
        // Only the program folder is set, so the target has to come from the source installed
        // above, at the time of the copy.
        ExtrasFiles files;
        files.programFolder = VelkorEngine::Utf8ToWide(e.temp.File("program"));
        std::wstring message;
        ASSERT_TRUE(files.SaveConcept("3", message)) << VelkorEngine::WideToUtf8(message);
        const std::string folder = c.expected + "/Tolvenn 3 Vorrel/Concepts";
        // Read takes a path relative to the temporary folder, so its root and the slash after it
        // are cut off, leaving for example "home/Documents/...".
        EXPECT_EQ(e.temp.Read(folder.substr(e.temp.Path().size() + 1) + "/concept_3.jpg"), "picture");
        EXPECT_EQ(files.lastTarget, folder);
        EXPECT_FALSE(fs::exists(home + "/Desktop")) << "nothing is made on the desktop";
        const auto lines = e.log.Texts(VelkorEngine::MessageNormal);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), VelkorEngine::Utf8ToWide("Concept art saved to '" + folder + "'"));
    }
    platform::os::SetUserFolderSource({});
    // A HOME that was not set has to be removed again, because an empty value is not the same as
    // none.
    if (oldHome != nullptr)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}

// The first five requests are not plain numbers; 7 is one, but has no picture. They end alike:
// false, a message for the player and one logged error.
TEST(ExtrasFiles, RefusedRequestsAndFailedCopiesAreReportedNotFatal)
{
    Extras e;
    struct Case {
        const char* number;
    } cases[] = {{""}, {"3.jpg"}, {"..\\..\\secret"}, {"3 & rm"}, {"-1"}, {"7"} /* no such picture */};
    for (const Case& c : cases) {
        std::wstring message;
        EXPECT_FALSE(e.Files().SaveConcept(c.number, message)) << c.number;
        EXPECT_FALSE(message.empty()) << c.number;
    }
    EXPECT_EQ(e.log.Errors().size(), std::size(cases));
    EXPECT_TRUE(e.opened.empty());

    fs::remove_all(e.temp.File("program/extras/music"));
    std::wstring message;
    EXPECT_FALSE(e.Files().SaveSoundtrack(message));
    // The missing source must not leave an empty Music folder in the documents.
    EXPECT_FALSE(fs::exists(e.temp.File("documents/Tolvenn 3 Vorrel/Music")));
    EXPECT_TRUE(ExtrasFiles::IsNumber("0012"));
}

} // namespace
