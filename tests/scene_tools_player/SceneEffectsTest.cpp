// Layer effects: the factory's table, the eye, the flashlight's hole and
// stamping, its variables and textures, the blur with its capture, and the
// particle effect's stepping, pre-run, manual loop and visibility.
#include "SceneEffectsTestPeer.h"
#include "SceneTestSupport.h"

#include "engine/core/Errors.h"
#include "engine/images/Image.h"
#include "engine/images/WindowCapture.h"
#include "engine/render/RenderResources.h"
#include "engine/render/RenderSystem_D3D8.h"
#include "engine/render/TextureImage.h"
#include "particles/library/EmberInterfaces.h"
#include "platform/gfx/RecordingDevice.h"
#include "scene_tools/player/Ember.h"
#include "scene_tools/player/Eye.h"
#include "scene_tools/player/Flashlight.h"
#include "scene_tools/player/GaussianBlur.h"
#include "scene_tools/variables/SceneVariableManager.h"
#include "tools/ember/EmberWriter.h"
#include "tools/ember/SampleEffects.h"
#include "tools/images/ImageWriters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <cstring>
#include <functional>
#include <typeinfo>
#include <vector>

namespace {

using namespace scenetest;
using VelkorEngine::Image;

// The pointers stay owned by the effects manager and are good while the player lives. They come in
// the manager's order, by effect name, so flashlights arrive as hole, night, orpheuseye whatever
// the order of their layers.
template <typename T>
std::vector<T*> EffectsOf(ScenePlayer& player)
{
    std::vector<T*> out;
    for (auto& [text, effect] : player.GetEffectsManager()->GetEffects())
        if (auto* e = dynamic_cast<T*>(effect.get()))
            out.push_back(e);
    return out;
}

// Every channel of every pixel gets the same value, the alpha channel included when there are
// four.
std::string Png(uint32_t w, uint32_t h, uint32_t channels, uint8_t value)
{
    std::vector<uint8_t> pixels(std::size_t(w) * h * channels, value);
    return tools::images::EncodePng(pixels.data(), w, h, channels);
}

// The scene of one layer carrying `attributes`.
std::string OneLayer(const std::string& attributes)
{
    // The layer's name matters: tests find the window as "fx", and the particle effect puts it in
    // front of its variable, as in "fx_already_started".
    return "<room><layers>" + Box("fx", 0, 0, 800, 600, attributes) + "</layers><maps/></room>";
}

// Ten layers give seven effects. 'EYE' and 'smoke' match no name and the layer i asks for none;
// these three are passed over without an error.
TEST(SceneEffects, FactoryMakesEffectsByExactName)
{
    SceneServices s;
    s.WriteData("eye.png", Png(4, 4, 4, 200));
    s.WriteData("data\\scenes\\common\\particles\\fire.ember",
                tools::ember::WriteEmber(tools::ember::MakeSampleEffect("fire")));
    s.WriteData("scenes\\room.xml",
                "<room><layers>" + Box("a", 0, 0, 10, 10, "effect='eye' image='eye.png'") +
                    Box("b", 0, 0, 10, 10, "effect='EYE' image='eye.png'") +
                    Box("c", 0, 0, 10, 10, "effect='orpheuseye'") + Box("d", 0, 0, 10, 10, "effect='night'") +
                    Box("e", 0, 0, 10, 10, "effect='hole'") + Box("f", 0, 0, 10, 10, "effect='blur'") +
                    Box("g", 0, 0, 10, 10, "effect='ember' effect_file='fire.ember'") +
                    Box("h", 0, 0, 10, 10, "effect='smoke'") + Box("i", 0, 0, 10, 10) +
                    Box("j", 0, 0, 10, 10, "effect='eye' image='eye.png'") + "</layers><maps/></room>");
    SceneVariableManager store;
    auto player = s.Player("scenes\\room.xml", &store);
    const auto& effects = player->GetEffectsManager()->GetEffects();
    std::vector<std::pair<std::string, std::string>> made;
    for (auto& [text, effect] : effects) {
        // typeid on a reference to the object gives the class it was made as, not the base class
        // the list is declared with.
        const SceneEffectBase& made_effect = *effect;
        made.emplace_back(text, typeid(made_effect).name());
    }
    // clang-format off
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"blur", typeid(GaussianBlur).name()}, {"ember", typeid(Ember).name()},
        {"eye", typeid(Eye).name()},           {"eye", typeid(Eye).name()},
        {"hole", typeid(Flashlight).name()},   {"night", typeid(Flashlight).name()},
        {"orpheuseye", typeid(Flashlight).name()}};
    // clang-format on
    EXPECT_EQ(made, expected);
    std::vector<int32_t> kinds;
    for (Flashlight* f : EffectsOf<Flashlight>(*player))
        kinds.push_back(f->GetKind());
    // The three names share one class and differ in kind: hole is 2, night 1 and orpheuseye 0,
    // listed here in name order.
    EXPECT_EQ(kinds, (std::vector<int32_t>{2, 1, 0}));
    // Two eyes keep layer order under their equal key.
    auto eyes = EffectsOf<Eye>(*player);
    ASSERT_EQ(eyes.size(), 2u);
    EXPECT_EQ(eyes[0]->GetLayerWindow(), player->FindLayer("a")->GetWindow());
    EXPECT_EQ(eyes[1]->GetLayerWindow(), player->FindLayer("j")->GetWindow());
}

