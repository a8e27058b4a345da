/*
 * Defines the file layout of each sub-animation kind's saved record and copies live values into
 * and out of those records. Saving runs CreateState, SaveState, then Write; loading runs
 * CreateState, Read, then LoadState. The files carry no field tags, so every Write and its Read
 * must list the same fields in the same order. SaveState and LoadState handle the base flags first
 * and stop there if the sub-animation is not set up or the record is of another type, yet such a
 * record is still written in full with the values it holds. Models and shaders are saved by name
 * and fetched from the resources again on load.
 */
#include "scene_tools/player/SceneAnimationStates.h"

#include "engine/animation/AnimationControl.h"
#include "engine/animation/Skeleton.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileBinary.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/gui/GUIWindow.h"
#include "engine/models/Model.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/spline/Spline.h"
#include "game_tools/sprites/Sprite2D.h"
#include "game_tools/video_player/VideoPlayer.h"
#include "scene_tools/player/SceneGUISubAnimations.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneMotionSubAnimations.h"
#include "scene_tools/player/SceneVisualSubAnimations.h"

namespace SceneTools {

using namespace VelkorEngine;

namespace {

// Does the work of the base CreateState for a derived record. The kind must be set here because
// Read compares it with the file's value.
template <class State>
State* MakeState(int32_t kind)
{
    auto* state = new State;
    state->kind = kind;
    return state;
}

} // namespace

// --- Control records ---------------------------------------------------------

void SceneAnimationControlRecord::Write(FileBinary& file) const
{
    // The paused and completed flags of the control are not part of the record; ApplyTo resets
    // them instead.
    WriteF32(file, speed);
    WriteF32(file, position);
    WriteBool(file, loop);
    WriteBool(file, interpolation);
    WriteBool(file, playing);
    WriteI32(file, rangeId);
    WriteU32(file, frame);
    WriteU32(file, nextFrame);
    WriteF32(file, blend);
}

void SceneAnimationControlRecord::Read(FileBinary& file)
{
    speed = ReadFiniteF32(file);
    position = ReadFiniteF32(file);
    loop = ReadBool(file);
    interpolation = ReadBool(file);
    playing = ReadBool(file);
    rangeId = ReadI32(file);
    frame = ReadU32(file);
    nextFrame = ReadU32(file);
    blend = ReadFiniteF32(file);
}

// The record's frame and nextFrame are the control's frameA and frameB, the pair that blend lies
// between.
void SceneAnimationControlRecord::CopyFrom(const AnimationControl& control)
{
    speed = control.speed;
    position = control.position;
    loop = control.looping;
    interpolation = control.interpolate;
    playing = control.playing;
    rangeId = control.currentRange;
    frame = control.frameA;
    nextFrame = control.frameB;
    blend = control.blend;
}

void SceneAnimationControlRecord::ApplyTo(AnimationControl& control) const
{
    control.speed = speed;
    control.position = position;
    control.looping = loop;
    control.interpolate = interpolation;
    control.playing = playing;
    // Neither flag is stored, so a control saved while paused comes back unpaused, and a
    // completion from before the load is not reported again.
    control.paused = false;
    control.completed = false;
    control.currentRange = rangeId;
    control.frameA = frame;
    control.frameB = nextFrame;
    control.blend = blend;
}

// The range number is kept twice, here and inside the control record, both from currentRange. The
// bounds are stored as well because ApplyTo has to define the range again on a control that may
// not have it.
void SceneRangeRecord::CopyFrom(const AnimationControl& source)
{
    control.CopyFrom(source);
    rangeId = source.currentRange;
    const auto span = source.GetCurrentRange();
    first = static_cast<int32_t>(span.first);
    last = static_cast<int32_t>(span.second);
}

void SceneRangeRecord::ApplyTo(AnimationControl& target) const
{
    // The range is defined before it is selected. The control record is applied last so that the
    // saved position, frames and blend replace whatever SetRange and the two assignments left
    // behind.
    target.SetRange(rangeId, static_cast<uint32_t>(first), static_cast<uint32_t>(last));
    target.position = 0.0f;
    target.currentRange = rangeId;
    control.ApplyTo(target);
}

// --- Records -----------------------------------------------------------------

void SceneFadeSubAnimationState::Write(FileBinary& file) const
{
    // The base part leads in each record, so a wrong kind is caught on reading before any field of
    // the derived part is taken in.
    SceneSubAnimationState::Write(file);
    WriteF32(file, time);
    WriteF32(file, alphaFrom);
    WriteF32(file, alphaTo);
    WriteBool(file, loop);
    WriteF32(file, start);
}

void SceneFadeSubAnimationState::Read(FileBinary& file)
{
    SceneSubAnimationState::Read(file);
    time = ReadFiniteF32(file);
    alphaFrom = ReadFiniteF32(file);
    alphaTo = ReadFiniteF32(file);
    loop = ReadBool(file);
    start = ReadFiniteF32(file);
}

void SceneModelSubAnimationState::Write(FileBinary& file) const
{
    SceneSubAnimationState::Write(file);
    // The nested control record comes first and the range bounds after it, so the range number
    // appears twice in the file. Read must take in both copies.
    range.control.Write(file);
    WriteI32(file, range.rangeId);
    WriteI32(file, range.first);
    WriteI32(file, range.last);
    WriteBool(file, countedLoop);
    WriteU32(file, loopCount);
    WriteU32(file, loopsDone);
    // An empty name is written when no model copy was in use, and LoadState takes that as an
    // instruction to leave the model alone.
    WriteCountedString(file, name);
}

void SceneModelSubAnimationState::Read(FileBinary& file)
{
    SceneSubAnimationState::Read(file);
    range.control.Read(file);
    range.rangeId = ReadI32(file);
    range.first = ReadI32(file);
    range.last = ReadI32(file);
    countedLoop = ReadBool(file);
    loopCount = ReadU32(file);
    loopsDone = ReadU32(file);
    name = ReadCountedString(file);
}

void SceneVideoSubAnimationState::Write(FileBinary& file) const
{
    SceneSubAnimationState::Write(file);
    // The file does not say whether a video part follows. Writer and reader agree only if
    // CreateState found a player on both occasions; otherwise the records after this one would be
    // read from the wrong place.
    if (video)
        video->Write(file);
}

void SceneVideoSubAnimationState::Read(FileBinary& file)
{
    SceneSubAnimationState::Read(file);
    // Depends on CreateState having made the video part already; without it nothing more is read.
    if (video)
        video->Read(file);
}

// The two point indexes sit between the control record and the range bounds in the file. Movement
// and scale share this part, so a change to it alters both formats.
void ScenePointWalkRecord::WriteControlPart(FileBinary& file) const
{
    range.control.Write(file);
    WriteU32(file, fromIndex);
    WriteU32(file, toIndex);
    WriteI32(file, range.rangeId);
    WriteI32(file, range.first);
    WriteI32(file, range.last);
    WriteF32(file, speed);
}

void ScenePointWalkRecord::ReadControlPart(FileBinary& file)
{
    range.control.Read(file);
    fromIndex = ReadU32(file);
    toIndex = ReadU32(file);
    range.rangeId = ReadI32(file);
    range.first = ReadI32(file);
    range.last = ReadI32(file);
    speed = ReadFiniteF32(file);
}

// The count comes first, then two floats for each point, which is the 8 bytes ReadPoints reckons
// with.
void ScenePointWalkRecord::WritePoints(FileBinary& file) const
{
    WriteU32(file, static_cast<uint32_t>(points.size()));
    for (const Vector2& point : points) {
        WriteF32(file, point.x);
        WriteF32(file, point.y);
    }
}

void ScenePointWalkRecord::ReadPoints(FileBinary& file)
{
    const uint32_t count = ReadU32(file);
    // Checks the count against the bytes left before resize allocates for it. With 100 bytes
    // remaining, 100 / 8 allows 12 points, and a count of 13 throws. Dividing the remainder avoids
    // the wrap that count * 8 could suffer in 32 bits.
    if (count > file.GetRemaining() / 8)
        throw FileError(L"Incorrect '" + file.GetPath() + L"' file format");
    points.resize(count);
    for (Vector2& point : points) {
        point.x = ReadFiniteF32(file);
        point.y = ReadFiniteF32(file);
    }
}

void SceneMovementSubAnimationState::Write(FileBinary& file) const
{
    SceneSubAnimationState::Write(file);
    WriteBool(file, spline);
    WriteBool(file, loop);
    // The control part is written for a spline path too, although SaveState then fills only its
    // points and speed, so the layout does not depend on the spline flag.
    walk.WriteControlPart(file);
    walk.WritePoints(file);
    WriteF32(file, start);
}

void SceneMovementSubAnimationState::Read(FileBinary& file)
{
    SceneSubAnimationState::Read(file);
    spline = ReadBool(file);
    loop = ReadBool(file);
    walk.ReadControlPart(file);
    walk.ReadPoints(file);
    start = ReadFiniteF32(file);
}

void SceneScaleSubAnimationState::Write(FileBinary& file) const
{
    SceneSubAnimationState::Write(file);
    WriteBool(file, loop);
    walk.WriteControlPart(file);
    walk.WritePoints(file);
    // Neither SaveState nor LoadState of the scale kind touches this value; it is written and read
    // back to keep the record's size.
    WriteU32(file, spare);
}

void SceneScaleSubAnimationState::Read(FileBinary& file)
{
    SceneSubAnimationState::Read(file);
    loop = ReadBool(file);
    walk.ReadControlPart(file);
    walk.ReadPoints(file);
    spare = ReadU32(file);
}

void SceneRotateSubAnimationState::Write(FileBinary& file) const
{
    SceneSubAnimationState::Write(file);
    // The start value lies between the two angles in the file; Read follows the same order.
    WriteF32(file, angleFrom);
    WriteF32(file, start);
    WriteF32(file, angleTo);
    WriteF32(file, pivot[0]);
    WriteF32(file, pivot[1]);
    WriteF32(file, speed);
    WriteBool(file, loop);
}

void SceneRotateSubAnimationState::Read(FileBinary& file)
{
    SceneSubAnimationState::Read(file);
    angleFrom = ReadFiniteF32(file);
    start = ReadFiniteF32(file);
    angleTo = ReadFiniteF32(file);
    pivot[0] = ReadFiniteF32(file);
    pivot[1] = ReadFiniteF32(file);
    speed = ReadFiniteF32(file);
    loop = ReadBool(file);
}

void SceneFollowMouseSubAnimationState::Write(FileBinary& file) const
{
    SceneSubAnimationState::Write(file);
    WriteI32(file, state);
    // The order in this list is the file layout and must match the list of addresses in Read.
    for (float value : {spare[0], spare[1], home[0], home[1], offset[0], offset[1], dropStart[0], dropStart[1],
                        progress})
        WriteF32(file, value);
}

void SceneFollowMouseSubAnimationState::Read(FileBinary& file)
{
    SceneSubAnimationState::Read(file);
    state = ReadI32(file);
    // The value is about to become the live state, so anything outside None to Put, both included,
    // is refused before the remaining fields are read.
    if (state < SceneFollowMouseSubAnimation::None || state > SceneFollowMouseSubAnimation::Put)
        throw FileError(L"Incorrect '" + file.GetPath() + L"' file format: follow-mouse state " +
                        IntToWString(state));
    // A list of addresses lets the loop assign to the fields themselves; a list of values would
    // hold copies.
    for (float* value : {&spare[0], &spare[1], &home[0], &home[1], &offset[0], &offset[1], &dropStart[0],
                         &dropStart[1], &progress})
        *value = ReadFiniteF32(file);
}

void SceneTextLabelSubAnimationState::Write(FileBinary& file) const
{
    SceneSubAnimationState::Write(file);
    WriteF32(file, typingTime);
    WriteF32(file, typingElapsed);
    // The flag precedes the text so that the reader knows whether a string follows. With the flag
    // false, nothing is written for the text.
    WriteBool(file, storeText);
    if (storeText)
        WriteWideString32(file, text);
}

void SceneTextLabelSubAnimationState::Read(FileBinary& file)
{
    SceneSubAnimationState::Read(file);
    typingTime = ReadFiniteF32(file);
    typingElapsed = ReadFiniteF32(file);
    storeText = ReadBool(file);
    // Without a stored text the record keeps the text it had.
    if (storeText)
        text = ReadWideString32(file);
}

// --- Fade --------------------------------------------------------------------

SceneSubAnimationState* SceneFadeSubAnimation::CreateState(int32_t stateKind)
{
    // The type matters: SaveState and LoadState find their fields by dynamic_cast and copy just
    // the base flags if the record is of another type.
    return MakeState<SceneFadeSubAnimationState>(stateKind);
}

void SceneFadeSubAnimation::SaveState(SceneSubAnimationState& base) const
{
    // The base flags are saved even when the fade was never set up; the early return below then
    // leaves the fade fields of the record as they were.
    SceneSubAnimation::SaveState(base);
    auto* state = dynamic_cast<SceneFadeSubAnimationState*>(&base);
    if (notSetUp || !state)
        return;
    state->time = time;
    state->alphaFrom = alphaFrom;
    state->alphaTo = alphaTo;
    state->loop = loop;
    state->start = start;
}

void SceneFadeSubAnimation::LoadState(const SceneSubAnimationState& base)
{
    // Must come before the test below, because it replaces notSetUp with the saved value. A record
    // of a sub-animation that was never set up therefore restores the flags and leaves the live
    // fade values alone.
    SceneSubAnimation::LoadState(base);
    const auto* state = dynamic_cast<const SceneFadeSubAnimationState*>(&base);
    if (notSetUp || !state)
        return;
    time = state->time;
    alphaFrom = state->alphaFrom;
    alphaTo = state->alphaTo;
    loop = state->loop;
    start = state->start;
}

// --- Model -------------------------------------------------------------------

SceneSubAnimationState* SceneModelSubAnimation::CreateState(int32_t stateKind)
{
    return MakeState<SceneModelSubAnimationState>(stateKind);
}

void SceneModelSubAnimation::SaveState(SceneSubAnimationState& base) const
{
    SceneSubAnimation::SaveState(base);
    auto* state = dynamic_cast<SceneModelSubAnimationState*>(&base);
    if (notSetUp || !state)
        return;
    // Without a control there is no playback to record, and the range and loop fields keep their
    // earlier values.
    if (AnimationControl* control = GetControl()) {
        state->range.CopyFrom(*control);
        state->countedLoop = loops.IsCounted();
        state->loopCount = loops.GetCount();
        state->loopsDone = loops.GetDone();
    }
    // The name is stored only while a copy of that model is held, so LoadState does not replace a
    // model that was not set through this sub-animation.
    if (modelCopy)
        state->name = modelName;
}

void SceneModelSubAnimation::LoadState(const SceneSubAnimationState& base)
{
    SceneSubAnimation::LoadState(base);
    const auto* state = dynamic_cast<const SceneModelSubAnimationState*>(&base);
    if (notSetUp || !state)
        return;
    if (!state->name.empty()) {
        modelName = state->name;
        // The old copy is released before the lookup. If there are no resources or the name is not
        // found, modelCopy stays null while modelName still holds the saved name.
        modelCopy.reset();
        if (resources)
            if (const Model* source = resources->GetModel(modelName))
                modelCopy = source->Clone();
    }
    // Fetched after the model has been replaced, so that a pointer belonging to the old copy is
    // not used.
    AnimationControl* control = GetControl();
    if (GUIWindow* window = WindowOf(*this)) {
        const Skeleton* skeleton = modelCopy ? modelCopy->GetSkeleton() : nullptr;
        // This flag is not saved but worked out again from the restored copy: it is true only if
        // the copy has a skeleton with at least one bone and a bone array. With no copy it becomes
        // false.
        window->hasCustomMatrix = skeleton && skeleton->boneCount >= 1 && skeleton->bones;
    }
    if (control)
        state->range.ApplyTo(*control);
    // The repetition restarts relative to the last update, which was at the
    // restored layer clock.
    loops.Restore(state->countedLoop, state->loopCount, state->loopsDone, layer ? layer->GetClock() : 0.0f);
}

// --- Shader ------------------------------------------------------------------

SceneSubAnimationState* SceneShaderSubAnimation::CreateState(int32_t stateKind)
{
    return MakeState<SceneShaderSubAnimationState>(stateKind);
}

void SceneShaderSubAnimation::SaveState(SceneSubAnimationState& base) const
{
    SceneSubAnimation::SaveState(base);
    auto* state = dynamic_cast<SceneShaderSubAnimationState*>(&base);
    if (notSetUp || !state)
        return;
    // An empty name means that no shader was chosen here, and LoadState then leaves the sprite's
    // shader as it is.
    if (!shaderName.empty())
        state->name = shaderName;
    if (AnimationControl* control = GetControl()) {
        state->range.CopyFrom(*control);
        state->countedLoop = loops.IsCounted();
        state->loopCount = loops.GetCount();
        state->loopsDone = loops.GetDone();
    }
}

void SceneShaderSubAnimation::LoadState(const SceneSubAnimationState& base)
{
    SceneSubAnimation::LoadState(base);
    const auto* state = dynamic_cast<const SceneShaderSubAnimationState*>(&base);
    if (notSetUp || !state)
        return;
    GameTools::Sprite2D* sprite = SpriteOf(*this);
    // The shader is put on the sprite before the control is asked for below, so that the saved
    // range goes to the control in use after the change. If the name is not found, the sprite
    // keeps its present shader.
    if (!state->name.empty()) {
        shaderName = state->name;
        if (sprite && resources)
            if (const Shader* shader = resources->GetShader(shaderName))
                sprite->SetShaderCopy(shader);
    }
    // Range and repetition are restored together here, so without a control the loop counters stay
    // untouched; the model kind restores its counters either way.
    if (AnimationControl* control = GetControl()) {
        state->range.ApplyTo(*control);
        loops.Restore(state->countedLoop, state->loopCount, state->loopsDone, layer ? layer->GetClock() : 0.0f);
    }
}

// --- Video -------------------------------------------------------------------

SceneSubAnimationState* SceneVideoSubAnimation::CreateState(int32_t stateKind)
{
    auto* state = MakeState<SceneVideoSubAnimationState>(stateKind);
    // Whether the layer has a player decides whether the record gets a video part, and with it the
    // length of the record in the file.
    if (GetPlayer())
        state->video = std::make_unique<GameTools::VideoPlayerState>();
    return state;
}

void SceneVideoSubAnimation::SaveState(SceneSubAnimationState& base) const
{
    SceneSubAnimation::SaveState(base);
    auto* state = dynamic_cast<SceneVideoSubAnimationState*>(&base);
    if (notSetUp || !state)
        return;
    GameTools::VideoPlayer* player = GetPlayer();
    // Every layer gets a video slot from the built-in factories, so a missing player is normal
    // until the slot has been set up. Past the early return it means a video animation was applied
    // to a layer that cannot play one.
    if (!player)
        RaiseFatal(L"SceneVideoSubAnimation::SaveState: Layer is not a video layer.");
    if (state->video)
        player->SaveState(*state->video);
}

void SceneVideoSubAnimation::LoadState(const SceneSubAnimationState& base)
{
    SceneSubAnimation::LoadState(base);
    const auto* state = dynamic_cast<const SceneVideoSubAnimationState*>(&base);
    if (notSetUp || !state)
        return;
    GameTools::VideoPlayer* player = GetPlayer();
    // Reached only when the saved record says the video was set up, so the layer being loaded must
    // have a player as well.
    if (!player)
        RaiseFatal(L"SceneVideoSubAnimation::LoadState: Layer is not a video layer.");
    // A record made while there was no player has no video part, and the player then keeps its
    // current state.
    if (state->video)
        player->LoadState(*state->video);
}

// --- Movement and scale ------------------------------------------------------

void PointWalk::Save(float speed, ScenePointWalkRecord& record) const
{
    // A path too short to have a segment control leaves the record's range alone; the indexes,
    // points and speed are saved regardless. The speed is a parameter because it belongs to the
    // sub-animation and not to the walk.
    if (control)
        record.range.CopyFrom(*control);
    record.fromIndex = static_cast<uint32_t>(fromIndex);
    record.toIndex = static_cast<uint32_t>(toIndex);
    record.points = points;
    record.speed = speed;
}

// A segment control is made again only for a path of two points or more: a
// shorter path has no segment to walk.
void PointWalk::Restore(const ScenePointWalkRecord& record)
{
    // The points go in first, since the frame count and the index limits below are derived from
    // them.
    SetPoints(record.points);
    const std::size_t count = points.size();
    if (!control && count >= 2) {
        // The saved last frame is inclusive, so the count is one more: last = 3 needs 4 frames. A
        // negative last gives no usable count, and the number of points is used instead.
        const uint32_t frames = record.range.last >= 0 ? static_cast<uint32_t>(record.range.last) + 1u
                                                       : static_cast<uint32_t>(count);
        control = std::make_unique<AnimationControl>(frames);
        record.range.ApplyTo(*control);
    }
    // Indexes outside the path would address points that are not there.
    const uint32_t last = count ? static_cast<uint32_t>(count - 1) : 0u;
    // With 5 points last is 4, so a saved index of 9 becomes 4 and an index of 2 stays. An empty
    // path gives 0 for both indexes.
    fromIndex = static_cast<int32_t>(std::min(record.fromIndex, last));
    toIndex = static_cast<int32_t>(std::min(record.toIndex, last));
}

SceneSubAnimationState* SceneMovementSubAnimation::CreateState(int32_t stateKind)
{
    return MakeState<SceneMovementSubAnimationState>(stateKind);
}

void SceneMovementSubAnimation::SaveState(SceneSubAnimationState& base) const
{
    SceneSubAnimation::SaveState(base);
    auto* state = dynamic_cast<SceneMovementSubAnimationState*>(&base);
    if (notSetUp || !state)
        return;
    state->spline = spline;
    state->loop = loop;
    // A spline path is followed by its start value and has no segment control to save, whereas a
    // straight path is described by its control and indexes. The record's unused fields keep the
    // values they had.
    if (spline) {
        state->start = start;
        state->walk.points = walk.GetPoints();
        state->walk.speed = speed;
    } else {
        walk.Save(speed, state->walk);
    }
}

void SceneMovementSubAnimation::LoadState(const SceneSubAnimationState& base)
{
    SceneSubAnimation::LoadState(base);
    const auto* state = dynamic_cast<const SceneMovementSubAnimationState*>(&base);
    if (notSetUp || !state)
        return;
    spline = state->spline;
    loop = state->loop;
    // Both branches of SaveState put the speed in the walk record, so it is read from there before
    // the path type is considered.
    speed = state->walk.speed;
    if (spline) {
        walk.SetPoints(state->walk.points);
        start = state->start;
        // The built spline is not saved; it is made again from the points, and a path of fewer
        // than two points gets none.
        if (!splineObject && walk.GetPoints().size() >= 2) {
            splineObject = std::make_unique<GameTools::Spline>();
            for (const Vector2& point : walk.GetPoints())
                splineObject->AddPoint(GameTools::Point2D{point.x, point.y});
            // Comes after the loop because the curve is built from the points added so far.
            splineObject->Build(5.0f);
        }
    } else {
        walk.Restore(state->walk);
    }
}

SceneSubAnimationState* SceneScaleSubAnimation::CreateState(int32_t stateKind)
{
    return MakeState<SceneScaleSubAnimationState>(stateKind);
}

void SceneScaleSubAnimation::SaveState(SceneSubAnimationState& base) const
{
    SceneSubAnimation::SaveState(base);
    auto* state = dynamic_cast<SceneScaleSubAnimationState*>(&base);
    if (notSetUp || !state)
        return;
    state->loop = loop;
    // Scale has no spline variant, so the walk record carries its whole path, speed included.
    walk.Save(speed, state->walk);
}

void SceneScaleSubAnimation::LoadState(const SceneSubAnimationState& base)
{
    SceneSubAnimation::LoadState(base);
    const auto* state = dynamic_cast<const SceneScaleSubAnimationState*>(&base);
    if (notSetUp || !state)
        return;
    loop = state->loop;
    speed = state->walk.speed;
    // Rebuilds the points and limits the saved indexes to them, as for a straight movement path.
    walk.Restore(state->walk);
}

// --- Rotate ------------------------------------------------------------------

SceneSubAnimationState* SceneRotateSubAnimation::CreateState(int32_t stateKind)
{
    return MakeState<SceneRotateSubAnimationState>(stateKind);
}

void SceneRotateSubAnimation::SaveState(SceneSubAnimationState& base) const
{
    SceneSubAnimation::SaveState(base);
    auto* state = dynamic_cast<SceneRotateSubAnimationState*>(&base);
    if (notSetUp || !state)
        return;
    state->angleFrom = angleFrom;
    state->start = start;
    state->angleTo = angleTo;
    // The record holds the pivot as two plain floats; LoadState puts them together again in the
    // same x, y order.
    state->pivot[0] = pivot.x;
    state->pivot[1] = pivot.y;
    state->speed = speed;
    state->loop = loop;
}

void SceneRotateSubAnimation::LoadState(const SceneSubAnimationState& base)
{
    SceneSubAnimation::LoadState(base);
    const auto* state = dynamic_cast<const SceneRotateSubAnimationState*>(&base);
    if (notSetUp || !state)
        return;
    angleFrom = state->angleFrom;
    start = state->start;
    angleTo = state->angleTo;
    pivot = Vector2{state->pivot[0], state->pivot[1]};
    speed = state->speed;
    loop = state->loop;
}

// --- Follow mouse ------------------------------------------------------------

SceneSubAnimationState* SceneFollowMouseSubAnimation::CreateState(int32_t stateKind)
{
    return MakeState<SceneFollowMouseSubAnimationState>(stateKind);
}

void SceneFollowMouseSubAnimation::SaveState(SceneSubAnimationState& base) const
{
    SceneSubAnimation::SaveState(base);
    auto* saved = dynamic_cast<SceneFollowMouseSubAnimationState*>(&base);
    if (notSetUp || !saved)
        return;
    saved->state = state;
    // The spare pair is saved as zeros whatever the live values are, so LoadState sets the live
    // pair to 0 from a record filled here.
    saved->spare[0] = 0.0f;
    saved->spare[1] = 0.0f;
    saved->home[0] = home.x;
    saved->home[1] = home.y;
    saved->offset[0] = offset.x;
    saved->offset[1] = offset.y;
    saved->dropStart[0] = dropStart.x;
    saved->dropStart[1] = dropStart.y;
    saved->progress = progress;
}

void SceneFollowMouseSubAnimation::LoadState(const SceneSubAnimationState& base)
{
    SceneSubAnimation::LoadState(base);
    const auto* saved = dynamic_cast<const SceneFollowMouseSubAnimationState*>(&base);
    if (notSetUp || !saved)
        return;
    // Read has already limited this value to the known states. A record filled by SaveState has
    // not been through that check and simply carries the live value.
    state = saved->state;
    spare[0] = saved->spare[0];
    spare[1] = saved->spare[1];
    home = Vector2{saved->home[0], saved->home[1]};
    offset = Vector2{saved->offset[0], saved->offset[1]};
    dropStart = Vector2{saved->dropStart[0], saved->dropStart[1]};
    progress = saved->progress;
}

// --- Text label and edit box -------------------------------------------------

SceneSubAnimationState* SceneTextLabelSubAnimation::CreateState(int32_t stateKind)
{
    return MakeState<SceneTextLabelSubAnimationState>(stateKind);
}

void SceneTextLabelSubAnimation::SaveState(SceneSubAnimationState& base) const
{
    SceneSubAnimation::SaveState(base);
    auto* state = dynamic_cast<SceneTextLabelSubAnimationState*>(&base);
    if (notSetUp || !state)
        return;
    // The flag is copied even if no label is found below, so Write will still put a text in the
    // file, whatever the record holds at that point.
    state->storeText = storeTextInState;
    // WindowOf may give null, and dynamic_cast turns both null and a window of another class into
    // null, so the text is then left unchanged.
    if (storeTextInState)
        if (const auto* label = dynamic_cast<const GUITextLabel*>(WindowOf(*this)))
            state->text = label->GetText();
    state->typingTime = typingTime;
    state->typingElapsed = typingElapsed;
}

void SceneTextLabelSubAnimation::LoadState(const SceneSubAnimationState& base)
{
    SceneSubAnimation::LoadState(base);
    const auto* state = dynamic_cast<const SceneTextLabelSubAnimationState*>(&base);
    if (notSetUp || !state)
        return;
    // The flag is restored along with the text, so a later save makes the same choice about
    // storing it.
    storeTextInState = state->storeText;
    // With no stored text the label keeps the one it shows now; only the typing times below are
    // restored.
    if (storeTextInState)
        if (auto* label = dynamic_cast<GUITextLabel*>(WindowOf(*this)))
            label->SetText(state->text);
    typingTime = state->typingTime;
    typingElapsed = state->typingElapsed;
}

} // namespace SceneTools
