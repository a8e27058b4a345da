// The camera animation: commands, its saved record (".caf") and the camera
// matrix taken from a skeletal model.
#include "StateTestSupport.h"
#include "game_tools_sprites/SpriteTestSupport.h"

#include "engine/animation/AnimationControl.h"
#include "engine/animation/Skeleton.h"
#include "engine/models/Model.h"
#include "engine/render/Camera.h"
#include "scene_tools/camera/SceneCameraAnimation.h"
#include "tools/camera_animation/CameraAnimationWriter.h"
#include "tools/models/ModelWriter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace statetest;
using SceneTools::SceneCameraAnimation;
using SceneTools::SceneCameraAnimationState;

namespace {

// Shared scene of the camera tests: it writes two small models and their resource list to the test
// folder, then loads them, so SetModel finds "path" (no skeleton used) and "rig" (skinned) by
// name. Animations get raw pointers to its keeper and camera, so a test declares the scene first
// and it outlives them.
struct CameraScene : spritetest::SpriteServices {
    CameraScene() : camera(1)
    {
        auto path = tools::models::MakeAnimatedQuad(8, 0.0f);
        path.flags |= tools::models::kShown;
        folder.Write("data/cam/path.mdl", tools::models::EncodeModel(path));
        auto rig = tools::models::MakeSkinnedQuad(1, 8, 1);
        rig.flags |= tools::models::kShown;
        folder.Write("data/cam/rig.mdl", tools::models::EncodeModel(rig));
        folder.Write("data/cam/res.xml", "<resources><model name='path' file_name='path.mdl'/>"
                                         "<model name='rig' file_name='rig.mdl'/></resources>");
        keeper->Load("data\\cam\\res.xml", true);
        // Advance takes no time argument. With the speed of 10 used throughout, this frame time
        // makes one call move a control by 10 * 0.1 = 1 frame.
        timers.frameTime = 0.1f;
    }
    std::wstring File(const std::string& name) const { return VelkorEngine::Utf8ToWide(folder.Path() + "/" + name); }
    std::string OsFile(const std::string& name) const { return folder.Path() + "/" + name; }

    // Saves `animation` to `name` and answers the file's bytes.
    std::string Save(const SceneCameraAnimation& animation, const std::string& name)
    {
        SceneCameraAnimationState state;
        animation.SaveState(state);
        // An EXPECT and not an ASSERT, because gtest's fatal assertions return without a value and
        // cannot be used in a function that returns one.
        EXPECT_TRUE(SaveCameraAnimationFile(File(name), state));
        return ReadBytes(OsFile(name));
    }
    // A new animation on the same camera restored from `name`.
    std::unique_ptr<SceneCameraAnimation> Restore(const std::string& name)
    {
        auto animation = std::make_unique<SceneCameraAnimation>(keeper.get(), &camera, 10.0f);
        SceneCameraAnimationState state;
        EXPECT_TRUE(LoadCameraAnimationFile(File(name), state));
        // Loading applies the state at once: the control runs one step and a skeletal model's
        // matrix reaches the shared camera, with no Advance from the test.
        animation->LoadState(state);
        return animation;
    }

