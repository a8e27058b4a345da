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

    GUISoundManager* soundManager = nullptr;
    GUIWindow* hoverSource = nullptr;
    int32_t state = Normal;
    bool pressed = false;
    bool previousHover = true;
    bool clicked = false;
    std::string selectSound = "gui_default_button_select";
    std::string clickSound = "gui_default_button_click";
};

class GUICheckBox : public GUIButton {
public:
    GUICheckBox(const Model* sourceModel, Vector2 size, GUISoundManager* soundManager, Camera* camera,
                Vector2 position, const ShaderDescriptor* descriptor);
    ~GUICheckBox() override;

    bool ProcessMouse(Vector2 cursorPoint, bool buttonDown, bool buttonPressed) override;
    // 0..2 unchecked, 3..5 checked, 6 and 7 disabled.
    int32_t GetState() const override;

    bool checked = false;
};

// The animation control that shows a window's state frame: the first texture
// animation of the model's shader with at least two frames, else the model's
// own animation with at least two frames, else null.
AnimationControl* GetStateAnimation(const Model* model);
// Shows `frame` on the control (frame 0 when it is not below the count).
void ShowStateFrame(AnimationControl* control, int32_t frame);

} // namespace VelkorEngine
