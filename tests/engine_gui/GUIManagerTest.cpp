// The GUI manager: pointer mapping, modal windows, side bars, settings.
#include "GuiTestSupport.h"

#include "engine/core/ClickReceivers.h"
#include "platform/os/Os.h"

#include <gtest/gtest.h>

#include <functional>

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

// The double-click rule: a window W with its close control lies over a
// button B, which takes no clicks while W covers it. A first click, taken by
// W's control (or by nothing), closes W (or does not); the second press
// comes `gap` frames later, `shift` client pixels away. It counts only when
// it is no double click with the first, or when what took the first has
// stayed all along (B, enabled under a first click that nothing took,
// would take the second as a window opened under it would); a press ended
// by the rule reads as neither down nor pressed to anything until its
// button comes up.
struct DoubleClickCase {
    const char* what;
    int gap;     // frames of 1/60 s from the first press to the second
    float shift; // client pixels across between the presses
    // What the first click does to W: hides, moves or deletes it, leaves it,
    // hides it for one frame only, or leaves it and fades out for a frame a
    // dialog D elsewhere on the screen that took the click as well (D taking
    // clicks anywhere all along, as a dialog moving on to its next line, or
    // not).
    enum Change { Hidden,
                  Moved,
                  Destroyed,
                  Stays,
                  Flickers,
                  TakerElsewhereFades,
                  DialogMovesOn };
    Change change;
    bool firstTaken; // whether anything took the first click
    bool reaches;    // whether the second press reaches B
};

// Frames of the GUI's input pass under a scripted pointer and button.
class DoubleClickFrames : public testing::Test {
protected:
    // One frame: the GUI's input pass (which lets an ended press go once its
    // button is up), what the rest of the frame reads, the frame's end.
    void Frame(Services& s, Vector2 point, bool down, bool pressedNow)
    {
        s.pointer->clientX = point.x;
        s.pointer->clientY = float(s.window.height) - 1.0f - point.y;
        s.controls.held["MOUSE1"] = down;
        s.controls.pressed["MOUSE1"] = pressedNow;
        s.gui->Update();
        seenDown = s.controls.IsDown("MOUSE1");
        seenPressed = s.controls.IsPressed("MOUSE1");
        s.controls.EndFrame();
        if (afterFrame)
            afterFrame();
    }
    // A click: pressed in one frame, released in the next.
    void Click(Services& s, Vector2 point)
    {
        Frame(s, point, true, true);
        pressSeen = seenPressed;
        Frame(s, point, false, false);
    }
    // Frames with the button up, longer than the double-click time.
    void Pause(Services& s, Vector2 point)
    {
        for (int i = 0; i < 32; ++i)
            Frame(s, point, false, false);
    }
    bool seenDown = false;
    bool seenPressed = false;
    bool pressSeen = false;
    // What the rest of the game does at the end of each frame.
    std::function<void()> afterFrame;
};

class DoubleClickRule : public DoubleClickFrames, public testing::WithParamInterface<DoubleClickCase> {};

