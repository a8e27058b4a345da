/*
 * Exercises sprites from construction to deletion and compares the state of their GUI controls
 * with numbers worked out by hand. Sprites are built from an XML element, a descriptor, a size and
 * position, or a texture pack, and they register themselves with the sprite manager the fixture
 * holds. To show a given animation frame a test sets frameA and then calls the manager's Update,
 * which carries that frame's offset, size and texture corners to the control. Bad input is checked
 * through the exception and the log text. Counts of windows and registered sprites show that
 * deletion, or a constructor that throws, leaves nothing behind.
 */
#include "SpriteTestSupport.h"

#include "engine/animation/AnimationControl.h"
#include "engine/clipping/ClipRegion.h"
#include "engine/core/Errors.h"
#include "engine/render/RenderResources.h"
#include "engine/shaders/Shader.h"
#include "game_tools/video_player/VideoPlayer.h"
#include "tools/images/ImageWriters.h"
#include "tools/sprites/SpriteMovementWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace spritetest;

namespace {

// googletest builds a new fixture for each test, so the log, the window count and the list of
// sprites start afresh and the tests do not depend on their order.
class Sprites : public ::testing::Test {
protected:
    // A 32 x 16 picture at the data path "data\\<name>" (+ ".png").
    void WriteTexture(const std::string& name)
    {
        // Four bytes per pixel, 32 * 16 * 4 = 2048 in all. Width and height differ, so swapped
        // axes would show up in the sizes and texture coordinates checked below.
        std::vector<uint8_t> pixels(32 * 16 * 4, 200);
        s.folder.Write("data/" + name + ".png", tools::images::EncodePng(pixels.data(), 32, 16, 4));
    }

    // Its destructor deletes the sprites still registered, so a test may leave its sprites alone.
    // A sprite that a test deletes has to leave the manager's list, or it would be deleted a
    // second time there.
    SpriteServices s;
};

TEST_F(Sprites, RotationIsNormalised)
{
    // Angles are brought into the range from 0 up to 360: 370 - 360 = 10 and -450 + 720 = 270. An
    // angle very close to a full turn from either side, such as 0.00005 or 359.99997, keeps its
    // value but does not count as rotated.
    struct Case {
        float degrees;
        float stored;
        bool rotated;
    };
    // clang-format off
    const Case cases[] = {{370.0f, 10.0f, true},   {-90.0f, 270.0f, true},    {-450.0f, 270.0f, true},
                          {90.0f, 90.0f, true},    {0.00005f, 0.00005f, false}, {359.99997f, 359.99997f, false},
                          {720.0f, 0.0f, false},   {-360.0f, 0.0f, false}};
    // clang-format on
    Sprite2D* sprite = new Sprite2D(Vector2{10.0f, 10.0f}, Vector2{5.0f, 5.0f});
    // One sprite runs through the whole table, so the step from 90 to 0.00005 also checks that
    // both flags are cleared again, not just set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        sprite->SetRotation(Vector2{5.0f, 5.0f}, c.degrees);
        EXPECT_NEAR(sprite->angle, c.stored, 0.001f);
        EXPECT_EQ(sprite->rotated, c.rotated);
        EXPECT_EQ(sprite->control->hasCustomMatrix, c.rotated);
    }
    // A quarter turn about the centre maps the quad's corner (0, 0) to the
    // absolute position of the opposite-side corner.
    sprite->SetRotation(Vector2{5.0f, 5.0f}, 90.0f);
    // The sprite is 10 x 10 at (5, 5), so its centre lies at (10, 10). The corner (0, 0) is (-5,
    // -5) from the centre; the quarter turn takes (x, y) to (-y, x), giving (5, -5) and so (15, 5)
    // in absolute units.
    const Vector3 corner = TransformPoint3D(sprite->control->customMatrix, Vector3{0.0f, 0.0f, 0.0f});
    EXPECT_NEAR(corner.x, 15.0f, 1e-4f);
    EXPECT_NEAR(corner.y, 5.0f, 1e-4f);
}

