// The animation records of layers: every kind saved, written, read into a
// fresh scene and applied gives the same records and the same picture; the
// records of untouched layers; the kept label text; a wrong kind.
#include "StateTestSupport.h"
#include "scene_tools_animations/AnimationTestSupport.h"

#include "engine/gui/GUITextLabel.h"
#include "engine/animation/AnimationControl.h"
#include "scene_tools/player/SceneAnimationStates.h"
#include "scene_tools/player/SceneMotionSubAnimations.h"
#include "tools/images/ImageWriters.h"
#include "tools/models/ModelWriter.h"
#include "tools/video/VideoWriter.h"
#include "game_tools/video/VideoFile.h"
#include "game_tools/video_player/VideoPlayer.h"

#include <limits>

using namespace animtest;
using namespace statetest;

namespace {

// A scene with a catalogue of a vertex-animated model and an animated atlas
// shader.
struct StateScene : Scene {
    StateScene()
    {
        auto walker = tools::models::MakeAnimatedQuad(4, 0.0f);
        walker.flags |= tools::models::kShown;
        folder.Write("data/anim/walker.mdl", tools::models::EncodeModel(walker));
        const std::vector<uint8_t> pixels(8 * 8 * 4, 200);
        folder.Write("data/anim/flame.png", tools::images::EncodePng(pixels.data(), 8, 8, 4));
        folder.Write("data/anim/res.xml", "<resources><model name='walker' file_name='walker.mdl'/>"
                                          "<shader name='flame' texture_name='flame.png' net_size='2 2' "
                                          "frame_count='4' animation_speed='4'/></resources>");
        keeper->Load("data\\anim\\res.xml", true);
    }

    std::string File(const std::string& name) const { return folder.Path() + "/" + name; }

    // The layers' state written to `name`; its bytes.
    std::string Save(const std::string& name)
    {
        std::unique_ptr<SceneLayerContainerState> state(layers->CreateState());
        layers->SaveState(*state);
        return WriteRecord(File(name), [&](VelkorEngine::FileBinary& file) { state->Write(file); });
    }

    // Reads a file written by Save (possibly of another scene) and applies it.
    void Restore(const std::string& osPath)
    {
        std::unique_ptr<SceneLayerContainerState> state(layers->CreateState());
        ReadRecord(osPath, [&](VelkorEngine::FileBinary& file) { state->Read(file); });
        layers->LoadState(*state);
    }