// The error may come while the player is made or at the first update, so both stand inside the try
// block. Services and player are made anew per case, so that one failure leaves nothing behind for
// the next.
TEST(SceneEffects, MissingNamesAreFatal)
{
    const struct {
        std::string attributes;
        std::wstring message;
    } cases[] = {
        {"effect='eye'", L"Eye images incorrect!"},
        {"effect='eye' image='none.png'", L"Eye image not found!"},
        {"effect='orpheuseye' hole_image='none.png'", L"Flashlight back image not found!"},
        {"effect='night' hole_image='none.png'", L"Flashlight hole image not found!"},
        {"effect='ember'", L"Ember effect hasnt effect file_name (fx)"},
        {"effect='ember' effect_file='none.ember'", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        SceneServices s;
        s.WriteData("scenes\\room.xml", OneLayer(c.attributes));
        SceneVariableManager store;
        try {
            auto player = s.Player("scenes\\room.xml", &store);
            player->GetEffectsManager()->Update(false);
            ADD_FAILURE() << "no fatal error";
        } catch (const VelkorEngine::FatalError& e) {
            // An empty expected message means that the wording is left open and just the name of
            // the file has to appear in it.
            if (!c.message.empty())
                EXPECT_EQ(e.message, c.message);
            else
                EXPECT_NE(e.message.find(L"none.ember"), std::wstring::npos);
        }
    }
}

// The pupil's centre sits at the given radius from the layer's position, in the direction of the
// cursor, and the window position is that point less half the picture. The picture is 4 x 2, so 2
// and 1 are taken off.
TEST(SceneEffects, EyeFollowsCursorAndIsRemadeAfterFading)
{
    SceneServices s;
    s.WriteData("eye.png", Png(4, 2, 4, 200));
    s.WriteData("scenes\\room.xml", "<room><layers>" +
                                        Box("fx", 100, 50, 10, 10, "effect='eye' image='eye.png' radius='20'") +
                                        "</layers><maps/></room>");
    SceneVariableManager store;
    auto player = s.Player("scenes\\room.xml", &store);
    Eye* eye = EffectsOf<Eye>(*player).at(0);
    // The distance of the cursor does not count. At (300, 50) it is 200 right of home and the
    // pupil moves 20, giving (18, -1); at (50, 50) it is 50 left and the pupil again moves 20,
    // giving (-22, -1).
    const struct {
        float x, y;
        Vector2 expected;
    } cases[] = {
        {300, 50, {20 - 2, -1}},  // right of home
        {100, 50, {20 - 2, -1}},  // on the home point: angle 0
        {100, 10, {-2, -20 - 1}}, // below
        {50, 50, {-20 - 2, -1}},  // left
    };
    for (const auto& c : cases) {
        s.gui->pointerPositions[0] = Vector2{c.x, c.y};
        eye->Update(false);
        ASSERT_TRUE(eye->IsCreated());
        EXPECT_NEAR(eye->GetPupilWindow()->position.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(eye->GetPupilWindow()->position.y, c.expected.y, 1e-4f);
    }
    // Home is the layer's position, and moving the cursor leaves it as it was.
    EXPECT_FLOAT_EQ(eye->GetHome().x, 100.0f);
    EXPECT_FLOAT_EQ(eye->GetHome().y, 50.0f);

    VelkorEngine::GUIWindow* layer = player->FindLayer("fx")->GetWindow();
    // Fading the layer out destroys the pupil's window, so pointers to it must be fetched again
    // after the next creation.
    layer->SetAlpha(0.0f);
    eye->Update(false);
    EXPECT_FALSE(eye->IsCreated());
    EXPECT_EQ(eye->GetPupilWindow(), nullptr);
    layer->SetAlpha(1.0f);
    // The layer moves while the eye is gone; the next creation then has to take the new position
    // instead of the remembered one.
    layer->SetPosition(Vector2{200, 60});
    eye->Update(false);
    ASSERT_TRUE(eye->IsCreated());
    EXPECT_FLOAT_EQ(eye->GetHome().x, 200.0f); // measured again
}

// The side is the smallest power of two that holds twice the radius, kept between 1 and 4096.
// Radius 64 needs 128 and gets it; radius 65 needs 130 and gets 256; a negative radius ends at 1.
TEST(Flashlight, HoleImage)
{
    const struct {
        float radius;
        uint32_t size;
    } sizes[] = {{0.5f, 1}, {64.0f, 128}, {65.0f, 256}, {1.0e9f, 4096}, {-5.0f, 1}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.radius);
        auto hole = Flashlight::BuildHoleImage(c.radius);
        EXPECT_EQ(hole->width, c.size);
        EXPECT_EQ(hole->height, c.size);
        EXPECT_EQ(hole->bits, 8u);
    }
    auto hole = Flashlight::BuildHoleImage(64.0f);
    // One byte per pixel, so the index is row x 128 + column. The centre of the hole is at (64,
    // 64).
    auto at = [&](int row, int column) { return int(hole->Pixels()[row * 128 + column]); };
    EXPECT_EQ(at(64, 64), 0);
    EXPECT_EQ(at(64, 64 + 32), 63);   // (32/64)² x 255
    EXPECT_EQ(at(64 + 3, 64 + 4), 1); // distance 5: trunc(0.0061 x 255)
    EXPECT_EQ(at(64, 64 + 63), 247);  // trunc((63/64)² x 255)
    // Here the distance equals the radius, which gives the full 255. The corner below lies about
    // 90 away, where the square of the ratio is about 2, and the value is held at 255 rather than
    // wrapping.
    EXPECT_EQ(at(64, 0), 255);
    EXPECT_EQ(at(0, 0), 255);
}

// The hole is centred on the given point: with a side of 4, the left edge is x - 2 cut to a whole
// number. Parts beyond the texture are left out, on any side.
TEST(Flashlight, StampClipsToTexture)
{
    Image hole;
    hole.Create(4, 4, 8, true);
    // The sixteen values differ, so a value found in the texture tells which hole pixel it came
    // from: 10 + row x 4 + column.
    for (uint32_t i = 0; i < 16; ++i)
        hole.Pixels()[i] = uint8_t(10 + i);
    // In the first case left and top are 1, so texture (2, 3) takes hole column 1, row 2: 10 + 8 +
    // 1 = 19. In the second they are -1, since the cut goes towards zero, and texture (0, 0) takes
    // hole (1, 1), which is 15. In the third left is -3, so just the last hole column is inside,
    // 13 in its first row.
    const struct {
        float x, y;
        // texture pixels (column, row) whose alpha changes, with the value
        std::vector<std::array<int, 3>> changed;
    } cases[] = {
        {3.0f, 3.0f, {{1, 1, 10}, {4, 1, 13}, {1, 4, 22}, {4, 4, 25}, {2, 3, 19}}},
        {0.5f, 0.5f, {{0, 0, 15}, {1, 0, 16}, {0, 1, 19}, {1, 1, 20}}}, // left = top = trunc(-1.5) = -1
        {-1.0f, 5.0f, {{0, 3, 13}, {0, 5, 21}}},
        {-10.0f, -10.0f, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        // 0xEE, which is 238, lies outside the hole's range of 10 to 25, so a stamped alpha cannot
        // be mistaken for an untouched one.
        std::vector<uint8_t> texture(6 * 6 * 4, 0xEE);
        Flashlight::StampHole(texture.data(), 6, 6, hole, c.x, c.y);
        int changes = 0;
        for (int r = 0; r < 6; ++r)
            for (int col = 0; col < 6; ++col) {
                const uint8_t* p = &texture[(r * 6 + col) * 4];
                EXPECT_EQ(p[0], 0xEE);
                if (p[3] != 0xEE)
                    ++changes;
            }
        for (const auto& [col, r, value] : c.changed)
            EXPECT_EQ(texture[(r * 6 + col) * 4 + 3], value) << col << "," << r;
        // The pixels listed for the other cases are samples, so the total is compared just where
        // nothing may change.
        if (c.changed.empty()) {
            EXPECT_EQ(changes, 0);
        }
    }
}

// The variables work as one-time commands: an update takes the value, applies it and empties the
// variable.
TEST(Flashlight, HoleFollowsVariablesAndConsumesThem)
{
    SceneServices s;
    // No back picture is named in the scene, and the one the effect makes comes out as wide as
    // this virtual size.
    s.gui->SetVirtualSize(256.0f, 128.0f);
    s.WriteData("scenes\\room.xml", OneLayer("effect='hole' radius='8'") +
                                        "");
    SceneVariableManager store;
    auto player = s.Player("scenes\\room.xml", &store);
    Flashlight* light = EffectsOf<Flashlight>(*player).at(0);
    light->Update(false);
    ASSERT_TRUE(light->IsCreated());
    EXPECT_EQ(light->GetBackImage()->width, 256u);
    EXPECT_EQ(light->GetHoleImage()->width, 16u);
    // The texture is fetched anew at each call, so the reading holds even if an update replaces
    // it. Byte 3 of a pixel is its alpha.
    auto alphaAt = [&](int x, int y) {
        const Image& pixels = *light->GetTexture()->textureImage->colorImage;
        return int(pixels.Pixels()[(std::size_t(y) * pixels.width + x) * 4 + 3]);
    };
    EXPECT_EQ(alphaAt(0, 0), 0); // the hole starts at (0, 0)
    EXPECT_EQ(alphaAt(100, 100), 255);

    // Both variables are set before one update, so the new hole has to be stamped at the new
    // place. Radius 64 gives a hole 128 wide; (132, 70) is 32 from its centre and reads 63.
    store.SetVariable("_flashlight_position", "100 70");
    store.SetVariable("_flashlight_radius", "64");
    light->Update(false);
    EXPECT_EQ(store.GetVariable("_flashlight_position"), "");
    EXPECT_EQ(store.GetVariable("_flashlight_radius"), "");
    EXPECT_EQ(light->GetHoleImage()->width, 128u);
    EXPECT_EQ(alphaAt(100, 70), 0);
    EXPECT_EQ(alphaAt(132, 70), 63);
    // The old hole at the origin has to be filled again from the back picture. The point is about
    // 122 from the new centre, well outside the radius.
    EXPECT_EQ(alphaAt(0, 0), 255);

    // The same radius only empties the variable; the position stays.
    const Image* hole = light->GetHoleImage();
    // The image address is compared, not its content: the same address shows that the hole was not
    // built again.
    store.SetVariable("_flashlight_radius", "64");
    light->Update(false);
    EXPECT_EQ(light->GetHoleImage(), hole);
    EXPECT_EQ(store.GetVariable("_flashlight_radius"), "");
    EXPECT_EQ(alphaAt(100, 70), 0);
    // A huge radius is held to the largest hole.
    store.SetVariable("_flashlight_radius", "100000");
    light->Update(false);
    EXPECT_EQ(light->GetHoleImage()->width, 4096u);
}

// Checks two things after each change: that the picture is right in memory and on the device, and
// that no more of it was sent than the change needed.
TEST(Flashlight, TextureChangesOnlyWhenTheLightOrTheHoleDoes)
{
    using platform::gfx::CallKind;
    SceneServices s;
    s.gui->SetVirtualSize(256.0f, 128.0f);
    s.WriteData("scenes\\room.xml", OneLayer("effect='hole' radius='8'"));
    SceneVariableManager store;
    auto player = s.Player("scenes\\room.xml", &store);
    Flashlight* light = EffectsOf<Flashlight>(*player).at(0);
    platform::gfx::RecordingDevice& device = *s.render.device;
    // Gives null while the light has no texture, so the helpers below can be called before the
    // first update.
    auto engineTexture = [&] { return dynamic_cast<VelkorEngine::Texture2D_D3D8*>(light->GetTexture()); };
    // The texture must always be the back picture with the hole stamped at
    // the light, as a fill from scratch gives it, and the device must hold
    // the same as a whole upload of it would.
    auto expectFreshPicture = [&](const std::string& when) {
        // The comparison starts from the untouched back picture, so remains of an earlier hole in
        // the texture would show as a difference.
        const Image& back = *light->GetBackImage();
        std::vector<uint8_t> fresh(back.Pixels(), back.Pixels() + back.byteSize);
        const VelkorEngine::Vector2 at = light->GetLightPosition();
        Flashlight::StampHole(fresh.data(), back.width, back.height, *light->GetHoleImage(), at.x, at.y);
        const Image& pixels = *light->GetTexture()->textureImage->colorImage;
        EXPECT_TRUE(std::vector<uint8_t>(pixels.Pixels(), pixels.Pixels() + pixels.byteSize) == fresh) << when;
        ASSERT_NE(engineTexture()->deviceTexture, nullptr) << when;
        EXPECT_TRUE(platform::gfx::RecordedLevelData(*engineTexture()->deviceTexture, 0) == fresh) << when;
    };
    // What went to the flashlight's device texture since the last look:
    // whole uploads are locks, the rest the rectangles written.
    auto sent = [&] {
        // Calls for other textures are filtered out of the answer, but the clearing below drops
        // them too. Each use therefore starts a new period, and a check that skips it would count
        // older calls.
        std::vector<std::string> out;
        const platform::gfx::Texture* target = engineTexture() ? engineTexture()->deviceTexture.get() : nullptr;
        for (const auto& call : device.Calls())
            if ((call.kind == CallKind::LockRect || call.kind == CallKind::UpdateRect) && call.texture == target)
                out.push_back(call.ToString());
        device.ClearCalls();
        return out;
    };
    using Sent = std::vector<std::string>;
    light->Update(false);
    ASSERT_TRUE(light->IsCreated());
    const Sent first = sent();
    EXPECT_FALSE(first.empty());
    EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](const std::string& c) { return c == "LockRect"; }))
        << "the first fill goes whole";
    expectFreshPicture("first");
    // Two updates in a row, so that a delayed second upload would be seen as well.
    light->Update(false);
    light->Update(false);
    EXPECT_EQ(sent(), Sent{}) << "nothing changed";

    // A 16-pixel hole (radius 8, then a 64-pixel one for radius 30) on a
    // 256 x 128 texture, starting at (0, 0).
    const struct {
        const char* variable;
        const char* value;
        Sent uploads;
    } steps[] = {
        // Far apart: each square on its own.
        {"_flashlight_position", "100 70", {"UpdateRect 0 0,0 8x8", "UpdateRect 0 92,62 16x16"}},
        {"_flashlight_position", "100 70", {}},
        // A small step: one rectangle around both squares.
        {"_flashlight_position", "104 71", {"UpdateRect 0 92,62 20x17"}},
        {"_flashlight_radius", "8", {}},
        {"_flashlight_radius", "30", {"UpdateRect 0 72,39 64x64"}},
        // Off the texture: only the square left behind.
        {"_flashlight_position", "-500 -500", {"UpdateRect 0 72,39 64x64"}},
        // Back on, clipped at the texture's corner.
        {"_flashlight_position", "250 120", {"UpdateRect 0 218,88 38x40"}},
    };
    for (const auto& step : steps) {
        const std::string when = std::string(step.variable) + " " + step.value;
        store.SetVariable(step.variable, step.value);
        light->Update(false);
        EXPECT_EQ(sent(), step.uploads) << when;
        expectFreshPicture(when);
    }

    // A rectangle the device refuses is sent again with the whole picture
    // on the next update, whether or not the light moved.
    device.FailCalls(CallKind::UpdateRect, platform::gfx::Result::DeviceLost);
    // This move changes the picture in memory while the device keeps the old one, so the two
    // differ until the next update.
    store.SetVariable("_flashlight_position", "40 40");
    light->Update(false);
    device.FailCalls(CallKind::UpdateRect, platform::gfx::Result::Ok);
    // The refused rectangle is dropped from the record, so the check sees just what the following
    // update sends.
    device.ClearCalls();
    light->Update(false);
    EXPECT_EQ(sent(), Sent{"LockRect"});
    expectFreshPicture("after a refused rectangle");

    // A device texture that was let go is made again from the whole picture,
    // with the moves made while it was gone.
    light->GetTexture()->Unload();
    store.SetVariable("_flashlight_position", "60 50");
    light->Update(false);
    EXPECT_EQ(sent(), Sent{});
    engineTexture()->CreateDeviceTexture();
    expectFreshPicture("made again");
}

