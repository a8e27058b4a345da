// The console over the real GUI widgets and the baked sample console font:
// sliding, the toggle key, the log it collects, typed lines run against the
// configuration, completion, history and scrolling.
#include "engine/config/Config.h"
#include "engine/console/Console.h"
#include "engine/core/Paths.h"
#include "engine/core/Published.h"
#include "engine/gui_text/GUIFontTool.h"
#include "engine/window/SystemCursor.h"
#include "engine_gui/GuiTestSupport.h"

#include "platform/window/NativeWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace VelkorEngine;

namespace {

// Puts the console together in the order its parts depend on each other: the font must be on disk
// before the font tool is asked for it, and the configuration must exist before the console
// registers its ui_console names there. With a speed of 1000 and a frame time of 0.1 the panel
// slides 100 units a frame.
class ConsoleTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The baked console font, copied into this test's data folder.
        const std::filesystem::path baked = std::filesystem::path(VELKOR_TEST_BUILD_DIR) / "game/data/fonts/console";
        ASSERT_TRUE(std::filesystem::exists(baked / "font.fnt")) << "build the content_fonts target";
        const std::filesystem::path target = std::filesystem::path(s.folder.Path()) / "data/fonts/console";
        std::filesystem::create_directories(target);
        std::filesystem::copy(baked, target, std::filesystem::copy_options::recursive);
        config.Make(FromOsPath(s.folder.Path()), L"Game", false, "800x600x32", false, false);
        fonts = std::make_unique<GUITools::GUIFontTool>();
        ASSERT_NE(s.gui->GetFontManager()->GetFont("console"), nullptr);
        ShaderDescriptor material;
        console.Make(material, "console", L"Game v1.00", 0.95f, 308.0f, 1000.0f);
        s.timers.frameTime = 0.1f;
    }
    void TearDown() override
    {
        console.Reset();
        fonts.reset();
        config.Reset();
    }

    // One engine frame begin as far as the console sees it: the GUI's input
    // pass, the console, then the input frame's end.
    void Frame()
    {
        s.gui->Update();
        console->Update();
        // The log is cleared only after the console's update has picked up what was logged since
        // the last frame; clearing it earlier would lose lines.
        s.log.Clear();
        s.controls.EndFrame();
    }
    // Only held is taken back by hand; pressed is left to the EndFrame of the controls inside
    // Frame, so one Press toggles once.
    void Press(const std::string& key)
    {
        s.controls.pressed[key] = true;
        s.controls.held[key] = true;
        Frame();
        s.controls.held[key] = false;
    }
    // Codes used below: 9 tab, 13 enter, 27 escape, 33 and 34 page up and down, 38 and 40 up and
    // down arrow.
    void KeyDown(uint16_t code)
    {
        s.window.keyEvent = true;
        s.window.lastKey = code;
        Frame();
    }
    void Type(const std::wstring& text)
    {
        s.window.charEvent = true;
        s.window.lastChar = text.empty() ? 0 : uint16_t(text.back());
        s.window.typedText = text;
        Frame();
    }
    // The press and three more frames cover the 308 units; the limit of ten turns a console that
    // never opens into a failure, not a hang. ASSERT_EQ leaves only this helper, so the calling
    // test carries on after it.
    void OpenFully()
    {
        Press("~");
        for (int i = 0; i < 10 && console->state != ConsoleOpen; ++i)
            Frame();
        ASSERT_EQ(console->state, ConsoleOpen);
    }
    std::vector<std::wstring> Printed() const
    {
        std::vector<std::wstring> out;
        for (const auto& line : console->lines)
            out.push_back(line->text);
        return out;
    }

    guitest::Services s;
    Published<Config> config;
    std::unique_ptr<GUITools::GUIFontTool> fonts;
    Published<Console> console;
};

