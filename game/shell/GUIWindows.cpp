#include "game/shell/GUIWindows.h"

#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"

namespace TheGame {

VelkorEngine::GUIWindow* CreateGroupWindow(VelkorEngine::GUIWindow* parent)
{
    VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance;
    return gui != nullptr ? gui->CreateEmptyWindow(parent) : nullptr;
}

void DestroyGroupWindow(VelkorEngine::GUIWindow*& window)
{
    VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance;
    if (window != nullptr && gui != nullptr && gui->windows.Remove(window)) {
        gui->RemoveModalWindow(window);
        delete window;
    }
    window = nullptr;
}

} // namespace TheGame
