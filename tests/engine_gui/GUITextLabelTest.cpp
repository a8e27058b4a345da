// Text labels: rich-text spans, layout, wrapping, fitting, groups, quads.
#include "GuiTestSupport.h"

#include "engine/models/Model.h"

#include <gtest/gtest.h>

using namespace guitest;

namespace {

// Font "f": glyphs of aspect 0.5 and advance 4, size 10, space 1, so a
// character is 10 high and 5 wide and the pen moves 5 per character (4 + 1)
// and 3 per space (2 x 1 + 1).
class GUITextLabelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        font = s.AddFont("f", MakeFontFile(300, L"ABCDVx\x4E00\x4E8C\x4E09\x3002"));
        ASSERT_NE(font, nullptr);
    }
    GUITextLabel* Label(Vector2 size, const std::wstring& text)
    {
        GUITextLabel* label = s.gui->CreateTextLabel({0, 0}, size, nullptr);
        label->SetFont("f");
        label->SetText(text);
        return label;
    }
    Services s;
    GUIFont* font = nullptr;
};

TEST_F(GUITextLabelTest, QuadAndTextModelsCarryTheirFormatFlags)
{
    // The flag words are part of the model format: a window's quad is a
    // coloured strip (0xC31); text is drawn from 36-byte vertices with
    // position, normal, colour and one coordinate pair (0x200C29). The
    // shown bit is state, set once the models are placed.
    ShaderDescriptor plain;
    GUIWindow* window = s.gui->CreateWindow({0, 0}, {10, 10}, nullptr, &plain, nullptr);
    ASSERT_NE(window->model, nullptr);
    EXPECT_EQ(window->model->flags & ~uint32_t(ModelShown), 0xC31u);

    GUITextLabel* label = Label({100, 20}, L"AB");
    label->GetBounds();
    ASSERT_FALSE(label->characterModels.empty());
    for (const Model* model : label->characterModels) {
        EXPECT_EQ(model->flags & ~uint32_t(ModelShown), 0x200C29u);
        EXPECT_EQ(model->vertexBuffer->vertexSize, 36u);
    }
}

TEST_F(GUITextLabelTest, SpansStyleTheirTextOnly)
{
    GUITextLabel* label = Label({100, 20}, L"A{rule color(1 0 0 1) id(red)}{B}C");
    label->GetBounds();
    ASSERT_EQ(label->characters.size(), 3u);
    EXPECT_EQ(label->characters[1]->code, 'B');
    ASSERT_EQ(label->spanRules.size(), 1u);
    TextRule* span = label->FindRule("red");
    ASSERT_NE(span, nullptr);
    EXPECT_EQ(span->font, font);
    EXPECT_FLOAT_EQ(span->scale, 1.0f);
    EXPECT_FLOAT_EQ(label->records[1]->color.g, 0.0f);
    EXPECT_FLOAT_EQ(label->records[0]->color.g, 1.0f);
    EXPECT_FLOAT_EQ(label->records[2]->color.g, 1.0f);

    // One model for the one texture frame, a quad per character, corners
    // truncated to whole units.
    EXPECT_TRUE(label->Refresh());
    ASSERT_EQ(label->characterModels.size(), 1u);
    EXPECT_EQ(label->characterModels[0]->GetSourceVertexBuffer()->vertexCount, 12u);
    EXPECT_LT(label->characterModels[0]->GetDepth(), label->depth);
}

TEST_F(GUITextLabelTest, SpanScaleAndVersion300Advance)
{
    GUITextLabel* label = Label({100, 40}, L"{rule scale(2)}{AB}");
    label->GetBounds();
    ASSERT_EQ(label->characters.size(), 2u);
    // 2 x (advance 4 x shift ratio 1 x factor 1 + 1)
    EXPECT_FLOAT_EQ(label->characters[1]->x - label->characters[0]->x, 10.0f);
    EXPECT_FLOAT_EQ(label->characters[0]->height, 20.0f);
}

