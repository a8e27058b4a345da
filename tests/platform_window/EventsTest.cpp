/*
 * Checks how SDL events and scancodes become the platform's own events and key numbers, and how
 * dispatched events build up the polled key state. SDL events are filled in by hand and handed
 * straight to the translator, so no window or event queue takes part. The key state outlives a
 * single test, so its test clears it first. The clock and layout tests are plain arithmetic on
 * given numbers.
 */
#include "platform/window/Events.h"
#include "platform/window/KeyCodes.h"
#include "platform/window/Layout.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace pw = platform::window;

namespace {

// The SDL keycode stays zero, so a translation that passes here went by the scancode.
SDL_Event KeyEvent(SDL_Scancode scancode, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.scancode = scancode;
    return event;
}

// The text is copied into the event's fixed array; longer input would be cut to fit and still be
// terminated.
SDL_Event TextEvent(const char* utf8)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, utf8, sizeof(event.text.text));
    return event;
}

} // namespace

TEST(PlatformKeys, ScancodesMapToScanCodesAndVirtualKeys)
{
    // One row ties a scancode to both numberings. Return and keypad Enter share virtual key 0x0D
    // but differ in key code, 0x1C against 0x9C. A key with no counterpart has 0 in both columns.
    struct Case {
        SDL_Scancode scancode;
        uint8_t keyCode;
        uint16_t virtualKey;
    };
    // clang-format off
    const Case cases[] = {
        {SDL_SCANCODE_A, 0x1E, 'A'},          {SDL_SCANCODE_0, 0x0B, '0'},
        {SDL_SCANCODE_1, 0x02, '1'},          {SDL_SCANCODE_F1, 0x3B, 0x70},
        {SDL_SCANCODE_F11, 0x57, 0x7A},       {SDL_SCANCODE_SEMICOLON, 0x27, 0xBA},
        {SDL_SCANCODE_GRAVE, 0x29, 0xC0},     {SDL_SCANCODE_RETURN, 0x1C, 0x0D},
        {SDL_SCANCODE_KP_ENTER, 0x9C, 0x0D},  {SDL_SCANCODE_RALT, 0xB8, 0x12},
        {SDL_SCANCODE_UP, 0xC8, 0x26},        {SDL_SCANCODE_PAGEUP, 0xC9, 0x21},
        {SDL_SCANCODE_KP_PERIOD, 0x53, 0x6E}, {SDL_SCANCODE_KP_DIVIDE, 0xB5, 0x6F},
        {SDL_SCANCODE_PRINTSCREEN, 0xB7, 0x2C}, {SDL_SCANCODE_BACKSLASH, 0x2B, 0xDC},
        {SDL_SCANCODE_VOLUMEUP, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
        EXPECT_EQ(pw::KeyCodeFromScancode(c.scancode), c.keyCode);
        EXPECT_EQ(pw::VirtualKeyFromScancode(c.scancode), c.virtualKey);
        // Code 0 means no key, so it has no way back. The round trip compares key codes rather
        // than scancodes, and keypad Enter is left out of it.
        if (c.keyCode != 0 && c.scancode != SDL_SCANCODE_KP_ENTER) {
            EXPECT_EQ(pw::KeyCodeFromScancode(pw::ScancodeFromKeyCode(c.keyCode)), c.keyCode);
        }
    }
    // Numbers outside SDL's scancode range must give 0 rather than index past a table.
    EXPECT_EQ(pw::KeyCodeFromScancode(-5), 0);
    EXPECT_EQ(pw::KeyCodeFromScancode(100000), 0);
}

// Typed characters and key-downs never share one number: '&' and '(' are
// text, the arrow and page keys are key-downs with no text.
TEST(PlatformEvents, KeyDownsAndTypedTextTravelSeparately)
{
    // The same object takes every result in this test, so a translation must also clear what the
    // one before left in it.
    pw::Event out;
    ASSERT_TRUE(pw::TranslateEvent(TextEvent("&"), out));
    EXPECT_EQ(out.type, pw::EventType::Text);
    EXPECT_EQ(out.text, L"&");
    EXPECT_EQ(out.virtualKey, 0);

    // Three characters of one, two and four UTF-8 bytes. The last is U+1F600, beyond 16 bits, so
    // it becomes the surrogate pair 0xD83D, 0xDE00: text is held as UTF-16 units even where
    // wchar_t is wider.
    ASSERT_TRUE(pw::TranslateEvent(TextEvent("(\xC3\xA9\xF0\x9F\x98\x80"), out));
    EXPECT_EQ(out.text, std::wstring({L'(', 0xE9, 0xD83D, 0xDE00}));

    ASSERT_TRUE(pw::TranslateEvent(KeyEvent(SDL_SCANCODE_UP, true), out));
    EXPECT_EQ(out.type, pw::EventType::KeyDown);
    // 38 is also the character code of '&', which is why the type and the empty text matter here.
    EXPECT_EQ(out.virtualKey, 38);
    EXPECT_TRUE(out.text.empty());

    // 0xFF never occurs in UTF-8 and 0x80 has no lead byte; each bad byte gives its own
    // replacement character and neither is dropped.
    ASSERT_TRUE(pw::TranslateEvent(TextEvent("\xFF\x80"), out));
    EXPECT_EQ(out.text, std::wstring({0xFFFD, 0xFFFD}));
}

TEST(PlatformEvents, WindowAndMouseEventsTranslate)
{
    struct Case {
        Uint8 windowEvent;
        pw::EventType expected;
    };
    // clang-format off
    const Case cases[] = {
        {SDL_WINDOWEVENT_CLOSE, pw::EventType::Close},        {SDL_WINDOWEVENT_FOCUS_LOST, pw::EventType::FocusLost},
        {SDL_WINDOWEVENT_FOCUS_GAINED, pw::EventType::FocusGained}, {SDL_WINDOWEVENT_MINIMIZED, pw::EventType::Minimised},
        {SDL_WINDOWEVENT_MAXIMIZED, pw::EventType::Maximised}, {SDL_WINDOWEVENT_RESTORED, pw::EventType::Restored},
        {SDL_WINDOWEVENT_LEAVE, pw::EventType::MouseLeft},
    };
    // clang-format on
    for (const Case& c : cases) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = c.windowEvent;
        event.window.windowID = 7;
        pw::Event out;
        ASSERT_TRUE(pw::TranslateEvent(event, out));
        EXPECT_EQ(out.type, c.expected);
        EXPECT_EQ(out.windowId, 7u);
    }

    // Device buttons: 0 left, 1 right, 2 middle, then the extra buttons.
    // clang-format off
    const std::pair<Uint8, int> buttons[] = {{SDL_BUTTON_LEFT, 0}, {SDL_BUTTON_RIGHT, 1}, {SDL_BUTTON_MIDDLE, 2},
                                             {SDL_BUTTON_X1, 3}, {SDL_BUTTON_X2, 4}};
    // clang-format on
    for (const auto& [sdlButton, device] : buttons) {
        // SDL counts left 1, middle 2, right 3, so taking one off its number would swap right and
        // middle.
        SDL_Event event{};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.button = sdlButton;
        event.button.x = 12;
        event.button.y = 34;
        pw::Event out;
        ASSERT_TRUE(pw::TranslateEvent(event, out));
        EXPECT_EQ(out.button, device);
        EXPECT_EQ(out.x, 12);
        EXPECT_EQ(out.y, 34);
    }
}

