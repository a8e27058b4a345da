/*
 * Changes a layer's look from script elements: Change reads an element's attributes into the
 * object and into the layer's sprite, model, shader or video player, and Update advances the
 * effect and refreshes the `playing` flag. The fade computes its alpha from the clock, while the
 * other three kinds start an engine control or player and watch for it to stop. Those three share
 * CountedLoop, which ApplyLoop sets up and Update advances. Controls and players are looked up
 * again on each call, since a Change can replace them and a layer may have none.
 */
#include "scene_tools/player/SceneVisualSubAnimations.h"

#include "engine/animation/AnimationControl.h"
#include "engine/animation/Skeleton.h"
#include "engine/core/Helpers.h"
#include "engine/core/Math.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/models/Model.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sprites/Sprite2D.h"
#include "game_tools/video_player/VideoPlayer.h"
#include "scene_tools/player/SceneLayer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace SceneTools {

using VelkorEngine::AnimationControl;
using VelkorEngine::GUIWindow;
using VelkorEngine::Matrix4;
using VelkorEngine::Vector2;

namespace {

// Works on its own copy. ReadSpeedValue takes a space inside the text as the sign of a pair, so
// outer spaces have to go first.
std::string Trimmed(std::string text)
{
    VelkorEngine::TrimLeft(text);
    VelkorEngine::TrimRight(text);
    return text;
}

// A literal "loop" with an optional literal "count": repeat by the control's
// own flag, or count the plays; a count of 0 changes nothing.
void ApplyLoop(const XMLNodeA* element, bool repeat, CountedLoop& loops, bool& ownLoop)
{
    if (!repeat) {
        ownLoop = false;
        return;
    }
    const char* count = element->GetAttribute("count");
    if (!count) {
        ownLoop = true;
        loops.StopCounting();
        return;
    }
    // Text that is no number also reads as 0 and leaves the present repetition as it is.
    const auto n = static_cast<uint32_t>(std::strtoul(count, nullptr, 10));
    if (n == 0)
        return;
    // The own flag goes off because a play is counted when the control is found stopped, and a
    // control looping by itself would not stop between plays.
    loops.StartCounting(n);
    ownLoop = false;
}

// The counted repetition of a control: restarts it while plays remain.
// Returns the playing flag.
bool AdvanceCountedLoop(CountedLoop& loops, AnimationControl& control, float clock)
{
    bool playing = true;
    if (!control.playing) {
        // EndPlay counts first and compares after: with a count of 3 the first two ends restart
        // the control and the third gives 3 < 3, so there are three plays in all.
        if (loops.EndPlay()) {
            control.playing = true;
            control.completed = false;
            // The play ended somewhere since the last update, so the next one starts that far in:
            // a last clock of 10.00 and a clock of 10.05 give 0.05. The last clock must therefore
            // be replaced only after this line.
            control.position = clock - loops.GetLastClock();
        } else {
            playing = false;
        }
    }
    loops.SetLastClock(clock);
    return playing;
}

} // namespace

void ReadSpeedValue(const SceneSubAnimation& owner, const char* text, bool resolveFirst, float& out)
{
    if (!text)
        return;
    // Null text has left `out` untouched. "0.5 1.5" draws one value between the two, once per
    // call, while " 0.5 " is a single number after trimming.
    const std::string trimmed = Trimmed(resolveFirst ? owner.ResolveValue(text) : std::string(text));
    if (trimmed.find(' ') != std::string::npos) {
        float pair[2] = {0.0f, 0.0f};
        // Text resolved above needs only plain parsing; otherwise the owner's reader resolves each
        // part.
        if (resolveFirst)
            GameTools::ParseFloats(trimmed.c_str(), pair, 2);
        else
            owner.ReadFloat2Value(trimmed.c_str(), pair);
        out = VelkorEngine::RandomRange(pair[0], pair[1]);
    } else if (resolveFirst) {
        out = static_cast<float>(std::atof(trimmed.c_str()));
    } else {
        owner.ReadFloatValue(trimmed.c_str(), out);
    }
}

// --- Fade --------------------------------------------------------------------