    struct Look {
        Vector2 position;
        float alpha;
        Vector2 scale;
        float angle;
    };
    Look Seen(const std::string& path)
    {
        SceneLayer& layer = Layer(path);
        return {layer.GetSprite()->GetPosition(), layer.GetSprite()->GetAlpha(), layer.GetSprite()->scale, layer.GetSprite()->angle};
    }
};

const char* const kLayers = "<image size='10 10' shader='quad'/>"
                            "<label type='text_label' size='200 20' font='f' text=\"'Hi'\" typing_time='4'/>";

TEST(AnimationStateTest, EveryKindRoundTripsAndResumes)
{
    const struct {
        const char* name;
        const char* animation;
        const char* layer;
        int frames; // of 0.3 s before the save
    } rows[] = {
        {"fade", "<fade time='2' alpha='0 1' loop='1'/>", "image", 3},
        {"straight movement halfway", "<movement speed='10' loop='0'><points><p>0 0</p><p>10 0</p><p>30 5</p></points></movement>",
         "image", 4},
        {"spline movement", "<movement speed='10' spline='1'><points><p>0 0</p><p>10 0</p><p>30 5</p></points></movement>",
         "image", 2},
        {"scale", "<scale speed='1'><points><p>1 1</p><p>2 3</p><p>1 1</p></points></scale>", "image", 3},
        {"rotate", "<rotate angle='0 3' speed='1' loop='1' pivot='2 3'/>", "image", 2},
        {"model copy", "<model model='walker' frames='0 -1' speed='5' loop='1' count='3'/>", "image", 3},
        {"shader", "<shader shader='flame' frames='0 -1' speed='3' loop='1'/>", "image", 2},
        {"follow mouse picked", "<follow_mouse state='pick'/>", "image", 1},
        {"follow mouse dropped", "<follow_mouse state='drop'/>", "image", 1},
        {"typing label", "<text_label text=\"'Typing text'\" typing_time='4'/>", "label", 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string scene = std::string("<scene><layers>") + kLayers + "</layers><animations><go>" +
                                  row.animation + "</go></animations></scene>";
        // The services are process-wide: one scene at a time. The first
        // scene is saved, then runs two more frames as the reference.
        std::string saved;
        std::string savedAfter;
        std::vector<StateScene::Look> looks;
        {
            StateScene a;
            a.Load(scene);
            a.Play("go", row.layer);
            a.Frame(0.0f);
            for (int i = 0; i < row.frames; ++i)
                a.Frame(0.3f);
            saved = a.Save("a.state");
            for (int i = 0; i < 2; ++i) {
                a.Frame(0.3f);
                looks.push_back(a.Seen(row.layer));
            }
            savedAfter = a.Save("a2.state");
        }
        StateScene b;
        b.Load(scene);
        WriteBytes(b.File("a.state"), saved);
        b.Restore(b.File("a.state"));
        EXPECT_EQ(b.Save("b.state"), saved);
        // It goes on as the first one did.
        for (const auto& seenA : looks) {
            b.Frame(0.3f);
            const auto seenB = b.Seen(row.layer);
            EXPECT_NEAR(seenA.position.x, seenB.position.x, 1e-4f);
            EXPECT_NEAR(seenA.position.y, seenB.position.y, 1e-4f);
            EXPECT_NEAR(seenA.alpha, seenB.alpha, 1e-4f);
            EXPECT_NEAR(seenA.scale.x, seenB.scale.x, 1e-4f);
            EXPECT_NEAR(seenA.scale.y, seenB.scale.y, 1e-4f);
            EXPECT_NEAR(seenA.angle, seenB.angle, 1e-4f);
        }
        EXPECT_EQ(b.Save("b2.state"), savedAfter);
    }
}

TEST(AnimationStateTest, HalfDoneStraightMovementKeepsFramePairAndBlend)
{
    const std::string scene = "<scene><layers><image size='10 10'/></layers><animations><go><movement speed='10' "
                              "loop='0'><points><p>0 0</p><p>10 0</p><p>30 0</p></points></movement></go>"
                              "</animations></scene>";
    std::string saved;
    {
        StateScene a;
        a.Load(scene);
        a.Play("go", "image");
        a.Frame(0.0f);
        a.Frame(0.5f);
        a.Frame(0.5f); // 10 units along: the start of the second segment
        a.Frame(0.5f); // 15 units: halfway on the second segment
        saved = a.Save("a.state");
    }
    StateScene b;
    b.Load(scene);
    WriteBytes(b.File("a.state"), saved);
    b.Restore(b.File("a.state"));
    const auto& movement = static_cast<SceneMovementSubAnimation&>(b.Slot("image", Movement));
    ASSERT_NE(movement.GetWalk().GetControl(), nullptr);
    EXPECT_EQ(movement.GetWalk().GetControl()->frameA, 1u);
    EXPECT_EQ(movement.GetWalk().GetControl()->frameB, 2u);
    EXPECT_NEAR(movement.GetWalk().GetControl()->blend, 0.25f, 1e-4f);
    EXPECT_FALSE(movement.GetWalk().GetControl()->completed);
    EXPECT_NEAR(b.Position("image").x, 15.0f, 1e-3f);
    b.Frame(0.5f);
    EXPECT_NEAR(b.Position("image").x, 20.0f, 1e-3f);
    EXPECT_TRUE(b.Playing("image", Movement));
}

// Fade, model, shader, movement, rotate, video, follow-mouse, child scene,
// scale and window records of a layer whose animations never ran.
TEST(AnimationStateTest, UntouchedLayerRecordsByteForByte)
{
    StateScene s;
    s.Load("<scene><layers><image size='10 10'/></layers></scene>");
    std::unique_ptr<SceneAnimationState> state(s.Layer("image").GetAnimation()->CreateState());
    for (int32_t kind = 0; kind < kSubAnimationKindCount; ++kind)
        if (state->slots[kind])
            s.Layer("image").GetAnimation()->GetSlots()[kind]->SaveState(*state->slots[kind]);
    const std::string bytes = WriteRecord(s.File("anim.state"), [&](VelkorEngine::FileBinary& f) { state->Write(f); });

    const std::string notSetUp = std::string("\x01\x00\x00\x00", 4);
    const std::string zero4 = U32(0);
    const std::string control = F32(0) + F32(0) + std::string(3, '\0') + U32(0xFFFFFFFFu) + U32(0) + U32(0) + F32(0);
    const std::string expected =
        // fade: time 0, alpha 1 to 1, no loop, start 0
        U32(0) + notSetUp + F32(0) + F32(1) + F32(1) + std::string(1, '\0') + F32(0) +
        // model and shader: control record, range id -1, range 0..0, no counted loop, empty name
        U32(1) + notSetUp + control + U32(0xFFFFFFFFu) + zero4 + zero4 + std::string(1, '\0') + zero4 + zero4 +
        std::string("\x01\x00", 2) +
        U32(2) + notSetUp + control + U32(0xFFFFFFFFu) + zero4 + zero4 + std::string(1, '\0') + zero4 + zero4 +
        std::string("\x01\x00", 2) +
        // movement: no spline, no loop, control, indexes, range, speed, no points, start
        U32(3) + notSetUp + std::string(2, '\0') + control + zero4 + zero4 + U32(0xFFFFFFFFu) + zero4 + zero4 +
        F32(0) + zero4 + F32(0) +
        // rotate
        U32(4) + notSetUp + F32(0) + F32(0) + F32(0) + F32(0) + F32(0) + F32(0) + std::string(1, '\0') +
        // video without a player: the base record only
        U32(5) + notSetUp +
        // follow mouse
        U32(6) + notSetUp + zero4 + std::string(36, '\0') +
        // child scene
        U32(7) + notSetUp +
        // scale: no loop, control, indexes, range, speed, no points, spare
        U32(8) + notSetUp + std::string(1, '\0') + control + zero4 + zero4 + U32(0xFFFFFFFFu) + zero4 + zero4 +
        F32(0) + zero4 + zero4 +
        // window: configured from the layer element at load
        U32(9) + std::string("\x00\x01\x00\x00", 4);
    EXPECT_EQ(bytes.size(), 383u);
    EXPECT_EQ(bytes, expected);
}

TEST(AnimationStateTest, LabelTextKeptOnlyWhenAsked)
{
    const struct {
        const char* store;
        const wchar_t* shown;
    } rows[] = {{"1", L"Changed"}, {"0", L"Ho"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.store);
        const std::string scene = std::string("<scene><layers><label type='text_label' size='200 20' font='f' "
                                              "text=\"'Ho'\" store_text_in_state='") +
                                  row.store + "'/></layers></scene>";
        std::string bytes;
        {
            StateScene a;
            a.Load(scene);
            auto* label = dynamic_cast<VelkorEngine::GUITextLabel*>(a.Window("label"));
            ASSERT_NE(label, nullptr);
            label->SetText(L"Changed");
            bytes = a.Save("a.state");
        }
        // With the flag the text travels as u32 length and UTF-16 units.
        const std::string units = std::string("C\0h\0a\0n\0g\0e\0d\0\0\0", 16);
        EXPECT_EQ(bytes.find(U32(7) + units) != std::string::npos, row.store[0] == '1');

        StateScene b;
        b.Load(scene);
        WriteBytes(b.File("a.state"), bytes);
        b.Restore(b.File("a.state"));
        EXPECT_EQ(dynamic_cast<VelkorEngine::GUITextLabel*>(b.Window("label"))->GetText(), row.shown);
    }
}

TEST(AnimationStateTest, WrongKindIsAFileErrorAndNamesTheValue)
{
    StateScene s;
    s.Load("<scene><layers><image size='10 10'/></layers></scene>");
    std::unique_ptr<SceneAnimationState> state(s.Layer("image").GetAnimation()->CreateState());
    WriteRecord(s.File("anim.state"), [&](VelkorEngine::FileBinary& f) { state->Write(f); });
    Patch(s.File("anim.state"), 25, U32(5)); // the model record claims to be a video record
    // A file error, so the state file it is part of is refused whole.
    std::wstring message;
    try {
        ReadRecord(s.File("anim.state"), [&](VelkorEngine::FileBinary& f) { state->Read(f); });
    } catch (const VelkorEngine::FileError& error) {
        message = error.message;
    }
    EXPECT_EQ(message, L"Error reading sub animation state from file " + VelkorEngine::Utf8ToWide(s.File("anim.state")) +
                           L": Wrong sub animation type '5'!");
}

// A time that is not a finite number is bytes of another layout: the record
// is refused instead of reaching the label's typing count.
TEST(AnimationStateTest, ANonFiniteTimeIsAFileError)
{
    StateScene s;
    s.Load("<scene><layers><label type='text_label' size='200 20' font='f' text=\"'Ho'\"/></layers></scene>");
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(bad);
        std::unique_ptr<SceneSubAnimationState> state(s.Slot("label", TextLabel).CreateState(TextLabel));
        auto& label = static_cast<SceneTextLabelSubAnimationState&>(*state);
        label.typingTime = 1.0f;
        label.typingElapsed = bad;
        WriteRecord(s.File("label.state"), [&](VelkorEngine::FileBinary& f) { state->Write(f); });
        std::unique_ptr<SceneSubAnimationState> read(s.Slot("label", TextLabel).CreateState(TextLabel));
        EXPECT_THROW(ReadRecord(s.File("label.state"), [&](VelkorEngine::FileBinary& f) { read->Read(f); }),
                     VelkorEngine::FileError);
    }
}

TEST(AnimationStateTest, DamagedPointCountIsAFileError)
{
    StateScene s;
    s.Load("<scene><layers><image size='10 10'/></layers></scene>");
    std::unique_ptr<SceneAnimationState> state(s.Layer("image").GetAnimation()->CreateState());
    WriteRecord(s.File("anim.state"), [&](VelkorEngine::FileBinary& f) { state->Write(f); });
    // The movement record's point count: behind fade (25), model and shader
    // (58 each), the movement's base, flags, control, indexes, range, speed.
    Patch(s.File("anim.state"), 25 + 58 + 58 + 8 + 2 + 27 + 8 + 12 + 4, U32(0x10000000u));
    EXPECT_THROW(ReadRecord(s.File("anim.state"), [&](VelkorEngine::FileBinary& f) { state->Read(f); }),
                 VelkorEngine::FileError);
}

} // namespace

