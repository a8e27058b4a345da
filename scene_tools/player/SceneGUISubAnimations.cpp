/*
 * Applies the attributes of an animation element to the GUI widget in a layer's window: buttons,
 * check boxes, sliders, scroll areas, text labels and edit boxes. Each Change first checks by a
 * cast that the window is the expected widget, and otherwise sets notSetUp and leaves. Widgets
 * that refer to other layers look them up through FindLayerWindow. Label and edit box texts pass
 * through ResolveLabelText, which fills in scene variables. A label also needs Update to run
 * repeatedly, as its rotation follows the window's place and its typing advances by the frame
 * time.
 */
#include "scene_tools/player/SceneGUISubAnimations.h"
#include "engine/core/FrameTime.h"

#include "engine/core/Helpers.h"
#include "engine/core/Math.h"
#include "engine/core/MessageManager.h"
#include "engine/core/TimerManager.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIEditBox.h"
#include "engine/gui/GUIScrollArea.h"
#include "engine/gui/GUISlider.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/gui_text/GUITextTool.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace SceneTools {

using VelkorEngine::GUIButton;
using VelkorEngine::GUIWindow;
using VelkorEngine::Vector2;

// --- Texts -------------------------------------------------------------------

void SubstituteTextVariables(std::wstring& text, const SceneVariableManager* variables)
{
    // Which characters were put in as a variable's value: those are never
    // taken for marks or names again, so every pass uses up two "#" of the
    // text itself and the substitution always ends.
    std::vector<bool> inserted(text.size(), false);
    // Finds the next "#" that belongs to the text itself, from the given index on; one that came
    // in with a variable's value is passed over.
    auto nextMark = [&](std::size_t from) {
        for (std::size_t i = from; i < text.size(); ++i)
            if (text[i] == L'#' && !inserted[i])
                return i;
        return std::wstring::npos;
    };
    for (;;) {
        const std::size_t open = nextMark(0);
        if (open == std::wstring::npos)
            return;
        // A mark without a partner ends the substitution and stays in the text.
        const std::size_t close = nextMark(open + 1);
        if (close == std::wstring::npos)
            return;
        // With user = Ann, "Hi #user#, user" gives the name "user". Dropping the marks leaves "Hi
        // user, user", and the replacement below then makes "Hi Ann, Ann": the marks announce a
        // name, but the unmarked occurrences are replaced too.
        const std::wstring name = text.substr(open + 1, close - open - 1);
        // The closing mark goes first, because removing the opening one would shift its index. The
        // flags are erased in step, so that `inserted` keeps one entry per character of `text`.
        text.erase(close, 1);
        inserted.erase(inserted.begin() + static_cast<std::ptrdiff_t>(close));
        text.erase(open, 1);
        inserted.erase(inserted.begin() + static_cast<std::ptrdiff_t>(open));
        // "##" simply disappears. An empty name must not reach the loop below, where it would
        // match at each position without moving on, and the loop would not end.
        if (name.empty())
            continue;
        // Without a variable manager the value is empty, so the name is removed from the text.
        const std::wstring value =
            VelkorEngine::ToWide(variables ? variables->GetVariable(VelkorEngine::ToNarrow(name)) : std::string());
        // Matching uses lower-cased copies, while the characters that are kept come from `text`
        // and so retain their case.
        std::wstring lowText = text;
        VelkorEngine::ToLowerW(lowText);
        std::wstring lowName = name;
        VelkorEngine::ToLowerW(lowName);
        // Every occurrence of the name in the text's own characters, in any
        // case, takes the value.
        std::wstring result;
        std::vector<bool> resultInserted;
        result.reserve(text.size());
        resultInserted.reserve(text.size());
        std::size_t position = 0;
        while (position < text.size()) {
            // Near the end the remaining text is shorter than the name, so the comparison fails
            // and the range for std::find, which would run past the end, is not formed. The search
            // then rejects a match that touches any inserted character.
            const bool match = lowText.compare(position, lowName.size(), lowName) == 0 &&
                               std::find(inserted.begin() + static_cast<std::ptrdiff_t>(position),
                                         inserted.begin() + static_cast<std::ptrdiff_t>(position + lowName.size()),
                                         true) == inserted.begin() + static_cast<std::ptrdiff_t>(position + lowName.size());
            if (match) {
                result += value;
                // Marking the whole value keeps a "#" or a variable name inside it from being
                // expanded in a later pass.
                resultInserted.insert(resultInserted.end(), value.size(), true);
                position += name.size();
            } else {
                result.push_back(text[position]);
                resultInserted.push_back(inserted[position]);
                ++position;
            }
        }
        text = std::move(result);
        inserted = std::move(resultInserted);
    }
}

