// Fades, model and shader frame animations from catalogue files, and video
// commands to a player of a generated Theora file.
#include "AnimationTestSupport.h"

#include "engine/animation/AnimationControl.h"
#include "engine/gui/GUIWindow.h"
#include "engine/models/Model.h"
#include "game_tools/video_player/VideoPlayer.h"
#include "scene_tools/player/SceneVisualSubAnimations.h"
#include "tools/images/ImageWriters.h"
#include "tools/models/ModelWriter.h"
#include "tools/video/VideoWriter.h"

#include <vector>

using namespace animtest;

namespace {

// Wraps test markup into a whole scene. The element names serve as lookup names: "<now>" is
// started with Play("now", ...) and "<image>" is found with Layer("image"). A given layers
// argument replaces the default image layer rather than adding to it, so a test that passes its
// own layers must declare "<image>" again if it uses it.
std::string SceneWith(const std::string& animations, const std::string& layers = "<image size='10 10'/>")
{
    return "<scene><layers>" + layers + "</layers><animations>" + animations + "</animations></scene>";
}

TEST(SceneFadeTest, AlphaOverTime)
{
    Scene s;
    s.Load(SceneWith("<now><fade time='0' alpha='1 0.2'/></now>"
                     "<loop><fade time='2' alpha='1 0' loop='1'/></loop>"
                     "<tint><fade color='0.5 0.25 1 0.75' time='1' alpha='0.5 0.5'/></tint>"));
    GameTools::Sprite2D& sprite = *s.Layer("image").GetSprite();
    s.Play("now", "image");
    s.Frame(0.1f);
    EXPECT_FLOAT_EQ(sprite.GetAlpha(), 0.2f);
    // With time 0 the first frame already writes the end alpha and ends the fade. Complete is
    // asked for only after one more frame, as in the model and video tests below.
    EXPECT_FALSE(s.Playing("image", Fade));
    s.Frame(0.1f);
    EXPECT_TRUE(s.Complete("image", Fade));

    s.Play("loop", "image");
    const struct {
        float step;
        float alpha;
    } frames[] = {{1.0f, 0.5f}, {1.5f, 0.75f}, {2.0f, 0.75f}, {3.0f, 0.25f}, {0.5f, 0.0f}};
    // The steps add up to 1, 2.5, 4.5, 7.5 and 8 seconds on a 2 second loop from 1 to 0. At 7.5
    // the fade is 1.5 seconds into its turn, giving 0.25. At exactly 8 the value is the end alpha
    // 0, not the start alpha of the next turn.
    for (const auto& frame : frames) {
        s.Frame(frame.step);
        EXPECT_NEAR(sprite.GetAlpha(), frame.alpha, 1e-4f);
        EXPECT_TRUE(s.Playing("image", Fade));
        EXPECT_FALSE(s.Complete("image", Fade));
    }

    // An alpha within 0.0001 of the sprite's is not written.
    sprite.SetAlpha(0.50005f);
    s.Play("tint", "image");
    // The colour is written by Play itself, before any frame runs, and its fourth number becomes
    // the sprite's alpha.
    EXPECT_FLOAT_EQ(sprite.color[0], 0.5f);
    EXPECT_FLOAT_EQ(sprite.color[2], 1.0f);
    EXPECT_FLOAT_EQ(sprite.GetAlpha(), 0.75f);
    // The colour has just set alpha to 0.75, so the near value is put back. The fade then wants
    // 0.5, which is 0.00005 away, and must leave the sprite alone.
    sprite.SetAlpha(0.50005f);
    s.Frame(0.5f);
    EXPECT_FLOAT_EQ(sprite.GetAlpha(), 0.50005f);
}

TEST(SceneFadeTest, RandomDelayWaitsUpToTheFadeTime)
{
    Scene s;
    s.Load(SceneWith("<go><fade time='2' alpha='0 1'/></go>"));
    VelkorEngine::SetRandomSeed(77);
    // The expected wait is worked out from the same draw Play will make: a draw of 16384 would
    // give about 1 second of the 2. Seeding again afterwards rewinds the generator, so nothing may
    // draw between the second seeding and Play.
    const float wait = static_cast<float>(VelkorEngine::RandomDraw()) / 32767.0f * 2.0f;
    VelkorEngine::SetRandomSeed(77);
    // The third argument is the offset and the fourth the delay; a negative delay asks for a
    // random one. No frame has run, so the start equals the wait itself.
    s.Play("go", "image", 0.0f, -1.0f);
    auto& fade = static_cast<SceneFadeSubAnimation&>(s.Slot("image", Fade));
    EXPECT_FLOAT_EQ(fade.GetStart(), wait);
    // A positive delay moves the start later, an offset earlier.
    s.Play("go", "image", 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(fade.GetStart(), 0.5f);
}

// A catalogue read from written files: a vertex-animated model and an
// animated atlas shader.
struct CatalogueScene : Scene {
    // Runs before the test body, so the catalogue is loaded by the time a scene names its models
    // or its shader.
    CatalogueScene()
    {
        // Models drawn from their file on: a copy only follows its frames
        // then.
        auto walker = tools::models::MakeAnimatedQuad(4, 0.0f);
        walker.flags |= tools::models::kShown;
        folder.Write("data/anim/walker.mdl", tools::models::EncodeModel(walker));
        auto skin = tools::models::MakeSkinnedQuad(1, 4, 1);
        skin.flags |= tools::models::kShown;
        folder.Write("data/anim/skin.mdl", tools::models::EncodeModel(skin));
        folder.Write("data/anim/marker.mdl", tools::models::EncodeModel(tools::models::MakeQuad(30, 40, 31, 41)));
        // An 8 by 8 picture of four bytes per pixel. The catalogue's 2 by 2 net cuts it into four
        // frames, numbered 0 to 3.
        const std::vector<uint8_t> pixels(8 * 8 * 4, 200);
        folder.Write("data/anim/flame.png", tools::images::EncodePng(pixels.data(), 8, 8, 4));
        folder.Write("data/anim/res.xml", "<resources><model name='walker' file_name='walker.mdl'/>"
                                          "<model name='marker' file_name='marker.mdl'/><model name='skin' file_name='skin.mdl'/>"
                                          "<shader name='flame' texture_name='flame.png' net_size='2 2' "
                                          "frame_count='4' animation_speed='4'/></resources>");
        keeper->Load("data\\anim\\res.xml", true);
    }
};

TEST(SceneModelTest, CopyOfACatalogueModelPlaysCountedLoops)
{
    CatalogueScene s;
    s.Load(SceneWith("<go><model model='walker' frames='0 -1' speed='10' loop='1' count='2'/></go>"
                     "<drop><model model='' loop='0'/></drop>"));
    s.Play("go", "image");
    auto& model = static_cast<SceneModelSubAnimation&>(s.Slot("image", Model));
    ASSERT_NE(model.GetModelCopy(), nullptr);
    VelkorEngine::AnimationControl* control = model.GetControl();
    ASSERT_NE(control, nullptr);
    // A last frame of -1 stands for the model's final frame, here 3 of four.
    EXPECT_EQ(control->GetCurrentRange(), (std::pair<uint32_t, uint32_t>(0, 3)));
    EXPECT_FLOAT_EQ(control->speed, 10.0f);
    // The control must not loop by itself although the markup says loop='1': with a count, the
    // sub-animation counts the plays and ends after the second.
    EXPECT_FALSE(control->looping);
    EXPECT_TRUE(model.GetLoops().IsCounted());
    EXPECT_FALSE(s.Window("image")->hasCustomMatrix);

    // The copy without bones moves the layer to its box corner.
    s.Frame(0.1f);
    EXPECT_FLOAT_EQ(s.Position("image").x, model.GetModelCopy()->GetBoundingBox().worldMin.x);
    int frames = 1;
    // The limit of 100 keeps a kind that never ends from hanging the test; the range check below
    // then fails instead.
    while (s.Playing("image", Model) && frames < 100) {
        s.Frame(0.1f);
        ++frames;
    }
    // Two plays of three frame steps at 10 frames per second.
    EXPECT_GE(frames, 6);
    EXPECT_LE(frames, 8);
    EXPECT_EQ(model.GetLoops().GetDone(), 2u);
    s.Frame(0.1f);
    EXPECT_TRUE(s.Complete("image", Model));

    // An empty model name drops the copy but keeps the slot, so the reference taken above can
    // still be used.
    s.Play("drop", "image");
    EXPECT_EQ(model.GetModelCopy(), nullptr);
    EXPECT_FALSE(s.Window("image")->hasCustomMatrix);
}

// A copy with bones moves the layer by its first bone: the centre of the
// window's box lands on the layer's centre moved by the bone.
TEST(SceneModelTest, CopyWithBonesMovesTheLayerByItsFirstBone)
{
    CatalogueScene s;
    s.Load(SceneWith("<go><model model='skin' frames='0 -1' speed='2' loop='1'/></go>",
                     "<image size='40 20' position='100 50'/>"));
    s.Play("go", "image");
    auto& model = static_cast<SceneModelSubAnimation&>(s.Slot("image", Model));
    GUIWindow* window = s.Window("image");
    EXPECT_TRUE(window->hasCustomMatrix);
    s.Frame(0.75f);
    const VelkorEngine::Matrix4& bone = model.GetModelCopy()->GetSkeleton()->bones[0].positionMatrix;
    const VelkorEngine::Vector3 centre =
        VelkorEngine::TransformPoint3D(window->customMatrix, VelkorEngine::Vector3{0.5f, 0.5f, 0.5f});
    // The layer's own centre is 100 + 40 / 2 = 120 across and 50 + 20 / 2 = 60 down. Elements 3
    // and 7 of the bone matrix hold its x and y shift.
    EXPECT_NEAR(centre.x, 120.0f + bone[3], 1e-3f);
    EXPECT_NEAR(centre.y, 60.0f + bone[7], 1e-3f);
    // Without a real shift of the bone, the two checks above would also pass for a layer that
    // never moved.
    EXPECT_NE(bone[3], 0.0f);
}

// A layer placed by a model's name keeps that place when the window
// attributes of its element are applied at load.
TEST(SceneModelTest, LayerPlacedByAModelKeepsItsPlace)
{
    CatalogueScene s;
    s.Load(SceneWith("", "<image size='10 10' position='marker'/>"));
    // The model is a quad from (30, 40) to (31, 41), so the place taken is its lower corner.
    EXPECT_FLOAT_EQ(s.Position("image").x, 30.0f);
    EXPECT_FLOAT_EQ(s.Position("image").y, 40.0f);
}

TEST(SceneShaderTest, RangesTargetsAndConflicts)
{
    CatalogueScene s;
    s.Load(SceneWith("<back><shader to_frame='0' speed='4'/></back>"
                     "<twice><shader frames='1 -1' speed='%fps%' loop='1' count='2'/></twice>"
                     "<both><shader frames='0 1' to_frame='1'/></both>"
                     "<loopto><shader to_frame='1' loop='1'/></loopto>",
                     "<image shader='flame' size='10 10'/>"));
    VelkorEngine::AnimationControl* control = s.Layer("image").GetSprite()->GetFrameAnimation();
    ASSERT_NE(control, nullptr);
    control->position = 3.0f;
    s.Play("back", "image");
    // With to_frame the range starts at the control's current position, so going from 3 to 0 plays
    // backwards.
    EXPECT_EQ(control->GetCurrentRange(), (std::pair<uint32_t, uint32_t>(3, 0)));
    EXPECT_FALSE(control->looping);
    EXPECT_TRUE(control->playing);
    control->position = 3.0f;
    s.Play("back", "image", 0.0f, 0.0f, true);
    // With the last argument true the range is only the target frame, even though the position was
    // set to 3 again.
    EXPECT_EQ(control->GetCurrentRange(), (std::pair<uint32_t, uint32_t>(0, 0)));

    // The variable is set after Load, so "%fps%" has to be replaced when the animation is played.
    s.variables.SetVariable("fps", "20");
    s.Play("twice", "image");
    EXPECT_EQ(control->GetCurrentRange(), (std::pair<uint32_t, uint32_t>(1, 3)));
    EXPECT_FLOAT_EQ(control->speed, 20.0f);
    int frames = 0;
    while (s.Playing("image", Shader) && frames < 100) {
        // The engine's shader pass advances the control before the layers.
        s.timers.frameTime = 0.05f;
        control->Update();
        s.Frame(0.05f);
        ++frames;
    }
    // At 20 frames per second a 0.05 second step moves one frame. Frames 1 to 3 take two steps, so
    // two plays take four; the upper bound leaves room for the restart.
    EXPECT_GE(frames, 4);
    EXPECT_LE(frames, 6);

    // Load accepted both faulty elements above; the conflict is raised only when the animation is
    // played.
    EXPECT_EQ(FatalMessage([&] { s.Play("both", "image"); }),
              L"SceneShaderSubAnimation: both 'frames' and 'to_frame' attributes specified! Only one allowed!");
    EXPECT_EQ(FatalMessage([&] { s.Play("loopto", "image"); }),
              L"SceneShaderSubAnimation: both 'to_frame' and 'loop' attributes specified! Only one allowed!");
}

TEST(SceneVideoTest, CommandsAndCountedPlays)
{
    Scene s;
    tools::video::VideoOptions options;
    options.frames = 5;
    s.folder.Write("v/clip.ogv", tools::video::EncodeTheora(options, tools::video::FlatFrame).bytes);
    s.Load(SceneWith("<play><video video_state='play' loop='1' count='2' speed_multiplier='1.5'/></play>"
                     "<other><video video_state='Play'/></other><pause><video video_state='pause'/></pause>",
                     "<clip video_file='v\\clip.ogv' size='64 48'/><image size='10 10'/>"));
    GameTools::VideoPlayer* player = s.Layer("clip").GetSprite()->GetVideoPlayer();
    ASSERT_NE(player, nullptr);
    s.Play("other", "clip");
    // The state name is matched by case: "Play" is not "play" and starts nothing.
    EXPECT_NE(player->GetPlayState(), GameTools::VideoPlayer::Playing);
    EXPECT_FALSE(s.Playing("clip", Video));

    s.Play("play", "clip");
    EXPECT_EQ(player->GetPlayState(), GameTools::VideoPlayer::Playing);
    // As with the model, a counted loop leaves the player's own loop off, so that each end of the
    // clip can be seen and counted.
    EXPECT_FALSE(player->loop);
    EXPECT_FLOAT_EQ(player->speed, 1.5f);
    EXPECT_TRUE(s.Playing("clip", Video));
    // The first end starts the second play; the second ends the kind.
    player->Stop();
    s.Frame(0.1f);
    EXPECT_EQ(player->GetPlayState(), GameTools::VideoPlayer::Playing);
    EXPECT_TRUE(s.Playing("clip", Video));
    // Stopping the player by hand stands in for the clip running out, so the test needs no
    // decoding time.
    player->Stop();
    s.Frame(0.1f);
    EXPECT_FALSE(s.Playing("clip", Video));
    s.Frame(0.1f);
    EXPECT_TRUE(s.Complete("clip", Video));

    s.Play("play", "clip");
    s.Play("pause", "clip");
    EXPECT_EQ(player->GetPlayState(), GameTools::VideoPlayer::Paused);
    // Pausing takes over from the counted play: the kind no longer runs, so a paused player is not
    // taken for one that has ended.
    EXPECT_FALSE(s.Playing("clip", Video));

    EXPECT_EQ(FatalMessage([&] { s.Play("play", "image"); }),
              L"SceneVideoSubAnimation::Change: Layer is not a video layer.");
}

} // namespace
