/*
 * Ties the map's rules to the scene. The constructor looks up the lamp and region sprites once;
 * each running frame then turns hover and mouse state into a ColorMapInput, lets the model act on
 * it, copies the model's alphas back with Sync and plays the sounds it queued. The model holds the
 * colours and the sprites only show them, so a change made outside a frame is seen only after a
 * Sync.
 */
#include "game/minigames/color_map/ColorMapGameplay.h"

#include "engine/core/FrameTime.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "game/minigames/common/LayerLookup.h"
#include "game/minigames/common/Sounds.h"
#include "game_tools/sound/SoundLibrary.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/variables/SceneVariableManager.h"

namespace TheGame::ColorMap {

namespace {

const char* const kGameName = "ColorMap";

bool Pressed(const char* key)
{
    return VelkorEngine::Controls::instance && VelkorEngine::Controls::instance->IsPressed(key);
}

// A sprite that is null or has no control counts as not hovered, so its lamp or region takes no
// clicks.
bool Hovered(const GameTools::Sprite2D* sprite)
{
    return sprite && sprite->control && sprite->control->hover;
}

} // namespace

Gameplay::Gameplay(const QuestEngine::MiniGameCreationContext& context) : ModelGame(context)
{
    VelkorEngine::LogMessageW(L"ColorMap Minigame started", VelkorEngine::MessageNormal);
    SetInteractive(true);
    auto sprite = [this](const std::string& path) {
        return MiniGameCommon::FindRequiredLayer(scenePlayer, path, kGameName)->GetSprite();
    };
    for (int k = 0; k < kLampCount; ++k)
        lamps[size_t(k)] = sprite(std::string("lamp_") + kColourNames[size_t(k)] + "_02");
    // Layer names count from one, the arrays from zero: region 0 takes part_s_01 as its click area
    // and part_red_01, part_green_01 and so on as its looks.
    for (int r = 0; r < kRegionCount; ++r) {
        const std::string number = RegionNumber(r);
        regionLayers[size_t(r)].hitArea = sprite("part_s_" + number);
        for (int k = 0; k < kLampCount; ++k)
            regionLayers[size_t(r)].colours[size_t(k)] =
                sprite(std::string("part_") + kColourNames[size_t(k)] + "_" + number);
    }
    Sync();
}

void Gameplay::Sync()
{
    for (int k = 0; k < kLampCount; ++k)
        if (lamps[size_t(k)])
            lamps[size_t(k)]->SetAlpha(model.lampAlpha[size_t(k)]);
    for (int r = 0; r < kRegionCount; ++r)
        for (int k = 0; k < kLampCount; ++k)
            if (auto* layer = regionLayers[size_t(r)].colours[size_t(k)])
                layer->SetAlpha(model.regions[size_t(r)].alpha[size_t(k)]);
}

void Gameplay::PlaySounds()
{
    MiniGameCommon::PlaySounds(sounds, model.sounds);
    // Without emptying the queue, the next frame would play the same sounds again.
    model.sounds.clear();
}

void Gameplay::Refresh(bool paused)
{
    // A skipped map is frozen here, but a map won by painting keeps running its frames, so its
    // last lamp can still fade to rest.
    if (paused || (completed && completedBySkip))
        return;
    // The elapsed time runs as in every other game, so that a win is timed.
    QuestEngine::MiniGameBase::Refresh(false);
    ColorMapInput input;
    input.frameTime = VelkorEngine::CurrentFrameTime();
    input.click = Pressed("MOUSE1");
    for (int k = 0; k < kLampCount; ++k)
        input.lampUnderCursor[size_t(k)] = Hovered(lamps[size_t(k)]);
    for (int r = 0; r < kRegionCount; ++r)
        input.regionUnderCursor[size_t(r)] = Hovered(regionLayers[size_t(r)].hitArea);
    const bool done = model.Refresh(input);
    cursorName = model.cursor;
    if (done) {
        SetInteractive(false);
        QuestEngine::MiniGameBase::Complete(completedBySkip);
    }
    Sync();
    PlaySounds();
}

void Gameplay::Complete(bool bySkip)
{
    SetInteractive(false);
    cursorName = "default";
    model.cursor = "default";
    QuestEngine::MiniGameBase::Complete(bySkip);
    if (bySkip) {
        if (variables)
            variables->SetVariable(kSkipVariable, "1");
        // The solution is copied to the sprites right here, since Refresh returns early for a
        // skipped map and would not show it.
        model.ApplySkipSolution();
        model.RestLamps();
        Sync();
    }
}

void Gameplay::ReopenCompleted(bool bySkip)
{
    // A skipped map stays as its skip left it, the lamps at rest.
    if (bySkip) {
        model.RestLamps();
        Sync();
    }
    ReopenSolved(bySkip);
}

void Gameplay::ShowStateAtOnce()
{
    model.ShowLooksAtOnce();
    Sync();
}

void Gameplay::ReadState(MiniGameCommon::StateReader& reader)
{
    ModelGame::ReadState(reader);
    // The model reports a win only in the frame of a click on a region, so a full map loaded from
    // a save has to be recognised here.
    if (model.AllRegionsColoured())
        ReopenSolved(false);
}

} // namespace TheGame::ColorMap