namespace {

// A path of fewer than two points has no segment: no control is made for
// it, and the layer keeps running.
TEST(AnimationStateTest, RestoredPathOfOnePointMakesNoControl)
{
    StateScene s;
    s.Load("<scene><layers><image size='10 10'/></layers></scene>");
    for (int32_t kind : {Movement, Scale}) {
        SCOPED_TRACE(kind);
        std::unique_ptr<SceneSubAnimationState> state(s.Slot("image", kind).CreateState(kind));
        state->notSetUp = false;
        state->playing = true;
        ScenePointWalkRecord& walk = kind == Movement ? static_cast<SceneMovementSubAnimationState&>(*state).walk
                                                      : static_cast<SceneScaleSubAnimationState&>(*state).walk;
        walk.points = {Vector2{4.0f, 2.0f}};
        walk.range.last = 5;
        walk.fromIndex = 3;
        walk.toIndex = 4;
        s.Slot("image", kind).LoadState(*state);
        const PointWalk& live = kind == Movement ? static_cast<SceneMovementSubAnimation&>(s.Slot("image", kind)).GetWalk()
                                                 : static_cast<SceneScaleSubAnimation&>(s.Slot("image", kind)).GetWalk();
        EXPECT_EQ(live.GetControl(), nullptr);
        EXPECT_EQ(live.GetFromIndex(), 0);
        EXPECT_EQ(live.GetToIndex(), 0);
        s.Frame(0.1f);
        EXPECT_FALSE(s.Playing("image", kind));
    }
    EXPECT_NEAR(s.Position("image").x, 4.0f, 1e-4f);
}

} // namespace