std::wstring ResolveLabelText(const std::string& value, const GUITools::GUITextTool* texts,
                              const SceneVariableManager* variables)
{
    std::wstring text;
    // A value in single quotes is the text itself, anything else is a key for the text tool:
    // 'Play' gives Play, and '' gives an empty text. The size check keeps a lone quote from
    // counting as both ends, which would make size() - 2 wrap around.
    if (value.size() > 1 && value.front() == '\'' && value.back() == '\'')
        text = VelkorEngine::ToWide(value.substr(1, value.size() - 2));
    else
        text = texts ? texts->GetText(value) : std::wstring(L"***");
    // Variables are filled in for both literal and looked-up texts.
    SubstituteTextVariables(text, variables);
    return text;
}

uint32_t AlignmentFlags(const std::string& horizontal, const std::string& vertical)
{
    // The words are searched for inside the strings and the first hit in the order of the tests
    // wins, so "left right" means left. A string with none of the words adds no flag for its axis.
    // For example "center" and "top" give AlignCentreHorizontal together with AlignTop.
    auto has = [](const std::string& text, const char* word) { return text.find(word) != std::string::npos; };
    uint32_t flags = 0;
    if (has(horizontal, "left"))
        flags = VelkorEngine::AlignLeft;
    else if (has(horizontal, "right"))
        flags = VelkorEngine::AlignRight;
    else if (has(horizontal, "center"))
        flags = VelkorEngine::AlignCentreHorizontal;
    if (has(vertical, "top"))
        flags |= VelkorEngine::AlignTop;
    else if (has(vertical, "bottom"))
        flags |= VelkorEngine::AlignBottom;
    else if (has(vertical, "center"))
        flags |= VelkorEngine::AlignCentreVertical;
    return flags;
}

// --- Widgets naming other layers ---------------------------------------------

SceneWidgetSubAnimation::SceneWidgetSubAnimation(const SceneAnimationContext& context, int32_t kind)
    : SceneSubAnimation(context, kind), container(context.container)
{
}

GUIWindow* SceneWidgetSubAnimation::FindLayerWindow(const std::string& path) const
{
    // The own layer's path is the base for the search; without a layer it is empty. A path that
    // finds nothing is a fatal error, but a layer that exists without a sprite gives null, so
    // callers have to allow for that.
    const std::string base = layer ? layer->GetPath() : std::string();
    SceneLayer* found = container ? container->FindLayer(base, path) : nullptr;
    if (!found)
        VelkorEngine::RaiseFatal(L"Layer '" + VelkorEngine::ToWide(base) + L"': Cannot find layer with path '" +
                                 VelkorEngine::ToWide(path) + L"'!");
    return found->GetSprite() ? found->GetSprite()->GetControl() : nullptr;
}

void SceneButtonSubAnimation::Change(const XMLNodeA* element, float, float, float, bool)
{
    BeginChange();
    auto* button = dynamic_cast<GUIButton*>(WindowOf(*this));
    if (!button) {
        notSetUp = true;
        return;
    }
    // Without the attribute the button keeps its earlier hover source.
    if (const char* value = element->GetAttribute("selection")) {
        std::string path;
        ReadStringValue(value, path);
        button->hoverSource = FindLayerWindow(path);
    }
}

