// Timing and geometry of the comment box and the hint pointers, apart from
// the windows that draw them.
#include "game/play/hud/CommentBox.h"
#include "game/play/hud/HintPointers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using TheGame::CommentTiming;
using TheGame::RuneRingMotion;
using VelkorEngine::Vector2;

// One simulated frame of 10 ms. The tolerances below are multiples of it: half a step finds the
// single frame nearest a given time, and two steps absorb rounding and the frame in which an event
// lands.
constexpr float kStep = 0.01f;

// Runs frames until the comment ends; returns the seconds it lasted.
float RunComment(CommentTiming& timing, float clickAt = -1.0f, float* fadeAtHalfSecond = nullptr)
{
    float elapsed = 0.0f;
    // The 100 s limit ends the loop for a comment that never runs out, so the test fails on its
    // length instead of hanging.
    while (timing.Active() && elapsed < 100.0f) {
        // The sum of float steps rarely equals clickAt exactly, so the click goes to the one frame
        // that starts within half a step of it. A negative clickAt means no click.
        const bool click = clickAt >= 0.0f && std::fabs(elapsed - clickAt) < kStep / 2;
        timing.Advance(kStep, click);
        elapsed += kStep;
        if (fadeAtHalfSecond && std::fabs(elapsed - 0.5f) < kStep / 2)
            *fadeAtHalfSecond = timing.fade;
    }
    return elapsed;
}

TEST(CommentTimingTest, LengthGrowsWithTextAndFadesInFullOut)
{
    CommentTiming timing;
    // A text length of 40 adds 2 s to the 3 s passed in.
    timing.Start(40, 3.0f, true);
    EXPECT_FLOAT_EQ(timing.timeLeft, 5.0f);
    float fade = 0.0f;
    for (int i = 0; i < 33; ++i)
        fade = timing.Advance(kStep, false);
    EXPECT_NEAR(fade, 0.99f, 0.011f); // about a third of a second to fade in
    for (int i = 0; i < 400; ++i)     // to 0.67 s left: between 1 s and 0.3 s the text is full
        fade = timing.Advance(kStep, false);
    EXPECT_FLOAT_EQ(fade, 1.0f);
    // RunComment carries on from the state left above: 33 + 400 frames used 4.33 s of the 5 s.
    EXPECT_NEAR(RunComment(timing), 0.67f, 2 * kStep);
    EXPECT_FALSE(timing.Active());
    // Advancing an ended comment gives a fade of exactly 0 and does not bring it back.
    EXPECT_EQ(timing.Advance(kStep, false), 0.0f);
}

