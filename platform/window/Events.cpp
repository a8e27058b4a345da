/*
 * Turns SDL's event queue into this program's events and hands them to the registered listeners.
 * PumpEvents polls SDL, works out when each button event happened, translates it, updates the
 * shared key and pointer state and then calls the listeners. The Push functions put made-up input
 * into the same SDL queue, so it takes the same path as real input. X server stamps, where
 * available, are matched to our clock so that a slow frame does not make a click look late.
 */
#include "platform/window/Events.h"

#include "platform/window/KeyCodes.h"
#include "platform/os/Os.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

namespace platform::window {
namespace {

// A static inside the function is built on first use, so a listener may register before this
// file's globals are set up.
std::vector<EventListener*>& Listeners()
{
    static std::vector<EventListener*> listeners;
    return listeners;
}

// The mouse a pushed button event names, and the times their pushers gave,
// in the order they were pushed (the queue keeps that order).
constexpr uint32_t kPushedMouse = 0x50555348;

// Holds one entry for each pushed button event still in SDL's queue; PumpEvents takes the front
// one when it meets such an event.
std::deque<uint64_t>& PushedButtonTimes()
{
    static std::deque<uint64_t> times;
    return times;
}

// Asynchronous state: which physical keys are down, and how many of the
// physical keys behind each virtual-key code (left and right Shift share one).
struct AsyncState {
    // Indexed by SDL scancode, the physical key, so left and right Shift have separate entries
    // here.
    std::array<bool, SDL_NUM_SCANCODES> keyDown{};
    std::array<uint8_t, 256> virtualCount{};
    std::array<bool, 8> buttonDown{};
    uint32_t pointerWindow = 0;
    // False until a first pointer event or SetLastPointerPosition, so that 0,0 is not taken for a
    // real position.
    bool pointerKnown = false;
    int pointerX = 0;
    int pointerY = 0;
};

AsyncState& State()
{
    static AsyncState state;
    return state;
}

// 0 means not registered yet. Being atomic, it can be read without the mutex that guards the
// registration.
std::atomic<uint32_t> gRestoreEventType{0};

ButtonStateQuery gButtonStateQuery = nullptr;

uint32_t RestoreEventType()
{
    uint32_t type = gRestoreEventType.load();
    if (type == 0) {
        static std::mutex lock;
        std::lock_guard<std::mutex> guard(lock);
        // Read again under the lock: another thread may have registered meanwhile, and each
        // SDL_RegisterEvents call hands out a new number.
        type = gRestoreEventType.load();
        if (type == 0) {
            type = SDL_RegisterEvents(1);
            // SDL has no numbers left. The stored type stays 0, so a later call tries again.
            if (type == static_cast<uint32_t>(-1))
                return 0;
            gRestoreEventType.store(type);
        }
    }
    return type;
}

// UTF-8 to UTF-16 units; malformed bytes become U+FFFD.
std::wstring Utf8ToUnits(const char* text)
{
    std::wstring out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        uint32_t c = *p++;
        int extra = 0;
        // No UTF-8 character starts with such a byte; it is replaced alone and reading goes on
        // with the next.
        if (c >= 0xF8) {
            out.push_back(0xFFFD);
            continue;
        }
        if (c >= 0xF0) {
            c &= 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            c &= 0x0F;
            extra = 2;
        } else if (c >= 0xC0) {
            c &= 0x1F;
            extra = 1;
        } else if (c >= 0x80) {
            out.push_back(0xFFFD);
            continue;
        }
        bool bad = false;
        for (int i = 0; i < extra; ++i) {
            // The byte that does not fit is not consumed, so it can start the next character. The
            // closing zero fails this test too, which keeps a cut-off sequence from reading past
            // the end.
            if ((*p & 0xC0) != 0x80) {
                bad = true;
                break;
            }
            c = (c << 6) | (*p++ & 0x3F);
        }
        if (bad || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(0xFFFD);
            continue;
        }
        // Above U+FFFF two units are needed, even where wchar_t could hold the code in one.
        // U+1F600 leaves 0xF600, whose upper bits 0x3D give 0xD83D and lower bits 0x200 give
        // 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(c));
        }
    }
    return out;
}

