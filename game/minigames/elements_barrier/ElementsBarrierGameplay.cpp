#include "game/minigames/elements_barrier/ElementsBarrierGameplay.h"

#include "engine/core/FrameTime.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "game/minigames/common/LayerLookup.h"
#include "game/minigames/common/Sounds.h"
#include "game_tools/sound/SoundLibrary.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayer.h"

namespace TheGame::ElementsBarrier {

namespace {

const char* const kGameName = "ElementsBarrier";

bool Down(const char* key)
{
    return VelkorEngine::Controls::instance && VelkorEngine::Controls::instance->IsDown(key);
}

bool Pressed(const char* key)
{
    return VelkorEngine::Controls::instance && VelkorEngine::Controls::instance->IsPressed(key);
}

// Writes the model's messages to the log as normal messages.
void LogModelMessages(ElementsBarrierModel& model)
{
    for (const std::string& text : model.logs)
        VelkorEngine::LogMessageW(VelkorEngine::ToWide(text), VelkorEngine::MessageNormal);
    model.logs.clear();
}

} // namespace

Gameplay::Gameplay(const QuestEngine::MiniGameCreationContext& context) : MiniGameBase(context)
{
    VelkorEngine::LogMessageW(VelkorEngine::ToWide(kLogStarted), VelkorEngine::MessageNormal);
    auto sprite = [this](const std::string& path) {
        return MiniGameCommon::FindRequiredLayer(scenePlayer, path, kGameName)->GetSprite();
    };
    for (int c = 0; c < kControlCount; ++c) {
        const std::string name = kControlNames[size_t(c)];
        controls[size_t(c)] = {sprite(name + "_n"), sprite(name + "_s"), sprite(name + "_u")};
    }
    for (int t = 0; t < kTileCount; ++t) {
        tiles[size_t(t)] = {sprite(kTiles[size_t(t)].baseLayer), sprite(kTiles[size_t(t)].glowLayer)};
        model.offsets[size_t(t)] = tiles[size_t(t)].base->GetPosition();
    }
    for (int e = 0; e < 4; ++e)
        elementGlows[size_t(e)] = sprite(kElementGlowLayers[size_t(e)]);
    whirligigDone = sprite(kWhirligigDoneLayer);
    // A scene restored from its saved state keeps the tiles where they were.
    if (model.OffsetsAtHome())
        model.ApplyStartOffsets();
    for (int t = 0; t < kTileCount; ++t)
        model.glowAlpha[size_t(t)] = tiles[size_t(t)].glow->GetAlpha();
    for (int c = 0; c < kControlCount; ++c) {
        model.controls[size_t(c)].over = controls[size_t(c)].over->GetAlpha();
        model.controls[size_t(c)].held = controls[size_t(c)].held->GetAlpha();
    }
    softReset = true;
    SetActive(false);
    PlayModelSounds();
    for (int t = 0; t < kTileCount; ++t)
        tiles[size_t(t)].base->SetPosition(model.offsets[size_t(t)]);
}

void Gameplay::PlayModelSounds()
{
    MiniGameCommon::PlaySounds(sounds, model.sounds);
    model.sounds.clear();
}

void Gameplay::Sync()
{
    for (int t = 0; t < kTileCount; ++t) {
        tiles[size_t(t)].base->SetPosition(model.offsets[size_t(t)]);
        tiles[size_t(t)].glow->SetAlpha(model.glowAlpha[size_t(t)]);
    }
    if (model.phase == Play || model.phase == Turning || model.phase == Finish)
        for (int c = 0; c < kControlCount; ++c) {
            controls[size_t(c)].over->SetAlpha(model.controls[size_t(c)].over);
            controls[size_t(c)].held->SetAlpha(model.controls[size_t(c)].held);
        }
}

void Gameplay::Refresh(bool paused)
{
    if (paused)
        return;
    ElementsInput input;
    input.frameTime = VelkorEngine::CurrentFrameTime();
    input.mouseDown = Down("MOUSE1");
    input.mousePressed = Pressed("MOUSE1");
    for (int c = 0; c < kControlCount; ++c) {
        const auto* control = controls[size_t(c)].normal->control;
        input.controlUnderCursor[size_t(c)] = control && control->hover;
        input.normalAlpha[size_t(c)] = controls[size_t(c)].normal->GetAlpha();
    }
    const int32_t before = model.phase;
    const int32_t checks = model.elementChecks;
    const bool finish = model.Refresh(input, completed);
    LogModelMessages(model);
    if (before == WaitingForAmulets && model.phase == Play) {
        SetActive(true);
        SetInteractive(true);
    }
    if (model.elementChecks != checks) {
        for (int e = 0; e < 4; ++e)
            elementGlows[size_t(e)]->SetAlpha(model.elementGlow[size_t(e)]);
        whirligigDone->SetAlpha(0.0f);
    }
    if (finish)
        whirligigDone->SetAlpha(1.0f);
    Sync();
    PlayModelSounds();
    if (finish) {
        cursorName = "default";
        SetInteractive(false);
        QuestEngine::MiniGameBase::Complete(completedBySkip);
    }
    QuestEngine::MiniGameBase::Refresh(false);
}

void Gameplay::Complete(bool bySkip)
{
    // The player's own solution stays the player's: a skip once the
    // elements are in place changes nothing.
    if (bySkip && FinishingByPlay())
        return;
    completedBySkip = bySkip;
    model.Complete(bySkip);
}

void Gameplay::SoftReset()
{
    model.SoftReset();
    LogModelMessages(model);
    SetActive(false);
    PlayModelSounds();
    Sync();
}

void Gameplay::WriteState(MiniGameCommon::StateWriter& writer) const
{
    model.WriteState(writer);
}

void Gameplay::ReadState(MiniGameCommon::StateReader& reader)
{
    model.ReadState(reader);
    // The tiles stand where the saved arrangement has them, whatever the
    // close-up showed: a close-up played afresh shows the start board, and
    // one the game left shows the board it was left with.
    model.PlaceTilesBySlots();
    for (int t = 0; t < kTileCount; ++t)
        tiles[size_t(t)].base->SetPosition(model.offsets[size_t(t)]);
    // Once the barrier is played, the quarters that hold their tiles glow,
    // whatever the close-up kept.
    if (model.phase != WaitingForAmulets && model.phase != SkipSlide) {
        model.ElementGlowsOfArrangement();
        for (int e = 0; e < 4; ++e)
            elementGlows[size_t(e)]->SetAlpha(model.elementGlow[size_t(e)]);
    }
    // A barrier saved finished reopens solved: the finish is not completed
    // a second time. One saved in the skip's slide has not completed yet; it
    // completes at the slide's end, as by the skip it came from.
    if (model.phase == Finish) {
        ReopenSolved(false);
        // The finished barrier's whirligig stays lit, whether or not the
        // close-up kept its look.
        whirligigDone->SetAlpha(1.0f);
    } else if (model.phase == SkipSlide)
        completedBySkip = true;
    // Its amulets went in when it was first played: a barrier reopened
    // unsolved is played on, and offers its description and skip again, as
    // when the amulets made it active.
    if (model.phase == Play || model.phase == Turning) {
        SetActive(true);
        SetInteractive(true);
    }
}

void Gameplay::ShowStateAtOnce()
{
    model.ShowLooksAtOnce();
    Sync();
}

bool Gameplay::FinishingByPlay() const
{
    return !completed && !completedBySkip && model.phase == Finish;
}

} // namespace TheGame::ElementsBarrier
