/*
 * Helpers that find scene layers for mini games, attach sprites to windows and convert the cursor
 * position. Both lookups treat a null scene like a missing layer and report it with the same
 * message. The placement helpers set a sprite's parent window first and then give its control a
 * camera, taken from the scene or from the parent.
 */
#include "game/minigames/common/LayerLookup.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/player/ScenePlayer.h"

namespace TheGame::MiniGameCommon {

std::wstring MissingLayerMessage(const std::string& game, const std::string& path)
{
    return L"Parent scene for minigame '" + VelkorEngine::ToWide(game) + L"' not contained layer '" +
           VelkorEngine::ToWide(path) + L"'!";
}

// Reports a failed lookup through RaiseFatal, while FindLayerOrThrow raises an Error that the
// caller can catch.
SceneTools::SceneLayer* FindRequiredLayer(const SceneTools::ScenePlayer* scene, const std::string& path,
                                          const std::string& game)
{
    SceneTools::SceneLayer* layer = scene ? scene->FindLayer(path) : nullptr;
    if (!layer)
        VelkorEngine::RaiseFatal(MissingLayerMessage(game, path));
    return layer;
}

SceneTools::SceneLayer* FindLayerOrThrow(const SceneTools::ScenePlayer* scene, const std::string& path,
                                         const std::string& game)
{
    SceneTools::SceneLayer* layer = scene ? scene->FindLayer(path) : nullptr;
    if (!layer)
        throw VelkorEngine::Error(MissingLayerMessage(game, path));
    return layer;
}

void PlaceUnder(GameTools::Sprite2D& sprite, VelkorEngine::GUIWindow* parent)
{
    sprite.SetParentWindow(parent);
    UseCameraOf(sprite, parent);
}

// With no window, no camera on the window or no control in the sprite, nothing is changed here.
void UseCameraOf(GameTools::Sprite2D& sprite, const VelkorEngine::GUIWindow* window)
{
    VelkorEngine::GUIWindow* control = sprite.GetControl();
    // SetCamera passes the camera down to the children as well.
    if (window != nullptr && window->camera != nullptr && control != nullptr)
        control->SetCamera(window->camera);
}

// Without a GUI manager the result is a default vector, and without a window the cursor comes back
// unshifted. A cursor at (500, 300) with a window origin of (120, 80) gives (380, 220).
VelkorEngine::Vector2 CursorIn(const VelkorEngine::GUIWindow* window)
{
    if (VelkorEngine::GUIManager::instance == nullptr)
        return {};
    VelkorEngine::Vector2 cursor = VelkorEngine::GUIManager::instance->GetCursorPosition();
    if (window != nullptr) {
        const VelkorEngine::Vector2 origin = VelkorEngine::GetWindowAbsolutePosition(window);
        cursor.x -= origin.x;
        cursor.y -= origin.y;
    }
    return cursor;
}

VelkorEngine::Camera* SceneCamera(const SceneTools::ScenePlayer* scene)
{
    const SceneTools::SceneLayerContainer* layers = scene ? scene->GetLayerContainer() : nullptr;
    return layers ? layers->GetCamera() : nullptr;
}

// A given parent wins over the scene's root window. The scene's camera wins over the parent's,
// which is used only when the scene has none to offer.
void PlaceInScene(GameTools::Sprite2D& sprite, const SceneTools::ScenePlayer* scene, VelkorEngine::GUIWindow* parent)
{
    if (parent == nullptr && scene != nullptr)
        parent = scene->GetRootWindow();
    VelkorEngine::Camera* camera = SceneCamera(scene);
    if (camera == nullptr) {
        PlaceUnder(sprite, parent);
        return;
    }
    sprite.SetParentWindow(parent);
    if (VelkorEngine::GUIWindow* control = sprite.GetControl())
        control->SetCamera(camera);
}

} // namespace TheGame::MiniGameCommon