TEST_P(DoubleClickRule, SecondPressReachesWhatTheFirstUncoveredOnlyWhenAimed)
{
    const DoubleClickCase& c = GetParam();
    Services s;
    s.timers.frameTime = 1.0f / 60.0f;
    GUIButton* below = s.gui->CreateButton({100, 100}, {200, 100}, nullptr, nullptr);
    GUIWindow* window = s.gui->CreateWindow({100, 100}, {200, 100}, nullptr, nullptr, nullptr);
    window->SetLayer(5); // in front of the button
    below->enabled = false;
    below->UpdateEnabled();
    GUIWindow* dialog = s.gui->CreateWindow({500, 400}, {200, 100}, nullptr, nullptr, nullptr);
    const Vector2 point{150, 150};
    dialog->takesClicksAnywhere = c.change == DoubleClickCase::DialogMovesOn;
    Frame(s, point, false, false);

    Frame(s, point, true, true);
    if (c.firstTaken)
        ClickReceivers::Note(window, "close control");
    if (c.change == DoubleClickCase::TakerElsewhereFades || c.change == DoubleClickCase::DialogMovesOn)
        ClickReceivers::Note(dialog, "dialog");
    Frame(s, point, false, false);
    switch (c.change) {
    case DoubleClickCase::Hidden:
        window->visible = false;
        window->UpdateVisible();
        break;
    case DoubleClickCase::Moved:
        window->SetPosition({400, 300});
        break;
    case DoubleClickCase::Destroyed:
        s.gui->DestroyWindow(window);
        break;
    case DoubleClickCase::Flickers:
        window->visible = false;
        window->UpdateVisible();
        Frame(s, point, false, false);
        window->visible = true;
        window->UpdateVisible();
        break;
    case DoubleClickCase::TakerElsewhereFades:
    case DoubleClickCase::DialogMovesOn:
        dialog->SetAlpha(0.0f);
        Frame(s, point, false, false);
        dialog->SetAlpha(0.5f);
        break;
    case DoubleClickCase::Stays:
        break;
    }
    const bool uncovered = c.change == DoubleClickCase::Hidden || c.change == DoubleClickCase::Moved ||
                           c.change == DoubleClickCase::Destroyed;
    if (uncovered) {
        below->enabled = true;
        below->UpdateEnabled();
    }
    const int framesSpent = c.change == DoubleClickCase::Flickers || c.change == DoubleClickCase::TakerElsewhereFades ||
                                    c.change == DoubleClickCase::DialogMovesOn
                                ? 3
                                : 2;
    for (int i = framesSpent; i < c.gap; ++i)
        Frame(s, point, false, false);
    const Vector2 second{point.x + c.shift, point.y};
    Frame(s, second, true, true);
    EXPECT_EQ(seenPressed, c.reaches) << c.what;
    EXPECT_EQ(seenDown, c.reaches) << c.what;
    Frame(s, second, true, false);
    EXPECT_EQ(seenDown, c.reaches) << c.what << ": held";
    Frame(s, second, false, false);
    EXPECT_EQ(below->clicked, c.reaches && uncovered) << c.what;

    // A press right after the pair at the same point is of the same run: it
    // counts only when the second did. After a pause longer than the
    // double-click time a press counts again.
    Click(s, second);
    EXPECT_EQ(pressSeen, c.reaches) << c.what << ": third press at once";
    Pause(s, second);
    Click(s, second);
    EXPECT_TRUE(pressSeen) << c.what << ": a press after a pause";
}

INSTANTIATE_TEST_SUITE_P(
    GUIManagerTest, DoubleClickRule,
    testing::Values(DoubleClickCase{"closed, 50 ms", 3, 0.0f, DoubleClickCase::Hidden, true, false},
                    DoubleClickCase{"closed, 150 ms", 9, 0.0f, DoubleClickCase::Hidden, true, false},
                    DoubleClickCase{"closed, 480 ms", 29, 0.0f, DoubleClickCase::Hidden, true, false},
                    DoubleClickCase{"closed, 12 px off", 3, 12.0f, DoubleClickCase::Hidden, true, false},
                    DoubleClickCase{"moved away", 3, 0.0f, DoubleClickCase::Moved, true, false},
                    DoubleClickCase{"destroyed", 3, 0.0f, DoubleClickCase::Destroyed, true, false},
                    DoubleClickCase{"closed, 520 ms: aimed", 31, 0.0f, DoubleClickCase::Hidden, true, true},
                    DoubleClickCase{"closed, 13 px off: aimed", 3, 13.0f, DoubleClickCase::Hidden, true, true},
                    DoubleClickCase{"still there", 3, 0.0f, DoubleClickCase::Stays, true, true},
                    DoubleClickCase{"gone for a frame", 9, 0.0f, DoubleClickCase::Flickers, true, false},
                    DoubleClickCase{"a taker elsewhere faded out and back", 9, 0.0f,
                                    DoubleClickCase::TakerElsewhereFades, true, false},
                    DoubleClickCase{"a dialog moved on to its next line", 9, 0.0f, DoubleClickCase::DialogMovesOn,
                                    false, true},
                    DoubleClickCase{"first click taken by nothing", 3, 0.0f, DoubleClickCase::Hidden, false,
                                    true}),
    [](const testing::TestParamInfo<DoubleClickCase>& info) { return "case" + std::to_string(info.index); });