TEST_F(ConsoleTest, BuildsItsPanelFromTheFontAndTheArguments)
{
    const float height = s.gui->GetFontManager()->GetFont("console")->size;
    EXPECT_FLOAT_EQ(console->margin, height * 0.2f);
    EXPECT_FLOAT_EQ(console->lineHeight, height * 1.2f);
    // Defaults are kept with four decimals, while values read back carry six, so the two texts
    // must not be compared with each other.
    EXPECT_EQ(config->GetDefaultText("ui_console_alpha"), "0.9500");
    EXPECT_EQ(config->GetDefaultText("ui_console_size"), "308.0000");
    EXPECT_FLOAT_EQ(console->alpha, 0.95f);
    EXPECT_EQ(config->GetValueText("ui_console_key"), "~");
    EXPECT_EQ(console->state, ConsoleClosed);
    EXPECT_FALSE(console->panel->visible);
    EXPECT_FLOAT_EQ(console->panel->position.y, 600.0f);
    EXPECT_EQ(console->titleLabel->GetText(), L"Game v1.00");
    // The indicator: as many '^' as fit twice into the GUI width.
    const std::wstring carets = console->scrollLabel->GetText();
    ASSERT_FALSE(carets.empty());
    // A separate label with the indicator's settings does the measuring, so the real one keeps its
    // text. halfSize.x * 2 is the text width: two copies must fit into 800 and one caret more must
    // not, which proves the count is the largest possible.
    GUITextLabel measure(GUITextLabel::MeasureOnly{}, *console->scrollLabel);
    measure.SetText(carets);
    EXPECT_LE(2.0f * measure.GetBounds().halfSize.x * 2.0f, 800.0f);
    measure.SetText(carets + L"^");
    EXPECT_GT(2.0f * measure.GetBounds().halfSize.x * 2.0f, 800.0f);
}

TEST_F(ConsoleTest, SlidesThroughItsStates)
{
    // A toggle already moves the panel within its own frame: 600 to 500. A step that would
    // overshoot is cut and ends the slide at once, 300 to 292 and open. Landing exactly on 292
    // does not: the state stays opening and changes one frame later, hence the two rows at 292
    // after the reversal.
    struct Step {
        const char* action; // "toggle" or "frame"
        int32_t state;
        float y;
        bool inputEnabled;
    };
    // 100 units a frame; open at 600 - 308; the toggle reverses a slide.
    // clang-format off
    const Step steps[] = {
        {"toggle", ConsoleOpening, 500, true}, {"frame", ConsoleOpening, 400, true},
        {"frame", ConsoleOpening, 300, true},  {"frame", ConsoleOpen, 292, true},
        {"frame", ConsoleOpen, 292, true},     {"toggle", ConsoleClosing, 392, false},
        {"frame", ConsoleClosing, 492, false}, {"toggle", ConsoleOpening, 392, true},
        {"frame", ConsoleOpening, 292, true},  {"frame", ConsoleOpen, 292, true},     {"toggle", ConsoleClosing, 392, false},
        {"frame", ConsoleClosing, 492, false}, {"frame", ConsoleClosing, 592, false},
        {"frame", ConsoleClosed, 600, false},
    };
    // clang-format on
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        if (std::string(step.action) == "toggle")
            Press("~");
        else
            Frame();
        EXPECT_EQ(console->state, step.state);
        EXPECT_FLOAT_EQ(console->panel->position.y, step.y);
        // The input line follows the direction: on as soon as opening starts, off as soon as
        // closing starts, not when the slide ends.
        EXPECT_EQ(console->input->enabled, step.inputEnabled);
    }
    EXPECT_FALSE(console->panel->visible);

    // A changed size takes effect at once while open.
    OpenFully();
    config->SetValueText("ui_console_size", "200");
    Frame();
    EXPECT_FLOAT_EQ(console->panel->position.y, 400.0f);
}

TEST_F(ConsoleTest, SettingsOutOfRangeAreCorrectedEachWithALogLine)
{
    // clang-format off
    const struct {
        // Values out of range go back to the default, not to the nearest bound: an alpha of 5 and
        // one of 0 both become 0.95.
        const char* line;
        const char* value; // read back after the next frame
    } cases[] = {
        {"ui_console_alpha 5", "0.950000"},   {"ui_console_alpha 0", "0.950000"},
        {"ui_console_size 5000", "308.000000"}, {"ui_console_size -3", "308.000000"},
        {"ui_console_key NOKEY", "~"},          {"ui_console_key f5", "f5"},
    };
    // clang-format on
    for (const auto& c : cases) {
        const std::string line = c.line;
        const std::string name = line.substr(0, line.find(' '));
        config->ExecuteLine(line);
        // Called directly because Frame would clear the log before the warnings are looked at; the
        // two lines after the check do the rest of a frame.
        console->Update();
        EXPECT_EQ(config->GetValueText(name), c.value) << c.line;
        bool logged = false;
        for (const std::wstring& text : s.log.Texts(MessageWarning))
            logged = logged || text.find(L"'" + ToWide(name) + L"'") != std::wstring::npos;
        // A warning is expected exactly where the text read back differs from the text given. That
        // suits these rows only: a valid alpha would have to be written with six decimals, since
        // '0.5' reads back as '0.500000' without a correction.
        EXPECT_EQ(logged, line.substr(name.size() + 1) != c.value) << c.line;
        s.log.Clear();
        s.controls.EndFrame();
    }
    // A corrected key still opens the console.
    config->ExecuteLine("ui_console_key NOKEY");
    Frame();
    Press("~");
    EXPECT_EQ(console->state, ConsoleOpening);
}