TEST_F(Sprites, ElementTypesAndTextureTurns)
{
    // Type names must match exactly, including case: "Button", "picture" and an empty name all end
    // up as type 0, the plain window.
    struct TypeCase {
        const char* type;
        int32_t expected;
    };
    // clang-format off
    const TypeCase types[] = {{"window", 0},     {"button", 1},     {"check_box", 2}, {"slider", 3},
                              {"scroll_area", 4}, {"text_label", 5}, {"edit_box", 6},  {"", 0},
                              {"Button", 0},      {"picture", 0}};
    // clang-format on
    for (const TypeCase& c : types) {
        SCOPED_TRACE(c.type);
        Sprite2D* sprite = s.FromXml(std::string("<sprite type=\"") + c.type +
                                     "\" button_click_sound=\"clk\" size=\"10 10\"/>");
        EXPECT_EQ(sprite->controlType, c.expected);
        if (c.expected == 1) {
            // The cast holds only for type 1, whose control is a GUIButton. The other types are
            // given the same sound attribute and have to load with it present.
            EXPECT_EQ(static_cast<GUIButton*>(sprite->control)->clickSound, "clk");
        }
        delete sprite;
    }
    // An unknown type name falls back to a window without a log entry, whereas an out-of-range
    // type number in a descriptor is logged.
    EXPECT_TRUE(s.log.Errors().empty());

    // rotate_uv: |n| quarter turns in the sign's direction; above 4 nothing.
    struct TurnCase {
        const char* value;
        int turns;
        bool direction;
    };
    const TurnCase turns[] = {{"5", 0, true}, {"-7", 0, true}, {"1", 1, true}, {"-2", 2, false}, {"4", 4, true}};
    for (const TurnCase& c : turns) {
        SCOPED_TRACE(c.value);
        Sprite2D* turned = s.FromXml(std::string("<sprite shader=\"quad\" size=\"8 8\" rotate_uv=\"") + c.value + "\"/>");
        Sprite2D* reference = s.FromXml("<sprite shader=\"quad\" size=\"8 8\"/>");
        // The expected corners come from a second quad turned step by step: "-2" must equal two
        // calls with direction false, while "5" and "-7" must equal a quad that was never turned.
        for (int i = 0; i < c.turns; ++i)
            reference->control->RotateTexture90(c.direction);
        EXPECT_EQ(QuadUVs(turned->control), QuadUVs(reference->control));
        delete turned;
        delete reference;
    }
}

