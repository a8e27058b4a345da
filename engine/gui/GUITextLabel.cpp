/*
 * Turns a string with inline rule tags into textured quads, with alignment, wrapping and optional
 * shrinking to the label's size. Setters raise pending flags, and the work runs later in a fixed
 * order: parse the text into characters, allot them to one model per font frame, fit the group,
 * lay out the lines, write the quads. A step raises the flags of the steps that depend on it, so a
 * new colour costs just the quads while new text runs the chain again. Refresh drives this for
 * drawing, and GetBounds runs it as far as the layout. The characters and records arrays run in
 * parallel, and the records hold the scale, colour and position used for drawing.
 */
#include "engine/gui/GUITextLabel.h"

#include "engine/clipping/ClipRegion.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIFont.h"
#include "engine/gui/GUITextLabelGroupManager.h"
#include "engine/models/Model.h"
#include "engine/models/ModelManager.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderResources.h"
#include "engine/shaders/Shader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace VelkorEngine {

namespace {

// Starting extents for the min and max searches: real coordinates are expected to lie between
// them. A line whose minimum still equals kFarMinimum has had no character measured.
constexpr float kFarMinimum = 100000.0f;
constexpr float kFarMaximum = -100000.0f;
constexpr float kSettingEpsilon = 0.0001f;
constexpr wchar_t kLineFeed = L'\n';
constexpr uint16_t kNoBreakSpace = 0xA0;
constexpr uint16_t kSpace = 32;

// Decides whether a missing glyph is worth logging: control codes, blanks and the range 0x80 to
// 0xA0 may lack one silently.
bool IsPrintableNonBlank(uint16_t code)
{
    if (code <= 0x20 || code == 0x7F || (code >= 0x80 && code <= 0xA0))
        return false;
    return !IsSpaceCharW(wchar_t(code));
}

std::wstring FormatCode(uint16_t code)
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "0x%x", unsigned(code));
    return ToWide(buffer);
}

// The text between "<name>(" found at or after `from` and the next ")", when
// the setting begins before `limit`.
bool FindSetting(const std::wstring& text, const wchar_t* name, std::size_t from, std::size_t limit,
                 std::wstring& value)
{
    // The bracket is part of the key, so a setting name without one is not matched. The search
    // runs on past the tag, and the test against the limit rejects a setting that belongs to a
    // later tag.
    const std::wstring key = std::wstring(name) + L"(";
    const std::size_t found = text.find(key, from);
    if (found == std::wstring::npos || found >= limit)
        return false;
    const std::size_t begin = found + key.size();
    std::size_t end = text.find(L')', begin);
    // An unclosed setting takes the rest of the text as its value.
    if (end == std::wstring::npos)
        end = text.size();
    value = text.substr(begin, end - begin);
    return true;
}

// The right edge of the last drawn character of a wrapped line that ends
// after character `last` and began at `first`. The blanks the line breaks at
// stay at its end but are not measured (a blank's quad is as wide as the
// font's space factor makes it, far wider than the gap it leaves), so that
// each line is aligned on the width of what it shows. A line of blanks alone
// keeps `fallback`.
float LastShownEdge(const std::vector<TextCharacter*>& characters, std::size_t last, std::size_t first,
                    float fallback)
{
    // Counts down from last to first inclusive without wrapping the unsigned index: with first 3
    // and last 5 it visits 5, 4, 3, and it also ends correctly when first is 0.
    for (std::size_t k = last + 1; k-- > first;) {
        const TextCharacter& character = *characters[k];
        if (character.glyph != nullptr)
            return character.x + character.width;
    }
    return fallback;
}

// Stands in the default camera for a null one; the result is still null when there is no camera
// manager.
Camera* DrawCamera(Camera* camera)
{
    if (camera == nullptr && CameraManager::instance != nullptr)
        return CameraManager::instance->GetDefaultCamera();
    return camera;
}

} // namespace

GUITextLabel::GUITextLabel(Camera* labelCamera, Vector2 labelPosition, Vector2 labelSize, const Model* sourceModel,
                           const ShaderDescriptor* descriptor, GUIWindow* parentWindow, GUIFontManager* fonts,
                           GUITextLabelGroupManager* groups)
    : GUIWindow(labelCamera, parentWindow, labelPosition, labelSize, sourceModel, descriptor),
      fontManager(fonts),
      labelGroupManager(groups)
{
    // The label owns this rule for its whole life. It styles text outside tags, is the starting
    // point for each tag's rule, and is what a null rule argument means in the setters.
    defaultRule = new TextRule;
    fitScale = 1.0f;
    lineSpacing = 1.2f;
    lineCount = 1;
    labelAppliedAlpha = effectiveAlpha;
    // The window part took the parent's region before this part existed.
    characterClipRegion = clipRegion;
}

