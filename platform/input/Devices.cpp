#include "platform/input/Devices.h"

#include <algorithm>

namespace platform::input {
namespace {

std::size_t gBufferLimit = 1024;

// Queues a transition in buffered mode; a full buffer takes nothing more and
// marks the overflow instead.
template <class Record>
void Queue(std::deque<Record>& buffer, std::size_t bufferSize, bool& overflow, const Record& record)
{
    if (bufferSize == 0)
        return;
    if (buffer.size() >= bufferSize) {
        overflow = true;
        return;
    }
    buffer.push_back(record);
}

// Takes up to `capacity` queued transitions in order. An overflow is reported
// once and empties the buffer, since what remains has gaps.
template <class Record>
ReadResult Take(std::deque<Record>& buffer, bool acquired, bool& overflow, Record* out, std::size_t capacity,
                std::size_t& taken)
{
    taken = 0;
    if (!acquired)
        return ReadResult::NotAcquired;
    if (overflow) {
        overflow = false;
        buffer.clear();
        return ReadResult::Overflow;
    }
    while (taken < capacity && !buffer.empty()) {
        out[taken++] = buffer.front();
        buffer.pop_front();
    }
    return ReadResult::Ok;
}

} // namespace

using platform::window::Event;
using platform::window::EventType;

Device::Device(uint32_t windowId) : windowId_(windowId)
{
    platform::window::AddEventListener(this);
}

Device::~Device()
{
    platform::window::RemoveEventListener(this);
}

bool Device::SetBufferSize(std::size_t size)
{
    if (size > gBufferLimit)
        return false;
    bufferSize_ = size;
    return true;
}

AcquireResult Device::Acquire()
{
    wanted_ = true;
    if (!windowFocused_)
        return AcquireResult::OtherHasPriority;
    if (!acquired_) {
        acquired_ = true;
        OnAcquired();
    }
    return AcquireResult::Ok;
}

void Device::Unacquire()
{
    wanted_ = false;
    Drop();
}

void Device::Drop()
{
    acquired_ = false;
    overflow_ = false;
    ClearState();
}

void Device::OnEvent(const Event& event)
{
    if (windowId_ != 0 && event.windowId != 0 && event.windowId != windowId_)
        return;
    Observe(event);
    switch (event.type) {
    case EventType::FocusLost:
        // The device is taken away with the foreground.
        windowFocused_ = false;
        Drop();
        return;
    case EventType::FocusGained:
        windowFocused_ = true;
        // What follows the focus in the stream is the player's input.
        if (wanted_ && AcquiresWithFocus())
            Acquire();
        return;
    default:
        break;
    }
    if (acquired_)
        OnInput(event);
}

Keyboard::Keyboard(uint32_t windowId) : Device(windowId) {}

void Keyboard::OnInput(const Event& event)
{
    if ((event.type != EventType::KeyDown && event.type != EventType::KeyUp) || event.keyCode == 0 || event.repeat)
        return;
    bool down = event.type == EventType::KeyDown;
    uint8_t value = down ? 0x80 : 0x00;
    if (state_[event.keyCode] == value)
        return;
    state_[event.keyCode] = value;
    Queue(buffer_, bufferSize_, overflow_, KeyRecord{event.keyCode, down});
}

void Keyboard::ClearState()
{
    buffer_.clear();
    state_.fill(0);
}

ReadResult Keyboard::Read(KeyRecord* out, std::size_t capacity, std::size_t& taken)
{
    return Take(buffer_, acquired_, overflow_, out, capacity, taken);
}

bool Keyboard::ReadState(std::array<uint8_t, 256>& state) const
{
    if (!acquired_)
        return false;
    state = state_;
    return true;
}

Mouse::Mouse(uint32_t windowId) : Device(windowId) {}

void Mouse::Observe(const Event& event)
{
    if (event.type != EventType::MouseButtonDown && event.type != EventType::MouseButtonUp)
        return;
    if (event.button < 0 || event.button >= kButtons)
        return;
    const uint32_t bit = 1u << event.button;
    if (event.type == EventType::MouseButtonDown) {
        stream_ |= bit;
    } else {
        stream_ &= ~bit;
        releasedUnseen_ &= ~bit;
    }
}

// Away from the window the stream sees no release made over another window;
// the hand is asked, while the stream holds a button it has not been found
// to have let go of.
void Mouse::OnEventsPumped()
{
    if (windowFocused_ || (stream_ & ~releasedUnseen_) == 0)
        return;
    const platform::window::ButtonStates states = platform::window::QueryButtonStates();
    releasedUnseen_ |= stream_ & ~states.actual;
}

void Mouse::OnInput(const Event& event)
{
    if (event.type != EventType::MouseButtonDown && event.type != EventType::MouseButtonUp)
        return;
    if (event.button < 0 || event.button >= kButtons)
        return;
    const auto button = static_cast<uint8_t>(event.button);
    const uint32_t bit = 1u << button;
    bool down = event.type == EventType::MouseButtonDown;
    changedSinceAcquired_ |= bit;
    if ((heldReported_ & bit) != 0) {
        // A button reported held goes: the hand let go of it unseen when
        // the stream brings a press of it.
        heldReported_ &= ~bit;
        if (down)
            Queue(buffer_, bufferSize_, overflow_, ButtonRecord{button, false, event.x, event.y, false, event.micros});
    }
    if ((outOfStep_ & bit) != 0) {
        // The stream is in step again. A release whose press it swallowed
        // was a click all the same: its press is reported first, where it
        // was let go.
        if (!down && (pressReported_ & bit) == 0)
            Queue(buffer_, bufferSize_, overflow_, ButtonRecord{button, true, event.x, event.y, false, event.micros});
        outOfStep_ &= ~bit;
        pressReported_ &= ~bit;
    }
    state_[button] = down ? 0x80 : 0x00;
    Queue(buffer_, bufferSize_, overflow_, ButtonRecord{button, down, event.x, event.y, false, event.micros});
}

void Mouse::ClearState()
{
    buffer_.clear();
    state_.fill(0);
    heldReported_ = 0;
    settleHeld_ = false;
}

void Mouse::QueueAtPointer(uint8_t button, bool down, bool held)
{
    int x = -1;
    int y = -1;
    if (!platform::window::LastPointerPosition(windowId_, x, y))
        x = y = -1;
    state_[button] = down ? 0x80 : 0x00;
    Queue(buffer_, bufferSize_, overflow_, ButtonRecord{button, down, x, y, held});
}

// Back in front, the buttons start as the hand has them: one the stream
// holds though the hand let go of it (while the window was away, or now,
// with no release of it on its way in the stream) is out of step and
// watched until it is in step. Which buttons the hand holds since before is
// settled at the first read, once the events that came with the focus (a
// press the window manager passed on) have been taken in.
void Mouse::OnAcquired()
{
    const platform::window::ButtonStates states = platform::window::QueryButtonStates();
    const uint32_t all = (1u << kButtons) - 1u;
    outOfStep_ = ((stream_ & states.reported & ~states.actual) | (stream_ & releasedUnseen_)) & all;
    releasedUnseen_ = 0;
    pressReported_ = 0;
    heldReported_ = 0;
    changedSinceAcquired_ = 0;
    settleHeld_ = true;
}

void Mouse::SettleHeldButtons()
{
    settleHeld_ = false;
    const platform::window::ButtonStates states = platform::window::QueryButtonStates();
    for (uint8_t button = 0; button < kButtons; ++button) {
        const uint32_t bit = 1u << button;
        if ((states.actual & bit) == 0 || state_[button] != 0 || ((changedSinceAcquired_ | outOfStep_) & bit) != 0)
            continue;
        heldReported_ |= bit;
        QueueAtPointer(button, true, true);
    }
}

void Mouse::WatchButtons()
{
    if ((outOfStep_ == 0 && heldReported_ == 0) || !acquired_)
        return;
    const platform::window::ButtonStates states = platform::window::QueryButtonStates();
    for (uint8_t button = 0; button < kButtons; ++button) {
        const uint32_t bit = 1u << button;
        const bool handDown = (states.actual & bit) != 0;
        if ((heldReported_ & bit) != 0) {
            if (handDown)
                continue;
            if ((stream_ & bit) == 0) {
                // Pressed and let go where the stream never saw it.
                heldReported_ &= ~bit;
                QueueAtPointer(button, false, false);
            } else if ((states.reported & bit) != 0) {
                // Let go unseen: the stream still holds it down and takes
                // its next press for none.
                heldReported_ &= ~bit;
                outOfStep_ |= bit;
                pressReported_ &= ~bit;
                QueueAtPointer(button, false, false);
            }
            // Else its release is on its way in the stream.
            continue;
        }
        if ((outOfStep_ & bit) == 0)
            continue;
        if ((pressReported_ & bit) == 0 && handDown) {
            pressReported_ |= bit;
            QueueAtPointer(button, true, false);
        } else if ((pressReported_ & bit) != 0 && !handDown && (states.reported & bit) != 0) {
            // Let go where the stream did not see it either (outside the
            // window): that press ends here, and the button is watched for
            // its next press as before. A release the stream has seen comes
            // as its own event.
            pressReported_ &= ~bit;
            QueueAtPointer(button, false, false);
        }
    }
}

ReadResult Mouse::Read(ButtonRecord* out, std::size_t capacity, std::size_t& taken)
{
    if (settleHeld_ && acquired_)
        SettleHeldButtons();
    WatchButtons();
    return Take(buffer_, acquired_, overflow_, out, capacity, taken);
}

bool Mouse::ReadState(std::array<uint8_t, kButtons>& buttons) const
{
    if (!acquired_)
        return false;
    buttons = state_;
    return true;
}

bool ButtonsSwapped()
{
    return false;
}

void SetBufferLimit(std::size_t limit)
{
    gBufferLimit = limit;
}

} // namespace platform::input
