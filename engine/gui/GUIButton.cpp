#include "engine/gui/GUIButton.h"

#include "engine/animation/AnimationControl.h"
#include "engine/core/ClickReceivers.h"
#include "engine/gui/GUISoundManager.h"
#include "engine/input/Controls.h"
#include "engine/models/Model.h"
#include "engine/shaders/Shader.h"

namespace VelkorEngine {

AnimationControl* GetStateAnimation(const Model* model)
{
    if (model == nullptr)
        return nullptr;
    const Shader* shader = model->GetShader();
    if (shader != nullptr && !shader->layers.empty() && !shader->layerStates.empty()) {
        AnimationControl* control = shader->layerStates[0]->animation.get();
        if (control != nullptr && control->frameCount >= 2)
            return control;
    }
    AnimationControl* own = model->GetAnimationControl();
    if (own != nullptr && own->frameCount >= 2)
        return own;
    return nullptr;
}

void ShowStateFrame(AnimationControl* control, int32_t frame)
{
    if (control == nullptr)
        return;
    const uint32_t shown = frame >= 0 && uint32_t(frame) < control->frameCount ? uint32_t(frame) : 0u;
    // The frame is held: the control stands still at the state's frame. It
    // must not loop either: the shader's update derives the frame from the
    // position again, and a looping range wraps its last frame back to the
    // first (a button's last frame is its disabled picture).
    control->playing = false;
    control->looping = false;
    control->speed = 0.0f;
    control->currentRange = AnimationControl::FullRange;
    control->position = float(shown);
    control->frameA = shown;
    control->frameB = shown;
    control->blend = 0.0f;
}

void ShowStateFrame(Shader* shader, int32_t frame)
{
    if (shader == nullptr || shader->layerStates.empty())
        return;
    ShowStateFrame(shader->layerStates[0]->animation.get(), frame);
    shader->ShowLayerFrame(0);
}

void ShowStateFrame(const Model* model, int32_t frame)
{
    AnimationControl* control = GetStateAnimation(model);
    if (control == nullptr)
        return;
    Shader* shader = model->GetShader();
    if (shader != nullptr && !shader->layerStates.empty() && shader->layerStates[0]->animation.get() == control) {
        ShowStateFrame(shader, frame);
        return;
    }
    // The model's own animation: the model takes its frame as it is drawn.
    ShowStateFrame(control, frame);
}

GUIButton::GUIButton(const Model* sourceModel, Vector2 buttonSize, GUISoundManager* sounds, Camera* buttonCamera,
                     Vector2 buttonPosition, const ShaderDescriptor* descriptor)
    : GUIWindow(buttonCamera, nullptr, buttonPosition, buttonSize, sourceModel, descriptor), soundManager(sounds)
{
}

GUIButton::~GUIButton() = default;

bool GUIButton::ProcessMouse(Vector2 cursorPoint, bool buttonDown, bool buttonPressed)
{
    clicked = false;
    settlePending = false;
    if (!GUIWindow::ProcessMouse(cursorPoint, buttonDown, buttonPressed) || !effectiveEnabled)
        return false;
    if (hoverSource != nullptr && !(model != nullptr && model->clipRegion != nullptr))
        hover = hoverSource->hover;
    if (settledByOwner) {
        // The hit test's hover stays as it is until Settle: the owner learns
        // from it whether the button is under the pointer at all.
        settlePending = true;
        pendingDown = buttonDown;
        pendingPressed = buttonPressed;
        return true;
    }
    React(buttonDown, buttonPressed);
    return true;
}

bool GUIButton::Settle(bool counts)
{
    if (!settlePending)
        return false;
    settlePending = false;
    // The source has had its own hit test of this pass by now.
    if (hoverSource != nullptr && !(model != nullptr && model->clipRegion != nullptr))
        hover = hoverSource->hover;
    hover = hover && counts;
    React(pendingDown, pendingPressed);
    return true;
}

void GUIButton::React(bool buttonDown, bool buttonPressed)
{
    // A press the window lost the focus in was let go where the window could
    // not see it: the button lets go of it without a click, before it may
    // take the next press.
    if (pressed && Controls::instance != nullptr && Controls::instance->IsPrimaryPressCutOff())
        pressed = false;
    if (hover && buttonPressed && !pressed) {
        pressed = true;
        if (soundManager != nullptr)
            soundManager->Play(clickSound);
    }
    if (pressed) {
        if (buttonDown) {
            state = hover ? Pressed : Normal;
        } else {
            clicked = hover;
            pressed = false;
            if (clicked)
                ClickReceivers::Note(static_cast<const GUIWindow*>(this), clickName);
        }
    }
    if (!pressed) {
        state = hover ? Hover : Normal;
        if (hover && !previousHover && soundManager != nullptr)
            soundManager->Play(selectSound);
    }
    previousHover = hover;
}

void GUIButton::UpdateVisible()
{
    const bool before = effectiveVisible;
    GUIWindow::UpdateVisible();
    if (before != effectiveVisible)
        state = Normal;
}

void GUIButton::UpdateEnabled()
{
    const bool before = effectiveEnabled;
    GUIWindow::UpdateEnabled();
    if (before != effectiveEnabled)
        state = Normal;
}

int32_t GUIButton::GetState() const
{
    if (!effectiveEnabled)
        return 3;
    if (state == Pressed)
        return 2;
    if (state == Hover)
        return 1;
    return 0;
}

bool GUIButton::Refresh()
{
    if (!UpdateModel())
        return false;
    ShowStateFrame(model, GetState());
    return true;
}

GUICheckBox::GUICheckBox(const Model* sourceModel, Vector2 boxSize, GUISoundManager* sounds, Camera* boxCamera,
                         Vector2 boxPosition, const ShaderDescriptor* descriptor)
    : GUIButton(sourceModel, boxSize, sounds, boxCamera, boxPosition, descriptor)
{
    selectSound = "gui_default_check_box_select";
    clickSound = "gui_default_check_box_click";
}

GUICheckBox::~GUICheckBox() = default;

bool GUICheckBox::ProcessMouse(Vector2 cursorPoint, bool buttonDown, bool buttonPressed)
{
    const bool result = GUIButton::ProcessMouse(cursorPoint, buttonDown, buttonPressed);
    if (result && clicked)
        checked = !checked;
    return result;
}

bool GUICheckBox::Settle(bool counts)
{
    const bool acted = GUIButton::Settle(counts);
    if (acted && clicked)
        checked = !checked;
    return acted;
}

int32_t GUICheckBox::GetState() const
{
    if (!effectiveEnabled)
        return checked ? 7 : 6;
    int32_t base = 0;
    if (state == Pressed)
        base = 2;
    else if (state == Hover)
        base = 1;
    return checked ? base + 3 : base;
}

} // namespace VelkorEngine
