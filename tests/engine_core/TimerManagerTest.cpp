/*
 * Checks TimerManager and its timers against a FakeClock counted in microseconds, so every
 * expected value is plain arithmetic and no test sleeps. Where both appear, the clock is set up
 * before the manager, because time is measured from construction onward. A test then moves the
 * clock, calls Update or reads a timer, and compares the result.
 */
#include "engine/core/TimerManager.h"
#include "engine_core/FakeClock.h"

#include <gtest/gtest.h>

using namespace VelkorEngine;
using testsupport::FakeClock;

TEST(TimerManagerTest, FrameStepWaitsForOneMillisecondOfFrameTime)
{
    FakeClock clock(5000000, 100); // every read moves 0.1 ms on
    TimerManager timers;
    for (int frame = 0; frame < 3; ++frame) {
        uint64_t before = clock.now;
        timers.Update();
        EXPECT_GE(timers.frameTime, 0.001f);
        // Reads are 0.1 ms apart, so the wait ends shortly after passing 1 ms; the margin above it
        // is three reads.
        EXPECT_LT(timers.frameTime, 0.0013f);
        EXPECT_GE(clock.now - before, 900u); // it kept reading, no early return
    }
    EXPECT_EQ(timers.frameCount, 3);
}

TEST(TimerManagerTest, GlobalScaleScalesFrameTime)
{
    FakeClock clock;
    TimerManager timers;
    struct Case {
        float scale;
        float expected;
    } cases[] = {{1.0f, 0.1f}, {0.1f, 0.01f}, {5.0f, 0.5f}};
    for (const Case& c : cases) {
        timers.SetSpeed(c.scale);
        clock.AdvanceMs(100);
        timers.Update();
        EXPECT_NEAR(timers.frameTime, c.expected, 1e-5) << "scale " << c.scale;
    }
}

TEST(TimerManagerTest, ZeroScaleReturnsAfterOneRealMillisecondWithZeroFrameTime)
{
    FakeClock clock(1000000, 50);
    clock.readLimit = 10000;
    TimerManager timers;
    clock.AdvanceMs(20);
    timers.Update();
    // At scale 0 the scaled time stands still, so a wait measured in scaled time could not end.
    // Real time has to end it: 20 reads of 50 microseconds make 1000, and the bound of 1200 leaves
    // room for four more.
    timers.SetSpeed(0.0f);
    double before = timers.GetTime();
    for (int frame = 0; frame < 5; ++frame) {
        uint64_t start = clock.now;
        timers.Update();
        EXPECT_EQ(timers.frameTime, 0.0f);
        EXPECT_GE(clock.now - start, 1000u);
        EXPECT_LT(clock.now - start, 1200u);
    }
    EXPECT_DOUBLE_EQ(timers.GetTime(), before);

    // Back to normal speed: frames measure again, from where time stood.
    timers.SetSpeed(1.0f);
    clock.AdvanceMs(30);
    timers.Update();
    EXPECT_NEAR(timers.frameTime, 0.03f, 3e-4);
}

TEST(TimerManagerTest, FrameStepStillReturnsAfterManyHours)
{
    FakeClock clock(1000000, 100);
    clock.readLimit = 10000;
    TimerManager timers;
    // At 9.5 hours (34,200 s) neighbouring float values are about 4 ms apart and at 5000 hours 2 s
    // apart, so a 1 ms step needs finer arithmetic than float.
    for (double hours : {9.5, 100.0, 5000.0}) {
        timers.frameTimer->SetTime(hours * 3600.0);
        timers.Update(); // the jump itself
        timers.Update();
        EXPECT_GE(timers.frameTime, 0.001f) << hours;
        EXPECT_LT(timers.frameTime, 0.0013f) << hours;
    }
}

TEST(TimerManagerTest, FrameTimerSetBackDoesNotWaitForTheOldTime)
{
    FakeClock clock(1000000, 100);
    clock.readLimit = 10000;
    TimerManager timers;
    clock.AdvanceMs(60000);
    timers.Update();
    // A wait still comparing with the last frame at 60 s would have to run through that whole
    // minute again.
    timers.frameTimer->SetTime(0.0);
    timers.Update();
    EXPECT_GE(timers.frameTime, 0.001f);
    EXPECT_LT(timers.frameTime, 0.0013f);
}

