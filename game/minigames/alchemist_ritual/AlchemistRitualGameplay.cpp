/*
 * Joins the moon puzzle's rules to the scene's layers. The constructor finds the moon and arrow
 * pictures, then each frame gathers mouse, cursor and hover state into one input, lets the model
 * advance, plays the sounds it queued and copies its positions and alphas back onto the sprites.
 * The model is the owner of that state and the sprites only mirror it, so moving the moon's sprite
 * directly is undone by the next Sync. Index k means the same direction in sprites, input and
 * model.
 */
#include "game/minigames/alchemist_ritual/AlchemistRitualGameplay.h"

#include "engine/core/FrameTime.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "game/minigames/common/LayerLookup.h"
#include "game/minigames/common/Sounds.h"
#include "game_tools/sound/SoundLibrary.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayer.h"

namespace TheGame::AlchemistRitual {

namespace {

const char* const kGameName = "AlchemistRitual";

bool Down(const char* key)
{
    return VelkorEngine::Controls::instance && VelkorEngine::Controls::instance->IsDown(key);
}

} // namespace

Gameplay::Gameplay(const QuestEngine::MiniGameCreationContext& context) : ModelGame(context)
{
    auto sprite = [this](const std::string& path) {
        return MiniGameCommon::FindRequiredLayer(scenePlayer, path, kGameName)->GetSprite();
    };
    tokenSprite = sprite("moon_parent");
    tokenGlow = sprite("moon_parent/glow");
    // Layers are numbered from 1 and directions from 0, so arrow_01 is direction 0 (row + 1) and
    // arrow_04 is direction 3 (column - 1).
    for (int k = 0; k < 4; ++k) {
        const std::string arrow = "moon_parent/arrow_0" + std::to_string(k + 1);
        arrows[size_t(k)] = {sprite(arrow), sprite(arrow + "/arrow/selection"), sprite(arrow + "/glow"),
                             sprite(arrow + "/light")};
    }
    model = std::make_unique<AlchemistRitualModel>(tokenSprite->GetPosition());
    softReset = true;
}

void Gameplay::Sync()
{
    tokenSprite->SetPosition(model->moonPosition);
    tokenSprite->SetAlpha(model->moonAlpha);
    for (int k = 0; k < 4; ++k) {
        const Arrow& state = model->arrows[size_t(k)];
        ArrowSprites& sprites = arrows[size_t(k)];
        // UpdateEnabled runs only when the flag changes, not on each frame.
        if (sprites.arrow->control->enabled != state.enabled) {
            sprites.arrow->control->enabled = state.enabled;
            sprites.arrow->control->UpdateEnabled();
        }
        sprites.arrow->SetAlpha(state.arrowAlpha);
        sprites.glow->SetAlpha(state.glowAlpha);
        sprites.light->SetAlpha(state.lightAlpha);
    }
}

void Gameplay::Refresh(bool paused)
{
    // While paused the model gets no frame time, so a slide or fade halts where it is.
    if (paused)
        return;
    QuestEngine::MiniGameBase::Refresh(false);
    AlchemistInput input;
    input.frameTime = VelkorEngine::CurrentFrameTime();
    input.mouseDown = Down("MOUSE1");
    // The token's position is measured in its parent window.
    input.cursor = MiniGameCommon::CursorIn(tokenSprite && tokenSprite->control ? tokenSprite->control->parent : nullptr);
    for (int k = 0; k < 4; ++k) {
        const auto* control = arrows[size_t(k)].selection->control;
        input.selectionUnderCursor[size_t(k)] = control && control->hover;
    }
    const bool atGoal = model->Refresh(input);
    MiniGameCommon::PlaySounds(sounds, model->sounds);
    // Emptied once played, or the same click would sound again next frame.
    model->sounds.clear();
    if (atGoal)
        Complete(false);
    Sync();
}

void Gameplay::ReadState(MiniGameCommon::StateReader& reader)
{
    ModelGame::ReadState(reader);
    // The goal test reads the model, so it must follow the base call that takes in the saved
    // state.
    if (model->col == kGoalCol && model->row == kGoalRow)
        ReopenSolved(false);
}

} // namespace TheGame::AlchemistRitual