TEST_F(ConsoleTest, DisabledToggleStillCollectsTheLog)
{
    console->enabled = false;
    LogMessageW(L"before opening", MessageNormal);
    LogWarningW(L"careful");
    Press("~");
    EXPECT_EQ(console->state, ConsoleClosed);
    ASSERT_GE(console->lines.size(), 2u);
    EXPECT_EQ(console->lines[console->lines.size() - 2]->text, L"before opening");
    EXPECT_FLOAT_EQ(console->lines.back()->color.r, 0.5f);

    // Enabled, the key opens it and the lines collected so far are shown.
    console->enabled = true;
    OpenFully();
    ASSERT_FALSE(console->lineLabels.empty());
    bool shown = false;
    for (const GUITextLabel* label : console->lineLabels)
        shown = shown || label->GetText() == L"before opening";
    EXPECT_TRUE(shown);
}

TEST_F(ConsoleTest, TypedExitFiresTheConfigurationCommand)
{
    OpenFully();
    ASSERT_EQ(config->GetCommandState("exit"), 1);
    Type(L"exit");
    EXPECT_EQ(console->input->GetText(), L"exit");
    KeyDown(13);
    EXPECT_EQ(config->GetCommandState("exit"), 0);
    EXPECT_EQ(console->input->GetText(), L"");
    EXPECT_EQ(Printed().back(), L"]\\exit");
    // Characters never count as keys: a typed '&' (38) is not the up arrow.
    Type(L"&");
    EXPECT_EQ(console->input->GetText(), L"&");
}