TEST_F(Sprites, FlipsSizesAndScale)
{
    // One attribute carries both flips, and their order does not matter: the letters name v first,
    // while the reference quad is flipped horizontally first.
    Sprite2D* flipped = s.FromXml("<sprite shader=\"quad\" size=\"8 4\" flip_uv=\"vh\"/>");
    EXPECT_TRUE(flipped->mirroredLeftRight);
    EXPECT_TRUE(flipped->mirroredTopBottom);
    Sprite2D* plain = s.FromXml("<sprite shader=\"quad\" size=\"8 4\"/>");
    plain->control->FlipHorizontal();
    plain->control->FlipVertical();
    EXPECT_EQ(QuadUVs(flipped->control), QuadUVs(plain->control));

    struct SizeCase {
        const char* attributes;
        float width, height;
    };
    // A missing second number reads as 0, for the size ("12" gives 12 x 0) as well as for the
    // scale ("3" on 10 x 10 gives 30 x 0). The scale multiplies the given size per axis: 20 * 2 =
    // 40 and 30 * 0.5 = 15.
    const SizeCase sizes[] = {
        {"shader=\"quad\" size=\"0 0\"", 0.0f, 0.0f},
        {"shader=\"quad\" size=\"12\"", 12.0f, 0.0f},
        // Without a size the texture gives it; a shader without layers has none.
        {"shader=\"quad\"", 0.0f, 0.0f},
        {"size=\"20 30\" scale=\"2 0.5\"", 40.0f, 15.0f},
        {"shader=\"quad\" size=\"10 10\" scale=\"3\"", 30.0f, 0.0f},
    };
    for (const SizeCase& c : sizes) {
        SCOPED_TRACE(c.attributes);
        Sprite2D* sprite = s.FromXml(std::string("<sprite ") + c.attributes + "/>");
        EXPECT_FLOAT_EQ(sprite->control->size.x, c.width);
        EXPECT_FLOAT_EQ(sprite->control->size.y, c.height);
        delete sprite;
    }

    Sprite2D* scaled = new Sprite2D(Vector2{10.0f, 10.0f}, Vector2{});
    // The scale is absolute and does not build up over calls: 10 x 10 becomes 20 x 30, then the
    // second call resizes by new over old scale, 20 * 1 / 2 = 10 and 30 * 1.5 / 3 = 15.
    scaled->SetScale(2.0f, 3.0f);
    scaled->SetScale(1.0f, 1.5f);
    EXPECT_FLOAT_EQ(scaled->control->size.x, 10.0f);
    EXPECT_FLOAT_EQ(scaled->control->size.y, 15.0f);
    // Scaling back from a zero scale cannot divide by it: the size stays
    // finite.
    scaled->SetScale(0.0f, 3.0f);
    EXPECT_FLOAT_EQ(scaled->control->size.x, 0.0f);
    EXPECT_FLOAT_EQ(scaled->control->size.y, 30.0f);
    // A width scaled to zero is lost. The next scale is recorded in the sprite, but the control's
    // width stays 0 until a size is set anew.
    scaled->SetScale(2.0f, 3.0f);
    EXPECT_FLOAT_EQ(scaled->control->size.x, 0.0f);
    EXPECT_FLOAT_EQ(scaled->scale.x, 2.0f);
}