// Whatever the depth of the source files, the effect works with a 32-bit back picture and an 8-bit
// hole, the form in which the stamping takes them.
TEST(Flashlight, PicturesOfEveryDepthAndOwnTextures)
{
    SceneServices s;
    s.gui->SetVirtualSize(64.0f, 64.0f);
    s.WriteData("back24.png", Png(8, 8, 3, 90));
    s.WriteData("hole.png", Png(4, 4, 1, 7));
    s.WriteData("hole32.png", Png(4, 4, 4, 9));
    s.WriteData("scenes\\room.xml",
                "<room><layers>" + Box("a", 0, 0, 10, 10, "effect='orpheuseye' back_image='back24.png' hole_image='hole32.png'") +
                    Box("b", 0, 0, 10, 10, "effect='night' hole_image='hole.png'") +
                    Box("c", 0, 0, 10, 10, "effect='hole'") + "</layers><maps/></room>");
    SceneVariableManager store;
    auto player = s.Player("scenes\\room.xml", &store);
    player->GetEffectsManager()->Update(false);
    auto lights = EffectsOf<Flashlight>(*player); // hole, night, orpheuseye
    ASSERT_EQ(lights.size(), 3u);
    for (Flashlight* light : lights) {
        ASSERT_TRUE(light->IsCreated());
        EXPECT_EQ(light->GetBackImage()->bits, 32u);
        EXPECT_EQ(light->GetHoleImage()->bits, 8u);
    }
    // A 24-bit back picture becomes opaque 32-bit; a 32-bit hole gives its alpha.
    EXPECT_EQ(lights[2]->GetBackImage()->Pixels()[3], 255);
    EXPECT_EQ(lights[2]->GetHoleImage()->Pixels()[0], 9);
    // Two lights without a back file must not share a texture, or one hole would appear in both. A
    // light with a back file goes by the name of that file.
    EXPECT_NE(lights[0]->GetTextureName(), lights[1]->GetTextureName());
    EXPECT_NE(lights[0]->GetTexture(), lights[1]->GetTexture());
    EXPECT_EQ(lights[2]->GetTextureName(), "back24.png");
}

