#include "engine/config/Config.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Paths.h"
#include "engine/core/Published.h"
#include "engine/core/TimerManager.h"
#include "engine/files/FileManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/render/Camera.h"
#include "engine/input/Controls_DI8.h"
#include "engine/window/SystemCursor.h"
#include "engine/window/Window_WinOS.h"
#include "platform/input/Devices.h"
#include "platform/window/Events.h"
#include "platform/window/NativeWindow.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace VelkorEngine;
namespace pw = platform::window;

namespace {

const bool kVideoKept = pw::KeepVideoLoaded();

class Input : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kVideoKept);
        log.Make(L"Test", L"Test", false, false, FromOsPath(folder.Path()));
        timers.Make();
        files.Make(FromOsPath(folder.Path()), false);
        config.Make(FromOsPath(folder.Path()), L"Game", false, "", false, false);
        window.Make(L"Input", true, 320, 200, false, 0, 0, 0, 0, 0);
        window->ChangeMode(320, 200, false, true);
        pw::PumpEvents();
        pw::ClearAsyncKeyState();
        MakeControls();
    }
    void TearDown() override
    {
        pw::SetButtonStateQuery(nullptr);
        controls.Reset();
        window.Reset();
        config.Reset();
        files.Reset();
        timers.Reset();
        log.Reset();
    }
    void MakeControls()
    {
        controls.Reset();
        controls.Make();
    }
    uint32_t Id() const { return window->GetNativeWindow()->Id(); }
    void Key(const std::string& name, bool down) { ASSERT_TRUE(pw::PushKey(KeyboardScanCodes().at(name), down, Id())); }
    // The engine's order: window pump, input poll; queries; end of frame.
    void BeginFrame()
    {
        timers->frameTime = frameTime;
        window->Update();
        controls->Update();
    }
    void EndFrame() { controls->EndFrame(); }
    // Plays each case's frames from fresh controls, the hand standing in for
    // the system's answer, and checks the primary button after each poll.
    void PlayHand(const std::vector<struct HandCase>& cases);
    std::set<std::string> PressedNames() const
    {
        std::set<std::string> names;
        for (const std::string& name : Controls::KeyNames())
            if (controls->IsPressed(name))
                names.insert(name);
        return names;
    }

    testsupport::TempFolder folder;
    Published<MessageManager> log;
    Published<TimerManager> timers;
    Published<FileManager> files;
    Published<Config> config;
    Published<Window_WinOS> window;
    Published<Controls_DI8> controls;
    float frameTime = 0.016f;
};

} // namespace

TEST(KeyNames, TableAndScanCodes)
{
    const auto& names = Controls::KeyNames();
    ASSERT_EQ(names.size(), 111u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 111u);
    EXPECT_EQ(names[0], "MOUSE1");
    EXPECT_EQ(names[11], "CAPS_LOCK");
    EXPECT_EQ(names[14], "0");
    EXPECT_EQ(names[24], "A");
    EXPECT_EQ(names[110], "'");

    const auto& codes = KeyboardScanCodes();
    EXPECT_EQ(codes.size(), 100u);
    std::set<int32_t> distinct;
    for (const auto& [name, code] : codes) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
        distinct.insert(code);
    }
    EXPECT_EQ(distinct.size(), 100u);
    // clang-format off
    const std::pair<const char*, int32_t> spot[] = {
        {"A", 0x1E}, {"Z", 0x2C}, {"Q", 0x10}, {"M", 0x32}, {"0", 0x0B}, {"9", 0x0A}, {"F10", 0x44},
        {"F11", 0x57}, {"NUMPAD_0", 0x52}, {"NUMPAD_7", 0x47}, {"RALT", 0xB8}, {"NUMPAD_DIVIDE", 0xB5},
        {"~", 0x29}, {"'", 0x28}, {"PAUSE", 0xC5}, {"DOWNARROW", 0xD0},
    };
    // clang-format on
    for (const auto& [name, code] : spot)
        EXPECT_EQ(codes.at(name), code) << name;
}

