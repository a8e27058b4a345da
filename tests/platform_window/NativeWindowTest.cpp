#include "platform/window/Cursor.h"
#include "platform/window/Events.h"
#include "platform/window/KeyCodes.h"
#include "platform/os/Os.h"
#include "platform/window/NativeWindow.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace pw = platform::window;

namespace {

struct Recorder final : pw::EventListener {
    Recorder() { pw::AddEventListener(this); }
    ~Recorder() { pw::RemoveEventListener(this); }
    void OnEvent(const pw::Event& event) override { events.push_back(event); }
    std::vector<pw::Event> events;
};

// A window whose events are timed on a fake program clock, at 5 s when it
// opens, recording what comes after its first pump; the program's own clock
// is back when it goes, whatever a test asserted.
struct TimedWindow {
    explicit TimedWindow(const char* title) : window(title, 320, 200)
    {
        platform::os::SetMonotonicClock([this] { return now; });
        pw::PumpEvents();
        recorder.events.clear();
    }
    ~TimedWindow() { platform::os::SetMonotonicClock({}); }
    TimedWindow(const TimedWindow&) = delete;
    TimedWindow& operator=(const TimedWindow&) = delete;

    // When each recorded event was made.
    std::vector<uint64_t> Times() const
    {
        std::vector<uint64_t> times;
        for (const pw::Event& event : recorder.events)
            times.push_back(event.micros);
        return times;
    }

    uint64_t now = 5'000'000;
    pw::NativeWindow window;
    Recorder recorder;
};

// The video drivers stay loaded between the tests' windows.
const bool kVideoKept = pw::KeepVideoLoaded();

} // namespace

TEST(NativeWindow, RunningWithoutADisplayNeedsToBeAskedFor)
{
    ASSERT_TRUE(kVideoKept);
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    ASSERT_NE(asked, nullptr) << "the tests ask for the headless driver";
    const std::string kept = asked;
    {
        pw::NativeWindow window("asked for", 32, 32); // fine: the driver was asked for
    }
    // The same driver reached as a fallback (nothing asked for it) is refused.
    unsetenv("SDL_VIDEODRIVER");
    EXPECT_TRUE(pw::HeadlessWithoutAsking());
    try {
        pw::NativeWindow window("fallback", 32, 32);
        ADD_FAILURE() << "a window was made without a display";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), pw::NoDisplayMessage);
    }
    setenv("SDL_VIDEODRIVER", kept.c_str(), 1);
    EXPECT_FALSE(pw::HeadlessWithoutAsking());
}

TEST(NativeWindow, RealWindowUnderTheHeadlessDriver)
{
    ASSERT_TRUE(kVideoKept);
    pw::NativeWindow window("Test window", 320, 200);
    ASSERT_NE(window.NativeHandle(), nullptr);
    EXPECT_TRUE(window.HasFocus());

    window.ApplyWindowed(10, 20, 320, 200);
    pw::Rect client = window.ClientRect();
    EXPECT_EQ(client.width, 320);
    EXPECT_EQ(client.height, 200);
    EXPECT_FALSE(window.IsFullScreen());

    window.ApplyFullScreen();
    EXPECT_TRUE(window.IsFullScreen());
    pw::Rect desktop = pw::DesktopBounds();
    EXPECT_EQ(window.ClientRect().width, desktop.width);
    window.ApplyWindowed(0, 0, 320, 200);
    EXPECT_EQ(window.ClientRect().width, 320);

    const uint8_t pixels[4 * 4 * 4] = {};
    EXPECT_TRUE(window.SetIcon(pixels, 4, 4));
    EXPECT_FALSE(window.SetIcon(pixels, 0, 4));
    EXPECT_FALSE(window.SetIcon(nullptr, 4, 4));
    // Pointer images need a driver that has them; the headless one gives none.
    pw::SetCursor(pw::CreateCursor(pixels, 4, 4, 9, -3));
    pw::SetCursor(nullptr);
    EXPECT_EQ(pw::CreateCursor(pixels, 4, 100000, 0, 0), nullptr);
}