TEST(StackBlur, KnownResults)
{
    // Pixels are given as 32-bit words with alpha in the top byte, then red, green and blue. The
    // list must hold width x height values, since the copy takes its length from the list.
    auto make = [](uint32_t w, uint32_t h, const std::vector<uint32_t>& values) {
        auto image = std::make_unique<Image>();
        image->Create(w, h, 32, true);
        std::memcpy(image->Pixels(), values.data(), values.size() * 4);
        return image;
    };
    auto values = [](const Image& image) {
        std::vector<uint32_t> out(std::size_t(image.width) * image.height);
        std::memcpy(out.data(), image.Pixels(), out.size() * 4);
        return out;
    };
    // A uniform picture keeps its colour; alpha becomes 255.
    auto uniform = make(7, 5, std::vector<uint32_t>(35, 0x10A0B0C0u));
    // The weights add up to the divisor, so equal neighbours give the same colour back; the alpha
    // of 0x10 is replaced rather than averaged.
    StackBlur(*uniform, 3);
    EXPECT_EQ(values(*uniform), std::vector<uint32_t>(35, 0xFFA0B0C0u));
    // Radius 1 weighs 1, 2, 1 along the row; a single row keeps its values
    // down the column.
    auto row = make(5, 1, {0, 0, 64, 0, 0});
    // The middle gets 64 x 2 / 4 = 32 and its neighbours 64 x 1 / 4 = 16. Two pixels away nothing
    // arrives.
    StackBlur(*row, 1);
    EXPECT_EQ(values(*row), (std::vector<uint32_t>{0xFF000000u, 0xFF000000u | 16u, 0xFF000000u | 32u,
                                                   0xFF000000u | 16u, 0xFF000000u}));
    // Both directions: the impulse spreads as 1 2 1 x 1 2 1 / 16.
    std::vector<uint32_t> square(25, 0);
    // Index 12 is the middle of the 5 x 5 grid, and the shift puts the value in the red byte. The
    // centre keeps 160 x 4 / 16 = 40, a side neighbour gets 160 x 2 / 16 = 20 and a diagonal one
    // 160 / 16 = 10.
    square[12] = 160u << 16;
    auto grid = make(5, 5, square);
    StackBlur(*grid, 1);
    auto red = [&](int x, int y) { return (values(*grid)[y * 5 + x] >> 16) & 0xFF; };
    EXPECT_EQ(red(2, 2), 40u);
    EXPECT_EQ(red(1, 2), 20u);
    EXPECT_EQ(red(1, 1), 10u);
    EXPECT_EQ(red(0, 0), 0u);
    // Edges repeat the border pixel: 100 100 0 -> (100 + 200 + 0) / 4.
    auto edge = make(3, 1, {100, 0, 0});
    StackBlur(*edge, 1);
    EXPECT_EQ(values(*edge)[0] & 0xFF, 75u);
    // Radii beyond the table's range are held to it.
    auto big = make(3, 2, std::vector<uint32_t>(6, 0x00FFFFFFu));
    // The radius is far larger than the picture too, so nearly all samples are repeated border
    // pixels; a white picture must still come out white.
    StackBlur(*big, 100000);
    EXPECT_EQ(values(*big), std::vector<uint32_t>(6, 0xFFFFFFFFu));
}

