/*
 * Holds the held and pressed flags that a back end fills, and answers queries from them. A back
 * end writes its transitions first and then calls Update, which settles an ended press, the input
 * block and Alt+Enter; EndFrame afterwards wipes what belongs to one frame. The queries filter the
 * raw flags through inputBlocked and primaryEnded, so a blocked or ended press is hidden while its
 * flags stay as the device left them.
 */
#include "engine/input/Controls.h"

#include "engine/core/FrameTime.h"
#include "engine/core/Helpers.h"
#include "engine/window/SystemCursor.h"
#include "platform/input/Devices.h"
#include "platform/window/Events.h"

namespace VelkorEngine {

const std::vector<std::string>& Controls::KeyNames()
{
    // Built once, on the first call. The groups add up to KeyNameCount: 11 + 3 + 10 + 26 + 23 + 10
    // + 5 + 12 + 11 = 111.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (int i = 1; i <= MouseButtonCount; ++i)
            list.push_back("MOUSE" + std::to_string(i));
        for (const char* name : {"CAPS_LOCK", "NUM_LOCK", "SCROLL_LOCK"})
            list.emplace_back(name);
        for (char c = '0'; c <= '9'; ++c)
            list.emplace_back(1, c);
        for (char c = 'A'; c <= 'Z'; ++c)
            list.emplace_back(1, c);
        for (const char* name : {"BACKSPACE", "TAB", "SPACE", "ENTER", "ESCAPE", "RSHIFT", "LSHIFT", "RCTRL",
                                 "LCTRL", "RALT", "LALT", "PAGEUP", "PAGEDOWN", "END", "HOME", "PRINTSCRN",
                                 "INSERT", "DELETE", "PAUSE", "LEFTARROW", "UPARROW", "RIGHTARROW", "DOWNARROW"})
            list.emplace_back(name);
        for (int i = 0; i <= 9; ++i)
            list.push_back("NUMPAD_" + std::to_string(i));
        for (const char* name : {"NUMPAD_MULTIPLY", "NUMPAD_PLUS", "NUMPAD_MINUS", "NUMPAD_DELETE", "NUMPAD_DIVIDE"})
            list.emplace_back(name);
        for (int i = 1; i <= 12; ++i)
            list.push_back("F" + std::to_string(i));
        for (const char* name : {"~", ";", "=", ",", "-", ".", "/", "[", "\\", "]", "'"})
            list.emplace_back(name);
        return list;
    }();
    return names;
}

Controls::Controls()
{
    // Both maps get the same names, which lets IsDown and AnyDown use pressed.at() for a name
    // found in held without it throwing.
    for (const std::string& name : KeyNames()) {
        held[name] = false;
        pressed[name] = false;
    }
    for (int i = 1; i <= MouseButtonCount; ++i)
        mouseButtonNames.push_back("MOUSE" + std::to_string(i));
    if (Window::instance != nullptr)
        Window::instance->inputLink = this;
}

Controls::~Controls()
{
    // Another object may have taken the link since; only our own is removed.
    if (Window::instance != nullptr && Window::instance->inputLink == this)
        Window::instance->inputLink = nullptr;
    systemCursorVisible = true;
    ApplySystemCursorVisible(true);
}

void Controls::ShowSystemCursor()
{
    systemCursorVisible = true;
    ApplySystemCursorVisible(true);
}

void Controls::Update()
{
    // 1. "MOUSE1" always names the user's primary button.
    buttonsSwapped = platform::input::ButtonsSwapped();
    mouseButtonNames[0] = buttonsSwapped ? "MOUSE2" : "MOUSE1";
    mouseButtonNames[1] = buttonsSwapped ? "MOUSE1" : "MOUSE2";

    SettleEndedPress();

    // 2. The input block holds until no key is held or pressed, or until
    // half a second has passed and the system reports no key down.
    if (inputBlocked) {
        // Lifted before the test because AnyDown answers false while input is blocked; with the
        // flag left on, the block would end at once.
        inputBlocked = false;
        if (AnyDown())
            inputBlocked = true;
    }
    if (inputBlocked) {
        blockTime += CurrentFrameTime();
        // Covers a held flag that is stuck although the key is up. While the system does report a
        // key down, the time keeps growing and the test repeats each frame.
        if (blockTime > 0.5f) {
            bool anyKey = false;
            for (int virtualKey = 0; virtualKey < 256 && !anyKey; ++virtualKey)
                anyKey = platform::window::IsVirtualKeyDown(virtualKey);
            if (!anyKey) {
                inputBlocked = false;
                blockTime = 0.0f;
            }
        }
    } else {
        blockTime = 0.0f;
    }

    // 3. The system pointer is kept in its display band.
    ApplySystemCursorVisible(systemCursorVisible);

    // 4. Alt+Enter asks the window for a full-screen toggle and blocks input
    // until Alt and Enter are released.
    Window* window = Window::instance;
    // Either key may come last: Alt pressed with Enter down, or Enter pressed with Alt down.
    // Holding both does not toggle again, since the block makes these queries answer false.
    if (window != nullptr && !window->minimised && window->HasFocus()) {
        bool altPressed = IsPressed("RALT") || IsPressed("LALT");
        bool altDown = IsDown("RALT") || IsDown("LALT");
        if ((altPressed && IsDown("ENTER")) || (altDown && IsPressed("ENTER"))) {
            inputBlocked = true;
            window->togglePending = true;
        }
    }
}