void SceneCheckBoxSubAnimation::Change(const XMLNodeA* element, float clock, float offset, float delay, bool instant)
{
    // The button part runs first, so "selection" works on check boxes as well.
    SceneButtonSubAnimation::Change(element, clock, offset, delay, instant);
    auto* box = dynamic_cast<VelkorEngine::GUICheckBox*>(WindowOf(*this));
    if (!box) {
        notSetUp = true;
        return;
    }
    ReadBoolValue(element->GetAttribute("checked"), box->checked);
}

void SceneSliderSubAnimation::Change(const XMLNodeA* element, float, float, float, bool)
{
    BeginChange();
    auto* slider = dynamic_cast<VelkorEngine::GUISlider*>(WindowOf(*this));
    if (!slider) {
        notSetUp = true;
        return;
    }
    if (const char* value = element->GetAttribute("enabled")) {
        ReadBoolValue(value, slider->enabled);
        slider->UpdateEnabled();
    }
    std::string path;
    // The cast gives null when the named layer holds something other than a button, and that null
    // is passed on to the slider. The two step buttons below are treated the same way, with their
    // default sounds set only if there is a button.
    if (const char* value = element->GetAttribute("toddler")) {
        ReadStringValue(value, path);
        slider->SetThumb(dynamic_cast<GUIButton*>(FindLayerWindow(path)));
    }
    if (const char* value = element->GetAttribute("increase_button")) {
        ReadStringValue(value, path);
        slider->increaseButton = dynamic_cast<GUIButton*>(FindLayerWindow(path));
        if (slider->increaseButton)
            slider->SetIncreaseButtonDefaultSounds();
    }
    if (const char* value = element->GetAttribute("decrease_button")) {
        ReadStringValue(value, path);
        slider->decreaseButton = dynamic_cast<GUIButton*>(FindLayerWindow(path));
        if (slider->decreaseButton)
            slider->SetDecreaseButtonDefaultSounds();
    }
    ReadUIntValue(element->GetAttribute("navigation_buttons_power"), slider->step);
    if (const char* value = element->GetAttribute("toddler_min_position")) {
        float pair[2] = {0.0f, 0.0f};
        ReadFloat2Value(value, pair);
        slider->trackStart = Vector2{pair[0], pair[1]};
    }
    if (const char* value = element->GetAttribute("toddler_max_position")) {
        float pair[2] = {0.0f, 0.0f};
        ReadFloat2Value(value, pair);
        slider->trackEnd = Vector2{pair[0], pair[1]};
    }
    ReadBoolValue(element->GetAttribute("inverted"), slider->inverted);
    // This has to be read before "tick", which is limited by the new count. At least two positions
    // are kept, and the current index is pulled into range: going from 10 to 5 positions turns
    // index 7 into 4, and a count of 1 gives 2 positions.
    if (const char* value = element->GetAttribute("tick_count")) {
        uint32_t count = slider->positionCount;
        ReadUIntValue(value, count);
        if (count != slider->positionCount) {
            slider->positionCount = std::max<uint32_t>(count, 2);
            slider->index = std::min(slider->index, slider->positionCount - 1);
        }
    }
    if (const char* value = element->GetAttribute("tick")) {
        uint32_t tick = 0;
        ReadUIntValue(value, tick);
        // A tick past the end selects the last position: with 5 positions, 9 becomes 4.
        slider->index = std::min(tick, slider->positionCount - 1);
    }
}

