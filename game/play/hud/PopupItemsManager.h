#pragma once
// The five score pop-up slots of the HUD scene: a bonus shows its points in
// the first free slot, or in the faintest one when all are in use.
#include "engine/core/Math.h"

#include <cstdint>
#include <vector>

namespace GUITools {
class GUITextTool;
}

namespace SceneTools {
class SceneLayer;
class ScenePlayer;
} // namespace SceneTools

namespace TheGame {

struct PopupSlot {
    SceneTools::SceneLayer* layer = nullptr;
    bool inUse = false;
};

class PopupItemsManager {
public:
    PopupItemsManager(const std::vector<SceneTools::SceneLayer*>& layers, const GUITools::GUITextTool* texts);
    virtual ~PopupItemsManager() = default;

    // Shows `points` at `point` (GUI units) in a slot of `scene`.
    void ShowPopupLayer(SceneTools::ScenePlayer* scene, VelkorEngine::Vector2 point, uint32_t points);
    // Frees the slots whose text has faded out.
    void Update();
    // Frees every slot and hides every pop-up at once.
    void HideAll();

    // The slot a new pop-up takes: the first free one, else the one with the
    // smallest alpha (the first of equals); -1 without slots.
    static int ChooseSlot(const std::vector<bool>& inUse, const std::vector<float>& alphas);

    std::vector<PopupSlot> slots;
    const GUITools::GUITextTool* texts = nullptr;
};

} // namespace TheGame
