/*
 * Scrolls a content window larger than the area by moving it to an offset that page buttons and
 * thumb drags change. UpdateContent or SetContentSize leads to UpdateScrollLimits, which chooses
 * the bars to show, sets the offset range of each axis and returns to its start. From then on
 * ProcessMouse drives each pass: UpdateScroll turns button and thumb state into a new offset, the
 * content window is placed there, and UpdateScrollBars puts the thumbs where the offset says. The
 * y axis points up, so vertical offsets run from a negative start (top of the content) up to the
 * end.
 */
#include "engine/gui/GUIScrollArea.h"

#include "engine/clipping/ClipRegion.h"
#include "engine/core/FrameTime.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIManager.h"
#include "engine/input/Controls.h"

#include <algorithm>
#include <cmath>

namespace VelkorEngine {

namespace {

// Without an input service the button counts as up, which also ends a drag in UpdateScroll.
bool MouseHeld()
{
    return Controls::instance != nullptr && Controls::instance->IsDown("MOUSE1");
}

// The flag is set before UpdateEnabled so that the effective state is worked out from the new
// value.
void ShowPart(GUIWindow* part)
{
    if (part == nullptr)
        return;
    part->enabled = true;
    part->UpdateEnabled();
    part->SetAlpha(1.0f);
}

void HidePart(GUIWindow* part)
{
    if (part == nullptr)
        return;
    part->SetAlpha(0.0f);
    part->enabled = false;
    part->UpdateEnabled();
}

// Lengths are compared without sign, so the range may run in either direction. A zero span divides
// to infinity or NaN, and both become 0, which keeps such values out of the offsets and thumb
// positions.
float Ratio(float distance, float span)
{
    const float r = std::fabs(distance) / std::fabs(span);
    return std::isfinite(r) ? r : 0.0f;
}

} // namespace

// Size comes before position here but after it in the base constructor; both are Vector2, so a
// swapped pair would compile unnoticed.
GUIScrollArea::GUIScrollArea(const ShaderDescriptor* descriptor, const Model* sourceModel, Vector2 areaSize,
                             Camera* areaCamera, Vector2 areaPosition)
    : GUIWindow(areaCamera, nullptr, areaPosition, areaSize, sourceModel, descriptor)
{
}

// The region is detached only when the window still uses the area's own one; another region set
// meanwhile stays in place. Content window and scroll bar parts are not deleted here.
GUIScrollArea::~GUIScrollArea()
{
    if (ownClipRegion != nullptr) {
        if (clipRegion == ownClipRegion)
            SetClipRegion(nullptr);
        delete ownClipRegion;
        ownClipRegion = nullptr;
    }
}

// Call this after the content window is set or resized: it takes the window's full size as the
// content size, so there is no extra, and scrolls back to the start.
void GUIScrollArea::UpdateContent()
{
    if (contentWindow != nullptr)
        contentSize = contentWindow->size;
    contentExtra = Vector2{};
    UpdateScrollLimits();
    ClipRegion* old = ownClipRegion;
    ownClipRegion = nullptr;
    // The window lets go of the old region before it is deleted, so clipRegion never points at
    // freed memory.
    SetClipRegion(nullptr);
    delete old;
    CreateClipRegion();
}

// For content that fills less than its window: a window 270 high with a content height of 250
// leaves an extra of 20, which UpdateScrollLimits subtracts from the offsets.
void GUIScrollArea::SetContentSize(float width, float height)
{
    contentSize = Vector2{width, height};
    // The content window is expected first; without it there is no extra.
    contentExtra = contentWindow != nullptr ? Vector2{contentWindow->size.x - width, contentWindow->size.y - height}
                                            : Vector2{};
    UpdateScrollLimits();
}

// Parts start hidden. UpdateScrollLimits has to run afterwards to show them and turn the axis on.
// The bar window is just recorded, without a new parent or layer.
void GUIScrollArea::SetVerticalScrollBar(GUIButton* thumb, GUIButton* lowerButton, GUIButton* upperButton,
                                         GUIWindow* bar)
{
    verticalThumb = thumb;
    verticalLowerButton = lowerButton;
    verticalUpperButton = upperButton;
    verticalBar = bar;
    for (GUIButton* part : {thumb, lowerButton, upperButton}) {
        if (part != nullptr) {
            part->SetParent(this);
            part->SetLayer(BarLayer);
        }
    }
    HideVerticalScrollBar();
}

void GUIScrollArea::SetHorizontalScrollBar(GUIButton* thumb, GUIButton* rightButton, GUIButton* leftButton,
                                           GUIWindow* bar)
{
    horizontalThumb = thumb;
    horizontalRightButton = rightButton;
    horizontalLeftButton = leftButton;
    horizontalBar = bar;
    for (GUIButton* part : {thumb, rightButton, leftButton}) {
        if (part != nullptr) {
            part->SetParent(this);
            part->SetLayer(BarLayer);
        }
    }
    HideHorizontalScrollBar();
}

// The result becomes verticalOn, so false for a missing part is what lets UpdateScroll and
// UpdateScrollBars use the thumb and both buttons without null checks.
bool GUIScrollArea::ShowVerticalScrollBar()
{
    if (verticalThumb == nullptr || verticalLowerButton == nullptr || verticalUpperButton == nullptr) {
        LogErrorW(L"GUIScrollArea: cannot add vertical scroll - no buttons set");
        return false;
    }
    ShowPart(verticalThumb);
    ShowPart(verticalLowerButton);
    ShowPart(verticalUpperButton);
    if (verticalBar != nullptr)
        verticalBar->SetAlpha(1.0f);
    // Local y is 0 at the bottom edge, so the upper button needs the area's height less its own.
    // The thumb is placed later, by UpdateScrollBars.
    verticalUpperButton->SetPosition(
        Vector2{size.x - verticalUpperButton->size.x, size.y - verticalUpperButton->size.y});
    verticalLowerButton->SetPosition(Vector2{size.x - verticalLowerButton->size.x, 0.0f});
    return true;
}

bool GUIScrollArea::ShowHorizontalScrollBar()
{
    if (horizontalThumb == nullptr || horizontalRightButton == nullptr || horizontalLeftButton == nullptr) {
        LogErrorW(L"GUIScrollArea: cannot add horizontal scroll - no buttons set");
        return false;
    }
    ShowPart(horizontalThumb);
    ShowPart(horizontalRightButton);
    ShowPart(horizontalLeftButton);
    if (horizontalBar != nullptr)
        horizontalBar->SetAlpha(1.0f);
    horizontalRightButton->SetPosition(Vector2{size.x - horizontalRightButton->size.x, 0.0f});
    horizontalLeftButton->SetPosition(Vector2{0.0f, 0.0f});
    return true;
}

void GUIScrollArea::HideVerticalScrollBar()
{
    if (verticalThumb == nullptr || verticalLowerButton == nullptr || verticalUpperButton == nullptr)
        return;
    HidePart(verticalThumb);
    HidePart(verticalLowerButton);
    HidePart(verticalUpperButton);
    HidePart(verticalBar);
}

void GUIScrollArea::HideHorizontalScrollBar()
{
    if (horizontalThumb == nullptr || horizontalRightButton == nullptr || horizontalLeftButton == nullptr)
        return;
    HidePart(horizontalThumb);
    HidePart(horizontalRightButton);
    HidePart(horizontalLeftButton);
    HidePart(horizontalBar);
}

// Both bars are hidden first, so an axis whose content now fits loses its bar and keeps a range of
// 0. Any scroll position, glide or drag in progress is dropped.
void GUIScrollArea::UpdateScrollLimits()
{
    HideVerticalScrollBar();
    HideHorizontalScrollBar();
    verticalOn = false;
    horizontalOn = false;
    verticalEnd = verticalStart = horizontalEnd = horizontalStart = 0.0f;
    if (contentSize.x > size.x) {
        horizontalOn = ShowHorizontalScrollBar();
        horizontalEnd = size.x - contentSize.x - contentExtra.x;
        horizontalStart = 0.0f;
    }
    if (contentSize.y > size.y) {
        // With an area 100 high, content 250 high and no extra, the start is -150 (content top at
        // the area's top) and the end is 0 (content bottom at the area's bottom). The range is set
        // even when the bar can't be shown, so the content still starts at its top.
        verticalOn = ShowVerticalScrollBar();
        verticalEnd = -contentExtra.y;
        verticalStart = size.y - contentSize.y - contentExtra.y;
    }
    currentOffset = targetOffset = Vector2{horizontalStart, verticalStart};
    glideRemainder = Vector2{};
    verticalThumbHeld = horizontalThumbHeld = false;
}

// The rectangle is taken from the area's absolute position and size at the time of the call. The
// new region is installed before the old one is deleted.
void GUIScrollArea::CreateClipRegion()
{
    const Vector2 a = GetWindowAbsolutePosition(this);
    ClipRegion* old = ownClipRegion;
    BoundingBox box(Vector3{a.x, a.y, 0.0f}, Vector3{a.x + size.x, a.y + size.y, 0.0f});
    box.Update(false);
    ownClipRegion = new ClipRegion(box);
    SetClipRegion(ownClipRegion);
    delete old;
}

// When the base window refuses the pass nothing scrolls, and a running glide waits. The offset
// must be updated before the content and thumbs are placed, or they would trail it by a pass.
bool GUIScrollArea::ProcessMouse(Vector2 cursorPoint, bool buttonDown, bool buttonPressed)
{
    if (!GUIWindow::ProcessMouse(cursorPoint, buttonDown, buttonPressed))
        return false;
    if (ownClipRegion == nullptr)
        CreateClipRegion();
    UpdateScroll();
    if (contentWindow != nullptr)
        contentWindow->SetPosition(currentOffset);
    UpdateScrollBars();
    return true;
}

// At 600 units a second a frame of 0.001 s is worth 0.6 units: the first frame moves 0 and carries
// 0.6, the second reaches 1.2, moves 1 and carries 0.2.
float GUIScrollArea::GlideAxis(float current, float target, float& remainder, float frameTime)
{
    const float d = target - current;
    if (std::fabs(d) < 0.0001f) {
        remainder = 0.0f;
        return current;
    }
    const float direction = d > 0.0f ? 1.0f : -1.0f;
    const float velocity = std::trunc(direction * GlideSpeed);
    // Whole units per frame; the fraction is carried to the next frame so
    // that very short frames still move the content.
    const float exact = velocity * frameTime + remainder;
    float step = std::trunc(exact);
    remainder = exact - step;
    // The last step is cut to the distance left, so the glide lands exactly on the target, even a
    // fractional one, and doesn't overshoot.
    if (std::fabs(d) <= std::fabs(step)) {
        step = d;
        remainder = 0.0f;
    }
    return current + step;
}

void GUIScrollArea::UpdateScroll()
{
    const Vector2 areaPosition = GetWindowAbsolutePosition(this);
    const Vector2 pointer =
        GUIManager::instance != nullptr ? GUIManager::instance->GetCursorPosition() : cursor;
    // The drag holds the thumb, not the pointer's place over it: a pointer
    // that outruns the thumb in one frame still drags it.
    const bool held = MouseHeld();
    if (!held)
        verticalThumbHeld = horizontalThumbHeld = false;
    if (verticalOn) {
        if (verticalLowerButton->clicked) {
            // Paging adds to the target, not to the current offset, so clicks made during a glide
            // add up. From -150 in an area 100 high, the first click aims at -50 and the second is
            // held at the end, 0.
            targetOffset.y = std::min(targetOffset.y + size.y, verticalEnd);
        } else if (verticalUpperButton->clicked) {
            targetOffset.y = std::max(targetOffset.y - size.y, verticalStart);
        } else if (held && (verticalThumbHeld || verticalThumb->hover)) {
            verticalThumbHeld = true;
            const float t = verticalThumb->size.y;
            // low and high bound the thumb's centre. With buttons of 10 and a thumb of 20 in a
            // height of 100 they are 20 and 80; a pointer at 35 gives r = 0.25, and a range of
            // -150 to 0 gives the offset -37.5.
            const float low = verticalLowerButton->size.y + t * 0.5f;
            const float high = size.y - verticalUpperButton->size.y - t * 0.5f;
            // std::clamp requires ordered bounds, and low exceeds high when the thumb is longer
            // than the space between the buttons.
            const float clamped = std::clamp(pointer.y - areaPosition.y, std::min(low, high), std::max(low, high));
            const float r = Ratio(clamped - low, high - low);
            currentOffset.y = verticalEnd + r * (verticalStart - verticalEnd);
            // The target follows on both axes, so no glide pulls the content away from the thumb.
            // The early return also skips the horizontal controls for this pass.
            targetOffset = currentOffset;
            glideRemainder = Vector2{};
            return;
        }
    }
    if (horizontalOn) {
        if (horizontalRightButton->clicked) {
            // Horizontal offsets run from 0 down to a negative end, so paging right subtracts, the
            // reverse of paging down.
            targetOffset.x = std::max(targetOffset.x - size.x, horizontalEnd);
        } else if (horizontalLeftButton->clicked) {
            targetOffset.x = std::min(targetOffset.x + size.x, horizontalStart);
        } else if (held && (horizontalThumbHeld || horizontalThumb->hover)) {
            horizontalThumbHeld = true;
            const float t = horizontalThumb->size.x;
            const float low = horizontalLeftButton->size.x + t * 0.5f;
            const float high = size.x - horizontalRightButton->size.x - t * 0.5f;
            const float clamped = std::clamp(pointer.x - areaPosition.x, std::min(low, high), std::max(low, high));
            const float r = Ratio(clamped - low, high - low);
            currentOffset.x = horizontalStart + r * (horizontalEnd - horizontalStart);
            targetOffset = currentOffset;
            glideRemainder = Vector2{};
            return;
        }
    }
    const float frameTime = CurrentFrameTime();
    currentOffset.x = GlideAxis(currentOffset.x, targetOffset.x, glideRemainder.x, frameTime);
    currentOffset.y = GlideAxis(currentOffset.y, targetOffset.y, glideRemainder.y, frameTime);
}

// This is the inverse of the drag mapping, with bounds for the thumb's lower edge instead of its
// centre. The offset -37.5 from above gives r = 0.25 and y = 10 + 0.25 * 60 = 25, which puts the
// centre back at 35, under the pointer. Change both together.
void GUIScrollArea::UpdateScrollBars()
{
    if (verticalOn) {
        const float r = Ratio(currentOffset.y - verticalEnd, verticalStart - verticalEnd);
        const float low = verticalLowerButton->size.y;
        const float high = size.y - verticalUpperButton->size.y - verticalThumb->size.y;
        verticalThumb->SetPosition(Vector2{size.x - verticalThumb->size.x, low + r * (high - low)});
    }
    if (horizontalOn) {
        const float r = Ratio(currentOffset.x - horizontalStart, horizontalEnd - horizontalStart);
        const float low = horizontalLeftButton->size.x;
        const float high = size.x - horizontalRightButton->size.x - horizontalThumb->size.x;
        horizontalThumb->SetPosition(Vector2{low + r * (high - low), 0.0f});
    }
}

} // namespace VelkorEngine