void SceneScrollAreaSubAnimation::Change(const XMLNodeA* element, float, float, float, bool)
{
    BeginChange();
    auto* area = dynamic_cast<VelkorEngine::GUIScrollArea*>(WindowOf(*this));
    if (!area) {
        notSetUp = true;
        return;
    }
    if (const char* value = element->GetAttribute("enabled")) {
        ReadBoolValue(value, area->enabled);
        area->UpdateEnabled();
    }
    if (const char* value = element->GetAttribute("position")) {
        float pair[2] = {0.0f, 0.0f};
        ReadFloat2Value(value, pair);
        area->SetPosition(Vector2{pair[0], pair[1]});
    }
    if (const char* value = element->GetAttribute("size")) {
        float pair[2] = {0.0f, 0.0f};
        ReadFloat2Value(value, pair);
        area->SetSize(Vector2{pair[0], pair[1]});
    }
    struct BarParts {
        GUIButton* up;
        GUIButton* down;
        GUIButton* thumb;
        GUIWindow* bar;
    };
    // The attribute names a parent path, and the parts are found below it by fixed names: "bar"
    // leads to "bar/up", "bar/down", "bar/toddler" and "bar/background". All four layers must
    // exist, as FindLayerWindow is fatal for a missing one. The initialisers must follow the field
    // order of BarParts.
    auto readBar = [&](const char* value) {
        std::string prefix;
        ReadStringValue(value, prefix);
        return BarParts{dynamic_cast<GUIButton*>(FindLayerWindow(prefix + "/up")),
                        dynamic_cast<GUIButton*>(FindLayerWindow(prefix + "/down")),
                        dynamic_cast<GUIButton*>(FindLayerWindow(prefix + "/toddler")),
                        FindLayerWindow(prefix + "/background")};
    };
    if (const char* value = element->GetAttribute("scroll_bar_v")) {
        const BarParts parts = readBar(value);
        // The setter takes thumb, down, up and bar, which is not the order of the struct. The
        // first three have the same type, so the compiler would not notice a swap.
        area->SetVerticalScrollBar(parts.thumb, parts.down, parts.up, parts.bar);
    }
    if (const char* value = element->GetAttribute("scroll_bar_h")) {
        const BarParts parts = readBar(value);
        area->SetHorizontalScrollBar(parts.thumb, parts.down, parts.up, parts.bar);
    }
    if (const char* value = element->GetAttribute("content_window")) {
        std::string path;
        ReadStringValue(value, path);
        area->contentWindow = FindLayerWindow(path);
        if (area->contentWindow)
            area->UpdateContent();
    }
    // An explicit size is applied after the content window has been set and updated, so it has the
    // last word when both attributes are given.
    if (const char* value = element->GetAttribute("content_size")) {
        float pair[2] = {0.0f, 0.0f};
        ReadFloat2Value(value, pair);
        area->SetContentSize(pair[0], pair[1]);
    }
}

// --- Text label and edit box -------------------------------------------------

SceneTextLabelSubAnimation::SceneTextLabelSubAnimation(const SceneAnimationContext& context, int32_t kind)
    : SceneSubAnimation(context, kind), texts(context.texts)
{
    // The switch is read once, from the layer's own element and not from the animation elements
    // passed to Change. It has to be a number: atoi turns a word such as "true" into 0, which
    // leaves the text out of the state.
    if (layer && layer->GetElement())
        if (const char* value = layer->GetElement()->GetAttribute("store_text_in_state"))
            storeTextInState = std::atoi(value) != 0;
}