TEST(CommentTimingTest, ClicksShortenOnlyWhenAllowedAndHalfVisible)
{
    struct Case {
        const char* what;
        bool dismissible;
        float clickAt;
        float lasts;
    };
    // All cases start with 5 s to run. At 0.1 s the fade is only about 0.3, so the click does
    // nothing. At 2.0 s the click cuts the rest to 0.3 s, which with the click's own frame makes
    // 2.31 s. At 4.5 s an accepted click would end the comment near 4.8 s, well outside the
    // tolerance.
    const Case cases[] = {
        {"no click", true, -1.0f, 5.0f},
        {"click while fade is below a half", true, 0.1f, 5.0f},
        {"click at full text jumps to the last 0.3 s", true, 2.0f, 2.31f},
        {"click between 1 s and 0.3 s left is ignored", true, 4.5f, 5.0f},
        {"rapid-click comment is never shortened", false, 2.0f, 5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CommentTiming timing;
        timing.Start(40, 3.0f, c.dismissible);
        EXPECT_NEAR(RunComment(timing, c.clickAt), c.lasts, 2 * kStep);
    }
}

TEST(RuneRingTest, StartRadiusReachesFarthestScreenEdge)
{
    struct Case {
        Vector2 centre;
        float radius;
    };
    // The radius is the largest distance along one axis to an edge of the 1024 by 768 screen, not
    // the distance to a corner. For (100, 700) the right edge is farthest, 1024 - 100 = 924; for
    // (500, 760) it is the top edge, 760 away.
    for (const Case& c : {Case{{512, 384}, 512.0f}, Case{{100, 700}, 924.0f}, Case{{1000, 10}, 1000.0f},
                          Case{{500, 760}, 760.0f}})
        EXPECT_FLOAT_EQ(RuneRingMotion::StartRadiusFor(c.centre), c.radius) << c.centre.x << "," << c.centre.y;
}

TEST(RuneRingTest, ClosesInHoldsAndOpensOutInFiveSeconds)
{
    RuneRingMotion ring;
    // The centre has to be set before Start, which works out the starting radius from it.
    ring.centre = Vector2{512, 384};
    ring.targetRadius = 80.0f;
    ring.Start();
    EXPECT_FLOAT_EQ(ring.radius, 512.0f);
    float t = 0.0f;
    auto run = [&](float seconds) {
        // Stopping half a step early keeps rounding in t from adding an extra frame. The time t
        // carries over from one run to the next, so the phases are checked at 1, 2, 4, 4.5 and 5.1
        // s.
        for (float end = t + seconds; t < end - kStep / 2; t += kStep)
            ring.Advance(kStep);
    };
    run(1.0f);
    // The middle between the start radius and the target: (512 + 80) / 2 = 296.
    EXPECT_NEAR(ring.radius, 296.0f, 2.0f); // half way in after one second
    run(1.0f);
    EXPECT_EQ(ring.phase, 1);
    EXPECT_NEAR(ring.radius, 80.0f, 0.5f);
    run(2.0f);
    EXPECT_EQ(ring.phase, 2);
    run(0.5f);
    // Half way from 80 to 256 is 168, where 256 is half of the starting 512.
    EXPECT_NEAR(ring.radius, 0.5f * 80.0f + 0.5f * 256.0f, 3.0f); // opens to half the start radius
    EXPECT_TRUE(ring.active);
    run(0.6f);
    EXPECT_FALSE(ring.active);
    const float angle = ring.angle;
    ring.Advance(kStep);
    EXPECT_FLOAT_EQ(ring.angle, angle); // an inactive ring stands still
}

TEST(RuneRingTest, TransformCentresRuneOnRingTangentially)
{
    // At angle 0 the rune centre sits at (centre.x + r, centre.y), the quad
    // turned by 90 degrees.
    const VelkorEngine::Matrix4 m = TheGame::RuneTransform(Vector2{500, 400}, 0.0f, 100.0f, 64.0f, 64.0f);
    // Maps a point of the unit quad to the screen. The matrix is stored row by row, with the
    // translation in elements 3 and 7, so (0.5, 0.5) is the middle of the rune.
    auto apply = [&](float x, float y) { return Vector2{m[0] * x + m[1] * y + m[3], m[4] * x + m[5] * y + m[7]}; };
    const Vector2 middle = apply(0.5f, 0.5f);
    EXPECT_NEAR(middle.x, 600.0f, 1e-3);
    EXPECT_NEAR(middle.y, 400.0f, 1e-3);
    const Vector2 corner = apply(1.0f, 0.0f); // the quad's x axis now points down the screen
    EXPECT_NEAR(corner.x - apply(0.0f, 0.0f).x, 0.0f, 1e-3);
    // The unit edge comes out 64 long, so the transform scales by the rune's size as well as
    // turning it.
    EXPECT_NEAR(corner.y - apply(0.0f, 0.0f).y, 64.0f, 1e-3);
}

TEST(HintArrowsTest, NamesChooseTheirPictures)
{
    using TheGame::HintArrowsManager;
    EXPECT_EQ(HintArrowsManager::ArrowIndex("arrow_into"), HintArrowsManager::ArrowIndex("arrow_up"));
    EXPECT_EQ(HintArrowsManager::ArrowIndex("arrow_left"), 0);
    EXPECT_EQ(HintArrowsManager::ArrowIndex("arrow_right"), 1);
    EXPECT_EQ(HintArrowsManager::ArrowIndex("arrow_forward"), 8);
    // A name without a picture, the empty one included, gives -1, which cannot be confused with
    // index 0 of arrow_left.
    EXPECT_EQ(HintArrowsManager::ArrowIndex("arrow_sideways"), -1);
    EXPECT_EQ(HintArrowsManager::ArrowIndex(""), -1);
}

} // namespace

#include "engine/gui_text/GUITextTool.h"
#include "game/play/hud/RapidClickPenalty.h"

namespace {

TEST(RapidClickCommentTest, NoKeysNoCommentAndASingleKeyAlwaysChosen)
{
    GUITools::GUITextTool texts;
    EXPECT_EQ(TheGame::PickRapidClickComment(&texts), L"");
    EXPECT_EQ(TheGame::PickRapidClickComment(nullptr), L"");
    texts.texts["gameplay/comments/rapid_clicks/calm"] = L"Slow down.";
    // This key shares only the gameplay/comments/ part of the path, so it must not be picked. The
    // repeated calls below would be likely to show it if the choice took it in.
    texts.texts["gameplay/comments/other/x"] = L"Elsewhere.";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(TheGame::PickRapidClickComment(&texts), L"Slow down.");
}

} // namespace
