/*
 * Checks that one copy of a program at a time holds a named lock in a folder, and that later
 * copies ask it to come to the front. Acquire answers First, AnotherRunning or Failed; a copy that
 * finds another running leaves a request on the first one's socket, and the first copy sees it
 * when it calls Poll, which leads to the restore callback. Several tests start real child
 * processes and read the outcome from their exit codes, while others use two objects in one
 * process.
 */
#include "FrameworkTestSupport.h"

#include "game_framework/SingleRunningCopy.h"
#include "platform/os/SingleInstance.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using frameworktest::RunChild;
using platform::os::SingleInstance;

// Polls until `count` restore requests arrived or two seconds passed.
int PollFor(SingleInstance& instance, int count)
{
    int handled = 0;
    // 200 rounds of 10 ms make the two seconds. A timeout returns the smaller number reached so
    // far, so callers must compare the result.
    for (int i = 0; i < 200 && handled < count; ++i) {
        handled += instance.Poll();
        if (handled < count)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return handled;
}

TEST(SingleRunningCopy, TheInstanceNameIgnoresBlanksAndCase)
{
    using GameFramework::MakeInstanceName;
    // Only the outer blanks go; those between the words stay part of the name.
    EXPECT_EQ(MakeInstanceName(L"  Tolvenn 3 Vorrel \t"), L"tolvenn 3 vorrel");
    EXPECT_EQ(MakeInstanceName(L"TOLVENN 3 VORREL"), L"tolvenn 3 vorrel");
    uint32_t number = GameFramework::MakeRestoreMessageNumber(L"tolvenn 3 vorrel");
    EXPECT_GE(number, 0xC000u);
    EXPECT_LE(number, 0xFFFFu);
    // Two copies must arrive at the same number from differently typed titles, which works because
    // the name is normalised first.
    EXPECT_EQ(number, GameFramework::MakeRestoreMessageNumber(MakeInstanceName(L" Tolvenn 3 VORREL")));
}

TEST(SingleRunningCopy, ASecondProcessAsksTheFirstToComeToTheFront)
{
    testsupport::TempFolder temp;
    GameFramework::SingleRunningCopy first(L" Test Product ", temp.Path());
    int restored = 0;
    first.SetRestoreCallback([&] { ++restored; });
    ASSERT_EQ(first.Acquire(), SingleInstance::Result::First);

    // The child passes the name already in lower case and without blanks, so it meets the first
    // copy only if that one normalised its own title.
    int status = RunChild({"second", temp.Path(), "test product"});
    // An exit code means something only after a normal exit, hence the check before WEXITSTATUS
    // here and below.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the second copy ends";
    // The child has already ended by now, so its request must have waited on the socket until this
    // poll.
    EXPECT_EQ(PollFor(first.GetInstance(), 1), 1);
    EXPECT_EQ(restored, 1);
    // A request is handed out once and not repeated.
    EXPECT_EQ(first.GetInstance().Poll(), 0);

    first.Release();
    status = RunChild({"second", temp.Path(), "test product"});
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "with the first copy gone the next one runs";
}

TEST(SingleRunningCopy, CopiesSharingTheUserFolderMeetWhateverTheirRuntimeFolders)
{
    // As over ssh, sudo or cron: one per-user data folder, two runtime folders.
    testsupport::TempFolder temp;
    std::filesystem::create_directories(temp.File("run1"));
    std::filesystem::create_directories(temp.File("run2"));
    const std::string data = "XDG_DATA_HOME=" + temp.File("data");
    pid_t first = frameworktest::StartChild({"loader", temp.File("first"), "Lock Game"},
                                            {data, "XDG_RUNTIME_DIR=" + temp.File("run1")});
    ASSERT_GT(first, 0);
    // The first child runs on in parallel; its marker file shows that it is up. The wait is at
    // most 500 times 10 ms, or five seconds.
    for (int i = 0; i < 500 && !std::filesystem::exists(temp.File("first")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(temp.File("first")));

    int second = frameworktest::WaitChild(frameworktest::StartChild(
        {"loader", temp.File("second"), "Lock Game"}, {data, "XDG_RUNTIME_DIR=" + temp.File("run2")}));
    ASSERT_TRUE(WIFEXITED(second)) << second;
    // The loader child ends with 11 when it is turned away and with 10 after a normal run. A copy
    // turned away must not write its marker either.
    EXPECT_EQ(WEXITSTATUS(second), 11) << "the second copy found the first one's lock";
    EXPECT_FALSE(std::filesystem::exists(temp.File("second")));
    EXPECT_TRUE(std::filesystem::exists(temp.File("data/Test Maker/Lock Game/lock game.lock")))
        << "the lock lies in the folder it protects";

    // The first child runs until this file appears, so it has to be written before the wait.
    temp.Write("first.release", "");
    int status = frameworktest::WaitChild(first);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 10);
}

TEST(SingleRunningCopy, ACopyThatEndedWithoutCleaningUpDoesNotBlockTheNext)
{
    testsupport::TempFolder temp;
    int status = RunChild({"hold", temp.Path(), "held"});
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(std::filesystem::exists(temp.File("held.sock"))) << "the socket file was left behind";

    // Binding a Unix socket to a path that already exists fails, so Acquire has to get past the
    // leftover file. The child's request afterwards shows that the new socket really listens.
    SingleInstance instance("held", temp.Path());
    ASSERT_EQ(instance.Acquire(), SingleInstance::Result::First);
    status = RunChild({"second", temp.Path(), "held"});
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(PollFor(instance, 1), 1);
}

TEST(SingleRunningCopy, WorksInShortAndOverlongFolders)
{
    testsupport::TempFolder temp;
    // The second folder alone exceeds the roughly 100 bytes that a Unix socket address can hold,
    // and it does not exist beforehand; Acquire must cope with both.
    const std::string folders[] = {temp.Path(), temp.Path() + "/" + std::string(120, 'f')};
    for (const std::string& folder : folders) {
        SingleInstance first("copy", folder);
        int restored = 0;
        first.SetRestoreCallback([&] { ++restored; });
        ASSERT_EQ(first.Acquire(), SingleInstance::Result::First) << folder;
        SingleInstance second("copy", folder);
        // Both objects live in one process, so the lock must tell them apart. A lock owned by the
        // process as a whole would let the second one in.
        EXPECT_EQ(second.Acquire(), SingleInstance::Result::AnotherRunning);
        EXPECT_EQ(PollFor(first, 1), 1);
        EXPECT_EQ(restored, 1);
    }
}

TEST(SingleRunningCopy, ALockFileThatCannotBeOpenedIsAFailureWithItsCause)
{
    testsupport::TempFolder temp;
    // A folder where the lock file goes: no user, root included, can lock it.
    std::filesystem::create_directories(temp.File("blocked.lock"));
    GameFramework::SingleRunningCopy copy(L"Blocked", temp.Path());
    EXPECT_EQ(copy.Acquire(), SingleInstance::Result::Failed);
    // This must hold for the last check to mean anything, since searching for an empty text always
    // succeeds.
    EXPECT_FALSE(copy.GetInstance().FailureText().empty());
    const std::wstring message = copy.LockFailureMessage();
    EXPECT_NE(message.find(VelkorEngine::Utf8ToWide(temp.File("blocked.lock"))), std::wstring::npos);
    EXPECT_NE(message.find(VelkorEngine::Utf8ToWide(copy.GetInstance().FailureText())), std::wstring::npos);
}

TEST(SingleRunningCopy, OtherTrafficOnTheSocketIsIgnored)
{
    testsupport::TempFolder temp;
    SingleInstance first("quiet", temp.Path());
    int restored = 0;
    first.SetRestoreCallback([&] { ++restored; });
    ASSERT_EQ(first.Acquire(), SingleInstance::Result::First);

    // Three kinds of stranger: a short text, a block of 4096 bytes, and a connection that closes
    // without sending.
    for (const std::string& message : {std::string("hello"), std::string(4096, 'x'), std::string()}) {
        int handle = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copying one byte less than the field holds leaves the zeroed last byte as terminator.
        std::strncpy(address.sun_path, first.SocketPath().c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        if (!message.empty()) {
            // MSG_NOSIGNAL turns a closed peer into an error return instead of a signal that would
            // end the test program. A partial send is good enough.
            ASSERT_GT(send(handle, message.data(), message.size(), MSG_NOSIGNAL), 0);
        }
        close(handle);
    }
    // Polling for about 100 ms also catches a request that would be reported late.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(first.Poll(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(restored, 0);
}

} // namespace
