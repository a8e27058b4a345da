#include "engine/window/WindowEvents.h"

#include "platform/window/KeyCodes.h"

namespace VelkorEngine {

using platform::window::EventType;
namespace vk = platform::window::vk;

uint32_t MapWindowEvent(const platform::window::Event& event, const WindowSituation& situation)
{
    switch (event.type) {
    case EventType::RestoreRequest:
        return ActionBringToFront;
    case EventType::Minimised:
        return situation.child ? ActionNone : ActionSetMinimised;
    case EventType::Restored:
        return ActionClearMinimised;
    case EventType::Maximised:
        // Maximising never maximises: a windowed top-level window switches
        // to full screen instead (once; in full screen it is ignored).
        if (situation.child)
            return ActionUndoMaximise;
        if (situation.fullScreenSetting)
            return ActionClearMinimised;
        return ActionClearMinimised | ActionUndoMaximise | ActionSwitchToFullScreen;
    case EventType::FocusLost:
        return situation.closing ? ActionNone : ActionResetInput;
    case EventType::Close:
    case EventType::Quit:
        return ActionExit;
    case EventType::Resized:
        // The window cannot be resized by the user: any other size snaps back.
        if (situation.child || situation.fullScreenSetting)
            return ActionNone;
        return event.x != situation.clientWidth || event.y != situation.clientHeight ? ActionSnapBack : ActionNone;
    case EventType::KeyDown:
        // System keys (with Alt held, Alt itself, F10) never reach the key
        // channel; Alt+F4 closes through the exit command.
        if (event.altHeld || event.virtualKey == vk::Menu || event.virtualKey == vk::F10) {
            if (event.altHeld && event.virtualKey == vk::F4)
                return ActionExit;
            return ActionNone;
        }
        return event.virtualKey != 0 ? ActionKeyDown : ActionNone;
    case EventType::Text:
        return event.altHeld || event.text.empty() ? ActionNone : ActionCharacter;
    case EventType::Suspend:
        return ActionSuspend;
    case EventType::Resume:
        return ActionResume;
    default:
        return ActionNone;
    }
}

} // namespace VelkorEngine
