// Sliders: dragging the thumb, stepping buttons and thumb placement.
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace guitest;

namespace {

// A horizontal track from x 0 to 100 (thumb 10 wide): the thumb centre runs
// from 5 to 105.
class GUISliderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        slider = s.gui->CreateSlider({0, 0}, {110, 10}, nullptr, nullptr);
        thumb = s.gui->CreateButton({0, 0}, {10, 10}, nullptr, nullptr);
        up = s.gui->CreateButton({200, 0}, {10, 10}, nullptr, nullptr);
        down = s.gui->CreateButton({300, 0}, {10, 10}, nullptr, nullptr);
        slider->SetThumb(thumb);
        slider->increaseButton = up;
        slider->decreaseButton = down;
        slider->trackEnd = {100, 0};
        slider->positionCount = 11;
    }
    void Hold(GUIButton* button, int frames)
    {
        const Vector2 at{button->position.x + 5, 5};
        s.timers.frameTime = 1.0f / 60.0f;
        s.Pass(at, true, true);
        for (int i = 1; i < frames; ++i)
            s.Pass(at, true, false);
    }
    void Release() { s.Pass({500, 500}, false, false); }

    Services s;
    GUISlider* slider = nullptr;
    GUIButton* thumb = nullptr;
    GUIButton* up = nullptr;
    GUIButton* down = nullptr;
};

TEST_F(GUISliderTest, DraggingRoundsHalfUp)
{
    struct Case {
        float fraction;
        bool inverted;
        uint32_t index;
    };
    const Case cases[] = {{0.45f, false, 5}, {0.44f, false, 4}, {0.0f, true, 10}, {2.0f, false, 10}};
    for (const Case& c : cases) {
        slider->inverted = c.inverted;
        s.Pass({5, 5}, true, true); // grab the thumb at the start
        s.Pass({5 + 100 * c.fraction, 5}, true, false);
        EXPECT_EQ(slider->index, c.index) << c.fraction;
        EXPECT_TRUE(slider->IsAnyPartPressed());
        Release();
        slider->index = 0;
    }
    EXPECT_EQ(thumb->selectSound, "gui_default_slider_toddler_select");
}

TEST_F(GUISliderTest, HeldButtonsRepeatEveryFifteenHundredths)
{
    Hold(up, 30); // 0.5 s at 60 frames per second
    EXPECT_EQ(slider->index, 4u);
    Release();
    EXPECT_FLOAT_EQ(slider->repeatTimer, 0.0f);
    Hold(up, 1); // a new press steps at once
    EXPECT_EQ(slider->index, 5u);
    Release();
    slider->index = 9;
    Hold(up, 60);
    EXPECT_EQ(slider->index, 10u); // stops at the last index
    Release();

    // Stepping down from 1 by 3 stops at 0 instead of wrapping round.
    slider->index = 1;
    slider->step = 3;
    Hold(down, 1);
    EXPECT_EQ(slider->index, 0u);
    Release();
    // Inverted: the increase button steps down.
    slider->inverted = true;
    slider->index = 5;
    slider->step = 1;
    Hold(up, 1);
    EXPECT_EQ(slider->index, 4u);
}

TEST_F(GUISliderTest, ThumbPlacement)
{
    struct Case {
        uint32_t count, index;
        bool inverted;
        float x;
    };
    const Case cases[] = {
        {11, 5, false, 50.0f},
        {11, 0, true, 100.0f},
        {1, 0, false, 0.0f}, // a single position: the track start
        {1, 0, true, 0.0f},
    };
    for (const Case& c : cases) {
        slider->positionCount = c.count;
        slider->index = c.index;
        slider->inverted = c.inverted;
        s.gui->Refresh();
        EXPECT_FLOAT_EQ(thumb->position.x, c.x) << c.count << " " << c.index;
    }
    slider->SetPositionCount(3);
    slider->index = 2;
    slider->SetPositionCount(2);
    EXPECT_EQ(slider->index, 1u);
}

TEST_F(GUISliderTest, CoincidingCentresUseTheVerticalRuleWithLengthOne)
{
    slider->trackEnd = {0, 0};
    thumb->SetPosition({0, 0});
    s.Pass({5, 5}, true, true);
    EXPECT_EQ(slider->index, 0u);
    s.Pass({5, 6}, true, false); // one unit up is the whole length
    EXPECT_EQ(slider->index, 10u);
}

} // namespace