// SDL counts left 1, middle 2, right 3, while the device order is left 0, right 1, middle 2.
// Further buttons 4 to 8 become 3 to 7, and anything else gives -1.
int DeviceButton(uint8_t sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return sdlButton >= 4 && sdlButton <= 8 ? sdlButton - 1 : -1;
    }
}

// The reverse of DeviceButton for 0 to 7; the two must be changed together.
uint8_t SdlButton(int deviceButton)
{
    switch (deviceButton) {
    case 0: return SDL_BUTTON_LEFT;
    case 1: return SDL_BUTTON_RIGHT;
    case 2: return SDL_BUTTON_MIDDLE;
    default: return static_cast<uint8_t>(deviceButton + 1);
    }
}

uint32_t DeviceButtonMask(uint32_t sdlMask)
{
    uint32_t mask = 0;
    for (uint8_t sdlButton = 1; sdlButton <= 8; ++sdlButton) {
        const int device = DeviceButton(sdlButton);
        // Bits move with the button order: the right button alone is bit 2 in SDL's mask (4) and
        // bit 1 in the result (2).
        if (device >= 0 && (sdlMask & SDL_BUTTON(sdlButton)) != 0)
            mask |= 1u << device;
    }
    return mask;
}

void UpdateAsyncState(const Event& event)
{
    AsyncState& state = State();
    switch (event.type) {
    case EventType::KeyDown:
    case EventType::KeyUp: {
        if (event.systemKey == 0 || event.systemKey >= SDL_NUM_SCANCODES)
            break;
        bool down = event.type == EventType::KeyDown;
        bool& was = state.keyDown[event.systemKey];
        // Key repeats send further downs without an up. Counting them would leave the virtual key
        // held after its release.
        if (down == was)
            break;
        was = down;
        uint8_t& count = state.virtualCount[event.virtualKey & 0xFF];
        // With both Shift keys down the count is 2, and letting one go leaves 1, so Shift still
        // reads as down. Code 0 means the key has no virtual key.
        if (event.virtualKey != 0)
            count = down ? static_cast<uint8_t>(count + 1) : static_cast<uint8_t>(count > 0 ? count - 1 : 0);
        break;
    }
    case EventType::MouseButtonDown:
    case EventType::MouseButtonUp:
        if (event.button >= 0 && event.button < 8)
            state.buttonDown[static_cast<std::size_t>(event.button)] = event.type == EventType::MouseButtonDown;
        // A button event carries the pointer position as well.
        [[fallthrough]];
    case EventType::MouseMotion:
        state.pointerWindow = event.windowId;
        state.pointerKnown = true;
        state.pointerX = event.x;
        state.pointerY = event.y;
        break;
    case EventType::MouseLeft:
        // Outside the client area: a position no client test accepts.
        state.pointerWindow = event.windowId;
        state.pointerKnown = true;
        state.pointerX = -1;
        state.pointerY = -1;
        break;
    case EventType::FocusLost:
        // Keys let go while another window has the focus send no release here, and would otherwise
        // stay down.
        ClearAsyncKeyState();
        break;
    default:
        break;
    }
}

} // namespace