TEST_F(GUITextLabelTest, KerningMovesTheNextCharacter)
{
    GUIFont* kerned = s.AddFont("k", MakeFontFile(300, L"AV", {{'A', 'V', -2}}));
    GUITextLabel* label = s.gui->CreateTextLabel({0, 0}, {100, 20}, nullptr);
    label->SetFont("k");
    label->SetText(L"AVA");
    label->GetBounds();
    EXPECT_FLOAT_EQ(label->characters[1]->x - label->characters[0]->x, 3.0f);
    EXPECT_FLOAT_EQ(label->characters[2]->x - label->characters[1]->x, 5.0f);
    EXPECT_EQ(kerned->GetKerning('V', 'A'), 0);
}

TEST_F(GUITextLabelTest, LineEndsAndEmptyLines)
{
    struct Case {
        std::wstring in;
        std::wstring stored;
        int32_t lines;
    };
    const Case cases[] = {
        {L"x\r\n", L"x\n ", 2},
        {L"A\n\nB", L"A\n \nB", 3},
        {L"A\n\n\nB", L"A\n \n\nB", 4},
        {L"AB", L"AB", 1},
    };
    for (const Case& c : cases) {
        GUITextLabel* label = Label({100, 100}, c.in);
        EXPECT_EQ(label->text, c.stored);
        label->GetBounds();
        EXPECT_EQ(label->lineCount, c.lines);
        label->SetText(c.in);
        EXPECT_FALSE(label->parsePending); // the same text changes nothing
    }
}

TEST_F(GUITextLabelTest, WrapsAtTheLastSpaceThatFits)
{
    GUITextLabel* label = Label({22, 100}, L"AB CD");
    label->GetBounds();
    EXPECT_EQ(label->lineCount, 1); // multiline off: one line however wide
    label->multiline = true;
    label->layoutPending = true;
    label->GetBounds();
    EXPECT_EQ(label->lineCount, 2);
    EXPECT_FLOAT_EQ(label->characters[3]->x, 0.0f);              // C starts line 2
    EXPECT_GT(label->characters[2]->y, label->characters[3]->y); // the space stays on line 1
    EXPECT_FLOAT_EQ(label->characters[2]->y, label->characters[0]->y);
}

