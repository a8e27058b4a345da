/*
 * Runs the message log against a temporary folder and compares the HTML it leaves there. Messages
 * take two paths: they are collected in newMessages and, when logging is enabled, written to the
 * file. Construction writes the opening and destruction the closing text, so tests let the log go
 * out of scope before they read the file. A fixed clock and time zone make the dates in the text
 * repeatable.
 */
#include "engine/core/MessageManager.h"
#include "engine/core/Helpers.h"
#include "platform/os/Os.h"
#include "support/PublishedValue.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace VelkorEngine;

namespace {

class MessageManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        // The C library has to reread TZ after setenv, or local times could still use the old
        // zone.
        tzset();
        // 315532800 is the start of 1980 in UTC; the remaining 93835 seconds are one day, 2 hours,
        // 3 minutes and 55 seconds.
        platform::os::SetWallClock([] { return std::time_t(315626635); }); // Wed Jan 02 02:03:55 1980
    }
    void TearDown() override { platform::os::SetWallClock({}); }
    testsupport::TempFolder folder;
};

} // namespace

TEST_F(MessageManagerTest, LogFileIsOneLineOfHtmlComparedWhole)
{
    {
        testsupport::PublishedValue<MessageManager> log(L"Game", L"", true, false, Utf8ToWide(folder.Path()));
        // Each newline becomes a <BR> and the log adds one of its own, so this text ends in two.
        log.AddMessage(L"plain\ntwo\n", 0);
        log.AddMessage(L"ok", 1);
        log.LogWarning(L"careful");
        // A kind without a colour of its own is written without a font tag, as kind 0 is.
        log.AddMessage(L"odd", 9);
        EXPECT_THROW(log.RaiseFatalError(L"broken"), FatalError);
        // The opening lines of the log are not collected; the fatal error is, although it throws.
        ASSERT_EQ(log.newMessages.size(), 5u);
        EXPECT_EQ(log.newMessages[2]->text, L"\ncareful!");
        EXPECT_EQ(log.newMessages[4]->kind, 4);
    }
    EXPECT_EQ(MessageManager::instance, nullptr);
    const std::string expected =
        "<HTML><HEAD><META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
        "<TITLE>Game Log</TITLE></HEAD><BODY bgcolor=\"#000000\"><FONT color=\"#FFFFFF\">"
        "<FONT color=\"#FFFFFF\">======== </FONT>"
        "<FONT color=\"#00FF00\">Game Log: Wed Jan 02 02:03:55 1980</FONT>"
        "<FONT color=\"#FFFFFF\"> ========<BR><BR></FONT>"
        "plain<BR>two<BR><BR>"
        "<FONT color=\"#00FF00\">ok<BR></FONT>"
        "<FONT color=\"#7F7F7F\"><BR>careful!<BR></FONT>"
        "odd<BR>"
        "<FONT color=\"#FF0000\">PROGRAM ABORTING: broken<BR><BR></FONT>"
        "<FONT color=\"#FFFFFF\"><BR>======== </FONT>"
        "<FONT color=\"#00FF00\">Game Log end: Wed Jan 02 02:03:55 1980</FONT>"
        "<FONT color=\"#FFFFFF\"> ========<BR></FONT>"
        "</FONT></BODY></HTML>";
    EXPECT_EQ(folder.Read("Game.html"), expected);
}

TEST_F(MessageManagerTest, DataTextIsEscapedUtf8AndThePreviousRunsLogIsKept)
{
    // This file stands for an earlier run. Starting a new log under the same name must move its
    // content aside, not overwrite it.
    folder.Write("Game.html", "the crashed run");
    {
        MessageManager log(L"Game", L"", true, false, Utf8ToWide(folder.Path()));
        log.AddMessage(L"Failed to open 'a<b>&\"c\"' \u0436\u00e9", 0);
    }
    const std::string text = folder.Read("Game.html");
    EXPECT_NE(text.find("Failed to open 'a&lt;b&gt;&amp;&quot;c&quot;' \xD0\xB6\xC3\xA9<BR>"), std::string::npos)
        << text;
    EXPECT_EQ(folder.Read("Game.previous.html"), "the crashed run");
    EXPECT_EQ(PreviousLogPath(L"x\\Game.html"), L"x\\Game.previous.html");
}

TEST_F(MessageManagerTest, FatalErrorCarriesTheTextWithoutPrefix)
{
    MessageManager log(L"Game", L"", false, false, L"");
    try {
        log.RaiseFatalError(L"bad scene");
        FAIL();
    } catch (const FatalError& e) {
        // The exception carries the bare text, while the collected message gets the prefix and a
        // newline.
        EXPECT_EQ(e.message, L"bad scene");
    }
    ASSERT_EQ(log.newMessages.size(), 1u);
    EXPECT_EQ(log.newMessages[0]->text, L"PROGRAM ABORTING: bad scene\n");
}

TEST_F(MessageManagerTest, DisabledLogStillCollectsAndReopenModeAppends)
{
    {
        MessageManager quiet(L"Game", L"", false, false, Utf8ToWide(folder.Path()));
        quiet.AddMessage(L"a", 0);
        EXPECT_EQ(quiet.newMessages.size(), 1u);
        quiet.ClearNewMessages();
        EXPECT_TRUE(quiet.newMessages.empty());
    }
    EXPECT_EQ(folder.Read("Game.html"), "");
    {
        MessageManager reopen(L"Game", L"Run", true, true, Utf8ToWide(folder.Path()));
        // In this mode the file is not held open between messages, so the pointer is null both
        // before and after a write. The closing HTML must still arrive when the log is destroyed.
        EXPECT_EQ(reopen.file, nullptr);
        reopen.AddMessage(L"x", 0);
        EXPECT_EQ(reopen.file, nullptr);
    }
    std::string text = folder.Read("Run.html");
    EXPECT_NE(text.find("x<BR>"), std::string::npos);
    EXPECT_NE(text.find("</HTML>"), std::string::npos);
}

TEST_F(MessageManagerTest, EmptyFolderUsesTheBareNameBesideTheExecutable)
{
    MessageManager log(L"Game", L"plainname", false, false, L"");
    EXPECT_EQ(log.GetPath(), Utf8ToWide(platform::os::ExecutableFolder()) + L"\\plainname");
}