// Returns false for events that have no counterpart here. `out` may be partly filled then, so it
// must not be used.
bool TranslateEvent(const SDL_Event& source, Event& out)
{
    out = Event{};
    switch (source.type) {
    case SDL_QUIT:
        out.type = EventType::Quit;
        return true;
    case SDL_APP_WILLENTERBACKGROUND:
        out.type = EventType::Suspend;
        return true;
    case SDL_APP_DIDENTERFOREGROUND:
        out.type = EventType::Resume;
        return true;
    case SDL_WINDOWEVENT:
        out.windowId = source.window.windowID;
        switch (source.window.event) {
        case SDL_WINDOWEVENT_CLOSE: out.type = EventType::Close; return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED: out.type = EventType::FocusGained; return true;
        case SDL_WINDOWEVENT_FOCUS_LOST: out.type = EventType::FocusLost; return true;
        case SDL_WINDOWEVENT_MINIMIZED: out.type = EventType::Minimised; return true;
        case SDL_WINDOWEVENT_MAXIMIZED: out.type = EventType::Maximised; return true;
        case SDL_WINDOWEVENT_RESTORED: out.type = EventType::Restored; return true;
        case SDL_WINDOWEVENT_LEAVE: out.type = EventType::MouseLeft; return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            out.type = EventType::Resized;
            // For a resize, x and y carry the new width and height.
            out.x = source.window.data1;
            out.y = source.window.data2;
            return true;
        case SDL_WINDOWEVENT_MOVED:
            out.type = EventType::Moved;
            out.x = source.window.data1;
            out.y = source.window.data2;
            return true;
        default:
            return false;
        }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int scancode = source.key.keysym.scancode;
        // Scancode 0 is SDL's unknown key; the upper limit keeps the value usable as an index into
        // the key state.
        if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES)
            return false;
        out.type = source.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
        out.windowId = source.key.windowID;
        out.systemKey = static_cast<uint16_t>(scancode);
        out.keyCode = KeyCodeFromScancode(scancode);
        out.virtualKey = VirtualKeyFromScancode(scancode);
        out.repeat = source.key.repeat != 0;
        out.altHeld = (source.key.keysym.mod & KMOD_ALT) != 0;
        return true;
    }
    case SDL_TEXTINPUT: {
        // One byte more than SDL's array, so the text ends with a zero even when that array is
        // full.
        char text[sizeof(source.text.text) + 1] = {};
        std::copy(std::begin(source.text.text), std::end(source.text.text), text);
        out.type = EventType::Text;
        out.windowId = source.text.windowID;
        out.text = Utf8ToUnits(text);
        return !out.text.empty();
    }
    case SDL_MOUSEMOTION:
        out.type = EventType::MouseMotion;
        out.windowId = source.motion.windowID;
        out.x = source.motion.x;
        out.y = source.motion.y;
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        out.button = DeviceButton(source.button.button);
        if (out.button < 0)
            return false;
        out.type = source.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseButtonDown : EventType::MouseButtonUp;
        out.windowId = source.button.windowID;
        out.x = source.button.x;
        out.y = source.button.y;
        return true;
    case SDL_MOUSEWHEEL:
        out.type = EventType::MouseWheel;
        out.windowId = source.wheel.windowID;
        // For the wheel, x and y are scroll amounts, not a position.
        out.x = source.wheel.x;
        out.y = source.wheel.y;
        return true;
    default: {
        // The number is handed out at run time, so it cannot be a case label.
        uint32_t restore = gRestoreEventType.load();
        if (restore != 0 && source.type == restore) {
            out.type = EventType::RestoreRequest;
            return true;
        }
        return false;
    }
    }
}

