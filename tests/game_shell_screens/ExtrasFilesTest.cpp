// The extras copies into a temporary documents folder: the picture or the
// soundtrack lands in the game's folder there, which is then opened; refused
// requests and failed copies are reported and logged, never fatal.
#include "game/ExtrasFiles.h"

#include "engine/core/Helpers.h"
#include "platform/os/ShellOpen.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using TheGame::ExtrasFiles;

struct Extras {
    Extras()
    {
        fs::create_directories(temp.File("program/extras/concepts"));
        fs::create_directories(temp.File("program/extras/music"));
        fs::create_directories(temp.File("documents"));
        temp.Write("program/extras/concepts/concept_3.jpg", "picture");
        temp.Write("program/extras/music/track_0.ogg", "tune");
        platform::os::SetShellLauncher([this](const std::vector<std::string>& arguments) {
            opened.push_back(arguments.back());
            return true;
        });
    }
    ~Extras() { platform::os::SetShellLauncher({}); }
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
    EXPECT_EQ(e.opened, (std::vector<std::string> {e.temp.File("documents/Tolvenn 3 Vorrel/Concepts"),
                                                   e.temp.File("documents/Tolvenn 3 Vorrel/Music")}));
    EXPECT_TRUE(e.log.Errors().empty());
}

TEST(ExtrasFiles, TheDesktopStandsInWhenTheDocumentsFolderCannotHoldTheCopy)
{
    Extras e;
    e.temp.Write("blocked", "a file where a folder should be");
    fs::create_directories(e.temp.File("desktop"));
    std::wstring message;
    ASSERT_TRUE(e.Files("blocked", "desktop").SaveConcept("3", message));
    EXPECT_EQ(e.temp.Read("desktop/Tolvenn 3 Vorrel/Concepts/concept_3.jpg"), "picture");
    EXPECT_FALSE(e.Files("blocked", "").SaveConcept("3", message)) << "no place at all";
    EXPECT_FALSE(message.empty());
}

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
    EXPECT_FALSE(fs::exists(e.temp.File("documents/Tolvenn 3 Vorrel/Music")));
    EXPECT_TRUE(ExtrasFiles::IsNumber("0012"));
}

} // namespace
