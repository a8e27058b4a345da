// Edit boxes: keys and typed characters on their own channels, caret,
// scrolling, limits and the caret blink.
#include "GuiTestSupport.h"

#include "engine/sound/SoundManager.h"
#include "support/PublishedValue.h"
#include "support/RecordingSoundSystem.h"

#include <gtest/gtest.h>

using namespace guitest;

namespace {

// An input event of one frame: a key code, or typed text.
struct Input {
    // Zero stands for no key: Frame raises a key event just for a non-zero code.
    uint16_t key = 0;
    // Empty means no character event. With both members at their defaults the frame carries no
    // input, which the blink test uses to let time alone act on the box.
    std::wstring typed;
};
Input K(uint16_t key) { return Input{key, {}}; }
Input T(const std::wstring& typed) { return Input{0, typed}; }

class GUIEditBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Glyphs for letters, digits and punctuation, but not for F1's
        // key code to matter: keys never reach the typing path.
        std::wstring codes;
        // The range is 0x21 to 0x7E, so the space gets no glyph. The tests below rely on that: "a
        // b" types in full by default, but the space is dropped once symbols are blocked.
        for (wchar_t c = 0x21; c < 0x7F; ++c)
            codes.push_back(c);
        // This sign gets a glyph so that its rejection in the blocked symbols test cannot come
        // from a missing one.
        codes.push_back(0x2116);
        s.AddFont("f", MakeFontFile(300, codes));
        box = s.gui->CreateEditBox({0, 0}, {1000, 20}, nullptr, nullptr, nullptr);
        box->SetFont("f");
        s.gui->GetSoundManager()->AddSound("gui_default_edit_box_print", "print", true);
    }
    void Frame(const Input& input)
    {
        s.window.ClearKeyEvents();
        if (input.key != 0) {
            s.window.keyEvent = true;
            s.window.lastKey = input.key;
        }
        if (!input.typed.empty()) {
            s.window.charEvent = true;
            // Only the last character fits here, while typedText carries the whole string. For
            // "ab" this is 'b', yet the typing case expects both letters, so the box has to take
            // its input from typedText.
            s.window.lastChar = uint16_t(input.typed.back());
            s.window.typedText = input.typed;
        }
        s.Pass({5, 5}, false, false);
    }
    void Run(const std::vector<Input>& inputs)
    {
        for (const Input& input : inputs)
            Frame(input);
    }

    // The sound system and the manager are declared before the services, so they exist when the
    // GUI is built and are destroyed after it.
    testsupport::PublishedRecordingSoundSystem system;
    testsupport::PublishedValue<SoundManager> sounds;
    Services s;
    GUIEditBox* box = nullptr;
};

