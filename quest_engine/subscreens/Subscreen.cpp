/*
 * Runs close-up scenes from opening through fading to closing, each with a scene player of its
 * own. SubscreenManager builds them from nested XML elements and owns them in one flat list, while
 * parent pointers keep the nesting and current marks where a walk up that chain starts. Opening
 * and closing mostly set flags; the Update of each frame moves the fades and then asks every
 * close-up whether it is to close, so a close found there starts to fade in the next Update. A
 * parent's close controls are off while its child is open and come back when the child closes.
 */
#include "quest_engine/subscreens/Subscreen.h"
#include "engine/core/FrameTime.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/TimerManager.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/player/SceneScriptManager.h"

#include <algorithm>

namespace QuestEngine {

using VelkorEngine::ToWide;

namespace {

// Change of alpha per unit of frame time: a full fade takes a quarter of a unit.
constexpr float kFadeSpeed = 4.0f;
// Distance between the layers of two close-ups made one after the other.
constexpr int32_t kLayerStep = 500;

// Handlers are optional: with no player, no script manager or no function of that name, nothing is
// called.
void CallHandler(SceneTools::ScenePlayer* player, const char* name)
{
    SceneTools::SceneScriptManager* scripts = player ? player->GetScriptManager() : nullptr;
    if (scripts && scripts->HasFunction(name))
        scripts->CallFunction(name);
}

} // namespace

Subscreen::Subscreen(SceneTools::ScenePlayersGroup* group, VelkorEngine::GUIWindow* parentWindow,
                     const std::string& name, const std::string& scenePath, Subscreen* parent, int32_t layer)
    : name(name), parent(parent)
{
    player = group->CreatePlayer(name, scenePath, parentWindow, nullptr);
    // Starts invisible and disabled to agree with open being false, so a close-up that is never
    // opened does not show or take the pointer.
    if (VelkorEngine::GUIWindow* root = player->GetRootWindow()) {
        root->SetLayer(layer);
        root->SetAlpha(0.0f);
        root->enabled = false;
        root->UpdateEnabled();
    }
    // The button and the backdrop are required here because later methods use both pointers
    // without a null test.
    SceneTools::SceneLayer* buttonLayer = player->FindLayer("close_button");
    if (!buttonLayer)
        VelkorEngine::RaiseFatal(L"Subscreen '" + ToWide(name) + L"' does not contain close button");
    closeButton = dynamic_cast<VelkorEngine::GUIButton*>(buttonLayer->GetWindow());
    if (!closeButton)
        VelkorEngine::RaiseFatal(L"Close button layer '" + ToWide(buttonLayer->GetPath()) + L"' in subscreen '" +
                                 ToWide(name) + L"' is not a GUIButton");
    backdrop = player->FindLayer("kessvar");
    if (!backdrop)
        VelkorEngine::RaiseFatal(L"Subscreen '" + ToWide(name) + L"' does not contain 'kessvar' layer");
}

// Changes the flag and the parent's controls but not the window, which follows in UpdateFade or
// OpenWhole. The parent is touched only on a real change, so a repeated call with the same value
// leaves its controls alone.
void Subscreen::SetOpened(bool openNow)
{
    if (openNow && !open) {
        VelkorEngine::LogMessageW(L"Opening '" + ToWide(name) + L"' subscreen...", VelkorEngine::MessageNormal);
        if (parent)
            parent->SetControlsEnabled(false);
    } else if (!openNow && open) {
        VelkorEngine::LogMessageW(L"Closing '" + ToWide(name) + L"' subscreen...", VelkorEngine::MessageNormal);
        if (parent)
            parent->SetControlsEnabled(true);
    }
    open = openNow;
}

void Subscreen::OpenWhole()
{
    SetOpened(true);
    VelkorEngine::GUIWindow* root = player->GetRootWindow();
    if (!root)
        return;
    root->SetAlpha(1.0f);
    if (!root->enabled) {
        root->enabled = true;
        root->UpdateEnabled();
    }
}

void Subscreen::UpdateFade()
{
    VelkorEngine::GUIWindow* root = player->GetRootWindow();
    if (!root)
        return;
    float frameTime = VelkorEngine::CurrentFrameTime();
    // With a frame time of 0.05 the step is 0.2: an alpha of 0.5 goes to 0.7 while open and to 0.3
    // while closed. The clamp stops a long frame from overshooting either end.
    float alpha = std::clamp(root->alpha + (open ? 1.0f : -1.0f) * frameTime * kFadeSpeed, 0.0f, 1.0f);
    // A closed close-up takes the pointer no more from its first fading step,
    // the frame after it closed, while it still fades out: what it uncovers
    // (the hall's doors under the pointer, which the pointer then shows)
    // takes the next click. Not at once: the press that closed it is not
    // taken again, later in its frame, by what lies beneath.
    const bool enabled = open && alpha > VelkorEngine::kGUIAlphaThreshold;
    // The enabled state is passed on only when it changes, not on each frame of the fade.
    if (root->enabled != enabled) {
        root->enabled = enabled;
        root->UpdateEnabled();
    }
    root->SetAlpha(alpha);
}

bool Subscreen::HoldsPointerClosed() const
{
    const VelkorEngine::GUIWindow* root = player->GetRootWindow();
    return !open && root != nullptr && root->enabled;
}

void Subscreen::LeavePointerIfClosed()
{
    if (!HoldsPointerClosed())
        return;
    VelkorEngine::GUIWindow* root = player->GetRootWindow();
    // Only the pointer is given up. Alpha stays as it is, so UpdateFade still plays the fade-out.
    root->enabled = false;
    root->UpdateEnabled();
    // Its layers leave the hover list now, before the place's hover pass.
    player->RefreshHover();
}

// Handles the kept click first, then reports. With clicksWait set, a click on the button during a
// refusal sets closeClickKept and returns false; the first later call that may close returns true
// for it, even without a new click.
bool Subscreen::IsCloseRequested(bool clicksWait, bool closeAllowed)
{
    SceneTools::SceneLayerContainer* layers = player->GetLayerContainer();
    const bool may = closeAllowed && layers && layers->AcceptsInput();
    // A kept click is dropped once the close-up is closed, its button is disabled, or the refusal
    // is no longer a momentary one.
    if (!open || !closeButton->effectiveEnabled || (!may && !clicksWait)) {
        closeClickKept = false;
    } else if (!may && closeButton->clicked) {
        closeClickKept = true;
    } else if (!may && BackdropPressed()) {
        // Taken now, acted on when the close-up may close again.
        backdrop->NoteClickTaken();
        closeClickKept = true;
    }
    const bool buttonHolds = open && closeButton->effectiveEnabled && (closeButton->pressed || closeButton->clicked);
    if (!may) {
        // A kept backdrop press is claimed only in the frame of the press itself, since
        // BackdropPressed is false afterwards; the button's press stays claimed as long as the
        // button holds it.
        pressTaken = buttonHolds || (closeClickKept && open && clicksWait && BackdropPressed());
        return false;
    }
    // Read and cleared together, so one kept click asks for one close.
    const bool kept = closeClickKept;
    closeClickKept = false;
    const bool backdropClicked = player->IsClickedOnLayer(backdrop->GetPath());
    pressTaken = buttonHolds || (open && backdropClicked);
    // This does not test open, as CloseSubscreen returns at once for a close-up that is not open.
    return kept || backdropClicked || closeButton->clicked;
}

bool Subscreen::PressOnRefusedCloseButton() const
{
    const VelkorEngine::Controls* controls = VelkorEngine::Controls::instance;
    const VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance;
    // The enabled test confines this to a disabled button, and the list of pointer positions must
    // hold an entry before its first one is read below.
    if (!open || closeButton->effectiveEnabled || controls == nullptr || !controls->IsPressed("MOUSE1") ||
        gui == nullptr || gui->pointerPositions.empty())
        return false;
    return closeButton->ShowsAt(gui->pointerPositions[0]);
}

bool Subscreen::BackdropPressed() const
{
    const VelkorEngine::Controls* controls = VelkorEngine::Controls::instance;
    // The layer must be the backdrop itself, so a press on something drawn in front of it does not
    // count.
    return controls != nullptr && controls->IsPressed("MOUSE1") && player->GetLayerUnderCursor() == backdrop;
}

void Subscreen::SetControlsEnabled(bool enabled)
{
    closeButton->enabled = enabled;
    closeButton->UpdateEnabled();
    backdrop->SetEnabled(enabled);
}

SubscreenManager::SubscreenManager(const XMLNodeA* subscreensElement, const std::string& baseFolder,
                                   SceneTools::ScenePlayersGroup* group, VelkorEngine::GUIWindow* parentWindow)
{
    if (!subscreensElement)
        return;
    // One counter runs through the whole recursion by reference. With A holding a child A1,
    // followed by B, the layers are A 500, A1 1000 and B 1500: a child lies above its parent, and
    // a later element above all earlier ones.
    int32_t layer = 0;
    for (const XMLNodeA* element : subscreensElement->GetChildren())
        AddSubscreen(baseFolder, element, group, nullptr, parentWindow, layer);
}

void SubscreenManager::AddSubscreen(const std::string& baseFolder, const XMLNodeA* element,
                                    SceneTools::ScenePlayersGroup* group, Subscreen* parent,
                                    VelkorEngine::GUIWindow* parentWindow, int32_t& layer)
{
    const char* folder = element->GetAttribute("scene_folder");
    const char* file = element->GetAttribute("scene_file");
    if (!folder || !file)
        VelkorEngine::RaiseFatal(L"Subscreen '" + ToWide(element->GetName()) +
                                 L"' needs the attributes 'scene_folder' and 'scene_file'");
    // The base folder and the scene folder are joined without a separator, so one of the two
    // strings must bring it.
    std::string path = baseFolder + folder + "\\" + file;
    layer += kLayerStep;
    subscreens.push_back(std::make_unique<Subscreen>(group, parentWindow, element->GetName(), path, parent, layer));
    // The pointer stays valid while the recursion grows the list, because only the owning pointers
    // move, not the close-ups themselves.
    Subscreen* made = subscreens.back().get();
    for (const XMLNodeA* child : element->GetChildren())
        AddSubscreen(baseFolder, child, group, made, parentWindow, layer);
}

Subscreen* SubscreenManager::FindSubscreen(const std::string& name) const
{
    // With duplicate names the first in creation order is found; the others cannot be reached by
    // name.
    for (const auto& subscreen : subscreens)
        if (subscreen->name == name)
            return subscreen.get();
    return nullptr;
}

std::string SubscreenManager::GetSubscreenName(const SceneTools::ScenePlayer* player) const
{
    for (const auto& subscreen : subscreens)
        if (subscreen->player == player)
            return subscreen->name;
    return {};
}

// The close-up that was current before is not closed here. Opening one that is already open leaves
// its flag and its parent's controls alone, yet still runs ON_OPEN.
void SubscreenManager::OpenSubscreen(const std::string& name)
{
    Subscreen* subscreen = FindSubscreen(name);
    if (!subscreen)
        VelkorEngine::RaiseFatal(L"Cannot open subscreen '" + ToWide(name) +
                                 L"'. Subscreen does not exist in levels.xml!");
    current = subscreen;
    subscreen->SetOpened(true);
    CallHandler(subscreen->player, "ON_OPEN");
}

// ON_CLOSE runs while current still names the closing close-up. The parent takes over only if
// current is unchanged afterwards, so a close-up made current by the handler stays so.
void SubscreenManager::CloseSubscreen(Subscreen* subscreen)
{
    if (!subscreen || !subscreen->open)
        return;
    subscreen->SetOpened(false);
    CallHandler(subscreen->player, "ON_CLOSE");
    if (subscreen == current)
        current = subscreen->parent;
}

void SubscreenManager::CloseAll()
{
    // A current subscreen that was closed by other means is passed over to
    // its parent, so the walk up the chain always ends.
    while (current) {
        Subscreen* closing = current;
        CloseSubscreen(closing);
        if (current == closing)
            current = closing->parent;
    }
}

void SubscreenManager::Update(int32_t gameLogicState)
{
    // While the game is paused no close is asked for; a kept close click
    // waits out the pause with the rest of the game.
    const bool blocked = IsBlockingState(gameLogicState);
    pressTaken = false;
    for (const auto& subscreen : subscreens) {
        subscreen->UpdateFade();
        if (blocked)
            continue;
        const bool close = subscreen->IsCloseRequested(closeClicksWait, closeAllowed);
        // Collected over all close-ups, and read before a close, so the press that closes one
        // still counts as taken in this frame.
        pressTaken = pressTaken || subscreen->TookPress();
        if (close)
            CloseSubscreen(subscreen.get());
    }
    // Comes after the loop because closing a child switches its parent's controls on; the new
    // current close-up gets the wanted state in the same frame.
    if (current)
        current->SetControlsEnabled(closeControlsEnabled);
}

bool SubscreenManager::PressOnRefusedCloseButton() const
{
    return current != nullptr && current->PressOnRefusedCloseButton();
}

bool SubscreenManager::CloseControlsTookPress() const
{
    return pressTaken;
}

void SubscreenManager::LeavePointerOfClosed()
{
    for (const auto& subscreen : subscreens)
        subscreen->LeavePointerIfClosed();
}

bool SubscreenManager::AnyHoldsPointerClosed() const
{
    for (const auto& subscreen : subscreens)
        if (subscreen->HoldsPointerClosed())
            return true;
    return false;
}

void SubscreenManager::SaveState(SubscreenManagerState& state) const
{
    // A current close-up that is no longer open is saved as none. Of the chain above it only the
    // direct parent is recorded.
    if (current && current->open) {
        state.currentName = current->name;
        state.parentName = current->parent ? current->parent->name : std::string();
    } else {
        state.currentName.clear();
        state.parentName.clear();
    }
}

void SubscreenManager::LoadState(const SubscreenManagerState& state)
{
    // Restoring goes through OpenWhole and not OpenSubscreen, so ON_OPEN is not run again. Empty
    // names open nothing and leave current as it was; an unknown name is a fatal error.
    if (!state.currentName.empty()) {
        Subscreen* subscreen = FindSubscreen(state.currentName);
        if (!subscreen)
            VelkorEngine::RaiseFatal(L"SubscreenManager::LoadState: Current scene does not contain subscreen '" +
                                     ToWide(state.currentName) + L"'!");
        current = subscreen;
        subscreen->OpenWhole();
    }
    if (!state.parentName.empty()) {
        Subscreen* subscreen = FindSubscreen(state.parentName);
        if (!subscreen)
            VelkorEngine::RaiseFatal(
                L"SubscreenManager::LoadState: Current scene does not contain subscreen (parent) '" +
                ToWide(state.parentName) + L"'!");
        // The parent opens under its child; the child stays the current
        // one, so its close walks back to the parent and CloseAll closes
        // both.
        if (!current)
            current = subscreen;
        subscreen->OpenWhole();
    }
}

} // namespace QuestEngine
