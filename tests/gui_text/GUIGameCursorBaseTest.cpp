// The game cursor base: placement by the hotspot, kind switching, the two
// modes and their switch, and what a hidden cursor leaves alone.
#include "engine/config/Config.h"
#include "engine/core/Paths.h"
#include "engine/core/Published.h"
#include "engine/gui_text/GUIGameCursorBase.h"
#include "engine/window/SystemCursor.h"
#include "engine_gui/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace VelkorEngine;

namespace {

class GUIGameCursorBaseTest : public testing::Test {
protected:
    void SetUp() override
    {
        config.Make(FromOsPath(s.folder.Path()), L"Game", false, "800x600x32", false, false);
        cursor = std::make_unique<GUITools::GUIGameCursorBase>(s.gui->GetRootWindow());
        arrow = AddKind(0, Vector2{0, 0}, 32.0f, 101);
        hand = AddKind(1, Vector2{-4, 6}, 40.0f, 102);
    }
    void TearDown() override
    {
        cursor.reset();
        config.Reset();
    }
    GUIWindow* AddKind(int32_t kind, Vector2 hotspot, float height, int32_t resource)
    {
        GUIWindow* window = s.gui->CreateWindow(Vector2{0, 0}, Vector2{32, height}, nullptr, nullptr, nullptr);
        cursor->AddCursor(hotspot, window, kind, resource);
        return window;
    }
    // One frame with the pointer at a GUI point; the setting's changed
    // flags live for one frame, as in the engine.
    bool Frame(Vector2 point)
    {
        config->Update();
        s.Pass(point, false, false);
        const bool done = cursor->Update();
        config->EndFrame();
        return done;
    }
    void SetCustom(bool on) { config->SetValueText("ui_custom_cursors", on ? "1" : "0"); }

    guitest::Services s;
    Published<Config> config;
    std::unique_ptr<GUITools::GUIGameCursorBase> cursor;
    GUIWindow* arrow = nullptr;
    GUIWindow* hand = nullptr;
};

TEST_F(GUIGameCursorBaseTest, PlacesTheCurrentWindowByItsHotspot)
{
    EXPECT_FALSE(s.controls.systemCursorVisible);
    EXPECT_LT(GetSystemCursorCounter(), 0);
    EXPECT_FALSE(arrow->visible);
    // Nothing is current yet: the cursor counts as hidden.
    EXPECT_FALSE(Frame(Vector2{100, 200}));

    cursor->SetCursor(0);
    cursor->SetVisible(true);
    EXPECT_TRUE(cursor->IsVisible());
    EXPECT_TRUE(Frame(Vector2{100, 200}));
    EXPECT_FLOAT_EQ(arrow->position.x, 100.0f);
    EXPECT_FLOAT_EQ(arrow->position.y, 168.0f);
    EXPECT_EQ(cursor->appliedKind, 0);

    // Switching a shown cursor moves the visibility to the new kind.
    cursor->SetCursor(1);
    EXPECT_FALSE(arrow->visible);
    EXPECT_TRUE(hand->visible);
    EXPECT_TRUE(Frame(Vector2{50, 60}));
    EXPECT_FLOAT_EQ(hand->position.x, 46.0f);
    EXPECT_FLOAT_EQ(hand->position.y, 26.0f);
    EXPECT_EQ(cursor->appliedKind, 1);
}

TEST_F(GUIGameCursorBaseTest, SameRequestedKindDoesNothing)
{
    cursor->SetCursor(7); // not registered: only the request is kept
    EXPECT_EQ(cursor->requestedKind, 7);
    EXPECT_EQ(cursor->current, nullptr);
    AddKind(7, Vector2{0, 0}, 16.0f, 107);
    cursor->SetCursor(7);
    EXPECT_EQ(cursor->current, nullptr);
    cursor->SetCursor(0);
    cursor->SetCursor(7);
    ASSERT_NE(cursor->current, nullptr);
    EXPECT_EQ(cursor->current->resourceId, 107);
    // A second registration of a kind keeps the first.
    GUIWindow* extra = s.gui->CreateWindow(Vector2{0, 0}, Vector2{8, 8}, nullptr, nullptr, nullptr);
    cursor->AddCursor(Vector2{0, 0}, extra, 0, 999);
    EXPECT_EQ(cursor->cursors.at(0).resourceId, 101);
}

TEST_F(GUIGameCursorBaseTest, ModeSwitchMovesTheVisibleCursor)
{
    cursor->SetCursor(0);
    cursor->SetVisible(true);
    Frame(Vector2{10, 10});
    struct Step {
        bool custom;
        bool spriteShown;
        bool systemShown;
    };
    const Step steps[] = {{false, false, true}, {true, true, false}, {false, false, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.custom);
        SetCustom(step.custom);
        EXPECT_TRUE(Frame(Vector2{10, 10}));
        EXPECT_EQ(cursor->customMode, step.custom);
        EXPECT_EQ(arrow->visible, step.spriteShown);
        EXPECT_EQ(s.controls.systemCursorVisible, step.systemShown);
        EXPECT_EQ(GetSystemCursorCounter() >= 0, step.systemShown);
    }
}

TEST_F(GUIGameCursorBaseTest, HiddenCursorIsLeftAloneAndCatchesUpLater)
{
    cursor->SetCursor(0);
    cursor->SetVisible(true);
    Frame(Vector2{100, 200});
    cursor->SetVisible(false);
    cursor->SetCursor(1);
    SetCustom(false);
    // Hidden: no placement, no system cursor change, no mode change.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(Frame(Vector2{300, 300}));
    EXPECT_EQ(cursor->appliedKind, 0);
    EXPECT_TRUE(cursor->customMode);
    EXPECT_FLOAT_EQ(hand->position.x, 0.0f);
    EXPECT_FALSE(s.controls.systemCursorVisible);

    // Shown again, the switch made while hidden still takes effect.
    cursor->SetVisible(true);
    EXPECT_TRUE(Frame(Vector2{300, 300}));
    EXPECT_FALSE(cursor->customMode);
    EXPECT_FALSE(hand->visible);
    EXPECT_TRUE(s.controls.systemCursorVisible);
    EXPECT_EQ(cursor->appliedKind, 1);
}

TEST_F(GUIGameCursorBaseTest, DestructionDeletesWindowsAndDetachesTheSetting)
{
    const std::size_t before = s.gui->windows.Size();
    // One window already gone from the manager's list stays untouched.
    ASSERT_TRUE(s.gui->windows.Remove(hand));
    cursor.reset();
    EXPECT_EQ(s.gui->windows.Size(), before - 2);
    delete hand;
    ASSERT_NE(config->Find("ui_custom_cursors"), nullptr);
    EXPECT_TRUE(config->Find("ui_custom_cursors")->detached);
}

} // namespace
