/*
 * Checks the window layer in steps, from the plain mapping of an event and a situation to action
 * bits up to real windows fed with pushed system events. The fixture publishes a file manager, a
 * configuration and a window over a temporary folder, because the window reports back through
 * configuration commands and the saved ini file. Tests push events or set flags on the window,
 * call its Update once for each frame and then read the window, the configuration or the file. The
 * last test works on the cursor counter, which the whole process shares, and returns it to zero.
 */
#include "engine/config/Config.h"
#include "engine/core/Paths.h"
#include "engine/core/Published.h"
#include "engine/files/FileManager.h"
#include "engine/window/SystemCursor.h"
#include "engine/window/WindowEvents.h"
#include "engine/window/Window_WinOS.h"
#include "platform/window/Cursor.h"
#include "platform/window/Events.h"
#include "platform/window/KeyCodes.h"
#include "platform/window/Layout.h"
#include "platform/window/NativeWindow.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

using namespace VelkorEngine;
namespace pw = platform::window;

namespace {

// The video drivers stay loaded between the tests' windows.
const bool kVideoKept = pw::KeepVideoLoaded();

// Leaves the coordinates at their defaults; a resize test fills them in afterwards, since they
// carry the new size.
pw::Event MakeEvent(pw::EventType type, uint16_t virtualKey = 0, bool alt = false, std::wstring text = {})
{
    pw::Event event;
    event.type = type;
    event.virtualKey = virtualKey;
    event.altHeld = alt;
    event.text = std::move(text);
    return event;
}

// Each part rests on the one before: files, then configuration, then window. The window is left to
// the tests, because some need other arguments or must set things up before it is created.
class Services : public ::testing::Test {
protected:
    void SetUp() override
    {
        files.Make(FromOsPath(folder.Path()), false);
        config.Make(FromOsPath(folder.Path()), L"Game", false, "", false, false);
    }
    void TearDown() override
    {
        // Taken down in the reverse order, so the window still has its configuration while it
        // closes.
        window.Reset();
        config.Reset();
        files.Reset();
    }
    void MakeWindow(bool centred = true)
    {
        ASSERT_TRUE(kVideoKept);
        window.Make(L"Test", centred, 320, 200, false, 5, 6, 0, 0, 0);
        window->ChangeMode(320, 200, false, true);
        // Takes in what creation and the mode change set off before the test pushes events of its
        // own.
        pw::PumpEvents();
    }

    testsupport::TempFolder folder;
    Published<FileManager> files;
    Published<Config> config;
    Published<Window_WinOS> window;
};

// Counts the calls the window makes to the input side, so a test can tell that a call came and how
// often.
struct FakeInput final : WindowInputLink {
    void ResetKeys() override { ++resets; }
    void ShowSystemCursor() override { ++shows; }
    int resets = 0;
    int shows = 0;
};

} // namespace

