#pragma once
// Which window holds the desktop's input focus, as far as the system can
// tell. A window that lost the focus needs to know whether another window
// took it or the focus went to nothing (a desktop switch, a closing window,
// a locked screen).
namespace platform::window {

class NativeWindow;

enum class Foreground {
    ThisWindow,  // the window asked about
    OtherWindow, // another window, of this process or another
    Nothing,     // no window has the focus
    Unknown,     // the system does not say
};

// The holder of the focus relative to `window`. Under X11 the display server
// is asked. Elsewhere only this process's windows are known: the answer is
// ThisWindow or OtherWindow when one of them has the keyboard focus, else
// Unknown.
Foreground QueryForeground(const NativeWindow& window);

} // namespace platform::window
