#pragma once
// Push buttons and check boxes. Their look is a frame of the animation of
// their texture (or model), chosen by the displayed state number in the
// refresh pass; they play named GUI sounds when the pointer comes over them
// and when they are pressed, and report a completed click for one input pass.
#include "engine/gui/GUIWindow.h"

#include <cstdint>
#include <string>

namespace VelkorEngine {

class AnimationControl;
class GUISoundManager;
class Shader;

class GUIButton : public GUIWindow {
public:
    enum State : int32_t {
        Normal = 0,
        Hover = 1,
        Pressed = 2
    };

    GUIButton(const Model* sourceModel, Vector2 size, GUISoundManager* soundManager, Camera* camera,
              Vector2 position, const ShaderDescriptor* descriptor);
    ~GUIButton() override;

    bool ProcessMouse(Vector2 cursorPoint, bool buttonDown, bool buttonPressed) override;
    void UpdateVisible() override;
    void UpdateEnabled() override;
    // Displayed state: 3 disabled, 2 pressed, 1 hover, 0 otherwise.
    virtual int32_t GetState() const;

    // UpdateModel and the state frame (the refresh pass of one button).
    bool Refresh();
    // The rest of the input pass for a button settled by its owner: the
    // hover of the hit test (or of the hover source) counts only when
    // `counts`; then the press, the click, the state and the sounds follow as
    // in ProcessMouse. Does nothing unless this frame's input pass found the
    // button taking part, and only once a pass; returns whether it acted.
    virtual bool Settle(bool counts);

    GUISoundManager* soundManager = nullptr;
    GUIWindow* hoverSource = nullptr;
    int32_t state = Normal;
    bool pressed = false;
    bool previousHover = true;
    bool clicked = false;
    std::string selectSound = "gui_default_button_select";
    std::string clickSound = "gui_default_button_click";
    // What the button's click is noted as in the record of click receivers
    // (a scene names its button layers by their paths).
    std::string clickName = "button";
    // Set by an owner that decides where the pointer counts as over the
    // button (a scene's button that lights, sounds and takes presses only
    // where nothing is drawn over it): the input pass then only hit-tests the
    // button and keeps the mouse button's flags for Settle, which the owner
    // calls later in the frame, once it knows what lies in front.
    bool settledByOwner = false;

private:
    // Steps of ProcessMouse after the hover is known.
    void React(bool buttonDown, bool buttonPressed);

    bool settlePending = false;
    bool pendingDown = false;
    bool pendingPressed = false;
};

class GUICheckBox : public GUIButton {
public:
    GUICheckBox(const Model* sourceModel, Vector2 size, GUISoundManager* soundManager, Camera* camera,
                Vector2 position, const ShaderDescriptor* descriptor);
    ~GUICheckBox() override;

    bool ProcessMouse(Vector2 cursorPoint, bool buttonDown, bool buttonPressed) override;
    bool Settle(bool counts) override;
    // 0..2 unchecked, 3..5 checked, 6 and 7 disabled.
    int32_t GetState() const override;

    bool checked = false;
};

// The animation control that shows a window's state frame: the first texture
// animation of the model's shader with at least two frames, else the model's
// own animation with at least two frames, else null.
AnimationControl* GetStateAnimation(const Model* model);
// Holds the control at `frame` (frame 0 when it is not below the count).
void ShowStateFrame(AnimationControl* control, int32_t frame);
// Holds the first layer's animation of the shader at `frame` and has the
// shader draw that frame from now on. The shaders pick their frames in the
// engine's update, before the GUI refresh chooses a state's frame: picked
// again here, the picture of a state is drawn in the frame the state is
// taken, a window's first frame included.
void ShowStateFrame(Shader* shader, int32_t frame);
// The state frame of a button-like window: on its state animation
// (GetStateAnimation), in this frame's picture.
void ShowStateFrame(const Model* model, int32_t frame);

} // namespace VelkorEngine
