#pragma once
// A clipped viewport: the area's rectangle clips a content window larger
// than the area and moves it by a scroll offset. Offsets change by page
// buttons and by dragging a thumb, and glide towards their target at 600
// units per second in whole units. A scroll bar is a thumb and two page
// buttons (plus an optional bar window), shown only when the content exceeds
// the area in its direction. A thumb is dragged from the moment the held
// button is over it until the button is released.
#include "engine/gui/GUIWindow.h"

namespace VelkorEngine {

class GUIButton;

class GUIScrollArea : public GUIWindow {
public:
    static constexpr float GlideSpeed = 600.0f;
    static constexpr int32_t BarLayer = 100;

    GUIScrollArea(const ShaderDescriptor* descriptor, const Model* sourceModel, Vector2 size, Camera* camera,
                  Vector2 position);
    ~GUIScrollArea() override;

    bool ProcessMouse(Vector2 cursorPoint, bool buttonDown, bool buttonPressed) override;

    void UpdateContent();
    void SetContentSize(float width, float height);
    void SetVerticalScrollBar(GUIButton* thumb, GUIButton* lowerButton, GUIButton* upperButton, GUIWindow* bar);
    void SetHorizontalScrollBar(GUIButton* thumb, GUIButton* rightButton, GUIButton* leftButton, GUIWindow* bar);
    void UpdateScrollLimits();
    void CreateClipRegion();
    void UpdateScroll();
    void UpdateScrollBars();
    bool ShowVerticalScrollBar();
    bool ShowHorizontalScrollBar();
    void HideVerticalScrollBar();
    void HideHorizontalScrollBar();

    ClipRegion* ownClipRegion = nullptr;
    GUIWindow* contentWindow = nullptr;
    Vector2 contentSize;
    Vector2 contentExtra;
    Vector2 currentOffset;
    Vector2 targetOffset;
    float verticalEnd = 0.0f;
    float verticalStart = 0.0f;
    float horizontalEnd = 0.0f;
    float horizontalStart = 0.0f;
    bool verticalOn = false;
    bool horizontalOn = false;
    GUIButton* verticalThumb = nullptr;
    GUIButton* verticalLowerButton = nullptr;
    GUIButton* verticalUpperButton = nullptr;
    GUIWindow* verticalBar = nullptr;
    GUIButton* horizontalThumb = nullptr;
    GUIButton* horizontalRightButton = nullptr;
    GUIButton* horizontalLeftButton = nullptr;
    GUIWindow* horizontalBar = nullptr;
    // Fractions of a unit the glide owes from earlier frames, per axis.
    Vector2 glideRemainder;
    // A thumb taken by the held button keeps following the pointer until
    // the button is released, however fast the pointer leaves it.
    bool verticalThumbHeld = false;
    bool horizontalThumbHeld = false;

private:
    float GlideAxis(float current, float target, float& remainder, float frameTime);
};

} // namespace VelkorEngine
