/*
 * Loads the description's scene, finds its windows once in the constructor, where a lacking one is
 * a fatal error, and then slides the background along a curve. Update runs the scene first and
 * then Slide, which moves progress towards the end that shown asks for. Setting shown is enough to
 * start or reverse a slide.
 */
#include "game/play/hud/MiniGameDescription.h"

#include "engine/core/FrameTime.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/gui/GUIWindow.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/ScenePlayer.h"

#include <algorithm>

namespace TheGame {

namespace {

VelkorEngine::GUIWindow* RequiredWindow(SceneTools::ScenePlayer& player, const std::string& path)
{
    SceneTools::SceneLayer* layer = player.FindLayer(path);
    VelkorEngine::GUIWindow* window = layer != nullptr ? layer->GetWindow() : nullptr;
    if (window == nullptr)
        VelkorEngine::RaiseFatal(L"ui_minigame_description: cant find layer " + VelkorEngine::ToWide(path));
    return window;
}

} // namespace

MiniGameDescription::MiniGameDescription(VelkorEngine::GUIWindow* parent, const GameTools::DataKeeper* gameData_,
                                         const GUITools::GUITextTool* texts,
                                         SceneTools::SceneVariableManager* variables, GameTools::SoundLibrary* sounds)
    : gameData(gameData_)
{
    player = std::make_unique<SceneTools::ScenePlayer>(sounds, ScenePath, gameData, parent, texts, variables, nullptr,
                                                       nullptr, false);
    player->Start();
    parentWindow = RequiredWindow(*player, "parent");
    backgroundWindow = RequiredWindow(*player, "parent/background");
    RequiredWindow(*player, "parent/background/text");
    // Not tested for null, because RequiredWindow has just found this layer.
    SceneTools::SceneLayer* textLayer = player->FindLayer("parent/background/text");
    if (textLayer->GetSprite() != nullptr)
        textLabel = dynamic_cast<VelkorEngine::GUITextLabel*>(textLayer->GetSprite()->GetControl());
    if (textLabel == nullptr)
        VelkorEngine::RaiseFatal(L"ui_minigame_description: cant find layer parent/background/text");
}

MiniGameDescription::~MiniGameDescription() = default;

void MiniGameDescription::Slide(float dt)
{
    // A full slide takes a quarter of a second. With a about -155.8 and b about 55.8, a hidden
    // window shown for 0.1 seconds goes from progress 1 to 0.6 and from offset -100 to about
    // -22.6.
    progress = std::clamp(progress - (shown ? 1.0f : -1.0f) * 4.0f * dt, 0.0f, 1.0f);
    backgroundWindow->SetPosition(VelkorEngine::Vector2{0.0f, OffsetAt(progress)});
    const bool visible = progress <= 0.9999f;
    // The parent is hidden only at the very end of the slide, and updated only when that changes.
    if (parentWindow->visible != visible) {
        parentWindow->visible = visible;
        parentWindow->UpdateVisible();
    }
}

void MiniGameDescription::SettleSlide()
{
    // Moves no window itself; the next Slide applies the offset and the visibility.
    progress = shown ? 0.0f : 1.0f;
}

void MiniGameDescription::Update()
{
    player->Update();
    Slide(VelkorEngine::CurrentFrameTime());
}

} // namespace TheGame
