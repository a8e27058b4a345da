#pragma once
// The shell's grouping windows. They go, like every window the game makes,
// through VelkorEngine::DestroyGUIWindow.
namespace VelkorEngine {
class GUIWindow;
}

namespace TheGame {

// An empty grouping window under `parent` (null: a root), listed by the GUI
// manager.
VelkorEngine::GUIWindow* CreateGroupWindow(VelkorEngine::GUIWindow* parent);

} // namespace TheGame