// Builds a label for measuring: it takes the settings and pending flags of the source, but not its
// text or group name, and has no camera, parent or model. ParseRules makes no records for it, so
// the layout falls back to the scale of each character's rule.
GUITextLabel::GUITextLabel(MeasureOnly, const GUITextLabel& source)
    : GUIWindow(nullptr, nullptr, source.position, source.size, nullptr, nullptr),
      fontManager(source.fontManager),
      labelGroupManager(source.labelGroupManager)
{
    measureOnly = true;
    alignment = source.alignment;
    fitScale = source.fitScale;
    fontSize = source.fontSize;
    lineSpacing = source.lineSpacing;
    multiline = source.multiline;
    fitting = source.fitting;
    parsePending = source.parsePending;
    charactersPending = source.charactersPending;
    layoutPending = source.layoutPending;
    quadsPending = source.quadsPending;
    characterClipRegion = source.characterClipRegion;
    defaultRule = new TextRule;
    defaultRule->font = source.defaultRule->font;
    defaultRule->scale = source.defaultRule->scale;
    defaultRule->intersymbolFactor = source.defaultRule->intersymbolFactor;
    // The colour comes from the font, not from the source's default rule, so one set there with
    // SetColor is not carried over. Layout does not read colours, so the measurements are
    // unaffected.
    if (defaultRule->font != nullptr) {
        const float* c = defaultRule->font->color;
        defaultRule->color = Color4{c[0], c[1], c[2], c[3]};
    }
    labelAppliedAlpha = effectiveAlpha;
}

GUITextLabel::~GUITextLabel()
{
    // The group manager hands out plain label pointers that InvalidateGroup and FitGroup follow,
    // so the label has to leave its group before it is gone.
    if (labelGroupManager != nullptr && !groupName.empty())
        labelGroupManager->RemoveLabel(this);
    ClearCharacters();
    delete defaultRule;
    defaultRule = nullptr;
}

// Deletes a model once the model manager's RemoveModel has returned true for it. The characters
// point into these models too, so their pointers are reset and UpdateQuads skips them until
// UpdateCharacters allots new ones.
void GUITextLabel::DeleteCharacterModels()
{
    for (Model* characterModel : characterModels) {
        if (ModelManager::instance != nullptr && ModelManager::instance->RemoveModel(characterModel))
            delete characterModel;
    }
    characterModels.clear();
    for (TextCharacter* character : characters)
        character->model = nullptr;
}

// Frees what a parse has built. Pointers to span rules, such as those returned by FindRule, are
// dead after this; the default rule survives.
void GUITextLabel::ClearCharacters()
{
    DeleteCharacterModels();
    for (TextRule* rule : spanRules)
        delete rule;
    spanRules.clear();
    for (TextCharacter* character : characters)
        delete character;
    characters.clear();
    for (TextCharacterRecord* record : records)
        delete record;
    records.clear();
}

void GUITextLabel::SetSize(Vector2 newSize)
{
    // Wrapping, alignment and fitting measure against the size, so a real change needs a new
    // layout, and a grouped label may now need another shared scale.
    if (PointsDiffer2D(newSize, size)) {
        layoutPending = true;
        InvalidateGroup();
    }
    size = newSize;
}

void GUITextLabel::SetCamera(Camera* newCamera)
{
    GUIWindow::SetCamera(newCamera);
    for (Model* characterModel : characterModels)
        characterModel->SetCamera(DrawCamera(newCamera));
}

// Character models receive their region in UpdateCharacters, which a parse requests. Asking for
// the bounds runs those steps at once, so the models are rebuilt with the new region here instead
// of at the next Refresh; the quads still wait.
void GUITextLabel::SetClipRegion(ClipRegion* region)
{
    GUIWindow::SetClipRegion(region);
    characterClipRegion = region;
    parsePending = true;
    GetBounds();
}

void GUITextLabel::UpdateVisible()
{
    GUIWindow::UpdateVisible();
    // The character models are separate from the window's own model, so they need the flag set on
    // them as well.
    for (Model* characterModel : characterModels) {
        if (effectiveVisible)
            characterModel->SetFlags(ModelShown);
        else
            characterModel->ClearFlags(ModelShown);
    }
}

// Normalises the text before comparing it, so setting the same string twice costs no second parse.
void GUITextLabel::SetText(const std::wstring& newText)
{
    std::wstring prepared = newText;
    // A final line feed gets a space after it so that the last, empty line has something to
    // measure: "a\n" becomes "a\n ".
    if (!prepared.empty() && prepared.back() == kLineFeed)
        prepared.push_back(L' ');
    // Carriage returns must go before the double line feeds are sought: "a\r\n\r\nb" first becomes
    // "a\n\nb" and then "a\n \nb".
    prepared.erase(std::remove(prepared.begin(), prepared.end(), L'\r'), prepared.end());
    // Empty lines get a space so that they take a line's height.
    ReplaceAllW(prepared, L"\n\n", L"\n \n");
    if (prepared == text)
        return;
    text = std::move(prepared);
    InvalidateGroup();
    parsePending = true;
}

// Besides the font itself, this resets the rule's intersymbol factor and, when the font is found,
// its colour, so SetColor has to come after SetFont. The line spacing belongs to the whole label,
// even when a span rule is passed. An unknown name leaves a null font, a factor of 1 and a spacing
// of 1.2.
void GUITextLabel::SetFont(const std::string& name, TextRule* rule)
{
    if (rule == nullptr)
        rule = defaultRule;
    GUIFont* font = fontManager != nullptr ? fontManager->GetFont(name) : nullptr;
    rule->font = font;
    rule->intersymbolFactor = font != nullptr ? font->shiftRatio : 1.0f;
    if (font != nullptr)
        rule->color = Color4{font->color[0], font->color[1], font->color[2], font->color[3]};
    lineSpacing = font != nullptr ? font->lineSpacing : 1.2f;
    parsePending = true;
}

