/*
 * Feeds hand-made key and focus events to the keyboard and mouse devices and checks what the
 * devices kept of them. Events go through the platform's dispatcher, so the tests need no window
 * and no hardware. A keyboard gives its input in two ways, as a buffered list of transitions and
 * as a table of current states, and the tests compare the two. They acquire a device before
 * reading it, and focus decides whether that succeeds.
 */
#include "platform/input/Devices.h"

#include <gtest/gtest.h>

namespace pw = platform::window;
namespace pi = platform::input;

namespace {

// Fills in the device key code alone; the virtual key and the text stay at their defaults.
void Key(uint8_t code, bool down, bool repeat = false)
{
    pw::Event event;
    event.type = down ? pw::EventType::KeyDown : pw::EventType::KeyUp;
    event.keyCode = code;
    event.repeat = repeat;
    pw::DispatchEvent(event);
}

void Focus(bool gained)
{
    pw::Event event;
    event.type = gained ? pw::EventType::FocusGained : pw::EventType::FocusLost;
    pw::DispatchEvent(event);
}

} // namespace

TEST(InputDevices, BufferedReadsTakeAtMostTheCapacityInOrder)
{
    pi::Keyboard keyboard(0);
    ASSERT_TRUE(keyboard.SetBufferSize(8));
    ASSERT_EQ(keyboard.Acquire(), pi::AcquireResult::Ok);
    Key(0x1E, true);
    Key(0x1E, true, true); // auto-repeat is not a transition
    Key(0x1E, false);
    Key(0x30, true);
    // Two slots for three stored transitions: the first read takes 0x1E down and up, the second
    // takes 0x30 and sets taken to 1.
    pi::KeyRecord records[2];
    std::size_t taken = 0;
    ASSERT_EQ(keyboard.Read(records, 2, taken), pi::ReadResult::Ok);
    ASSERT_EQ(taken, 2u);
    EXPECT_TRUE(records[0].code == 0x1E && records[0].down);
    EXPECT_TRUE(records[1].code == 0x1E && !records[1].down);
    ASSERT_EQ(keyboard.Read(records, 2, taken), pi::ReadResult::Ok);
    ASSERT_EQ(taken, 1u);
    EXPECT_EQ(records[0].code, 0x30);
}

TEST(InputDevices, OverflowIsReportedAndTheStateStaysRight)
{
    pi::Keyboard keyboard(0);
    ASSERT_TRUE(keyboard.SetBufferSize(8));
    keyboard.Acquire();
    // Five presses with their releases make 10 transitions and 0x11 adds an eleventh, against a
    // buffer of 8.
    for (int i = 0; i < 5; ++i) {
        Key(0x10, true);
        Key(0x10, false);
    }
    Key(0x11, true);
    pi::KeyRecord records[8];
    std::size_t taken = 0;
    EXPECT_EQ(keyboard.Read(records, 8, taken), pi::ReadResult::Overflow);
    std::array<uint8_t, 256> state{};
    ASSERT_TRUE(keyboard.ReadState(state));
    EXPECT_EQ(state[0x10], 0);
    // This press came after the buffer had filled, so the state table must be kept up apart from
    // the buffer.
    EXPECT_EQ(state[0x11], 0x80);
    // After the overflow the buffer starts afresh.
    EXPECT_EQ(keyboard.Read(records, 8, taken), pi::ReadResult::Ok);
    EXPECT_EQ(taken, 0u);
}

TEST(InputDevices, FocusLossTakesTheDevicesAway)
{
    pi::Keyboard keyboard(0);
    pi::Mouse mouse(0);
    keyboard.SetBufferSize(8);
    keyboard.Acquire();
    mouse.Acquire();
    Key(0x1E, true);
    Focus(false);
    pi::KeyRecord records[8];
    std::size_t taken = 0;
    EXPECT_EQ(keyboard.Read(records, 8, taken), pi::ReadResult::NotAcquired);
    std::array<uint8_t, 256> state{};
    EXPECT_FALSE(keyboard.ReadState(state));
    EXPECT_EQ(keyboard.Acquire(), pi::AcquireResult::OtherHasPriority);
    EXPECT_EQ(mouse.Acquire(), pi::AcquireResult::OtherHasPriority);
    // The devices do not have to be made anew: acquiring the same keyboard works once focus is
    // back.
    Focus(true);
    EXPECT_EQ(keyboard.Acquire(), pi::AcquireResult::Ok);
    ASSERT_TRUE(keyboard.ReadState(state));
    EXPECT_EQ(state[0x1E], 0); // the key held before the loss reads up
}

TEST(InputDevices, BufferLimitRefusesLargerBuffers)
{
    pi::Mouse mouse(0);
    // The limit is not tied to one device, so it is raised again below; left at 4 it would also
    // bind devices made later in the run.
    pi::SetBufferLimit(4);
    EXPECT_FALSE(mouse.SetBufferSize(16));
    EXPECT_EQ(mouse.BufferSize(), 0u);
    pi::SetBufferLimit(1024);
    EXPECT_TRUE(mouse.SetBufferSize(16));
}
