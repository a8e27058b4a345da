/*
 * Collects log messages as coloured lines in a sliding panel and passes typed lines to the
 * configuration registry. Update drives it all once per frame: it copies new messages, corrects
 * the settings, handles the toggle key, moves the panel through its four states and then, unless
 * closed, handles paste, one key-down and the layout. Printing and scrolling only change data and
 * set the redraw flag; the text labels are rebuilt at the end of Update. The settings are plain
 * fields that the registry can overwrite between frames, so they are checked again before the
 * panel uses them.
 */
#include "engine/console/Console.h"

#include "engine/config/Config.h"
#include "engine/core/FrameTime.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIEditBox.h"
#include "engine/gui/GUIFont.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "engine/materials/ShaderDescriptor.h"
#include "engine/render/Camera.h"
#include "engine/window/SystemCursor.h"
#include "engine/window/Window.h"

#include <algorithm>
#include <cmath>

namespace VelkorEngine {

namespace {

// Key-down codes the console acts on.
constexpr uint16_t KeyEnter = 13;
constexpr uint16_t KeyEscape = 27;
constexpr uint16_t KeyTab = 9;
constexpr uint16_t KeyUp = 38;
constexpr uint16_t KeyDown = 40;
constexpr uint16_t KeyPageUp = 33;
constexpr uint16_t KeyPageDown = 34;

// Widest '^' row of the scroll indicator.
constexpr int32_t MaxIndicatorLength = 254;

// Maps a log message's kind to its line colour; a kind other than 0, 1 or 2, negative ones
// included, is shown in red.
Color4 KindColor(int32_t kind)
{
    switch (kind) {
    case 0:
        return Console::White;
    case 1:
        return Console::Green;
    case 2:
        return Console::Grey;
    default:
        return Console::Red;
    }
}

// The upper limit always belongs to the range, the lower one only when asked. With low 0 and high
// 1, a value of 1 passes either way, while 0 passes only if lowInclusive is set.
bool InRange(float value, float low, bool lowInclusive, float high)
{
    // Not-a-number counts as out of range, so the caller replaces it instead of letting it reach
    // the panel's position or colour.
    if (std::isnan(value))
        return false;
    return (lowInclusive ? value >= low : value > low) && value <= high;
}

} // namespace

// Falls back to 1 while there is no GUI manager or no camera, so callers need no check of their
// own.
float Console::GetGuiWidth() const
{
    const GUIManager* gui = GUIManager::instance;
    return gui != nullptr && gui->GetCamera() != nullptr ? gui->GetCamera()->width2D : 1.0f;
}

// Besides placing the panel, this height is the upper limit CorrectSettings applies to the panel
// size.
float Console::GetGuiHeight() const
{
    const GUIManager* gui = GUIManager::instance;
    return gui != nullptr && gui->GetCamera() != nullptr ? gui->GetCamera()->height2D : 1.0f;
}

Console::Console(const ShaderDescriptor& material, const std::string& consoleFont, const std::wstring& titleText,
                 float panelAlpha, float panelSize, float slideSpeed)
    : title(titleText), fontName(consoleFont)
{
    const float guiWidth = GetGuiWidth();
    const float guiHeight = GetGuiHeight();

    // The settings; a value from the configuration file replaces the
    // argument, unless it lies outside the range the panel can use.
    if (Config* config = Config::instance) {
        // Registration itself fills the fields, from the default text or a waiting line of the
        // file, so this branch assigns nothing. The registry is given the fields' addresses, and
        // later changes go straight into them.
        config->RegisterVariable(FloatToString(panelAlpha, 4), "ui_console_alpha", ConfigFloat, true, &alpha, false);
        config->RegisterVariable(FloatToString(panelSize, 4), "ui_console_size", ConfigFloat, true, &size, false);
        config->RegisterVariable(FloatToString(slideSpeed, 4), "ui_console_speed", ConfigFloat, true, &speed, false);
        config->RegisterVariable("~", "ui_console_key", ConfigString, true, &toggleKey, false);
        // A panel that never moves is no console.
        config->SetRange("ui_console_speed", 1.0, 1.0e6);
    } else {
        alpha = panelAlpha;
        size = panelSize;
        speed = slideSpeed;
        toggleKey = "~";
    }
    // These must be stored before CorrectSettings runs, since it falls back to them when a
    // configured value is unusable.
    argumentAlpha = panelAlpha;
    argumentSize = panelSize;
    argumentSpeed = slideSpeed;
    CorrectSettings();

    GUIManager* gui = GUIManager::instance;
    // Without a GUI manager the widget pointers stay null. The other methods check for that, so
    // such a console still collects lines and runs commands.
    if (gui == nullptr)
        return;
    const GUIFont* font = gui->GetFontManager() != nullptr ? gui->GetFontManager()->GetFont(fontName) : nullptr;
    const float fontHeight = font != nullptr ? font->size : 0.0f;
    // Both follow the font size: a size of 15 gives a margin of 3 and rows 18 high. A font that
    // isn't found gives 0 for both.
    margin = fontHeight * 0.2f;
    lineHeight = fontHeight * 1.2f;
    prompt = L"]";

    // Closed, the panel lies just above the GUI area.
    panel = gui->CreateWindow(Vector2{0.0f, guiHeight}, Vector2{guiWidth, guiHeight}, nullptr, &material,
                              gui->GetRootWindow());
    panel->visible = false;
    panel->UpdateVisible();

    promptLabel = gui->CreateTextLabel(Vector2{0.0f, lineHeight + margin}, Vector2{guiWidth, lineHeight}, panel);
    promptLabel->SetFont(fontName);
    promptLabel->SetText(prompt);
    // MeasureWidth takes its setup from the prompt label, so that label must exist and have its
    // font before anything is measured.
    const float promptWidth = MeasureWidth(prompt);
    promptLabel->SetSize(Vector2{2.0f * promptWidth, lineHeight});

    // The input takes what the prompt leaves. With a GUI width of 1024 and a prompt 6 wide, the
    // input starts at 12 and is 1011 wide.
    const float inputWidth = guiWidth - 2.0f * promptWidth - 1.0f;
    input = gui->CreateEditBox(Vector2{2.0f * promptWidth, lineHeight + margin}, Vector2{inputWidth, lineHeight},
                               nullptr, nullptr, panel);
    input->SetFont(fontName);
    input->SetColor(Blue);
    input->maximumLength = MaxInputLength;
    input->SetMaxVisibleTextLength(inputWidth);
    SetInputActive(false);

    // Right-aligned: a label of no width whose text ends at its position.
    titleLabel = gui->CreateTextLabel(Vector2{guiWidth - 3.0f, margin}, Vector2{0.0f, lineHeight}, panel);
    titleLabel->SetFont(fontName);
    titleLabel->alignment = AlignRight;
    titleLabel->SetText(title);

    // As many '^' as fit twice into the width, found by bisection.
    int32_t low = 1;
    int32_t high = MaxIndicatorLength;
    int32_t best = 1;
    // Relies on a longer row never being narrower. If each '^' adds 5 and the GUI is 1024 wide,
    // 127 is too many (1270), and the search ends at 102 (1020). At least one '^' is kept even if
    // none fits.
    while (low <= high) {
        const int32_t middle = (low + high) / 2;
        if (2.0f * MeasureWidth(std::wstring(std::size_t(middle), L'^')) <= guiWidth) {
            best = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    scrollLabel = gui->CreateTextLabel(Vector2{0.0f, 2.0f * lineHeight + margin}, Vector2{guiWidth, lineHeight}, panel);
    scrollLabel->SetFont(fontName);
    scrollLabel->SetText(std::wstring(std::size_t(best), L'^'));
    scrollLabel->visible = false;
    scrollLabel->UpdateVisible();

    state = ConsoleClosed;
    historyIndex = 0;
    scrollOffset = 0;
    redraw = false;
    enabled = true;
}

Console::~Console()
{
    // The widgets are destroyed through the manager, so they are left alone if it has already
    // gone. The labels and the input line go before the panel that holds them.
    if (GUIManager* gui = GUIManager::instance) {
        DestroyLineLabels();
        for (GUITextLabel* label : {titleLabel, promptLabel, scrollLabel})
            if (label != nullptr)
                gui->DestroyTextLabel(label);
        if (input != nullptr)
            gui->DestroyEditBox(input);
        DestroyGUIWindow(panel);
    }
    lines.clear();
    history.clear();
}

// Lays the text out in a temporary label built from the prompt label, so nothing on screen
// changes. The bounds hold half the size, hence the doubling. Gives 0 while there is no prompt
// label.
float Console::MeasureWidth(const std::wstring& text) const
{
    if (promptLabel == nullptr)
        return 0.0f;
    GUITextLabel measuring(GUITextLabel::MeasureOnly{}, *promptLabel);
    measuring.SetText(text);
    return measuring.GetBounds().halfSize.x * 2.0f;
}

void Console::SetInputActive(bool active)
{
    if (input == nullptr)
        return;
    input->enabled = active;
    input->UpdateEnabled();
}

// Does nothing if already opening or open, so a repeated call can't wipe a half-typed line. Called
// while closing, it turns the panel round where it is, because Update moves it from its current
// position.
void Console::Open()
{
    if (state != ConsoleClosing && state != ConsoleClosed)
        return;
    state = ConsoleOpening;
    if (panel != nullptr) {
        panel->visible = true;
        panel->UpdateVisible();
    }
    if (input != nullptr)
        input->SetText(L"");
    SetInputActive(true);
}

// Only starts the slide; the panel stays visible until Update has moved it fully out. The input
// stops taking keys at once.
void Console::Close()
{
    if (state != ConsoleOpening && state != ConsoleOpen)
        return;
    state = ConsoleClosing;
    SetInputActive(false);
}

// Only stores the line, so it can be called in any state. The labels follow in the next Update
// that finds the console not closed.
void Console::Print(const Color4& color, const std::wstring& text)
{
    lines.push_back(std::make_unique<ConsoleLine>(ConsoleLine{color, text}));
    redraw = true;
}

void Console::CorrectSettings()
{
    // The test against the argument also stops an out-of-range argument from being reported again
    // every frame. Example: with a GUI height of 768 and an argument of 308, a configured size of
    // 900 is logged and becomes 308.
    auto correct = [](const char* name, float& value, bool lowInclusive, float high, float argument) {
        // An argument out of range itself is kept as the game gave it.
        if (InRange(value, 0.0f, lowInclusive, high) || value == argument)
            return;
        LogWarningW(L"Setting '" + ToWide(name) + L"': " + ToWide(FloatToString(value, 4)) + L" is out of range " +
                    (lowInclusive ? L"[" : L"(") + L"0.0000, " + ToWide(FloatToString(high, 4)) + L"], " +
                    ToWide(FloatToString(argument, 4)) + L" is used");
        value = argument;
    };
    correct("ui_console_alpha", alpha, false, 1.0f, argumentAlpha);
    correct("ui_console_size", size, false, GetGuiHeight(), argumentSize);
    correct("ui_console_speed", speed, true, INFINITY, argumentSpeed);
    // Only this copy is upper-cased for the lookup; the setting keeps the spelling it was given.
    std::string key = toggleKey;
    ToUpper(key);
    const std::vector<std::string>& names = Controls::KeyNames();
    if (std::find(names.begin(), names.end(), key) == names.end()) {
        LogWarningW(L"Setting 'ui_console_key': '" + ToWide(toggleKey.substr(0, 64)) +
                    L"' is not a key name, '~' is used");
        toggleKey = "~";
    }
}

// The old labels stay until the next rebuild, which removes them before it notices that there are
// no lines.
void Console::ClearLines()
{
    lines.clear();
    redraw = true;
}

void Console::Update()
{
    // Every message of the run, whatever the state.
    if (const MessageManager* log = MessageManager::instance)
        for (const LogMessage* message : log->newMessages)
            if (message != nullptr)
                Print(KindColor(message->kind), message->text);

    // The settings may have been changed from the console or a script
    // since the last frame.
    CorrectSettings();
    const Controls* controls = Controls::instance;
    // Handled before the movement below, so the panel starts to slide in the same frame as the key
    // press.
    if (enabled && controls != nullptr && controls->IsPressed(toggleKey)) {
        if (state == ConsoleClosing || state == ConsoleClosed)
            Open();
        else
            Close();
    }

    const float guiHeight = GetGuiHeight();
    const float frameTime = CurrentFrameTime();
    if (panel != nullptr) {
        Vector2 at = panel->position;
        switch (state) {
        case ConsoleOpening:
            at.y -= frameTime * speed;
            // A lower y shows more of the panel, and guiHeight - y is the part in view. With
            // height 768 and size 308 it stops at y = 460; an overshoot in a long frame is pulled
            // back to that.
            if (guiHeight - at.y > size) {
                at.y = guiHeight - size;
                state = ConsoleOpen;
                SetInputActive(true);
            }
            panel->SetPosition(at);
            break;
        case ConsoleClosing:
            at.y += frameTime * speed;
            if (at.y > guiHeight) {
                at.y = guiHeight;
                state = ConsoleClosed;
                panel->visible = false;
                panel->UpdateVisible();
                scrollOffset = 0;
            }
            panel->SetPosition(at);
            break;
        case ConsoleOpen:
            // Set again every frame so that a new size setting or GUI height takes effect while
            // the console is open.
            panel->SetPosition(Vector2{at.x, guiHeight - size});
            break;
        default:
            break;
        }
    }

    // The redraw flag stays set here, so lines printed while closed are laid out once the panel
    // opens.
    if (state == ConsoleClosed)
        return;

    if (panel != nullptr)
        panel->SetColor(1.0f, 1.0f, 1.0f, alpha);

    if (controls != nullptr && controls->IsDown("LCTRL") && controls->IsPressed("V") && input != nullptr) {
        const std::wstring pasted = GetClipboardTextW();
        if (!pasted.empty()) {
            // Pasted text goes to the end of the line, and the whole is cut to the limit: 500
            // characters plus 20 pasted leave 511.
            std::wstring text = input->GetText() + pasted;
            if (text.size() > std::size_t(MaxInputLength))
                text.resize(std::size_t(MaxInputLength));
            input->SetText(text);
        }
    }

    // Key-downs only: typed characters belong to the input line and never
    // count as keys here.
    const Window* window = Window::instance;
    const bool blocked = controls != nullptr && controls->inputBlocked;
    if (!blocked && window != nullptr && window->keyEvent)
        HandleKey(window->lastKey);

    if (scrollLabel != nullptr && scrollLabel->visible != (scrollOffset != 0)) {
        scrollLabel->visible = scrollOffset != 0;
        scrollLabel->UpdateVisible();
    }

    // Comes last so that lines printed or scrolled by this frame's key are already included.
    if (redraw)
        RebuildLines();
}

void Console::HandleKey(uint16_t code)
{
    switch (code) {
    case KeyEnter:
        if (input != nullptr)
            ExecuteInput(input->GetText());
        break;
    case KeyEscape:
        if (input != nullptr)
            input->SetText(L"");
        break;
    case KeyTab:
        // An empty line is skipped because it would complete as a bare '\', which matches every
        // name.
        if (input != nullptr && !input->GetText().empty())
            input->SetText(Complete(input->GetText()));
        break;
    case KeyUp:
        // historyIndex runs from 0 to history.size(), the top value standing for the new, empty
        // line. With three entries it starts at 3; Up gives 2, 1, 0 and then stays, and Down past
        // entry 2 empties the input.
        if (historyIndex > 0) {
            --historyIndex;
            if (input != nullptr)
                input->SetText(history[historyIndex]);
        }
        break;
    case KeyDown:
        if (historyIndex < history.size()) {
            ++historyIndex;
            if (input != nullptr)
                input->SetText(historyIndex < history.size() ? history[historyIndex] : std::wstring());
        }
        break;
    case KeyPageUp:
        // Scrolling stops once the oldest line sits at the bottom.
        if (scrollOffset < int32_t(std::min<std::size_t>(lines.size(), INT32_MAX))) {
            ++scrollOffset;
            redraw = true;
        }
        break;
    case KeyPageDown:
        if (scrollOffset > 0) {
            --scrollOffset;
            redraw = true;
        }
        break;
    default:
        break;
    }
}

void Console::DestroyLineLabels()
{
    GUIManager* gui = GUIManager::instance;
    for (GUITextLabel* label : lineLabels)
        if (gui != nullptr)
            gui->DestroyTextLabel(label);
    lineLabels.clear();
}

void Console::RebuildLines()
{
    redraw = false;
    DestroyLineLabels();
    GUIManager* gui = GUIManager::instance;
    if (gui == nullptr || panel == nullptr || lines.empty())
        return;
    const float guiWidth = GetGuiWidth();
    // The first three rows hold the title, the input and the scroll indicator. The newest line
    // comes next, and older ones follow at increasing y.
    float y = margin + 3.0f * lineHeight;
    // The first scroll step only brings up the indicator; lines move from the second on. With five
    // lines, offset 5 gives back 4, which starts at index 0, the oldest.
    const int64_t back = scrollOffset > 1 ? int64_t(scrollOffset) - 1 : 0;
    for (int64_t index = int64_t(lines.size()) - 1 - back; index >= 0; --index) {
        const ConsoleLine& line = *lines[std::size_t(index)];
        GUITextLabel* label = gui->CreateTextLabel(Vector2{0.0f, y}, Vector2{guiWidth, lineHeight}, panel);
        label->multiline = true;
        label->SetFont(fontName);
        label->SetColor(line.color);
        label->SetText(line.text);
        // The returned bounds aren't used; the call belongs between setting the text and reading
        // lineCount, so that the label is laid out first.
        label->GetBounds();
        lineLabels.push_back(label);
        // A label that reports no lines still takes one row, so labels can't pile up at the same
        // height.
        y += float(std::max(1, label->lineCount)) * lineHeight;
        // Labels are made only until the panel's visible height is filled. With margin 2.4, rows
        // of 14.4 and size 308, y starts at 45.6 and passes 308 after 19 single-row lines.
        if (y > size)
            break;
    }
}

void Console::ExecuteInput(const std::wstring& typed)
{
    // A copy: the caller may pass the input line's own text, emptied below.
    const std::wstring line = typed;
    // A lone '\' is what completion puts before a name, so it counts as nothing typed and stays in
    // the input.
    if (line.empty() || line == L"\\")
        return;
    if (input != nullptr)
        input->SetText(L"");
    Config* config = Config::instance;
    if (config == nullptr)
        return;
    std::string name;
    const int32_t result = config->ExecuteLine(ToNarrow(line), &name);
    if (result == ConfigLineEmpty)
        return;
    // The echo and the history carry one leading '\' whether or not it was typed: "vsync 1" is
    // kept as "\vsync 1".
    const std::wstring echoed = line[0] == L'\\' ? line : L"\\" + line;
    history.push_back(echoed);
    // Ends any browsing, so the next Up starts from the line just run.
    historyIndex = uint32_t(history.size());
    Print(Blue, prompt + echoed);
    if (result == ConfigLineNoValue)
        Print(White, L"'" + ToWide(name) + L"' is '" + ToWide(config->GetValueText(name)) + L"', default is '" +
                         ToWide(config->GetDefaultText(name)) + L"'\n");
    else if (result == ConfigLineUnknownName)
        Print(White, L"Unknown command '" + ToWide(name) + L"'\n");
}

std::wstring Console::Complete(const std::wstring& text)
{
    // Registered names are lower-case, so the typed text must be too before the comparison. With
    // no match, the text comes back in this changed form.
    std::wstring typed = ToLowerCopyW(text);
    if (typed.empty() || typed[0] != L'\\')
        typed.insert(typed.begin(), L'\\');
    std::vector<std::wstring> candidates;
    if (const Config* config = Config::instance) {
        std::vector<std::string> names;
        config->GetVariableNames(names);
        for (const std::string& name : names) {
            std::wstring candidate = L"\\" + ToWide(name);
            if (candidate.compare(0, typed.size(), typed) == 0 && candidate.size() >= typed.size())
                candidates.push_back(std::move(candidate));
        }
    }
    if (candidates.empty())
        return typed;
    // The name is complete, so a space is added and a value can be typed straight away.
    if (candidates.size() == 1)
        return candidates[0] + L" ";
    Print(Blue, typed);
    for (const std::wstring& candidate : candidates)
        Print(White, L"    " + candidate);
    Print(White, L" ");
    std::wstring common = candidates[0];
    for (const std::wstring& candidate : candidates) {
        std::size_t n = 0;
        while (n < common.size() && n < candidate.size() && common[n] == candidate[n])
            ++n;
        common.resize(n);
    }
    return common;
}

} // namespace VelkorEngine
