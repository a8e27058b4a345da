// Scroll areas: limits, page buttons, thumb drags and the glide.
#include "GuiTestSupport.h"

#include "engine/clipping/ClipRegion.h"

#include <gtest/gtest.h>

using namespace guitest;

namespace {

// A 100 x 100 area over content 100 wide and 300 high, with a vertical bar
// of 10 x 10 buttons.
class GUIScrollAreaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        area = s.gui->CreateScrollArea({0, 0}, {100, 100}, nullptr, nullptr);
        content = s.gui->CreateWindow({0, 0}, {100, 300}, nullptr, nullptr, area);
        thumb = s.gui->CreateButton({0, 0}, {10, 10}, nullptr, nullptr);
        lower = s.gui->CreateButton({0, 0}, {10, 10}, nullptr, nullptr);
        upper = s.gui->CreateButton({0, 0}, {10, 10}, nullptr, nullptr);
        area->SetVerticalScrollBar(thumb, lower, upper, nullptr);
        area->contentWindow = content;
        area->UpdateContent();
    }
    void Click(GUIButton* button)
    {
        const Vector2 at = GetWindowAbsolutePosition(button);
        s.Pass({at.x + 5, at.y + 5}, true, true);
        s.Pass({at.x + 5, at.y + 5}, false, false);
    }
    void Frames(int count, float frameTime)
    {
        s.timers.frameTime = frameTime;
        for (int i = 0; i < count; ++i)
            s.Pass({500, 500}, false, false);
    }

    Services s;
    GUIScrollArea* area = nullptr;
    GUIWindow* content = nullptr;
    GUIButton* thumb = nullptr;
    GUIButton* lower = nullptr;
    GUIButton* upper = nullptr;
};

TEST_F(GUIScrollAreaTest, LimitsPagesAndGlide)
{
    EXPECT_TRUE(area->verticalOn);
    EXPECT_FALSE(area->horizontalOn); // content no wider than the area
    EXPECT_FLOAT_EQ(area->verticalStart, -200.0f);
    EXPECT_FLOAT_EQ(area->verticalEnd, 0.0f);
    EXPECT_FLOAT_EQ(area->currentOffset.y, -200.0f);
    ASSERT_NE(area->clipRegion, nullptr);
    EXPECT_EQ(content->clipRegion, area->clipRegion);

    Click(lower);
    EXPECT_FLOAT_EQ(area->targetOffset.y, -100.0f);
    // 30 frames per second: 20 units per frame.
    const float before = area->currentOffset.y;
    Frames(1, 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(area->currentOffset.y - before, 20.0f);
    Frames(10, 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(area->currentOffset.y, -100.0f); // lands exactly
    EXPECT_FLOAT_EQ(content->position.y, -100.0f);
    Click(lower);
    Frames(20, 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(area->currentOffset.y, 0.0f);
    Click(lower);
    EXPECT_FLOAT_EQ(area->targetOffset.y, 0.0f); // clamped at the end
    // The thumb follows: at the end it sits on the lower button.
    EXPECT_FLOAT_EQ(thumb->position.y, 10.0f);
}

TEST_F(GUIScrollAreaTest, ShortFramesStillMoveTheContent)
{
    Click(lower);
    const float before = area->currentOffset.y;
    // 1000 frames per second: 0.6 of a unit per frame is carried on.
    Frames(10, 0.001f);
    EXPECT_FLOAT_EQ(area->currentOffset.y - before, 6.0f);
    Frames(400, 0.001f);
    EXPECT_FLOAT_EQ(area->currentOffset.y, -100.0f);
}

TEST_F(GUIScrollAreaTest, DraggingTheThumbJumpsWithoutGliding)
{
    s.Pass({500, 500}, false, false); // places the thumb at the top of its run
    EXPECT_FLOAT_EQ(thumb->position.y, 80.0f);
    // Grab it and pull it down in small steps: it stays under the pointer.
    s.Pass({95, 85}, true, true);
    EXPECT_FLOAT_EQ(area->currentOffset.y, -200.0f);
    for (float y = 81; y >= 13; y -= 4)
        s.Pass({95, y}, true, false);
    EXPECT_FLOAT_EQ(area->currentOffset.y, 0.0f); // at once, no glide
    EXPECT_FLOAT_EQ(area->targetOffset.y, 0.0f);
    EXPECT_FLOAT_EQ(thumb->position.y, 10.0f);
    // Back up to the upper limit: the vertical start.
    for (float y = 17; y <= 89; y += 4)
        s.Pass({95, y}, true, false);
    EXPECT_FLOAT_EQ(area->currentOffset.y, -200.0f);
}

TEST_F(GUIScrollAreaTest, AHeldThumbFollowsAFastPointerUntilTheButtonIsReleased)
{
    s.Pass({500, 500}, false, false);
    s.Pass({95, 85}, true, true); // grabbed at its middle
    // 24 units a frame and more leave the 10-unit thumb behind after the
    // first step; beside the bar, and below the area, it still follows:
    // its middle stays at the pointer's height, within its run (15 to 85).
    const struct {
        Vector2 pointer;
        float middle;
    } steps[] = {{{95, 61}, 61.0f}, {{130, 37}, 37.0f}, {{300, 13}, 15.0f}, {{95, -40}, 15.0f}, {{-50, 49}, 49.0f}};
    for (const auto& step : steps) {
        s.Pass(step.pointer, true, false);
        EXPECT_FLOAT_EQ(thumb->position.y + 5.0f, step.middle) << step.pointer.x << "," << step.pointer.y;
        EXPECT_FLOAT_EQ(area->targetOffset.y, area->currentOffset.y); // no glide
        EXPECT_FLOAT_EQ(content->position.y, area->currentOffset.y);
    }
    EXPECT_FLOAT_EQ(area->currentOffset.y, -200.0f * (49.0f - 15.0f) / 70.0f);
    // Released away from the thumb: the pointer moves on, and a press
    // elsewhere drags nothing; the list stays where it was let go.
    const float offset = area->currentOffset.y;
    s.Pass({-50, 49}, false, false);
    s.Pass({95, 85}, false, false);
    s.Pass({50, 50}, true, true);
    s.Pass({50, 20}, true, false);
    s.Pass({95, 20}, true, false);
    EXPECT_FLOAT_EQ(area->currentOffset.y, offset);
    EXPECT_FLOAT_EQ(thumb->position.y + 5.0f, 49.0f);
}

TEST(GUIScrollAreaMissingPartsTest, LogsAndStaysOff)
{
    Services s;
    GUIScrollArea* area = s.gui->CreateScrollArea({0, 0}, {100, 100}, nullptr, nullptr);
    GUIWindow* content = s.gui->CreateWindow({0, 0}, {100, 300}, nullptr, nullptr, area);
    GUIButton* thumb = s.gui->CreateButton({0, 0}, {10, 10}, nullptr, nullptr);
    GUIButton* lower = s.gui->CreateButton({0, 0}, {10, 10}, nullptr, nullptr);
    area->SetVerticalScrollBar(thumb, lower, nullptr, nullptr);
    area->contentWindow = content;
    area->UpdateContent();
    EXPECT_FALSE(area->verticalOn);
    ASSERT_EQ(s.log.Errors().size(), 1u);
    EXPECT_EQ(ToNarrow(s.log.Errors()[0]), "\nGUIScrollArea: cannot add vertical scroll - no buttons set!");
}

} // namespace