void Controls::EndFrame()
{
    // A new press of the primary button ends the cut-off one's after the
    // frame it came in: every widget's pass of that frame has let go of the
    // old press before taking the new one.
    if (primaryCutOff) {
        // Must come before the loop below, which wipes the flag it reads.
        const auto isPressed = pressed.find("MOUSE1");
        if (isPressed != pressed.end() && isPressed->second)
            primaryCutOff = false;
    }
    for (auto& item : pressed)
        item.second = false;
    framePress = ClientPoint{};
    frameRelease = ClientPoint{};
    if (Window::instance != nullptr)
        Window::instance->ClearKeyEvents();
}

bool Controls::IsDown(const std::string& name) const
{
    if (inputBlocked)
        return false;
    std::string key = name;
    ToUpper(key);
    auto it = held.find(key);
    if (it == held.end() || Ended(key))
        return false;
    // A key that went down and up within one frame has held false and pressed true, and still
    // counts as down for that frame.
    return it->second || pressed.at(key);
}

bool Controls::IsPressed(const std::string& name) const
{
    if (inputBlocked)
        return false;
    std::string key = name;
    ToUpper(key);
    auto it = pressed.find(key);
    return it != pressed.end() && it->second && !Ended(key);
}

bool Controls::AnyDown() const
{
    if (inputBlocked)
        return false;
    for (const auto& item : held)
        if ((item.second || pressed.at(item.first)) && !Ended(item.first))
            return true;
    return false;
}

bool Controls::AnyPressed() const
{
    if (inputBlocked)
        return false;
    for (const auto& item : pressed)
        if (item.second && !Ended(item.first))
            return true;
    return false;
}

bool Controls::PrimaryHeldOrPressed() const
{
    const auto isHeld = held.find("MOUSE1");
    const auto isPressed = pressed.find("MOUSE1");
    // Reads the raw flags. Through IsDown an ended press would look released, and SettleEndedPress
    // would revive it while the button is still held.
    return (isHeld != held.end() && isHeld->second) || (isPressed != pressed.end() && isPressed->second);
}

void Controls::SettleEndedPress()
{
    if (primaryEnded && !PrimaryHeldOrPressed())
        primaryEnded = false;
}

void Controls::EndPrimaryPress()
{
    // Without this test, ending a press while the button is up could swallow the next real press
    // if it arrives before the flag is settled.
    if (PrimaryHeldOrPressed())
        primaryEnded = true;
}

// Leaves inputBlocked and primaryCutOff as they are.
void Controls::Reset()
{
    for (auto& item : held)
        item.second = false;
    for (auto& item : pressed)
        item.second = false;
    primaryEnded = false;
    framePress = frameRelease = ClientPoint{};
}

void Controls::ResetKeys()
{
    // Sampled before Reset, which clears the flags it depends on.
    const bool inProgress = PrimaryHeldOrPressed();
    Reset();
    // A second focus loss before the next press finds nothing in progress and must not erase the
    // earlier cut-off.
    primaryCutOff = primaryCutOff || inProgress;
}

void Controls::NotePrimaryPress(float x, float y, uint64_t micros)
{
    framePress = ClientPoint{true, x, y, micros};
}

void Controls::NotePrimaryRelease(float x, float y)
{
    frameRelease = ClientPoint{true, x, y};
}

bool Controls::PrimaryInputPoint(float& x, float& y) const
{
    // When a frame holds both transitions, the press point wins. On false, x and y are left
    // untouched.
    const ClientPoint* point = framePress.valid ? &framePress : &frameRelease;
    if (!point->valid)
        return false;
    x = point->x;
    y = point->y;
    return true;
}

} // namespace VelkorEngine
