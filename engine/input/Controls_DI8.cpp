/*
 * Reads the keyboard and mouse devices each frame and turns their records into the base class's
 * held and pressed flags. Key records go straight to SetKeyState; mouse records first pass through
 * waitingButtons, which can carry them over to later frames. When buffering is off or a buffered
 * read fails, the full device state is read instead and compared with the held flags. The base
 * Update runs last, on the finished flags. The event session is created before both devices and
 * released after them.
 */
#include "engine/input/Controls_DI8.h"

#include "engine/core/MessageManager.h"
#include "engine/window/Window_WinOS.h"
#include "platform/input/Devices.h"
#include "platform/window/Events.h"
#include "platform/window/NativeWindow.h"

#include <array>

namespace VelkorEngine {
namespace {

using platform::input::AcquireResult;
using platform::input::ReadResult;

constexpr std::size_t kRecordsPerRead = 8;
constexpr std::size_t kKeyboardBuffer = 8;
// Also the most mouse transitions that may wait in waitingButtons before Update gives up on them
// and reads the full state.
constexpr std::size_t kMouseBuffer = 16;

void Log(const wchar_t* text)
{
    LogMessageW(text, MessageNormal);
}

// Acquire again while the device answers that the input was lost (bounded,
// so a device that keeps answering so can never hang the frame).
void Reacquire(platform::input::Device& device)
{
    // Any answer other than InputLost ends the loop, a different failure included, so leaving it
    // does not prove that the device was acquired.
    for (int attempt = 0; attempt < 16 && device.Acquire() == AcquireResult::InputLost; ++attempt) {
    }
}

// 0 stands for no window, a window of another type, or one whose native window does not exist yet.
uint32_t WindowId()
{
    auto* window = dynamic_cast<Window_WinOS*>(Window::instance);
    return window != nullptr && window->GetNativeWindow() != nullptr ? window->GetNativeWindow()->Id() : 0;
}

} // namespace

const std::map<std::string, int32_t>& KeyboardScanCodes()
{
    static const std::map<std::string, int32_t> codes = [] {
        std::map<std::string, int32_t> table;
        // Codes run on along each letter row, so a letter's code is the row's start plus its
        // place: E is third in the first row, 0x10 + 2 = 0x12.
        const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
        const int32_t starts[] = {0x10, 0x1E, 0x2C};
        for (int row = 0; row < 3; ++row)
            for (int i = 0; rows[row][i] != 0; ++i)
                table[std::string(1, rows[row][i])] = starts[row] + i;
        // On the number row 0 comes after 9: the loop below gives 1 the code 0x02 and 9 the code
        // 0x0A, and 0 follows with 0x0B.
        table["0"] = 0x0B;
        for (int i = 1; i <= 9; ++i)
            table[std::to_string(i)] = 0x01 + i;
        // F1 to F10 are 0x3B to 0x44; F11 and F12 lie outside that run.
        for (int i = 1; i <= 10; ++i)
            table["F" + std::to_string(i)] = 0x3A + i;
        table["F11"] = 0x57;
        table["F12"] = 0x58;
        // Indexed by digit, as the keypad's codes follow its layout and not the digits: 7 is 0x47
        // but 1 is 0x4F.
        const int32_t numpad[] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
        for (int i = 0; i <= 9; ++i)
            table["NUMPAD_" + std::to_string(i)] = numpad[i];
        // clang-format off
        const std::pair<const char*, int32_t> others[] = {
            {"CAPS_LOCK", 0x3A}, {"NUM_LOCK", 0x45}, {"SCROLL_LOCK", 0x46},
            {"BACKSPACE", 0x0E}, {"TAB", 0x0F}, {"SPACE", 0x39}, {"ENTER", 0x1C}, {"ESCAPE", 0x01},
            {"RSHIFT", 0x36}, {"LSHIFT", 0x2A}, {"RCTRL", 0x9D}, {"LCTRL", 0x1D}, {"RALT", 0xB8}, {"LALT", 0x38},
            {"PAGEUP", 0xC9}, {"PAGEDOWN", 0xD1}, {"END", 0xCF}, {"HOME", 0xC7},
            {"PRINTSCRN", 0xB7}, {"INSERT", 0xD2}, {"DELETE", 0xD3}, {"PAUSE", 0xC5},
            {"LEFTARROW", 0xCB}, {"UPARROW", 0xC8}, {"RIGHTARROW", 0xCD}, {"DOWNARROW", 0xD0},
            {"NUMPAD_MULTIPLY", 0x37}, {"NUMPAD_PLUS", 0x4E}, {"NUMPAD_MINUS", 0x4A}, {"NUMPAD_DELETE", 0x53},
            {"NUMPAD_DIVIDE", 0xB5},
            {"~", 0x29}, {";", 0x27}, {"=", 0x0D}, {",", 0x33}, {"-", 0x0C},
            {".", 0x34}, {"/", 0x35}, {"[", 0x1A}, {"\\", 0x2B}, {"]", 0x1B}, {"'", 0x28},
        };
        // clang-format on
        for (const auto& [name, code] : others)
            table[name] = code;
        return table;
    }();
    return codes;
}

Controls_DI8::Controls_DI8()
{
    Log(L"Initialization of DirectInput devices...");
    Log(L"...Creating a DirectInput object...");
    events = std::make_unique<platform::window::EventSession>();
    if (!events->Ok())
        RaiseFatal(L"Failed to create a DirectInput object");
    uint32_t windowId = WindowId();

    Log(L"...Keyboard:");
    Log(L"......Obtaining an interface to the system keyboard device...");
    keyboard = std::make_unique<platform::input::Keyboard>(windowId);
    Log(L"......Setting the data format...");
    Log(L"......Setting the cooperativity level...");
    if (keyboardBuffered) {
        Log(L"......Setting the buffered mode...");
        // A refused buffer is not fatal: with the flag off, Update reads the full state every
        // frame.
        if (!keyboard->SetBufferSize(kKeyboardBuffer)) {
            keyboardBuffered = false;
            LogErrorW(L"Failed to set the buffered mode, switching to the immediate mode");
        }
    }
    // The result is not checked here, because a read that fails in Update acquires the device
    // again.
    keyboard->Acquire();

    Log(L"...Mouse:");
    Log(L"......Obtaining an interface to the system mouse device...");
    mouse = std::make_unique<platform::input::Mouse>(windowId);
    Log(L"......Setting the data format...");
    Log(L"......Setting the cooperativity level...");
    if (mouseBuffered) {
        Log(L"......Setting the buffered mode...");
        if (!mouse->SetBufferSize(kMouseBuffer)) {
            mouseBuffered = false;
            LogErrorW(L"Failed to set the buffered mode, switching to the immediate mode");
        }
    }
    mouse->Acquire();

    keyCodes = KeyboardScanCodes();
    // No two names share a code, so the reverse table loses none.
    for (const auto& [name, code] : keyCodes)
        namesByCode[code] = name;
}

Controls_DI8::~Controls_DI8()
{
    Log(L"\nDirectInput devices destroying:");
    Log(L"...Keyboard...");
    if (keyboard) {
        keyboard->Unacquire();
        keyboard.reset();
    }
    Log(L"...Mouse...");
    if (mouse) {
        mouse->Unacquire();
        mouse.reset();
    }
    Log(L"...DirectInput object...");
    events.reset();
    // The base destructor shows the system pointer.
}

void Controls_DI8::ResetKeys()
{
    // A press still waiting here would otherwise be applied in a later frame, as a new press after
    // everything had been released.
    waitingButtons.clear();
    Controls::ResetKeys();
}

void Controls_DI8::SetKeyState(bool down, const std::string& name)
{
    // Repeated downs, such as the full state read every frame while a key is held, give only one
    // press. An up leaves pressed alone, so a tap that starts and ends within one read is still
    // seen in that frame.
    auto it = held.find(name);
    if (it == held.end())
        return;
    if (down) {
        if (!it->second) {
            it->second = true;
            pressed[name] = true;
        }
    } else {
        it->second = false;
    }
}

void Controls_DI8::GetClientCursorPosition(float& cursorX, float& cursorY) const
{
    int px = -1;
    int py = -1;
    auto* window = dynamic_cast<Window_WinOS*>(Window::instance);
    // The native window's own pointer position is preferred; without one, the last position known
    // to the event layer is used.
    bool known = window != nullptr && window->GetNativeWindow() != nullptr
                     ? window->GetNativeWindow()->PointerPosition(px, py)
                     : platform::window::LastPointerPosition(0, px, py);
    cursorX = known ? static_cast<float>(px) : -1.0f;
    cursorY = known ? static_cast<float>(py) : -1.0f;
}

bool Controls_DI8::InsideClientArea(float x, float y)
{
    if (Window::instance == nullptr)
        return true;
    // The far edges are outside: at a width of 800, x = 799 is in and x = 800 is out. Without a
    // window every point counts as inside.
    return x >= 0.0f && y >= 0.0f && x < static_cast<float>(Window::instance->width) &&
           y < static_cast<float>(Window::instance->height);
}

void Controls_DI8::ReadKeyboardState()
{
    std::array<uint8_t, 256> state{};
    if (!keyboard->ReadState(state)) {
        // A failed read counts as every key up, so no key stays held while the device is lost. The
        // state is not read again here, even if the device comes back at once.
        state.fill(0);
        Reacquire(*keyboard);
    }
    // The mask keeps the index within the 256 entries.
    for (const auto& [name, code] : keyCodes)
        SetKeyState(state[static_cast<std::size_t>(code) & 0xFF] != 0, name);
}

void Controls_DI8::ReadMouseState()
{
    std::array<uint8_t, platform::input::Mouse::kButtons> buttons{};
    if (!mouse->ReadState(buttons)) {
        buttons.fill(0);
        Reacquire(*mouse);
    }
    // Goes through mouseButtonNames, so swapped buttons are honoured. No point is noted for the
    // primary button here, and PrimaryInputPoint then answers false unless a record supplied one.
    for (int button = 0; button < platform::input::Mouse::kButtons; ++button)
        SetKeyState(buttons[static_cast<std::size_t>(button)] != 0,
                    mouseButtonNames[static_cast<std::size_t>(button)]);
}

void Controls_DI8::ApplyMouseRecords()
{
    std::array<bool, platform::input::Mouse::kButtons> changed{};
    while (!waitingButtons.empty()) {
        const platform::input::ButtonRecord record = waitingButtons.front();
        // Stops at the first repeat instead of skipping it, which keeps the order across buttons.
        // Down, up, down of one button takes three frames, and another button's record queued
        // behind the repeat waits with it.
        if (record.button >= changed.size() || changed[record.button])
            break;
        changed[record.button] = true;
        // The record was copied above because this destroys the queued one before it is applied.
        waitingButtons.pop_front();
        ApplyMouseRecord(record);
    }
}

// Each transition is judged where it happened: the pointer may have moved on
// before this frame reads it.
void Controls_DI8::ApplyMouseRecord(const platform::input::ButtonRecord& record)
{
    const std::string& name = mouseButtonNames[record.button];
    const bool primary = name == "MOUSE1";
    const float x = static_cast<float>(record.x);
    const float y = static_cast<float>(record.y);
    // A release counts wherever it happens; otherwise a drag that ends outside the client area
    // would leave the button held.
    if (!record.down) {
        SetKeyState(false, name);
        if (primary)
            NotePrimaryRelease(x, y);
    } else if (record.held) {
        // Held since before the window came back: down, but no new press.
        auto it = held.find(name);
        if (it != held.end() && InsideClientArea(x, y))
            it->second = true;
    } else if (InsideClientArea(x, y)) {
        // Only presses inside the client area reach this line; a press elsewhere sets no flag and
        // notes no point.
        SetKeyState(true, name);
        if (primary)
            NotePrimaryPress(x, y, record.micros);
    }
}

void Controls_DI8::Update()
{
    platform::window::PumpEvents();

    bool keyboardImmediate = !keyboardBuffered;
    if (keyboardBuffered) {
        std::array<platform::input::KeyRecord, kRecordsPerRead> records;
        std::size_t taken = 0;
        if (keyboard->Read(records.data(), records.size(), taken) == ReadResult::Ok) {
            for (std::size_t i = 0; i < taken; ++i) {
                // Codes without a name in the table are ignored.
                auto it = namesByCode.find(records[i].code);
                if (it != namesByCode.end())
                    SetKeyState(records[i].down, it->second);
            }
        } else {
            // Lost transitions: the immediate state tells where every key is.
            Reacquire(*keyboard);
            keyboardImmediate = true;
        }
    }
    if (keyboardImmediate)
        ReadKeyboardState();

    bool mouseImmediate = !mouseBuffered;
    if (mouseBuffered) {
        std::array<platform::input::ButtonRecord, kRecordsPerRead> records;
        std::size_t taken = 0;
        ReadResult result = mouse->Read(records.data(), records.size(), taken);
        if (result == ReadResult::NotAcquired) {
            // Transitions from before the device was lost are moot. Back in
            // front, the device tells which buttons the hand holds as held
            // ones: the immediate state would take each for a new press.
            waitingButtons.clear();
            Reacquire(*mouse);
            // If the device is still not acquired, the result stays NotAcquired and the branch for
            // lost transitions below takes over.
            if (mouse->Acquired())
                result = mouse->Read(records.data(), records.size(), taken);
        }
        // With 10 waiting and 7 just read, 17 exceeds 16 and the queue is dropped in favour of the
        // full state.
        if (result == ReadResult::Ok && waitingButtons.size() + taken <= kMouseBuffer) {
            waitingButtons.insert(waitingButtons.end(), records.begin(),
                                  records.begin() + static_cast<std::ptrdiff_t>(taken));
            // Runs even when nothing new was read, so that transitions left from earlier frames
            // move on.
            ApplyMouseRecords();
        } else {
            // Lost transitions (or more waiting than the buffer holds): the
            // immediate state tells where every button is.
            waitingButtons.clear();
            Reacquire(*mouse);
            mouseImmediate = true;
        }
    }
    if (mouseImmediate)
        ReadMouseState();

    // Comes last because the input block and Alt+Enter are judged on the flags set above.
    Controls::Update();
}

} // namespace VelkorEngine
