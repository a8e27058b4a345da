/*
 * Connects the door's model to the sprites of its scene. The constructor finds the layers and
 * copies their present look into the model; after that data flows one way, with Refresh passing
 * hover and click to the model's Frame and Sync writing positions and alphas back. Places change
 * in the model at once, while the sprites follow through its fades over later frames.
 */
#include "game/minigames/military_base_door/MilitaryBaseDoorGameplay.h"

#include "engine/core/FrameTime.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "game/minigames/common/LayerLookup.h"
#include "game_tools/sound/SoundLibrary.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayer.h"

#include <vector>

namespace TheGame::MilitaryBaseDoor {

namespace {

const char* const kGameName = "ce_military_base";

// The place positions, read from the placeholders by the first game made
// and kept for every later one while the program runs.
std::vector<Vec2>& PlaceList()
{
    static std::vector<Vec2> places;
    return places;
}

} // namespace

Gameplay::Gameplay(const QuestEngine::MiniGameCreationContext& context) : MiniGameBase(context)
{
    // Ends in a fatal error when the layer or its sprite is missing, so the pointers stored below
    // are used later without null checks.
    auto sprite = [this](const std::string& path) {
        GameTools::Sprite2D* s = MiniGameCommon::FindRequiredLayer(scenePlayer, path, kGameName)->GetSprite();
        if (!s)
            VelkorEngine::RaiseFatal(MiniGameCommon::MissingLayerMessage(kGameName, path));
        return s;
    };
    for (int i = 0; i < kTileCount; ++i) {
        // Layers are numbered from 1 and tiles from 0: tile 0 uses "_1" and "_1_induced".
        pictures[std::size_t(i)] = sprite("_" + std::to_string(i + 1));
        induced[std::size_t(i)] = sprite("_" + std::to_string(i + 1) + "_induced");
    }
    if (PlaceList().empty())
        for (int i = 0; i < kTileCount; ++i) {
            const VelkorEngine::Vector2 p = sprite("_" + std::to_string(i + 1) + "_placeholder")->GetPosition();
            PlaceList().push_back({p.x, p.y});
        }
    pressedGlow = sprite("pressed_glow");
    std::array<Vec2, kTileCount> places{};
    for (int i = 0; i < kTileCount; ++i)
        places[std::size_t(i)] = PlaceList()[std::size_t(i)];
    // The size of the first picture stands for all sixteen when the glow is centred.
    const VelkorEngine::Vector2 glowSize = pressedGlow->control->size;
    const VelkorEngine::Vector2 tileSize = pictures[0]->control->size;
    model = std::make_unique<MilitaryBaseDoorModel>(places, Vec2{glowSize.x, glowSize.y}, Vec2{tileSize.x, tileSize.y});
    // Starts the model from the look the scene has now, so the first Sync changes nothing visible
    // and the arrangement fade begins from the sprites' present alphas.
    for (int i = 0; i < kTileCount; ++i) {
        MilitaryBaseDoorChip& tile = model->tiles[std::size_t(i)];
        const VelkorEngine::Vector2 p = pictures[std::size_t(i)]->GetPosition();
        const VelkorEngine::Vector2 q = induced[std::size_t(i)]->GetPosition();
        tile.picturePosition = {p.x, p.y};
        tile.inducedPosition = {q.x, q.y};
        tile.pictureAlpha = pictures[std::size_t(i)]->GetAlpha();
        tile.inducedAlpha = induced[std::size_t(i)]->GetAlpha();
    }
    const VelkorEngine::Vector2 g = pressedGlow->GetPosition();
    model->glowPosition = {g.x, g.y};
    model->glowAlpha = pressedGlow->GetAlpha();
    Sync();
}

Gameplay::~Gameplay() = default;

void Gameplay::Sync()
{
    for (int i = 0; i < kTileCount; ++i) {
        const MilitaryBaseDoorChip& tile = model->tiles[std::size_t(i)];
        pictures[std::size_t(i)]->SetPosition({tile.picturePosition.x, tile.picturePosition.y});
        pictures[std::size_t(i)]->SetAlpha(tile.pictureAlpha);
        induced[std::size_t(i)]->SetPosition({tile.inducedPosition.x, tile.inducedPosition.y});
        induced[std::size_t(i)]->SetAlpha(tile.inducedAlpha);
    }
    pressedGlow->SetPosition({model->glowPosition.x, model->glowPosition.y});
    pressedGlow->SetAlpha(model->glowAlpha);
}

// A paused frame returns before the model sees any time, so fades stand still and clicks are not
// taken.
void Gameplay::Refresh(bool paused)
{
    if (paused)
        return;
    FrameInput in;
    in.dt = VelkorEngine::CurrentFrameTime();
    in.pressed = VelkorEngine::Controls::instance && VelkorEngine::Controls::instance->IsPressed("MOUSE1");
    for (int i = 0; i < kTileCount; ++i)
        in.hovered[std::size_t(i)] = pictures[std::size_t(i)]->control && pictures[std::size_t(i)]->control->hover;
    const FrameOutput out = model->Frame(in);
    if (sounds)
        for (Sound s : out.sounds)
            sounds->Play(s == Sound::Select ? "sounds/mini_games/ce_military_base_door/select"
                                            : "sounds/mini_games/ce_military_base_door/move",
                         false, 0.2f);
    // Done before Complete so that the sprites already show the last step of the fade when the
    // game ends.
    Sync();
    if (out.complete)
        Complete(false);
    elapsed += in.dt;
}

// Sync is needed here because no frame step follows to carry the new positions and alphas to the
// sprites.
void Gameplay::ShowStateAtOnce()
{
    model->PlaceAtOnce();
    Sync();
}

void Gameplay::Complete(bool bySkip)
{
    // The skip only sets the places and starts the arrangement fade; the pictures move in later
    // Refresh calls. A win by play arrives here from Refresh with the tiles already home.
    if (bySkip)
        model->SkipToSolved();
    MiniGameBase::Complete(bySkip);
}

// Without a Sync on purpose of the fade: the tiles must vanish from their old positions before
// they appear on the starting ones.
void Gameplay::SoftReset()
{
    model->SoftReset();
}

void Gameplay::WriteState(MiniGameCommon::StateWriter& writer) const
{
    WriteDoorState(writer, *model);
}

void Gameplay::ReadState(MiniGameCommon::StateReader& reader)
{
    // Throws on a refused list before any place has changed, so the solved test below sees only an
    // accepted arrangement.
    ReadDoorState(reader, *model);
    if (model->Solved())
        ReopenSolved(false);
}

bool Gameplay::FinishingByPlay() const
{
    // A swap exchanges the places at the click, so Solved() holds during the whole fade while
    // neither completion flag is set yet.
    return !completed && !completedBySkip && model->Solved();
}

} // namespace TheGame::MilitaryBaseDoor
