#pragma once
// A slider selects one of a fixed number of positions: a track window with a
// thumb that is dragged along it and increase and decrease buttons that step
// the position while held. The refresh pass places the thumb from the index.
#include "engine/gui/GUIWindow.h"

#include <cstdint>

namespace VelkorEngine {

class GUIButton;
class GUISoundManager;

class GUISlider : public GUIWindow {
public:
    // Seconds between two steps of a held button.
    static constexpr float RepeatInterval = 0.15f;

    GUISlider(const ShaderDescriptor* descriptor, const Model* sourceModel, Vector2 size,
              GUISoundManager* soundManager, Camera* camera, Vector2 position);
    ~GUISlider() override;

    bool ProcessMouse(Vector2 cursorPoint, bool buttonDown, bool buttonPressed) override;
    void UpdateVisible() override;
    void UpdateEnabled() override;
    virtual void SetThumb(GUIButton* button);
    virtual bool IsAnyPartPressed() const;

    void SetIncreaseButtonDefaultSounds();
    void SetDecreaseButtonDefaultSounds();
    // Sets the number of positions (at least 1) and keeps the index inside.
    void SetPositionCount(uint32_t count);
    // Thumb placement, step-button and own-frame refresh (the slider pass).
    bool Refresh();
    // Where the thumb stands for the current index, relative to the slider.
    Vector2 GetThumbPosition() const;

    GUISoundManager* soundManager = nullptr;
    int32_t state = 0;
    Vector2 trackStart;
    Vector2 trackEnd;
    bool inverted = false;
    uint32_t positionCount = 2;
    uint32_t index = 0;
    uint32_t step = 1;
    float repeatTimer = 0.0f;
    GUIButton* thumb = nullptr;
    GUIButton* increaseButton = nullptr;
    GUIButton* decreaseButton = nullptr;
};

} // namespace VelkorEngine