// The capture takes its size from the renderer's back buffer, not from the frame the device hands
// over, which is what the second half puts to the test.
TEST(WindowCaptureTest, ReadsTheRecordingDevicesFrame)
{
    SceneServices s;
    const uint32_t w = s.render.renderSystem->presentParameters.backBufferWidth;
    const uint32_t h = s.render.renderSystem->presentParameters.backBufferHeight;
    ASSERT_GT(w * h, 1u);
    platform::gfx::FrameCapture frame;
    frame.width = w;
    frame.height = h;
    frame.rgba.resize(std::size_t(w) * h * 4);
    // The value changes from byte to byte and shifts a little with each pixel, so swapped channels
    // or rows would not compare equal.
    for (std::size_t i = 0; i < frame.rgba.size(); ++i)
        frame.rgba[i] = uint8_t(i * 7 + i / 4);
    s.render.device->SetFrame(frame);
    Image image;
    ASSERT_TRUE(Image::CaptureWindow(image));
    EXPECT_EQ(image.width, w);
    EXPECT_EQ(image.height, h);
    EXPECT_EQ(image.bits, 32u);
    // Same rows (bottom first), same R, G, B, A order as the device gave.
    EXPECT_EQ(std::vector<uint8_t>(image.Pixels(), image.Pixels() + image.byteSize), frame.rgba);
    EXPECT_TRUE(s.log.Errors().empty());

    // A frame narrower than the client: logged, the missing column black.
    frame.width = w - 1;
    // Rows of the frame are packed without gaps, so its second row starts at (w - 1) x 4, while in
    // the image it starts at w x 4. The checks below compare exactly these two places, which fails
    // if the rows are copied as one block.
    frame.rgba.resize(std::size_t(w - 1) * h * 4);
    s.render.device->SetFrame(frame);
    // The capture still reports success with a frame of the wrong width; the single log entry is
    // the sign that something was missing.
    ASSERT_TRUE(Image::CaptureWindow(image));
    EXPECT_EQ(image.width, w);
    EXPECT_EQ(image.Pixels()[0], frame.rgba[0]);
    EXPECT_EQ(image.Pixels()[(w - 1) * 4], 0);
    EXPECT_EQ(image.Pixels()[w * 4], frame.rgba[(w - 1) * 4]);
    EXPECT_EQ(s.log.Errors(), std::vector<std::wstring>{L"\nFailed to print image from screen!"});
}

