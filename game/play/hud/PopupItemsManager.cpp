/*
 * Runs a small pool of score pop-ups on top of layers that the HUD scene already owns. Showing one
 * picks a slot, writes the points into its label, moves the layer's parent to the requested point
 * and fires the scene event "show_bonus" at that layer. Nothing here fades the text: the per-frame
 * update watches the sprite's alpha and gives the slot back once it has dropped to practically
 * zero. The slots hold plain layer pointers, so the layers must outlive this object.
 */
#include "game/play/hud/PopupItemsManager.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/gui/GUIWindow.h"
#include "engine/gui_text/GUITextTool.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/ScenePlayer.h"

namespace TheGame {

namespace {

// A slot without a layer or sprite counts as fully faded, so Update() frees it and ChooseSlot()
// prefers it when every slot is taken.
float SlotAlpha(const PopupSlot& slot)
{
    return slot.layer != nullptr && slot.layer->GetSprite() != nullptr ? slot.layer->GetSprite()->GetAlpha() : 0.0f;
}

} // namespace

PopupItemsManager::PopupItemsManager(const std::vector<SceneTools::SceneLayer*>& layers,
                                     const GUITools::GUITextTool* texts_)
    : texts(texts_)
{
    for (SceneTools::SceneLayer* layer : layers)
        slots.push_back(PopupSlot{layer, false});
}

int PopupItemsManager::ChooseSlot(const std::vector<bool>& inUse, const std::vector<float>& alphas)
{
    for (std::size_t i = 0; i < inUse.size(); ++i)
        if (!inUse[i])
            return int(i);
    // The strict comparison keeps the first of equals: with all slots in use and alphas {0.8, 0.3,
    // 0.3}, best goes from 0 to 1 and stays there.
    int best = -1;
    for (std::size_t i = 0; i < alphas.size(); ++i)
        if (best < 0 || alphas[i] < alphas[std::size_t(best)])
            best = int(i);
    return best;
}

void PopupItemsManager::ShowPopupLayer(SceneTools::ScenePlayer* scene, VelkorEngine::Vector2 point, uint32_t points)
{
    std::vector<bool> inUse;
    std::vector<float> alphas;
    for (const PopupSlot& slot : slots) {
        inUse.push_back(slot.inUse);
        alphas.push_back(SlotAlpha(slot));
    }
    const int index = ChooseSlot(inUse, alphas);
    if (index < 0)
        VelkorEngine::RaiseFatal(L"PopupItemsManager::ShowPopupLayer(). No popup layers in scene " +
                                 VelkorEngine::ToWide(scene != nullptr ? scene->GetName() : std::string()));
    PopupSlot& slot = slots[std::size_t(index)];
    slot.inUse = true;

    std::wstring text = texts != nullptr ? texts->GetText("gameplay/ui/popup_item_text") : std::wstring(L"#SCORE#");
    VelkorEngine::ReplaceAllW(text, L"#SCORE#", VelkorEngine::UIntToWString(points));
    if (slot.layer->GetSprite() != nullptr) {
        VelkorEngine::GUIWindow* control = slot.layer->GetSprite()->GetControl();
        if (auto* label = dynamic_cast<VelkorEngine::GUITextLabel*>(control))
            label->SetText(text);
    }
    // The pop-up's parent layer ("bonus_container/bonus_N") carries it to the
    // point. The point is in absolute GUI units (the pointer's, a layer's
    // absolute place), while the HUD scene may stand anywhere (a level puts
    // it over its play area): the holder is placed relative to its parent.
    VelkorEngine::GUIWindow* holder = slot.layer->GetParentLayer() != nullptr ? slot.layer->GetParentLayer()->GetWindow()
                                                                              : nullptr;
    if (holder != nullptr) {
        // With the parent's origin at (100, 0), an absolute point (500, 300) becomes the local
        // position (400, 300).
        const VelkorEngine::Vector2 origin = VelkorEngine::GetWindowAbsolutePosition(holder->parent);
        holder->SetPosition(VelkorEngine::Vector2{point.x - origin.x, point.y - origin.y});
    }
    if (scene != nullptr)
        scene->FireEventOnLayers("show_bonus", slot.layer->GetPath(), 0.0f);
}

void PopupItemsManager::Update()
{
    // The flag is tested first, so free slots cost no alpha lookup. The small threshold accepts a
    // fade that ends close to zero but not exactly on it.
    for (PopupSlot& slot : slots)
        if (slot.inUse && SlotAlpha(slot) < 0.0001f)
            slot.inUse = false;
}

void PopupItemsManager::HideAll()
{
    // The sprite's alpha is what SlotAlpha() reads; the control that carries the label has its own
    // alpha, so both are cleared.
    for (PopupSlot& slot : slots) {
        slot.inUse = false;
        if (slot.layer != nullptr && slot.layer->GetSprite() != nullptr) {
            slot.layer->GetSprite()->SetAlpha(0.0f);
            if (VelkorEngine::GUIWindow* control = slot.layer->GetSprite()->GetControl())
                control->SetAlpha(0.0f);
        }
    }
}

} // namespace TheGame