TEST_F(Input, TapHoldAndNamesFromSystemEvents)
{
    // A tap inside one frame reads as pressed and down for that frame.
    Key("SPACE", true);
    Key("SPACE", false);
    BeginFrame();
    EXPECT_TRUE(controls->IsPressed("space"));
    EXPECT_TRUE(controls->IsDown("SPACE"));
    EndFrame();
    BeginFrame();
    EXPECT_FALSE(controls->IsPressed("SPACE"));
    EXPECT_FALSE(controls->IsDown("SPACE"));
    EndFrame();

    // Held for several frames: pressed in the first only.
    Key(";", true);
    BeginFrame();
    EXPECT_EQ(PressedNames(), std::set<std::string>{";"});
    EndFrame();
    for (int frame = 0; frame < 3; ++frame) {
        BeginFrame();
        EXPECT_FALSE(controls->IsPressed(";"));
        EXPECT_TRUE(controls->IsDown(";"));
        EXPECT_TRUE(controls->AnyDown());
        EXPECT_FALSE(controls->AnyPressed());
        EndFrame();
    }
    Key(";", false);
    // Escape never reports a mouse button; unnamed keys report nothing.
    Key("ESCAPE", true);
    ASSERT_TRUE(pw::PushKey(0xDB, true, Id())); // a system key without a name
    BeginFrame();
    EXPECT_EQ(PressedNames(), std::set<std::string>{"ESCAPE"});
    EXPECT_FALSE(controls->IsPressed("NO_SUCH_KEY"));
    EXPECT_FALSE(controls->IsDown(""));
    EndFrame();
}

TEST_F(Input, MousePressesCountOnlyInsideTheClientArea)
{
    struct Case {
        int x, y;
        bool reported;
    };
    // clang-format off
    const Case cases[] = {{10, 10, true}, {0, 0, true}, {319, 199, true}, {320, 10, false},
                          {10, 200, false}, {-1, 5, false}};
    // clang-format on
    for (const Case& c : cases) {
        ASSERT_TRUE(pw::PushMouseButton(0, true, c.x, c.y, Id()));
        BeginFrame();
        EXPECT_EQ(controls->IsPressed("MOUSE1"), c.reported) << c.x << "," << c.y;
        EXPECT_FALSE(controls->IsPressed("MOUSE2"));
        EndFrame();
        ASSERT_TRUE(pw::PushMouseButton(0, false, c.x, c.y, Id()));
        BeginFrame();
        EXPECT_FALSE(controls->IsDown("MOUSE1"));
        EndFrame();
    }
    ASSERT_TRUE(pw::PushMouseButton(1, true, 5, 5, Id()));
    BeginFrame();
    EXPECT_TRUE(controls->IsPressed("MOUSE2"));
    float x = 0, y = 0;
    controls->GetClientCursorPosition(x, y);
    EXPECT_EQ(x, 5.0f);
    EXPECT_EQ(y, 5.0f);
    EndFrame();
}