SceneFadeSubAnimation::SceneFadeSubAnimation(const SceneAnimationContext& context, int32_t kind)
    : SceneSubAnimation(context, kind)
{
    // Both ends start at the sprite's present alpha, so an element without "alpha" does not make
    // the layer jump. Without a sprite they stay at 1.
    if (GameTools::Sprite2D* sprite = SpriteOf(*this))
        alphaFrom = alphaTo = sprite->GetAlpha();
}

void SceneFadeSubAnimation::SetPaused(bool value)
{
    paused = value;
}

void SceneFadeSubAnimation::Change(const XMLNodeA* element, float clock, float offset, float delay, bool instant)
{
    BeginChange();
    GameTools::Sprite2D* sprite = SpriteOf(*this);
    // The colour is set at once; only alpha is faded.
    if (const char* value = element->GetAttribute("color")) {
        float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        ReadColorValue(value, color);
        if (sprite)
            sprite->SetColor(color[0], color[1], color[2], color[3]);
    }
    ReadFloatValue(element->GetAttribute("time"), time);
    if (const char* value = element->GetAttribute("alpha")) {
        // Starts from the present ends, so an end the reader does not write keeps its value.
        float pair[2] = {alphaFrom, alphaTo};
        ReadFloat2Value(value, pair);
        alphaFrom = pair[0];
        alphaTo = pair[1];
    }
    ReadBoolValue(element->GetAttribute("loop"), loop);
    // An offset skips into the fade and a delay postpones it: clock 100, offset 2 and delay 5
    // start it at 103. Until then the elapsed time is negative and Update's clamp holds alphaFrom.
    start = clock - offset + delay;
    // A negative delay asks for a random start instead, a share of `time`: a draw of 16384 with a
    // time of 2 adds about 1. This is why "time" is read earlier.
    if (delay < -0.0001f)
        start = clock - offset + static_cast<float>(VelkorEngine::RandomDraw()) / 32767.0f * time;
    playing = true;
    // With no length, an unpaused Update goes straight to alphaTo and ends the fade in this same
    // call.
    if (instant) {
        time = 0.0f;
        Update(start);
    }
}

void SceneFadeSubAnimation::Update(float clock)
{
    SceneSubAnimation::Update(clock);
    if (!playing || paused)
        return;
    float elapsed = clock - start;
    float alpha = alphaTo;
    // Also keeps the division below away from zero.
    if (time > 0.0001f) {
        if (elapsed > time) {
            if (!loop) {
                playing = false;
                // The last step lands exactly on alphaTo, however late the update comes.
                elapsed = time;
            } else {
                // The whole turns are dropped at once; an exact multiple
                // stays at the end of its turn.
                elapsed = std::fmod(elapsed, time);
                // With a time of 2, an elapsed 5 becomes 1, halfway, while 4 becomes 0 and then 2,
                // which shows alphaTo and not alphaFrom.
                if (elapsed <= 0.0f)
                    elapsed = time;
            }
        }
        const float r = VelkorEngine::Clamp01(elapsed / time);
        alpha = (1.0f - r) * alphaFrom + r * alphaTo;
    } else {
        playing = false;
    }
    GameTools::Sprite2D* sprite = SpriteOf(*this);
    // Compared with the sprite's own alpha, so a value set elsewhere is replaced while the fade
    // runs; once it has ended, Update leaves alpha alone.
    if (sprite && std::fabs(alpha - sprite->GetAlpha()) > 0.0001f)
        sprite->SetAlpha(alpha);
}

// --- Model -------------------------------------------------------------------

SceneModelSubAnimation::SceneModelSubAnimation(const SceneAnimationContext& context, int32_t kind)
    : SceneSubAnimation(context, kind)
{
}

// Defined here because the header only forward-declares Model, and deleting the copy needs the
// full type.
SceneModelSubAnimation::~SceneModelSubAnimation() = default;

// The private copy goes before the window's model, so after a "model" attribute the same call may
// return another control.
AnimationControl* SceneModelSubAnimation::GetControl() const
{
    if (modelCopy)
        return modelCopy->GetAnimationControl();
    GUIWindow* window = WindowOf(*this);
    return window && window->model ? window->model->GetAnimationControl() : nullptr;
}

// Guards the use of bones[0] in MoveLayerByCopy and chooses between its two ways of moving the
// layer.
bool SceneModelSubAnimation::CopyHasBones() const
{
    const VelkorEngine::Skeleton* skeleton = modelCopy ? modelCopy->GetSkeleton() : nullptr;
    return skeleton && skeleton->boneCount >= 1 && skeleton->bones;
}