void SceneTextLabelSubAnimation::Change(const XMLNodeA* element, float, float, float, bool instant)
{
    BeginChange();
    auto* label = dynamic_cast<VelkorEngine::GUITextLabel*>(WindowOf(*this));
    if (!label) {
        notSetUp = true;
        return;
    }
    ReadStringValue(element->GetAttribute("alignment_h"), alignmentH);
    ReadStringValue(element->GetAttribute("alignment_v"), alignmentV);
    // Both axes are combined before the comparison, so the label is laid out again only if the
    // resulting flags differ.
    const uint32_t alignment = AlignmentFlags(alignmentH, alignmentV);
    if (alignment != label->alignment) {
        label->InvalidateGroup();
        label->alignment = alignment;
        label->UpdateLayout();
    }
    ReadFloatValue(element->GetAttribute("angle"), angle);
    if (const char* value = element->GetAttribute("font")) {
        std::string font;
        ReadStringValue(value, font);
        label->InvalidateGroup();
        label->SetFont(font);
    }
    if (const char* value = element->GetAttribute("text_color")) {
        float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        ReadColorValue(value, color);
        label->SetColor(VelkorEngine::Color4{color[0], color[1], color[2], color[3]});
    }
    // A typing time restarts the effect from the first character. If the attribute is missing or
    // the change is instant, typingTime becomes 0, which makes Update skip the typing step
    // altogether.
    if (const char* value = element->GetAttribute("typing_time")) {
        typingElapsed = 0.0f;
        ReadFloatValue(value, typingTime);
        if (instant) {
            typingTime = 0.0f;
            playing = false;
        }
    } else {
        typingTime = 0.0f;
        playing = false;
    }
    if (const char* value = element->GetAttribute("multilined")) {
        bool multiline = label->multiline;
        ReadBoolValue(value, multiline);
        if (multiline != label->multiline) {
            label->InvalidateGroup();
            label->multiline = multiline;
            label->layoutPending = true;
        }
    }
    if (const char* value = element->GetAttribute("line_spacing")) {
        float spacing = label->lineSpacing;
        ReadFloatValue(value, spacing);
        label->SetLineSpacing(spacing);
    }
    if (const char* value = element->GetAttribute("intersymbol_factor")) {
        // The label's present factor is the starting value, or 1 if it has no default rule.
        float factor = label->defaultRule ? label->defaultRule->intersymbolFactor : 1.0f;
        ReadFloatValue(value, factor);
        label->SetIntersymbolFactor(factor);
    }
    // Does nothing if the setting stays the same. On a change the scale goes back to 1, so that a
    // factor from earlier fitting does not linger, and the layout is marked as due.
    auto setFitting = [label](bool fitting) {
        if (fitting != label->fitting) {
            label->fitting = fitting;
            label->fitScale = 1.0f;
            label->layoutPending = true;
        }
    };
    if (const char* value = element->GetAttribute("inscribable_in_bounds")) {
        bool fitting = label->fitting;
        ReadBoolValue(value, fitting);
        setFitting(fitting);
    }
    if (const char* value = element->GetAttribute("inscribable_in_bounds_group")) {
        std::string group;
        ReadStringValue(value, group);
        // A group implies fitting, so it overrides an "inscribable_in_bounds" that was just read
        // as false. An empty group name changes nothing.
        if (!group.empty()) {
            setFitting(true);
            label->SetInscribableGroup(group);
        }
    }
    if (const char* value = element->GetAttribute("font_size")) {
        ReadFloatValue(value, label->fontSize);
        label->layoutPending = true;
    }
    // The text comes last, after font, size, spacing and fitting have been set.
    if (const char* value = element->GetAttribute("text")) {
        std::string text;
        ReadStringValue(value, text);
        label->SetText(ResolveLabelText(text, texts, variables));
    }
}

