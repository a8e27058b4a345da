// The GUI manager: pointer mapping, modal windows, side bars, settings.
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace guitest;

namespace {

TEST(GUIManagerTest, PointerMapsToGuiUnitsRoundingHalfUp)
{
    Services s(200, 100);
    s.gui->SetVirtualSize(400.0f, 300.0f);
    struct Case {
        float cx, cy;
        Vector2 expected;
    };
    const Case cases[] = {
        {0, 0, {0.0f, 297.0f}},     // top-left pixel: bottom + 99/100 x 300
        {199, 99, {398.0f, 0.0f}},  // bottom-right pixel: left + 199/200 x 400
        {6.25f, 99, {13.0f, 0.0f}}, // 12.5 rounds up
    };
    for (const Case& c : cases) {
        s.pointer->clientX = c.cx;
        s.pointer->clientY = c.cy;
        s.gui->Update();
        EXPECT_FLOAT_EQ(s.gui->GetCursorPosition().x, c.expected.x);
        EXPECT_FLOAT_EQ(s.gui->GetCursorPosition().y, c.expected.y);
    }
    // Negative halves go towards zero: -12.5 becomes -12.
    s.pointer->clientX = -6.25f;
    s.gui->Update();
    EXPECT_FLOAT_EQ(s.gui->GetCursorPosition().x, -12.0f);

    s.gui->SetCursorPosition({100.0f, 150.0f});
    EXPECT_TRUE(s.gui->cursorMoved);
    EXPECT_FLOAT_EQ(s.pointer->clientX, 50.0f);
    EXPECT_FLOAT_EQ(s.pointer->clientY, 49.0f);
    EXPECT_FLOAT_EQ(s.gui->GetCursorPosition().x, -12.0f); // until the next pass
}

TEST(GUIManagerTest, ModalWindowSuppressesTheOthers)
{
    Services s;
    GUIButton* button = s.gui->CreateButton({0, 0}, {100, 100}, nullptr, nullptr);
    GUIWindow* dialog = s.gui->CreateWindow({200, 0}, {100, 100}, nullptr, nullptr, nullptr);
    s.gui->AddModalWindow(dialog);
    s.gui->AddModalWindow(dialog);
    EXPECT_EQ(s.gui->GetModalWindows().size(), 1u);
    s.Pass({50, 50}, true, true);
    EXPECT_FALSE(button->hover);
    EXPECT_FALSE(button->pressed);
    EXPECT_FLOAT_EQ(button->cursor.x, 10000.0f);
    EXPECT_FLOAT_EQ(button->cursor.y, -10000.0f);
    s.Pass({250, 50}, false, false);
    EXPECT_TRUE(dialog->hover);

    s.gui->RemoveModalWindow(dialog);
    EXPECT_FALSE(dialog->modal);
    s.gui->RemoveModalWindow(nullptr);
    s.Pass({50, 50}, true, true);
    EXPECT_TRUE(button->pressed);
}

TEST(GUIManagerTest, SideBarsShowOnlyInFullScreenWithAnotherAspect)
{
    struct Case {
        int32_t dw, dh;
        bool fullScreen;
        bool shown;
    };
    const Case cases[] = {
        {1920, 1080, false, false}, // windowed: hidden whatever the aspect
        {1920, 1080, true, true},   // wider desktop
        {800, 800, true, true},     // narrower desktop
        {1600, 1200, true, false},  // same aspect
    };
    for (const Case& c : cases) {
        Services s(800, 600, c.dw, c.dh);
        s.window.fullScreen = c.fullScreen;
        s.gui->Update();
        for (GUIWindow* bar : s.gui->sideBars)
            EXPECT_EQ(bar->effectiveVisible, c.shown) << c.dw << "x" << c.dh;
    }
    Services wide(800, 600, 1920, 1080);
    wide.gui->SetVirtualSize(800, 600);
    // k = (16/9) / (4/3), e = 800 (k - 1) / 2 = 133.33
    EXPECT_NEAR(wide.gui->sideBars[0]->position.x, -134.333f, 1e-2f);
    EXPECT_NEAR(wide.gui->sideBars[0]->size.x, 135.333f, 1e-2f);
    EXPECT_FLOAT_EQ(wide.gui->sideBars[1]->position.x, 799.0f);
}

TEST(GUIManagerTest, SettingsReachExistingAndLaterWidgets)
{
    Services s;
    GUITextLabel* before = s.gui->CreateTextLabel({0, 0}, {10, 10}, nullptr);
    GUIEditBox* box = s.gui->CreateEditBox({0, 0}, {10, 10}, nullptr, nullptr, nullptr);
    s.gui->SetHardLineBreak(true);
    s.gui->SetNoBreakLetters(L"\x3002");
    s.gui->SetInputLetters(L"ABC");
    GUITextLabel* after = s.gui->CreateTextLabel({0, 0}, {10, 10}, nullptr);
    EXPECT_TRUE(before->hardLineBreak);
    EXPECT_TRUE(after->hardLineBreak);
    EXPECT_EQ(after->noBreakLetters, L"\x3002");
    EXPECT_EQ(box->inputLetters, L"ABC");
}

TEST(GUIManagerTest, DestroyingAnUnlistedLabelOnlyLeavesItsGroup)
{
    Services s;
    GUITextLabel* label = s.gui->CreateTextLabel({0, 0}, {10, 10}, nullptr);
    label->SetInscribableGroup("g");
    s.gui->textLabels.Remove(label);
    s.gui->DestroyTextLabel(label);
    EXPECT_TRUE(s.gui->GetLabelGroupManager()->GetGroup("g").empty());
    EXPECT_EQ(label->text, L""); // still alive
    delete label;
}

// A window the game made goes once: off the modal list and the window list,
// with the caller's pointer cleared. One the manager no longer lists, and any
// window once the manager has gone (it let its windows go), is left alone.
TEST(GUIManagerTest, DestroyedWindowLeavesTheModalListAndGoesOnce)
{
    Services s;
    GUIWindow* dialog = s.gui->CreateWindow({0, 0}, {100, 100}, nullptr, nullptr, nullptr);
    s.gui->AddModalWindow(dialog);
    const std::size_t listed = s.gui->windows.Size();
    DestroyGUIWindow(dialog);
    EXPECT_EQ(dialog, nullptr);
    EXPECT_TRUE(s.gui->GetModalWindows().empty());
    EXPECT_EQ(s.gui->windows.Size(), listed - 1);
    DestroyGUIWindow(dialog);
    EXPECT_EQ(s.gui->windows.Size(), listed - 1);

    GUIWindow* unlisted = s.gui->CreateWindow({0, 0}, {10, 10}, nullptr, nullptr, nullptr);
    s.gui->windows.Remove(unlisted);
    GUIWindow* view = unlisted;
    DestroyGUIWindow(view);
    EXPECT_EQ(view, nullptr);
    EXPECT_TRUE(unlisted->visible); // still alive
    delete unlisted;

    GUIWindow* late = s.gui->CreateWindow({0, 0}, {10, 10}, nullptr, nullptr, nullptr);
    s.gui.Reset();
    DestroyGUIWindow(late);
    EXPECT_EQ(late, nullptr);
}

} // namespace
