#include "game/minigames/common/LayerLookup.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIWindow.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/ScenePlayer.h"

namespace TheGame::MiniGameCommon {

std::wstring MissingLayerMessage(const std::string& game, const std::string& path)
{
    return L"Parent scene for minigame '" + VelkorEngine::ToWide(game) + L"' not contained layer '" +
           VelkorEngine::ToWide(path) + L"'!";
}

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
    VelkorEngine::GUIWindow* control = sprite.GetControl();
    if (parent != nullptr && parent->camera != nullptr && control != nullptr && control->camera != parent->camera)
        control->SetCamera(parent->camera);
}

} // namespace TheGame::MiniGameCommon
