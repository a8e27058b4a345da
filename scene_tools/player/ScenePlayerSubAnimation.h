#pragma once
// The "scene_player" sub-animation: sets its layer's child-scene state, which
// opens ("open") or closes ("close") the child scene shown in the layer.
#include "scene_tools/player/SceneAnimation.h"

namespace SceneTools {

class ScenePlayerSubAnimation : public SceneSubAnimation {
public:
    using SceneSubAnimation::SceneSubAnimation;
    void Change(const XMLNodeA* element, float clock, float offset, float delay, bool instant) override;

    static SceneSubAnimation* Make(const SceneAnimationContext& context, int32_t kind);
};

} // namespace SceneTools