// Follows a capture through its stages: asked for by variable, taken from the frame presented
// next, shown after the update that follows. Reading frames back is limited to that short time.
TEST(GaussianBlurTest, CaptureOnRequestAndRelease)
{
    SceneServices s;
    platform::gfx::FrameCapture frame;
    frame.width = s.render.renderSystem->presentParameters.backBufferWidth;
    frame.height = s.render.renderSystem->presentParameters.backBufferHeight;
    // The frame's alpha is 0, so a 255 found in the overlay can come from the blur alone, and a 0
    // shows that the blur was left out.
    for (uint32_t i = 0; i < frame.width * frame.height; ++i)
        frame.rgba.insert(frame.rgba.end(), {200, 100, 50, 0});
    s.render.device->SetFrame(frame);
    s.WriteData("scenes\\room.xml", OneLayer("effect='blur' radius='4'"));
    SceneVariableManager store;
    auto player = s.Player("scenes\\room.xml", &store);
    GaussianBlur* blur = EffectsOf<GaussianBlur>(*player).at(0);
    EXPECT_EQ(blur->GetRadius(), 4);
    // Frames presented read back from the device: none until a capture is
    // asked for, one for it, none after it.
    auto presentReadsBack = [&] {
        // This presents a frame as well as counting, so a call moves the capture on by one stage.
        // Its place between the updates is part of the test.
        const std::size_t before = s.render.device->CountOf(platform::gfx::CallKind::ReadBackBuffer);
        s.render.renderSystem->SwapBuffers();
        return s.render.device->CountOf(platform::gfx::CallKind::ReadBackBuffer) > before;
    };
    blur->Update(false);
    ASSERT_TRUE(blur->IsCreated());
    EXPECT_FALSE(presentReadsBack());
    EXPECT_FLOAT_EQ(blur->GetOverlayWindow()->size.x, 800.0f); // the GUI size
    // Goes through the overlay window, so it may be called only while the effect is created.
    auto overlay = [&]() -> Image& {
        return *blur->GetOverlayWindow()->model->GetShader()->GetTexture(0)->textureImage->colorImage;
    };
    EXPECT_EQ(overlay().Pixels()[0], 0); // transparent black until a capture

    // The request is taken at once; the capture, of the frame presented
    // next, at the update after it.
    store.SetVariable("_blur_capture", "1");
    store.SetVariable("_blur_radius", "2");
    // One update takes both variables, and the new radius counts for the capture that is still to
    // come.
    blur->Update(false);
    EXPECT_EQ(store.GetVariable("_blur_capture"), "");
    EXPECT_EQ(store.GetVariable("_blur_radius"), "");
    EXPECT_EQ(blur->GetRadius(), 2);
    // No frame has been presented since the request, so the overlay is still empty.
    EXPECT_EQ(overlay().Pixels()[3], 0);
    EXPECT_TRUE(presentReadsBack());
    // The device's picture changes after the kept frame: the capture shows
    // the kept one.
    s.render.device->SetFrame(platform::gfx::FrameCapture{});
    // The device now holds an empty frame, so a picture read at this point instead of the kept one
    // would not give the colours below.
    blur->Update(false);
    // Uniform picture: the overlay holds it as B, G, R with alpha 255.
    const uint8_t* p = overlay().Pixels() + (100 * 512 + 300) * 4;
    EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{50, 100, 200, 255}));
    EXPECT_FALSE(presentReadsBack());
    // Puts the full picture back for the next capture.
    s.render.device->SetFrame(frame);

    // Radius 0 leaves the captured alpha.
    store.SetVariable("_blur_radius", "0");
    store.SetVariable("_blur_capture", "1");
    blur->Update(false);
    EXPECT_TRUE(presentReadsBack());
    blur->Update(false);
    EXPECT_EQ(overlay().Pixels()[3], 0);

    // Hidden with a capture waiting: the overlay goes, and with it the
    // request for frames.
    store.SetVariable("_blur_capture", "1");
    // The request is taken here, but no frame is presented before the layer is hidden, so the
    // capture is still open when the overlay goes.
    blur->Update(false);
    player->FindLayer("fx")->GetWindow()->SetAlpha(0.0f);
    blur->Update(false);
    EXPECT_FALSE(blur->IsCreated());
    EXPECT_EQ(blur->GetOverlayWindow(), nullptr);
    // A request left standing after the overlay is gone would make the renderer read back frames
    // that nobody uses.
    EXPECT_FALSE(presentReadsBack());
}

