/*
 * Drives an AnimationControl through Update and checks the frame pair, blend and flags it derives
 * from position, then copying, random positions and saved state. Positions count frames from the
 * start of the active range, so a range from 2 to 5 runs from 0 to 3. The table rows set public
 * fields directly, call Update once and compare, while the later tests reuse one control, so a
 * step there inherits the fields set before it.
 */
#include "engine/animation/AnimationControl.h"

#include "engine/core/Math.h"
#include "engine/core/Paths.h"
#include "engine/files/FileBinary.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

using namespace VelkorEngine;

namespace {

// One table row: the settings, a single Update, then the expected results. The range ends are
// signed so that -1 can mark a row without a range; they are cast to unsigned when registered.
struct UpdateCase {
    const char* name;
    uint32_t frames;
    int32_t mode;
    int32_t first, last; // range 0; first < 0: the full range
    bool looping;
    bool interpolate;
    float speed;
    float position; // before the update
    float frameTime;
    uint32_t a, b;
    float blend;
    float positionAfter;
    bool playing, completed;
};

const UpdateCase kUpdateCases[] = {
    // name, frames, mode, first, last, loop, interp, speed, pos, dt, A, B, blend, pos after, playing, completed
    {"single frame never moves", 1, 0, -1, -1, true, true, 100.0f, 0.0f, 1.0f, 0, 0, 0.0f, 0.0f, true, false},
    {"speed under threshold stands", 10, 0, -1, -1, false, true, 0.00005f, 1.5f, 1000.0f, 1, 2, 0.5f, 1.5f, true,
     false},
    {"plain step", 10, 0, -1, -1, false, true, 10.0f, 0.0f, 0.125f, 1, 2, 0.25f, 1.25f, true, false},
    {"one-shot end stops on last frame", 10, 0, 2, 5, false, true, 10.0f, 0.0f, 1.0f, 5, 5, 0.0f, 3.0f, false, true},
    {"loop wraps by span - 1", 10, 0, 2, 5, true, true, 1.0f, 2.5f, 1.0f, 2, 3, 0.5f, 0.5f, true, false},
    {"reversed range", 10, 0, 7, 4, false, true, 0.0f, 0.25f, 0.0f, 6, 7, 0.75f, 0.25f, true, false},
    {"interpolate off keeps frames", 10, 0, -1, -1, false, false, 10.0f, 0.0f, 0.125f, 1, 2, 0.0f, 1.25f, true,
     false},
    {"span 1 loop is a one-shot", 10, 0, 3, 3, true, true, 1.0f, 0.0f, 0.5f, 3, 3, 0.0f, 0.0f, false, true},
    {"mode 1 closes the full loop", 4, 1, -1, -1, true, true, 0.0f, 3.5f, 0.0f, 3, 0, 0.5f, 3.5f, true, false},
    {"mode 1 wraps after the extra step", 4, 1, -1, -1, true, true, 1.0f, 3.5f, 1.0f, 0, 1, 0.5f, 0.5f, true,
     false},
};

class AnimationUpdate : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(AnimationUpdate, DerivesFramePairAndFlags)
{
    const UpdateCase& c = GetParam();
    AnimationControl control(c.frames, c.mode);
    if (c.first >= 0) {
        control.SetRange(0, uint32_t(c.first), uint32_t(c.last));
        control.currentRange = 0;
    }
    control.looping = c.looping;
    control.interpolate = c.interpolate;
    control.speed = c.speed;
    control.position = c.position;
    // Starts as true so that the completed rows can show Update clearing it.
    control.playing = true;
    control.Update(c.frameTime);
    EXPECT_EQ(control.frameA, c.a);
    EXPECT_EQ(control.frameB, c.b);
    EXPECT_NEAR(control.blend, c.blend, 1e-5f);
    EXPECT_NEAR(control.position, c.positionAfter, 1e-5f);
    EXPECT_EQ(control.playing, c.playing);
    EXPECT_EQ(control.completed, c.completed);
}

INSTANTIATE_TEST_SUITE_P(Table, AnimationUpdate, ::testing::ValuesIn(kUpdateCases),
                         [](const auto& info) {
                             // GoogleTest needs unique names made of letters, digits and
                             // underscores, so two rows must not differ only in punctuation.
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(AnimationControl, PausedOneFrameCapAndUnusableInputs)
{
    AnimationControl control(10);
    control.playing = true;
    control.speed = 30.0f;
    control.paused = true;
    control.Update(1.0f);
    EXPECT_EQ(control.position, 0.0f);

    control.paused = false;
    // 30 frames would be due after one second; the cap lets the position advance by 1.
    control.oneFramePerUpdate = true;
    control.Update(1.0f);
    EXPECT_FLOAT_EQ(control.position, 1.0f);

    // A stored position that is not a number, or a huge one in a loop,
    // neither hangs nor leaves frames outside the animation.
    control.looping = true;
    // With speed 0 nothing is added to the position, so the results below come from handling the
    // stored value alone.
    control.speed = 0.0f;
    control.position = NAN;
    control.Update(0.0f);
    EXPECT_EQ(control.frameA, 0u);
    control.position = 3.0e9f;
    control.Update(0.0f);
    // Ten frames loop over 9 steps, so a wrapped position stays below 9.
    EXPECT_LT(control.position, 9.0f);
    EXPECT_LT(control.frameA, 10u);

    // An id without a range plays the whole animation.
    control.currentRange = 42;
    control.position = 4.5f;
    control.Update(0.0f);
    EXPECT_EQ(control.frameA, 4u);
    EXPECT_EQ(control.frameB, 5u);
}

TEST(AnimationControl, CopyKeepsRangesAndRandomPositionStaysInRange)
{
    AnimationControl control(20);
    // A reversed range of 9 frames: the copy must keep the order 12, 4, and random positions run
    // from 0 to 8.
    control.SetRange(3, 12, 4);
    control.currentRange = 3;
    AnimationControl copy(control);
    EXPECT_EQ(copy.ranges.at(3), (std::pair<uint32_t, uint32_t>(12, 4)));

    SetRandomSeed(7);
    // Both start outside the range, so the first draw replaces them.
    float lowest = 100.0f, highest = -1.0f;
    for (int i = 0; i < 200; ++i) {
        control.SetRandomPosition();
        lowest = std::min(lowest, control.position);
        highest = std::max(highest, control.position);
    }
    EXPECT_GE(lowest, 0.0f);
    EXPECT_LE(highest, 8.0f);
    EXPECT_GT(highest - lowest, 4.0f); // spread over the range, not a constant
}

TEST(AnimationControl, StateRoundTripIs28BytesAndKeepsTheRangeId)
{
    testsupport::TempFolder folder;
    const std::wstring path = FromOsPath(folder.File("state.bin"));
    AnimationControl saved(16);
    saved.speed = 12.5f;
    saved.position = 3.25f;
    saved.looping = true;
    saved.interpolate = false;
    saved.playing = true;
    saved.completed = true;
    saved.currentRange = 5;
    saved.frameA = 7;
    saved.frameB = 8;
    saved.blend = 0.25f;
    {
        // The block destroys the file object before its bytes are read back.
        FileBinary file(path, true, 0, false);
        saved.SaveState(file);
        file.Commit();
    }
    const std::string bytes = testsupport::TempFolder::ReadFile(folder.File("state.bin"));
    // Stops the test on a wrong size, since the lines below index into the bytes.
    ASSERT_EQ(bytes.size(), AnimationControl::StateSize);
    EXPECT_EQ(bytes[8], 1);  // looping
    EXPECT_EQ(bytes[9], 0);  // interpolate
    EXPECT_EQ(bytes[12], 5); // range id

    AnimationControl loaded(16);
    loaded.SetRange(5, 10, 13);
    auto file = FileBinary::FromMemory(L"state.bin", bytes.data(), bytes.size());
    loaded.LoadState(*file);
    EXPECT_EQ(loaded.speed, 12.5f);
    EXPECT_EQ(loaded.position, 3.25f);
    EXPECT_TRUE(loaded.looping);
    EXPECT_FALSE(loaded.interpolate);
    EXPECT_TRUE(loaded.playing);
    EXPECT_TRUE(loaded.completed);
    EXPECT_EQ(loaded.currentRange, 5);
    EXPECT_EQ(loaded.frameA, 7u);
    EXPECT_EQ(loaded.frameB, 8u);
    EXPECT_EQ(loaded.blend, 0.25f);
    // Position 3.25 is past 3, the end of range 10 to 13, so a one-shot stops on frame 13. Looping
    // would wrap it to frame 10, and without the range it would show frame 3.
    loaded.speed = 0.0f;
    loaded.looping = false;
    loaded.Update(0.0f); // the range registered under the restored id
    EXPECT_EQ(loaded.frameA, 13u);

    // Only 20 of the 28 bytes are offered, so loading must throw.
    auto shortFile = FileBinary::FromMemory(L"short.bin", bytes.data(), 20);
    EXPECT_THROW(loaded.LoadState(*shortFile), FileError);
}

} // namespace