void SceneModelSubAnimation::SetPaused(bool value)
{
    if (AnimationControl* control = GetControl())
        control->paused = value;
}

void SceneModelSubAnimation::Change(const XMLNodeA* element, float, float offset, float delay, bool)
{
    BeginChange();
    if (const char* value = element->GetAttribute("model")) {
        // The old copy goes before the new name is looked up, so an empty or unknown name returns
        // control to the window's model. The clone has its own control, which keeps its playback
        // apart from the shared resource.
        modelCopy.reset();
        modelName.clear();
        ReadStringValue(value, modelName);
        if (!modelName.empty() && resources)
            if (const VelkorEngine::Model* source = resources->GetModel(modelName))
                modelCopy = source->Clone();
    }
    // Fetched only now, because the block above may have replaced or dropped the copy that owns
    // the control.
    AnimationControl* control = GetControl();
    // The custom matrix is used only for a copy with bones, the case in which MoveLayerByCopy
    // fills it; otherwise the flag is cleared and the sprite's position is moved.
    if (GUIWindow* window = WindowOf(*this))
        window->hasCustomMatrix = CopyHasBones();
    if (control) {
        if (const char* value = element->GetAttribute("frames")) {
            int32_t frames[2] = {0, 0};
            ReadInt2Value(value, frames);
            // A -1 stands for the first or the last frame: with 30 frames, -1 and -1 give 0 to 29.
            const uint32_t first = frames[0] == -1 ? 0u : static_cast<uint32_t>(frames[0]);
            const uint32_t last = frames[1] == -1 ? control->frameCount - 1 : static_cast<uint32_t>(frames[1]);
            control->SetRange(0, first, last);
            control->position = 0.0f;
            control->currentRange = 0;
        }
        if (const char* value = element->GetAttribute("speed"))
            ReadSpeedValue(*this, value, false, control->speed);
    }
    if (const char* value = element->GetAttribute("loop")) {
        // Starts from the present flag because ApplyLoop leaves it alone for a count of 0.
        bool ownLoop = control ? control->looping : false;
        // Read as a plain number, so a word such as "true" gives 0.
        ApplyLoop(element, std::atoi(value) != 0, loops, ownLoop);
        if (control)
            control->looping = ownLoop;
    }
    if (control) {
        // Comes after the "frames" block, which zeroes the position and would undo this choice.
        if (delay < 0.0f)
            control->SetRandomPosition();
        else
            control->position = offset < 0.0f ? 0.0f : offset;
        control->playing = true;
        control->completed = false;
    }
}

// Needs a model copy: the branch without bones uses it untested, and Update calls this only when
// there is one.
void SceneModelSubAnimation::MoveLayerByCopy()
{
    GameTools::Sprite2D* sprite = SpriteOf(*this);
    GUIWindow* window = WindowOf(*this);
    if (!sprite || !window)
        return;
    if (CopyHasBones()) {
        const Vector2 size = window->size;
        Matrix4 scale;
        scale[0] = size.x;
        scale[5] = size.y;
        // Without a window model a unit box is assumed, so the centre is half the window's size.
        VelkorEngine::Vector3 low{0.0f, 0.0f, 0.0f};
        VelkorEngine::Vector3 high{1.0f, 1.0f, 1.0f};
        if (window->model) {
            low = window->model->GetBoundingBox().min;
            high = window->model->GetBoundingBox().max;
        }
        const float centreX = (low.x + high.x) * 0.5f * size.x;
        const float centreY = (low.y + high.y) * 0.5f * size.y;
        // Has no size factor because the scale matrix sets only its x and y entries.
        const float centreZ = (low.z + high.z) * 0.5f;
        const Matrix4 toCentre = VelkorEngine::MakeTranslationMatrix(-centreX, -centreY, -centreZ);
        // A local copy: the sprite keeps its position, so the bone's movement does not add up from
        // update to update.
        Vector2 place = sprite->GetPosition();
        place.x += size.x * 0.5f;
        place.y += size.y * 0.5f;
        if (window->parent) {
            const Vector2 parent = VelkorEngine::GetWindowAbsolutePosition(window->parent);
            place.x += parent.x;
            place.y += parent.y;
        }
        const Matrix4 toPlace = VelkorEngine::MakeTranslationMatrix(place.x, place.y, 0.0f);
        const Matrix4& bone = modelCopy->GetSkeleton()->bones[0].positionMatrix;
        // Read from right to left: scale to the window's size, bring the centre to the origin,
        // apply the first bone, move to the layer's middle. The bone thus turns the layer about
        // its centre. With a unit box, size 200 by 100, position 10, 20 and no parent, the centre
        // 100, 50 goes to the origin and then to 110, 70.
        window->customMatrix = VelkorEngine::MultiplyMatrix4(
            VelkorEngine::MultiplyMatrix4(VelkorEngine::MultiplyMatrix4(toPlace, bone), toCentre), scale);
    } else {
        // Without bones the layer follows the lower corner of the copy's world box.
        const VelkorEngine::BoundingBox& box = modelCopy->GetBoundingBox();
        sprite->SetPosition(Vector2{box.worldMin.x, box.worldMin.y});
    }
}