TEST_F(Sprites, ColourAlphaAndBlendModes)
{
    Sprite2D* sprite = s.FromXml("<sprite shader=\"quad\" size=\"4 4\" color=\"0.5 0.25\" alpha=\"1.5\" "
                                 "enabled=\"0\" click_priority=\"7\"/>");
    // A colour with too few numbers is filled up with 0, so the third component of "0.5 0.25" is
    // 0.
    EXPECT_FLOAT_EQ(sprite->color[0], 0.5f);
    EXPECT_FLOAT_EQ(sprite->color[2], 0.0f);
    EXPECT_FLOAT_EQ(sprite->GetAlpha(), 1.5f); // stored unclamped
    EXPECT_FLOAT_EQ(sprite->control->alpha, 1.0f);
    EXPECT_FALSE(sprite->control->enabled);
    EXPECT_EQ(sprite->control->clickPriority, 7);
    EXPECT_FLOAT_EQ(sprite->ChangeAlpha(-0.25f), 1.0f); // 1.5 - 0.25, clamped
    // ChangeAlpha stores the clamped result, not just returns it: the second step starts from 1.0
    // and gives 0.75. Had 1.25 been kept, it would give 1.0.
    EXPECT_FLOAT_EQ(sprite->ChangeAlpha(-0.25f), 0.75f);
    EXPECT_FLOAT_EQ(sprite->ChangeAlpha(-2.0f), 0.0f);

    struct BlendCase {
        const char* attributes;
        uint32_t source, destination;
        bool disabled;
    };
    // blend_mode sets both factors, and an explicit factor attribute then replaces only its own
    // side: "add" alone gives 4 and 1, and with blend_factor_src="dst_alpha" it gives 6 and 1.
    // Without a blend_mode the two attributes are enough by themselves.
    const BlendCase cases[] = {
        {"blend_mode=\"normal\"", 4, 5, false},
        {"blend_mode=\"add\"", 4, 1, false},
        {"blend_mode=\"multiply\"", 2, 0, false},
        {"blend_mode=\"add\" blend_factor_src=\"dst_alpha\"", 6, 1, false},
        {"blend_mode=\"multiply\" blend_factor_dst=\"one_minus_src_color\"", 2, 10, false},
        {"blend_factor_src=\"zero\" blend_factor_dst=\"src_alpha_saturate\"", 0, 8, false},
    };
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.attributes);
        Sprite2D* blended = s.FromXml(std::string("<sprite shader=\"quad\" size=\"4 4\" ") + c.attributes + "/>");
        const Shader* shader = blended->control->model->GetShader();
        // Fatal on null, because the next checks read through the pointer.
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(shader->blendSource, c.source);
        EXPECT_EQ(shader->blendDestination, c.destination);
        EXPECT_EQ(blended->disableBlend, c.disabled);
        delete blended;
    }

    // "none" turns blending off for the sprite manager and keeps the factors.
    Sprite2D* none = s.FromXml("<sprite shader=\"quad\" size=\"4 4\" blend_mode=\"none\"/>");
    EXPECT_TRUE(none->disableBlend);
    s.sprites.Update();
    EXPECT_FALSE(none->control->model->GetShader()->alphaBlend);

    struct BadCase {
        const char* attributes;
        const wchar_t* message;
    };
    // The message quotes the value and the name of the element. An attribute that is present but
    // empty is a wrong value, not a missing one, hence the two spaces in the last message.
    const BadCase bad[] = {
        {"blend_mode=\"screen\"", L"wrong blend_mode: screen node: sprite"},
        {"blend_factor_src=\"two\"", L"wrong blend_factor_src: two node: sprite"},
        {"blend_factor_dst=\"\"", L"wrong blend_factor_dst:  node: sprite"},
    };
    for (const BadCase& c : bad) {
        SCOPED_TRACE(c.attributes);
        try {
            s.FromXml(std::string("<sprite shader=\"quad\" size=\"4 4\" ") + c.attributes + "/>");
            // Reached only when the constructor accepted the bad value. The failure is recorded
            // without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "no fatal error";
        } catch (const FatalError& error) {
            EXPECT_EQ(error.message, c.message);
        }
    }
}