void GUITextLabel::SetColor(const Color4& color, TextRule* rule)
{
    if (rule == nullptr)
        rule = defaultRule;
    if (!ColorsDiffer(color, rule->color))
        return;
    rule->color = color;
    // Drawing takes colours from the records, so the new colour is copied to the characters of
    // this rule, replacing any set singly with SetCharacterColor. Positions do not change, so the
    // quads alone are rewritten.
    for (std::size_t i = 0; i < characters.size() && i < records.size(); ++i)
        if (characters[i]->rule == rule)
            records[i]->color = color;
    quadsPending = true;
}

// A null rule means the default one. The negated comparison also turns away a NaN scale, for which
// the test is false.
void GUITextLabel::SetScale(TextRule* rule, float newScale)
{
    if (rule == nullptr)
        rule = defaultRule;
    if (!(std::fabs(newScale - rule->scale) > kSettingEpsilon))
        return;
    if (parsePending) {
        // A span rule does not outlive a parse; only the default rule does.
        const bool isDefault = rule == defaultRule;
        // The parse frees the span rules, so whether the rule is the default one has to be settled
        // beforehand; afterwards a span pointer must not be touched.
        ParseRules(0);
        if (!isDefault)
            return;
    }
    InvalidateGroup();
    rule->scale = newScale;
    // LayoutLines prefers the scale in the record to that in the rule, so changing the rule alone
    // would not affect characters already parsed.
    for (std::size_t i = 0; i < characters.size() && i < records.size(); ++i)
        if (characters[i]->rule == rule)
            records[i]->scale = newScale;
    layoutPending = true;
}

// Changes the default rule. Span rules copied the factor when they were parsed and keep their copy
// until the next parse.
void GUITextLabel::SetIntersymbolFactor(float factor)
{
    if (!(std::fabs(factor - defaultRule->intersymbolFactor) > kSettingEpsilon))
        return;
    defaultRule->intersymbolFactor = factor;
    InvalidateGroup();
    layoutPending = true;
}

void GUITextLabel::SetLineSpacing(float spacing)
{
    if (!(std::fabs(spacing - lineSpacing) > kSettingEpsilon))
        return;
    lineSpacing = spacing;
    InvalidateGroup();
    layoutPending = true;
}

// Joins the named group, or leaves the current one when the name is empty. The label is removed
// from its old group while groupName still holds the old name, and after joining, the members are
// flagged because the newcomer may force a smaller common scale.
void GUITextLabel::SetInscribableGroup(const std::string& name)
{
    if (labelGroupManager == nullptr)
        return;
    if (!name.empty()) {
        if (!groupName.empty())
            labelGroupManager->RemoveLabel(this);
        groupName = name;
        labelGroupManager->AddLabel(this, name);
        InvalidateGroup();
    } else {
        labelGroupManager->RemoveLabel(this);
        groupName.clear();
    }
    if (!text.empty())
        parsePending = true;
}

// The index counts parsed characters, not positions in the text, as tags produce none: in "ab{rule
// id(x)}{cd}ef" index 2 is the c. A pending parse runs first because it would replace the records;
// for the same reason the colour lasts until the next parse. An index past the end changes no
// colour.
void GUITextLabel::SetCharacterColor(std::size_t index, const Color4& color)
{
    if (parsePending)
        ParseRules(0);
    if (index < records.size())
        records[index]->color = color;
    quadsPending = true;
}

// Brings the layout up to date before answering, so a call may parse, rebuild models and fit the
// group. The box is relative to the label.
const BoundingBox& GUITextLabel::GetBounds()
{
    RunPendingSteps(false);
    return textBounds;
}

// Flags the whole group, since the smallest fitting scale of its members applies to each of them.
// The first member to reach FitGroup does the work and clears the flags of the others.
void GUITextLabel::InvalidateGroup()
{
    if (labelGroupManager == nullptr || groupName.empty())
        return;
    for (GUITextLabel* label : labelGroupManager->GetGroup(groupName))
        label->groupFitPending = true;
}

// Returns the first span rule with this id, or null. It does not run a pending parse, so it sees
// the rules of the last one, and the next parse invalidates the pointer.
TextRule* GUITextLabel::FindRule(const std::string& ruleId) const
{
    for (TextRule* rule : spanRules)
        if (rule->id == ruleId)
            return rule;
    return nullptr;
}

// The order matters: parsing raises the character and layout flags, fitting the group raises the
// layout flag, and both the character step and the layout raise the quad flag. Run in this
// sequence, one pass settles them.
void GUITextLabel::RunPendingSteps(bool withQuads)
{
    if (parsePending)
        ParseRules(0);
    if (charactersPending)
        UpdateCharacters();
    if (groupFitPending)
        FitGroup();
    if (layoutPending)
        UpdateLayout();
    if (withQuads && quadsPending)
        UpdateQuads();
}

