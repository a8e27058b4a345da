/*
 * Makes windows through the GUI manager, and returns null when there is no manager.
 */
#include "game/shell/GUIWindows.h"

#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"

namespace TheGame {

VelkorEngine::GUIWindow* CreateGroupWindow(VelkorEngine::GUIWindow* parent)
{
    VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance;
    return gui != nullptr ? gui->CreateEmptyWindow(parent) : nullptr;
}

} // namespace TheGame