void SceneModelSubAnimation::Update(float clock)
{
    SceneSubAnimation::Update(clock);
    AnimationControl* control = GetControl();
    if (!control)
        return;
    if (modelCopy) {
        // The copy is advanced first, so the layer is placed by this update's bones or box.
        modelCopy->Update(false);
        MoveLayerByCopy();
    }
    // After the last play `playing` is false, so later updates take the plain branch and follow
    // the control until it is started again.
    if (loops.IsCounted() && playing)
        playing = AdvanceCountedLoop(loops, *control, clock);
    else
        playing = control->playing;
}

// --- Shader ------------------------------------------------------------------

SceneShaderSubAnimation::SceneShaderSubAnimation(const SceneAnimationContext& context, int32_t kind)
    : SceneSubAnimation(context, kind)
{
}

AnimationControl* SceneShaderSubAnimation::GetControl() const
{
    GameTools::Sprite2D* sprite = SpriteOf(*this);
    return sprite ? sprite->GetFrameAnimation() : nullptr;
}

void SceneShaderSubAnimation::SetPaused(bool value)
{
    if (AnimationControl* control = GetControl())
        control->paused = value;
}

void SceneShaderSubAnimation::Change(const XMLNodeA* element, float, float offset, float delay, bool instant)
{
    BeginChange();
    GameTools::Sprite2D* sprite = SpriteOf(*this);
    if (const char* value = element->GetAttribute("shader")) {
        ReadStringValue(value, shaderName);
        if (sprite && resources)
            if (const VelkorEngine::Shader* shader = resources->GetShader(shaderName))
                sprite->SetShaderCopy(shader);
    }
    // Taken after SetShaderCopy, since a new shader copy may come with another control.
    AnimationControl* control = GetControl();
    const char* toFrame = element->GetAttribute("to_frame");
    const char* frames = element->GetAttribute("frames");
    const char* loop = element->GetAttribute("loop");
    // Conflicting attributes are refused before the control is tested, so the mistake shows even
    // on a layer without one. "to_frame" runs once to its target, which neither a range nor a loop
    // fits.
    if (toFrame && frames)
        VelkorEngine::RaiseFatal(
            L"SceneShaderSubAnimation: both 'frames' and 'to_frame' attributes specified! Only one allowed!");
    if (toFrame && loop)
        VelkorEngine::RaiseFatal(
            L"SceneShaderSubAnimation: both 'to_frame' and 'loop' attributes specified! Only one allowed!");
    if (control) {
        if (toFrame) {
            uint32_t target = 0;
            ReadUIntValue(toFrame, target);
            // Runs from the present frame to the target: position 7.6 and target 20 give 7 to 20,
            // while an instant change narrows the range to the target. The position is read before
            // it is zeroed, and clamped because converting a negative float to unsigned is
            // undefined.
            const uint32_t from = instant ? target : static_cast<uint32_t>(std::max(0.0f, control->position));
            control->SetRange(0, from, target);
            control->position = 0.0f;
            control->currentRange = 0;
            control->looping = false;
        }
        if (frames) {
            int32_t pair[2] = {0, 0};
            ReadInt2Value(frames, pair);
            // The last frame is worked out first because an instant change uses it as the first
            // too: with 12 frames and -1 the range is 11 to 11.
            const uint32_t last = pair[1] == -1 ? control->frameCount - 1 : static_cast<uint32_t>(pair[1]);
            const uint32_t first = pair[0] == -1 ? 0u : static_cast<uint32_t>(pair[0]);
            control->SetRange(0, instant ? last : first, last);
            control->position = 0.0f;
            control->currentRange = 0;
        }
        if (delay >= 0.0f)
            control->position = delay + offset;
        else
            control->SetRandomPosition();
        // Restarts the control on every Change, even one that sets only a speed or a loop.
        control->playing = true;
        control->completed = false;
    }
    if (const char* value = element->GetAttribute("speed")) {
        float speed = control ? control->speed : 0.0f;
        // Resolved before the test for a space, so a variable may itself hold a pair; the model
        // kind tests the raw text.
        ReadSpeedValue(*this, value, true, speed);
        if (control)
            control->speed = speed;
    }
    if (loop) {
        bool repeat = false;
        ReadBoolValue(loop, repeat);
        bool ownLoop = control ? control->looping : false;
        ApplyLoop(element, repeat, loops, ownLoop);
        if (control)
            control->looping = ownLoop;
    }
}