TEST(NativeWindow, SyntheticEventsReachListenersAndWindowState)
{
    pw::NativeWindow window("Events", 320, 200);
    Recorder recorder;
    pw::PumpEvents();
    recorder.events.clear();

    ASSERT_TRUE(pw::PushKey(0x1E, true, window.Id()));
    ASSERT_TRUE(pw::PushText("a", window.Id()));
    ASSERT_TRUE(pw::PushMouseButton(0, true, 15, 25, window.Id()));
    ASSERT_TRUE(pw::PushWindowEvent(pw::EventType::FocusLost, window.Id()));
    ASSERT_TRUE(pw::PushWindowEvent(pw::EventType::Minimised, window.Id()));
    ASSERT_TRUE(pw::PostRestoreRequest());
    pw::PumpEvents();

    std::vector<pw::EventType> types;
    for (const pw::Event& event : recorder.events)
        types.push_back(event.type);
    std::vector<pw::EventType> expected = {pw::EventType::KeyDown, pw::EventType::Text,
                                           pw::EventType::MouseButtonDown, pw::EventType::FocusLost,
                                           pw::EventType::Minimised, pw::EventType::RestoreRequest};
    EXPECT_EQ(types, expected);
    EXPECT_EQ(recorder.events[0].keyCode, 0x1E);
    EXPECT_EQ(recorder.events[0].virtualKey, 'A');
    EXPECT_FALSE(window.HasFocus());
    EXPECT_TRUE(window.IsMinimised());
    int x = 0, y = 0;
    EXPECT_TRUE(window.PointerPosition(x, y));
    EXPECT_EQ(x, 15);
    EXPECT_EQ(y, 25);
    window.WarpPointer(3, 4);
    EXPECT_TRUE(window.PointerPosition(x, y));
    EXPECT_EQ(x, 3);
}

// A mouse button event carries when it was made on the program's clock:
// the time its pusher gave, else the moment the events were pumped; the
// other events carry none.
TEST(NativeWindow, ButtonEventsCarryWhenTheyWereMade)
{
    TimedWindow timed("Times");
    const uint32_t id = timed.window.Id();
    ASSERT_TRUE(pw::PushMouseButton(0, true, 15, 25, id, 4'800'000));
    ASSERT_TRUE(pw::PushMouseMotion(40, 50, id));
    ASSERT_TRUE(pw::PushMouseButton(0, false, 40, 50, id));
    ASSERT_TRUE(pw::PushMouseButton(0, true, 40, 50, id, 4'950'000));
    pw::PumpEvents();
    EXPECT_EQ(timed.Times(), (std::vector<uint64_t>{4'800'000, 0, 5'000'000, 4'950'000}));
}

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// An X server's input event as SDL hands it on, before the event it makes
// of it.
void PushServerEvent(int type, uint32_t millis, unsigned int button = 1)
{
    SDL_SysWMmsg message{};
    SDL_VERSION(&message.version);
    message.subsystem = SDL_SYSWM_X11;
    XEvent& x = message.msg.x11.event;
    x.type = type;
    if (type == MotionNotify) {
        x.xmotion.time = millis;
    } else {
        x.xbutton.time = millis;
        x.xbutton.button = button;
    }
    SDL_Event event{};
    event.type = SDL_SYSWMEVENT;
    event.syswm.msg = &message;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void PushSystemButton(bool down, uint32_t windowId)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = windowId;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

} // namespace

// A double click made 127 ms apart and polled together half a second later
// keeps its times: a button event is timed by the X server's stamp, told on
// the program's clock by the event that waited least to be polled.
TEST(NativeWindow, ButtonEventsCarryTheDisplayServersStamps)
{
    TimedWindow timed("Server times");
    const uint32_t id = timed.window.Id();
    PushServerEvent(MotionNotify, 10'000);
    pw::PumpEvents();
    timed.recorder.events.clear();

    PushServerEvent(ButtonPress, 10'400);
    PushSystemButton(true, id);
    PushServerEvent(ButtonRelease, 10'450);
    PushSystemButton(false, id);
    PushServerEvent(ButtonPress, 10'527);
    PushSystemButton(true, id);
    // A wheel notch's stamp is not a button's.
    PushServerEvent(ButtonPress, 10'560, 4);
    PushSystemButton(false, id);
    timed.now = 5'900'000;
    pw::PumpEvents();
    EXPECT_EQ(timed.Times(), (std::vector<uint64_t>{5'400'000, 5'450'000, 5'527'000, 5'900'000}));
}
#endif

TEST(NativeWindow, CursorCounterShowsAtZeroOrMore)
{
    int start = pw::CursorDisplayCount();
    EXPECT_EQ(pw::ShowCursor(false), start - 1);
    EXPECT_EQ(pw::ShowCursor(true), start);
    EXPECT_EQ(pw::CursorDisplayCount(), start);
}
