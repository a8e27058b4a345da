#pragma once
// What the window does with each event of the system: a pure mapping from an
// event and the window's situation to the actions to take, so the rules can
// be checked without a display.
#include "platform/window/Events.h"

#include <cstdint>

namespace VelkorEngine {

struct WindowSituation {
    bool child = false;             // hosted in another window
    bool fullScreenSetting = false; // v_fullscreen
    bool closing = false;           // shut-down has begun
    int32_t clientWidth = 0;        // the size the window keeps
    int32_t clientHeight = 0;
};

enum WindowActionFlag : uint32_t {
    ActionNone = 0,
    ActionSetMinimised = 1u << 0,
    ActionClearMinimised = 1u << 1,
    ActionSwitchToFullScreen = 1u << 2, // v_fullscreen on, save, fire v_window_change_mode
    ActionUndoMaximise = 1u << 3,       // the window itself is never maximised
    ActionResetInput = 1u << 4,         // every held key is dropped
    ActionExit = 1u << 5,               // the line "exit" is executed
    ActionSnapBack = 1u << 6,           // the window goes back to its own size
    ActionKeyDown = 1u << 7,            // keyEvent, lastKey = the virtual-key code
    ActionCharacter = 1u << 8,          // charEvent, lastChar = the typed character
    ActionBringToFront = 1u << 9,       // restore and raise (another copy asked)
    ActionSuspend = 1u << 10,
    ActionResume = 1u << 11,
};

uint32_t MapWindowEvent(const platform::window::Event& event, const WindowSituation& situation);

} // namespace VelkorEngine
