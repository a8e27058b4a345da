#pragma once
// A camera driven by a model's animation: the model's frame animation is
// played by text commands ("start", "loop", "stop", "pause", "resume") and,
// for a skeletal model, the matrix of the skeleton's first bone becomes the
// camera's extra view matrix. Its progress is saved to and restored from a
// small state record (the ".caf" file of a location).
#include <cstdint>
#include <memory>
#include <string>

namespace VelkorEngine {
class AnimationControl;
class Camera;
class FileBinary;
class Model;
} // namespace VelkorEngine
namespace GameTools {
class DataKeeper;
}

namespace SceneTools {

// The saved camera animation: u8 has-control, the 28-byte control record
// when it is 1, the counted command (with "_on_load" behind a plain
// command), f32 position (not used on loading) and the counted model name.
class SceneCameraAnimationState {
public:
    virtual ~SceneCameraAnimationState() = default;
    virtual void Write(VelkorEngine::FileBinary& file) const;
    // Changes the state only when the whole record was read; a short or
    // damaged record raises VelkorEngine::FileError.
    virtual void Read(VelkorEngine::FileBinary& file);

    // The control record read back from a file.
    struct ControlRecord {
        float speed = 0.0f;
        float position = 0.0f;
        bool loop = false;
        bool interpolation = false;
        bool playing = false;
        bool completed = false;
        int32_t rangeId = -1;
        uint32_t frame = 0;
        uint32_t nextFrame = 0;
        float blend = 0.0f;
    };

    std::string command;
    float position = 0.0f;
    std::string modelName;
    // The control to save (not owned; null without a model).
    const VelkorEngine::AnimationControl* controlToSave = nullptr;
    bool hasControl = false;
    ControlRecord control;
};

// Reads and writes a ".caf" file (the record is the whole file). Writing
// goes through a temporary file that replaces the old one only when
// complete. Failures are logged and answered false; a failed read leaves the
// state as it was.
bool SaveCameraAnimationFile(const std::wstring& path, const SceneCameraAnimationState& state);
bool LoadCameraAnimationFile(const std::wstring& path, SceneCameraAnimationState& state);

class SceneCameraAnimation {
public:
    SceneCameraAnimation(const GameTools::DataKeeper* resources, VelkorEngine::Camera* camera, float speed);
    virtual ~SceneCameraAnimation();
    SceneCameraAnimation(const SceneCameraAnimation&) = delete;
    SceneCameraAnimation& operator=(const SceneCameraAnimation&) = delete;

    // A copy of the catalogue model becomes the camera model and the command
    // "new_model"; nothing when the name is the current one.
    void SetModel(const std::string& name);
    // Applies a command to the animation control (nothing without a model or
    // for the current command).
    void SetState(const std::string& command);

    SceneCameraAnimationState* CreateState() const { return new SceneCameraAnimationState; }
    void SaveState(SceneCameraAnimationState& state) const;
    void LoadState(const SceneCameraAnimationState& state);

    // One frame: the animation control runs, the model updates and the
    // camera takes the matrix of the skeleton's first bone. The game logic
    // calls it while it is not paused.
    void Advance();
    bool IsPlaying() const;

    VelkorEngine::AnimationControl* GetAnimationControl() const;
    const std::string& GetModelName() const { return modelName; }
    const std::string& GetCommand() const { return command; }
    VelkorEngine::Model* GetModel() const { return model.get(); }

    float speed;

private:
    // The camera's extra matrix from the skeleton's first bone, in use
    // unless it is the identity.
    void CopyBoneMatrix();

    const GameTools::DataKeeper* resources;
    VelkorEngine::Camera* camera;
    std::string modelName;
    std::string command;
    std::unique_ptr<VelkorEngine::Model> model;
};

} // namespace SceneTools