TEST(PlatformEvents, AsyncStateFollowsDispatchedEventsAndFocusLoss)
{
    pw::ClearAsyncKeyState();
    pw::Event down;
    down.type = pw::EventType::KeyDown;
    down.systemKey = SDL_SCANCODE_LSHIFT;
    down.virtualKey = pw::vk::Shift;
    pw::DispatchEvent(down);
    // Differs from the left Shift only in systemKey. The state must therefore be tracked by
    // physical key: with one flag for the virtual key, the left key's release would clear it.
    pw::Event right = down;
    right.systemKey = SDL_SCANCODE_RSHIFT;
    pw::DispatchEvent(right);
    pw::Event up = down;
    up.type = pw::EventType::KeyUp;
    pw::DispatchEvent(up);
    // The right Shift still holds the shared code down.
    EXPECT_TRUE(pw::IsVirtualKeyDown(pw::vk::Shift));

    pw::Event button;
    button.type = pw::EventType::MouseButtonDown;
    // Device button 1 is the right one, and it is polled through the same call as the keys.
    button.button = 1;
    pw::DispatchEvent(button);
    EXPECT_TRUE(pw::IsVirtualKeyDown(pw::vk::RButton));

    pw::Event focus;
    // A key let go while another window has focus sends no key-up here, so it would stay down for
    // good unless the loss released everything.
    focus.type = pw::EventType::FocusLost;
    pw::DispatchEvent(focus);
    for (int key = 0; key < 256; ++key)
        EXPECT_FALSE(pw::IsVirtualKeyDown(key)) << key;
    EXPECT_FALSE(pw::IsVirtualKeyDown(-1));
    EXPECT_FALSE(pw::IsVirtualKeyDown(256));
}