TEST_F(GUITextLabelTest, BreakRulesAndOverflowingFirstCharacters)
{
    struct Case {
        const char* name;
        std::wstring text;
        float width;
        std::wstring noBreak;
        bool hard;
        int32_t lines;
    };
    const Case cases[] = {
        // Breaks before any character but the full stop.
        {"no-break letters", L"\x4E00\x4E8C\x3002\x4E09", 12.0f, L"\x3002", false, 2},
        // Each character wider than what is left: never the same line twice.
        {"no-break, narrow", L"\x4E00\x4E8C\x4E09", 3.0f, L"\x3002", false, 2},
        {"hard break, narrow", L"ABCD", 3.0f, L"", true, 3},
        {"hard break", L"ABCD", 12.0f, L"", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GUITextLabel* label = Label({c.width, 100}, c.text);
        label->noBreakLetters = c.noBreak;
        label->hardLineBreak = c.hard;
        label->multiline = true;
        label->GetBounds();
        EXPECT_EQ(label->lineCount, c.lines);
    }
    GUITextLabel* stop = Label({12, 100}, L"\x4E00\x4E8C\x3002\x4E09");
    stop->noBreakLetters = L"\x3002";
    stop->multiline = true;
    stop->GetBounds();
    EXPECT_FLOAT_EQ(stop->characters[2]->y, stop->characters[0]->y); // the full stop stays
    EXPECT_FLOAT_EQ(stop->characters[3]->x, 0.0f);
}

TEST_F(GUITextLabelTest, FittingShrinksToAWholePercentage)
{
    GUITextLabel* fits = Label({100, 10}, L"AB");
    fits->fitting = true;
    fits->GetBounds();
    EXPECT_FLOAT_EQ(fits->fitScale, 1.0f);

    // 24 characters of 5 units: 120 wide at 1.0, so the largest whole
    // percentage that fits 100 is 83.
    GUITextLabel* shrinks = Label({100, 10}, std::wstring(24, L'A'));
    shrinks->fitting = true;
    shrinks->GetBounds();
    EXPECT_FLOAT_EQ(shrinks->fitScale, 0.83f);
    // Never below a character height of 8 units: floor 80 for size 10.
    GUITextLabel* floor = Label({10, 10}, std::wstring(24, L'A'));
    floor->fitting = true;
    floor->GetBounds();
    EXPECT_FLOAT_EQ(floor->fitScale, 0.80f);
}

TEST_F(GUITextLabelTest, GroupEndsAtTheSmallestScale)
{
    GUITextLabel* a = Label({100, 10}, std::wstring(24, L'A'));
    GUITextLabel* b = Label({100, 10}, L"AB");
    a->SetInscribableGroup("g");
    b->SetInscribableGroup("g");
    b->GetBounds();
    EXPECT_FLOAT_EQ(a->fitScale, 0.83f);
    EXPECT_FLOAT_EQ(b->fitScale, 0.83f);
    EXPECT_FALSE(a->fitting);
    a->GetBounds();
    EXPECT_FLOAT_EQ(a->characters[1]->x - a->characters[0]->x, 5.0f * 0.83f);
}

TEST_F(GUITextLabelTest, AlignmentCentresLinesAndText)
{
    struct Case {
        uint32_t flags;
        float firstX;
        float firstY;
    };
    // "AB" is 10 wide and 10 high in a 100 x 100 label.
    const Case cases[] = {
        {0, 0.0f, 0.0f},
        {AlignCentreHorizontal | AlignCentreVertical, 45.0f, 45.0f},
        {AlignRight | AlignTop, 90.0f, 90.0f},
    };
    for (const Case& c : cases) {
        GUITextLabel* label = Label({100, 100}, L"AB");
        label->alignment = c.flags;
        label->GetBounds();
        EXPECT_FLOAT_EQ(label->characters[0]->x, c.firstX) << c.flags;
        EXPECT_FLOAT_EQ(label->characters[0]->y, c.firstY) << c.flags;
    }
}

TEST_F(GUITextLabelTest, EachWrappedLineIsAlignedOnWhatItShows)
{
    // A baked font's space factor is half its space advance in pixels, so a
    // blank's quad is many characters wide (45 units here): the blank a line
    // breaks at must not count in the line's width. Letters are 5 wide.
    font->space = 4.5f;
    struct Case {
        const char* name;
        std::wstring text;
        float width;
        uint32_t flags;
        bool hard;
        std::vector<std::wstring> lines;
    };
    const Case cases[] = {
        {"centred at a space", L"AB CD", 22.0f, AlignCentreHorizontal, false, {L"AB ", L"CD"}},
        {"centred, two spaces", L"AB  CD", 22.0f, AlignCentreHorizontal, false, {L"AB  ", L"CD"}},
        {"centred, three lines", L"ABC D ABCD", 22.0f, AlignCentreHorizontal, false, {L"ABC ", L"D ", L"ABCD"}},
        {"right at a space", L"AB CD", 22.0f, AlignRight, false, {L"AB ", L"CD"}},
        // A hard break ends a line on a letter, which is measured.
        {"centred, hard break", L"ABCD", 12.0f, AlignCentreHorizontal, true, {L"AB", L"CD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GUITextLabel* label = Label({c.width, 100}, c.text);
        label->multiline = true;
        label->hardLineBreak = c.hard;
        label->alignment = c.flags;
        const BoundingBox& bounds = label->GetBounds();
        ASSERT_EQ(label->lineCount, int32_t(c.lines.size()));
        std::size_t first = 0;
        for (const std::wstring& line : c.lines) {
            std::size_t last = first + line.size() - 1;
            EXPECT_FLOAT_EQ(label->characters[last]->y, label->characters[first]->y) << ToNarrow(line);
            while (label->characters[last]->glyph == nullptr)
                --last;
            const float left = label->characters[first]->x;
            const float right = label->characters[last]->x + label->characters[last]->width;
            if (c.flags == AlignRight) {
                EXPECT_FLOAT_EQ(right, c.width) << ToNarrow(line);
            } else {
                EXPECT_FLOAT_EQ(left + right, c.width) << ToNarrow(line);
            }
            EXPECT_GE(bounds.max.x, right) << ToNarrow(line);
            first += line.size();
        }
    }
}

TEST_F(GUITextLabelTest, ALineEndedByALineFeedIsAlignedOnWhatItShows)
{
    // The line feed draws nothing but has a quad as wide as a blank's (45
    // units here), which must not count in its line's width.
    font->space = 4.5f;
    struct Case {
        const char* name;
        std::wstring text;
        uint32_t flags;
        std::vector<std::pair<float, float>> firstLetters; // per line: left and right edge of the first letter
        float lastLeft;                                    // left edge of the last letter
    };
    // Letters are 5 wide in a 100-unit box.
    const Case cases[] = {
        {"centred", L"AB\nCD", AlignCentreHorizontal, {{45.0f, 50.0f}, {45.0f, 50.0f}}, 50.0f},
        {"right", L"AB\nCD", AlignRight, {{90.0f, 95.0f}, {90.0f, 95.0f}}, 95.0f},
        {"left", L"AB\nCD", 0, {{0.0f, 5.0f}, {0.0f, 5.0f}}, 5.0f},
        // Blanks before the line feed are not measured either.
        {"centred, trailing blank", L"AB \nCD", AlignCentreHorizontal, {{45.0f, 50.0f}, {45.0f, 50.0f}}, 50.0f},
        // An empty line between them has no width and moves nothing.
        {"centred, empty line", L"AB\n\nCD", AlignCentreHorizontal, {{45.0f, 50.0f}, {45.0f, 50.0f}}, 50.0f},
        {"right, three lines", L"A\nBC\nD", AlignRight, {{95.0f, 100.0f}, {90.0f, 95.0f}, {95.0f, 100.0f}}, 95.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GUITextLabel* label = Label({100, 100}, c.text);
        label->alignment = c.flags;
        const BoundingBox& bounds = label->GetBounds();
        std::vector<const TextCharacter*> firsts;
        bool lineStart = true;
        for (const TextCharacter* character : label->characters) {
            if (lineStart && character->glyph != nullptr) {
                firsts.push_back(character);
                lineStart = false;
            }
            if (character->code == L'\n')
                lineStart = true;
        }
        ASSERT_EQ(firsts.size(), c.firstLetters.size());
        for (std::size_t k = 0; k < firsts.size(); ++k) {
            EXPECT_FLOAT_EQ(firsts[k]->x, c.firstLetters[k].first) << "line " << k;
            EXPECT_FLOAT_EQ(firsts[k]->x + firsts[k]->width, c.firstLetters[k].second) << "line " << k;
        }
        EXPECT_FLOAT_EQ(label->characters.back()->x, c.lastLeft);
        // The text stays within its box.
        EXPECT_GE(bounds.min.x, 0.0f);
        EXPECT_LE(bounds.max.x, 100.0f);
    }
}

TEST_F(GUITextLabelTest, UnknownCharactersAreReportedAndTakeTheSpaceWidth)
{
    GUITextLabel* label = Label({100, 20}, L"A?B");
    label->Refresh();
    ASSERT_EQ(s.log.Errors().size(), 1u);
    EXPECT_EQ(ToNarrow(s.log.Errors()[0]), "\nGUITextLabel::UpdateCharacters: unknown character '?' (code: 0x3f)!");
    EXPECT_EQ(label->characters[1]->model, nullptr);
    EXPECT_FLOAT_EQ(label->characters[1]->width, 10.0f);
}

} // namespace
