// The widget kinds: buttons, check boxes, sliders, scroll areas, text labels
// and edit boxes, with their texts.
#include "AnimationTestSupport.h"

#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIEditBox.h"
#include "engine/gui/GUIScrollArea.h"
#include "engine/gui/GUISlider.h"
#include "engine/gui/GUITextLabel.h"
#include "scene_tools/player/SceneGUISubAnimations.h"

using namespace animtest;

namespace {

std::string SceneWith(const std::string& layers, const std::string& animations = "")
{
    // Layers come first and animations second; leaving the second out still gives an empty
    // animations element.
    return "<scene><layers>" + layers + "</layers><animations>" + animations + "</animations></scene>";
}

TEST(SceneTextTest, AlignmentWords)
{
    // The bits of the two axes add up: right is 8 and top is 16, so the pair gives 24. Beside
    // another word "center" adds nothing, as "left center" is 4 and "center top" is 16. Unknown
    // words such as "middle" give 0 without an error.
    const struct {
        const char* h;
        const char* v;
        uint32_t flags;
    } rows[] = {
        {"", "", 0u},
        {"left center", "", 4u},
        {"right", "", 8u},
        {"center", "center", 3u},
        {"", "center top", 16u},
        {"", "bottom", 32u},
        {"right", "top", 24u},
        {"middle", "up", 0u},
    };
    for (const auto& row : rows)
        EXPECT_EQ(AlignmentFlags(row.h, row.v), row.flags) << row.h << " / " << row.v;
}

TEST(SceneTextTest, QuotedTextsKeysAndVariableMarks)
{
    GUITools::GUITextTool texts;
    texts.texts["greeting"] = L"Hello #who#";
    // One quote alone is too short to enclose a text, so it is looked up as a key, while two
    // quotes are an empty literal.
    texts.texts["'"] = L"quote key";
    SceneVariableManager variables;
    variables.SetVariable("who", "Ann");
    variables.SetVariable("self", "[#self#]");
    variables.SetVariable("a", "#b#");
    variables.SetVariable("b", "#a#");
    variables.SetVariable("grow", "#grow# grow");
    // Quotes mark a literal text; without them the value is a catalogue key, and an unknown key
    // shows as ***. Variable marks are filled in both: the catalogue's "Hello #who#" becomes
    // "Hello Ann". A single # without a partner stays in the text.
    const struct {
        const char* value;
        const wchar_t* text;
    } rows[] = {
        {"'plain text'", L"plain text"},
        {"greeting", L"Hello Ann"},
        {"'", L"quote key"},
        {"''", L""},
        {"missing", L"***"},
        // The name elsewhere in the text, in any case, is replaced too.
        {"'#who# and WHO'", L"Ann and Ann"},
        {"'a##b'", L"ab"},
        {"'#unset#!'", L"!"},
        {"'one # mark'", L"one # mark"},
        // Inserted values are not scanned again: no endless substitution.
        {"'#self#'", L"[#self#]"},
        {"'#a# #b#'", L"#b# #a#"},
        // A value holding its own mark and name, with the name elsewhere.
        {"'#grow# and GROW'", L"#grow# grow and #grow# grow"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ResolveLabelText(row.value, &texts, &variables), row.text) << row.value;
}

TEST(SceneTextLabelTest, LayerAttributesApplyAtLoadAndTypingReveals)
{
    Scene s;
    // Set before Load, because the label's text is resolved while its layer element is applied.
    s.variables.SetVariable("name", "Bob");
    s.Load(SceneWith("<label type='text_label' size='200 20' font='f' text=\"'Hi #name#'\" alignment_h='right'/>",
                     "<type><text_label text=\"'ABCDEFGHIJ'\" typing_time='2' alignment_v='top'/></type>"
                     "<plain><text_label text=\"'KLM'\"/></plain>"));
    auto* label = dynamic_cast<VelkorEngine::GUITextLabel*>(s.Window("label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetText(), L"Hi Bob");
    EXPECT_EQ(label->alignment, 8u);
    EXPECT_EQ(label->defaultRule->font, s.font);

    s.Play("type", "label");
    // The horizontal words were kept.
    EXPECT_EQ(label->alignment, 8u | 16u);
    // Hidden letters keep their records and differ by alpha, so counting records alone would give
    // 10 from the start.
    auto shown = [&] {
        std::size_t n = 0;
        for (const auto* record : label->records)
            n += record->color.a > 0.5f ? 1 : 0;
        return n;
    };
    // Ten letters in 2 s make five a second: 5 after 1 s, 7.5 cut to 7 after 1.5 s, and 10 after 2
    // s.
    s.Frame(1.0f);
    EXPECT_EQ(shown(), 5u);
    EXPECT_TRUE(s.Playing("label", TextLabel));
    s.Frame(0.5f);
    EXPECT_EQ(shown(), 7u);
    s.Frame(0.5f);
    EXPECT_EQ(shown(), 10u);
    // The frame that shows the last letter also ends the playing, but completion is not reported
    // until the next frame.
    EXPECT_FALSE(s.Playing("label", TextLabel));
    EXPECT_FALSE(s.Complete("label", TextLabel));
    s.Frame(0.5f);
    EXPECT_TRUE(s.Complete("label", TextLabel));

    // Instant: the whole text at once and no typing.
    s.Play("type", "label", 0.0f, 0.0f, true);
    s.Frame(0.1f);
    EXPECT_EQ(shown(), 10u);
    EXPECT_FALSE(s.Playing("label", TextLabel));

    // Without "typing_time" the kind stops at once.
    s.Play("plain", "label");
    // Checked with no frame in between, so the stop and the new text both come from Play itself.
    EXPECT_FALSE(s.Playing("label", TextLabel));
    EXPECT_EQ(label->GetText(), L"KLM");
}

TEST(SceneTextLabelTest, AngleTurnsTheLabelAboutItsCentre)
{
    Scene s;
    // This angle is in radians, a quarter turn, whereas the rotate animation takes degrees.
    s.Load(SceneWith("<label type='text_label' size='20 10' position='100 50' font='f' angle='1.5707963'/>"));
    s.Frame(0.0f);
    GUIWindow* label = s.Window("label");
    ASSERT_TRUE(label->hasCustomMatrix);
    // The label's corner (0, 0) turns about its centre (10, 5): to (15, -5),
    // then moves to the label's place.
    const VelkorEngine::Vector3 corner = VelkorEngine::TransformPoint3D(label->customMatrix, {0.0f, 0.0f, 0.0f});
    // Seen from the centre the corner is (-10, -5), which a quarter turn makes (5, -10). Adding
    // the centre gives (15, -5), and the label's position (100, 50) makes it (115, 45).
    EXPECT_NEAR(corner.x, 115.0f, 1e-3f);
    EXPECT_NEAR(corner.y, 45.0f, 1e-3f);
}

TEST(SceneEditBoxTest, LimitsCaretAndLiteralText)
{
    Scene s;
    // The value carries its own quotes, so a resolved reference would show "var". The *** further
    // down therefore proves that "%t%" itself was taken as the key.
    s.variables.SetVariable("t", "'var'");
    s.Load(SceneWith("<box type='edit_box' size='200 20' font='f' max_text_character_count='20' cursor='_x' "
                     "max_visible_text_length='120' text=\"'Name'\"/>",
                     "<set><edit_box text='%t%'/></set>"));
    auto* box = dynamic_cast<VelkorEngine::GUIEditBox*>(s.Window("box"));
    ASSERT_NE(box, nullptr);
    // The stored limit is one more than the attribute's 20. Of the cursor text "_x" the first
    // character alone is used.
    EXPECT_EQ(box->maximumLength, 21);
    EXPECT_EQ(box->caretCharacter, L'_');
    EXPECT_FLOAT_EQ(box->visibleWidth, 120.0f);
    EXPECT_EQ(box->GetText(), L"Name");
    // The box's own text is read literally: a variable reference is a key.
    s.Play("set", "box");
    EXPECT_EQ(box->GetText(), L"***");
}

TEST(SceneSliderTest, TicksPartsAndMissingLayers)
{
    Scene s;
    // The slider names thumb and plus, which stand after it in the text, so its parts can be
    // looked up only once the later layers exist.
    s.Load(SceneWith("<slider type='slider' size='100 10' tick_count='5' tick='7' toddler='thumb' "
                     "increase_button='plus' toddler_min_position='1 2' toddler_max_position='90 2'/>"
                     "<thumb type='button' size='5 5'/><plus type='button' size='5 5'/>",
                     "<one><slider tick_count='1'/></one><big><slider tick_count='8' tick='%t%'/></big>"
                     "<lost><slider toddler='nowhere'/></lost>"));
    auto* slider = dynamic_cast<VelkorEngine::GUISlider*>(s.Window("slider"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->positionCount, 5u);
    // Tick 7 is past the end of five positions and is held to the last index, 4.
    EXPECT_EQ(slider->index, 4u);
    EXPECT_EQ(slider->thumb, s.Window("thumb"));
    EXPECT_EQ(slider->increaseButton, s.Window("plus"));
    EXPECT_EQ(slider->increaseButton->selectSound, "gui_default_scroll_navigation_select");
    EXPECT_FLOAT_EQ(slider->trackEnd.x, 90.0f);

    s.Play("one", "slider");
    // A count of 1 is raised to 2, and the old index 4 drops to the new last index, 1.
    EXPECT_EQ(slider->positionCount, 2u);
    EXPECT_EQ(slider->index, 1u);
    // Set after Load and still seen, because the tick reference is resolved when the animation is
    // played. With eight positions index 6 fits and is not cut.
    s.variables.SetVariable("t", "6");
    s.Play("big", "slider");
    EXPECT_EQ(slider->index, 6u);
    // A path that finds no layer is fatal at Play, not at Load, which had accepted the same text.
    EXPECT_EQ(FatalMessage([&] { s.Play("lost", "slider"); }),
              L"Layer 'slider': Cannot find layer with path 'nowhere'!");
    // Never completes.
    s.Frame(0.1f);
    s.Frame(0.1f);
    EXPECT_TRUE(s.Playing("slider", Slider));
}

TEST(SceneButtonTest, SelectionCheckedAndScrollBars)
{
    Scene s;
    // The layers glow and bar also follow the widgets that name them, so these links too must wait
    // for later layers.
    s.Load(SceneWith("<box type='check_box' size='10 10' checked='1' selection='glow'/><glow size='10 10'/>"
                     "<area type='scroll_area' size='50 50' scroll_bar_v='bar' content_window='./content' "
                     "content_size='50 200'>"
                     "<content size='50 200'/></area>"
                     "<bar><up type='button' size='5 5'/><down type='button' size='5 5'/>"
                     "<toddler type='button' size='5 5'/><background size='5 50'/></bar>"));
    auto* box = dynamic_cast<VelkorEngine::GUICheckBox*>(s.Window("box"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->checked);
    EXPECT_EQ(box->hoverSource, s.Window("glow"));
    EXPECT_FALSE(s.Slot("box", CheckBox).IsNotSetUp());

    auto* area = dynamic_cast<VelkorEngine::GUIScrollArea*>(s.Window("area"));
    ASSERT_NE(area, nullptr);
    // The area names a single layer, bar, and its parts are found as that layer's children by
    // their fixed names: up, down, toddler and background.
    EXPECT_EQ(area->verticalUpperButton, s.Window("bar/up"));
    EXPECT_EQ(area->verticalLowerButton, s.Window("bar/down"));
    EXPECT_EQ(area->verticalThumb, s.Window("bar/toddler"));
    EXPECT_EQ(area->verticalBar, s.Window("bar/background"));
    // The leading "./" makes the path start at the area itself, so it finds area/content and not a
    // layer beside the area.
    EXPECT_EQ(area->contentWindow, s.Window("area/content"));
    EXPECT_FLOAT_EQ(area->contentSize.y, 200.0f);
}

} // namespace