// A hand that moves as it clicks: the pointer's events after a press or a
// release, in the same frame, must not move where the frame judges it, and
// a button changes once a frame, so that two clicks that came in one frame
// are two clicks, each judged where it was made. The GUI reads the point
// through the system pointer device.
TEST_F(Input, ButtonTransitionsAreJudgedWhereTheyHappened)
{
    struct Event {
        char kind; // 'm' motion, 'd' primary down, 'u' primary up, 'D' secondary down, 'U' secondary up
        int x, y;
    };
    struct Frame {
        std::vector<Event> events;
        bool pressed, down;
        int judgedX, judgedY; // -1: no transition, the latest position stands
        int latestX, latestY;
    };
    // clang-format off
    const std::vector<Frame> frames = {
        // Pressed at 10,10, then moved on in the same frame.
        {{{'m', 10, 10}, {'d', 10, 10}, {'m', 200, 150}}, true, true, 10, 10, 200, 150},
        // Held: the pointer is where it is.
        {{{'m', 30, 40}}, false, true, -1, -1, 30, 40},
        // Released at 30,40 and moved on.
        {{{'u', 30, 40}, {'m', 300, 190}}, false, false, 30, 40, 300, 190},
        {{}, false, false, -1, -1, 300, 190},
        // A press and its release in one frame, then a move: the press is
        // taken in this frame, the release in the next, both at 50,60.
        {{{'m', 50, 60}, {'d', 50, 60}, {'u', 50, 60}, {'m', 5, 5}}, true, true, 50, 60, 5, 5},
        {{}, false, false, 50, 60, 5, 5},
        {{}, false, false, -1, -1, 5, 5},
        // Two clicks in one frame, at 40,40 and at 250,150: four frames.
        {{{'d', 40, 40}, {'u', 40, 40}, {'m', 250, 150}, {'d', 250, 150}, {'u', 250, 150}},
         true, true, 40, 40, 250, 150},
        {{}, false, false, 40, 40, 250, 150},
        {{}, true, true, 250, 150, 250, 150},
        {{}, false, false, 250, 150, 250, 150},
        {{}, false, false, -1, -1, 250, 150},
        // A press outside the client area counts for nothing, though the
        // pointer then comes in.
        {{{'d', -1, 5}, {'m', 20, 20}}, false, false, -1, -1, 20, 20},
        {{{'u', 20, 20}}, false, false, 20, 20, 20, 20},
        // The secondary button leaves the primary's point alone.
        {{{'D', 70, 80}, {'m', 90, 90}}, false, false, -1, -1, 90, 90},
        {{{'U', 90, 90}}, false, false, -1, -1, 90, 90},
    };
    // clang-format on
    std::unique_ptr<GUIPointerDevice> device = MakeSystemPointerDevice();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        for (const Event& e : f.events) {
            if (e.kind == 'm') {
                ASSERT_TRUE(pw::PushMouseMotion(e.x, e.y, Id()));
            } else {
                ASSERT_TRUE(pw::PushMouseButton(e.kind == 'd' || e.kind == 'u' ? 0 : 1, e.kind == 'd' || e.kind == 'D',
                                                e.x, e.y, Id()));
            }
        }
        BeginFrame();
        EXPECT_EQ(controls->IsPressed("MOUSE1"), f.pressed) << "frame " << i;
        EXPECT_EQ(controls->IsDown("MOUSE1"), f.down) << "frame " << i;
        float x = -7.0f;
        float y = -7.0f;
        const bool judged = controls->PrimaryInputPoint(x, y);
        EXPECT_EQ(judged, f.judgedX >= 0) << "frame " << i;
        if (judged) {
            EXPECT_EQ(x, float(f.judgedX)) << "frame " << i;
            EXPECT_EQ(y, float(f.judgedY)) << "frame " << i;
        }
        float latestX = 0.0f;
        float latestY = 0.0f;
        controls->GetClientCursorPosition(latestX, latestY);
        EXPECT_EQ(latestX, float(f.latestX)) << "frame " << i;
        EXPECT_EQ(latestY, float(f.latestY)) << "frame " << i;
        float seenX = 0.0f;
        float seenY = 0.0f;
        ASSERT_TRUE(device->GetClientPosition(seenX, seenY)) << "frame " << i;
        EXPECT_EQ(seenX, float(judged ? f.judgedX : f.latestX)) << "frame " << i;
        EXPECT_EQ(seenY, float(judged ? f.judgedY : f.latestY)) << "frame " << i;
        EndFrame();
    }
    // A focus loss forgets a release still waiting for its frame.
    ASSERT_TRUE(pw::PushMouseButton(0, true, 12, 12, Id()));
    ASSERT_TRUE(pw::PushMouseButton(0, false, 12, 12, Id()));
    BeginFrame();
    EXPECT_TRUE(controls->IsPressed("MOUSE1"));
    EndFrame();
    ASSERT_TRUE(pw::PushWindowEvent(pw::EventType::FocusLost, Id()));
    ASSERT_TRUE(pw::PushWindowEvent(pw::EventType::FocusGained, Id()));
    for (int i = 0; i < 2; ++i) {
        BeginFrame();
        float x = 0.0f;
        float y = 0.0f;
        EXPECT_FALSE(controls->PrimaryInputPoint(x, y)) << i;
        EXPECT_FALSE(controls->IsDown("MOUSE1")) << i;
        EndFrame();
    }
}