// Splits the text into characters that each carry a rule. A styled span is a tag followed by its
// text in braces: "ab{rule scale(2)}{cd}ef" gives a and b the default rule, c and d a rule of
// scale 2, and e and f the default rule again. Text before `from` is left out.
void GUITextLabel::ParseRules(std::size_t from)
{
    parsePending = false;
    ClearCharacters();
    characters.reserve(text.size());
    if (!measureOnly)
        records.reserve(text.size());

    // Keeps the two arrays in step: an ordinary label gets a record for each character, a
    // measuring one gets none. The record starts as a copy of the rule's scale and colour.
    auto addSegment = [this](std::size_t begin, std::size_t end, TextRule* rule) {
        for (std::size_t i = begin; i < end && i < text.size(); ++i) {
            auto* character = new TextCharacter;
            character->code = uint16_t(text[i]);
            character->rule = rule;
            character->glyph = rule->font != nullptr ? rule->font->FindGlyph(character->code) : nullptr;
            characters.push_back(character);
            if (!measureOnly) {
                auto* record = new TextCharacterRecord;
                record->scale = rule->scale;
                record->color = rule->color;
                records.push_back(record);
            }
        }
    };

    const std::size_t length = text.size();
    std::size_t p = from;
    while (p < length) {
        const std::size_t h = text.find(L"{rule", p);
        if (h == std::wstring::npos) {
            addSegment(p, length, defaultRule);
            break;
        }
        if (h > p)
            addSegment(p, h, defaultRule);
        // Here e is the brace that closes the tag and f the one that closes the span's text. If
        // either is missing, the last character stands in for it, so f is never before the tag's
        // start and the next search moves forward.
        std::size_t e = text.find(L'}', h);
        if (e == std::wstring::npos)
            e = length - 1;
        std::size_t f = text.find(L'}', e + 1);
        if (f == std::wstring::npos)
            f = length - 1;

        // A tag's rule starts as a copy of the default one, so settings it does not name keep the
        // default values of this moment.
        auto* rule = new TextRule;
        rule->font = defaultRule->font;
        rule->scale = defaultRule->scale;
        rule->intersymbolFactor = defaultRule->intersymbolFactor;
        rule->color = defaultRule->color;
        spanRules.push_back(rule);

        std::wstring value;
        if (FindSetting(text, L"font", h, e, value))
            rule->font = fontManager != nullptr ? fontManager->GetFont(ToNarrow(value)) : nullptr;
        if (FindSetting(text, L"scale", h, e, value))
            rule->scale = float(AtoF(ToNarrow(value)));
        if (FindSetting(text, L"color", h, e, value)) {
            // Components that ParseFloatsW does not write stay 0, alpha included.
            float rgba[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            ParseFloatsW(value, rgba, 4);
            rule->color = Color4{rgba[0], rgba[1], rgba[2], rgba[3]};
        }
        if (FindSetting(text, L"id", h, e, value))
            rule->id = ToNarrow(value);

        // The span's text starts two past the closing brace of the tag, beyond its own opening
        // brace. An empty span "{}" gives e + 2 equal to f and adds nothing.
        if (e + 2 < f)
            addSegment(e + 2, f, rule);
        p = f + 1;
    }
    if (!measureOnly)
        charactersPending = true;
    layoutPending = true;
}

// Builds one model for each font frame in use. It counts the glyphs per frame, creates a frame's
// model when its first glyph turns up, and gives each glyph a slot of four vertices in it. If a
// and c lie on frame 0 and b on frame 1, "abca" yields a model of 12 vertices with slots 0, 1 and
// 2, and one of 4 vertices.
void GUITextLabel::UpdateCharacters()
{
    charactersPending = false;
    DeleteCharacterModels();

    std::vector<GUIFont*> fonts;
    auto noteFont = [&fonts](GUIFont* font) {
        if (font != nullptr && std::find(fonts.begin(), fonts.end(), font) == fonts.end())
            fonts.push_back(font);
    };
    noteFont(defaultRule->font);
    for (TextRule* rule : spanRules)
        noteFont(rule->font);
    // These arrays live in the fonts, not in the label, so values left by another run must be
    // cleared before counting. The loop relies on the font list covering each rule that a
    // character can point to.
    for (GUIFont* font : fonts) {
        std::fill(font->frameCounts.begin(), font->frameCounts.end(), 0u);
        std::fill(font->frameNextIndices.begin(), font->frameNextIndices.end(), 0u);
        std::fill(font->frameModels.begin(), font->frameModels.end(), nullptr);
    }

    // A glyph whose frame the font texture does not have draws nothing.
    auto frameOf = [](const TextCharacter* character) -> int64_t {
        GUIFont* font = character->rule->font;
        if (font == nullptr || character->glyph == nullptr)
            return -1;
        const int32_t frame = character->glyph->frameIndex;
        return frame >= 0 && uint32_t(frame) < font->GetFrameCount() ? frame : -1;
    };

    for (const TextCharacter* character : characters)
        if (int64_t frame = frameOf(character); frame >= 0)
            ++character->rule->font->frameCounts[std::size_t(frame)];

    ModelManager* models = ModelManager::instance;
    for (TextCharacter* character : characters) {
        character->model = nullptr;
        character->slot = 0;
        // A character without a glyph draws nothing. It is logged when it ought to be visible,
        // while blanks pass silently.
        if (character->glyph == nullptr) {
            if (IsPrintableNonBlank(character->code))
                LogErrorW(L"GUITextLabel::UpdateCharacters: unknown character '" +
                          std::wstring(1, wchar_t(character->code)) + L"' (code: " + FormatCode(character->code) +
                          L")");
            continue;
        }
        const int64_t frame = frameOf(character);
        if (frame < 0 || models == nullptr)
            continue;
        GUIFont* font = character->rule->font;
        const std::size_t f = std::size_t(frame);
        const uint32_t slot = font->frameNextIndices[f]++;
        // Slot 0 marks the first glyph on this frame. The counts are already complete, so the
        // model can be created at its final size.
        if (slot == 0) {
            const uint32_t count = font->frameCounts[f];
            Model* created = models->CreateModel(kTextModelFlags, 4 * count, 6 * count, &font->descriptor,
                                                 font->camera);
            if (IndexBuffer* indices = created->GetIndexBuffer(); indices != nullptr) {
                std::vector<uint32_t> list(std::size_t(6) * count);
                for (uint32_t k = 0; k < count; ++k) {
                    const uint32_t base = 4 * k;
                    // Two triangles sharing the edge between corners 1 and 2; the second quad uses
                    // 4, 5, 6, 6, 5, 7. UpdateQuads has to write its corners in the matching
                    // order.
                    const uint32_t quad[6] = {base, base + 1, base + 2, base + 2, base + 1, base + 3};
                    std::copy(quad, quad + 6, list.begin() + std::ptrdiff_t(6) * k);
                }
                indices->Lock(0, 6 * count);
                indices->SetIndices(6 * count, list.data());
                indices->Unlock();
            }
            ShowStateFrame(created->GetShader(), int32_t(frame));
            font->frameModels[f] = created;
        }
        character->model = font->frameModels[f];
        character->slot = uint16_t(slot);
    }

    // The font arrays were cleared above, so the models collected here are the ones made in this
    // run. The label keeps its own list because the fonts' arrays may be reused afterwards.
    for (GUIFont* font : fonts)
        for (Model* frameModel : font->frameModels)
            if (frameModel != nullptr)
                characterModels.push_back(frameModel);
    for (Model* characterModel : characterModels) {
        characterModel->SetClipRegion(characterClipRegion);
        if (effectiveVisible)
            characterModel->SetFlags(ModelShown);
        else
            characterModel->ClearFlags(ModelShown);
    }
    quadsPending = true;
}

// Lays out the lines from a starting height of 0 and then moves the block vertically as a whole. Y
// grows upwards, so the first line has the largest y.
void GUITextLabel::UpdateLayout()
{
    if (parsePending)
        ParseRules(0);
    layoutPending = false;
    textBounds = BoundingBox();
    lineCount = 0;
    layoutMin = Vector2{kFarMinimum, kFarMinimum};
    layoutMax = Vector2{kFarMaximum, kFarMaximum};
    if (fitting)
        LayoutFitting();
    else
        LayoutLines();

    // With a height of 100 and a block from -50 to 10, centring gives dy = (100 - 60) * 0.5 + 50 =
    // 70, so the block ends up between 20 and 80.
    const float height = layoutMax.y - layoutMin.y;
    float dy;
    if ((alignment & AlignTop) != 0)
        dy = size.y - layoutMax.y;
    else if ((alignment & AlignCentreVertical) != 0)
        dy = (size.y - height) * 0.5f - layoutMin.y;
    else
        dy = -layoutMin.y;
    if (std::fabs(dy) > kSettingEpsilon && !characters.empty()) {
        for (TextCharacter* character : characters)
            character->y += dy;
        layoutMin.y += dy;
        layoutMax.y += dy;
    }
    // UpdateQuads reads positions from the records first, so the finished layout is copied there.
    // A measuring label has no records, and its positions stay in the characters.
    if (records.size() == characters.size()) {
        for (std::size_t i = 0; i < characters.size(); ++i) {
            records[i]->x = characters[i]->x;
            records[i]->y = characters[i]->y;
        }
    }
    if (!characters.empty()) {
        textBounds = BoundingBox(Vector3{layoutMin.x, layoutMin.y, 0.0f}, Vector3{layoutMax.x, layoutMax.y, 0.0f});
        textBounds.Update(false);
    }
    quadsPending = true;
    lineCount = std::max(lineCount, 1);
}

// Moves a pen along the characters, sets their position and size, and ends a line at a line feed,
// at a wrap or at the end of the text. It widens layoutMin and layoutMax and adds to lineCount
// without resetting them, so the caller must do that first.
void GUITextLabel::LayoutLines()
{
    const std::size_t n = characters.size();
    float penX = 0.0f;
    float penY = 0.0f;
    Vector2 lineMin{kFarMinimum, kFarMinimum};
    Vector2 lineMax{kFarMaximum, kFarMaximum};
    // Index of the last character the current line may end with, or -1 while there is no such
    // place.
    int64_t breakAt = -1;
    std::size_t lineFirst = 0;

    // Closes the line at lastIndex: shifts its characters for the alignment, lowers the pen and
    // merges the line into the layout extents. Centring a width of 120 in 200 shifts by 40; a
    // height of 20 at a spacing of 1.2 lowers the pen by 24.
    auto endLine = [&](std::size_t lastIndex) {
        const bool empty = lineMin.x == kFarMinimum;
        const float width = empty ? 0.0f : lineMax.x - lineMin.x;
        const float height = empty ? 0.0f : lineMax.y - lineMin.y;
        float dx = 0.0f;
        if ((alignment & AlignRight) != 0)
            dx = size.x - width;
        else if ((alignment & AlignCentreHorizontal) != 0)
            dx = (size.x - width) * 0.5f;
        if (std::fabs(dx) > kSettingEpsilon)
            for (std::size_t k = lineFirst; k <= lastIndex && k < n; ++k)
                if (characters[k]->rule->font != nullptr)
                    characters[k]->x += dx;
        penY -= height * lineSpacing;
        layoutMin.x = std::min(layoutMin.x, lineMin.x + dx);
        layoutMin.y = std::min(layoutMin.y, lineMin.y);
        layoutMax.x = std::max(layoutMax.x, lineMax.x + dx);
        layoutMax.y = std::max(layoutMax.y, lineMax.y);
        ++lineCount;
        penX = 0.0f;
        breakAt = -1;
        lineMin = Vector2{kFarMinimum, kFarMinimum};
        lineMax = Vector2{kFarMaximum, kFarMaximum};
        lineFirst = lastIndex + 1;
    };

    std::size_t i = 0;
    while (i < n) {
        TextCharacter& character = *characters[i];
        const TextRule& rule = *character.rule;
        GUIFont* font = rule.font;
        float s = fitScale * (i < records.size() ? records[i]->scale : rule.scale);
        // An explicit fontSize replaces the font's own size, while the other scales still apply:
        // 16 with a font of size 32 halves s, and h comes out as 16.
        if (fontSize > 0.0f && font != nullptr && font->size > 0.0f)
            s = (fontSize / font->size) * s;
        // Characters without a font take no room, but if the last one is such a character the line
        // still has to be closed.
        if (font == nullptr) {
            ++i;
            if (i == n)
                endLine(n - 1);
            continue;
        }
        const uint16_t code = character.code;
        const GUIGlyph* glyph = character.glyph;
        float w;
        if (glyph != nullptr) {
            w = glyph->aspect;
        } else {
            // A character without a glyph counts as a blank, and the line may break after it
            // unless it is a no-break space.
            w = font->space;
            if (code != kNoBreakSpace)
                breakAt = int64_t(i);
        }
        // Once noBreakLetters is set, the line may also break before a glyph that is not in that
        // set, hence the index of the previous character.
        if (glyph != nullptr && i != 0 && !noBreakLetters.empty() &&
            noBreakLetters.find(wchar_t(code)) == std::wstring::npos)
            breakAt = int64_t(i) - 1;

        const float h = s * font->size;
        const float width = h * w;
        float x = penX;
        float y = penY;
        const bool modern = font->version >= 300;
        if (modern) {
            // The kerning moves the pen after x has been taken from it, so it shifts the next
            // character and not this one.
            if (i + 1 < n)
                penX += s * float(font->GetKerning(code, characters[i + 1]->code));
            x += glyph != nullptr ? glyph->xOffset * s : 0.0f;
        }
        // Centres the character on the pen's height, so characters of different scales on one line
        // share a middle line.
        y -= h * 0.5f;
        character.x = x;
        character.y = y;
        character.width = width;
        character.height = h;
        lineMin.x = std::min(lineMin.x, x);
        lineMin.y = std::min(lineMin.y, y);
        lineMax.y = std::max(lineMax.y, y + h);

        float a;
        if (modern) {
            if (code == kSpace) {
                a = font->space * s;
                penX += a;
            } else {
                penX += float(font->GetGlyphAdvance(code)) * font->shiftRatio * rule.intersymbolFactor * s;
                a = 0.0f;
            }
        } else {
            // Older fonts advance by the quad's width times the factor, and the common step below
            // adds s: with s 1, a width of 10 and a factor of 1 the pen moves by 11.
            a = rule.intersymbolFactor * width;
        }
        // The right edge before this character is kept because a line feed must not widen its own
        // line.
        const float shownMax = lineMax.x;
        lineMax.x = std::max(lineMax.x, modern && code == kSpace ? x + a : x + width);
        penX += s + a;

        if (code == uint16_t(kLineFeed)) {
            // The line feed draws nothing: like a wrapped line, the line is
            // measured to its last drawn character, a line of blanks to its
            // blanks, and a line feed alone has no width.
            lineMax.x = LastShownEdge(characters, i, lineFirst, shownMax == kFarMaximum ? x : shownMax);
            endLine(i);
            ++i;
            continue;
        }
        // A blank that itself crosses the edge is the current break place and does not wrap; the
        // next character does. In "ab cd" with an overflow at the c, the line ends at index 2 and
        // the layout resumes at 3 with the pen back at 0.
        if (multiline && lineMax.x - lineMin.x > size.x && i > 1 && int64_t(i) != breakAt) {
            // A hard break ignores the blanks and splits right before the character that
            // overflowed.
            if (hardLineBreak)
                breakAt = int64_t(i) - 1;
            // A break before the line's first character would lay the same
            // line out again without end: the character stays on its line.
            if (breakAt != 0 && breakAt != -1 && breakAt >= int64_t(lineFirst)) {
                // The extent already includes characters beyond the break, so it is cut back to
                // the last one shown on this line.
                lineMax.x = std::min(lineMax.x, LastShownEdge(characters, std::size_t(breakAt), lineFirst, lineMax.x));
                const std::size_t next = std::size_t(breakAt) + 1;
                endLine(std::size_t(breakAt));
                i = next;
                continue;
            }
        }
        ++i;
        if (i == n)
            endLine(n - 1);
    }
}

// The height must fit in either mode. A multiline label is not tested for width, as wrapping deals
// with it.
bool GUITextLabel::Fits() const
{
    const bool heightFits = layoutMax.y - layoutMin.y <= size.y;
    return heightFits && (multiline || layoutMax.x - layoutMin.x <= size.x);
}

// Finds the largest whole percentage at which the text fits. Full size is tried first; otherwise a
// binary search runs from a floor up to 99, laying the text out anew at each trial, and leaves the
// result in fitScale.
void GUITextLabel::LayoutFitting()
{
    auto layoutAt = [this](float scale) {
        fitScale = scale;
        layoutMin = Vector2{kFarMinimum, kFarMinimum};
        layoutMax = Vector2{kFarMaximum, kFarMaximum};
        lineCount = 0;
        LayoutLines();
    };
    layoutAt(1.0f);
    if (Fits())
        return;

    float smallest = kFarMinimum;
    auto consider = [&smallest](const TextRule* rule) {
        if (rule->font != nullptr)
            smallest = std::min(smallest, rule->font->size * rule->scale);
    };
    consider(defaultRule);
    for (const TextRule* rule : spanRules)
        consider(rule);
    // The floor is the percentage at which the smallest font size in use comes to 8: size 32 gives
    // 25. For size 8 the result would be 100, so it is capped at 98, which keeps the search range
    // from being empty.
    double floorPercent = 8.0 / double(smallest) * 100.0;
    if (!(floorPercent >= 0.0) || floorPercent > 98.0)
        floorPercent = std::isnan(floorPercent) || floorPercent > 0.0 ? 98.0 : 0.0;
    int lo = int(floorPercent);
    int hi = 99;
    // Starting at the floor means that this scale is used when no trial fits.
    int best = lo;
    int lastMid = -1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        layoutAt(float(mid) / 100.0f);
        lastMid = mid;
        if (Fits()) {
            best = std::max(best, mid);
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    // Positions and extents are those of the last trial, which may have been one that did not fit,
    // so the best scale is laid out again.
    if (lastMid != best)
        layoutAt(float(best) / 100.0f);
}

// Gives the labels of a group one scale. The first pass fits each label on its own and takes the
// smallest result; the second sets it for the whole group. Labels that would fit at 0.8, 0.55 and
// 1 end up at 0.55.
void GUITextLabel::FitGroup()
{
    groupFitPending = false;
    if (labelGroupManager == nullptr || groupName.empty())
        return;
    const std::vector<GUITextLabel*> group = labelGroupManager->GetGroup(groupName);
    float smallest = std::numeric_limits<float>::max();
    for (GUITextLabel* label : group) {
        // Members may not have been refreshed yet, so their text has to be parsed before it can be
        // measured.
        if (label->parsePending)
            label->ParseRules(0);
        if (label->charactersPending)
            label->UpdateCharacters();
        if (!label->fitting) {
            label->fitting = true;
            label->fitScale = 1.0f;
            label->layoutPending = true;
        }
        label->layoutMin = Vector2{kFarMinimum, kFarMinimum};
        label->layoutMax = Vector2{kFarMaximum, kFarMaximum};
        label->lineCount = 0;
        label->LayoutFitting();
        smallest = std::min(smallest, label->fitScale);
    }
    for (GUITextLabel* label : group) {
        // Fitting is switched off again so that UpdateLayout takes the LayoutLines path and keeps
        // the common scale; otherwise each label would go back to its own. The layout flag makes
        // members drop the positions left by the measuring pass.
        if (label->fitting) {
            label->fitting = false;
            label->fitScale = 1.0f;
            label->layoutPending = true;
        }
        if (std::fabs(label->fitScale - smallest) > kSettingEpsilon) {
            label->fitScale = smallest;
            label->layoutPending = true;
        }
        label->groupFitPending = false;
    }
}

// Writes four vertices per drawn character into the slot that UpdateCharacters gave it. The
// affected buffers are locked once around the whole loop, since the characters of one model may be
// scattered through the text.
void GUITextLabel::UpdateQuads()
{
    if (parsePending)
        ParseRules(0);
    if (charactersPending)
        UpdateCharacters();
    quadsPending = false;
    labelAppliedAlpha = effectiveAlpha;

    for (Model* characterModel : characterModels)
        if (VertexBuffer* vertices = characterModel->GetSourceVertexBuffer())
            vertices->Lock(0, vertices->vertexCount);
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const TextCharacter& character = *characters[i];
        if (character.model == nullptr || character.glyph == nullptr)
            continue;
        VertexBuffer* vertices = character.model->GetSourceVertexBuffer();
        // Slot 2 uses vertices 8 to 11; a slot that would run past the buffer is skipped.
        if (vertices == nullptr || std::size_t(character.slot) * 4 + 4 > vertices->vertexCount)
            continue;
        const TextCharacterRecord* record = i < records.size() ? records[i] : nullptr;
        const float x = record != nullptr ? record->x : character.x;
        const float y = record != nullptr ? record->y : character.y;
        const Color4 color = record != nullptr ? record->color : character.rule->color;
        const GUIGlyph& glyph = *character.glyph;
        // The label's alpha is baked into the vertex colours, which is why Refresh rewrites the
        // quads when it changes.
        const uint32_t packed = vertices->PackColor(color.r, color.g, color.b, color.a * labelAppliedAlpha);
        // Corner order is top left, bottom left, top right, bottom right, as the index list
        // expects. The lower edge uses glyph.v and the upper edge glyph.v plus the height.
        const float corners[4][4] = {
            {x, y + character.height, glyph.u, glyph.v + glyph.uvHeight},
            {x, y, glyph.u, glyph.v},
            {x + character.width, y + character.height, glyph.u + glyph.uvWidth, glyph.v + glyph.uvHeight},
            {x + character.width, y, glyph.u + glyph.uvWidth, glyph.v},
        };
        for (uint32_t k = 0; k < 4; ++k) {
            ClipVertex vertex;
            // Corners are cut to whole units towards zero: 12.7 becomes 12 and -0.5 becomes 0.
            vertex.x = std::trunc(corners[k][0]);
            vertex.y = std::trunc(corners[k][1]);
            vertex.nz = 1.0f;
            vertex.color = packed;
            vertex.u = corners[k][2];
            vertex.v = corners[k][3];
            const std::size_t index = std::size_t(character.slot) * 4 + k;
            if (vertices->withColor) {
                std::memcpy(vertices->vertices.get() + index * vertices->vertexSize, &vertex, sizeof(vertex));
            } else {
                // Buffers without a colour take eight floats: position, normal and texture
                // coordinates. Neither the text colour nor the alpha reaches them.
                const float plain[8] = {vertex.x, vertex.y, 0.0f, 0.0f, 0.0f, 1.0f, vertex.u, vertex.v};
                std::memcpy(vertices->vertices.get() + index * vertices->vertexSize, plain, sizeof(plain));
            }
        }
    }
    for (Model* characterModel : characterModels) {
        if (VertexBuffer* vertices = characterModel->GetSourceVertexBuffer())
            vertices->Unlock();
        characterModel->ComputeBoundingBox(characterModel->boundingBox);
    }
}

// Brings the label up to date for drawing and places its character models. Returns false, leaving
// them untouched, when UpdateModel does.
bool GUITextLabel::Refresh()
{
    if (!UpdateModel())
        return false;
    const bool alphaMoved = std::fabs(labelAppliedAlpha - effectiveAlpha) > kSettingEpsilon;
    // A transparent label puts off its pending work. It still gets one pass when its alpha has
    // just changed and models exist, so that the vertices and labelAppliedAlpha follow the new
    // value.
    if (effectiveAlpha > kGUIAlphaThreshold || (!characterModels.empty() && alphaMoved)) {
        RunPendingSteps(false);
        if (quadsPending || std::fabs(labelAppliedAlpha - effectiveAlpha) > kSettingEpsilon)
            UpdateQuads();
    }
    // Taken after the pending steps, which may have replaced the models. With none, the loop does
    // not run and the division by n is never reached.
    const std::size_t n = characterModels.size();
    const Vector2 absolute = GetWindowAbsolutePosition(this);
    for (std::size_t k = 1; k <= n; ++k) {
        Model* characterModel = characterModels[k - 1];
        if (effectiveAlpha > kGUIAlphaThreshold) {
            // Spreads the models over half a layer step so that no two share a depth: with two
            // models the offsets are a quarter and a half of kGUILayerStep.
            characterModel->SetDepth(depth - (kGUILayerStep / float(n) * 0.5f) * float(k));
            // Quads are stored relative to the label, so a move needs a new matrix and no new
            // vertices.
            characterModel->SetTransform(hasCustomMatrix ? customMatrix
                                                         : MakeTranslationMatrix(absolute.x, absolute.y, 0.0f));
            characterModel->boundingBox.matrix = characterModel->GetTransform();
            characterModel->boundingBox.Update(true);
            characterModel->SetFlags(ModelShown);
        } else {
            characterModel->ClearFlags(ModelShown);
        }
    }
    return true;
}

} // namespace VelkorEngine
