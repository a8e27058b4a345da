/*
 * Keeps an index among a fixed number of positions and shows it as a thumb on a track.
 * ProcessMouse turns a thumb drag or a held step button into a new index, and Refresh later turns
 * the index back into the thumb's position, so the thumb snaps to positions while dragged. The
 * inverted flag is applied in both directions and the two must agree.
 */
#include "engine/gui/GUISlider.h"

#include "engine/animation/AnimationControl.h"
#include "engine/core/FrameTime.h"
#include "engine/core/Math.h"
#include "engine/gui/GUIButton.h"
#include "engine/models/Model.h"
#include "engine/shaders/Shader.h"

#include <algorithm>
#include <cmath>

namespace VelkorEngine {

GUISlider::GUISlider(const ShaderDescriptor* descriptor, const Model* sourceModel, Vector2 sliderSize,
                     GUISoundManager* sounds, Camera* sliderCamera, Vector2 sliderPosition)
    : GUIWindow(sliderCamera, nullptr, sliderPosition, sliderSize, sourceModel, descriptor), soundManager(sounds)
{
}

GUISlider::~GUISlider() = default;

// Replaces the button's own select and click sounds; a null button just removes the thumb.
void GUISlider::SetThumb(GUIButton* button)
{
    thumb = button;
    if (thumb != nullptr) {
        thumb->selectSound = "gui_default_slider_toddler_select";
        thumb->clickSound = "gui_default_slider_toddler_click";
    }
}

// Unlike the stepping in ProcessMouse, this doesn't ask for hover, so a part still counts while
// pressed with the pointer off it.
bool GUISlider::IsAnyPartPressed() const
{
    return (thumb != nullptr && thumb->pressed) || (increaseButton != nullptr && increaseButton->pressed) ||
           (decreaseButton != nullptr && decreaseButton->pressed);
}

void GUISlider::SetIncreaseButtonDefaultSounds()
{
    if (increaseButton != nullptr) {
        increaseButton->selectSound = "gui_default_scroll_navigation_select";
        increaseButton->clickSound = "gui_default_scroll_navigation_click";
    }
}

void GUISlider::SetDecreaseButtonDefaultSounds()
{
    if (decreaseButton != nullptr) {
        decreaseButton->selectSound = "gui_default_scroll_navigation_select";
        decreaseButton->clickSound = "gui_default_scroll_navigation_click";
    }
}

// A count of 0 becomes 1, which keeps positionCount - 1 from wrapping. An index past the new end
// is pulled in: index 9 with a count of 5 becomes 4.
void GUISlider::SetPositionCount(uint32_t count)
{
    positionCount = std::max<uint32_t>(count, 1);
    index = std::min(index, positionCount - 1);
}

bool GUISlider::ProcessMouse(Vector2 cursorPoint, bool buttonDown, bool buttonPressed)
{
    if (!GUIWindow::ProcessMouse(cursorPoint, buttonDown, buttonPressed)) {
        repeatTimer = 0.0f;
        return false;
    }
    // The thumb gets the pointer before the enabled test, so it sees the pass even on a disabled
    // slider. The step buttons are not passed the pointer here; their flags are just read below.
    if (thumb != nullptr && (!thumb->ProcessMouse(cursorPoint, buttonDown, buttonPressed) || !effectiveEnabled)) {
        repeatTimer = 0.0f;
        return false;
    }
    if (thumb == nullptr && !effectiveEnabled) {
        repeatTimer = 0.0f;
        return false;
    }
    state = hover ? 1 : 0;
    const uint32_t last = positionCount > 0 ? positionCount - 1 : 0;

    if (thumb != nullptr && thumb->pressed) {
        const Vector2 a = GetWindowAbsolutePosition(this);
        // The track ends are corner positions of the thumb; half its size makes them centre
        // positions, so the pointer drags the thumb by its middle.
        const Vector2 half{thumb->size.x * 0.5f, thumb->size.y * 0.5f};
        const Vector2 s{trackStart.x + half.x, trackStart.y + half.y};
        const Vector2 e{trackEnd.x + half.x, trackEnd.y + half.y};
        float f;
        if (e.x - s.x > e.y - s.y)
            f = (cursor.x - a.x - s.x) / MaxFloat(e.x - s.x, 1.0f);
        else
            f = (cursor.y - a.y - s.y) / MaxFloat(e.y - s.y, 1.0f);
        f = Clamp01(f);
        if (inverted)
            f = 1.0f - f;
        // Adding 0.5 rounds to the nearest position. On a track from 0 to 200 with a thumb 20 wide
        // and 11 positions, a pointer 58 into the slider gives f = 48 / 200 = 0.24, then 2.9, so
        // index 2.
        const float scaled = float(last) * f + 0.5f;
        index = std::min(uint32_t(scaled), last);
    }

    bool up = increaseButton != nullptr && increaseButton->pressed && increaseButton->hover;
    bool down = decreaseButton != nullptr && decreaseButton->pressed && decreaseButton->hover;
    if (inverted)
        std::swap(up, down);
    if (!up && !down) {
        repeatTimer = 0.0f;
        return true;
    }
    // The timer starts at 0, so the first pass with a button held steps at once and leaves the
    // timer about one interval below zero; the next step waits for that time to pass. A frame
    // longer than the interval makes several steps.
    repeatTimer += CurrentFrameTime();
    while (repeatTimer > 0.0001f) {
        repeatTimer -= RepeatInterval;
        // Signed arithmetic: stepping down from a small index stops at 0
        // instead of wrapping around to the last position.
        const int64_t current = int64_t(index);
        if (up)
            index = uint32_t(std::min<int64_t>(current + int64_t(step), int64_t(last)));
        else if (down)
            index = uint32_t(std::min<int64_t>(std::max<int64_t>(current - int64_t(step), 0), int64_t(last)));
    }
    return true;
}

// A slider that comes back into view starts in the normal state, not with a hover left from before
// it was hidden.
void GUISlider::UpdateVisible()
{
    const bool before = effectiveVisible;
    GUIWindow::UpdateVisible();
    if (effectiveVisible && !before)
        state = 0;
}

void GUISlider::UpdateEnabled()
{
    const bool before = effectiveEnabled;
    GUIWindow::UpdateEnabled();
    if (before != effectiveEnabled)
        state = 0;
}

Vector2 GUISlider::GetThumbPosition() const
{
    // A single-position slider keeps its thumb at the track start.
    float t = positionCount > 1 ? float(index) / float(positionCount - 1) : 0.0f;
    if (inverted && positionCount > 1)
        t = 1.0f - t;
    // With 5 positions on a track from 0 to 200, index 1 gives t = 0.25 and x = 50; inverted, t =
    // 0.75 and x = 150.
    return Vector2{trackStart.x * (1.0f - t) + trackEnd.x * t, trackStart.y * (1.0f - t) + trackEnd.y * t};
}

bool GUISlider::Refresh()
{
    if (!UpdateModel())
        return false;
    if (thumb != nullptr) {
        // The position is set before the thumb refreshes, so the new index shows in the same pass.
        thumb->SetPosition(GetThumbPosition());
        thumb->Refresh();
    }
    if (increaseButton != nullptr)
        increaseButton->Refresh();
    if (decreaseButton != nullptr)
        decreaseButton->Refresh();
    if (model != nullptr)
        ShowStateFrame(model->GetShader(), effectiveEnabled ? state : 2);
    return true;
}

} // namespace VelkorEngine