// The mouse as a real window reports it around a focus loss. `reported` is
// what the system's stream holds, `actual` what the hand holds (bit 0: the
// primary button); the stream takes a press of a button it still holds down
// for no change and delivers only the release.
namespace {
pw::ButtonStates gHand;

pw::ButtonStates Hand()
{
    return gHand;
}

struct HandEvent {
    char kind; // 'd'/'u' primary down/up, 'm' motion, 'L' focus lost, 'G' focus gained
    int x = 0, y = 0;
};
struct HandFrame {
    std::vector<HandEvent> events;
    uint32_t reported, actual; // the hand during this frame
    bool pressed, down;
    int judgedX = -1, judgedY = -1; // -1: no primary transition this frame
    int cut = -1;                   // the primary press cut off after the poll (-1: not asked)
};
struct HandCase {
    const char* name;
    std::vector<HandFrame> frames;
};
} // namespace

void Input::PlayHand(const std::vector<HandCase>& cases)
{
    pw::SetButtonStateQuery(&Hand);
    for (const HandCase& c : cases) {
        MakeControls();
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            const HandFrame& f = c.frames[i];
            gHand = pw::ButtonStates{f.reported, f.actual};
            for (const HandEvent& e : f.events) {
                if (e.kind == 'm') {
                    ASSERT_TRUE(pw::PushMouseMotion(e.x, e.y, Id()));
                } else if (e.kind == 'd' || e.kind == 'u') {
                    ASSERT_TRUE(pw::PushMouseButton(0, e.kind == 'd', e.x, e.y, Id()));
                } else {
                    ASSERT_TRUE(pw::PushWindowEvent(e.kind == 'L' ? pw::EventType::FocusLost
                                                                  : pw::EventType::FocusGained,
                                                    Id()));
                }
            }
            BeginFrame();
            EXPECT_EQ(controls->IsPressed("MOUSE1"), f.pressed) << c.name << ", frame " << i;
            EXPECT_EQ(controls->IsDown("MOUSE1"), f.down) << c.name << ", frame " << i;
            if (f.cut >= 0) {
                EXPECT_EQ(controls->IsPrimaryPressCutOff(), f.cut == 1) << c.name << ", frame " << i;
            }
            float x = -7.0f;
            float y = -7.0f;
            const bool judged = controls->PrimaryInputPoint(x, y);
            EXPECT_EQ(judged, f.judgedX >= 0) << c.name << ", frame " << i;
            if (judged && f.judgedX >= 0) {
                EXPECT_EQ(x, float(f.judgedX)) << c.name << ", frame " << i;
                EXPECT_EQ(y, float(f.judgedY)) << c.name << ", frame " << i;
            }
            EndFrame();
        }
    }
}