TEST_F(Sprites, MovementFilesPlaceEachFrame)
{
    // Three textures, f00 to f02. The movement file has to hold as many frames as this animation,
    // and its bare name is looked up in the folder of these textures, as the path in the expected
    // messages shows.
    ShaderDescriptor frames;
    frames.AddAnimatedTexture("data\\anim\\f00", 3, 10.0f, false, true);
    namespace ms = tools::sprites;
    // Each entry is an x and y offset from the sprite's position, followed by the width and height
    // the sprite takes in that frame.
    const std::vector<ms::MovementFrame> good = {{0, 0, 10, 20}, {5, -5, 11, 21}, {7, 1, 12, 22}};
    struct Case {
        std::string bytes;
        const wchar_t* message; // null: loads
    };
    // Each damaged copy starts from a valid encoding and changes just the bytes under test, so the
    // rest of the file gives no other reason to refuse it.
    std::string wrongSize = ms::EncodeSpriteMovement(good);
    wrongSize[0] = char(wrongSize[0] + 1);
    std::string wrongMagic = ms::EncodeSpriteMovement(good);
    wrongMagic[5] = 'X';
    std::string hugeCount = ms::EncodeSpriteMovement(good);
    hugeCount[13] = char(0xFF);
    hugeCount[16] = char(0x7F);
    // Two lists of three and two entries fail the frame count just as a file with a single frame
    // does. A different version has its own message, while damaged and empty files share the
    // format message.
    const Case cases[] = {
        {ms::EncodeSpriteMovement(good), nullptr},
        {ms::EncodeSpriteMovement({{0, 0}, {1, 1}, {2, 2}}, {{1, 1}, {2, 2}}),
         L"Incorrect 'data\\anim\\move.vmf' file. (incorrect frames count)"},
        {ms::EncodeSpriteMovement({{0, 0, 1, 1}}), L"Incorrect 'data\\anim\\move.vmf' file. (incorrect frames count)"},
        {ms::EncodeSpriteMovement(good, 101), L"Incorrect 'data\\anim\\move.vmf' format version, current is 100"},
        {wrongSize, L"Incorrect 'data\\anim\\move.vmf' file format"},
        {wrongMagic, L"Incorrect 'data\\anim\\move.vmf' file format"},
        {hugeCount, L"Incorrect 'data\\anim\\move.vmf' file format"},
        {"", L"Incorrect 'data\\anim\\move.vmf' file format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message ? c.message : L"good");
        s.folder.Write("data/anim/move.vmf", c.bytes);
        // The log keeps entries from case to case, and the check below compares the whole list
        // with a single entry.
        s.log.Clear();
        Sprite2DDescriptor d;
        d.shader = &frames;
        d.movementFile = "move.vmf";
        d.positionGiven = true;
        d.position = Vector2{100.0f, 50.0f};
        d.size = Vector2{1.0f, 1.0f};
        const std::size_t before = s.sprites.sprites.Size();
        const std::size_t windows = s.gui->windows.Size();
        if (c.message != nullptr) {
            try {
                // C++ does not run the destructor of an object whose constructor throws, so the
                // constructor itself has to undo its registration and release any window it made
                // before the error leaves it.
                Sprite2D sprite(d);
                ADD_FAILURE() << "no error";
            } catch (const Error& error) {
                EXPECT_EQ(error.message, c.message);
                EXPECT_EQ(s.log.Errors(), std::vector<std::wstring>{L"\n" + std::wstring(c.message) + L"!"});
            }
            // Nothing of the failed sprite stays behind.
            EXPECT_EQ(s.sprites.sprites.Size(), before);
            EXPECT_EQ(s.gui->windows.Size(), windows);
            continue;
        }
        for (const char* frame : {"anim/f00", "anim/f01", "anim/f02"})
            WriteTexture(frame);
        Sprite2D* sprite = new Sprite2D(d);
        ASSERT_TRUE(sprite->HasMovement());
        ASSERT_NE(sprite->frameAnimation, nullptr);
        EXPECT_FLOAT_EQ(sprite->GetPosition().x, 100.0f);
        for (uint32_t f = 0; f < 3; ++f) {
            // Update applies the frame found in frameA. The offset is added to the base position,
            // not to the previous frame's place: frame 2 lies at 100 + 7 = 107, not at 105 + 7.
            sprite->frameAnimation->frameA = f;
            s.sprites.Update();
            EXPECT_FLOAT_EQ(sprite->control->position.x, 100.0f + good[f].x);
            EXPECT_FLOAT_EQ(sprite->control->position.y, 50.0f + good[f].y);
            EXPECT_FLOAT_EQ(sprite->control->size.x, good[f].width);
            EXPECT_FLOAT_EQ(sprite->control->size.y, good[f].height);
            // The picture is read from pixel 1 to pixel size + 1.
            const float u0 = 1.0f / 32.0f, u1 = (good[f].width + 1.0f) / 32.0f;
            const float v0 = 1.0f / 16.0f, v1 = (good[f].height + 1.0f) / 16.0f;
            EXPECT_EQ(QuadUVs(sprite->control), (std::vector<float>{u1, v0, u1, v1, u0, v0, u0, v1}));
        }
        // A frame outside the table leaves the sprite where it is.
        sprite->frameAnimation->frameA = 9;
        s.sprites.Update();
        // Still the place of frame 2, 100 + 7.
        EXPECT_FLOAT_EQ(sprite->control->position.x, 107.0f);
        // SetPosition replaces the base position even while the current frame has no entry in the
        // table.
        sprite->SetPosition(Vector2{0.0f, 0.0f});
        EXPECT_FLOAT_EQ(sprite->GetPosition().x, 0.0f);
        delete sprite;
    }
}

TEST_F(Sprites, TexturesGiveSizesAndPackFramesTheirCorners)
{
    WriteTexture("tex/a");
    ShaderDescriptor textured;
    textured.AddTexture("data\\tex\\a", false, true);
    s.keeper->AddShader("tex", s.shaders.GetShader(textured, ShaderSharedStatic, true, false));
    // No size attribute, so the control takes the texture's 32 x 16 pixels.
    Sprite2D* sized = s.FromXml("<sprite shader=\"tex\"/>");
    EXPECT_FLOAT_EQ(sized->control->size.x, 32.0f);
    EXPECT_FLOAT_EQ(sized->control->size.y, 16.0f);

    // A pack built from a shader starts with a layer called "default" whose first frame covers the
    // whole texture.
    TexturePack pack(s.keeper->GetShader("tex"));
    TexturePackLayer& layer = *pack.layers.begin()->second;
    // Corners (0.25, 0.5) to (0.75, 1.0) of the 32 x 16 texture enclose 16 x 8 pixels. The frame
    // is marked as turned, is placed at offset (2, 1) and has no hit mask.
    auto turned = std::make_unique<TexturePackFrame>();
    *turned = TexturePackFrame{0, 0.25f, 0.5f, 0.75f, 1.0f, true, 2.0f, 1.0f, 0, 0, {}};
    layer.frames.push_back(std::move(turned));
    Sprite2D* sprite = new Sprite2D(&pack, "default");
    sprite->SetScale(2.0f, 2.0f);
    // With playback stopped, the frame changes only where the test sets frameA.
    sprite->frameAnimation->playing = false;
    // Frame 0: the whole texture.
    EXPECT_EQ(QuadUVs(sprite->control), (std::vector<float>{1, 0, 1, 1, 0, 0, 0, 1}));
    // Frame 1 is stored turned: its 16 x 8 pixels show as 8 x 16, scaled.
    sprite->frameAnimation->frameA = 1;
    s.sprites.Update();
    // The turned frame swaps its sides to 8 x 16, and the scale of 2 makes that 16 x 32.
    EXPECT_FLOAT_EQ(sprite->control->size.x, 16.0f);
    EXPECT_FLOAT_EQ(sprite->control->size.y, 32.0f);
    // Going down the sprite now moves along u, and going from right to left moves along v. An
    // upright frame would start at (0.75, 0.5) instead of (0.25, 0.5).
    EXPECT_EQ(QuadUVs(sprite->control),
              (std::vector<float>{0.25f, 0.5f, 0.75f, 0.5f, 0.25f, 1.0f, 0.75f, 1.0f}));
    // The frame's offset is not scaled: it stays 2 at a scale of 2. It is added to the control's
    // position only, so GetPosition below returns the base position without it.
    EXPECT_FLOAT_EQ(sprite->control->position.x, 2.0f);
    sprite->SetPosition(Vector2{10.0f, 10.0f});
    EXPECT_FLOAT_EQ(sprite->control->position.x, 12.0f);
    EXPECT_FLOAT_EQ(sprite->control->position.y, 11.0f);
    EXPECT_FLOAT_EQ(sprite->GetPosition().x, 10.0f);
}

// A pack frame in another texture of the shader shows that texture in the
// frame the sprite takes it, with its size and corners: the shaders'
// update, which picks the textures, ran before the sprites'.
TEST_F(Sprites, APackFrameShowsItsTextureInTheFrameItIsTaken)
{
    WriteTexture("pack/p00");
    WriteTexture("pack/p01");
    ShaderDescriptor textured;
    textured.AddAnimatedTexture("data\\pack\\p00", 2, 0.0f, false, true);
    s.keeper->AddShader("two", s.shaders.GetShader(textured, ShaderSharedStatic, true, false));
    TexturePack pack(s.keeper->GetShader("two"));
    TexturePackLayer& layer = *pack.layers.begin()->second;
    // The new frame names texture 1 and covers its left half, so its width is 0.5 * 32 = 16.
    auto second = std::make_unique<TexturePackFrame>();
    *second = TexturePackFrame{1, 0.0f, 0.0f, 0.5f, 1.0f, false, 0.0f, 0.0f, 0, 0, {}};
    layer.frames.push_back(std::move(second));
    Sprite2D* sprite = new Sprite2D(&pack, "default");
    sprite->frameAnimation->playing = false;
    ASSERT_NE(sprite->control->model, nullptr);
    Shader* shown = sprite->control->model->GetShader();
    ASSERT_NE(shown, nullptr);
    ASSERT_FALSE(shown->layerStates.empty());
    EXPECT_EQ(shown->layerStates[0]->frameIndex, 0u);
    sprite->frameAnimation->frameA = 1;
    // No shader update runs in this test, so a changed frameIndex can only come from the sprite
    // manager's pass.
    s.sprites.Update();
    EXPECT_EQ(shown->layerStates[0]->frameIndex, 1u);
    EXPECT_FLOAT_EQ(sprite->control->size.x, 16.0f);
    sprite->frameAnimation->frameA = 0;
    s.sprites.Update();
    EXPECT_EQ(shown->layerStates[0]->frameIndex, 0u);
}

TEST_F(Sprites, AnEmptyPackLayerShowsNothing)
{
    TexturePack pack(s.keeper->GetShader("quad"));
    // A layer without frames is valid, and every place that would look up the current frame has to
    // cope with there being none.
    pack.layers.emplace("empty", std::make_unique<TexturePackLayer>());
    Sprite2D* sprite = new Sprite2D(&pack, "empty");
    ASSERT_NE(sprite->layer, nullptr);
    EXPECT_TRUE(sprite->layer->frames.empty());
    ASSERT_NE(sprite->frameAnimation, nullptr);
    EXPECT_FALSE(sprite->frameAnimation->playing);
    // Must not read a frame, since the list is empty. The position set next reaches the control
    // without any offset.
    s.sprites.Update();
    sprite->SetPosition(Vector2{4.0f, 5.0f});
    EXPECT_FLOAT_EQ(sprite->control->position.x, 4.0f);
    // With no frame there is no mask, and the test then counts as a hit.
    EXPECT_TRUE(sprite->HitTestMask(Vector2{4.0f, 5.0f}));
    delete sprite;
}

TEST_F(Sprites, ParentsAndPositions)
{
    Sprite2D* parent = new Sprite2D(Vector2{50.0f, 50.0f}, Vector2{10.0f, 20.0f});
    Sprite2D* child = new Sprite2D(Vector2{5.0f, 5.0f}, Vector2{1.0f, 2.0f});
    child->SetParent(parent);
    EXPECT_EQ(child->control->parent, parent->control);
    // A child's position is relative to its parent: 10 + 1 = 11 and 20 + 2 = 22.
    EXPECT_FLOAT_EQ(child->GetAbsolutePosition().x, 11.0f);
    EXPECT_FLOAT_EQ(child->GetAbsolutePosition().y, 22.0f);
    // The absolute target is converted back to the parent's space before it is stored: 30 - 10 =
    // 20 and 40 - 20 = 20.
    child->SetAbsolutePosition(Vector2{30.0f, 40.0f});
    EXPECT_FLOAT_EQ(child->GetPosition().x, 20.0f);
    EXPECT_FLOAT_EQ(child->GetPosition().y, 20.0f);
    child->SetParent(nullptr);
    EXPECT_EQ(child->control->parent, nullptr);
    EXPECT_FLOAT_EQ(child->control->depth, kGUIRootDepth);

    // A clipped sprite's region follows its absolute box.
    Sprite2D* clipped = s.FromXml("<sprite position=\"3 4\" size=\"10 20\" clip=\"1\"/>");
    ASSERT_NE(clipped->clipRegion, nullptr);
    // The lower edge is 4 + 20 = 24. Once the parent at (10, 20) is set, the left edge moves to 10
    // + 3 = 13, with no manager update in between.
    EXPECT_FLOAT_EQ(clipped->clipRegion->box.worldMax.y, 24.0f);
    clipped->SetParent(parent);
    EXPECT_FLOAT_EQ(clipped->clipRegion->box.worldMin.x, 13.0f);
    delete parent; // the children's controls become roots
    EXPECT_EQ(child->control->parent, nullptr);
}

TEST_F(Sprites, VideoSpritesShowThePlayersWindow)
{
    // Taken before either sprite exists, so the last check holds only if both of them take their
    // windows with them.
    const std::size_t windows = s.gui->windows.Size();
    Sprite2D* sprite = s.FromXml("<sprite video_file=\"v\\intro.ogv\" video_alpha_file=\"v\\a.ogv\" "
                                 "position=\"5 6\" size=\"30 20\"/>");
    ASSERT_NE(sprite->videoPlayer, nullptr);
    EXPECT_EQ(sprite->control, sprite->videoPlayer->GetWindow());
    EXPECT_EQ(sprite->videoPlayer->diffuseFile, "v\\intro.ogv");
    EXPECT_EQ(sprite->videoPlayer->alphaVideoFile, "v\\a.ogv");
    EXPECT_TRUE(sprite->videoPlayer->visible);
    EXPECT_TRUE(sprite->control->visible);
    EXPECT_FLOAT_EQ(sprite->control->position.x, 5.0f);
    // With a shader the video attributes are not read.
    Sprite2D* shaded = s.FromXml("<sprite shader=\"quad\" size=\"1 1\" video_file=\"v\\intro.ogv\"/>");
    EXPECT_EQ(shaded->videoPlayer, nullptr);
    delete shaded;
    delete sprite; // the player goes with its window
    EXPECT_EQ(s.gui->windows.Size(), windows);
}

TEST_F(Sprites, VideoSpritesOwnTheirWindowWhateverTheType)
{
    // The player's window is a plain window even when the element names
    // another control type; deleting the sprite deletes player and window
    // (the sanitizer build reports a leaked player or a bad cast).
    const char* const types[] = {"window", "button", "check_box", "slider", "scroll_area", "text_label", "edit_box"};
    for (const char* type : types) {
        SCOPED_TRACE(type);
        const std::size_t windows = s.gui->windows.Size();
        Sprite2D* sprite =
            s.FromXml(std::string("<sprite type=\"") + type + "\" video_file=\"v\\intro.ogv\" size=\"30 20\"/>");
        ASSERT_NE(sprite->videoPlayer, nullptr);
        EXPECT_EQ(sprite->control, sprite->videoPlayer->GetWindow());
        // Exactly one window is added, the player's own. A second control built for the named type
        // would make it two.
        EXPECT_EQ(s.gui->windows.Size(), windows + 1);
        delete sprite;
        EXPECT_EQ(s.gui->windows.Size(), windows);
        EXPECT_EQ(s.sprites.sprites.Size(), 0u);
    }
}

TEST_F(Sprites, UnknownControlTypeFallsBackToAWindow)
{
    Sprite2DDescriptor d;
    // No control type has this number. An element cannot lead here, as its unknown type names
    // already become 0.
    d.controlType = 9;
    d.size = Vector2{3.0f, 3.0f};
    Sprite2D* sprite = new Sprite2D(d);
    // The stored type is corrected together with the control, so later code that goes by
    // controlType sees the window that was really made.
    EXPECT_EQ(sprite->controlType, 0);
    EXPECT_NE(sprite->control, nullptr);
    EXPECT_EQ(s.log.Errors(), std::vector<std::wstring>{L"\n(Sprite2D::CreateGUIControl): Unknown '9' sprite type!"});
    // Counted with the sprite alive, so deleting it has to remove exactly one.
    const std::size_t windows = s.gui->windows.Size();
    delete sprite;
    EXPECT_EQ(s.gui->windows.Size(), windows - 1);
}

} // namespace
