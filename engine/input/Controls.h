#pragma once
// The input service: every key and mouse button by upper-case name, with two
// questions per name: is it down now, and did it go down in this frame. It
// also keeps the system pointer shown or hidden, turns Alt+Enter into a
// full-screen toggle request, and can block all input until every key has
// been released.
#include "engine/core/GlobalPointerHolder.h"
#include "engine/window/Window.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace VelkorEngine {

class Controls : public GlobalPointerHolder<Controls>, public WindowInputLink {
public:
    static constexpr int KeyNameCount = 111;
    static constexpr int MouseButtonCount = 11;
    // Every key name, in table order.
    static const std::vector<std::string>& KeyNames();

    Controls();
    virtual ~Controls();
    Controls(const Controls&) = delete;
    Controls& operator=(const Controls&) = delete;

    // The per-frame step; a back end calls it after its own device poll.
    virtual void Update();
    // Clears every pressed flag and the window's key channels.
    virtual void EndFrame();

    bool IsDown(const std::string& name) const;
    bool IsPressed(const std::string& name) const;
    bool AnyDown() const;
    bool AnyPressed() const;
    // Every held and pressed flag is cleared.
    void Reset();
    // The primary button's press in progress does nothing more: from now
    // until the button is released it reads as neither down nor pressed.
    // Nothing happens while the button is up.
    void EndPrimaryPress();
    bool IsPrimaryPressEnded() const { return primaryEnded; }
    // An ended press is over once its button is up. The per-frame step does
    // it, and so does the GUI's input pass before it reads the button.
    void SettleEndedPress();

    // Where the primary button's transition of this frame happened, in
    // client pixels: its press, else its release. False when the frame has
    // none: the pointer's latest position stands then.
    bool PrimaryInputPoint(float& x, float& y) const;
    // When this frame's press of the primary button was made, on the
    // monotonic clock (a slow frame takes presses made well before it); 0
    // when the frame has none or its time is unknown.
    uint64_t PrimaryPressMicros() const { return framePress.valid ? framePress.micros : 0; }
    // Back ends report where (and, when known, when) the primary button went
    // down and up.
    void NotePrimaryPress(float x, float y, uint64_t micros = 0);
    void NotePrimaryRelease(float x, float y);

    // Whether the primary button's last press was cut off: the window lost
    // the focus while it was in progress, so where the hand let go of it was
    // never seen. From that focus loss to the end of the frame of the
    // button's next press. A widget that acts on the release of a press it
    // took takes such a press back instead: it completes no click.
    bool IsPrimaryPressCutOff() const { return primaryCutOff; }

    // WindowInputLink: the window lost the focus. Everything is released,
    // and a primary press in progress is cut off.
    void ResetKeys() override;
    void ShowSystemCursor() override;

    bool buttonsSwapped = false;
    bool systemCursorVisible = true;
    std::map<std::string, bool> held;
    std::map<std::string, bool> pressed;
    std::vector<std::string> mouseButtonNames;
    bool inputBlocked = false;
    float blockTime = 0.0f;

private:
    // The primary button as the device left it, ended or not.
    bool PrimaryHeldOrPressed() const;
    // Whether `key` (upper case) is the button of a press that has ended.
    bool Ended(const std::string& key) const { return primaryEnded && key == "MOUSE1"; }

    // A press of the primary button ("MOUSE1", whichever physical button it
    // is) has ended and its button is not yet up.
    bool primaryEnded = false;
    bool primaryCutOff = false;

    struct ClientPoint {
        bool valid = false;
        float x = 0.0f;
        float y = 0.0f;
        uint64_t micros = 0;
    };
    // This frame's primary press and release (a back end reports at most
    // one of each a frame).
    ClientPoint framePress;
    ClientPoint frameRelease;
};

} // namespace VelkorEngine