TEST(WindowEvents, EventToActionMapping)
{
    struct Case {
        const char* what;
        pw::Event event;
        WindowSituation situation;
        uint32_t actions;
    };
    // The three flags are hosted, full screen and closing, followed by the current client size
    // against which a resize is judged.
    WindowSituation windowed{false, false, false, 320, 200};
    WindowSituation full{false, true, false, 320, 200};
    WindowSituation closing{false, false, true, 320, 200};
    WindowSituation hosted{true, false, false, 320, 200};
    pw::Event resized = MakeEvent(pw::EventType::Resized);
    resized.x = 400;
    resized.y = 200;
    // Same event with the size the window already has, 320 by 200, as a plain move sends it. It
    // must not cause a snap back.
    pw::Event sameSize = resized;
    sameSize.x = 320;
    // A window maximised by the user goes to full screen instead, while one already in full screen
    // just loses its minimised mark. Key-downs with alt held, alt by itself and F10 give no
    // action, apart from alt+F4, which closes. Masks are compared whole, so an extra action fails
    // a case too.
    const Case cases[] = {
        {"close", MakeEvent(pw::EventType::Close), windowed, ActionExit},
        {"quit", MakeEvent(pw::EventType::Quit), full, ActionExit},
        {"focus lost", MakeEvent(pw::EventType::FocusLost), windowed, ActionResetInput},
        {"focus lost while closing", MakeEvent(pw::EventType::FocusLost), closing, ActionNone},
        {"minimised", MakeEvent(pw::EventType::Minimised), windowed, ActionSetMinimised},
        {"hosted minimised", MakeEvent(pw::EventType::Minimised), hosted, ActionNone},
        {"restored", MakeEvent(pw::EventType::Restored), windowed, ActionClearMinimised},
        {"maximised windowed", MakeEvent(pw::EventType::Maximised), windowed,
         ActionClearMinimised | ActionUndoMaximise | ActionSwitchToFullScreen},
        {"maximised full screen", MakeEvent(pw::EventType::Maximised), full, ActionClearMinimised},
        {"border drag", resized, windowed, ActionSnapBack},
        {"move only", sameSize, windowed, ActionNone},
        {"restore request", MakeEvent(pw::EventType::RestoreRequest), windowed, ActionBringToFront},
        {"suspend", MakeEvent(pw::EventType::Suspend), windowed, ActionSuspend},
        {"resume", MakeEvent(pw::EventType::Resume), windowed, ActionResume},
        {"up arrow", MakeEvent(pw::EventType::KeyDown, pw::vk::Up), windowed, ActionKeyDown},
        {"typed ampersand", MakeEvent(pw::EventType::Text, 0, false, L"&"), windowed, ActionCharacter},
        {"alt+f4", MakeEvent(pw::EventType::KeyDown, pw::vk::F4, true), windowed, ActionExit},
        {"alt+a", MakeEvent(pw::EventType::KeyDown, 'A', true), windowed, ActionNone},
        {"alt alone", MakeEvent(pw::EventType::KeyDown, pw::vk::Menu), windowed, ActionNone},
        {"f10", MakeEvent(pw::EventType::KeyDown, pw::vk::F10), windowed, ActionNone},
        {"alt+typed", MakeEvent(pw::EventType::Text, 0, true, L"a"), windowed, ActionNone},
        {"unknown key", MakeEvent(pw::EventType::KeyDown, 0), windowed, ActionNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapWindowEvent(c.event, c.situation), c.actions) << c.what;
}

TEST(WindowBase, AspectComparisons)
{
    // The smallest concrete window: it supplies the desktop size from a field, so the comparisons
    // run without a real screen.
    struct Desktop : Window {
        std::pair<int32_t, int32_t> size;
        void SetCursor(uint32_t) override {}
        std::pair<int32_t, int32_t> GetDesktopSize() const override { return size; }
    };
    Desktop window;
    // 1366 by 768 is not quite 16:9, so the comparison needs some tolerance: a 1920 by 1080
    // desktop must count as neither wider nor narrower.
    window.modeWidth = 1366;
    window.modeHeight = 768;
    window.size = {1920, 1080};
    EXPECT_FALSE(window.IsDesktopWider()); // 1.7778 against 1.7786
    EXPECT_FALSE(window.IsDesktopNarrower());
    // 1280 by 1024 gives 1.25 and 2560 by 1080 gives about 2.37, both far outside the tolerance
    // around 1.7786.
    window.size = {1280, 1024};
    EXPECT_TRUE(window.IsDesktopNarrower());
    window.size = {2560, 1080};
    EXPECT_TRUE(window.IsDesktopWider());
}

TEST_F(Services, AltEnterTogglesThroughTheConfiguration)
{
    MakeWindow();
    // Sets the flag directly in place of a key press. The next Update clears it, flips the
    // setting, sets the command state to 0 and saves the file.
    window->togglePending = true;
    window->Update();
    EXPECT_FALSE(window->togglePending);
    EXPECT_TRUE(config->fullScreen);
    EXPECT_EQ(config->GetCommandState("v_window_change_mode"), 0);
    // The line ending is part of the search, so the value has to be exactly 1 and not just begin
    // with it.
    EXPECT_NE(folder.Read("Game.ini").find("v_fullscreen 1\r\n"), std::string::npos);

    // The second toggle starts from full screen with the command back at 1 and must store 0.
    config->SetCommandState("v_window_change_mode", 1);
    window->togglePending = true;
    window->Update();
    EXPECT_FALSE(config->fullScreen);
    EXPECT_NE(folder.Read("Game.ini").find("v_fullscreen 0\r\n"), std::string::npos);
}

TEST_F(Services, RealWindowPlacementAndModes)
{
    MakeWindow();
    int x = 0, y = 0;
    pw::CentreOnWorkArea(pw::WorkArea(), 320, 200, x, y);
    pw::Rect client = window->GetNativeWindow()->ClientRect();
    EXPECT_EQ(client.width, 320);
    EXPECT_EQ(client.height, 200);
    // The outer size is the client size plus the frame borders, which depend on the system and so
    // are asked for, not assumed.
    EXPECT_EQ(window->outerWidth, 320 + window->GetNativeWindow()->FrameBorders().left +
                                      window->GetNativeWindow()->FrameBorders().right);
    EXPECT_NE(window->NativeHandle(), nullptr);
    auto [desktopWidth, desktopHeight] = window->GetDesktopSize();
    EXPECT_GT(desktopWidth, 0);
    EXPECT_GT(desktopHeight, 0);

    // Full screen uses the desktop's own size, so the test does not depend on a mode the screen
    // might lack.
    window->ChangeMode(desktopWidth, desktopHeight, true, false);
    EXPECT_TRUE(window->fullScreen);
    EXPECT_EQ(window->width, desktopWidth);
    EXPECT_EQ(window->GetNativeWindow()->ClientRect().width, desktopWidth);
    window->ChangeMode(320, 200, false, true);
    EXPECT_EQ(window->GetNativeWindow()->ClientRect().width, 320);
    // Coming back from full screen must not leave the window marked as minimised.
    EXPECT_FALSE(window->minimised);

    window->SetTitle(L"Caf\u00e9");
    EXPECT_EQ(window->title, L"Caf\u00e9");
    window->SetCursor(42); // nothing to load: the system arrow, never an empty image
    // The number is remembered even though it had no picture, so the search is not repeated.
    EXPECT_EQ(window->cursors.count(42), 1u);
    EXPECT_EQ(window->cursor, platform::window::ArrowCursor());
    // Nothing is checked afterwards; the call just has to return.
    window->SetWallpaper(L"/tmp/none.jpg");
}

TEST_F(Services, CursorImagesComeFromTheResourceLoader)
{
    std::vector<std::pair<WindowResourceKind, uint32_t>> asked;
    // The loader is static and has to be set before the window exists, because the icon is asked
    // for during creation. It refers to the local list, so it is cleared before the list goes.
    Window_WinOS::resourceLoader = [&asked](WindowResourceKind kind, uint32_t number, WindowResourceImage& out) {
        asked.emplace_back(kind, number);
        // Number 7 alone has a picture; any other is reported as missing.
        if (number != 7)
            return false;
        out.width = kind == WindowResourceKind::Icon ? 16 : 8;
        out.height = out.width;
        // Four bytes a pixel: 1024 for the 16 by 16 icon and 256 for the 8 by 8 pointer.
        out.rgba.assign(static_cast<std::size_t>(out.width * out.height * 4), 0xFF);
        return true;
    };
    window.Make(L"Test", true, 320, 200, false, 0, 0, 0, 7, 0);
    window->SetCursor(7);
    // Kept to compare with the third request: the same pointer shows that the picture came from
    // the window's own store.
    void* seven = window->cursor;
    window->SetCursor(8);
    EXPECT_EQ(window->cursor, platform::window::ArrowCursor()) << "a missing picture falls back to the arrow";
    window->SetCursor(7);
    EXPECT_EQ(window->cursor, seven);
    // Each picture is asked for once: the icon at creation, then each pointer.
    using K = WindowResourceKind;
    // The second request for 7 adds no entry, and the missing 8 is asked for once as well.
    std::vector<std::pair<WindowResourceKind, uint32_t>> expected = {{K::Icon, 7}, {K::Cursor, 7}, {K::Cursor, 8}};
    EXPECT_EQ(asked, expected);
    Window_WinOS::resourceLoader = nullptr;
}

TEST_F(Services, SystemEventsDriveTheWindow)
{
    MakeWindow();
    FakeInput input;
    // The window keeps a plain pointer to this local object, so it is taken back at the end,
    // before the fixture deletes the window.
    window->inputLink = &input;
    uint32_t id = window->GetNativeWindow()->Id();

    // Key-downs and typed characters arrive on their own channels.
    ASSERT_TRUE(pw::PushKey(0xC8, true, id)); // up arrow
    // The ampersand has character code 38, the same number as the virtual key of the up arrow, so
    // one shared channel could not tell the two apart.
    ASSERT_TRUE(pw::PushText("&", id));
    window->Update();
    EXPECT_TRUE(window->keyEvent);
    EXPECT_EQ(window->lastKey, 38);
    EXPECT_TRUE(window->charEvent);
    EXPECT_EQ(window->lastChar, L'&');
    // The flags stay set until they are cleared; without this the key flag would still be true in
    // the next check.
    window->ClearKeyEvents();
    // The opening bracket is character 40, which is also the virtual key of the down arrow. It
    // must arrive as a character with no key event.
    ASSERT_TRUE(pw::PushText("(", id));
    window->Update();
    EXPECT_FALSE(window->keyEvent);
    EXPECT_EQ(window->lastChar, L'(');
    window->ClearKeyEvents();

    pw::PushWindowEvent(pw::EventType::Suspend, id);
    window->Update();
    EXPECT_TRUE(window->suspended);
    pw::PushWindowEvent(pw::EventType::Resume, id);
    window->Update();
    EXPECT_FALSE(window->suspended);

    // A maximise has the same effect as the alt+enter toggle: the setting flips and the command
    // state becomes 0.
    pw::PushWindowEvent(pw::EventType::Maximised, id);
    window->Update();
    EXPECT_TRUE(config->fullScreen);
    EXPECT_EQ(config->GetCommandState("v_window_change_mode"), 0);

    // In full screen a focus loss drops the keys; the window minimises only
    // when another window took the foreground, not when the focus went to
    // no window at all.
    pw::Foreground foreground = pw::Foreground::Nothing;
    // Replaces the system's answer by a local variable, so a new value takes effect at the next
    // Update.
    window->foregroundQuery = [&foreground](const pw::NativeWindow&) { return foreground; };
    pw::PushWindowEvent(pw::EventType::FocusLost, id);
    window->Update();
    EXPECT_EQ(input.resets, 1);
    EXPECT_FALSE(window->minimised);
    // No new event is pushed here: the window remembers that it lost the focus and asks again on
    // each Update. An unknown foreground counts like another window.
    for (pw::Foreground taken : {pw::Foreground::OtherWindow, pw::Foreground::Unknown}) {
        window->minimised = false;
        foreground = taken;
        window->Update();
        EXPECT_TRUE(window->minimised);
    }

    // Windowed and without focus the pointer is shown every frame.
    config->fullScreen = false;
    window->Update();
    // A lower bound, since the pointer is shown once for each such frame and the exact number does
    // not matter.
    EXPECT_GE(input.shows, 1);

    // While closing, a focus loss is ignored, so the reset count stays at 1.
    window->closing = true;
    pw::PushWindowEvent(pw::EventType::FocusLost, id);
    window->Update();
    EXPECT_EQ(input.resets, 1);

    // Checked just before the close to show that none of the events so far had asked to exit; a
    // close turns the state from 1 to 0.
    EXPECT_EQ(config->GetCommandState("exit"), 1);
    pw::PushWindowEvent(pw::EventType::Close, id);
    window->Update();
    EXPECT_EQ(config->GetCommandState("exit"), 0);
    window->inputLink = nullptr;
}

TEST_F(Services, HostedWindowEndsTheGameWhenItsHostGoes)
{
    auto hostWindow = std::make_unique<pw::NativeWindow>("Host", 300, 150);
    uint32_t hostId = hostWindow->Id();
    // Asks for 640 by 480 in full screen, but with a host id the window takes the host's 300 by
    // 150 and stays windowed.
    window.Make(L"Hosted", true, 640, 480, true, 0, 0, hostId, 0, 0);
    EXPECT_FALSE(window->fullScreen);
    EXPECT_EQ(window->width, 300);
    EXPECT_EQ(window->height, 150);
    // While the host lives, an Update must not ask to exit.
    window->Update();
    EXPECT_EQ(config->GetCommandState("exit"), 1);
    // No event is pushed for this. The next Update has to notice by itself that the host is gone.
    hostWindow.reset();
    window->Update();
    EXPECT_EQ(config->GetCommandState("exit"), 0);
}

// Showing adds one to the system's counter and hiding takes one off, and the pointer is visible
// from zero upwards. The counter outlives the test, which is why it is led back to zero at the
// end.
TEST(SystemCursor, CounterIsKeptInItsBand)
{
    struct Case {
        bool visible;
        int low, high;
    };
    // Whatever the counter was, it ends inside the band of the request.
    for (int start : {-30, -11, -1, 0, 5, 10, 25}) {
        for (const Case& c : {Case{true, 0, 10}, Case{false, -10, -1}}) {
            while (GetSystemCursorCounter() > start) pw::ShowCursor(false);
            while (GetSystemCursorCounter() < start) pw::ShowCursor(true);
            int result = ApplySystemCursorVisible(c.visible);
            // The returned value must be the real counter after the change, not a count kept on
            // the side.
            EXPECT_EQ(result, GetSystemCursorCounter());
            EXPECT_GE(result, c.low) << start << " " << c.visible;
            EXPECT_LE(result, c.high) << start << " " << c.visible;
        }
    }
    while (GetSystemCursorCounter() > 0) pw::ShowCursor(false);
    while (GetSystemCursorCounter() < 0) pw::ShowCursor(true);
}