TEST_F(Input, ButtonsAreAsTheHandHasThemWhenTheWindowComesBack)
{
    // clang-format off
    const std::vector<HandCase> cases = {
        {"the release reached the window while it was away", {
            {{{'m', 20, 20}, {'d', 20, 20}}, 1, 1, true, true, 20, 20},
            {{{'L'}}, 1, 1, false, false},
            {{{'u', 20, 20}}, 0, 0, false, false},
            {{{'G'}}, 0, 0, false, false},
            {{{'d', 40, 40}, {'u', 40, 40}}, 0, 0, true, true, 40, 40},
            {{}, 0, 0, false, false, 40, 40},
        }},
        {"the release was lost; the first click after the return is faster than a frame", {
            {{{'m', 20, 20}, {'d', 20, 20}}, 1, 1, true, true, 20, 20},
            {{{'L'}}, 1, 0, false, false},
            {{{'G'}}, 1, 0, false, false},
            {{}, 1, 0, false, false},
            {{{'m', 40, 40}, {'u', 40, 40}}, 0, 0, true, true, 40, 40},
            {{}, 0, 0, false, false, 40, 40},
            {{{'d', 50, 50}, {'u', 50, 50}}, 0, 0, true, true, 50, 50},
            {{}, 0, 0, false, false, 50, 50},
        }},
        {"the release was lost; the first press after the return is held", {
            {{{'m', 20, 20}, {'d', 20, 20}}, 1, 1, true, true, 20, 20},
            {{{'L'}}, 1, 0, false, false},
            {{{'G'}, {'m', 60, 50}}, 1, 0, false, false},
            {{}, 1, 1, true, true, 60, 50},
            {{{'m', 90, 70}}, 1, 1, false, true},
            {{{'u', 90, 70}}, 0, 0, false, false, 90, 70},
            {{{'d', 50, 50}, {'u', 50, 50}}, 0, 0, true, true, 50, 50},
            {{}, 0, 0, false, false, 50, 50},
        }},
        {"the button is held across the return", {
            {{{'m', 20, 20}, {'d', 20, 20}}, 1, 1, true, true, 20, 20},
            {{{'L'}}, 1, 1, false, false},
            {{{'m', 30, 30}, {'G'}}, 1, 1, false, true},
            {{}, 1, 1, false, true},
            {{{'u', 30, 30}}, 0, 0, false, false, 30, 30},
            {{{'d', 50, 50}, {'u', 50, 50}}, 0, 0, true, true, 50, 50},
            {{}, 0, 0, false, false, 50, 50},
        }},
        {"the release was lost; a click outside the window, then one inside faster than a frame", {
            {{{'m', 20, 20}, {'d', 20, 20}}, 1, 1, true, true, 20, 20},
            {{{'L'}}, 1, 0, false, false},
            {{{'G'}, {'m', 3000, 30}}, 1, 0, false, false},
            {{}, 1, 1, false, false},
            {{}, 1, 0, false, false, 3000, 30},
            {{{'m', 40, 40}, {'u', 40, 40}}, 0, 0, true, true, 40, 40},
            {{}, 0, 0, false, false, 40, 40},
        }},
        {"the button is held across the return outside the window", {
            {{{'m', 20, 20}, {'d', 20, 20}}, 1, 1, true, true, 20, 20},
            {{{'L'}}, 1, 1, false, false},
            {{{'m', -5, 30}, {'G'}}, 1, 1, false, false},
            {{{'m', 30, 30}, {'u', 30, 30}}, 0, 0, false, false, 30, 30},
            {{{'d', 50, 50}, {'u', 50, 50}}, 0, 0, true, true, 50, 50},
        }},
    };
    // clang-format on
    PlayHand(cases);
}

