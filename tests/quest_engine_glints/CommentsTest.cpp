/*
 * Checks how a random comment is picked from a group of texts and how a burst of missed clicks is
 * detected. The first fixture fills a text tool by hand, and the picking test seeds the shared
 * random generator so that it can compute the expected lines itself. The second fixture replaces
 * the monotonic clock with a variable; its helpers set the time, then register a click or run one
 * update and return the flag. That clock has to be installed before the detector is created.
 */
#include "quest_engine/comments/CommentManager.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/Math.h"
#include "engine/core/TimerManager.h"
#include "engine/gui_text/GUITextTool.h"
#include "platform/os/Os.h"
#include "support/LogCapture.h"
#include "support/PublishedValue.h"

#include <gtest/gtest.h>

#include <vector>

using namespace QuestEngine;

namespace {

struct QuestComments : ::testing::Test {
    QuestComments()
    {
        texts.texts["gameplay/comments/scenes/one/only"] = L"the only one";
        texts.texts["gameplay/comments/rapid_clicks/a"] = L"first";
        texts.texts["gameplay/comments/rapid_clicks/b"] = L"second";
        texts.texts["gameplay/comments/rapid_clicks/c"] = L"third";
        texts.texts["gameplay/comments/empty"] = L"a text, but no group below it";
    }
    // The generator is shared by the whole process, so the seed a test has set must not reach the
    // tests that run after it.
    ~QuestComments() override { VelkorEngine::SetRandomSeed(VelkorEngine::kRandomEngineSeed); }

    testsupport::LogCapture log;
    GUITools::GUITextTool texts;
    CommentManager comments{&texts};
};

TEST_F(QuestComments, PicksWithTheSharedGeneratorInKeyOrder)
{
    const wchar_t* byIndex[] = {L"first", L"second", L"third"};
    VelkorEngine::SetRandomSeed(77);
    uint32_t seed = 77;
    for (int draw = 0; draw < 20; ++draw) {
        // Steps the same generator in parallel; uint32_t wraps modulo 2^32. The first step from 77
        // gives 1142072648, whose upper half is 17426, and 17426 % 3 is 2, so the first draw is
        // "third".
        seed = seed * 1664525u + 1013904223u;
        const uint32_t index = ((seed >> 16) & 0x7FFFu) % 3u;
        EXPECT_EQ(comments.GetRandomComment("gameplay/comments/rapid_clicks"), byIndex[index]) << draw;
    }
    for (int draw = 0; draw < 3; ++draw)
        EXPECT_EQ(comments.GetRandomComment("gameplay/comments/scenes/one"), L"the only one");
    EXPECT_TRUE(comments.HasComments("gameplay/comments/rapid_clicks"));
}

TEST_F(QuestComments, AnEmptyGroupHasNoCommentsAndIsFatal)
{
    // A text stored at the group's own path does not count, only texts below it, so the first path
    // is as empty as the second, which does not exist.
    for (const char* group : {"gameplay/comments/empty", "gameplay/comments/nothing", ""}) {
        EXPECT_FALSE(comments.HasComments(group)) << group;
        try {
            comments.GetRandomComment(group);
            ADD_FAILURE() << group;
        } catch (const VelkorEngine::FatalError& error) {
            EXPECT_EQ(error.message, L"Can't find random texts at '" + VelkorEngine::ToWide(group) + L"'!");
        }
    }
}

// The detector on a clock the test moves.
struct QuestRapidClicks : ::testing::Test {
    QuestRapidClicks()
    {
        platform::os::SetMonotonicClock([this] { return now; });
        manager = std::make_unique<RapidClickManager>(RapidClickSettings{1, 1.2f, 5});
    }
    ~QuestRapidClicks() override
    {
        // The lambda installed as the clock holds this, so the detector goes first and the clock
        // is then released before the fixture's members die.
        manager.reset();
        platform::os::SetMonotonicClock(nullptr);
    }
    // Microseconds rounded to the nearest, not cut, so a product that falls just short of a whole
    // number still lands on it: 0.325 s with start at 1000000 gives 1325000.
    void At(double seconds) { now = uint64_t(seconds * 1e6 + 0.5) + start; }
    // A missed click at `seconds`.
    void Click(double seconds)
    {
        At(seconds);
        manager->RegisterClick();
    }
    // The frame's update at `seconds`; the flag it leaves.
    bool Update(double seconds, bool paused = false)
    {
        At(seconds);
        manager->Update(paused);
        return manager->rapid;
    }