    VelkorEngine::Camera camera;
};

TEST(CameraAnimationTest, Commands)
{
    CameraScene s;
    SceneCameraAnimation animation(s.keeper.get(), &s.camera, 10.0f);
    animation.SetState("start"); // no model: not even stored
    EXPECT_EQ(animation.GetCommand(), "");
    animation.SetModel("path");
    EXPECT_EQ(animation.GetCommand(), "new_model");
    // This one pointer is watched through all the commands below, so the test also relies on
    // SetState changing the control in place.
    VelkorEngine::AnimationControl* control = animation.GetAnimationControl();
    ASSERT_NE(control, nullptr);

    animation.SetState("loop");
    EXPECT_TRUE(control->looping);
    EXPECT_TRUE(control->playing);
    EXPECT_FLOAT_EQ(control->speed, 10.0f);
    // A position set by hand shows whether a command keeps the place or rewinds: a restart would
    // give 0 instead of 3.
    control->position = 3.0f;
    animation.SetState("loop"); // the current command: the position stays
    EXPECT_FLOAT_EQ(control->position, 3.0f);

    // clang-format off
    const struct {
        // The rows run in order on one control, each starting from what the row before left.
        // Position 3 survives pause and resume, stop rewinds it to 0 and marks it completed, and
        // start clears that mark.
        const char* command;
        // What GetCommand answers afterwards. The "_on_load" ending is dropped, so
        // "resume_on_load" reads back as "resume", while an unlisted word such as "dance" is kept
        // as given.
        const char* after;
        bool playing;
        bool completed;
        float position;
    } rows[] = {
        {"pause", "pause", false, false, 3.0f},   {"resume_on_load", "resume", true, false, 3.0f},
        {"stop", "stop", false, true, 0.0f},      {"start", "start", true, false, 0.0f},
        {"dance", "dance", true, false, 0.0f},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        animation.SetState(row.command);
        EXPECT_EQ(animation.GetCommand(), row.after);
        EXPECT_EQ(control->playing, row.playing);
        EXPECT_EQ(control->completed, row.completed);
        EXPECT_FLOAT_EQ(control->position, row.position);
    }
    animation.SetModel("path"); // the same name changes nothing
    EXPECT_EQ(animation.GetCommand(), "dance");
}

TEST(CameraAnimationTest, SavedRecordByteForByteAndResumed)
{
    CameraScene s;
    SceneCameraAnimation animation(s.keeper.get(), &s.camera, 10.0f);
    animation.SetModel("path");
    animation.SetState("loop");
    // Each frame advances the path once: 2 frames of 0.1 s at 10 frames per
    // second are 2 frames of the path.
    animation.Advance();
    animation.Advance();
    ASSERT_NEAR(animation.GetAnimationControl()->position, 2.0f, 1e-4f);
    const VelkorEngine::AnimationControl& control = *animation.GetAnimationControl();
    VelkorTools::CameraAnimationFile expected;
    // The expected control is copied from the live one, so the comparison below checks the layout
    // of the record; the position itself was already pinned to 2 above.
    expected.control = VelkorTools::CameraAnimationControl{control.speed, control.position, control.looping,
                                                           control.interpolate, control.playing, control.completed,
                                                           control.currentRange, control.frameA, control.frameB,
                                                           control.blend};
    expected.command = "loop_on_load";
    // The position is stored a second time outside the control block, as the four bytes between
    // the command and the model name.
    expected.position = control.position;
    expected.modelName = "path";
    const std::vector<uint8_t> bytes = VelkorTools::BuildCameraAnimationFile(expected);
    const std::string saved = s.Save(animation, "room_animation.caf");
    EXPECT_EQ(saved, std::string(bytes.begin(), bytes.end()));
    // One leading byte, 28 for the control (six four-byte values and four flags), "loop_on_load"
    // as 12 characters plus 2, the position, and "path" as 4 plus 2: 53 bytes.
    EXPECT_EQ(saved.size(), 1u + 28u + 14u + 4u + 6u);

    // Loading keeps the position (the "_on_load" form), loops and plays; the
    // control then ran once.
    auto restored = s.Restore("room_animation.caf");
    const VelkorEngine::AnimationControl* again = restored->GetAnimationControl();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(restored->GetCommand(), "loop");
    EXPECT_TRUE(again->looping);
    EXPECT_TRUE(again->playing);
    // Saved at 2, the restored control stands at 3, because loading already ran it for one frame.
    EXPECT_NEAR(again->position, control.position + 10.0f * 0.1f, 1e-4f);
}

// Saving after each load must not grow the command: before, every cycle
// appended "_on_load" once more until the one-byte count overflowed.
TEST(CameraAnimationTest, OnLoadCycleKeepsTheCommand)
{
    const struct {
        const char* command; // empty: only SetModel ("new_model")
        // The ending is added to "loop" and "pause" but not to "new_model", which is saved as it
        // stands.
        const char* saved;
    } rows[] = {{"loop", "loop_on_load"}, {"", "new_model"}, {"pause", "pause_on_load"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.saved);
        CameraScene s;
        SceneCameraAnimation first(s.keeper.get(), &s.camera, 10.0f);
        first.SetModel("path");
        if (*row.command)
            first.SetState(row.command);
        const std::size_t size = s.Save(first, "a.caf").size();
        // Each round loads the file the round before wrote. An ending added every time would grow
        // the command by 8 characters a round, 320 in all, beyond the 255 a one-byte count can
        // hold.
        for (int cycle = 0; cycle < 40; ++cycle) {
            auto animation = s.Restore("a.caf");
            SceneCameraAnimationState state;
            animation->SaveState(state);
            ASSERT_EQ(state.command, row.saved) << cycle;
            ASSERT_EQ(s.Save(*animation, "a.caf").size(), size) << cycle;
        }
    }
}

TEST(CameraAnimationTest, WithoutModelNothingIsSavedOrChanged)
{
    CameraScene s;
    SceneCameraAnimation empty(s.keeper.get(), &s.camera, 10.0f);
    VelkorTools::CameraAnimationFile expected;
    const std::vector<uint8_t> bytes = VelkorTools::BuildCameraAnimationFile(expected);
    EXPECT_EQ(s.Save(empty, "none.caf"), std::string(bytes.begin(), bytes.end()));
    // The same layout without the control block: the leading byte, 2 bytes for the empty command,
    // 4 for the position and 2 for the empty model name.
    EXPECT_EQ(bytes.size(), 1u + 1u + 1u + 4u + 2u);
    auto restored = s.Restore("none.caf");
    EXPECT_EQ(restored->GetModel(), nullptr);
    EXPECT_EQ(restored->GetCommand(), "");
}

TEST(CameraAnimationTest, DamagedFileFailsAndChangesNothing)
{
    CameraScene s;
    SceneCameraAnimation animation(s.keeper.get(), &s.camera, 10.0f);
    animation.SetModel("path");
    animation.SetState("start");
    const std::string good = s.Save(animation, "a.caf");
    SceneCameraAnimationState state;
    ASSERT_TRUE(LoadCameraAnimationFile(s.File("a.caf"), state));
    // Four kinds of damage: cut inside the model name at the end, cut inside the control block, a
    // different leading byte, and an empty file.
    for (const std::string& bad : {good.substr(0, good.size() - 3), good.substr(0, 10), std::string("\x07", 1) + good.substr(1),
                                   std::string()}) {
        WriteBytes(s.OsFile("bad.caf"), bad);
        s.log.Clear();
        // Every case starts from its own copy of the good state, so a change made by one bad file
        // cannot carry over into the next.
        SceneCameraAnimationState copy = state;
        EXPECT_FALSE(LoadCameraAnimationFile(s.File("bad.caf"), copy));
        EXPECT_FALSE(s.log.Errors().empty());
        EXPECT_EQ(copy.command, "start_on_load");
        EXPECT_EQ(copy.modelName, "path");
    }
}

TEST(CameraAnimationTest, SkeletalModelDrivesTheCameraMatrix)
{
    CameraScene s;
    SceneCameraAnimation animation(s.keeper.get(), &s.camera, 10.0f);
    animation.SetModel("rig");
    animation.SetState("loop");
    animation.Advance();
    animation.Advance();
    const VelkorEngine::Skeleton* skeleton = animation.GetModel()->GetSkeleton();
    ASSERT_NE(skeleton, nullptr);
    const VelkorEngine::Matrix4& bone = skeleton->bones[0].positionMatrix;
    // Stays true only while all 16 entries lie within 0.0001 of a default matrix; the camera's
    // flag must be the opposite.
    bool identity = true;
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(s.camera.extraMatrix[i], bone[i]);
        identity = identity && std::fabs(bone[i] - VelkorEngine::Matrix4()[i]) <= 0.0001f;
    }
    EXPECT_EQ(s.camera.hasExtraMatrix, !identity);
    // Guards the check above: with a bone that never moved, the test would not show that the flag
    // gets switched on.
    EXPECT_FALSE(identity); // the keyframes move the bone along x

    // Restored on a fresh camera, the matrix is there at once.
    s.Save(animation, "rig.caf");
    // Restore uses this same camera, so the matrix and flag left by the first animation are
    // cleared; otherwise the last check would pass whatever loading did.
    s.camera.extraMatrix = VelkorEngine::Matrix4();
    s.camera.hasExtraMatrix = false;
    auto restored = s.Restore("rig.caf");
    EXPECT_TRUE(s.camera.hasExtraMatrix);
}

} // namespace