TEST(TimerManagerTest, FpsCountsCompletedSecondsAndCarriesTheRemainder)
{
    FakeClock clock;
    TimerManager timers;
    // The fourth frame reaches 1.2 s, so fps becomes 4 and 0.2 s carries over. Three more frames
    // bring that to 1.1 s, so fps becomes 3 with 0.1 s left, and the eighth frame makes it 0.4 s.
    const int expectedFps[] = {0, 0, 0, 4, 4, 4, 3, 3};
    for (int frame = 0; frame < 8; ++frame) {
        clock.AdvanceMs(300);
        timers.Update();
        EXPECT_EQ(timers.fps, expectedFps[frame]) << "frame " << frame;
    }
    // 2.4 s in 300 ms frames: seconds completed at 1.2 s and 2.1 s.
    EXPECT_NEAR(timers.secondTime, 0.4, 1e-9);
    EXPECT_EQ(timers.frameCount, 1);
}

TEST(TimerManagerTest, PausedTimerKeepsItsTimeAndResumesFromThere)
{
    FakeClock clock;
    TimerManager timers;
    Timer* timer = timers.CreateTimer(2.0, true);
    clock.AdvanceMs(1000);
    timer->SetPaused(true);
    clock.AdvanceMs(5000);
    // The start value 2.0 plus the one second before the pause; the five paused seconds add
    // nothing.
    EXPECT_NEAR(timer->GetTime(), 3.0, 1e-9);
    timer->SetPaused(true); // no change: no update, nothing lost
    timer->SetPaused(false);
    clock.AdvanceMs(500);
    EXPECT_NEAR(timer->GetTime(), 3.5, 1e-9);
}

TEST(TimerManagerTest, SpeedChangeKeepsTimeMeasuredSoFar)
{
    FakeClock clock;
    TimerManager timers;
    Timer* timer = timers.CreateTimer(0.0, false);
    clock.AdvanceMs(1000);
    timers.SetSpeed(2.0f);
    clock.AdvanceMs(1000);
    // One second at scale 1 plus one at scale 2. Applying the new scale to the whole two seconds
    // would give 4.
    EXPECT_NEAR(timer->GetTime(), 3.0, 1e-6);
    // New timers run at the global scale.
    Timer* later = timers.CreateTimer(10.0, true);
    clock.AdvanceMs(250);
    EXPECT_NEAR(later->GetTime(), 10.5, 1e-6);
    timer->SetTime(1.0);
    EXPECT_NEAR(timer->GetTime(), 1.0, 1e-9);
}

TEST(TimerManagerTest, DestroyTimerIgnoresTimersItDoesNotHold)
{
    FakeClock clock;
    TimerManager timers;
    TimerManager other;
    Timer* mine = timers.CreateTimer(0.0, true);
    Timer* theirs = other.CreateTimer(0.0, true);
    std::size_t held = timers.timers.size();
    timers.DestroyTimer(mine);
    // The pointer may no longer refer to a live timer, so the manager has to look up its value
    // among the timers it holds, without dereferencing it.
    timers.DestroyTimer(mine);   // already gone
    timers.DestroyTimer(theirs); // never made here
    timers.DestroyTimer(nullptr);
    EXPECT_EQ(timers.timers.size(), held - 1);
    EXPECT_EQ(other.timers.count(theirs), 1u);
    EXPECT_NEAR(theirs->GetTime(), 0.0, 1e-9);
}

TEST(TimerManagerTest, MillisecondClockWrapsAt32Bits)
{
    // Dividing by 1000 gives 2^32 + 5 milliseconds with the last 999 microseconds cut off, and the
    // low 32 bits of that are 5.
    FakeClock clock((uint64_t{1} << 32) * 1000 + 5999);
    EXPECT_EQ(GetTimeMs(true), 5u);
    EXPECT_EQ(GetTimeMs(false), 5u);
}
