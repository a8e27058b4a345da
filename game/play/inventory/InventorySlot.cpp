/*
 * Draws what a slot adds around its item and runs the give-item pop-up. A slot hangs its flash,
 * scroll and name label on the window it creates, and its per-frame update alone decides whether
 * they stay visible, from the item's state, the pointer and the flash animation. An arriving item
 * reaches its slot through the notifier, which searches the bar's slots and restarts the flash.
 * The pop-up works on layers of the bar's scene, checked once at construction, and leaves opening
 * and closing to that scene's script functions.
 */
#include "game/play/inventory/InventorySlot.h"

#include "game/play/inventory/Inventory.h"

#include "engine/animation/AnimationControl.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/gui/GUIWindow.h"
#include "engine/gui_text/GUITextTool.h"
#include "engine/models/Model.h"
#include "engine/shaders/Shader.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sprites/Sprite2D.h"
#include "quest_engine/inventory/InventoryItem.h"
#include "quest_engine/inventory/InventoryItemInfo.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/player/SceneScriptManager.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <algorithm>
#include <cwctype>

namespace TheGame {

using VelkorEngine::GUIManager;
using VelkorEngine::GUIWindow;
using VelkorEngine::Vector2;

namespace {

void SetShown(GUIWindow* window, bool shown)
{
    // Called each frame from Update, so the window is refreshed only on a real change; a null
    // window is ignored.
    if (window != nullptr && window->visible != shown) {
        window->visible = shown;
        window->UpdateVisible();
    }
}

// The slot sits in the scroll parent inside the scroll clipper: a slot
// scrolled out of the clipper is cut off and not under the pointer.
bool UnderPointer(const GUIWindow* window)
{
    const GUIManager* gui = GUIManager::instance;
    if (window == nullptr || gui == nullptr || !window->effectiveEnabled || !window->effectiveVisible)
        return false;
    const Vector2 pointer = gui->GetCursorPosition();
    // The clipper is the grandparent: the slot's window is a child of the scroll parent, which is
    // a child of the clipper. Putting a window between them would test the wrong rectangle.
    // Without a grandparent, only the slot's own rectangle counts.
    const GUIWindow* clipper = window->parent != nullptr ? window->parent->parent : nullptr;
    return window->IsPointInside(pointer) && (clipper == nullptr || clipper->IsPointInside(pointer));
}

float LabelWidth(VelkorEngine::GUITextLabel* label)
{
    // Bounds store half sizes, so the width is twice halfSize.x; no label gives 0.
    return label != nullptr ? 2.0f * label->GetBounds().halfSize.x : 0.0f;
}

} // namespace

// ---- InventorySlot ---------------------------------------------------------------------

InventorySlot::InventorySlot(const GameTools::DataKeeper* resources, Vector2 slotSize, GUIWindow* scrollParent)
{
    GUIManager* gui = GUIManager::instance;
    window = gui->CreateEmptyWindow(scrollParent);
    window->SetSize(slotSize);

    const VelkorEngine::Shader* flashShader = resources ? resources->GetShader(kFlashShader) : nullptr;
    flash = std::make_unique<GameTools::Sprite2D>(flashShader, Vector2{-12.0f, -5.0f}, Vector2{128.0f, 128.0f},
                                                  Vector2{1.0f, 1.0f});
    flash->SetParentWindow(window);
    if (GUIWindow* control = flash->GetControl()) {
        control->SetLayer(3000);
        SetShown(control, false);
        control->SetClipRegion(nullptr);
    }
    // Left stopped on frame 0 and not looping, so nothing plays until Flash starts it.
    if (VelkorEngine::AnimationControl* animation = flash->GetFrameAnimation()) {
        animation->speed = 15.0f;
        animation->looping = false;
        animation->playing = false;
        animation->position = 0.0f;
    }

    const VelkorEngine::Model* scrollModel = resources ? resources->GetModel(kScrollResource) : nullptr;
    if (scrollModel == nullptr)
        VelkorEngine::RaiseFatal(L"No map/scroll. see InventorySlot");
    // resources needs no null check here: a null one leaves scrollModel null and ends in the fatal
    // error above.
    const VelkorEngine::Shader* scrollShader = resources->GetShader(kScrollResource);
    if (scrollShader == nullptr)
        VelkorEngine::RaiseFatal(L"No map/shader. see InventorySlot");
    scroll = std::make_unique<GameTools::Sprite2D>(Vector2{0.0f, 0.0f}, scrollModel, scrollShader);
    scroll->SetParentWindow(window);
    if (GUIWindow* control = scroll->GetControl()) {
        // One layer below the label's 400, so that the name is drawn in front of the paper.
        control->SetLayer(399);
        SetShown(control, false);
    }
    if (VelkorEngine::AnimationControl* animation = scroll->GetModelAnimation()) {
        animation->speed = 100.0f;
        animation->playing = false;
    }

    label = gui->CreateTextLabel(Vector2{0.0f, 0.0f}, Vector2{500.0f, 32.0f}, window);
    label->SetFont(kNameFont);
    label->alignment = VelkorEngine::AlignCentreHorizontal | VelkorEngine::AlignCentreVertical;
    label->SetLayer(400);
    SetShown(label, false);
    const VelkorEngine::BoundingBox& bounds = label->GetBounds();
    const Vector2 labelSize{2.0f * bounds.halfSize.x, 2.0f * bounds.halfSize.y};
    label->SetSize(labelSize);
    // Centres the label on the slot's width and on kNameCentreY. With a 65 wide slot and 200 x 30
    // bounds, x is 32.5 - 100 = -67.5 and y is 110 - 15 = 95; the scroll then takes the same x and
    // y = 95 - 22 = 73. This is worked out once, here: SetItem changes the text but not the
    // position.
    label->SetPosition(Vector2{slotSize.x / 2.0f - labelSize.x / 2.0f, kNameCentreY - labelSize.y / 2.0f});
    scroll->SetPosition(Vector2{label->position.x, label->position.y - kScrollBelowLabel});
}

// Runs before the base destructor, so the parts go while the base's members, window among them,
// still exist. Each part drops its clip region before it is destroyed.
InventorySlot::~InventorySlot()
{
    if (flash && flash->GetControl())
        flash->GetControl()->SetClipRegion(nullptr);
    flash.reset();
    if (scroll && scroll->GetControl())
        scroll->GetControl()->SetClipRegion(nullptr);
    scroll.reset();
    if (label != nullptr) {
        label->SetClipRegion(nullptr);
        // The label is a raw pointer created by the GUI manager and must go back to it. If the
        // manager is already gone, the pointer is only cleared.
        if (GUIManager::instance != nullptr)
            GUIManager::instance->DestroyTextLabel(label);
        label = nullptr;
    }
}

bool InventorySlot::IsNameShown() const
{
    return label != nullptr && label->visible;
}

void InventorySlot::Update(bool paused)
{
    // The base update goes first, so the item and its state are read below as it leaves them.
    InventorySlotBase::Update(paused);
    const bool showName =
        item != nullptr && item->state == QuestEngine::InventoryItemManager::InSlot && UnderPointer(window) && !paused;
    SetShown(scroll->GetControl(), showName);
    SetShown(label, showName);
    // The flash shows while its frames play, never longer (a picture
    // without frames has nothing to play), and never while a screen (the
    // diary, the artefact book, the pause menu) stands over the bar: its GUI
    // layer would put it in front of them. A one-frame animation never ends.
    const VelkorEngine::AnimationControl* flashFrames = flash->GetFrameAnimation();
    SetShown(flash->GetControl(),
             flashFrames != nullptr && flashFrames->frameCount > 1 && flashFrames->playing && !paused);
    if (VelkorEngine::AnimationControl* animation = scroll->GetModelAnimation()) {
        const float frames = float(animation->frameCount);
        // The animation serves as a table of paper widths: the frame is picked from the label's
        // width and playback is held off. With 100 frames and a 256 wide label it is 256 / 512 *
        // 100 + 5 = 55; a zero width gives 5, and the result is capped at the frame count.
        animation->position = std::min(frames, LabelWidth(label) / 512.0f * frames + 5.0f);
        animation->playing = false;
    }
}

void InventorySlot::SetItem(QuestEngine::InventoryItemManager* entry)
{
    // With a null entry only this base call has an effect, and the label keeps its old text.
    InventorySlotBase::SetItem(entry);
    if (entry == nullptr)
        return;
    label->SetText(entry->description->displayName);
    label->SetColor(VelkorEngine::Color4{0.0f, 0.0f, 0.0f, 1.0f});
    // Points the icon back at this slot; its window is reparented only if it hangs elsewhere, as
    // when it comes from another parent.
    entry->icon->slot = this;
    if (GUIWindow* iconWindow = entry->icon->rootWindow; iconWindow != nullptr && iconWindow->parent != window)
        iconWindow->SetParent(window);
}

void InventorySlot::Flash()
{
    // Rewinds even a flash under way, so a second arrival starts it over. The completed mark of an
    // earlier run is cleared along with the position.
    if (VelkorEngine::AnimationControl* animation = flash->GetFrameAnimation()) {
        animation->position = 0.0f;
        animation->completed = false;
        animation->playing = true;
    }
    // Shown at once, without waiting for the next Update, which hides it again if the animation is
    // not playing or has a single frame.
    SetShown(flash->GetControl(), true);
}

// ---- InventoryNotifier -----------------------------------------------------------------

void InventoryNotifier::OnItemArrived(QuestEngine::InventoryItemManager* entry)
{
    if (bar == nullptr)
        return;
    // The search does not stop at the first match. The cast relies on the bar holding
    // InventorySlot objects only.
    for (const auto& slot : bar->slots)
        if (slot->item == entry)
            static_cast<InventorySlot*>(slot.get())->Flash();
}

// ---- GiveItemPopUpWindow ---------------------------------------------------------------

std::wstring ReplaceItemName(const std::wstring& text, const std::wstring& name)
{
    static const std::wstring kToken = L"%ITEM_NAME%";
    // The token is looked for in an upper-case copy while the output is cut from the original
    // text. The copy is converted character by character, so positions agree in both. For "Got
    // %item_name%!" the token is found at 4, "Got " and the name are appended, and from becomes 4
    // + 11 = 15, leaving "!" for the tail.
    std::wstring upper = text;
    for (wchar_t& c : upper)
        c = wchar_t(std::towupper(wint_t(c)));
    std::wstring out;
    std::size_t from = 0;
    for (std::size_t at = upper.find(kToken); at != std::wstring::npos; at = upper.find(kToken, from)) {
        out.append(text, from, at - from);
        // The name goes into the output, which is not searched, so a name that itself contains the
        // token cannot cause a loop.
        out += name;
        from = at + kToken.size();
    }
    out.append(text, from, std::wstring::npos);
    return out;
}

GiveItemPopUpWindow::GiveItemPopUpWindow(SceneTools::ScenePlayer* barScene, const GUITools::GUITextTool* texts)
    : texts(texts), scene(barScene)
{
    // Checks the layer and its sprite together, which lets the later methods use popUpLayer's
    // sprite without a check.
    auto require = [this](const char* path) {
        SceneTools::SceneLayer* layer = scene->FindLayer(path);
        if (layer == nullptr || !layer->GetSprite())
            VelkorEngine::RaiseFatal(L"GiveItemPopUpWindow: Cannot find layer '" + VelkorEngine::ToWide(path) + L"'");
        return layer;
    };
    popUpLayer = require(kPopUpLayer);
    itemPlaceLayer = require(kItemPlaceLayer);
    SceneTools::SceneLayer* labelLayer = require(kLabelLayer);
    // A layer without a control also yields null here and is fatal too.
    label = dynamic_cast<VelkorEngine::GUITextLabel*>(labelLayer->GetSprite()->GetControl());
    if (label == nullptr)
        VelkorEngine::RaiseFatal(L"GiveItemPopUpWindow: layer '" + VelkorEngine::ToWide(kLabelLayer) +
                                 L"' is not a text label");
    popUpLayer->GetSprite()->SetAlpha(0.0f);
    if (GUIWindow* control = popUpLayer->GetSprite()->GetControl()) {
        control->SetAlpha(0.0f);
        // The pop-up opens over close-ups, whose windows stand on GUI layers
        // of 500 and more each in the level's scene window: it is put in
        // front of all of them.
        control->SetLayer(kPopUpGuiLayer);
    }
    // Read once: GetItemPlacePosition keeps returning this point even if the layer moves later,
    // whereas GetPosition asks the sprite on each call.
    itemPlacePosition = itemPlaceLayer->GetSprite()->GetAbsolutePosition();
    // The bound string is the scene's own variable, so IsCloseRequested sees changes without a
    // callback; non-empty text counts as a request.
    closeRequested = scene->GetVariables()->BindVariable(kCloseVariable);
}

GUIWindow* GiveItemPopUpWindow::PopUpWindow() const
{
    return popUpLayer->GetTestWindow();
}

void GiveItemPopUpWindow::Show(bool openNow)
{
    // Stored before the script call, which picks its function by it. No alpha or visibility is
    // changed here, and without a script manager only the flag changes. Repeating the same value
    // calls the script again.
    open = openNow;
    if (SceneTools::SceneScriptManager* scripts = scene->GetScriptManager())
        scripts->CallFunction(open ? "ON_OPEN_GIVE_ITEM_POPUP" : "ON_CLOSE_GIVE_ITEM_POPUP");
}

void GiveItemPopUpWindow::SetEnabled(bool enabled)
{
    // Set every frame: refreshed only when the flag changes.
    if (GUIWindow* window = PopUpWindow())
        window->SetEnabled(enabled);
}

bool GiveItemPopUpWindow::IsEnabled() const
{
    // Reads the window's effective state, not the last value given to SetEnabled; no window counts
    // as disabled.
    const GUIWindow* window = PopUpWindow();
    return window != nullptr && window->effectiveEnabled;
}

Vector2 GiveItemPopUpWindow::GetPosition() const
{
    return popUpLayer->GetSprite()->GetPosition();
}

GUIWindow* GiveItemPopUpWindow::GetItemPlaceWindow() const
{
    return itemPlaceLayer != nullptr ? itemPlaceLayer->GetWindow() : nullptr;
}

void GiveItemPopUpWindow::AttachItemSprite(QuestEngine::InventoryItem* picture)
{
    GUIWindow* place = GetItemPlaceWindow();
    if (picture == nullptr || place == nullptr)
        return;
    // Parented first, because the position set below is relative to the item place: an 80 x 60
    // place puts the picture at (40, 30). If the place has no window, the picture is left
    // untouched.
    picture->sprite->SetParentWindow(place);
    if (GUIWindow* control = picture->GetWindow())
        control->SetLayer(10);
    // InventoryItem::SetPosition keeps the point as the last trusted one
    // unless it lies beyond x = 10000.
    picture->SetPosition(Vector2{place->size.x / 2.0f, place->size.y / 2.0f});
}

void GiveItemPopUpWindow::SetItem(const QuestEngine::InventoryItemInfo* info)
{
    GiveItemPopUpWindowBase::SetItem(info);
    if (texts == nullptr || label == nullptr)
        return;
    // A null info gives an empty name, so the token is simply dropped from the sentence.
    label->SetText(ReplaceItemName(texts->GetText(kYouGotText), info ? info->displayName : std::wstring()));
}

} // namespace TheGame