namespace {

// A video layer saved while its clip plays part-way, at another speed, comes
// back in a fresh scene playing at the same time and speed, and saves the
// same bytes; the kind on a layer without a video player is the fatal error.
TEST(AnimationStateTest, VideoLayerResumesWhereItWasSaved)
{
    const std::string scene = "<scene><layers><clip video_file='v\\clip.ogv' size='64 48'/><image size='10 10'/>"
                              "</layers><animations><go><video video_state='play' speed_multiplier='1.5'/></go>"
                              "</animations></scene>";
    tools::video::VideoOptions options;
    options.frames = 40;
    const tools::video::EncodedVideo clip = tools::video::EncodeTheora(options, tools::video::FlatFrame);
    // The seek table lets the restored player find the saved time.
    const std::string seeks = tools::video::MakeSeekFile(clip.keyFrames);
    std::string saved;
    double timeAtSave = 0.0;
    {
        StateScene a;
        a.folder.Write("v/clip.ogv", clip.bytes);
        a.folder.Write("v/clip.vkf", seeks);
        a.Load(scene);
        a.Play("go", "clip");
        GameTools::VideoPlayer* player = a.Layer("clip").GetSprite()->GetVideoPlayer();
        ASSERT_NE(player, nullptr);
        // The player decodes in its own update, which the scene's frame
        // does not run.
        a.Frame(0.0f);
        for (int i = 0; i < 3; ++i) {
            a.Frame(0.1f);
            player->Update();
        }
        ASSERT_EQ(player->GetPlayState(), GameTools::VideoPlayer::Playing);
        ASSERT_NE(player->diffuseVideo, nullptr);
        timeAtSave = player->diffuseVideo->frameTime;
        ASSERT_GT(timeAtSave, 0.0);
        saved = a.Save("a.state");
    }
    StateScene b;
    b.folder.Write("v/clip.ogv", clip.bytes);
    b.folder.Write("v/clip.vkf", seeks);
    b.Load(scene);
    WriteBytes(b.File("a.state"), saved);
    b.Restore(b.File("a.state"));
    GameTools::VideoPlayer* player = b.Layer("clip").GetSprite()->GetVideoPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetPlayState(), GameTools::VideoPlayer::Playing);
    EXPECT_FLOAT_EQ(player->speed, 1.5f);
    ASSERT_NE(player->diffuseVideo, nullptr);
    EXPECT_NEAR(player->diffuseVideo->frameTime, timeAtSave, 1e-6);
    EXPECT_EQ(b.Save("b.state"), saved);

    std::unique_ptr<SceneSubAnimationState> state(b.Slot("image", Video).CreateState(Video));
    state->notSetUp = false;
    EXPECT_EQ(FatalMessage([&] { b.Slot("image", Video).LoadState(*state); }),
              L"SceneVideoSubAnimation::LoadState: Layer is not a video layer.");
    // The load above marked the kind set up; saving it needs the player too.
    EXPECT_EQ(FatalMessage([&] { b.Slot("image", Video).SaveState(*state); }),
              L"SceneVideoSubAnimation::SaveState: Layer is not a video layer.");
}

} // namespace