void SceneTextLabelSubAnimation::Update(float clock)
{
    SceneSubAnimation::Update(clock);
    auto* label = dynamic_cast<VelkorEngine::GUITextLabel*>(WindowOf(*this));
    if (!label)
        return;
    // Angles within 0.0001 of zero count as unrotated. The matrix is built anew on each call
    // because it contains the absolute position of the parent, which may have moved.
    if (std::fabs(angle) > 0.0001f) {
        const Vector2 parent = label->parent ? VelkorEngine::GetWindowAbsolutePosition(label->parent) : Vector2{};
        const Vector2 place{label->position.x + parent.x, label->position.y + parent.y};
        const Vector2 centre{label->size.x / 2.0f, label->size.y / 2.0f};
        VelkorEngine::Matrix4 rotation;
        rotation[0] = std::cos(angle);
        rotation[1] = -std::sin(angle);
        rotation[4] = std::sin(angle);
        rotation[5] = std::cos(angle);
        using VelkorEngine::MakeTranslationMatrix;
        using VelkorEngine::MultiplyMatrix4;
        label->hasCustomMatrix = true;
        // Read from the last factor to the first: move the centre to the origin, rotate, move it
        // back, then go to the label's place. The centre thus stays fixed: a 100 by 40 label at
        // (10, 10) turns about (60, 30).
        label->customMatrix = MultiplyMatrix4(
            MultiplyMatrix4(MultiplyMatrix4(MakeTranslationMatrix(place.x, place.y, 0.0f),
                                            MakeTranslationMatrix(centre.x, centre.y, 0.0f)),
                            rotation),
            MakeTranslationMatrix(-centre.x, -centre.y, 0.0f));
    } else {
        // Clearing the flag makes a label whose angle has returned to zero drop its old matrix.
        label->hasCustomMatrix = false;
    }
    if (typingTime > 0.0f) {
        const float step = VelkorEngine::CurrentFrameTime();
        typingElapsed = std::clamp(typingElapsed + step, 0.0f, typingTime);
        // A pending parse is done first, since the counts below are taken from the character and
        // record lists.
        if (label->parsePending)
            label->ParseRules(0);
        // The smaller of the two sizes keeps the index inside the records.
        const std::size_t count = std::min(label->characters.size(), label->records.size());
        // The fraction is cut off: 0.5 of 2 seconds with 10 characters gives 2.5, so 2 are shown.
        // At the full time the quotient is exactly 1 and the whole text appears.
        const auto shown = static_cast<std::size_t>(typingElapsed / typingTime * static_cast<float>(count));
        // Hidden characters stay in the records with alpha 0, so the text keeps its layout while
        // it is being typed.
        for (std::size_t i = 0; i < count; ++i)
            label->records[i]->color.a = i < shown ? 1.0f : 0.0f;
        label->quadsPending = true;
        // Typing ends once all characters are shown; an empty text has 0 of 0 and ends on the
        // first call.
        playing = shown != count;
    }
}

void SceneEditBoxSubAnimation::Change(const XMLNodeA* element, float clock, float offset, float delay, bool instant)
{
    // The label part handles the shared attributes, including the typing time, before the window
    // is checked for being an edit box.
    SceneTextLabelSubAnimation::Change(element, clock, offset, delay, instant);
    auto* box = dynamic_cast<VelkorEngine::GUIEditBox*>(WindowOf(*this));
    if (!box) {
        notSetUp = true;
        return;
    }
    if (const char* value = element->GetAttribute("cursor")) {
        std::string caret;
        ReadStringValue(value, caret);
        const std::wstring wide = VelkorEngine::ToWide(caret);
        // The caret is a single character, so the rest of the string is ignored; an empty string
        // keeps the present caret.
        if (!wide.empty())
            box->SetCaretCharacter(wide[0]);
    }
    if (const char* value = element->GetAttribute("max_text_character_count")) {
        uint32_t count = 0;
        ReadUIntValue(value, count);
        // The stored limit is one above the attribute: 10 characters are kept as 11.
        box->maximumLength = static_cast<int32_t>(count + 1);
    }
    ReadFloatValue(element->GetAttribute("max_text_length"), box->maximumTextWidth);
    if (const char* value = element->GetAttribute("max_visible_text_length")) {
        float width = box->visibleWidth;
        ReadFloatValue(value, width);
        box->SetMaxVisibleTextLength(width);
    }
    // The label part has already set this text; it is set again now that the limits above are in
    // place.
    if (const char* value = element->GetAttribute("text"))
        box->SetText(ResolveLabelText(value, texts, variables));
}

} // namespace SceneTools
