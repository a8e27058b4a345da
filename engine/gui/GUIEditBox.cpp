/*
 * Edits one line of text from the window's key and character events and hands the part that fits
 * to the text label, with the caret inserted as markup. ProcessMouse drives it: the key first,
 * then the typed characters, then UpdateShownText, then at most one sound. The editing steps share
 * editText, caret and firstVisible, where 0 <= firstVisible <= caret <= length, and set changed so
 * that the label is laid out again. Widths come from laying strings out in a temporary label, so
 * scrolling searches by halving instead of measuring at each position.
 */
#include "engine/gui/GUIEditBox.h"

#include "engine/core/TimerManager.h"
#include "engine/gui/GUIFont.h"
#include "engine/gui/GUISoundManager.h"
#include "engine/input/Controls.h"
#include "engine/window/Window.h"

#include <algorithm>
#include <cmath>

namespace VelkorEngine {

namespace {

// Characters refused while symbols are blocked, in the order tested.
// clang-format off
constexpr wchar_t kBlockedSymbols[] = {
    0x7E, 0x21, 0x40, 0x23, 0x24, 0x25, 0x5E, 0x26, 0x2A, 0x28, 0x29, 0x5B, 0x5D, 0x7B, 0x7D, 0x3B,
    0x3A, 0x2D, 0x3D, 0x2B, 0x5F, 0x7C, 0x5C, 0x2F, 0x3E, 0x3C, 0x2E, 0x2C, 0x60, 0x2116, 0x3F,
};
// clang-format on

bool IsBlockedSymbol(wchar_t c)
{
    return std::find(std::begin(kBlockedSymbols), std::end(kBlockedSymbols), c) != std::end(kBlockedSymbols);
}

// Characters typed with Alt held are dropped by HandleCharacter. Without a Controls instance Alt
// counts as released.
bool AltHeld()
{
    const Controls* controls = Controls::instance;
    return controls != nullptr && (controls->IsDown("LALT") || controls->IsDown("RALT"));
}

} // namespace

GUIEditBox::GUIEditBox(const ShaderDescriptor* descriptor, Vector2 boxPosition, GUISoundManager* sounds,
                       GUIFontManager* fonts, Camera* boxCamera, Vector2 boxSize, const Model* sourceModel,
                       GUIWindow* parentWindow)
    : GUITextLabel(boxCamera, boxPosition, boxSize, sourceModel, descriptor, parentWindow, fonts, nullptr),
      soundManager(sounds)
{
}

GUIEditBox::~GUIEditBox() = default;

// Lays the string out in a separate label built from the box's settings, so measuring leaves the
// box's own shown text alone.
BoundingBox GUIEditBox::MeasureText(const GUIEditBox& box, const std::wstring& string)
{
    GUITextLabel measuring(GUITextLabel::MeasureOnly{}, box);
    measuring.SetText(string);
    return measuring.GetBounds();
}

// The bounds hold half sizes, hence the doubling.
float GUIEditBox::MeasureWidth(const std::wstring& string) const
{
    return MeasureText(*this, string).halfSize.x * 2.0f;
}

// Replaces the text without the tests of CanInsert. Scrolling restarts at 0 and UpdateScroll then
// moves it just far enough for the caret to fit.
void GUIEditBox::SetText(const std::wstring& newText)
{
    editText = newText;
    caret = std::max(0, std::min(int32_t(editText.size()), maximumLength - 1));
    firstVisible = 0;
    UpdateScroll();
    changed = true;
}

// Goes through SetText because the old scroll was computed for the old width; this also moves the
// caret to the end.
void GUIEditBox::SetMaxVisibleTextLength(float width)
{
    visibleWidth = width;
    SetText(std::wstring(editText));
}

void GUIEditBox::SetCaretCharacter(wchar_t character)
{
    caretCharacter = character;
    caretString = std::wstring(1, character);
    changed = true;
}

// Finds the smallest firstVisible, not below the present one, at which the text up to the caret
// plus the caret itself fits visibleWidth. With characters and caret 1 wide, a width of 6, caret
// 10 and firstVisible 0, the result is 5: five characters and the caret. Apart from the clamp to
// the caret it never scrolls back; callers lower firstVisible first when they want that.
void GUIEditBox::UpdateScroll()
{
    const int32_t length = int32_t(editText.size());
    caret = std::clamp(caret, 0, length);
    firstVisible = std::clamp(firstVisible, 0, caret);
    auto widthFrom = [this](int32_t first) {
        return MeasureWidth(editText.substr(std::size_t(first), std::size_t(caret - first)) + caretString);
    };
    if (firstVisible >= caret || !(widthFrom(firstVisible) > visibleWidth))
        return;
    int32_t lo = firstVisible;
    int32_t hi = caret;
    // Fallback when not even the caret alone fits: the shown part then starts at the caret.
    int32_t best = caret;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        if (widthFrom(mid) <= visibleWidth) {
            // A later start gives a shorter string, so after a fit the search goes on to the left
            // for an earlier start.
            best = mid;
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    firstVisible = best;
}

// The letter list filters only when it is not empty and anyCharacter is off. The text may hold at
// most maximumLength - 1 characters: with 1024, a character is refused once there are 1023. The
// width test appends the character at the end, wherever the caret stands.
bool GUIEditBox::CanInsert(wchar_t character) const
{
    if (!anyCharacter && !inputLetters.empty() && inputLetters.find(character) == std::wstring::npos)
        return false;
    if (int64_t(editText.size()) >= int64_t(maximumLength) - 1)
        return false;
    return MeasureWidth(editText + character) <= maximumTextWidth;
}

bool GUIEditBox::IsTypeable(wchar_t character) const
{
    const GUIFont* font = defaultRule != nullptr ? defaultRule->font : nullptr;
    const GUIGlyph* glyph = font != nullptr ? font->FindGlyph(uint16_t(character)) : nullptr;
    // GUIFont keeps no glyph for the space, so the space is accepted here by its code, unless
    // symbols are blocked. Other characters without a glyph are refused.
    bool accepted = glyph != nullptr ? glyph->typeable : (character == L' ' && !symbolsBlocked);
    if (accepted && symbolsBlocked && IsBlockedSymbol(character))
        accepted = false;
    return accepted;
}

void GUIEditBox::ScrollBackAfterErase(int32_t)
{
    // The caret reached the left edge of the shown part: show up to five
    // more characters before it.
    if (caret <= firstVisible) {
        // With caret 6 and firstVisible 7 this gives 2, so the characters before the caret come
        // into view; UpdateScroll moves forward again if they are too wide.
        firstVisible -= std::min(firstVisible, ScrollStep);
        UpdateScroll();
    }
}

// Moves the caret one place on from oldCaret, after an insertion or for the right arrow, and
// scrolls in steps instead of one character at a time.
void GUIEditBox::AdvanceCaret(int32_t oldCaret, int32_t oldFirstVisible)
{
    const int32_t length = int32_t(editText.size());
    // Puts the caret at the end for a moment to learn the scroll that shows the end of the text;
    // it limits the step below.
    caret = std::max(0, std::min(length, maximumLength - 1));
    firstVisible = 0;
    UpdateScroll();
    const int32_t endFirstVisible = firstVisible;
    caret = std::clamp(std::min(oldCaret + 1, maximumLength - 1), 0, length);
    const int32_t from = std::clamp(oldFirstVisible, 0, caret);
    // Measures one character past the caret as well, so scrolling starts before the caret touches
    // the right edge. The count is cut at the end of the text.
    const std::size_t count = std::min<std::size_t>(std::size_t(caret - from) + 1, editText.size() - std::size_t(from));
    if (MeasureWidth(editText.substr(std::size_t(from), count) + caretString) > visibleWidth)
        firstVisible = std::min(endFirstVisible, from + ScrollStep);
    else
        firstVisible = from;
    firstVisible = std::clamp(firstVisible, 0, caret);
}

// Returns true for a table key even when it changes nothing, such as Backspace at the start.
// Editing keys set changed and soundDue, while caret moves set only changed.
bool GUIEditBox::HandleKey(uint16_t code)
{
    const int32_t length = int32_t(editText.size());
    const int32_t oldCaret = caret;
    switch (code) {
    case KeyBackspace:
        // Always the character before the caret, also right before the last
        // character.
        if (caret >= 1 && caret <= length) {
            editText.erase(std::size_t(caret - 1), 1);
            caret -= 1;
            ScrollBackAfterErase(oldCaret);
            soundDue = true;
            changed = true;
        }
        return true;
    case KeyLeft:
        if (caret >= 1) {
            caret -= 1;
            ScrollBackAfterErase(oldCaret);
            changed = true;
        }
        return true;
    case KeyRight:
        if (caret < length) {
            AdvanceCaret(oldCaret, firstVisible);
            changed = true;
        }
        return true;
    case KeyHome:
        caret = 0;
        firstVisible = 0;
        changed = true;
        return true;
    case KeyEnd:
        caret = std::max(0, std::min(length, maximumLength - 1));
        UpdateScroll();
        changed = true;
        return true;
    case KeyInsert:
        overwrite = !overwrite;
        return true;
    case KeyDelete:
        if (caret >= 0 && caret < length) {
            // The caret keeps its index and the text before it is untouched, so the scroll needs
            // no update.
            editText.erase(std::size_t(caret), 1);
            soundDue = true;
            changed = true;
        }
        return true;
    case KeyTab:
    case KeyEnter:
    case KeyEscape:
    case KeyPageUp:
    case KeyPageDown:
    case KeyUp:
    case KeyDown:
        return true;
    default:
        return false;
    }
}

void GUIEditBox::HandleCharacter(wchar_t character)
{
    // Control characters come with their keys on the key channel.
    if (character < 0x20 || character == 0x7F)
        return;
    if (AltHeld() || !IsTypeable(character))
        return;
    // Taken before the edit because AdvanceCaret overwrites both fields while it works out the new
    // scroll.
    const int32_t oldCaret = caret;
    const int32_t oldFirstVisible = firstVisible;
    const int32_t length = int32_t(editText.size());
    if (overwrite) {
        if (caret >= length) {
            if (!CanInsert(character))
                return;
            editText.push_back(character);
        } else {
            editText[std::size_t(caret)] = character;
        }
    } else {
        if (!CanInsert(character))
            return;
        editText.insert(std::size_t(std::clamp(caret, 0, length)), 1, character);
    }
    soundDue = true;
    changed = true;
    AdvanceCaret(oldCaret, oldFirstVisible);
}

// Must run on each pass, not just after edits, since the caret's blinking is done by recolouring
// it here.
void GUIEditBox::UpdateShownText()
{
    const int32_t length = int32_t(editText.size());
    caret = std::clamp(caret, 0, length);
    firstVisible = std::clamp(firstVisible, 0, caret);
    if (changed) {
        changed = false;
        std::wstring rest = editText.substr(std::size_t(firstVisible));
        // Finds the longest beginning of the visible text that fits, keeping at least one
        // character.
        if (rest.size() > 1 && MeasureWidth(rest) > visibleWidth) {
            std::size_t lo = 1;
            std::size_t hi = rest.size();
            std::size_t best = 1;
            while (lo <= hi) {
                const std::size_t mid = (lo + hi) / 2;
                if (MeasureWidth(rest.substr(0, mid)) <= visibleWidth) {
                    best = mid;
                    lo = mid + 1;
                } else {
                    hi = mid - 1;
                }
            }
            rest.resize(best);
        }
        const std::size_t at = std::min(std::size_t(caret - firstVisible), rest.size());
        // For "hello" with firstVisible 1 and caret 3, "ello" becomes "el{rule}{|}lo", and the
        // caret is then coloured at index 2.
        rest.insert(at, L"{rule}{" + caretString + L"}");
        // Calls the label's version by name: the box's own SetText would store the markup as the
        // entered text and reset the caret.
        GUITextLabel::SetText(rest);
    }
    const double time = TimerManager::instance != nullptr ? TimerManager::instance->GetTime() : 0.0;
    // Doubling the time gives alternate halves: 0.3 shows the caret, 0.7 hides it. Without a timer
    // the time stays 0 and an enabled box shows its caret steadily.
    const bool shown = effectiveEnabled && (int64_t(std::floor(2.0 * time)) % 2 == 0);
    const Color4 hidden{0.0f, 0.0f, 0.0f, 0.0f};
    SetCharacterColor(std::size_t(caret - firstVisible), shown ? defaultRule->color : hidden);
}

// When the base pass returns false, no input is taken and the shown text is not rebuilt. A
// disabled or blocked box skips the input but still refreshes its text.
bool GUIEditBox::ProcessMouse(Vector2 cursorPoint, bool buttonDown, bool buttonPressed)
{
    if (!GUIWindow::ProcessMouse(cursorPoint, buttonDown, buttonPressed))
        return false;
    Window* window = Window::instance;
    const bool blocked = Controls::instance != nullptr && Controls::instance->inputBlocked;
    if (effectiveEnabled && !blocked && window != nullptr) {
        if (window->keyEvent)
            HandleKey(window->lastKey);
        if (window->charEvent) {
            // typedText may carry several characters for one pass; lastChar stands in when it is
            // empty.
            const std::wstring typed = window->typedText.empty() ? std::wstring(1, wchar_t(window->lastChar))
                                                                 : window->typedText;
            for (wchar_t character : typed)
                HandleCharacter(character);
        }
    }
    UpdateShownText();
    if (soundDue) {
        // One flag covers the whole pass, so several edits in it play a single sound.
        soundDue = false;
        if (soundManager != nullptr)
            soundManager->Play(printSound);
    }
    return true;
}

} // namespace VelkorEngine