void AddEventListener(EventListener* listener)
{
    auto& listeners = Listeners();
    // Adding a listener twice has no effect, so each is called once per event and one removal is
    // enough.
    if (listener != nullptr && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void RemoveEventListener(EventListener* listener)
{
    auto& listeners = Listeners();
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void DispatchEvent(const Event& event)
{
    // Done first, so a listener that asks IsVirtualKeyDown or LastPointerPosition already sees the
    // effect of this event.
    UpdateAsyncState(event);
    // A listener may remove itself (or another) while handling the event.
    std::vector<EventListener*> snapshot = Listeners();
    for (EventListener* listener : snapshot) {
        const auto& current = Listeners();
        // The live list is searched again before each call, so a listener removed, and perhaps
        // destroyed, by an earlier one is not touched. One added meanwhile starts with the next
        // event.
        if (std::find(current.begin(), current.end(), listener) != current.end())
            listener->OnEvent(event);
    }
}

int64_t ServerEventClock::Predicted(uint32_t serverMillis) const
{
    // The difference of two stamps as a signed 32-bit count stays right
    // across the server clock's wrap.
    const int32_t millis = int32_t(serverMillis - referenceMillis);
    // With a reference stamp of 0xFFFFFFF0 and a new stamp of 0x10 the difference is 32 ms, so the
    // result lies 32,000 microseconds after the reference.
    return int64_t(referenceMicros) + int64_t(millis) * 1000;
}

void ServerEventClock::Observe(uint32_t serverMillis, uint64_t takenMicros)
{
    // An event is taken some time after it was stamped, so the pair with the least delay fits
    // best. If stamp 1000 was taken at 5,008,000, stamp 1100 is predicted at 5,108,000; taking it
    // at 5,103,000 shows a smaller delay and makes it the new reference.
    if (!known || int64_t(takenMicros) < Predicted(serverMillis)) {
        referenceMillis = serverMillis;
        referenceMicros = takenMicros;
        known = true;
    }
}

uint64_t ServerEventClock::Micros(uint32_t serverMillis, uint64_t nowMicros) const
{
    // Before any stamp has been observed there is nothing to convert with, so now is the best
    // answer.
    if (!known)
        return nowMicros;
    const int64_t micros = Predicted(serverMillis);
    if (micros <= 0)
        return 0;
    // An event cannot lie in the future, so an estimate later than now is cut back to it.
    return std::min(uint64_t(micros), nowMicros);
}

namespace {

// The X server's stamp of an input event that SDL hands on as a system
// event of its own, before the event it makes of it; false for any other.
// `button` tells a press or release of a mouse button, not the wheel's
// notches (buttons 4 to 7), which SDL turns into wheel events.
bool ServerStamp(const SDL_Event& source, uint32_t& millis, bool& button)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    if (source.type != SDL_SYSWMEVENT || source.syswm.msg == nullptr || source.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& x = source.syswm.msg->msg.x11.event;
    switch (x.type) {
    case ButtonPress:
    case ButtonRelease:
        millis = uint32_t(x.xbutton.time);
        // Buttons 1 to 3 are the main ones and those from 8 up are extra buttons.
        button = x.xbutton.button < 4 || x.xbutton.button > 7;
        return true;
    case MotionNotify:
        millis = uint32_t(x.xmotion.time);
        button = false;
        return true;
    case KeyPress:
    case KeyRelease:
        millis = uint32_t(x.xkey.time);
        button = false;
        return true;
    default:
        return false;
    }
#else
    (void)source;
    (void)millis;
    (void)button;
    return false;
#endif
}

} // namespace

// Empties SDL's queue and returns how many events reached the listeners. Stamps from the X server
// and events without a translation are not counted.
std::size_t PumpEvents()
{
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return 0;
    // The X server's own events come through as well, for the times it
    // stamps input events with (SDL turns them off again when its events
    // start anew).
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    // Kept between calls, since the match of the two clocks gets better with every event seen.
    static ServerEventClock serverClock;
    // The server stamp of the button event SDL makes next, if any.
    static bool serverButtonPending = false;
    // Also kept, so a stamp read at the end of one call can still serve a button event that
    // arrives in the next.
    static uint32_t serverButtonMillis = 0;
    std::size_t count = 0;
    SDL_Event source;
    // A button event is stamped with when it came: the system's stamp is its
    // age against the system's clock now, taken from ours now.
    const uint64_t nowMicros = platform::os::MonotonicMicros();
    // Read right after our own clock, because the pair is used to carry SDL's times over to it.
    const uint32_t nowTicks = SDL_GetTicks();
    while (SDL_PollEvent(&source) != 0) {
        Event event;
        uint32_t serverMillis = 0;
        bool serverButton = false;
        if (ServerStamp(source, serverMillis, serverButton)) {
            serverClock.Observe(serverMillis, platform::os::MonotonicMicros());
            // Every stamped event sets this anew, so a key or motion in between clears a button
            // stamp that no button event has used.
            serverButtonPending = serverButton;
            serverButtonMillis = serverMillis;
            continue;
        }
        const bool button = source.type == SDL_MOUSEBUTTONDOWN || source.type == SDL_MOUSEBUTTONUP;
        uint64_t stamp = nowMicros;
        if (button && source.button.which != kPushedMouse && serverButtonPending) {
            // Made when the server stamped it, however late a slow frame
            // polls it.
            stamp = serverClock.Micros(serverButtonMillis, platform::os::MonotonicMicros());
            // One server stamp serves one button event.
            serverButtonPending = false;
        } else if (button && source.button.which == kPushedMouse) {
            std::deque<uint64_t>& pushed = PushedButtonTimes();
            if (!pushed.empty()) {
                // A time of 0 means the caller of PushMouseButton gave none. The entry is removed
                // either way, to keep the list in step with the queue.
                stamp = pushed.front() != 0 ? pushed.front() : nowMicros;
                pushed.pop_front();
            }
        } else if (button) {
            // The poll itself takes in what the system has queued since the
            // clocks were read, stamped later than they were.
            const int32_t ticks = int32_t(nowTicks - source.button.timestamp);
            // With the clock at 5000 and a stamp of 4980 the age is 20 ms, so the event is dated
            // 20,000 microseconds back. A negative difference means it came after the clocks were
            // read and counts as age 0.
            const uint64_t age = ticks > 0 ? uint64_t(ticks) * 1000 : 0;
            // An age greater than our clock's value would wrap below zero.
            stamp = age < nowMicros ? nowMicros - age : 0;
        }
        if (!TranslateEvent(source, event))
            continue;
        if (button)
            event.micros = stamp;
        // SDL's text events carry no modifiers and PushKey sets none, so Alt is also looked up in
        // the tracked state. The current event has not been added to that state yet.
        if (event.type == EventType::Text || event.type == EventType::KeyDown)
            event.altHeld = event.altHeld || IsVirtualKeyDown(vk::Menu);
        DispatchEvent(event);
        ++count;
    }
    // This second round runs even when no event came, so listeners can rely on one call per pump.
    // It uses the same guard against removal as DispatchEvent.
    std::vector<EventListener*> snapshot = Listeners();
    for (EventListener* listener : snapshot) {
        const auto& current = Listeners();
        if (std::find(current.begin(), current.end(), listener) != current.end())
            listener->OnEventsPumped();
    }
    return count;
}

ButtonStates QueryButtonStates()
{
    // An installed query replaces SDL entirely, even when video is not running.
    if (gButtonStateQuery != nullptr)
        return gButtonStateQuery();
    ButtonStates states;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return states;
    // The hand first, then what the stream reports once every event that
    // came before that answer has been taken in: a release made just before
    // the question is then reported too, and never mistaken for one the
    // stream missed.
    states.actual = DeviceButtonMask(SDL_GetGlobalMouseState(nullptr, nullptr));
    // Lets SDL take in waiting system events without removing any from the queue, so PumpEvents
    // still delivers them.
    SDL_PumpEvents();
    states.reported = DeviceButtonMask(SDL_GetMouseState(nullptr, nullptr));
    return states;
}

void SetButtonStateQuery(ButtonStateQuery query)
{
    gButtonStateQuery = query;
}

bool IsVirtualKeyDown(int virtualKey)
{
    if (virtualKey < 0 || virtualKey > 255)
        return false;
    const AsyncState& state = State();
    // Mouse buttons have virtual-key codes too, but are tracked by button number and not in the
    // counts.
    for (int button = 0; button < 8; ++button)
        if (state.buttonDown[static_cast<std::size_t>(button)] && VirtualKeyFromButton(button) == virtualKey)
            return true;
    return state.virtualCount[static_cast<std::size_t>(virtualKey)] > 0;
}

// The pointer position is kept, because losing the focus does not move the pointer.
void ClearAsyncKeyState()
{
    AsyncState& state = State();
    state.keyDown.fill(false);
    state.virtualCount.fill(0);
    state.buttonDown.fill(false);
}

bool LastPointerPosition(uint32_t windowId, int& x, int& y)
{
    const AsyncState& state = State();
    // A window id of 0 on either side matches every window. On false, x and y are left as they
    // were.
    if (!state.pointerKnown || (windowId != 0 && state.pointerWindow != 0 && state.pointerWindow != windowId))
        return false;
    x = state.pointerX;
    y = state.pointerY;
    return true;
}

// Overwrites the tracked position without sending an event; the next pointer event replaces it.
void SetLastPointerPosition(uint32_t windowId, int x, int y)
{
    AsyncState& state = State();
    state.pointerWindow = windowId;
    state.pointerKnown = true;
    state.pointerX = x;
    state.pointerY = y;
}

// Only queues the request; listeners get it as a RestoreRequest event from a later PumpEvents.
bool PostRestoreRequest()
{
    uint32_t type = RestoreEventType();
    if (type == 0)
        return false;
    SDL_Event event{};
    event.type = type;
    // SDL answers 1 when the event was queued, 0 when a filter dropped it and a negative number on
    // error.
    return SDL_PushEvent(&event) == 1;
}

bool PushKey(uint8_t keyCode, bool down, uint32_t windowId)
{
    int scancode = ScancodeFromKeyCode(keyCode);
    // No physical key stands behind this code, so there is nothing to push.
    if (scancode == 0)
        return false;
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = windowId;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    event.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    return SDL_PushEvent(&event) == 1;
}

bool PushText(const std::string& utf8, uint32_t windowId)
{
    SDL_Event event{};
    // At least one byte must stay free for the closing zero. SDL's array holds 32 bytes, so 31 is
    // the longest text; a longer one is refused whole instead of being cut inside a character.
    if (utf8.empty() || utf8.size() >= sizeof(event.text.text))
        return false;
    event.type = SDL_TEXTINPUT;
    event.text.windowID = windowId;
    std::copy(utf8.begin(), utf8.end(), event.text.text);
    return SDL_PushEvent(&event) == 1;
}

bool PushMouseButton(int button, bool down, int x, int y, uint32_t windowId, uint64_t micros)
{
    if (button < 0 || button > 7)
        return false;
    SDL_Event event{};
    // The system stamps the event as it is pushed, by its own clock; the
    // time the caller gives, on ours, travels beside it.
    event.button.which = kPushedMouse;
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = windowId;
    // Converted to SDL's numbering here and back by DeviceButton when the event is polled.
    event.button.button = SdlButton(button);
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    if (SDL_PushEvent(&event) != 1)
        return false;
    // Added only once the event is queued. An entry without an event would shift every later time
    // to the wrong button event.
    PushedButtonTimes().push_back(micros);
    return true;
}

bool PushMouseMotion(int x, int y, uint32_t windowId)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = windowId;
    event.motion.x = x;
    event.motion.y = y;
    return SDL_PushEvent(&event) == 1;
}

bool PushMouseWheel(int notches, uint32_t windowId)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = windowId;
    // The notches go into the vertical amount; positive values scroll away from the user.
    event.wheel.y = notches;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return SDL_PushEvent(&event) == 1;
}

bool PushWindowEvent(EventType type, uint32_t windowId)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = windowId;
    switch (type) {
    case EventType::Close: event.window.event = SDL_WINDOWEVENT_CLOSE; break;
    case EventType::FocusGained: event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED; break;
    case EventType::FocusLost: event.window.event = SDL_WINDOWEVENT_FOCUS_LOST; break;
    case EventType::Minimised: event.window.event = SDL_WINDOWEVENT_MINIMIZED; break;
    case EventType::Maximised: event.window.event = SDL_WINDOWEVENT_MAXIMIZED; break;
    case EventType::Restored: event.window.event = SDL_WINDOWEVENT_RESTORED; break;
    case EventType::MouseLeft: event.window.event = SDL_WINDOWEVENT_LEAVE; break;
    // Suspend, resume and quit are application events in SDL, so they replace the window event
    // type set above.
    case EventType::Suspend: event.type = SDL_APP_WILLENTERBACKGROUND; break;
    case EventType::Resume: event.type = SDL_APP_DIDENTERFOREGROUND; break;
    case EventType::Quit: event.type = SDL_QUIT; break;
    // Takes its own path because its event type is registered at run time.
    case EventType::RestoreRequest: return PostRestoreRequest();
    // Types that need more than a window id, such as Moved, Resized or the input events, are
    // refused.
    default: return false;
    }
    return SDL_PushEvent(&event) == 1;
}

bool PushQuit()
{
    return PushWindowEvent(EventType::Quit, 0);
}

EventSession::EventSession()
{
    ok_ = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
    // Registering now lets TranslateEvent recognise a restore request from the first pump on.
    if (ok_)
        RestoreEventType();
}

EventSession::~EventSession()
{
    // SDL counts the starts of a subsystem, so only a start that succeeded may be paired with a
    // quit.
    if (ok_)
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

} // namespace platform::window