// A press is timed by when it was made, not by the frame that takes it. In
// frames of 300 ms a double click on W's close control is taken in three
// frames, its release in the one between, so the frames' clock puts its
// presses 600 ms apart: made 150 ms apart it is still a double click and
// reaches nothing that W uncovered; made 600 ms apart it is none; a press
// whose time is unknown is timed by its frame.
struct MadeCase {
    const char* what;
    int madeGapMs; // when the second press was made after the first; -1: unknown
    bool reaches;  // whether the second press reaches B
};

class PressTime : public DoubleClickFrames, public testing::WithParamInterface<MadeCase> {
protected:
    void TearDown() override { platform::os::SetMonotonicClock({}); }
    static inline uint64_t clockMicros = 0;
};

TEST_P(PressTime, ADoubleClickIsJudgedByWhenItsPressesWereMade)
{
    const MadeCase& c = GetParam();
    Services s;
    clockMicros = 10'000'000;
    platform::os::SetMonotonicClock([] { return clockMicros; });
    s.timers.frameTime = 0.3f;
    GUIButton* below = s.gui->CreateButton({100, 100}, {200, 100}, nullptr, nullptr);
    GUIWindow* window = s.gui->CreateWindow({100, 100}, {200, 100}, nullptr, nullptr, nullptr);
    window->SetLayer(5);
    below->enabled = false;
    below->UpdateEnabled();
    const Vector2 point{150, 150};
    // One frame of 300 ms; a press made at `made` (0: unknown).
    auto step = [&](bool down, bool pressedNow, uint64_t made) {
        clockMicros += 300'000;
        if (pressedNow)
            s.controls.NotePrimaryPress(point.x, point.y, made);
        Frame(s, point, down, pressedNow);
    };
    step(false, false, 0);
    const uint64_t first = clockMicros + 300'000;
    step(true, true, first);
    ClickReceivers::Note(window, "close control");
    step(false, false, 0);
    window->visible = false;
    window->UpdateVisible();
    below->enabled = true;
    below->UpdateEnabled();
    step(true, true, c.madeGapMs < 0 ? 0 : first + uint64_t(c.madeGapMs) * 1000);
    EXPECT_EQ(seenPressed, c.reaches) << c.what;
    step(false, false, 0);
    EXPECT_EQ(below->clicked, c.reaches) << c.what;
}

