/*
 * Shows the ring puzzle of the drawer on scene sprites, with the rules left to a separate model. A
 * Ring ties two buttons to the tiles now standing on its places, which it finds through the
 * model's board. Each unpaused Refresh passes the clicks and the turning ring's progress to the
 * model, applies the ring animations and sounds it returns, and copies the alphas to the sprites.
 * Since Ring reads the board and the direction at each call, the model must be up to date before
 * SetAnimation runs.
 */
#include "game/minigames/sub_drawer/SubDrawerGameplay.h"

#include "engine/animation/AnimationControl.h"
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
#include "scene_tools/player/ScenePlayer.h"

namespace TheGame::SubDrawer {

namespace {

GameTools::Sprite2D* Sprite(const SceneTools::ScenePlayer* scene, const std::string& path, const std::string& game)
{
    SceneTools::SceneLayer* layer = MiniGameCommon::FindRequiredLayer(scene, path, game);
    if (!layer->GetSprite())
        VelkorEngine::RaiseFatal(MiniGameCommon::MissingLayerMessage(game, path));
    return layer->GetSprite();
}

// A layer without a test window gives no click, and neither does a moment when no Controls
// instance exists.
bool Clicked(const SceneTools::SceneLayer* layer)
{
    const VelkorEngine::GUIWindow* window = layer->GetTestWindow();
    return window && window->hover && VelkorEngine::Controls::instance &&
           VelkorEngine::Controls::instance->IsPressed("MOUSE1");
}

} // namespace

// Keeps a reference to its owner and uses the owner's scene at once, so the base part of the game
// must already be constructed.
Ring::Ring(Gameplay& owner, int ringIndex) : game(owner), index(ringIndex)
{
    for (int d = 0; d < 2; ++d)
        buttons[d] = MiniGameCommon::FindRequiredLayer(game.scenePlayer, kRingRows[index].buttons[d], game.name);
}

// Tiles move between places, so the range comes from the place and the direction, and the sprite
// from the tile standing there. With play false the tiles are set to the first frame of that range
// and stay still.
void Ring::SetAnimation(bool play)
{
    const int direction = game.model.directions[index];
    for (const RingPlace& place : kRingRows[index].places) {
        GameTools::Sprite2D* sprite = game.tileSprites[game.model.board[place.place]];
        VelkorEngine::AnimationControl* animation = sprite->GetModelAnimation();
        if (!animation)
            continue;
        const FrameRange range = place.ranges[direction];
        animation->playing = false;
        animation->completed = false;
        // Drops the range the tile had from an earlier place. That removes the full range as well,
        // so it is put back before range 0 is set.
        animation->ranges.clear();
        animation->ranges[VelkorEngine::AnimationControl::FullRange] = {0, animation->frameCount - 1};
        animation->SetRange(0, uint32_t(range.first), uint32_t(range.last));
        animation->currentRange = 0;
        animation->position = 0.0f;
        // Both frames are set by hand so that a stopped tile shows the start of its range too,
        // without waiting for the animation to advance.
        animation->frameA = uint32_t(range.first);
        animation->frameB = uint32_t(range.first);
        animation->blend = 0.0f;
        animation->playing = play;
    }
}

// Looks the tiles up through the board again, so the board must still match the one SetAnimation
// used. A tile without a model animation is passed over.
bool Ring::Finished() const
{
    for (const RingPlace& place : kRingRows[index].places) {
        const VelkorEngine::AnimationControl* animation =
            game.tileSprites[game.model.board[place.place]]->GetModelAnimation();
        // The frame clock never advances an animation of one frame, so it
        // would never report completion; such a tile has nothing to wait for.
        if (animation && animation->frameCount > 1 && animation->playing && !animation->completed)
            return false;
    }
    return true;
}

Gameplay::Gameplay(const QuestEngine::MiniGameCreationContext& context) : MiniGameBase(context)
{
    VelkorEngine::LogMessageW(L"SubDrawer minigame started", VelkorEngine::MessageSuccess);
    for (int t = 0; t < kTiles; ++t) {
        tileSprites[t] = Sprite(scenePlayer, kTileRows[t].tileLayer, name);
        overlaySprites[t] = Sprite(scenePlayer, kTileRows[t].overlayLayer, name);
        glowSprites[t] = Sprite(scenePlayer, kTileRows[t].glowLayer, name);
        // The scene's own alphas become the model's starting values, so the first ShowModel
        // changes nothing that the model has not changed.
        model.looks[t].tileAlpha = tileSprites[t]->GetAlpha();
        model.looks[t].overlayAlpha = overlaySprites[t]->GetAlpha();
        model.looks[t].glowAlpha = glowSprites[t]->GetAlpha();
    }
    // Must follow the loop above, because SetAnimation reaches the tiles through tileSprites.
    for (int r = 0; r < kRings; ++r) {
        rings[r] = std::make_unique<Ring>(*this, r);
        rings[r]->SetAnimation(false);
    }
}

Gameplay::~Gameplay() = default;

void Gameplay::ShowModel()
{
    for (int t = 0; t < kTiles; ++t) {
        tileSprites[t]->SetAlpha(model.looks[t].tileAlpha);
        overlaySprites[t]->SetAlpha(model.looks[t].overlayAlpha);
        glowSprites[t]->SetAlpha(model.looks[t].glowAlpha);
    }
}

// Shared by Refresh and Complete, so a skip's animations and sounds take the same path as those of
// a normal frame.
void Gameplay::Apply(const FrameOutput& out)
{
    for (const RingAnimation& animation : out.animations)
        rings[animation.ring]->SetAnimation(animation.play);
    MiniGameCommon::PlaySounds(sounds, out.sounds);
}

void Gameplay::Refresh(bool paused)
{
    if (paused)
        return;
    FrameInput in;
    in.frameTime = VelkorEngine::CurrentFrameTime();
    for (int r = 0; r < kRings; ++r)
        for (int d = 0; d < 2; ++d)
            in.buttonClicked[r][d] = Clicked(rings[r]->buttons[d]);
    // With no ring turning there is nothing to wait for, and the negative index must not reach the
    // array.
    in.ringAnimationsFinished = model.turningRing < 0 || rings[model.turningRing]->Finished();
    const FrameOutput out = model.Refresh(in, completed);
    Apply(out);
    ShowModel();
    if (out.completeSolved) {
        Complete(false);
        SetInteractive(false);
    }
    elapsed += in.frameTime;
}

void Gameplay::Complete(bool bySkip)
{
    if (bySkip) {
        FrameOutput out;
        model.StartSkip(&out);
        // This output is local to the call and Refresh never sees it, so whatever StartSkip queued
        // has to be applied here.
        Apply(out);
        SetActive(false);
    }
    MiniGameBase::Complete(bySkip);
}

// Without the second call the sprites would keep their old alphas until the next unpaused Refresh.
void Gameplay::ShowStateAtOnce()
{
    model.ShowLooksAtOnce();
    ShowModel();
}

void Gameplay::WriteState(MiniGameCommon::StateWriter& writer) const
{
    for (int32_t tile : model.Save())
        writer.WriteInt32(tile);
}

// Only reads the numbers. Whether they make a valid board is decided by Load, and ReadState turns
// its refusal into a StateReadError.
std::array<int32_t, kTiles> ReadSavedBoard(MiniGameCommon::StateReader& reader)
{
    std::array<int32_t, kTiles> board{};
    for (int32_t& tile : board)
        tile = reader.ReadInt32();
    return board;
}

void Gameplay::ReadState(MiniGameCommon::StateReader& reader)
{
    const std::array<int32_t, kTiles> board = ReadSavedBoard(reader);
    if (!model.Load(board))
        throw MiniGameCommon::StateReadError();
    // The loaded board may put other tiles on each place, so every ring sets its tiles again. This
    // has to come after Load, since SetAnimation reads the board.
    for (const auto& ring : rings)
        ring->SetAnimation(false);
    // A reopened drawer is idle: its tiles show, also those a skip faded
    // out, so that a ring turned shows its tiles moving.
    for (int t = 0; t < kTiles; ++t)
        model.looks[t].tileAlpha = 1.0f;
    ShowModel();
    // A board saved solved reopens solved.
    if (model.Solved())
        ReopenSolved(false);
}

} // namespace TheGame::SubDrawer
