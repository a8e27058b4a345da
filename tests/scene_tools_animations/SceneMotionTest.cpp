// Movement, scale, rotation, following the mouse, child-scene state, window.
#include "AnimationTestSupport.h"

#include "engine/gui/GUIWindow.h"
#include "scene_tools/player/SceneMotionSubAnimations.h"

#include <cmath>

using namespace animtest;

namespace {

// Animations come first here and layers second. Both are strings, so swapped arguments would
// compile and build a wrong scene.
std::string SceneWith(const std::string& animations, const std::string& layers = "<image size='10 10'/>")
{
    return "<scene><layers>" + layers + "</layers><animations>" + animations + "</animations></scene>";
}

TEST(SceneMovementTest, StraightPaths)
{
    const struct {
        const char* name;
        const char* element;
        // A start time in seconds, which the speed turns into distance. In the last row 3.5 s at
        // speed 10 is 35 units on a path of 30, so x is 5. The repeat jumps back to the first
        // point: if the way back were walked, x would be 25.
        float offset;
        // Frames of 0.5 s after the start; the x reached after the last one.
        int frames;
        float x;
        bool playing;
    } rows[] = {
        // Offset 1.5 at speed 10 is 15 units along: on segment B-C.
        {"offset", "<movement speed='10'><points><p>0 0</p><p>10 0</p><p>30 0</p></points></movement>", 1.5f, 0,
         15.0f, true},
        // Without "loop" the path repeats.
        {"default loop", "<movement speed='10'><points><p>0 0</p><p>10 0</p></points></movement>", 0.0f, 3, 5.0f,
         true},
        {"no loop", "<movement speed='10' loop='0'><points><p>0 0</p><p>10 0</p></points></movement>", 0.0f, 3,
         10.0f, false},
        // A start past the end of a path that does not repeat is its end.
        {"past the end", "<movement speed='10' loop='0'><points><p>0 0</p><p>10 0</p><p>30 0</p></points></movement>",
         4.0f, 1, 30.0f, false},
        {"past the end, looping", "<movement speed='10'><points><p>0 0</p><p>10 0</p><p>30 0</p></points></movement>",
         3.5f, 0, 5.0f, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Scene s;
        s.Load(SceneWith(std::string("<go>") + row.element + "</go>"));
        s.Play("go", "image", row.offset);
        // A frame of no length puts the image at its start offset without using up time, so the
        // rows with 0 frames can check that place.
        s.Frame(0.0f);
        for (int i = 0; i < row.frames; ++i)
            s.Frame(0.5f);
        // In the "no loop" row three frames would cover 15 units, but the path ends at 10 and the
        // image stays there.
        EXPECT_NEAR(s.Position("image").x, row.x, 1e-3f);
        EXPECT_EQ(s.Playing("image", Movement), row.playing);
    }
}

TEST(SceneMovementTest, PointListsAndOnePoint)
{
    Scene s;
    s.Load(SceneWith("<one><movement><points><p>7 8</p></points></movement></one>"
                     "<same><movement><points><p>1 1</p><p>1.00001 1</p><p>5 1</p><p>5 1</p></points></movement></same>"
                     "<keep><movement speed='3'/></keep>"));
    // One point leaves nothing to walk. The first frame places the image and stops the kind, and
    // the second reports it complete.
    s.Play("one", "image");
    s.Frame(0.1f);
    EXPECT_FLOAT_EQ(s.Position("image").x, 7.0f);
    EXPECT_FLOAT_EQ(s.Position("image").y, 8.0f);
    EXPECT_FALSE(s.Playing("image", Movement));
    EXPECT_FALSE(s.Complete("image", Movement));
    s.Frame(0.1f);
    EXPECT_TRUE(s.Complete("image", Movement));

    s.Play("same", "image");
    auto& movement = static_cast<SceneMovementSubAnimation&>(s.Slot("image", Movement));
    // Points that coincide, or nearly so, with the one before are dropped: 1.00001 falls to 1 and
    // the second 5 to the first, which leaves (1, 1) and (5, 1).
    ASSERT_EQ(movement.GetWalk().GetPoints().size(), 2u);
    EXPECT_FLOAT_EQ(movement.GetWalk().GetPoints()[1].x, 5.0f);
    // An element without points keeps the path; instant keeps its last point.
    s.Play("keep", "image", 0.0f, 0.0f, true);
    // The kept path had two points, and instant cuts it down to the last one, (5, 1). The new
    // speed is still taken from the element.
    ASSERT_EQ(movement.GetWalk().GetPoints().size(), 1u);
    EXPECT_FLOAT_EQ(movement.GetWalk().GetPoints()[0].x, 5.0f);
    EXPECT_FLOAT_EQ(movement.GetSpeed(), 3.0f);
}

TEST(SceneMovementTest, TwoPointSplineTakesDistanceOverSpeed)
{
    Scene s;
    s.Load(SceneWith("<go><movement speed='10' spline='1' loop='0'><points><p>0 0</p><p>20 0</p></points>"
                     "</movement></go>"));
    s.Play("go", "image");
    auto& movement = static_cast<SceneMovementSubAnimation&>(s.Slot("image", Movement));
    ASSERT_NE(movement.GetSpline(), nullptr);
    // The spline's walk holds four points for the two given, so its size is not the number of
    // points in the element.
    EXPECT_EQ(movement.GetWalk().GetPoints().size(), 4u);
    // A distance of 20 at speed 10 takes 2 s. Three frames reach 1.5 s, the next 1.99 s, still
    // playing, and the last 2.01 s, which is past the end.
    for (int i = 0; i < 3; ++i) {
        s.Frame(0.5f);
        EXPECT_TRUE(s.Playing("image", Movement)) << i;
    }
    s.Frame(0.49f);
    EXPECT_TRUE(s.Playing("image", Movement));
    s.Frame(0.02f);
    EXPECT_FALSE(s.Playing("image", Movement));
    EXPECT_NEAR(s.Position("image").x, 20.0f, 1e-3f);
    EXPECT_NEAR(s.Position("image").y, 0.0f, 1e-3f);
}

TEST(SceneScaleTest, WalksScalePairsAndStopsAtTheLast)
{
    Scene s;
    s.Load(SceneWith("<go><scale speed='1' loop='0'><points><p>1 1</p><p>1 3</p><p>2 3</p></points></scale></go>"
                     "<one><scale><points><p>0.5 0.25</p></points></scale></one>"));
    s.Play("go", "image");
    // Speed is measured along the path of scale pairs. From (1, 1) to (1, 3) is 2 units and on to
    // (2, 3) is 1 more, so at speed 1 the walk takes 3 s. After 0.5 s the y scale is 1.5.
    s.Frame(0.5f);
    EXPECT_NEAR(s.Layer("image").GetSprite()->scale.x, 1.0f, 1e-4f);
    EXPECT_NEAR(s.Layer("image").GetSprite()->scale.y, 1.5f, 1e-4f);
    for (int i = 0; i < 3; ++i)
        s.Frame(0.5f);
    // At 2 s the walk is exactly on the middle pair, so x has not begun to grow.
    EXPECT_NEAR(s.Layer("image").GetSprite()->scale.x, 1.0f, 1e-4f);
    EXPECT_NEAR(s.Layer("image").GetSprite()->scale.y, 3.0f, 1e-4f);
    EXPECT_TRUE(s.Playing("image", Scale));
    s.Frame(0.5f);
    s.Frame(0.5f);
    EXPECT_NEAR(s.Layer("image").GetSprite()->scale.x, 2.0f, 1e-4f);
    // The stop comes in the frame that reaches 3 s, with no further frame needed.
    EXPECT_FALSE(s.Playing("image", Scale));

    s.Play("one", "image");
    s.Frame(0.1f);
    EXPECT_FLOAT_EQ(s.Layer("image").GetSprite()->scale.y, 0.25f);
    EXPECT_FALSE(s.Playing("image", Scale));
}

TEST(SceneRotateTest, AnglesPivotsAndSpans)
{
    Scene s;
    // A single angle is where the turn ends, and here it starts from 0. Two angles give the start
    // and the end.
    s.Load(SceneWith("<corner><rotate angle='90' pivot='bottom left' speed='90' loop='0'/></corner>"
                     "<still><rotate angle='0 45' speed='0'/></still>"
                     "<none><rotate angle='30 30' speed='10'/></none>"
                     "<point><rotate angle='0 10' point='3 4' speed='10'/></point>",
                     "<image size='10 20'/>"));
    GameTools::Sprite2D& sprite = *s.Layer("image").GetSprite();
    s.Play("corner", "image");
    s.Frame(0.5f);
    EXPECT_NEAR(sprite.angle, 45.0f, 1e-3f);
    // The bottom left corner is (0, 0) in the sprite's own space.
    EXPECT_FLOAT_EQ(sprite.pivot.x, 0.0f);
    EXPECT_FLOAT_EQ(sprite.pivot.y, 0.0f);
    // In 1.1 s the speed would give 99 degrees; without a loop the turn is held at 90 and stops.
    s.Frame(0.6f);
    EXPECT_NEAR(sprite.angle, 90.0f, 1e-3f);
    EXPECT_FALSE(s.Playing("image", Rotate));

    s.Play("still", "image");
    s.Frame(1.0f);
    // Speed 0 holds the first angle and never reaches the second, so the kind goes on playing.
    EXPECT_NEAR(sprite.angle, 0.0f, 1e-4f);
    // This element names no pivot, so it goes back to the centre of the 10 by 20 image instead of
    // keeping the corner set before.
    EXPECT_FLOAT_EQ(sprite.pivot.x, 5.0f);
    EXPECT_FLOAT_EQ(sprite.pivot.y, 10.0f);
    EXPECT_TRUE(s.Playing("image", Rotate));

    // No span to turn: complete at once, never a division by zero.
    s.Play("none", "image");
    s.Frame(0.1f);
    EXPECT_NEAR(sprite.angle, 30.0f, 1e-4f);
    EXPECT_FALSE(s.Playing("image", Rotate));

    s.Play("point", "image");
    s.Frame(0.5f);
    // "point" gives the pivot as coordinates, where "pivot" takes words.
    EXPECT_FLOAT_EQ(sprite.pivot.x, 3.0f);
    EXPECT_FLOAT_EQ(sprite.pivot.y, 4.0f);
    EXPECT_NEAR(sprite.angle, 5.0f, 1e-3f);
}

// A nested layer picked, moved and dropped flies home on a straight line on
// screen in 0.5 s and lands under its own parent.
TEST(SceneFollowMouseTest, DropFliesHomeInOneCoordinateSpace)
{
    Scene s;
    s.Load(SceneWith("<pick><follow_mouse state='pick'/></pick><drop><follow_mouse state='drop'/></drop>"
                     "<put><follow_mouse state='put' offset='1 2'/></put>",
                     "<parent size='100 100' position='200 100'><item size='10 10' position='5 5'/></parent>"));
    GUIWindow* item = s.Window("parent/item");
    GUIWindow* parent = s.Window("parent");
    // The item's own (5, 5) inside a parent at (200, 100) is (205, 105) on screen.
    const Vector2 home = VelkorEngine::GetWindowAbsolutePosition(item);
    EXPECT_FLOAT_EQ(home.x, 205.0f);

    s.Play("pick", "parent/item");
    // Picking hangs the window under the overlay. Its local position has to be worked out anew
    // there, or the layer would jump away from 205 on screen.
    EXPECT_EQ(item->parent, s.layers->GetOverlayWindow());
    EXPECT_FLOAT_EQ(VelkorEngine::GetWindowAbsolutePosition(item).x, 205.0f);
    s.Layer("parent/item").GetSprite()->SetAbsolutePosition(Vector2{405.0f, 305.0f});

    s.Play("drop", "parent/item");
    // Half of the flight: midway between (405, 305) and home (205, 105) is (305, 205). Mixing a
    // place under the overlay with one under the parent would miss this point.
    s.Frame(0.25f);
    const Vector2 middle = VelkorEngine::GetWindowAbsolutePosition(item);
    EXPECT_NEAR(middle.x, 305.0f, 1e-3f);
    EXPECT_NEAR(middle.y, 205.0f, 1e-3f);
    s.Frame(0.25f);
    // The window returns to its parent on landing, and its position is local again, (5, 5).
    EXPECT_EQ(item->parent, parent);
    EXPECT_NEAR(s.Position("parent/item").x, 5.0f, 1e-4f);
    EXPECT_NEAR(s.Position("parent/item").y, 5.0f, 1e-4f);
    // Landing does not end the kind, so Playing cannot tell whether the flight is over.
    EXPECT_TRUE(s.Playing("parent/item", FollowMouse));

    // Put keeps the layer where it is on screen.
    s.Play("pick", "parent/item");
    s.Layer("parent/item").GetSprite()->SetAbsolutePosition(Vector2{250.0f, 150.0f});
    s.Play("put", "parent/item");
    // Put changes the parent within Play, before a frame has run, and its offset does not shift
    // the layer.
    EXPECT_EQ(item->parent, parent);
    EXPECT_NEAR(VelkorEngine::GetWindowAbsolutePosition(item).x, 250.0f, 1e-4f);
}

TEST(SceneFollowMouseTest, PickedLayerFollowsTheCursorWithItsOffset)
{
    Scene s;
    s.Load(SceneWith("<pick><follow_mouse state='pick' offset='1 2'/></pick>"));
    s.Play("pick", "image");
    // The cursor has to be moved before the frame, since the layer pass is what places the picked
    // layer.
    s.Pass(Vector2{300.0f, 200.0f}, false, false);
    s.Frame(0.1f);
    const Vector2 place = VelkorEngine::GetWindowAbsolutePosition(s.Window("image"));
    // The image is centred on the cursor and then shifted by its offset: 300 - 5 + 1 = 296 and 200
    // - 5 + 2 = 197.
    EXPECT_NEAR(place.x, 296.0f, 1e-3f);
    EXPECT_NEAR(place.y, 197.0f, 1e-3f);
}

TEST(SceneMotionPauseTest, PausedKindsHoldTheirPlace)
{
    Scene s;
    s.Load(SceneWith("<go><movement speed='10'><points><p>0 0</p><p>100 0</p></points></movement>"
                     "<rotate angle='0 90' speed='10'/><fade time='10' alpha='1 0'/></go>"));
    s.Play("go", "image");
    s.Frame(1.0f);
    GameTools::Sprite2D& sprite = *s.Layer("image").GetSprite();
    const float x = sprite.GetPosition().x;
    const float angle = sprite.angle;
    const float alpha = sprite.GetAlpha();
    EXPECT_NEAR(x, 10.0f, 1e-3f);
    s.layers->SetPaused(true);
    // A full second passes here, yet position, angle and alpha must all stay as they were.
    s.Frame(1.0f);
    EXPECT_FLOAT_EQ(sprite.GetPosition().x, x);
    EXPECT_FLOAT_EQ(sprite.angle, angle);
    EXPECT_FLOAT_EQ(sprite.GetAlpha(), alpha);
    s.layers->SetPaused(false);
    s.Frame(1.0f);
    // Movement goes on from 10 to 20. An x of 30 would mean the paused second had been made up.
    EXPECT_NEAR(sprite.GetPosition().x, 20.0f, 1e-3f);
}

TEST(SceneFollowMouseTest, StateIsRequired)
{
    Scene s;
    s.Load(SceneWith("<go><follow_mouse/></go>"));
    // The element loads without its state, and the fatal error comes when it is played.
    EXPECT_NE(FatalMessage([&] { s.Play("go", "image"); }).find(L"'state'"), std::wstring::npos);
}

TEST(SceneWindowTest, LayerElementAttributesApplyAtLoadAndFlipOnce)
{
    Scene s;
    s.Load(SceneWith("<flip><window flip='1' height='3' cursor='hand' enabled='0'/></flip>"
                     "<open><scene_player scene_player_state='open'/></open>",
                     "<image size='10 10' flip='1' scale='2 2'/>"));
    SceneLayer& layer = s.Layer("image");
    EXPECT_TRUE(layer.GetSprite()->mirroredLeftRight);
    // The flag would stay true even if the picture were mirrored twice, so the texture coordinates
    // are kept to show that a second flip='1' changes nothing.
    const std::vector<float> mirrored = spritetest::QuadUVs(layer.GetWindow());
    s.Play("flip", "image");
    EXPECT_TRUE(layer.GetSprite()->mirroredLeftRight);
    EXPECT_EQ(spritetest::QuadUVs(layer.GetWindow()), mirrored);
    EXPECT_EQ(layer.GetHeight(), 3);
    EXPECT_EQ(layer.GetWindow()->layer, layer.Depth());
    EXPECT_EQ(layer.GetCursor(), "hand");
    EXPECT_FALSE(layer.GetWindow()->enabled);
    // The flip animation has no scale attribute, so the scale from the layer element remains.
    EXPECT_FLOAT_EQ(layer.GetSprite()->scale.x, 2.0f);

    s.Play("open", "image");
    EXPECT_EQ(layer.GetChildSceneState(), "open");
    // Neither kind ever completes.
    s.Frame(0.1f);
    s.Frame(0.1f);
    EXPECT_TRUE(s.Playing("image", WindowKind));
    EXPECT_TRUE(s.Playing("image", ScenePlayerKind));
}

} // namespace