// The window coming back with a click, as a window manager that gives the
// focus on a click delivers it: the focus first, then the press it passed
// on, in the same pump or the next. A press the stream already holds down
// (its release was made over another window) is swallowed by the stream,
// which delivers only the release. `cut` is whether the primary press is cut
// off after the frame's poll.
TEST_F(Input, TheClickThatBringsTheWindowBackActsWhereItLands)
{
    // clang-format off
    const std::vector<HandCase> cases = {
        {"a click on the desktop, then a quick click on the window", {
            {{{'m', 20, 20}}, 0, 0, false, false, -1, -1, 0},
            {{{'L'}}, 0, 0, false, false, -1, -1, 0},
            {{{'m', 40, 40}, {'G'}, {'d', 40, 40}, {'u', 40, 40}}, 0, 0, true, true, 40, 40, 0},
            {{}, 0, 0, false, false, 40, 40, 0},
        }},
        {"a click on the desktop, then a click held for a moment", {
            {{{'L'}}, 0, 0, false, false, -1, -1, 0},
            {{{'m', 40, 40}, {'G'}, {'d', 40, 40}}, 1, 1, true, true, 40, 40, 0},
            {{}, 1, 1, false, true, -1, -1, 0},
            {{{'u', 41, 40}}, 0, 0, false, false, 41, 40, 0},
        }},
        {"the press comes a pump after the focus", {
            {{{'L'}}, 0, 0, false, false, -1, -1, 0},
            {{{'m', 40, 40}, {'G'}}, 0, 1, false, true, -1, -1, 0},
            {{{'d', 40, 40}}, 1, 1, false, false, 40, 40, 0},
            {{}, 1, 1, true, true, 40, 40, 0},
            {{{'u', 40, 40}}, 0, 0, false, false, 40, 40, 0},
        }},
        {"a press, the focus lost, the release unseen, back by a click held for a moment", {
            {{{'m', 20, 20}, {'d', 20, 20}}, 1, 1, true, true, 20, 20, 0},
            {{{'L'}}, 1, 1, false, false, -1, -1, 1},
            {{{'m', 900, 20}}, 1, 0, false, false, -1, -1, 1},
            {{{'m', 40, 40}, {'G'}}, 1, 1, true, true, 40, 40, 1},
            {{{'u', 40, 40}}, 0, 0, false, false, 40, 40, 0},
            {{{'d', 50, 50}, {'u', 50, 50}}, 0, 0, true, true, 50, 50, 0},
        }},
        {"a press, the focus lost, the release unseen, back by a quick click", {
            {{{'m', 20, 20}, {'d', 20, 20}}, 1, 1, true, true, 20, 20, 0},
            {{{'L'}}, 1, 1, false, false, -1, -1, 1},
            {{}, 1, 0, false, false, -1, -1, 1},
            {{{'m', 40, 40}, {'G'}, {'u', 40, 40}}, 0, 0, true, true, 40, 40, 1},
            {{}, 0, 0, false, false, 40, 40, 0},
        }},
        {"a press, the focus lost, the release unseen, back by the keyboard", {
            {{{'m', 20, 20}, {'d', 20, 20}}, 1, 1, true, true, 20, 20, 0},
            {{{'L'}}, 1, 1, false, false, -1, -1, 1},
            {{}, 1, 0, false, false, -1, -1, 1},
            {{{'G'}}, 1, 0, false, false, -1, -1, 1},
            {{{'m', 40, 40}, {'u', 40, 40}}, 0, 0, true, true, 40, 40, 1},
            {{}, 0, 0, false, false, 40, 40, 0},
        }},
        {"held over another window across the return, let go unseen", {
            {{{'L'}}, 0, 0, false, false, -1, -1, 0},
            {{}, 0, 1, false, false, -1, -1, 0},
            {{{'m', 30, 30}, {'G'}}, 0, 1, false, true, -1, -1, 0},
            {{}, 0, 1, false, true, -1, -1, 0},
            {{}, 0, 0, false, false, 30, 30, 0},
            {{{'d', 50, 50}, {'u', 50, 50}}, 0, 0, true, true, 50, 50, 0},
        }},
        {"held across the return, let go as the window comes back", {
            {{{'m', 20, 20}, {'d', 20, 20}}, 1, 1, true, true, 20, 20, 0},
            {{{'L'}}, 1, 1, false, false, -1, -1, 1},
            {{}, 1, 1, false, false, -1, -1, 1},
            {{{'G'}, {'u', 30, 30}}, 0, 0, false, false, 30, 30, 1},
            {{{'d', 50, 50}, {'u', 50, 50}}, 0, 0, true, true, 50, 50, 1},
            {{}, 0, 0, false, false, 50, 50, 0},
        }},
        {"held across the return, the stream in step", {
            {{{'m', 20, 20}, {'d', 20, 20}}, 1, 1, true, true, 20, 20, 0},
            {{{'L'}}, 1, 1, false, false, -1, -1, 1},
            {{}, 1, 1, false, false, -1, -1, 1},
            {{{'G'}}, 1, 1, false, true, -1, -1, 1},
            {{{'u', 30, 30}}, 0, 0, false, false, 30, 30, 1},
            {{{'d', 50, 50}, {'u', 50, 50}}, 0, 0, true, true, 50, 50, 1},
            {{}, 0, 0, false, false, 50, 50, 0},
        }},
    };
    // clang-format on
    PlayHand(cases);
}