TEST_F(GUIEditBoxTest, KeySequences)
{
    using E = GUIEditBox;
    struct Case {
        const char* name;
        std::wstring start;
        std::vector<Input> inputs;
        std::wstring text;
        // Counts the characters before the caret. In "insert in the middle" the caret starts at 2
        // behind "ac", Left takes it to 1, and the typed "b" moves it to 2.
        int32_t caret;
    };
    const Case cases[] = {
        {"typing", L"", {T(L"ab"), T(L"c")}, L"abc", 3},
        {"key codes of punctuation type", L"", {T(L"#$%'-.")}, L"#$%'-.", 6},
        {"a function key types nothing", L"", {K(0x70), K(E::KeyEnter), K(E::KeyUp)}, L"", 0},
        {"backspace before the last character", L"abc", {K(E::KeyLeft), K(E::KeyBackspace)}, L"ac", 1},
        {"backspace at the end", L"abc", {K(E::KeyBackspace)}, L"ab", 2},
        {"backspace at the start", L"abc", {K(E::KeyHome), K(E::KeyBackspace)}, L"abc", 0},
        {"delete at the caret", L"abc", {K(E::KeyHome), K(E::KeyDelete)}, L"bc", 0},
        {"delete at the end", L"abc", {K(E::KeyDelete)}, L"abc", 3},
        {"home then left", L"abc", {K(E::KeyHome), K(E::KeyLeft)}, L"abc", 0},
        {"end on empty", L"", {K(E::KeyEnd)}, L"", 0},
        {"insert in the middle", L"ac", {K(E::KeyLeft), T(L"b")}, L"abc", 2},
        {"overwrite", L"abc", {K(E::KeyHome), K(E::KeyInsert), T(L"xy")}, L"xyc", 2},
        {"right moves on", L"abc", {K(E::KeyHome), K(E::KeyRight), K(E::KeyRight)}, L"abc", 2},
        {"space types", L"", {T(L"a b")}, L"a b", 3},
        {"control characters do not type", L"", {T(L"\b\r\t")}, L"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one box, and the Insert key in the "overwrite" case leaves the mode
        // switched on, so each case has to start by clearing it.
        box->overwrite = false;
        // Setting the text puts the caret at its end, which the cases build on: Delete straight
        // after "abc" removes nothing and leaves the caret at 3.
        box->SetText(c.start);
        Run(c.inputs);
        EXPECT_EQ(box->GetText(), c.text);
        EXPECT_EQ(box->caret, c.caret);
    }
}

TEST_F(GUIEditBoxTest, LettersLimitsAndBlockedSymbols)
{
    s.gui->SetInputLetters(L"ABC");
    Frame(T(L"AD"));
    EXPECT_EQ(box->GetText(), L"A");
    // In overwrite mode inside the text any character replaces.
    box->overwrite = true;
    // Home puts the caret before the "A", so the "D" that was refused as an insertion a moment ago
    // now replaces a character.
    Frame(K(GUIEditBox::KeyHome));
    Frame(T(L"D"));
    EXPECT_EQ(box->GetText(), L"D");
    box->overwrite = false;
    box->anyCharacter = true;
    // The limit leaves room for one character fewer than its value: with 5, typing "abcdef" stops
    // at "abcd". SetText is not cut by it and keeps all eight characters, but the caret still
    // stops at 4.
    box->maximumLength = 5;
    box->SetText(L"");
    Frame(T(L"abcdef"));
    EXPECT_EQ(box->GetText(), L"abcd");
    box->SetText(L"abcdefgh");
    EXPECT_EQ(box->GetText(), L"abcdefgh");
    EXPECT_EQ(box->caret, 4);

    // Raised well above the text's length, so that only the blocking of symbols can drop
    // characters below.
    box->maximumLength = 1024;
    box->symbolsBlocked = true;
    box->SetText(L"");
    Frame(T(L"a#.\x2116\"' ?b"));
    // The space has no glyph: it types only while symbols are not blocked.
    EXPECT_EQ(box->GetText(), L"a\"'b");
}

TEST_F(GUIEditBoxTest, TypingPlaysThePrintSoundAndRejectedCharactersDoNot)
{
    // Takes whatever the setup left in the record, so that the comparisons below see nothing but
    // the effect of typing.
    sounds.Update(true);
    system.Calls();
    s.gui->SetInputLetters(L"ABC");
    Frame(T(L"D"));
    sounds.Update(true);
    EXPECT_EQ(system.Calls(), "");
    Frame(T(L"A"));
    // A requested sound reaches the recording system during the update, so the update has to come
    // before the calls are read.
    sounds.Update(true);
    EXPECT_EQ(system.Calls(), "play print");
}

TEST_F(GUIEditBoxTest, ScrollKeepsTheCaretVisible)
{
    // Each character is 5 wide (pen 5); the caret "|" too.
    box->SetMaxVisibleTextLength(30.0f);
    Frame(T(L"abcdefghij"));
    EXPECT_EQ(box->caret, 10);
    EXPECT_GT(box->firstVisible, 0);
    // Ten characters and the caret would need 55, and 30 holds six glyphs. With the caret counted
    // in, at most five characters may stay, so firstVisible has to be 5 or more.
    EXPECT_LE(box->MeasureWidth(box->GetText().substr(std::size_t(box->firstVisible)) + L"|"), 30.0f);
    // The shown text holds the caret span at the caret.
    EXPECT_NE(box->text.find(L"{rule}{|}"), std::wstring::npos);
    Frame(K(GUIEditBox::KeyHome));
    EXPECT_EQ(box->firstVisible, 0);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // caret span opens the shown text.
    EXPECT_EQ(box->text.rfind(L"{rule}{|}", 0), 0u);
}

TEST_F(GUIEditBoxTest, CaretBlinksEveryHalfSecond)
{
    box->SetText(L"ab");
    struct Case {
        double time;
        float alpha;
    };
    for (const Case& c : {Case{0.0, 1.0f}, Case{0.49, 1.0f}, Case{0.5, 0.0f}, Case{0.99, 0.0f}, Case{1.0, 1.0f}}) {
        // The timer is paused first so that the time set next stands still during the frame and
        // values just short of a switch, such as 0.49, are exact.
        s.timers.frameTimer->SetPaused(true);
        s.timers.frameTimer->SetTime(c.time);
        Frame(Input{});
        // An assertion that ends the test, because the next line indexes the third record, whose
        // alpha shows the blink.
        ASSERT_EQ(box->records.size(), 3u);
        EXPECT_FLOAT_EQ(box->records[2]->color.a, c.alpha) << c.time;
    }
}

} // namespace
