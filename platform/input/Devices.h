#pragma once
// Keyboard and mouse as devices that the input back end polls once per
// frame. Each device keeps a bounded buffer of transitions taken from the
// window's events and an immediate state. A device belongs to the window in
// front: while its window does not have the focus it cannot be acquired,
// reads fail and its state reads as all up. The keyboard is acquired again
// by the next poll after the focus comes back; the mouse as the focus comes,
// so that the press the window manager passes on with the focus (the click
// that brought the window back) reaches the game where it landed.
#include "platform/window/Events.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

namespace platform::input {

enum class ReadResult {
    Ok,          // records delivered
    Overflow,    // more transitions came than the buffer holds; some were lost
    NotAcquired, // the device is not acquired (window in the background)
};

enum class AcquireResult {
    Ok,
    InputLost,
    OtherHasPriority
};

// A keyboard transition: PC scan code (as platform::window::Event::keyCode).
struct KeyRecord {
    uint8_t code = 0;
    bool down = false;
};

// A mouse button transition: device button 0..7, and where in the window's
// client area the pointer stood when it happened. `held` marks a button found
// down when the device was acquired again: the hand has held it since before
// the window came back, so it is down but was not pressed now.
struct ButtonRecord {
    uint8_t button = 0;
    bool down = false;
    int x = 0;
    int y = 0;
    bool held = false;
    // When the transition was made (platform::window::Event::micros); 0
    // when unknown.
    uint64_t micros = 0;
};

class Device : protected platform::window::EventListener {
public:
    // `windowId` 0 takes the events of every window.
    explicit Device(uint32_t windowId);
    virtual ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Buffered mode with room for `size` transitions. False when refused;
    // the device then works in immediate mode only.
    bool SetBufferSize(std::size_t size);
    std::size_t BufferSize() const { return bufferSize_; }
    // Asks for the device; refused while the window is in the background.
    AcquireResult Acquire();
    // Gives the device up until the next Acquire.
    void Unacquire();
    bool Acquired() const { return acquired_; }

protected:
    void OnEvent(const platform::window::Event& event) override;
    virtual void OnInput(const platform::window::Event& event) = 0;
    virtual void ClearState() = 0;
    // The device has just been acquired after being without it.
    virtual void OnAcquired() {}
    // Every event of the window, whether the device is acquired or not.
    virtual void Observe(const platform::window::Event&) {}
    // Whether the device, asked for and taken away with the focus, is
    // acquired again as the focus comes back, before the next poll.
    virtual bool AcquiresWithFocus() const { return false; }

    uint32_t windowId_ = 0;
    std::size_t bufferSize_ = 0;
    bool overflow_ = false;
    bool acquired_ = false;
    bool windowFocused_ = true;

private:
    // Taken away with the foreground: not acquired, state cleared.
    void Drop();

    // Acquire was asked for and Unacquire has not been called since.
    bool wanted_ = false;
};

class Keyboard : public Device {
public:
    explicit Keyboard(uint32_t windowId);
    // Takes up to `capacity` buffered transitions in order into `out`;
    // `taken` is how many. Records beyond `capacity` stay for the next read.
    ReadResult Read(KeyRecord* out, std::size_t capacity, std::size_t& taken);
    // Immediate state, one byte per scan code (0x80 = down). False when the
    // device is not acquired (the state is left untouched).
    bool ReadState(std::array<uint8_t, 256>& state) const;

private:
    void OnInput(const platform::window::Event& event) override;
    void ClearState() override;

    std::deque<KeyRecord> buffer_;
    std::array<uint8_t, 256> state_{};
};

// Buttons released while the window was away are put right when the device
// is acquired again: the system's stream may still hold such a button down
// and then deliver the next press of it as a release alone. While the window
// is away, the hand is watched for such a button at each pump of the events
// (the stream cannot tell), so that a press which brings the window back and
// which the stream swallowed is known for one. Until that button's stream is
// back in step, the device asks for the hand's state at each read and
// reports the press itself when the button goes down (and its release when
// it goes up where the stream cannot see it, outside the window), or, for a
// click faster than a frame, just before the release.
//
// A button the hand holds when the window comes back, and whose press the
// stream did not bring with the focus, is reported held (down without a
// press) at the first read after it; it is let go when the hand lets go,
// seen or not, and a press of it that the stream brings later all the same
// is reported as one, after the held button's release.
class Mouse : public Device {
public:
    static constexpr int kButtons = 8;
    explicit Mouse(uint32_t windowId);
    ReadResult Read(ButtonRecord* out, std::size_t capacity, std::size_t& taken);
    bool ReadState(std::array<uint8_t, kButtons>& buttons) const;

private:
    void OnInput(const platform::window::Event& event) override;
    void ClearState() override;
    void OnAcquired() override;
    void Observe(const platform::window::Event& event) override;
    bool AcquiresWithFocus() const override { return true; }
    void OnEventsPumped() override;
    // Reports each button the hand holds since before the acquisition.
    void SettleHeldButtons();
    // Reports the press of each out-of-step button the hand now holds, the
    // release of one whose reported press the hand has ended unseen, and the
    // release of a held button the hand has let go of unseen.
    void WatchButtons();
    void QueueAtPointer(uint8_t button, bool down, bool held);

    std::deque<ButtonRecord> buffer_;
    std::array<uint8_t, kButtons> state_{};
    // Buttons the system's stream holds down, as its events (acquired or
    // not) have told so far.
    uint32_t stream_ = 0;
    // Buttons the stream holds down that the hand was found to have let go
    // of while the window had no focus.
    uint32_t releasedUnseen_ = 0;
    // Buttons the stream holds down though the hand has let them go.
    uint32_t outOfStep_ = 0;
    // Out-of-step buttons whose press was already reported by the device.
    uint32_t pressReported_ = 0;
    // The held buttons are settled at the first read after the acquisition,
    // once every event that came with the focus has been taken in.
    bool settleHeld_ = false;
    // Buttons with a transition in the stream since the acquisition.
    uint32_t changedSinceAcquired_ = 0;
    // Buttons reported held (down without a press) and not yet let go.
    uint32_t heldReported_ = 0;
};

// Whether the system swaps the primary and secondary buttons. The display
// server already applies a user's swap before events reach the program, so
// button 0 is always the primary one here and the answer is false.
bool ButtonsSwapped();

// Largest buffer a device accepts (tests lower it to see a refusal).
void SetBufferLimit(std::size_t limit);

} // namespace platform::input
