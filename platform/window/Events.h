#pragma once
// The platform's event queue: everything the system tells the program (window
// state, keys, typed text, mouse) arrives here as our own Event records.
// Key-downs and typed characters travel as separate events: a key-down carries
// the key's virtual-key code and scan code, a Text event carries the typed
// UTF-16 units, and the two are never folded into one number.
#include <cstdint>
#include <string>

union SDL_Event;

namespace platform::window {

enum class EventType : uint8_t {
    None,
    Quit,  // the process was asked to end
    Close, // the window's close box (or Alt+F4 through the window manager)
    FocusGained,
    FocusLost,
    Minimised,
    Maximised,
    Restored,
    Resized,   // x, y = the new client size
    Moved,     // x, y = the new client position
    MouseLeft, // the pointer left the client area
    KeyDown,
    KeyUp,
    Text,            // typed characters in `text`
    MouseMotion,     // x, y = client position
    MouseButtonDown, // button = device button 0..7, x, y = client position
    MouseButtonUp,
    MouseWheel,
    RestoreRequest, // another running copy asks this one to come to the front
    Suspend,        // the system is going to sleep
    Resume,         // the system woke up
};

struct Event {
    EventType type = EventType::None;
    uint32_t windowId = 0;   // the window the event is about (0: none in particular)
    uint16_t virtualKey = 0; // key events: virtual-key code (0 when the key has none)
    uint8_t keyCode = 0;     // key events: PC scan code, 0x80 set for extended keys (0: none)
    uint16_t systemKey = 0;  // key events: the system's own number of the physical key
    bool repeat = false;     // key-down produced by auto-repeat
    bool altHeld = false;    // key and text events: an Alt key was held
    std::wstring text;       // Text: the typed characters as UTF-16 units
    int button = -1;         // mouse button events: device button index
    int x = 0;
    int y = 0;
    // Mouse button events: when the button was pressed or released, on
    // platform::os::MonotonicMicros's clock (a slow frame reads events that
    // came well before it): the display server's stamp where it gives one,
    // else when the system took the event in; 0 when unknown.
    uint64_t micros = 0;
};

// Turns one SDL event into our record. Returns false for events the program
// does not use. Pure apart from reading the modifier state for `altHeld`
// when the SDL event does not carry it.
bool TranslateEvent(const SDL_Event& source, Event& out);

// Receivers of events. Listeners are called in registration order.
class EventListener {
public:
    virtual void OnEvent(const Event& event) = 0;
    // After each drain of the system queue by PumpEvents, events or none.
    virtual void OnEventsPumped() {}

protected:
    ~EventListener() = default;
};

void AddEventListener(EventListener* listener);
void RemoveEventListener(EventListener* listener);

// Drains the system queue, translating each event and handing it to every
// listener. Returns the number of events handed on.
std::size_t PumpEvents();

// The display server's clock, as it stamps input events (milliseconds,
// wrapping at 2^32), told on the monotonic clock. The server stamps an event
// when the hand made it, and the game takes it in at a poll, later by the
// time the event waited; the event that waited least tells best how the two
// clocks stand, so each taken event whose wait looks shorter than the
// reference's becomes the reference. A button event's time is then its
// server stamp on our clock, even when slow frames poll it late, together
// with another made long after it.
class ServerEventClock {
public:
    // An event stamped `serverMillis` taken in at `takenMicros`.
    void Observe(uint32_t serverMillis, uint64_t takenMicros);
    bool Known() const { return known; }
    // When an event stamped `serverMillis` was made, on the monotonic clock,
    // never later than `nowMicros`; `nowMicros` itself while no event was
    // observed.
    uint64_t Micros(uint32_t serverMillis, uint64_t nowMicros) const;

private:
    int64_t Predicted(uint32_t serverMillis) const;
    bool known = false;
    uint32_t referenceMillis = 0;
    uint64_t referenceMicros = 0;
};
// Hands one event to the listeners and to the asynchronous key state.
void DispatchEvent(const Event& event);

// Asynchronous key state, kept from every dispatched event: is the key with
// this virtual-key code (0..255, mouse buttons 1, 2, 4, 5, 6 included) down
// right now. A focus loss clears it, since releases made elsewhere are never
// seen.
bool IsVirtualKeyDown(int virtualKey);
void ClearAsyncKeyState();
// The pointer position in client pixels as last reported by an event of the
// window `windowId` (or set by a warp). False when none is known.
bool LastPointerPosition(uint32_t windowId, int& x, int& y);
void SetLastPointerPosition(uint32_t windowId, int x, int y);

// The mouse buttons (bit i: device button i down) as the system's event
// stream has last reported them, and as the hand has them right now. They
// differ when a button was released where the window could not see it (the
// window was hidden or minimised at the time): the system then still holds
// the button down, takes its next press for no change and delivers only
// that press's release.
struct ButtonStates {
    uint32_t reported = 0;
    uint32_t actual = 0;
};
// Asks the system, or the query set below.
ButtonStates QueryButtonStates();
// Replaces the system's answer (tests stand in for the hand); nullptr
// restores it.
using ButtonStateQuery = ButtonStates (*)();
void SetButtonStateQuery(ButtonStateQuery query);

// Asks the running copy's window to come to the front (a RestoreRequest
// event is queued). Safe to call from another thread.
bool PostRestoreRequest();

// Synthetic events through the system queue, used by scripted input and tests.
// `keyCode` is the PC scan code as in Event::keyCode; `button` a device button.
bool PushKey(uint8_t keyCode, bool down, uint32_t windowId);
bool PushText(const std::string& utf8, uint32_t windowId);
// `micros`: when the press or release was made, on the monotonic clock; 0
// for the moment the events are next pumped.
bool PushMouseButton(int button, bool down, int x, int y, uint32_t windowId, uint64_t micros = 0);
bool PushMouseMotion(int x, int y, uint32_t windowId);
// `notches` turns of the wheel, positive away from the user (up).
bool PushMouseWheel(int notches, uint32_t windowId);
bool PushWindowEvent(EventType type, uint32_t windowId);
bool PushQuit();

// Keeps the events part of the system running for the lifetime of the
// object (reference counted by the system).
class EventSession {
public:
    EventSession();
    ~EventSession();
    EventSession(const EventSession&) = delete;
    EventSession& operator=(const EventSession&) = delete;
    bool Ok() const { return ok_; }

private:
    bool ok_ = false;
};

} // namespace platform::window