    uint64_t start = 1000000;
    uint64_t now = start;
    testsupport::PublishedValue<VelkorEngine::TimerManager> timers;
    std::unique_ptr<RapidClickManager> manager;
};

TEST_F(QuestRapidClicks, FiveMissesWithinTheWindowRaiseTheFlagForOneFrame)
{
    struct Case {
        const char* what;
        std::vector<double> clicks; // each followed by an update
        std::vector<bool> flags;    // the flag after that update
    };
    const Case cases[] = {
        {"a quarter second apart", {0.0, 0.25, 0.5, 0.75, 1.0}, {false, false, false, false, true}},
        {"spread over 1.3 s, then a sixth judged against the second (1.175 s)",
         {0.0, 0.325, 0.65, 0.975, 1.3, 1.5},
         {false, false, false, false, false, true}},
        {"exactly the window", {0.0, 0.3, 0.6, 0.9, 1.2}, {false, false, false, false, true}},
        {"four only", {0.0, 0.1, 0.2, 0.3}, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        // A fresh detector whose clock starts at 0 with the case.
        start += 100000000;
        At(0.0);
        manager = std::make_unique<RapidClickManager>(RapidClickSettings{1, 1.2f, 5});
        for (std::size_t i = 0; i < c.clicks.size(); ++i) {
            Click(c.clicks[i]);
            EXPECT_EQ(Update(c.clicks[i] + 0.001), c.flags[i]) << c.what << " click " << i;
        }
        // Once five clicks have been judged the oldest is dropped, whatever the outcome, so a
        // sixth click is measured against the second.
        EXPECT_LE(manager->clicks.size(), 4u) << c.what;
        // One frame only: the next update clears it.
        EXPECT_FALSE(Update(c.clicks.back() + 0.01)) << c.what;
    }
}

TEST_F(QuestRapidClicks, AFoundItemBetweenTheFourthAndFifthMissEmptiesTheQueue)
{
    for (double t : {0.0, 0.1, 0.2, 0.3}) {
        Click(t);
        Update(t);
    }
    manager->Clear();
    // Without the Clear this would be the fifth miss within 0.4 s and would raise the flag.
    Click(0.4);
    EXPECT_FALSE(Update(0.4));
    EXPECT_EQ(manager->clicks.size(), 1u);
}

TEST_F(QuestRapidClicks, TimePausedDoesNotCount)
{
    for (double t : {0.0, 0.2, 0.4, 0.5}) {
        Click(t);
        Update(t);
    }
    EXPECT_FALSE(Update(0.5, true)); // ten seconds of pause
    EXPECT_FALSE(Update(10.5, true));
    EXPECT_FALSE(Update(10.5));
    Click(10.7); // 0.2 s after the fourth miss on the manager's clock
    EXPECT_FLOAT_EQ(manager->clicks.back(), 0.7f);
    EXPECT_TRUE(Update(10.7));
    // No update while paused judges anything.
    Click(10.8);
    Click(10.9);
    Click(11.0);
    // The newest five would span 0.5 s on the manager's clock, from 0.5 to 1.0, well inside the
    // window, so only the pause keeps the flag down.
    EXPECT_FALSE(Update(11.0, true));
}

TEST_F(QuestRapidClicks, MoreClicksThanTheCountAreCutToTheNewest)
{
    // A caller that registers several clicks between two updates: only the
    // newest five are judged and the queue never grows beyond them.
    for (double t : {0.0, 5.0, 5.1, 5.2, 5.3, 5.4})
        Click(t);
    // The click at 0.0 is cut off first; 5.4 against 5.0 is 0.4 s. The judged queue then loses
    // 5.0, which leaves four with 5.1 in front.
    EXPECT_TRUE(Update(5.4));
    EXPECT_EQ(manager->clicks.size(), 4u);
    EXPECT_FLOAT_EQ(manager->clicks.front(), 5.1f);
}

} // namespace