// Stands in for the library's emitter to see the steps the effect takes.
class StepRecorder : public EmberParticles::IEmberParticleEmitter {
public:
    void Reset() override { ++resets; }
    int32_t RenderRange(int32_t, bool) override { return 0; }
    int32_t Render() override { return 0; }
    // Keeps the time at which a step begins and its length; of the position just the last one is
    // kept.
    void MoveAndEmit(float time, float step, float x, float y, float, bool) override
    {
        steps.push_back({time, step});
        where = {x, y};
    }
    void Emit(float, float) override {}
    void UpdateParticles(float, float) override {}
    bool Is3D() override { return false; }
    const char* GetName() override { return "recorder"; }
    void SetRotation(const float*) override {}
    void SetTransform(const float*) override {}
    void SetForce(float, float, float) override {}
    void GetForce(float&, float&, float&) override {}
    void SetColor(float, float, float, float) override {}
    void GetColor(float&, float&, float&, float&) override {}
    void SetTint(float, float, float, float) override {}
    void GetTint(float&, float&, float&, float&) override {}
    bool HasParticles() override { return particles > 0; }
    uint32_t GetParticleCount() override { return particles; }
    void AddDeflector(EmberParticles::IEmberDeflector*) override {}
    void SetOffset(float, float, float) override {}
    void GetOffset(float&, float&, float&) override {}
    void SetScale(float) override {}
    float GetScale() override { return 1.0f; }
    void SetEmitCallback(EmberParticles::EmitCallback, void*) override {}
    void SetUserData(uint32_t) override {}
    uint32_t GetUserData() override { return 0; }
    float GetReportedValue() override { return 0.0f; }
    bool HasLoopingLayer() override { return looping; }

    // Start time and length per call, for example 0.04 and 0.01 for the last part of a 0.05 s
    // frame.
    std::vector<std::pair<float, float>> steps;
    std::pair<float, float> where;
    // Set by the tests to play a particle count; HasParticles and GetParticleCount both answer
    // from it.
    uint32_t particles = 0;
    bool looping = false;
    int resets = 0;
};

// A running player with one particle effect on a layer at (30, 40). The player is declared after
// the services and the variable store, so it is destroyed before them.
struct EmberScene {
    explicit EmberScene(const std::string& attributes)
    {
        s.WriteData("data\\scenes\\common\\particles\\fire.ember",
                    tools::ember::WriteEmber(tools::ember::MakeSampleEffect("fire")));
        const std::string box = Box("fx", 30, 40, 10, 10, "effect='ember' effect_file='fire.ember' " + attributes);
        s.WriteData("scenes\\room.xml", "<room><layers>" + box + "</layers><maps/></room>");
        player = s.Player("scenes\\room.xml", &store);
        ember = EffectsOf<Ember>(*player).at(0);
    }
    // Swaps the library's emitter for a recorder after a start.
    StepRecorder* Record()
    {
        auto recorder = std::make_unique<StepRecorder>();
        StepRecorder* raw = recorder.get();
        // The effect takes over the recorder, and the pointer returned here is good until the
        // effect drops its emitter. The effect's own clock is left as it was.
        SceneEffectsTestPeer::SetEmitter(*ember, std::move(recorder));
        return raw;
    }
    SceneServices s;
    SceneVariableManager store;
    std::unique_ptr<ScenePlayer> player;
    // Owned by the player's effects manager.
    Ember* ember = nullptr;
};

// A frame is cut into steps of 0.02 s with the rest as a last, shorter step: 0.05 becomes 0.02,
// 0.02 and 0.01, the last starting at 0.04.
TEST(EmberEffect, FixedStepsAndPause)
{
    EmberScene e("");
    // With no time passing, the first update starts the effect without moving it, so the recorder
    // comes in at time 0.
    e.s.timers.frameTime = 0.0f;
    e.ember->Update(false);
    ASSERT_TRUE(e.ember->IsRunning());
    EXPECT_EQ(e.store.GetVariable("fx_already_started"), "1");
    EXPECT_FLOAT_EQ(e.ember->GetEffectTime(), 0.0f); // a fresh start at time 0
    StepRecorder* rec = e.Record();
    e.s.timers.frameTime = 0.05f;
    e.ember->Update(false);
    ASSERT_EQ(rec->steps.size(), 3u);
    EXPECT_FLOAT_EQ(rec->steps[0].second, 0.02f);
    EXPECT_FLOAT_EQ(rec->steps[1].second, 0.02f);
    EXPECT_NEAR(rec->steps[2].second, 0.01f, 1e-6f);
    EXPECT_NEAR(rec->steps[2].first, 0.04f, 1e-6f);
    EXPECT_FLOAT_EQ(rec->where.first, 30.0f);
    // The layer's y of 40 arrives with its sign turned, while x is passed on unchanged.
    EXPECT_FLOAT_EQ(rec->where.second, -40.0f);
    // The frame time is still 0.05 here, so the pause alone has to hold the steps back.
    e.ember->Update(true); // paused: no time passes
    EXPECT_EQ(rec->steps.size(), 3u);
    e.s.timers.frameTime = 0.0f;
    e.ember->Update(false);
    EXPECT_EQ(rec->steps.size(), 3u);
}

