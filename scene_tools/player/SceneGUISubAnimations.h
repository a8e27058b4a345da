#pragma once
// Sub-animations that configure a layer's widget: the selection window of a
// button, the checked flag of a check box, the parts and ticks of a slider,
// the bars and content of a scroll area, and the text, style and typing
// effect of a text label or an edit box. Widgets that belong together are
// other layers of the scene, named by paths relative to this layer.
#include "scene_tools/player/SceneAnimation.h"

#include <cstdint>
#include <string>

namespace VelkorEngine {
class GUIWindow;
}

namespace SceneTools {

class SceneLayerContainer;

// Text of a "text" value: between single quotes the characters themselves,
// otherwise the catalogue text of that key; then every "#name#" becomes the
// value of scene variable `name`.
std::wstring ResolveLabelText(const std::string& value, const GUITools::GUITextTool* texts,
                              const SceneVariableManager* variables);
// Replaces "#name#" marks by the variables' values (case-insensitively for
// the name everywhere in the text). Inserted values are neither scanned for
// marks nor replaced again.
void SubstituteTextVariables(std::wstring& text, const SceneVariableManager* variables);
// Alignment flags of the horizontal and vertical alignment words.
uint32_t AlignmentFlags(const std::string& horizontal, const std::string& vertical);

// The base of the widget kinds that name other layers of the scene.
class SceneWidgetSubAnimation : public SceneSubAnimation {
public:
    SceneWidgetSubAnimation(const SceneAnimationContext& context, int32_t kind);

protected:
    SceneLayerContainer* container;

    // The window of the layer at `path` relative to this layer (null when
    // that layer has no sprite); a path naming no layer is fatal.
    VelkorEngine::GUIWindow* FindLayerWindow(const std::string& path) const;
};

class SceneButtonSubAnimation : public SceneWidgetSubAnimation {
public:
    using SceneWidgetSubAnimation::SceneWidgetSubAnimation;
    void Change(const XMLNodeA* element, float clock, float offset, float delay, bool instant) override;
};

class SceneCheckBoxSubAnimation : public SceneButtonSubAnimation {
public:
    using SceneButtonSubAnimation::SceneButtonSubAnimation;
    void Change(const XMLNodeA* element, float clock, float offset, float delay, bool instant) override;
};

class SceneSliderSubAnimation : public SceneWidgetSubAnimation {
public:
    using SceneWidgetSubAnimation::SceneWidgetSubAnimation;
    void Change(const XMLNodeA* element, float clock, float offset, float delay, bool instant) override;
};

class SceneScrollAreaSubAnimation : public SceneWidgetSubAnimation {
public:
    using SceneWidgetSubAnimation::SceneWidgetSubAnimation;
    void Change(const XMLNodeA* element, float clock, float offset, float delay, bool instant) override;
};

class SceneTextLabelSubAnimation : public SceneSubAnimation {
public:
    SceneTextLabelSubAnimation(const SceneAnimationContext& context, int32_t kind);
    void Update(float clock) override;
    void Change(const XMLNodeA* element, float clock, float offset, float delay, bool instant) override;
    SceneSubAnimationState* CreateState(int32_t stateKind) override;
    void SaveState(SceneSubAnimationState& state) const override;
    void LoadState(const SceneSubAnimationState& state) override;

protected:
    const GUITools::GUITextTool* texts;
    std::string alignmentH;
    std::string alignmentV;
    float angle = 0.0f;
    bool storeTextInState = false;
    float typingTime = 0.0f;
    float typingElapsed = 0.0f;
};

class SceneEditBoxSubAnimation : public SceneTextLabelSubAnimation {
public:
    using SceneTextLabelSubAnimation::SceneTextLabelSubAnimation;
    void Change(const XMLNodeA* element, float clock, float offset, float delay, bool instant) override;
};

} // namespace SceneTools
