/*
 * Plays a camera path taken from a catalogue model's animation and carries its progress through a
 * small binary record. SetModel clones the model, SetState turns text commands into changes of the
 * clone's animation control, and Advance steps it once per call and hands the first bone's matrix
 * to the camera. SaveState fills a record that borrows a pointer to the live control, so the
 * record must be written while that model still exists. LoadState restores in a fixed order:
 * model, control values, then the command.
 */
#include "scene_tools/camera/SceneCameraAnimation.h"

#include "engine/animation/AnimationControl.h"
#include "engine/animation/Skeleton.h"
#include "engine/core/Helpers.h"
#include "engine/core/Math.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileBinary.h"
#include "engine/models/Model.h"
#include "engine/render/Camera.h"
#include "game_tools/resources/DataKeeper.h"

#include <cmath>

namespace SceneTools {

using namespace VelkorEngine;

namespace {

// The suffix makes SetState take the branches for restoring: a saved "loop" comes back as
// "loop_on_load" and goes on from the restored position, where "loop" would rewind to 0.
constexpr const char* kOnLoad = "_on_load";

// The commands whose state is saved as the "_on_load" form.
bool IsPlainCommand(const std::string& command)
{
    // "new_model" is not in the list, so it is saved unchanged; on loading a different model,
    // SetModel has just set the same text and SetState then has nothing to do.
    return command == "start" || command == "loop" || command == "stop" || command == "pause" ||
           command == "resume";
}

} // namespace

// --- State record ------------------------------------------------------------

void SceneCameraAnimationState::Write(FileBinary& file) const
{
    // A live control wins over a record read earlier, so a state that has both writes the current
    // values.
    if (controlToSave) {
        WriteU8(file, 1);
        controlToSave->SaveState(file);
    } else if (hasControl) {
        // A state read from a file and written again keeps its record.
        WriteU8(file, 1);
        // The order must match Read field by field: six four-byte values and four one-byte flags
        // make up the 28 bytes.
        WriteF32(file, control.speed);
        WriteF32(file, control.position);
        WriteBool(file, control.loop);
        WriteBool(file, control.interpolation);
        WriteBool(file, control.playing);
        WriteBool(file, control.completed);
        WriteI32(file, control.rangeId);
        WriteU32(file, control.frame);
        WriteU32(file, control.nextFrame);
        WriteF32(file, control.blend);
    } else {
        WriteU8(file, 0);
    }
    WriteCountedString(file, command);
    WriteF32(file, position);
    WriteCountedString(file, modelName);
}

void SceneCameraAnimationState::Read(FileBinary& file)
{
    const uint8_t flag = ReadU8(file);
    if (flag > 1)
        throw FileError(L"Incorrect '" + file.GetPath() + L"' file format");
    // Everything is read into locals first, because each read below can throw and the members must
    // not end up half changed.
    ControlRecord record;
    if (flag == 1) {
        record.speed = ReadFiniteF32(file);
        record.position = ReadFiniteF32(file);
        record.loop = ReadBool(file);
        record.interpolation = ReadBool(file);
        record.playing = ReadBool(file);
        record.completed = ReadBool(file);
        record.rangeId = ReadI32(file);
        record.frame = ReadU32(file);
        record.nextFrame = ReadU32(file);
        record.blend = ReadFiniteF32(file);
    }
    std::string readCommand = ReadCountedString(file);
    const float readPosition = ReadFiniteF32(file);
    std::string readName = ReadCountedString(file);
    // The last read is done, so the members now change together. controlToSave is left alone, and
    // Write still prefers it when it is set.
    hasControl = flag == 1;
    control = record;
    command = std::move(readCommand);
    position = readPosition;
    modelName = std::move(readName);
}

bool SaveCameraAnimationFile(const std::wstring& path, const SceneCameraAnimationState& state)
{
    try {
        FileBinary file(path, true, 0x200000, false);
        try {
            state.Write(file);
            file.Commit();
        } catch (...) {
            // Without the discard an incomplete file could take the place of the old one. The
            // rethrow lets the outer handler log a FileError; other exceptions go on to the
            // caller.
            file.Discard();
            throw;
        }
    } catch (const FileError& error) {
        LogErrorW(L"Saving camera animation to file '" + path + L"' failed: " + error.message);
        return false;
    }
    return true;
}

bool LoadCameraAnimationFile(const std::wstring& path, SceneCameraAnimationState& state)
{
    try {
        FileBinary file(path, false, 0x200000, false);
        // Reading into a fresh state and copying field by field keeps the caller's controlToSave
        // as it was.
        SceneCameraAnimationState read;
        read.Read(file);
        state.hasControl = read.hasControl;
        state.control = read.control;
        state.command = read.command;
        state.position = read.position;
        state.modelName = read.modelName;
    } catch (const FileError& error) {
        LogErrorW(L"Loading camera animation from file '" + path + L"' failed: " + error.message);
        return false;
    }
    return true;
}

// --- Camera animation --------------------------------------------------------

SceneCameraAnimation::SceneCameraAnimation(const GameTools::DataKeeper* catalogue, Camera* target, float animationSpeed)
    : speed(animationSpeed), resources(catalogue), camera(target)
{
}

// Defined here because the header only declares Model, and the unique_ptr needs the complete type
// to delete it.
SceneCameraAnimation::~SceneCameraAnimation() = default;

AnimationControl* SceneCameraAnimation::GetAnimationControl() const
{
    // The control belongs to the model, so a pointer from here is no longer valid once SetModel
    // replaces the model.
    return model ? model->GetAnimationControl() : nullptr;
}

void SceneCameraAnimation::SetModel(const std::string& name)
{
    if (name == modelName)
        return;
    // A name without a catalogue model is still recorded but leaves the model null; commands and
    // frames then do nothing until another name is set.
    const Model* source = resources ? resources->GetModel(name) : nullptr;
    model = source ? source->Clone() : nullptr;
    modelName = name;
    command = "new_model";
}

void SceneCameraAnimation::SetState(const std::string& newCommand)
{
    // The five known commands are stored without their suffix, so "start_on_load" gets past this
    // check even while "start" is current. A second plain "start" does not, not even after the
    // animation has ended.
    if (newCommand == command)
        return;
    AnimationControl* control = GetAnimationControl();
    if (!control)
        return;
    if (newCommand == "start") {
        control->looping = false;
        control->speed = speed;
        control->position = 0.0f;
        control->playing = true;
        control->completed = false;
        command = "start";
    } else if (newCommand == "start_on_load") {
        // Position, speed and looping stay as LoadState set them from the record.
        control->playing = true;
        control->completed = false;
        command = "start";
    } else if (newCommand == "loop") {
        control->position = 0.0f;
        control->speed = speed;
        control->looping = true;
        control->playing = true;
        control->completed = false;
        command = "loop";
    } else if (newCommand == "loop_on_load") {
        // The position is kept, but the speed comes from this object and replaces the one
        // LoadState took from the record.
        control->speed = speed;
        control->looping = true;
        control->playing = true;
        control->completed = false;
        command = "loop";
    } else if (newCommand == "stop" || newCommand == "stop_on_load") {
        control->position = 0.0f;
        control->playing = false;
        control->completed = true;
        command = "stop";
    } else if (newCommand == "pause" || newCommand == "pause_on_load") {
        // Position and completed stay untouched, so "resume" goes on from the same place.
        control->playing = false;
        command = "pause";
    } else if (newCommand == "resume" || newCommand == "resume_on_load") {
        control->playing = true;
        control->completed = false;
        command = "resume";
    } else {
        // Unknown text changes nothing in the control but becomes the current command, and is
        // saved as such.
        command = newCommand;
    }
}

void SceneCameraAnimation::SaveState(SceneCameraAnimationState& state) const
{
    const AnimationControl* control = GetAnimationControl();
    state.modelName = modelName;
    // Only the plain commands get the "_on_load" form: any other text is
    // kept as it stands, so that saving after each load cannot grow it.
    state.command = IsPlainCommand(command) ? command + kOnLoad : command;
    state.position = control ? control->position : 0.0f;
    // Borrowed, not copied: the control's values are taken when the record is written, while the
    // position above is taken now.
    state.controlToSave = control;
}

void SceneCameraAnimation::LoadState(const SceneCameraAnimationState& state)
{
    if (state.modelName.empty())
        return;
    SetModel(state.modelName);
    AnimationControl* control = GetAnimationControl();
    if (control && state.hasControl) {
        control->position = 0.0f;
        // Only range, looping, speed and position come from the record. Whether the animation
        // plays or is complete follows from the command: with position 5 and "pause_on_load" the
        // control stands still at 5.
        control->currentRange = state.control.rangeId;
        control->looping = state.control.loop;
        control->speed = state.control.speed;
        control->position = state.control.position;
    }
    // Must follow the control values, since "stop_on_load" rewinds the position and "loop_on_load"
    // sets the speed.
    SetState(state.command);
    if (!control)
        return;
    // Gives the camera the restored matrix at once, without waiting for the next Advance.
    if (model->GetSkeleton()) {
        model->Update(false);
        CopyBoneMatrix();
    }
    control->Update();
}

void SceneCameraAnimation::CopyBoneMatrix()
{
    const Skeleton* skeleton = model ? model->GetSkeleton() : nullptr;
    // Without a usable bone the camera keeps the extra matrix it already has.
    if (!camera || !skeleton || skeleton->boneCount < 1 || !skeleton->bones)
        return;
    camera->extraMatrix = skeleton->bones[0].positionMatrix;
    camera->hasExtraMatrix = !VelkorEngine::IsIdentityMatrix(camera->extraMatrix);
}

void SceneCameraAnimation::Advance()
{
    // A control exists only together with a model, so the model needs no check of its own below.
    AnimationControl* control = GetAnimationControl();
    if (!control)
        return;
    // An animated model runs its own control inside Model::Update; running
    // the control here as well would play the path at twice its speed.
    if (model->GetFlags() & (VelkorEngine::ModelVertexAnimated | VelkorEngine::ModelSkeletal))
        model->Update(false);
    else
        control->Update();
    // Comes after the update so that the camera gets this frame's matrix and not the previous one.
    CopyBoneMatrix();
}

bool SceneCameraAnimation::IsPlaying() const
{
    const AnimationControl* control = GetAnimationControl();
    return control && control->playing;
}

} // namespace SceneTools