// The start time is ignored at the very first start, which begins at 0, and used at later ones.
// Each way of hiding the layer must stop the effect, and showing it again must start it.
TEST(EmberEffect, StartsAndStopsWithVisibilityAndPreRuns)
{
    EmberScene e("start_time='1.0'");
    e.s.timers.frameTime = 0.0f;
    VelkorEngine::GUIWindow* window = e.player->FindLayer("fx")->GetWindow();
    const struct {
        const char* what;
        // An alpha of 0.0001 already counts as hidden, so the limit lies above zero. The window's
        // flags need their update call after being set by hand, while the effect's own switch
        // works without the window.
        std::function<void(bool)> set;
    } hiders[] = {
        {"alpha", [&](bool hide) { window->SetAlpha(hide ? 0.0001f : 1.0f); }},
        {"visible",
         [&](bool hide) {
             window->visible = !hide;
             window->UpdateVisible();
         }},
        {"enabled",
         [&](bool hide) {
             window->enabled = !hide;
             window->UpdateEnabled();
         }},
        {"switch", [&](bool hide) { e.ember->SetEnabled(!hide); }},
    };
    // This first start has to come before the loop, so that the starts inside it count as later
    // ones.
    e.ember->Update(false);
    ASSERT_TRUE(e.ember->IsRunning());
    EXPECT_FLOAT_EQ(e.ember->GetEffectTime(), 0.0f);
    for (const auto& h : hiders) {
        SCOPED_TRACE(h.what);
        h.set(true);
        e.ember->Update(false);
        EXPECT_FALSE(e.ember->IsRunning());
        // Stopping also gives back the loaded effect library, so a hidden effect holds none.
        EXPECT_FALSE(e.ember->HoldsLibrary());
        h.set(false);
        e.ember->Update(false);
        ASSERT_TRUE(e.ember->IsRunning());
        // Later starts jump ahead in 0.2 s steps.
        EXPECT_NEAR(e.ember->GetEffectTime(), 1.0f, 1e-5f);
    }
}

// A hot start marks the effect as already started when the player is made, before any update. The
// first real start is then treated as a later one and jumps ahead.
TEST(EmberEffect, HotStartPreRunsTheFirstStart)
{
    EmberScene e("hot_start='1' start_time='0.5'");
    EXPECT_EQ(e.store.GetVariable("fx_already_started"), "1");
    e.s.timers.frameTime = 0.0f;
    e.ember->Update(false);
    // After two steps the time is 0.4, still short of 0.5, so a third is made and the time ends at
    // 0.6.
    EXPECT_NEAR(e.ember->GetEffectTime(), 0.6f, 1e-5f); // 0.2 s steps past 0.5
    // The library's own emitter runs here, so the steps made ahead must have given visible
    // particles.
    EXPECT_GT(e.ember->GetEmitter()->GetParticleCount(), 0u);
}

// The number of steps made ahead has an upper limit, so no start time in a scene can hold up the
// program.
TEST(EmberEffect, PreRunIsBoundedWhateverTheStartTime)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Rounded, because the quotient of two floats can fall just under the whole number and would
    // lose a step if cut.
    const auto most = static_cast<size_t>(std::lround(Ember::kMaxPreRunTime / Ember::kPreRunStep));
    // Negative times and not-a-number give no step. The large values end at the limit. For 5e6 a
    // plain loop would not finish: from about 4.19 million on, adding 0.2 to a float no longer
    // changes it.
    const struct {
        float target;
        size_t steps;
    } cases[] = {
        // clang-format off
        {0.5f, 3}, {0.0f, 0}, {-3.0f, 0}, {std::nanf(""), 0}, {1e5f, most}, {5e6f, most}, {inf, most},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        EmberScene e("");
        e.s.timers.frameTime = 0.0f;
        e.ember->Update(false);
        // The recorder goes in after the start and before the call, so it counts the steps of this
        // call alone.
        StepRecorder* rec = e.Record();
        e.ember->PreRun(c.target);
        EXPECT_EQ(rec->steps.size(), c.steps);
        for (const auto& step : rec->steps)
            EXPECT_FLOAT_EQ(step.second, Ember::kPreRunStep);
    }
}

// A restart needs four things together: the manual_loop attribute, no looping layer, at least one
// particle seen since the start, and none left now. Each of the other cases lacks one of them.
TEST(EmberEffect, ManualLoop)
{
    const struct {
        const char* what;
        bool manual;
        bool looping;
        // The particle count during the first and the second update after the start.
        uint32_t before, after;
        bool restarts;
    } cases[] = {
        {"all died", true, false, 5, 0, true},
        {"never emitted", true, false, 0, 0, false},
        {"looping layer", true, true, 5, 0, false},
        {"still alive", true, false, 5, 2, false},
        {"not manual", false, false, 5, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EmberScene e(c.manual ? "manual_loop='1'" : "");
        e.s.timers.frameTime = 0.0f;
        e.ember->Update(false);
        StepRecorder* rec = e.Record();
        rec->looping = c.looping;
        rec->particles = c.before;
        e.s.timers.frameTime = 0.1f;
        // This update notes the count as the peak; without it the effect could not tell particles
        // that died from particles that never came.
        e.ember->Update(false);
        rec->particles = c.after;
        e.ember->Update(false);
        EXPECT_EQ(rec->resets, c.restarts ? 1 : 0);
        if (c.restarts) {
            // The update itself let 0.1 s pass, so a time of 0 shows that the restart sets the
            // clock back. The peak is cleared too, or the still empty effect would restart again
            // at once.
            EXPECT_FLOAT_EQ(e.ember->GetEffectTime(), 0.0f);
            EXPECT_EQ(e.ember->GetPeakCount(), 0u);
        }
    }
}

// The file is not opened when the player is made, which is why that stands outside the try block;
// the error comes with the first update, when the effect starts.
TEST(EmberEffect, BrokenFileIsFatalWithItsMessage)
{
    SceneServices s;
    s.WriteData("data\\scenes\\common\\particles\\bad.ember", "not an effect file at all");
    s.WriteData("scenes\\room.xml", OneLayer("effect='ember' effect_file='bad.ember'"));
    SceneVariableManager store;
    auto player = s.Player("scenes\\room.xml", &store);
    Ember* ember = EffectsOf<Ember>(*player).at(0);
    try {
        ember->Update(false);
        ADD_FAILURE() << "no fatal error";
    } catch (const VelkorEngine::FatalError& e) {
        EXPECT_FALSE(e.message.empty());
    }
    EXPECT_FALSE(ember->IsRunning()); // nothing half-made stays
}

} // namespace