TEST_F(Input, GuiPointerStaysWhereItLastWasInTheWindow)
{
    Published<CameraManager> cameras;
    cameras.Make();
    Published<GUIManager> gui;
    gui.Make();
    gui->SetVirtualSize(320.0f, 200.0f);
    ASSERT_TRUE(pw::PushMouseMotion(40, 30, Id()));
    BeginFrame();
    gui->Update();
    const Vector2 inside = gui->GetCursorPosition();
    EndFrame();
    // The pointer leaves the window (or the window is hidden) in the middle
    // of a drag: the GUI's pointer, and what it drags, stay put.
    ASSERT_TRUE(pw::PushMouseButton(0, true, 40, 30, Id()));
    ASSERT_TRUE(pw::PushWindowEvent(pw::EventType::MouseLeft, Id()));
    for (int frame = 0; frame < 2; ++frame) {
        BeginFrame();
        gui->Update();
        EXPECT_EQ(gui->GetCursorPosition().x, inside.x) << frame;
        EXPECT_EQ(gui->GetCursorPosition().y, inside.y) << frame;
        EndFrame();
    }
    ASSERT_TRUE(pw::PushMouseMotion(60, 30, Id()));
    BeginFrame();
    gui->Update();
    EXPECT_EQ(gui->GetCursorPosition().x, inside.x + 20.0f);
    EndFrame();
}

TEST_F(Input, AltEnterTogglesOnceAndBlocksUntilReleased)
{
    Key("LALT", true);
    Key("ENTER", true);
    BeginFrame();
    EXPECT_TRUE(window->togglePending);
    EXPECT_TRUE(controls->inputBlocked);
    EXPECT_FALSE(controls->IsDown("ENTER"));
    EXPECT_FALSE(controls->AnyDown());
    EndFrame();

    BeginFrame(); // the window applies the toggle in its update
    EXPECT_FALSE(window->togglePending);
    EXPECT_TRUE(config->fullScreen);
    EXPECT_EQ(config->GetCommandState("v_window_change_mode"), 0);
    EXPECT_NE(folder.Read("Game.ini").find("v_fullscreen 1"), std::string::npos);
    EXPECT_TRUE(controls->inputBlocked);
    EndFrame();

    Key("ENTER", false);
    BeginFrame();
    EXPECT_TRUE(controls->inputBlocked); // Alt still held
    EndFrame();
    Key("LALT", false);
    BeginFrame();
    EXPECT_FALSE(controls->inputBlocked);
    EXPECT_FALSE(window->togglePending);
    EndFrame();

    Key("A", true);
    BeginFrame();
    EXPECT_TRUE(controls->IsPressed("A"));
    EndFrame();
}

TEST_F(Input, BlockEndsAfterHalfASecondWhenTheSystemHasNoKeyDown)
{
    controls->inputBlocked = true;
    controls->held["A"] = true; // a key whose release never arrived
    frameTime = 0.3f;
    BeginFrame();
    EXPECT_TRUE(controls->inputBlocked);
    EndFrame();
    ASSERT_TRUE(pw::PushKey(0xDB, true, Id())); // held at the system level
    BeginFrame();
    EXPECT_TRUE(controls->inputBlocked);
    EXPECT_GT(controls->blockTime, 0.5f);
    EndFrame();
    ASSERT_TRUE(pw::PushKey(0xDB, false, Id()));
    BeginFrame();
    EXPECT_FALSE(controls->inputBlocked);
    EXPECT_EQ(controls->blockTime, 0.0f);
    EndFrame();
}

