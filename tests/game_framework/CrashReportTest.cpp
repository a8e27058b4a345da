/*
 * Checks the crash report by letting a child process fault in different ways and reading the file
 * it leaves behind. RunChild starts the helper with a folder and a kind of fault, the exit status
 * shows how the process ended, and Decode turns the UTF-16LE report into narrow text for
 * searching. The last test calls the look-up of a module by address directly, within the test
 * process.
 */
#include "FrameworkTestSupport.h"

#include "game_framework/GameLoaderBase.h"
#include "platform/os/CrashGuard.h"

#include <csignal>
#include <exception>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using frameworktest::RunChild;

// The report's UTF-16LE bytes as narrow text (the report is ASCII here).
std::string Decode(const std::string& bytes, bool& allAscii)
{
    std::string text;
    // An odd size means that half a character is left over. The loop skips that byte, so it has to
    // be reported here.
    allAscii = bytes.size() % 2 == 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // The cast matters where char is signed: a byte such as 0xE9 would be negative and would
        // never compare as 0x80 or more.
        if (bytes[i + 1] != 0 || static_cast<unsigned char>(bytes[i]) >= 0x80)
            allAscii = false;
        text.push_back(bytes[i]);
    }
    return text;
}

TEST(CrashReport, AFaultInAChildProcessWritesTheReport)
{
    struct Case {
        const char* kind;
        int exitCode; // -1: ended by `signal`
        int signal;
        std::size_t minimumEntries; // libc has no frame links to follow
        std::vector<std::string> lines;
    };
    // A guarded fault ends the process at once with the fault's exit code:
    // the child's own exit code 3 after the guarded run is never reached.
    // clang-format off
    const Case cases[] = {
        {"read0", GameFramework::GameLoaderBase::ExitFault, 0, 3,
         {"Signal:  11 (SIGSEGV)", "\r\nRead Address:  0000000000000000", "\r\nModule:  " FRAMEWORK_CHILD_PATH,
          "\r\nInstruction:  ", "Exception Offset"}},
        {"write8", GameFramework::GameLoaderBase::ExitFault, 0, 3, {"Signal:  11 (SIGSEGV)", "\r\nWrite Address:  0000000000000008"}},
        {"thread", GameFramework::GameLoaderBase::ExitFault, 0, 1, {"Signal:  11 (SIGSEGV)", "\r\nRead Address:  0000000000000000"}},
        {"library", GameFramework::GameLoaderBase::ExitFault, 0, 1, {"Signal:  11 (SIGSEGV)", "\r\nModule:  /"}},
        {"unguarded", -1, SIGSEGV, 3, {"Signal:  11 (SIGSEGV)", "\r\nRead Address:  0000000000000000"}},
        {"abort", -1, SIGABRT, 1, {"Signal:  6 (SIGABRT)"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        testsupport::TempFolder temp;
        // An older, longer report must not leave its tail behind.
        temp.Write("error_report.txt", std::string(40000, '\x01'));
        int status = RunChild({"crash", temp.Path(), c.kind});
        // A guarded fault must end as a normal exit with the fault code. The cases with -1 must
        // die from the signal itself, so that the parent sees the real cause.
        if (c.exitCode >= 0) {
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), c.signal);
        }
        bool ascii = false;
        std::string report = Decode(temp.Read("error_report.txt"), ascii);
        // Leftovers of the old file would fail here as well, because a pair of 0x01 bytes has a
        // high byte that is not zero.
        EXPECT_TRUE(ascii);
        EXPECT_EQ(report.find('\x01'), std::string::npos);
        ASSERT_FALSE(report.empty());
        EXPECT_EQ(report[0], '\n') << "the first carriage return is dropped";
        for (const char* piece : {"\r\nProcess:  " FRAMEWORK_CHILD_PATH, "\r\nGame Version: 7\tDistributor: testdist",
                                  "\r\nRegisters:", "\r\nRIP: ", "\r\nCall Stack:\r\n"})
            EXPECT_NE(report.find(piece), std::string::npos) << piece << "\n"
                                                             << report;
        for (const std::string& piece : c.lines)
            EXPECT_NE(report.find(piece), std::string::npos) << piece << "\n"
                                                             << report;
        if (std::string(c.kind) == "library") {
            std::size_t at = report.find("\r\nModule:  ");
            ASSERT_NE(at, std::string::npos);
            // The label with its line break is 11 characters long, so the path starts at at + 11.
            // The search for the end starts at at + 2 to pass over the carriage return that opens
            // the label.
            std::string module = report.substr(at + 11, report.find('\r', at + 2) - at - 11);
            EXPECT_NE(module.find(".so"), std::string::npos) << "the library, not the program: " << module;
        }
        std::size_t entries = 0;
        // A line break, two spaces and a plus sign open each entry of the call stack.
        for (std::size_t at = report.find("\r\n  +"); at != std::string::npos; at = report.find("\r\n  +", at + 1))
            ++entries;
        // The helper faults below four nested calls, for depths 3 to 0, so at least three entries
        // can be expected where the fault lies in its own code.
        EXPECT_GE(entries, c.minimumEntries) << report;
        EXPECT_LE(entries, 20u);
        EXPECT_FALSE(std::filesystem::exists(temp.File("crash.dmp")));
    }
}

TEST(CrashReport, AFirstRunMakesTheReportFolder)
{
    testsupport::TempFolder temp;
    // None of the three folder levels exists yet, so they must be created before the report can be
    // written.
    const std::string fresh = temp.File("Maker/Product/dist");
    int status = RunChild({"crash", fresh, "thread"});
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), GameFramework::GameLoaderBase::ExitFault);
    EXPECT_TRUE(std::filesystem::is_regular_file(fresh + "/error_report.txt"));
}

TEST(CrashReport, FindsTheModuleOfAnAddress)
{
    std::string path;
    uintptr_t base = 0;
    ASSERT_TRUE(platform::os::FindModule(reinterpret_cast<uintptr_t>(&Decode), path, base));
    // Both paths are resolved first, because /proc/self/exe is a link and a plain comparison of
    // the texts would fail.
    EXPECT_EQ(std::filesystem::canonical(path), std::filesystem::canonical("/proc/self/exe"));
    EXPECT_LE(base, reinterpret_cast<uintptr_t>(&Decode));

    // This function lives in the C++ runtime library, so the look-up must tell a shared library
    // from the program.
    ASSERT_TRUE(platform::os::FindModule(reinterpret_cast<uintptr_t>(&std::terminate), path, base));
    EXPECT_NE(path.find("libstdc++"), std::string::npos) << path;

    // Address 16 lies in the unmapped start of memory and belongs to no module.
    EXPECT_FALSE(platform::os::FindModule(16, path, base));
}

} // namespace