// The display server's clock told on ours: the event that waited least to
// be taken in sets how the clocks stand, a stamp is never later than now,
// and the server clock's wrap changes nothing.
TEST(PlatformEvents, ServerStampsToldOnTheMonotonicClock)
{
    pw::ServerEventClock clock;
    EXPECT_FALSE(clock.Known());
    EXPECT_EQ(clock.Micros(1'000, 7'000'000), 7'000'000u) << "no event seen yet";

    clock.Observe(1'000, 5'000'000);
    // Stamps are in milliseconds, the other times in microseconds. The observation puts the clocks
    // 5'000'000 - 1'000'000 = 4'000'000 apart, so stamp 1'100 gives 5'100'000.
    EXPECT_EQ(clock.Micros(1'100, 9'000'000), 5'100'000u);
    // Taken later than its stamp says: it waited longer, and changes nothing.
    clock.Observe(3'000, 7'500'000);
    // That observation gives a distance of 4'500'000; the smaller 4'000'000 is kept.
    EXPECT_EQ(clock.Micros(3'000, 9'000'000), 7'000'000u);
    // Taken sooner: the first waited 50 ms more than this one.
    clock.Observe(2'000, 5'950'000);
    // The distance falls to 5'950'000 - 2'000'000 = 3'950'000, and earlier stamps are told by it
    // too.
    EXPECT_EQ(clock.Micros(2'000, 9'000'000), 5'950'000u);
    EXPECT_EQ(clock.Micros(1'000, 9'000'000), 4'950'000u);
    EXPECT_EQ(clock.Micros(9'000, 9'000'000), 9'000'000u) << "never later than now";
    // Read across the wrap, this stamp lies about 67 seconds before the observed one, which would
    // be below zero, so the result stops at 0.
    EXPECT_EQ(clock.Micros(0xFFFF'0000u, 9'000'000), 0u) << "a stamp from before the clock began";

    pw::ServerEventClock wrapping;
    // The observed stamp is 256 ms before the wrap. 0x100 is 512 ms after it, and 0xFFFFFE00 is
    // 256 ms before it.
    wrapping.Observe(0xFFFF'FF00u, 10'000'000);
    EXPECT_EQ(wrapping.Micros(0x0000'0100u, 20'000'000), 10'512'000u);
    EXPECT_EQ(wrapping.Micros(0xFFFF'FE00u, 20'000'000), 9'744'000u);
}

TEST(PlatformLayout, CentringOnTheWorkArea)
{
    struct Case {
        pw::Rect workArea;
        int width, height, x, y;
    };
    // Each position is the work area's origin plus half the spare room: 100 + (1920 - 1366) / 2 =
    // 377. Negative room is halved as well, (728 - 768) / 2 = -20, and is not held at the edge.
    const Case cases[] = {
        {{0, 0, 1920, 1040}, 1366, 768, 277, 136},
        {{100, 40, 1920, 1040}, 1366, 768, 377, 176},
        {{0, 0, 1366, 728}, 1366, 768, 0, -20}, // taller than the work area: above its top
        {{0, 0, 800, 600}, 1024, 768, -112, -84},
    };
    for (const Case& c : cases) {
        int x = 0, y = 0;
        pw::CentreOnWorkArea(c.workArea, c.width, c.height, x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    // The borders are left, top, right, bottom: x is 10 - 2, y is 30 - 20, the width 100 + 2 + 3
    // and the height 50 + 20 + 4.
    EXPECT_EQ(pw::OuterRect({10, 30, 100, 50}, {2, 20, 3, 4}), (pw::Rect{8, 10, 105, 74}));
}
