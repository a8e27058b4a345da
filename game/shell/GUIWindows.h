#pragma once
// Small helpers for the windows the game makes itself: the shell's grouping
// windows and the in-game interface's own windows.
namespace VelkorEngine {
class GUIWindow;
}

namespace TheGame {

// An empty grouping window under `parent` (null: a root), listed by the GUI
// manager.
VelkorEngine::GUIWindow* CreateGroupWindow(VelkorEngine::GUIWindow* parent);
// Deletes a window the GUI manager still lists (and takes it off the modal
// list); a window it no longer lists was deleted elsewhere and is left alone.
void DestroyGroupWindow(VelkorEngine::GUIWindow*& window);

} // namespace TheGame
