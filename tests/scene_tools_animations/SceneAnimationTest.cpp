// The animation catalogue, the layer player, completion and attribute values.
#include "AnimationTestSupport.h"

#include "scene_tools/player/SceneVisualSubAnimations.h"

using namespace animtest;

namespace {

TEST(SceneAnimationCatalogueTest, ReadsKindsAndRejectsBadElements)
{
    Scene s;
    s.Load("<scene><layers><a/></layers></scene>");
    // A scene without an animations element gives an empty catalogue, and looking up an unknown
    // name gives null.
    EXPECT_TRUE(s.animations->animations.empty());
    EXPECT_EQ(s.animations->FindAnimation("x"), nullptr);

    s.Load("<scene><layers><a/></layers><animations><go><fade/><edit_box/><window/></go></animations></scene>");
    const SceneAnimationDescription* go = s.animations->FindAnimation("go");
    ASSERT_NE(go, nullptr);
    ASSERT_EQ(go->subAnimations.size(), 3u);
    // The list keeps the order of the elements, not of the kind numbers: fade 0, edit box 15,
    // window 9.
    EXPECT_EQ(go->subAnimations[0]->kind, Fade);
    EXPECT_EQ(go->subAnimations[1]->kind, EditBox);
    EXPECT_EQ(go->subAnimations[2]->kind, WindowKind);

    // A repeated animation name is fatal, not a merge or an override. Element names are
    // case-sensitive: 'Fade' is unknown although 'fade' was read above.
    const struct {
        const char* animations;
        const wchar_t* message;
    } bad[] = {
        {"<go><fade/></go><go><movement/></go>", L"Animation with name 'go' already exist in scene!"},
        {"<go><Fade/></go>", L"SceneSubAnimationDescription: Unknown 'Fade' animation type"},
    };
    for (const auto& row : bad) {
        const std::string text = std::string("<scene><animations>") + row.animations + "</animations></scene>";
        // The container is built directly on the parsed root, so the fatal error can be caught
        // without going through the layers.
        std::unique_ptr<XMLNodeA> root;
        XMLParser parser;
        parser.ParseBuffer(text.data(), text.size(), L"scene.xml", root);
        EXPECT_EQ(FatalMessage([&] { SceneAnimationContainer container(root.get()); }), row.message);
    }
}

TEST(SceneAnimationPlayerTest, SlotsFollowTheControlType)
{
    Scene s;
    s.Load("<scene><layers><image/><label type='text_label'/><box type='edit_box'/></layers></scene>");
    for (int32_t kind = 0; kind < kSubAnimationKindCount; ++kind) {
        // Kinds 0 to 9, Fade to WindowKind, have a slot on all three layers. From 10 on a slot
        // exists just where the control matches.
        EXPECT_EQ(s.Layer("image").GetAnimation()->GetSlots()[kind] != nullptr, kind < 10) << kind;
        EXPECT_EQ(s.Layer("label").GetAnimation()->GetSlots()[kind] != nullptr, kind < 10 || kind == TextLabel) << kind;
        EXPECT_EQ(s.Layer("box").GetAnimation()->GetSlots()[kind] != nullptr, kind < 10 || kind == EditBox) << kind;
    }
    // The window kind is set up from the layer element at load; the others
    // wait for their first animation.
    EXPECT_FALSE(s.Slot("image", WindowKind).IsNotSetUp());
    EXPECT_TRUE(s.Slot("image", Fade).IsNotSetUp());
    // Asking about a kind that has no slot is fatal rather than false, so callers must know the
    // control type first. The message gives the number: TextLabel is 14.
    EXPECT_EQ(FatalMessage([&] { s.Complete("image", TextLabel); }),
              L"IsSubAnimationComplete: Cannot find sub animation with type 14");
    EXPECT_EQ(FatalMessage([&] { s.Playing("image", EditBox); }),
              L"IsPlayingSubAnimation: Cannot find sub animation with type 15");
}

TEST(SceneAnimationPlayerTest, UnsuitableKindIsLoggedAndTheRestApplies)
{
    Scene s;
    s.Load("<scene><layers><image size='10 10'/></layers><animations>"
           "<go><text_label text=\"'x'\"/><fade time='0' alpha='1 0.25'/></go></animations></scene>");
    // Drops what loading logged, so that the count of one below covers Play and Frame alone.
    s.log.Clear();
    // The unsuitable text_label comes before the fade, so reaching alpha 0.25 shows that the
    // refusal does not end the loop over the kinds. With time 0 the fade is at its last value even
    // in a frame of no length.
    s.Play("go", "image");
    s.Frame(0.0f);
    EXPECT_FLOAT_EQ(s.Layer("image").GetSprite()->GetAlpha(), 0.25f);
    const auto errors = s.log.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(L"(SceneAnimation::Change): it's not suitable animation"), std::wstring::npos);
}