void SceneShaderSubAnimation::Update(float clock)
{
    SceneSubAnimation::Update(clock);
    AnimationControl* control = GetControl();
    // Without a control the effect counts as ended and does not keep an old flag.
    if (!control) {
        playing = false;
        return;
    }
    if (loops.IsCounted() && playing)
        playing = AdvanceCountedLoop(loops, *control, clock);
    else
        playing = control->playing;
}

// --- Video -------------------------------------------------------------------

SceneVideoSubAnimation::SceneVideoSubAnimation(const SceneAnimationContext& context, int32_t kind)
    : SceneSubAnimation(context, kind)
{
}

GameTools::VideoPlayer* SceneVideoSubAnimation::GetPlayer() const
{
    GameTools::Sprite2D* sprite = SpriteOf(*this);
    return sprite ? sprite->GetVideoPlayer() : nullptr;
}

void SceneVideoSubAnimation::SetPaused(bool value)
{
    // Goes through the player's SetPaused, apart from the Pause command that "video_state" gives.
    if (GameTools::VideoPlayer* player = GetPlayer())
        player->SetPaused(value);
}

void SceneVideoSubAnimation::Change(const XMLNodeA* element, float, float, float, bool)
{
    BeginChange();
    GameTools::VideoPlayer* player = GetPlayer();
    // The code below uses the player untested and relies on RaiseFatal not returning.
    if (!player)
        VelkorEngine::RaiseFatal(L"SceneVideoSubAnimation::Change: Layer is not a video layer.");
    // Other words are ignored and leave the player's state as it is.
    if (const char* value = element->GetAttribute("video_state")) {
        if (std::strcmp(value, "play") == 0)
            player->Play();
        else if (std::strcmp(value, "pause") == 0)
            player->Pause();
        else if (std::strcmp(value, "stop") == 0)
            player->Stop();
    }
    // The player's own flag is passed by reference, so nothing has to be copied back.
    if (const char* value = element->GetAttribute("loop"))
        ApplyLoop(element, std::atoi(value) != 0, loops, player->loop);
    if (const char* value = element->GetAttribute("speed_multiplier"))
        player->speed = static_cast<float>(std::atof(value));
    // Read after the commands above, so a stop or pause shows at once and Update does not count it
    // as an ended play.
    playing = player->GetPlayState() == GameTools::VideoPlayer::Playing;
}

void SceneVideoSubAnimation::Update(float clock)
{
    SceneSubAnimation::Update(clock);
    GameTools::VideoPlayer* player = GetPlayer();
    if (!player) {
        playing = false;
        return;
    }
    const bool running = player->GetPlayState() == GameTools::VideoPlayer::Playing;
    // While counting, a player found not playing has ended a play: with a count of 2 the first end
    // calls Play again and the second clears the flag.
    if (loops.IsCounted() && playing) {
        if (!running) {
            if (loops.EndPlay())
                player->Play();
            else
                playing = false;
        }
        // Kept current for the loop's record; the restart above takes no position from it.
        loops.SetLastClock(clock);
    } else {
        playing = running;
    }
}

} // namespace SceneTools
