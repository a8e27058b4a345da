#pragma once
// The text catalogue: every user-visible text of the game, looked up by a
// text key. A key is the path of element names below the root of a text file,
// joined by "/" ("game_title", "gameplay/comments/rapid_clicks"); its text is
// the value of the element's first attribute, as UTF-16 units.
//
// The catalogue is read once, at construction, from "data\texts\texts_config.xml"
// when that file exists (it lists the text files to read) or else from
// "data\texts\texts.xml". Reading a text file also sets the C library's
// character-handling and collation locale from the root's "language", and
// hands the GUI the letters edit boxes accept, the letters before which lines
// must not break and the hard-line-break setting. File problems are logged,
// never raised.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace GUITools {

// What the catalogue hands to the GUI while it reads the text files. The GUI
// manager (or an adapter over it) implements it; without one the settings are
// only kept by the catalogue.
class GUITextSettingsTarget {
public:
    virtual ~GUITextSettingsTarget() = default;
    // Every character that edit boxes accept.
    virtual void SetInputLetters(const std::wstring& letters) = 0;
    // Characters before which a text line must not be broken.
    virtual void SetNoBreakLetters(const std::wstring& letters) = 0;
    // Default for text labels made later; also set on every existing label.
    virtual void SetHardLineBreak(bool on) = 0;
};

class GUITextTool {
public:
    explicit GUITextTool(GUITextSettingsTarget* gui = nullptr);
    virtual ~GUITextTool();
    GUITextTool(const GUITextTool&) = delete;
    GUITextTool& operator=(const GUITextTool&) = delete;

    // The empty text for an empty key, the stored text for a known key, else
    // "***" after logging "(GUITextTool::GetText): There is no '<key>' text".
    // The reference stays valid as long as the catalogue.
    const std::wstring& GetText(const std::string& key) const;
    // Whether the key is held; never logs.
    bool HasText(const std::string& key) const;
    // Appends, in key order, the rest of every key that begins with `prefix`
    // + "/" (a prefix ending in "/" is used as it is). Descendants at any depth
    // are listed. An empty prefix appends nothing.
    void GetSubKeys(const std::string& prefix, std::vector<std::string>& out) const;

    bool GetHardLineBreak() const { return hardLineBreak; }
    // The settings the text files gave (empty when none did).
    const std::wstring& GetInputLetters() const { return inputLetters; }
    const std::wstring& GetNoBreakLetters() const { return noBreakLetters; }

    std::map<std::string, std::wstring> texts;
    std::wstring emptyText;
    std::wstring missingText;
    bool hardLineBreak = false;

private:
    void LoadTextFile(const std::string& path);

    GUITextSettingsTarget* gui = nullptr;
    std::wstring inputLetters;
    std::wstring noBreakLetters;
};

// Sets LC_CTYPE and then LC_COLLATE for a language name of the data
// ("english", "russian", or a locale name such as "C.UTF-8"): the name itself
// when the C library knows it, else the first installed locale that stands
// for that language. Returns false (locale unchanged) when none is installed.
bool SetLanguageLocale(const std::string& language);

} // namespace GUITools