TEST_F(Input, FocusLossReleasesEverything)
{
    Key("B", true);
    ASSERT_TRUE(pw::PushMouseButton(0, true, 3, 3, Id()));
    BeginFrame();
    EXPECT_TRUE(controls->IsDown("B"));
    EXPECT_TRUE(controls->IsDown("MOUSE1"));
    EndFrame();
    ASSERT_TRUE(pw::PushWindowEvent(pw::EventType::FocusLost, Id()));
    BeginFrame();
    EXPECT_FALSE(controls->AnyDown());
    EndFrame();
    // Back in front, nothing is stuck and new presses work.
    ASSERT_TRUE(pw::PushWindowEvent(pw::EventType::FocusGained, Id()));
    Key("C", true);
    BeginFrame();
    BeginFrame();
    EXPECT_FALSE(controls->IsDown("B"));
    EndFrame();
    Key("C", false);
    Key("C", true);
    BeginFrame();
    EXPECT_TRUE(controls->IsPressed("C"));
    EndFrame();
}

TEST_F(Input, OverflowFallsBackToTheImmediateState)
{
    for (int i = 0; i < 6; ++i) {
        Key("D", true);
        Key("D", false);
    }
    Key("E", true);
    BeginFrame();
    EXPECT_TRUE(controls->IsDown("E"));
    EXPECT_TRUE(controls->IsPressed("E"));
    EXPECT_FALSE(controls->IsDown("D"));
    EndFrame();
}

TEST_F(Input, RefusedBufferIsLoggedAndInputStillWorks)
{
    platform::input::SetBufferLimit(4);
    MakeControls();
    platform::input::SetBufferLimit(1024);
    EXPECT_FALSE(controls->keyboardBuffered);
    EXPECT_FALSE(controls->mouseBuffered);
    int errors = 0;
    for (const LogMessage* message : log->newMessages)
        if (message->kind == VelkorEngine::MessageError &&
            message->text.find(L"Failed to set the buffered mode, switching to the immediate mode") != std::wstring::npos)
            ++errors;
    EXPECT_EQ(errors, 2);

    Key("F", true);
    ASSERT_TRUE(pw::PushMouseButton(0, true, 3, 3, Id()));
    BeginFrame();
    EXPECT_TRUE(controls->IsPressed("F"));
    EXPECT_TRUE(controls->IsDown("MOUSE1"));
    EndFrame();
}

TEST_F(Input, SystemCursorCounterBand)
{
    controls->systemCursorVisible = false;
    BeginFrame();
    EXPECT_LE(GetSystemCursorCounter(), -1);
    EXPECT_GE(GetSystemCursorCounter(), -10);
    EndFrame();
    controls->systemCursorVisible = true;
    for (int frame = 0; frame < 15; ++frame) {
        BeginFrame();
        EXPECT_GE(GetSystemCursorCounter(), 0);
        EXPECT_LE(GetSystemCursorCounter(), 10);
        EndFrame();
    }
    controls->systemCursorVisible = false;
    BeginFrame();
    controls.Reset(); // going away leaves the pointer shown
    EXPECT_GE(GetSystemCursorCounter(), 0);
}

TEST_F(Input, EndFrameClearsTheWindowKeyChannels)
{
    ASSERT_TRUE(pw::PushText("&", Id()));
    Key("UPARROW", true);
    BeginFrame();
    EXPECT_TRUE(window->keyEvent);
    EXPECT_EQ(window->lastKey, 38);
    EXPECT_EQ(window->lastChar, L'&');
    EndFrame();
    EXPECT_FALSE(window->keyEvent);
    EXPECT_FALSE(window->charEvent);
    EXPECT_TRUE(window->typedText.empty());
}