// A fade that stops in frame n is complete in frame n + 1 only.
TEST(SceneAnimationPlayerTest, CompletionLastsOneFrame)
{
    Scene s;
    s.Load("<scene><layers><image size='10 10'/></layers><animations>"
           "<go><fade time='1' alpha='1 0'/></go></animations></scene>");
    s.Play("go", "image");
    // Frames of 0.5 s against a fade of 1 s. After two frames the fade still counts as playing,
    // the third stops it, the fourth reports completion and the fifth reports neither.
    const struct {
        bool playing;
        bool complete;
    } frames[] = {{true, false}, {true, false}, {false, false}, {false, true}, {false, false}};
    for (std::size_t i = 0; i < std::size(frames); ++i) {
        s.Frame(0.5f);
        EXPECT_EQ(s.Playing("image", Fade), frames[i].playing) << "frame " << i;
        EXPECT_EQ(s.Complete("image", Fade), frames[i].complete) << "frame " << i;
    }
    EXPECT_FLOAT_EQ(s.Layer("image").GetSprite()->GetAlpha(), 0.0f);
}

TEST(SceneAnimationPlayerTest, VariableReferencesInValues)
{
    Scene s;
    s.Load("<scene><layers><image/></layers></scene>");
    s.variables.SetVariable("speed", "2.5");
    s.variables.SetVariable("", "7");
    SceneSubAnimation& sub = s.Slot("image", Fade);
    // clang-format off
    const struct {
        // A reference needs a percent sign at both ends, so "%" and "speed%" come back unchanged.
        // An unset variable resolves to an empty text and raises no error.
        const char* text;
        std::string resolved;
    } rows[] = {
        {"%speed%", "2.5"}, {"%", "%"}, {"%%", "7"}, {"%missing%", ""}, {"speed%", "speed%"}, {"3", "3"},
    };
    // clang-format on
    for (const auto& row : rows)
        EXPECT_EQ(sub.ResolveValue(row.text), row.resolved) << row.text;

    // Names of any length: the name is not cut.
    const std::string longName(600, 'n');
    s.variables.SetVariable(longName, "long");
    EXPECT_EQ(sub.ResolveValue(("%" + longName + "%").c_str()), "long");

    // The nines reveal which components get written: with two numbers given, the last one becomes
    // 0 instead of keeping its 9.
    float color[4] = {9, 9, 9, 9};
    sub.ReadColorValue("0.5 1", color);
    EXPECT_FLOAT_EQ(color[0], 0.5f);
    EXPECT_FLOAT_EQ(color[1], 1.0f);
    EXPECT_FLOAT_EQ(color[3], 0.0f);
    float value = 4.0f;
    // A null text leaves the value alone, so a default set beforehand survives when the attribute
    // is absent.
    sub.ReadFloatValue(nullptr, value);
    EXPECT_FLOAT_EQ(value, 4.0f);
    sub.ReadFloatValue("%speed%", value);
    EXPECT_FLOAT_EQ(value, 2.5f);
}

TEST(SceneAnimationPlayerTest, SpeedWithTwoNumbersIsRandomBetweenThem)
{
    Scene s;
    s.Load("<scene><layers><image/></layers></scene>");
    s.variables.SetVariable("range", "10 20");
    SceneSubAnimation& sub = s.Slot("image", Fade);
    for (bool resolveFirst : {true, false}) {
        // The seed is set twice so that the expected draw and the one inside ReadSpeedValue start
        // from the same generator state. An extra draw before the speed is chosen would break the
        // match.
        VelkorEngine::SetRandomSeed(5);
        const float expected = VelkorEngine::RandomRange(10.0f, 20.0f);
        VelkorEngine::SetRandomSeed(5);
        float speed = 0.0f;
        ReadSpeedValue(sub, "  10 20 ", resolveFirst, speed);
        EXPECT_FLOAT_EQ(speed, expected);
    }
    float speed = 0.0f;
    ReadSpeedValue(sub, " 12 ", true, speed);
    EXPECT_FLOAT_EQ(speed, 12.0f);
    // Resolved first, the variable's two numbers give a random speed.
    ReadSpeedValue(sub, "%range%", true, speed);
    // No seed is set for this call, so the bounds are checked and not an exact number.
    EXPECT_GE(speed, 10.0f);
    EXPECT_LE(speed, 20.0f);
}

} // namespace
