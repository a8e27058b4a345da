#pragma once
// The drop-down text console: a panel that slides down from the top edge of
// the GUI area on its key, shows every log message of the run, and executes
// typed lines against the configuration, with history, name completion and
// clipboard paste. The game object creates it; the engine updates it once per
// frame (after the GUI input pass, before the new log messages are cleared)
// and deletes it first at shut-down.
#include "engine/core/GlobalPointerHolder.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {

class GUIEditBox;
class GUITextLabel;
class GUIWindow;
class ShaderDescriptor;

enum ConsoleState : int32_t {
    ConsoleOpening = 0,
    ConsoleOpen = 1,
    ConsoleClosing = 2,
    ConsoleClosed = 3,
};

// One printed line.
struct ConsoleLine {
    Color4 color;
    std::wstring text;
};

class Console : public GlobalPointerHolder<Console> {
public:
    // Longest input line.
    static constexpr int32_t MaxInputLength = 511;
    // Colours of the printed lines.
    static constexpr Color4 White{1.0f, 1.0f, 1.0f, 1.0f};
    static constexpr Color4 Green{0.0f, 1.0f, 0.0f, 1.0f};
    static constexpr Color4 Grey{0.5f, 0.5f, 0.5f, 1.0f};
    static constexpr Color4 Red{1.0f, 0.0f, 0.0f, 1.0f};
    static constexpr Color4 Blue{0.0f, 0.0f, 1.0f, 1.0f};

    // Needs the configuration and the GUI manager. Registers ui_console_alpha,
    // ui_console_size, ui_console_speed and ui_console_key; builds the panel
    // (hidden, just above the GUI area) in the font `fontName`. Does not
    // publish itself; its owner does (the engine's, in the game).
    Console(const ShaderDescriptor& material, const std::string& fontName, const std::wstring& title, float alpha,
            float size, float speed);
    virtual ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Once per frame: copies the log's new messages, handles the toggle key,
    // slides the panel and, while not closed, the input keys and the layout.
    void Update();
    // Closing or closed: opening, the panel shown, the input line emptied and
    // taking the typed keys.
    void Open();
    // Opening or open: closing, the input line no longer taking keys.
    void Close();
    void Print(const Color4& color, const std::wstring& text);
    // Runs one line through the configuration, with echo, history and the
    // answer for a bare value name or an unknown name.
    void ExecuteInput(const std::wstring& line);
    // The text completed against the configuration names; several
    // candidates are listed in the console.
    std::wstring Complete(const std::wstring& text);
    void ClearLines();

    bool IsEnabled() const { return enabled; }
    void SetEnabled(bool on) { enabled = on; }
    // The GUI area (the GUI camera's virtual size).
    float GetGuiWidth() const;
    float GetGuiHeight() const;

    int32_t state = ConsoleClosed;
    std::string toggleKey;
    float alpha = 0.95f;
    float size = 308.0f;
    float speed = 1000.0f;
    std::wstring prompt = L"]";
    std::wstring title;
    GUIWindow* panel = nullptr;
    std::string fontName;
    GUITextLabel* titleLabel = nullptr;
    GUITextLabel* promptLabel = nullptr;
    GUITextLabel* scrollLabel = nullptr;
    GUIEditBox* input = nullptr;
    std::vector<GUITextLabel*> lineLabels;
    std::vector<std::unique_ptr<ConsoleLine>> lines;
    std::vector<std::wstring> history;
    uint32_t historyIndex = 0;
    int32_t scrollOffset = 0;
    float margin = 0.0f;
    float lineHeight = 0.0f;
    bool redraw = false;
    bool enabled = true;
    // The constructor's arguments, used in place of values out of range.
    float argumentAlpha = 0.95f;
    float argumentSize = 308.0f;
    float argumentSpeed = 1000.0f;

private:
    // Brings the four settings back into what the panel can use, with a log
    // line for each correction: alpha in (0, 1], size in (0, GUI height],
    // a positive speed (each else its constructor argument) and a key name
    // the input service knows (else "~").
    void CorrectSettings();
    void SetInputActive(bool active);
    void HandleKey(uint16_t code);
    void RebuildLines();
    void DestroyLineLabels();
    float MeasureWidth(const std::wstring& text) const;
};

} // namespace VelkorEngine
