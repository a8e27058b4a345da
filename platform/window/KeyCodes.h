#pragma once
// Key identities. SDL reports physical keys as its scancodes; the program
// names them by PC scan code (the codes of the key-name table, 0x80 set for
// the extended keys) and by virtual-key code (the numbers key-down handlers
// compare against: 8 Backspace, 13 Enter, 27 Escape, 33/34 page keys,
// 37..40 arrows, 'A'..'Z', '0'..'9', 0x70.. F1..).
#include <cstdint>

namespace platform::window {

// 0 when the key has no code.
uint8_t KeyCodeFromScancode(int sdlScancode);
uint16_t VirtualKeyFromScancode(int sdlScancode);
// The SDL scancode of a PC scan code (0 = unknown); used for synthetic keys.
int ScancodeFromKeyCode(uint8_t keyCode);
// The virtual-key code of a device mouse button (0..4), 0 for others.
uint16_t VirtualKeyFromButton(int button);

// Virtual-key codes used by the engine.
namespace vk {
constexpr uint16_t LButton = 0x01, RButton = 0x02, MButton = 0x04, XButton1 = 0x05, XButton2 = 0x06;
constexpr uint16_t Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Control = 0x11, Menu = 0x12;
constexpr uint16_t Pause = 0x13, Capital = 0x14, Escape = 0x1B, Space = 0x20, Prior = 0x21, Next = 0x22;
constexpr uint16_t End = 0x23, Home = 0x24, Left = 0x25, Up = 0x26, Right = 0x27, Down = 0x28;
constexpr uint16_t Snapshot = 0x2C, Insert = 0x2D, Delete = 0x2E, F1 = 0x70, F4 = 0x73, F10 = 0x79, F12 = 0x7B;
} // namespace vk

} // namespace platform::window
