/*
 * Plays the rock basket minigame on scene sprites while the model keeps the rules. Each unpaused
 * Refresh gathers clicks and animation progress into a FrameInput, lets the model take one step,
 * applies the animations, sounds and variables it returns, and then copies alphas and textures to
 * the sprites with ShowModel. Turns are played as ranges of the model animations, which ShowModel
 * never touches, so it can run in every frame without stopping one. Loading restores the model's
 * integers first and then rebuilds the sprites from them.
 */
#include "game/minigames/spiders/SpidersGameplay.h"

#include "engine/animation/AnimationControl.h"
#include "engine/core/FrameTime.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "game/minigames/common/LayerLookup.h"
#include "game/minigames/common/Sounds.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sound/SoundLibrary.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/variables/SceneVariableManager.h"

namespace TheGame::Spiders {

namespace {

// A layer that exists but has no sprite is fatal too, so callers use the result without a null
// check.
GameTools::Sprite2D* Sprite(const SceneTools::ScenePlayer* scene, const std::string& path, const std::string& game)
{
    SceneTools::SceneLayer* layer = MiniGameCommon::FindRequiredLayer(scene, path, game);
    if (!layer->GetSprite())
        VelkorEngine::RaiseFatal(MiniGameCommon::MissingLayerMessage(game, path));
    return layer->GetSprite();
}

// Stops an animation and shows one frame of it, outside any range.
void ShowFrame(VelkorEngine::AnimationControl* animation, uint32_t frame)
{
    if (!animation)
        return;
    animation->playing = false;
    animation->looping = false;
    animation->completed = false;
    // In the full range, position counts from frame 0 and so equals the frame number. Both frames
    // are set to it with no blend, so no neighbouring frame mixes in.
    animation->currentRange = VelkorEngine::AnimationControl::FullRange;
    animation->position = float(frame);
    animation->frameA = frame;
    animation->frameB = frame;
    animation->blend = 0.0f;
}

// Position counts from the start of the range, so it is 0 even for a range that begins at frame
// 20. The looping flag is not set here: PlaceAll has already cleared it through ShowFrame.
void PlayRange(VelkorEngine::AnimationControl* animation, int32_t range)
{
    if (!animation)
        return;
    animation->currentRange = range;
    animation->position = 0.0f;
    animation->completed = false;
    animation->playing = true;
}

// A sprite without a model animation counts as not playing, so it cannot keep the model waiting in
// a rotation state.
bool Playing(const GameTools::Sprite2D* sprite)
{
    const VelkorEngine::AnimationControl* animation = sprite->GetModelAnimation();
    return animation && animation->playing && !animation->completed;
}

bool ClickedControl(const SceneTools::SceneLayer* layer)
{
    const VelkorEngine::GUIWindow* window = layer->GetTestWindow();
    return window && window->hover && VelkorEngine::Controls::instance &&
           VelkorEngine::Controls::instance->IsPressed("MOUSE1");
}

// The game's lines go to the log as normal messages.
void Log(const std::string& text)
{
    VelkorEngine::LogMessageW(VelkorEngine::ToWide(text), VelkorEngine::MessageNormal);
}

void Log(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        Log(line);
}

} // namespace

Gameplay::Gameplay(const QuestEngine::MiniGameCreationContext& context) : MiniGameBase(context)
{
    Log("Doors minigame constructor says you: Hi!");
    if (variables)
        boundVariable = variables->BindVariable("ce_rocks_minigame");
    for (int k = 0; k < kTongs; ++k) {
        tongsSprites[k] = Sprite(scenePlayer, kTongsRows[k].tongsLayer, name);
        heldSprites[k] = Sprite(scenePlayer, kTongsRows[k].rockLayer, name);
        for (GameTools::Sprite2D* sprite : {tongsSprites[k], heldSprites[k]}) {
            // Range r leads from position r to the next one: range 1 runs from frame 10 to frame
            // 20, which are the rest frames of positions 1 and 2 in PlaceAll.
            if (VelkorEngine::AnimationControl* animation = sprite->GetModelAnimation())
                for (int32_t r = 0; r < kTongs; ++r)
                    animation->SetRange(r, uint32_t(10 * r), uint32_t(10 * r + 10));
            ShowFrame(sprite->GetFrameAnimation(), 0);
        }
        // No rock has kind -1, so the first rock held counts as a change and gets its shader.
        shownHeld[k] = -1;
    }
    centre = MiniGameCommon::FindRequiredLayer(scenePlayer, kCentreLayer, name);
    for (int u = 0; u < kBaskets; ++u) {
        basketControls[u] = MiniGameCommon::FindRequiredLayer(scenePlayer, kBasketLayers[u], name);
        // The result is not kept, because Refresh asks for the zone by name. The lookup is here so
        // that a missing zone is fatal at the start and not at the first click.
        MiniGameCommon::FindRequiredLayer(scenePlayer, kTongsZoneLayers[u], name);
        for (int j = 0; j < kRocksPerBasket; ++j) {
            GameTools::Sprite2D* sprite = Sprite(scenePlayer, kBasketRows[u].placeLayers[j], name);
            rockSprites[u][j] = sprite;
            if (VelkorEngine::AnimationControl* animation = sprite->GetModelAnimation())
                for (int32_t r = 0; r < kRocksPerBasket; ++r)
                    animation->SetRange(r, uint32_t(5 * r), uint32_t(5 * r + 5));
            // Must come before SetRockTexture, which copies a shader only when the kind differs
            // from the one recorded here.
            shownKinds[u][j] = -1;
            SetRockTexture(u, j);
        }
    }
    PlaceAll();
    active = true;
    std::vector<std::string> transitions;
    // Until this call the model is in GS_INACTIVE_ONSTART, where its Refresh ignores clicks.
    model.SetState(GS_WAIT, transitions);
    Log(transitions);
    ShowModel();
}

Gameplay::~Gameplay()
{
    Log("ce_rocks minigame: destructor");
}

// The shader is copied only when the kind changed, while the frame is set on each call: 1 when the
// rock's colour is its basket's, otherwise 0. Kind 7 has colour code 2, so it shows frame 1 in
// basket 1 and frame 0 in the other two.
void Gameplay::SetRockTexture(int basket, int rock)
{
    const RockModel& model_ = model.baskets[basket].rocks[rock];
    GameTools::Sprite2D* sprite = rockSprites[basket][rock];
    if (shownKinds[basket][rock] != model_.kind) {
        shownKinds[basket][rock] = model_.kind;
        if (levelResources)
            sprite->SetShaderCopy(levelResources->GetShader(RockShader(model_.kind)));
    }
    ShowFrame(sprite->GetFrameAnimation(), RockColour(model_.kind) == model.baskets[basket].colour ? 1 : 0);
}

// The model keeps heldKind after a rock is put down, so the sprite keeps its texture while it
// fades out of the tongs.
void Gameplay::SetHeldTexture(int tongs)
{
    const int32_t kind = model.tongs[tongs].heldKind;
    if (kind < 0 || kind == shownHeld[tongs])
        return;
    shownHeld[tongs] = kind;
    if (levelResources)
        heldSprites[tongs]->SetShaderCopy(levelResources->GetShader(RockShader(kind)));
}

// Stops any turn in progress, so it is meant for construction and loading. Rest frames are the
// first frames of the ranges: tongs at position 2 stand at frame 20, a rock at position 3 at frame
// 15.
void Gameplay::PlaceAll()
{
    for (int k = 0; k < kTongs; ++k) {
        ShowFrame(tongsSprites[k]->GetModelAnimation(), uint32_t(10 * model.tongs[k].position));
        ShowFrame(heldSprites[k]->GetModelAnimation(), uint32_t(10 * model.tongs[k].position));
    }
    for (int u = 0; u < kBaskets; ++u)
        for (int j = 0; j < kRocksPerBasket; ++j)
            ShowFrame(rockSprites[u][j]->GetModelAnimation(), uint32_t(5 * model.baskets[u].rocks[j].position));
}

void Gameplay::ShowModel()
{
    for (int k = 0; k < kTongs; ++k) {
        const TongsModel& tongs = model.tongs[k];
        tongsSprites[k]->SetAlpha(1.0f);
        if (tongs.state == TongsEmpty)
            ShowFrame(tongsSprites[k]->GetFrameAnimation(), 0);
        else if (tongs.state == TongsHolding)
            ShowFrame(tongsSprites[k]->GetFrameAnimation(), 1);
        SetHeldTexture(k);
        heldSprites[k]->SetAlpha(tongs.rockAlpha);
    }
    for (int u = 0; u < kBaskets; ++u) {
        for (int j = 0; j < kRocksPerBasket; ++j) {
            // A put changes the kind of a rock that has already faded out, so the new texture
            // comes in from alpha 0.
            if (shownKinds[u][j] != model.baskets[u].rocks[j].kind)
                SetRockTexture(u, j);
            rockSprites[u][j]->SetAlpha(model.baskets[u].rocks[j].alpha);
        }
    }
}

void Gameplay::Refresh(bool paused)
{
    if (paused)
        return;
    FrameInput in;
    in.frameTime = VelkorEngine::CurrentFrameTime();
    in.centreClicked = ClickedControl(centre);
    for (int u = 0; u < kBaskets; ++u) {
        in.basketClicked[u] = ClickedControl(basketControls[u]);
        in.tongsZoneClicked[u] = scenePlayer->IsClickedOnLayer(kTongsZoneLayers[u]);
    }
    // Read before the model's step, so these flags tell about animations started in earlier
    // frames.
    for (int k = 0; k < kTongs; ++k)
        in.tongsAnimating = in.tongsAnimating || Playing(tongsSprites[k]) || Playing(heldSprites[k]);
    for (const auto& basket : rockSprites)
        for (const GameTools::Sprite2D* sprite : basket)
            in.placesAnimating = in.placesAnimating || Playing(sprite);
    model.completed = completed;

    const FrameOutput out = model.Refresh(in);
    Log(out.transitions);
    // Commands must be played in the same call that returns them. The model is already in a
    // rotation state and would leave it in the next frame if it found nothing playing.
    for (const AnimationCommand& command : out.animations) {
        if (command.tongs) {
            PlayRange(tongsSprites[command.index]->GetModelAnimation(), command.range);
            PlayRange(heldSprites[command.index]->GetModelAnimation(), command.range);
        } else {
            PlayRange(rockSprites[command.index][command.rock]->GetModelAnimation(), command.range);
        }
    }
    MiniGameCommon::PlaySounds(sounds, out.sounds);
    for (const auto& [variable, value] : out.variables)
        if (variables)
            variables->SetVariable(variable, value);
    ShowModel();
    // Comes after ShowModel, so the sprites show the final move before the base class completes
    // the game. The call below goes through the override, which only logs and forwards when bySkip
    // is false.
    if (out.completeSolved) {
        SetActive(false);
        Log("ce_rocks minigame: All baskets arranged. Now calling Complete(false)");
        Complete(false);
    }
    elapsed += in.frameTime;
}

void Gameplay::Complete(bool bySkip)
{
    Log(std::string("ce_rocks minigame: overriden Complete(") + (bySkip ? "1" : "0") + ")");
    if (bySkip) {
        FrameOutput out;
        // Only starts the fade; later Refresh calls carry it through to GS_SKIP_COMPLETE.
        // StartSkip fills nothing but the transitions, so logging them uses up the whole output.
        model.StartSkip(out);
        Log(out.transitions);
        SetActive(false);
    }
    MiniGameBase::Complete(bySkip);
}

// ReadSavedInts reads back the same count in the same order, so a change to Save must be matched
// in Load and makes older saves unreadable.
void Gameplay::WriteState(MiniGameCommon::StateWriter& writer) const
{
    for (int32_t value : model.Save())
        writer.WriteInt32(value);
}

std::array<int32_t, kSavedInts> ReadSavedInts(MiniGameCommon::StateReader& reader)
{
    std::array<int32_t, kSavedInts> saved{};
    for (int32_t& value : saved)
        value = reader.ReadInt32();
    return saved;
}

void Gameplay::ReadState(MiniGameCommon::StateReader& reader)
{
    const std::array<int32_t, kSavedInts> saved = ReadSavedInts(reader);
    // Load checks the whole array before it changes anything, so a rejected save leaves both model
    // and sprites as they were.
    if (!model.Load(saved))
        throw MiniGameCommon::StateReadError();
    PlaceAll();
    for (int u = 0; u < kBaskets; ++u)
        for (int j = 0; j < kRocksPerBasket; ++j)
            SetRockTexture(u, j);
    // Baskets saved sorted reopen solved: the game waits in its completed
    // state, which takes no click, and is not completed a second time.
    if (model.Solved()) {
        model.state = GS_COMPLETED;
        ReopenSolved(false);
    }
    ShowModel();
}

} // namespace TheGame::Spiders
