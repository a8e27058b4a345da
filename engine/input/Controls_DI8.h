#pragma once
// The keyboard and mouse back end of the input service: both devices are
// polled once per frame (up to 8 buffered transitions each, the immediate
// state when the buffer overflowed or could not be read) and their
// transitions are reported by key name. A mouse button changes at most once
// a frame: a later transition of it waits for the next frame, so that two
// clicks that came within one frame count as two, each where it was made.
#include "engine/input/Controls.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

namespace platform::input {
class Keyboard;
class Mouse;
struct ButtonRecord;
}
namespace platform::window {
class EventSession;
}

namespace VelkorEngine {

class Controls_DI8 : public Controls {
public:
    Controls_DI8();
    ~Controls_DI8() override;

    void Update() override;
    // The window lost the focus: besides the base's release of everything,
    // mouse transitions read before it and not yet applied are dropped.
    void ResetKeys() override;
    // The transition rule: a name not in the table is ignored; down sets
    // held and, when it was not held, pressed; up clears held.
    void SetKeyState(bool down, const std::string& name);
    // The pointer in the window's client pixels; (-1, -1) when unknown.
    void GetClientCursorPosition(float& cursorX, float& cursorY) const;

    std::unique_ptr<platform::window::EventSession> events;
    std::unique_ptr<platform::input::Keyboard> keyboard;
    std::unique_ptr<platform::input::Mouse> mouse;
    std::map<std::string, int32_t> keyCodes;
    std::map<int32_t, std::string> namesByCode;
    bool keyboardBuffered = true;
    bool mouseBuffered = true;

private:
    void ReadKeyboardState();
    void ReadMouseState();
    // Applies the waiting mouse transitions, at most one of each button.
    void ApplyMouseRecords();
    void ApplyMouseRecord(const platform::input::ButtonRecord& record);
    // Whether a point in client pixels lies in the window's client area.
    static bool InsideClientArea(float x, float y);

    // Mouse transitions read from the device and not yet applied.
    std::deque<platform::input::ButtonRecord> waitingButtons;
};

// The scan code of each keyboard name of the table.
const std::map<std::string, int32_t>& KeyboardScanCodes();

} // namespace VelkorEngine
