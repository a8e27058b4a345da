/*
 * Joins the model to the scene in both directions. Each unpaused Refresh gathers the frame time,
 * mouse and hovered zones, runs one model frame and passes on its cursor, flags and sounds, and
 * Sync copies alphas and enabled windows to the layers. In return the model calls ShowFrame,
 * PlayMove, IsMoving and Stop to run the totems' animations, and polls IsMoving before it goes on.
 * A change to the model outside Refresh needs a Sync to be seen at once.
 */
#include "game/minigames/temple_gate/TempleGateGameplay.h"

#include "engine/animation/AnimationControl.h"
#include "engine/core/FrameTime.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "game/minigames/common/LayerLookup.h"
#include "game_tools/sound/SoundLibrary.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/variables/SceneVariableManager.h"

namespace TheGame::TempleGate {

namespace {

const char* const kGameName = "temple_gate";
// Set when the skip's final pictures have faded in.
const char* const kSkipDoneVariable = "temple_gate_minigame_skip_completed";

// Null for a layer without a sprite. The constructor refuses a totem layer without an animation,
// so the totem methods use the result untested.
VelkorEngine::AnimationControl* Animation(const SceneTools::SceneLayer* layer)
{
    return layer && layer->GetSprite() ? layer->GetSprite()->GetFrameAnimation() : nullptr;
}

void SetWindowEnabled(SceneTools::SceneLayer* layer, bool enabled)
{
    // A layer may have no window, and UpdateEnabled runs only on a real change, since Sync comes
    // here every frame.
    VelkorEngine::GUIWindow* window = layer ? layer->GetWindow() : nullptr;
    if (window && window->enabled != enabled) {
        window->enabled = enabled;
        window->UpdateEnabled();
    }
}

const char* SoundName(Sound s)
{
    switch (s) {
    case Sound::Select: return "sounds/mini_games/temple_gate/select";
    case Sound::Move: return "sounds/mini_games/temple_gate/move";
    default: return "sounds/mini_games/temple_gate/attack";
    }
}

} // namespace

// The order matters: the model's constructor calls ShowFrame for the starting totems, so the
// layers must be found and their animations checked before it is made.
Gameplay::Gameplay(const QuestEngine::MiniGameCreationContext& context) : ModelGame(context)
{
    VelkorEngine::LogMessageW(L"TempleGate minigame constructor", VelkorEngine::MessageSuccess);
    auto required = [this](const std::string& path) {
        SceneTools::SceneLayer* layer = MiniGameCommon::FindRequiredLayer(scenePlayer, path, kGameName);
        if (!layer->GetSprite())
            VelkorEngine::RaiseFatal(MiniGameCommon::MissingLayerMessage(kGameName, path));
        return layer;
    };
    for (int32_t t = 0; t < kTotemCount - 1; ++t)
        for (int32_t l = 0; l < 4; ++l) {
            SceneTools::SceneLayer* layer = required(TotemLayerName(t, l));
            if (!Animation(layer))
                VelkorEngine::RaiseFatal(L"Layer '" + std::wstring(layer->GetPath().begin(), layer->GetPath().end()) +
                                         L"' of minigame 'temple_gate' has no frame animation!");
            totemLayers[std::size_t(t)][std::size_t(l)] = layer;
        }
    for (int32_t p = 0; p < kPlaceCount; ++p) {
        zones[std::size_t(p)] = required(std::string("active_zone_position_") + kPlaces[std::size_t(p)].name);
        glows[std::size_t(p)] = required(std::string("glow_") + kPlaces[std::size_t(p)].name);
    }
    model = std::make_unique<TempleGateModel>(static_cast<TotemAnimator&>(*this));
    // The model takes over the scene's own alphas, so the first Sync writes back what the layers
    // already show and the fades start from there.
    for (int32_t t = 0; t < kTotemCount - 1; ++t)
        for (int32_t l = 0; l < 4; ++l)
            model->totems[std::size_t(t)].alpha[std::size_t(l)] =
                totemLayers[std::size_t(t)][std::size_t(l)]->GetSprite()->GetAlpha();
    for (int32_t p = 0; p < kPlaceCount; ++p)
        model->glowAlpha[std::size_t(p)] = glows[std::size_t(p)]->GetSprite()->GetAlpha();
    SetInteractive(false);
    SetActive(false);
    Sync();
}

Gameplay::~Gameplay() = default;

// All four layers get the same frame, so a change of look does not shift the totem. PlayMove
// narrows the range, so it is set back to start at 0, and the position is then the frame number
// itself.
void Gameplay::ShowFrame(int32_t totem, int32_t frame)
{
    if (totem < 0 || totem >= kTotemCount - 1)
        return;
    for (SceneTools::SceneLayer* layer : totemLayers[std::size_t(totem)]) {
        VelkorEngine::AnimationControl* animation = Animation(layer);
        animation->ranges.clear();
        animation->ranges[0] = {0u, uint32_t(kLastFrame)};
        animation->currentRange = 0;
        animation->position = float(frame);
        // A still picture: a layer's own looping playback would run it.
        animation->playing = false;
        // Shown from the next draw on, not only once the layer's frames
        // are next advanced.
        animation->Update(0.0f);
    }
}

// Runs the four layers together, so the visible one moves whichever look is shown. first may be
// above last: going back along a link with frames 0 and 5 asks for 5 to 0. The position 0 is the
// start of the move, not a frame number.
void Gameplay::PlayMove(int32_t totem, int32_t first, int32_t last)
{
    if (totem < 0 || totem >= kTotemCount - 1)
        return;
    for (SceneTools::SceneLayer* layer : totemLayers[std::size_t(totem)]) {
        VelkorEngine::AnimationControl* animation = Animation(layer);
        animation->ranges.clear();
        animation->ranges[0] = {uint32_t(first), uint32_t(last)};
        animation->position = 0.0f;
        animation->currentRange = 0;
        animation->playing = true;
        animation->completed = false;
        // A move plays once; a looping layer would never finish it.
        animation->looping = false;
    }
}

// A totem counts as moving while any of its layers plays. A number outside the totems is not
// moving, so nothing waits on it.
bool Gameplay::IsMoving(int32_t totem) const
{
    if (totem < 0 || totem >= kTotemCount - 1)
        return false;
    for (const SceneTools::SceneLayer* layer : totemLayers[std::size_t(totem)])
        if (Animation(layer)->playing)
            return true;
    return false;
}

// Range and position stay, so the totem freezes on the picture it had reached.
void Gameplay::Stop(int32_t totem)
{
    if (totem < 0 || totem >= kTotemCount - 1)
        return;
    for (SceneTools::SceneLayer* layer : totemLayers[std::size_t(totem)])
        Animation(layer)->playing = false;
}

// Copies one way only, from model to scene: an alpha set straight on a sprite is lost at the next
// call.
void Gameplay::Sync()
{
    for (int32_t t = 0; t < kTotemCount - 1; ++t)
        for (int32_t l = 0; l < 4; ++l) {
            SceneTools::SceneLayer* layer = totemLayers[std::size_t(t)][std::size_t(l)];
            layer->GetSprite()->SetAlpha(model->totems[std::size_t(t)].alpha[std::size_t(l)]);
            SetWindowEnabled(layer, model->totems[std::size_t(t)].enabled[std::size_t(l)]);
        }
    for (int32_t p = 0; p < kPlaceCount; ++p) {
        glows[std::size_t(p)]->GetSprite()->SetAlpha(model->glowAlpha[std::size_t(p)]);
        SetWindowEnabled(zones[std::size_t(p)], model->zoneEnabled[std::size_t(p)]);
    }
}

void Gameplay::Refresh(bool paused)
{
    // A paused frame leaves the model, its fades and elapsed untouched.
    if (paused)
        return;
    FrameInput in;
    in.dt = VelkorEngine::CurrentFrameTime();
    in.pressed = VelkorEngine::Controls::instance && VelkorEngine::Controls::instance->IsPressed("MOUSE1");
    for (int32_t p = 0; p < kPlaceCount; ++p)
        in.zoneHovered[std::size_t(p)] = zones[std::size_t(p)]->IsMouseOver();
    const SceneTools::SceneLayer* unnamed = scenePlayer ? scenePlayer->FindLayer("") : nullptr;
    in.goBackHovered = unnamed && unnamed->IsMouseOver();
    in.completed = completed;
    const FrameOutput out = model->Frame(in);
    cursorName = model->cursorKey;
    SetInteractive(model->interactive);
    SetActive(model->active);
    if (sounds)
        for (Sound s : out.sounds)
            sounds->Play(SoundName(s), false, 0.2f);
    if (out.skipFinished && variables)
        variables->SetVariable(kSkipDoneVariable, "1");
    Sync();
    if (out.complete)
        Complete(false);
    elapsed += in.dt;
}

// A skip only starts here: the model enters its fade-out, and later Refresh calls must go on to
// finish it and set the skip variable.
void Gameplay::Complete(bool bySkip)
{
    model->Complete(bySkip);
    SetInteractive(false);
    SetActive(false);
    Sync();
    MiniGameBase::Complete(bySkip);
}

void Gameplay::ShowStateAtOnce()
{
    model->ShowLooksAtOnce();
    Sync();
}

// The model gets its finished pictures before ReopenSolved, and Sync then shows them. A skip puts
// the totems on their goal places; a game solved by play keeps each totem where the player left
// it.
void Gameplay::ReopenCompleted(bool bySkip)
{
    if (bySkip) {
        // Skipped, the gate shows the final pictures its skip ended on.
        model->ShowSkipFinish();
        ReopenSolved(true);
        Sync();
        return;
    }
    // Solved by play, it shows the final pictures its ending faded in.
    model->ShowSolvedFinish();
    ReopenSolved(bySkip);
    Sync();
}

void Gameplay::ReadState(MiniGameCommon::StateReader& reader)
{
    // The places are read first because Solved judges them; a bad list throws and ends the load
    // here. The variable is asked only when the teams are not all on their goal rows.
    ModelGame::ReadState(reader);
    if (model->Solved()) {
        // The teams stand swapped: the game waits in its solved state.
        ReopenCompleted(false);
    } else if (variables && variables->GetVariable(kSkipDoneVariable) == "1") {
        // The skip shows its final pictures over the places as they stood;
        // it shows them again, without completing the game a second time.
        ReopenCompleted(true);
    }
    Sync();
}

void WriteModelState(MiniGameCommon::StateWriter& writer, const TempleGateModel& model)
{
    WriteTempleState(writer, model);
}

void ReadModelState(MiniGameCommon::StateReader& reader, TempleGateModel& model)
{
    ReadTempleState(reader, model);
}

} // namespace TheGame::TempleGate
