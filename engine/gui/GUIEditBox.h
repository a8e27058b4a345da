#pragma once
// A one-line text input: a text label that keeps an entered text, a caret and
// a horizontal scroll, takes the keys and characters the window received in
// this frame, and shows the visible part of the text with a blinking caret
// inserted as a rich-text span.
//
// Key-downs and typed characters arrive on separate channels of the window:
// the key table (Backspace, Home, End, arrows, Insert, Delete) acts on key
// codes only, and typed characters are never taken for keys.
#include "engine/gui/GUITextLabel.h"

#include <cstdint>
#include <string>

namespace VelkorEngine {

class GUISoundManager;

class GUIEditBox : public GUITextLabel {
public:
    // Key codes of the key table.
    enum Key : uint16_t {
        KeyBackspace = 8,
        KeyTab = 9,
        KeyEnter = 13,
        KeyEscape = 27,
        KeyPageUp = 0x21,
        KeyPageDown = 0x22,
        KeyEnd = 0x23,
        KeyHome = 0x24,
        KeyLeft = 0x25,
        KeyUp = 0x26,
        KeyRight = 0x27,
        KeyDown = 0x28,
        KeyInsert = 0x2D,
        KeyDelete = 0x2E,
    };
    // Characters scrolled back or ahead at once.
    static constexpr int32_t ScrollStep = 5;

    GUIEditBox(const ShaderDescriptor* descriptor, Vector2 position, GUISoundManager* soundManager,
               GUIFontManager* fontManager, Camera* camera, Vector2 size, const Model* sourceModel,
               GUIWindow* parent);
    ~GUIEditBox() override;

    bool ProcessMouse(Vector2 cursorPoint, bool buttonDown, bool buttonPressed) override;

    // The entered text (not cut to the maximum length); caret at the end.
    void SetText(const std::wstring& newText);
    const std::wstring& GetText() const { return editText; }
    void SetMaxVisibleTextLength(float width);
    void SetCaretCharacter(wchar_t character);
    void UpdateScroll();
    bool CanInsert(wchar_t character) const;
    // Bounds of a string laid out with the box's settings.
    static BoundingBox MeasureText(const GUIEditBox& box, const std::wstring& string);
    // Width of a string laid out with the box's settings.
    float MeasureWidth(const std::wstring& string) const;

    // One key code of the table; returns whether it belonged to the table.
    bool HandleKey(uint16_t code);
    // One typed character.
    void HandleCharacter(wchar_t character);
    // Whether the character passes the glyph and symbol tests.
    bool IsTypeable(wchar_t character) const;
    // Rebuilds the shown text when changed, and blinks the caret.
    void UpdateShownText();

    GUISoundManager* soundManager = nullptr;
    wchar_t caretCharacter = L'|';
    std::wstring caretString = L"|";
    int32_t maximumLength = 1024;
    float maximumTextWidth = 1024.0f;
    float visibleWidth = 1024.0f;
    bool overwrite = false;
    std::wstring inputLetters;
    bool anyCharacter = false;
    int32_t caret = 0;
    int32_t firstVisible = 0;
    std::wstring editText;
    bool changed = true;
    std::string printSound = "gui_default_edit_box_print";
    bool symbolsBlocked = false;

private:
    void AdvanceCaret(int32_t oldCaret, int32_t oldFirstVisible);
    void ScrollBackAfterErase(int32_t oldCaret);
    bool soundDue = false;
};

} // namespace VelkorEngine
