/*
 * Shows one of two pointers, a GUI window or the system cursor, and switches between them.
 * AddCursor fills a map from kind to entry, SetCursor points current at one of those entries, and
 * SetVisible and IsVisible act on the current window in custom mode when there is one, else on the
 * system cursor. Update, meant for each frame, adopts a changed setting, hands the system cursor
 * resource of a newly requested kind to the window and places the cursor window under the mouse.
 */
#include "engine/gui_text/GUIGameCursorBase.h"

#include "engine/config/Config.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "engine/window/SystemCursor.h"
#include "engine/window/Window.h"

namespace GUITools {

using VelkorEngine::Config;
using VelkorEngine::Controls;
using VelkorEngine::GUIManager;
using VelkorEngine::GUIWindow;
using VelkorEngine::Vector2;

namespace {

const char* const kSettingName = "ui_custom_cursors";

// The input service's flag and the pointer's display counter together.
void ApplySystemCursor(bool visible)
{
    if (Controls::instance != nullptr)
        Controls::instance->systemCursorVisible = visible;
    VelkorEngine::ApplySystemCursorVisible(visible);
}

bool SystemCursorFlag()
{
    // Without the input service the pointer counts as hidden, whatever was last applied.
    return Controls::instance != nullptr && Controls::instance->systemCursorVisible;
}

} // namespace

GUIGameCursorBase::GUIGameCursorBase(GUIWindow* parent) : parentWindow(parent)
{
    if (Config::instance != nullptr)
        Config::instance->RegisterVariable("1", kSettingName, VelkorEngine::ConfigBool, true, &customCursorsSetting,
                                           true);
    // Copied after registration, which is handed the address of the setting and may have changed
    // it.
    customMode = customCursorsSetting;
    requestedKind = -1;
    appliedKind = -1;
    current = nullptr;
    // No kind yet: nothing may show.
    ApplySystemCursor(false);
}

GUIGameCursorBase::~GUIGameCursorBase()
{
    for (auto& [kind, entry] : cursors) {
        if (entry.record)
            DestroyGUIWindow(entry.record->window);
        entry.record.reset();
    }
    cursors.clear();
    current = nullptr;
    // The configuration was given the address of a member, so it has to let go before that
    // member's storage ends.
    if (Config::instance != nullptr)
        Config::instance->DetachVariable(kSettingName);
}

void GUIGameCursorBase::AddCursor(Vector2 hotspot, GUIWindow* window, int32_t kind, int32_t resourceId)
{
    // Done before the duplicate check, so a window refused because its kind exists is hidden as
    // well.
    if (window != nullptr) {
        window->visible = false;
        window->UpdateVisible();
    }
    if (cursors.count(kind) != 0)
        return;
    CursorEntry entry;
    entry.resourceId = resourceId;
    entry.record = std::make_unique<CursorRecord>(CursorRecord{window, hotspot});
    // Inserting into a std::map does not move existing nodes, so current stays valid when more
    // kinds are added.
    cursors.emplace(kind, std::move(entry));
}

void GUIGameCursorBase::SetCursor(int32_t kind)
{
    if (kind == requestedKind)
        return;
    // Recorded before the lookup: an unregistered kind is remembered while current keeps pointing
    // at the previous cursor.
    requestedKind = kind;
    auto found = cursors.find(kind);
    if (found == cursors.end())
        return;
    // SetVisible acts on whatever current points at, so the old window is hidden before current
    // moves and the new one is shown after it.
    if (current != nullptr && customMode && IsVisible()) {
        SetVisible(false);
        current = &found->second;
        SetVisible(true);
    }
    current = &found->second;
}

void GUIGameCursorBase::SetVisible(bool visible)
{
    if (customMode && current != nullptr && current->record && current->record->window != nullptr) {
        GUIWindow* window = current->record->window;
        window->visible = visible;
        window->UpdateVisible();
        return;
    }
    ApplySystemCursor(visible);
}

bool GUIGameCursorBase::IsVisible() const
{
    // The same condition as in SetVisible, so that both speak of the same pointer.
    if (customMode && current != nullptr && current->record && current->record->window != nullptr)
        return current->record->window->effectiveVisible;
    return SystemCursorFlag();
}

bool GUIGameCursorBase::Update()
{
    if (!IsVisible())
        return false;

    // The mode follows the setting. Compared with the setting itself, not
    // with a per-frame changed flag, so a switch made while the cursor was
    // hidden is applied once it shows again.
    if (customMode != customCursorsSetting) {
        // SetVisible picks its target by customMode, so the old pointer is hidden under the old
        // mode and the new one shown under the new mode. Changing the mode first would leave the
        // old pointer on screen.
        const bool wasVisible = IsVisible();
        if (wasVisible)
            SetVisible(false);
        customMode = customCursorsSetting;
        if (wasVisible)
            SetVisible(true);
    }

    // Sent once per change of kind and in either mode, so the system cursor already matches if the
    // setting later switches to it.
    if (requestedKind != appliedKind && current != nullptr) {
        appliedKind = requestedKind;
        if (VelkorEngine::Window::instance != nullptr)
            VelkorEngine::Window::instance->SetCursor(uint32_t(current->resourceId));
    }

    if (current != nullptr && current->record && current->record->window != nullptr) {
        GUIWindow* window = current->record->window;
        const Vector2 cursor = GUIManager::instance != nullptr ? GUIManager::instance->GetCursorPosition() : Vector2{};
        const Vector2 hotspot = current->record->hotspot;
        // The pointer is an absolute GUI position; the cursor's parent may
        // stand anywhere (a level moves it under its own holder window).
        const Vector2 origin = GetWindowAbsolutePosition(window->parent);
        // With the pointer at (300, 200), the parent at (100, 50), a hotspot of (4, 6) and a
        // window 32 high, the position is x = 300 - 100 + 4 = 204 and y = 200 - 50 + 6 - 32 = 124.
        window->SetPosition(
            Vector2{cursor.x - origin.x + hotspot.x, cursor.y - origin.y + hotspot.y - window->size.y});
    }

    // Keeps a second pointer from showing if the flag was turned on elsewhere since the last
    // frame.
    if (customMode && SystemCursorFlag())
        ApplySystemCursor(false);
    return true;
}

} // namespace GUITools