TEST_F(ConsoleTest, ExecutedLinesAnswerByResult)
{
    float value = 0.0f;
    config->RegisterVariable("0.5", "t_value", ConfigFloat, false, &value, false);
    config->RegisterVariable("", "t_command", ConfigCommand, false, nullptr, false);
    struct Case {
        std::wstring line;
        std::vector<std::wstring> printed;
    };
    // Empty input and a lone backslash print nothing and stay out of the history. The other lines
    // are echoed as typed behind exactly one backslash, while answers name the variable in lower
    // case. Setting a value or firing a command adds no answer.
    const Case cases[] = {
        {L"", {}},
        {L"\\", {}},
        {L"T_VALUE", {L"]\\T_VALUE", L"'t_value' is '0.500000', default is '0.5'\n"}},
        {L"\\t_value 2", {L"]\\t_value 2"}},
        {L"t_command", {L"]\\t_command"}},
        {L"no_such", {L"]\\no_such", L"Unknown command 'no_such'\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.line));
        console->ClearLines();
        console->ExecuteInput(c.line);
        EXPECT_EQ(Printed(), c.printed);
    }
    EXPECT_FLOAT_EQ(value, 2.0f);
    EXPECT_EQ(config->GetCommandState("t_command"), 0);
    // ClearLines leaves the history alone, so it adds up over the cases: six lines less the two
    // empty ones.
    EXPECT_EQ(console->history.size(), 4u);
}

TEST_F(ConsoleTest, CompletesNames)
{
    for (const char* name : {"zz_one", "zz_two", "zz_three", "zq_only"})
        config->RegisterVariable("", name, ConfigCommand, false, nullptr, false);
    console->ClearLines();
    // Several matches: the text grows to their common start, here no longer than 'zz_', and the
    // candidates are listed in name order. 'zz_t' still fits two names and stays as it is.
    EXPECT_EQ(console->Complete(L"ZZ_"), L"\\zz_");
    EXPECT_EQ(Printed(), (std::vector<std::wstring>{L"\\zz_", L"    \\zz_one", L"    \\zz_three", L"    \\zz_two", L" "}));
    EXPECT_EQ(console->Complete(L"zz_t"), L"\\zz_t");
    console->ClearLines();
    // A single match is completed in full with a space ready for a value, and prints nothing.
    EXPECT_EQ(console->Complete(L"\\zq"), L"\\zq_only ");
    EXPECT_EQ(console->Complete(L"Nothing"), L"\\nothing");
    EXPECT_TRUE(Printed().empty());

    // Tab on the input line.
    OpenFully();
    Type(L"zq");
    KeyDown(9);
    EXPECT_EQ(console->input->GetText(), L"\\zq_only ");
}

TEST_F(ConsoleTest, HistoryWalksBackAndForth)
{
    OpenFully();
    for (const wchar_t* line : {L"a_one", L"a_two", L"a_three"})
        console->ExecuteInput(line);
    const std::wstring expected[] = {L"\\a_three", L"\\a_two", L"\\a_one", L"\\a_one"};
    for (const std::wstring& text : expected) {
        KeyDown(38);
        EXPECT_EQ(console->input->GetText(), text);
    }
    // After the climb the index is 0, so down gives 1, then 2, then 3. An index equal to the
    // history's size stands for the empty line below the newest entry and is not passed.
    KeyDown(40);
    EXPECT_EQ(console->input->GetText(), L"\\a_two");
    KeyDown(40);
    KeyDown(40);
    EXPECT_EQ(console->input->GetText(), L"");
    EXPECT_EQ(console->historyIndex, 3u);
    KeyDown(40);
    EXPECT_EQ(console->historyIndex, 3u);
    // Escape empties the line.
    Type(L"xyz");
    KeyDown(27);
    EXPECT_EQ(console->input->GetText(), L"");
}

TEST_F(ConsoleTest, PageKeysScrollAndShowTheIndicator)
{
    OpenFully();
    console->ClearLines();
    for (int i = 0; i < 5; ++i)
        console->Print(Console::White, L"line " + std::to_wstring(i));
    Frame();
    ASSERT_FALSE(console->lineLabels.empty());
    EXPECT_EQ(console->lineLabels.front()->GetText(), L"line 4");
    // The front label is the newest line and sits lowest, three line heights above the margin;
    // older ones follow upwards.
    EXPECT_FLOAT_EQ(console->lineLabels.front()->position.y, console->margin + 3.0f * console->lineHeight);
    EXPECT_FALSE(console->scrollLabel->visible);

    const std::wstring newest[] = {L"line 4", L"line 3", L"line 2", L"line 1", L"line 0", L"line 0"};
    for (const std::wstring& text : newest) {
        KeyDown(33);
        EXPECT_TRUE(console->scrollLabel->visible);
        EXPECT_EQ(console->lineLabels.front()->GetText(), text);
    }
    EXPECT_EQ(console->scrollOffset, 5);
    for (int i = 0; i < 6; ++i)
        KeyDown(34);
    EXPECT_EQ(console->scrollOffset, 0);
    EXPECT_FALSE(console->scrollLabel->visible);

    // Lines stop once the panel is full.
    for (int i = 0; i < 100; ++i)
        console->Print(Console::White, L"more");
    Frame();
    EXPECT_LT(console->lineLabels.size(), 30u);
    const GUITextLabel* top = console->lineLabels.back();
    EXPECT_LE(top->position.y, console->size);
}

TEST_F(ConsoleTest, PasteAppendsClipboardTextUpToTheLongestLine)
{
    // The clipboard lives in the video system, headless or not.
    platform::window::KeepVideoLoaded();
    if (!SetClipboardTextW(L"probe") || GetClipboardTextW() != L"probe")
        GTEST_SKIP() << "no clipboard on this display";
    OpenFully();
    Type(L"a");
    // Stays held for the whole test, as Press lets go only of its own key, so each 'V' below is a
    // paste.
    s.controls.held["LCTRL"] = true;
    struct Case {
        std::wstring pasted;
        std::wstring expected;
    };
    std::wstring digits;
    for (int i = 0; i < 600; ++i)
        digits += wchar_t(L'0' + i % 10);
    const Case cases[] = {
        {L"bc", L"abc"},
        {L"", L"abc"},                              // nothing on the clipboard: the line stays
        {digits, (L"abc" + digits).substr(0, 511)}, // cut at 511 characters
        {L"x", (L"abc" + digits).substr(0, 511)},   // a full line takes no more
    };
    for (const Case& c : cases) {
        SetClipboardTextW(c.pasted);
        Press("V");
        EXPECT_EQ(console->input->GetText(), c.expected) << c.pasted.size();
    }
    EXPECT_EQ(console->input->GetText().size(), std::size_t(Console::MaxInputLength));
}

// The console's panel goes with it, once, even while it is a modal window; the
// GUI manager lists it no more.
TEST_F(ConsoleTest, GoingTakesItsPanelOffTheManager)
{
    // Kept as an address to search for: after Reset the window is gone and the pointer is only
    // compared, never followed.
    GUIWindow* panel = console->panel;
    ASSERT_NE(panel, nullptr);
    s.gui->AddModalWindow(panel);
    const std::size_t listed = s.gui->windows.Size();
    console.Reset();
    EXPECT_TRUE(s.gui->GetModalWindows().empty());
    EXPECT_EQ(s.gui->windows.Size(), listed - 1);
    EXPECT_EQ(std::find(s.gui->windows.Objects().begin(), s.gui->windows.Objects().end(), panel),
              s.gui->windows.Objects().end());
}

} // namespace