INSTANTIATE_TEST_SUITE_P(GUIManagerTest, PressTime,
                         testing::Values(MadeCase{"made 150 ms apart", 150, false},
                                         MadeCase{"made 450 ms apart", 450, false},
                                         MadeCase{"made 600 ms apart", 600, true},
                                         MadeCase{"made at an unknown time", -1, true}),
                         [](const testing::TestParamInfo<MadeCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

// The double-click rule's mirror: a button O opens a window; a first click
// on O (taken by it, or by nothing of the GUI's, as a scene's click on a
// door) opens the window, and the second press comes `gap` frames later,
// `shift` client pixels away. It counts only when it is no double click with
// the first, when the first was taken by nothing at all (a press while a
// place loads: what comes live under it since is aimed at anew), or when
// nothing that would take it opened since: a window
// shown, faded in or enabled over O, or one that takes clicks anywhere (a
// dialog) anywhere on the screen; a game's board with its pieces counts also
// when it is shown inside an empty holder that spans O in front of it (a
// frame that a game is drawn into, which a press over O reaches too without
// taking it). What showed as a part of O, or lay behind it, takes nothing
// from O.
struct OpenCase {
    const char* what;
    int gap;     // frames of 1/60 s from the first press to the second
    float shift; // client pixels across between the presses
    // What opens: a window over O shown, faded in or enabled, or a board
    // with a piece shown inside a holder in front of O; a picture shown as O's own child; a
    // window behind O; a window elsewhere that takes clicks anywhere; a
    // window shown all along that slides in front of O (a strip scrolling
    // under the pointer); nothing.
    enum Change { Shown,
                  FadedIn,
                  Enabled,
                  ShownInHolder,
                  PartOfOpener,
                  Behind,
                  TakesClicksAnywhere,
                  SlidIn,
                  Nothing };
    Change change;
    // What noted the first click as taken: O, a scene (no widget), nothing.
    enum Taker { ByOpener,
                 ByScene,
                 ByNothing };
    Taker firstTaken;
    bool reaches; // whether the second press is seen
};

class DoubleClickOpens : public DoubleClickFrames, public testing::WithParamInterface<OpenCase> {};

TEST_P(DoubleClickOpens, AWindowTheFirstPressOpenedTakesNothingFromTheSecond)
{
    const OpenCase& c = GetParam();
    Services s;
    s.timers.frameTime = 1.0f / 60.0f;
    // Layers order the children of one window: the screen's.
    GUIWindow* screen = s.gui->CreateEmptyWindow(nullptr);
    GUIButton* opener = s.gui->CreateButton({100, 100}, {200, 100}, nullptr, nullptr);
    opener->SetParent(screen);
    opener->SetLayer(3);
    const bool elsewhere = c.change == OpenCase::TakesClicksAnywhere || c.change == OpenCase::SlidIn;
    GUIWindow* parent = c.change == OpenCase::PartOfOpener ? opener : screen;
    if (c.change == OpenCase::ShownInHolder) {
        // Spans the screen in front of O, with nothing of its own drawn.
        parent = s.gui->CreateWindow({0, 0}, {1024, 768}, nullptr, nullptr, screen);
        parent->SetLayer(4);
    }
    const Vector2 at = parent == opener ? Vector2{0, 0} : elsewhere ? Vector2{500, 400}
                                                                    : Vector2{100, 100};
    GUIWindow* opened = s.gui->CreateWindow(at, {200, 100}, nullptr, nullptr, parent);
    int32_t openedLayer = parent == screen ? 5 : 1;
    if (c.change == OpenCase::Behind)
        openedLayer = 0;
    opened->SetLayer(openedLayer);
    if (c.change == OpenCase::ShownInHolder)
        s.gui->CreateWindow({0, 0}, {200, 100}, nullptr, nullptr, opened)->SetLayer(1); // a piece of the game
    opened->visible = c.change == OpenCase::SlidIn;
    opened->UpdateVisible();
    // A first click that nothing takes: O is not live yet (its place still
    // loads) and the press lands on a backdrop that acts on nothing; O
    // comes live in the first click's frame.
    if (c.firstTaken == OpenCase::ByNothing) {
        s.gui->CreateWindow({0, 0}, {800, 600}, nullptr, nullptr, screen)->SetLayer(1);
        opener->enabled = false;
        opener->UpdateEnabled();
    }
    const Vector2 point{150, 150};
    Frame(s, point, false, false);

    Frame(s, point, true, true);
    opener->enabled = true;
    opener->UpdateEnabled();
    const int scene = 0;
    if (c.firstTaken == OpenCase::ByOpener)
        ClickReceivers::Note(opener, "opener");
    else if (c.firstTaken == OpenCase::ByScene)
        ClickReceivers::Note(&scene, "a scene's layer");
    // The first click's frame opens the window.
    switch (c.change) {
    case OpenCase::FadedIn:
        opened->SetAlpha(0.0f);
        opened->visible = true;
        opened->UpdateVisible();
        break;
    case OpenCase::Enabled:
        opened->enabled = false;
        opened->UpdateEnabled();
        opened->visible = true;
        opened->UpdateVisible();
        break;
    default:
        break;
    }
    Frame(s, point, false, false);
    switch (c.change) {
    case OpenCase::Shown:
    case OpenCase::ShownInHolder:
    case OpenCase::PartOfOpener:
    case OpenCase::Behind:
        opened->visible = true;
        opened->UpdateVisible();
        break;
    case OpenCase::FadedIn:
        opened->SetAlpha(0.1f);
        break;
    case OpenCase::Enabled:
        opened->enabled = true;
        opened->UpdateEnabled();
        break;
    case OpenCase::TakesClicksAnywhere:
        opened->takesClicksAnywhere = true;
        opened->visible = true;
        opened->UpdateVisible();
        break;
    case OpenCase::SlidIn:
        opened->SetPosition({100, 100});
        break;
    case OpenCase::Nothing:
        break;
    }
    for (int i = 2; i < c.gap; ++i)
        Frame(s, point, false, false);
    const Vector2 second{point.x + c.shift, point.y};
    Frame(s, second, true, true);
    EXPECT_EQ(seenPressed, c.reaches) << c.what;
    Frame(s, second, true, false);
    EXPECT_EQ(seenDown, c.reaches) << c.what << ": held";
    Frame(s, second, false, false);

    // A press right after the pair at the same point is of the same run: it
    // counts only when the second did. After a pause longer than the
    // double-click time a press counts again.
    Click(s, second);
    EXPECT_EQ(pressSeen, c.reaches) << c.what << ": third press at once";
    Pause(s, second);
    Click(s, second);
    EXPECT_TRUE(pressSeen) << c.what << ": a press after a pause";
}

INSTANTIATE_TEST_SUITE_P(
    GUIManagerTest, DoubleClickOpens,
    testing::Values(OpenCase{"opened over it, 50 ms", 3, 0.0f, OpenCase::Shown, OpenCase::ByOpener, false},
                    OpenCase{"opened over it, 150 ms", 9, 0.0f, OpenCase::Shown, OpenCase::ByOpener, false},
                    OpenCase{"opened over it, 400 ms", 24, 0.0f, OpenCase::Shown, OpenCase::ByOpener, false},
                    OpenCase{"opened over it, 12 px off", 3, 12.0f, OpenCase::Shown, OpenCase::ByOpener, false},
                    OpenCase{"opened by a scene's click", 9, 0.0f, OpenCase::Shown, OpenCase::ByScene, false},
                    OpenCase{"fading in over it", 9, 0.0f, OpenCase::FadedIn, OpenCase::ByOpener, false},
                    OpenCase{"enabled over it", 9, 0.0f, OpenCase::Enabled, OpenCase::ByOpener, false},
                    OpenCase{"shown all along, slid in front of it", 9, 0.0f, OpenCase::SlidIn, OpenCase::ByOpener, true},
                    OpenCase{"opened inside a holder in front of it", 3, 0.0f, OpenCase::ShownInHolder, OpenCase::ByOpener, false},
                    OpenCase{"opened inside a holder in front of it, 150 ms", 9, 0.0f, OpenCase::ShownInHolder, OpenCase::ByOpener,
                             false},
                    OpenCase{"a dialog elsewhere started", 9, 0.0f, OpenCase::TakesClicksAnywhere, OpenCase::ByScene,
                             false},
                    OpenCase{"opened, 520 ms: aimed", 31, 0.0f, OpenCase::Shown, OpenCase::ByOpener, true},
                    OpenCase{"opened, 13 px off: aimed", 3, 13.0f, OpenCase::Shown, OpenCase::ByOpener, true},
                    OpenCase{"a part of it shown", 3, 0.0f, OpenCase::PartOfOpener, OpenCase::ByOpener, true},
                    OpenCase{"opened behind it", 3, 0.0f, OpenCase::Behind, OpenCase::ByOpener, true},
                    OpenCase{"nothing opened", 3, 0.0f, OpenCase::Nothing, OpenCase::ByOpener, true},
                    OpenCase{"nothing opened, nothing took the first", 3, 0.0f, OpenCase::Nothing, OpenCase::ByNothing,
                             true},
                    OpenCase{"came live over it, nothing took the first, 50 ms", 3, 0.0f, OpenCase::Shown,
                             OpenCase::ByNothing, true},
                    OpenCase{"came live over it, nothing took the first, 400 ms", 24, 0.0f, OpenCase::Enabled,
                             OpenCase::ByNothing, true}),
    [](const testing::TestParamInfo<OpenCase>& info) { return "case" + std::to_string(info.index); });

// Quick runs of clicks at one spot: each press comes `gap` frames after the
// one before, `shift` client pixels across from the run's first. The
// clicked control opens a window W over itself at its click, or is a close
// control C over a button B (disabled while C covers it) that goes at its
// click (at once, a frame after the next press came, or by a fade of ten
// frames), or is a button that stays (a scroll arrow, a cell of a game's
// grid), or is a dialog of `lines` lines that takes clicks anywhere (one
// line a click, gone after the last), or opens such a dialog elsewhere (a
// character that starts to talk). A run whose click opened or closed
// something is one gesture: none of its later presses is seen, so nothing
// the run opened or uncovered takes one, as long as they come quicker than
// a reader's pace; a run in which nothing opens or goes keeps every press.
struct RunPress {
    int gap;     // frames of 1/60 s since the press before
    float shift; // client pixels across from the run's first press
    bool seen;   // whether the press is seen
};

struct RunCase {
    const char* what;
    enum Control { Opens,
                   Closes,
                   ClosesLate,
                   FadesOut,
                   Stays,
                   Dialog,
                   OpensDialog };
    Control control;
    int lines;
    std::vector<RunPress> presses;
};

class ClickRun : public DoubleClickFrames, public testing::WithParamInterface<RunCase> {};

TEST_P(ClickRun, ARunThatActedIsOneGesture)
{
    const RunCase& c = GetParam();
    Services s;
    s.timers.frameTime = 1.0f / 60.0f;
    GUIWindow* screen = s.gui->CreateEmptyWindow(nullptr);
    GUIButton* control = s.gui->CreateButton({100, 100}, {200, 100}, nullptr, nullptr);
    control->SetParent(screen);
    control->SetLayer(3);
    GUIButton* cover = s.gui->CreateButton({100, 100}, {200, 100}, nullptr, nullptr);
    cover->SetParent(screen);
    cover->SetLayer(5);
    const bool closes = c.control == RunCase::Closes || c.control == RunCase::ClosesLate ||
                        c.control == RunCase::FadesOut;
    cover->visible = closes;
    cover->UpdateVisible();
    if (closes) {
        control->enabled = false;
        control->UpdateEnabled();
    }
    GUIWindow* dialog = s.gui->CreateWindow({500, 400}, {200, 100}, nullptr, nullptr, screen);
    dialog->takesClicksAnywhere = true;
    dialog->visible = c.control == RunCase::Dialog;
    dialog->UpdateVisible();
    if (c.control == RunCase::Dialog)
        s.gui->AddModalWindow(dialog);
    int lines = c.lines;
    // The cover goes: hidden and B enabled, once `coverGoesIn` frames have
    // ended (0: not going), or fading by a tenth a frame.
    int coverGoesIn = 0;
    bool coverFades = false;
    auto uncover = [&] {
        cover->visible = false;
        cover->UpdateVisible();
        control->enabled = true;
        control->UpdateEnabled();
    };
    afterFrame = [&] {
        if (coverGoesIn > 0 && --coverGoesIn == 0)
            uncover();
        if (coverFades && cover->visible) {
            cover->SetAlpha(std::max(0.0f, cover->alpha - 0.1f));
            if (cover->alpha <= 0.0f)
                uncover();
        }
    };
    const Vector2 point{150, 150};
    Frame(s, point, false, false);

    int index = 0;
    for (const RunPress& press : c.presses) {
        for (int i = 2; i < press.gap; ++i)
            Frame(s, point, false, false);
        const Vector2 at{point.x + press.shift, point.y};
        const bool uncovered = control->effectiveEnabled;
        Frame(s, at, true, true);
        const bool seen = seenPressed;
        // The dialog acts on the press, anywhere; the buttons on the release.
        if (seen && dialog->effectiveVisible) {
            ClickReceivers::Note(dialog, "dialog");
            if (--lines == 0) {
                s.gui->RemoveModalWindow(dialog);
                dialog->visible = false;
                dialog->UpdateVisible();
            }
        }
        Frame(s, at, false, false);
        EXPECT_EQ(seen, press.seen) << c.what << ": press " << index;
        if (c.control == RunCase::Opens && control->clicked) {
            cover->visible = true;
            cover->UpdateVisible();
        }
        if (c.control == RunCase::OpensDialog && control->clicked) {
            dialog->visible = true;
            dialog->UpdateVisible();
            s.gui->AddModalWindow(dialog);
        }
        if (cover->clicked && c.control == RunCase::Closes)
            uncover();
        if (cover->clicked && c.control == RunCase::ClosesLate)
            coverGoesIn = 1;
        if (cover->clicked && c.control == RunCase::FadesOut)
            coverFades = true;
        // B takes only a press aimed at it once it was uncovered.
        if (closes) {
            EXPECT_EQ(control->clicked, seen && uncovered) << c.what << ": B at press " << index;
        }
        control->clicked = false;
        cover->clicked = false;
        ++index;
    }
    afterFrame = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    GUIManagerTest, ClickRun,
    testing::Values(
        RunCase{"opens, three at 50 ms", RunCase::Opens, 0, {{2, 0, true}, {3, 0, false}, {3, 0, false}}},
        RunCase{"opens, four at 50 ms",
                RunCase::Opens,
                0,
                {{2, 0, true}, {3, 0, false}, {3, 0, false}, {3, 0, false}}},
        RunCase{"opens, three at 200 ms", RunCase::Opens, 0, {{2, 0, true}, {12, 0, false}, {12, 0, false}}},
        RunCase{"opens, six at 250 ms",
                RunCase::Opens,
                0,
                {{2, 0, true}, {15, 0, false}, {15, 0, false}, {15, 0, false}, {15, 0, false}, {16, 0, false}}},
        RunCase{"closes, three at 50 ms", RunCase::Closes, 0, {{2, 0, true}, {3, 0, false}, {3, 0, false}}},
        RunCase{"closes, four at 200 ms",
                RunCase::Closes,
                0,
                {{2, 0, true}, {12, 0, false}, {12, 0, false}, {12, 0, false}}},
        // Each press within the double-click time of the one before, the
        // third 800 ms after the first: still one run. A run ends presses
        // for no longer than its run length after its counting press: the
        // fifth press, 1.6 s after it, is aimed at the window, and one after
        // it counts as the window stays.
        RunCase{"opens, three at 400 ms", RunCase::Opens, 0, {{2, 0, true}, {24, 0, false}, {24, 0, false}}},
        RunCase{"closes, three at 300 ms", RunCase::Closes, 0, {{2, 0, true}, {18, 0, false}, {18, 0, false}}},
        RunCase{"opens, six at 400 ms",
                RunCase::Opens,
                0,
                {{2, 0, true}, {24, 0, false}, {24, 0, false}, {24, 0, false}, {24, 0, true}, {24, 0, true}}},
        RunCase{"closes, fifteen at 100 ms, then one 200 ms later",
                RunCase::Closes,
                0,
                {{2, 0, true},
                 {6, 0, false},
                 {6, 0, false},
                 {6, 0, false},
                 {6, 0, false},
                 {6, 0, false},
                 {6, 0, false},
                 {6, 0, false},
                 {6, 0, false},
                 {6, 0, false},
                 {6, 0, false},
                 {6, 0, false},
                 {6, 0, false},
                 {6, 0, false},
                 {6, 0, false},
                 {12, 0, true}}},
        // A pause longer than the double-click time ends the run: the next
        // press is aimed at the window, and one at once after it counts as
        // the window it reached stays.
        RunCase{"opens, broken by a pause",
                RunCase::Opens,
                0,
                {{2, 0, true}, {3, 0, false}, {31, 0, true}, {3, 0, true}}},
        // The spot is where the run's first press came: a hand drifting or
        // wobbling up to 12 pixels from it stays in the run; a press further
        // away is aimed at something else (a control beside the first).
        RunCase{"opens, drifting within the distance",
                RunCase::Opens,
                0,
                {{2, 0, true}, {3, 2, false}, {3, 4, false}, {3, 6, false}, {3, 8, false}, {3, 10, false}, {3, 12, false}}},
        RunCase{"closes, wobbling within the distance",
                RunCase::Closes,
                0,
                {{2, 0, true}, {6, 5, false}, {6, -4, false}, {6, 8, false}, {6, -6, false}}},
        RunCase{"opens, drifting beyond the distance", RunCase::Opens, 0, {{2, 0, true}, {3, 6, false}, {3, 13, true}}},
        // The close control goes only after the next press came (a window
        // closing in a later frame): that press counts, as its control still
        // showed, and the run's later presses reach nothing it uncovered.
        RunCase{"closes a frame late, three at 33 ms",
                RunCase::ClosesLate,
                0,
                {{2, 0, true}, {2, 0, true}, {2, 0, false}}},
        RunCase{"closes a frame late, four at 33 ms",
                RunCase::ClosesLate,
                0,
                {{2, 0, true}, {2, 0, true}, {2, 0, false}, {2, 0, false}}},
        // A close control that fades out with its window takes a double
        // click's second press while it shows; later presses reach neither
        // it nor what it uncovers.
        RunCase{"fades out, four at 50 ms",
                RunCase::FadesOut,
                0,
                {{2, 0, true}, {3, 0, true}, {3, 0, false}, {3, 0, false}}},
        RunCase{"fades out, three at 250 ms", RunCase::FadesOut, 0, {{2, 0, true}, {15, 0, false}, {15, 0, false}}},
        RunCase{"stays, four at 50 ms", RunCase::Stays, 0, {{2, 0, true}, {3, 0, true}, {3, 0, true}, {3, 0, true}}},
        RunCase{"a dialog's lines, four at 50 ms",
                RunCase::Dialog,
                9,
                {{2, 0, true}, {3, 0, true}, {3, 0, true}, {3, 0, true}}},
        // The dialog's last line goes at the run's second press: the run
        // reaches nothing after it, until a press comes at a reader's pace.
        RunCase{"a dialog's last line, four at 50 ms",
                RunCase::Dialog,
                2,
                {{2, 0, true}, {3, 0, true}, {3, 0, false}, {3, 0, false}}},
        RunCase{"a dialog's last line, four at 300 ms",
                RunCase::Dialog,
                1,
                {{2, 0, true}, {18, 0, false}, {18, 0, true}, {18, 0, true}}},
        // A click that starts a dialog: the run's quick presses leave its
        // first line; presses at a reader's pace after the double click's
        // second each move it on.
        RunCase{"starts a dialog, six at 100 ms",
                RunCase::OpensDialog,
                9,
                {{2, 0, true}, {6, 0, false}, {6, 0, false}, {6, 0, false}, {6, 0, false}, {6, 0, false}}},
        RunCase{"starts a dialog, five at 300 ms",
                RunCase::OpensDialog,
                9,
                {{2, 0, true}, {18, 0, false}, {18, 0, true}, {18, 0, true}, {18, 0, true}}},
        RunCase{"starts a dialog, five at 450 ms",
                RunCase::OpensDialog,
                9,
                {{2, 0, true}, {27, 0, false}, {27, 0, true}, {27, 0, true}, {27, 0, true}}}),
    [](const testing::TestParamInfo<RunCase>& info) { return "case" + std::to_string(info.index); });

// An ended press stays ended until its button comes up; ending it while the
// button is up does nothing.
TEST(GUIManagerTest, AnEndedPressReadsAsUpUntilReleased)
{
    Services s;
    s.controls.EndPrimaryPress();
    EXPECT_FALSE(s.controls.IsPrimaryPressEnded());
    s.controls.held["MOUSE1"] = true;
    s.controls.pressed["MOUSE1"] = true;
    s.controls.held["SPACE"] = true;
    s.controls.EndPrimaryPress();
    EXPECT_FALSE(s.controls.IsPressed("mouse1"));
    EXPECT_FALSE(s.controls.IsDown("MOUSE1"));
    EXPECT_TRUE(s.controls.IsDown("SPACE"));
    s.controls.held["SPACE"] = false;
    EXPECT_FALSE(s.controls.AnyDown());
    EXPECT_FALSE(s.controls.AnyPressed());
    s.controls.EndFrame();
    s.controls.Update();
    EXPECT_FALSE(s.controls.IsDown("MOUSE1")); // still held
    s.controls.held["MOUSE1"] = false;
    s.controls.Update();
    EXPECT_FALSE(s.controls.IsPrimaryPressEnded());
    s.controls.held["MOUSE1"] = true;
    s.controls.pressed["MOUSE1"] = true;
    EXPECT_TRUE(s.controls.IsPressed("MOUSE1"));
}
