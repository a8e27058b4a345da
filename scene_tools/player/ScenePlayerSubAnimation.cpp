/*
 * Carries the scene_player_state attribute of an animation element into the layer's child-scene
 * state.
 */
#include "scene_tools/player/ScenePlayerSubAnimation.h"

#include "scene_tools/player/SceneLayer.h"

namespace SceneTools {

void ScenePlayerSubAnimation::Change(const XMLNodeA* element, float, float, float, bool)
{
    BeginChange();
    if (element && layer) {
        // Seeded with the current state, which is written back if ReadStringValue leaves the
        // string as it is.
        std::string state = layer->GetChildSceneState();
        ReadStringValue(element->GetAttribute("scene_player_state"), state);
        layer->SetChildSceneState(state);
    }
}

SceneSubAnimation* ScenePlayerSubAnimation::Make(const SceneAnimationContext& context, int32_t kind)
{
    return new ScenePlayerSubAnimation(context, kind);
}

} // namespace SceneTools
