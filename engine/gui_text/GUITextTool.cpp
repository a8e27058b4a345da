/*
 * Flattens XML text files into one sorted map from element path to wide string and answers lookups
 * from it. The constructor chooses the files and passes each to LoadTextFile, which takes the
 * settings from the root and two of its children, forwards them to the GUI target if there is one,
 * and then walks the tree to fill the map. The order of files matters in two opposite ways: for a
 * repeated text key the first file wins, while a setting given again replaces the earlier one. The
 * lookup methods only read the map.
 */
#include "engine/gui_text/GUITextTool.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileManager.h"
#include "engine/xml/XMLParser.h"

#include <clocale>
#include <climits>
#include <cstdint>
#include <memory>
#include <utility>

namespace GUITools {

using GameTools::XMLNodeA;
using GameTools::XMLNodeW;
using GameTools::XMLParser;
using VelkorEngine::FileError;
using VelkorEngine::LogErrorW;
using VelkorEngine::ToWide;

namespace {

const char* const ConfigPath = "data\\texts\\texts_config.xml";
const char* const DefaultTextsPath = "data\\texts\\texts.xml";
const char* const TextsFolder = "data\\texts\\";

// atoi over UTF-16 units: leading white space, an optional sign, then decimal
// digits up to the first other character; saturates instead of overflowing.
int32_t WideAtoi(const wchar_t* text)
{
    // Null reads as 0, and so does text that does not start with a number: "abc" gives 0, " -12px"
    // gives -12.
    if (!text)
        return 0;
    while (*text == L' ' || (*text >= L'\t' && *text <= L'\r'))
        ++text;
    bool negative = false;
    if (*text == L'+' || *text == L'-')
        negative = *text++ == L'-';
    int64_t value = 0;
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        value = value * 10 + (*text - L'0');
        // Held one above INT32_MAX so that the lowest value stays reachable: "-2147483648" keeps
        // 2147483648 and negates it exactly, while the same digits without a sign are cut to
        // 2147483647 below. Clamping at each digit also keeps a long run of digits from
        // overflowing 64 bits.
        if (value > int64_t(INT32_MAX) + 1)
            value = int64_t(INT32_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    return static_cast<int32_t>(value);
}

// Installed locales that stand for a language name of the data, best first.
const std::vector<std::string>& LocaleCandidates(const std::string& language)
{
    static const std::map<std::string, std::vector<std::string>> table = {
        {"english", {"en_US.UTF-8", "en_US.utf8", "en_GB.UTF-8", "en_GB.utf8", "C.UTF-8", "C.utf8"}},
        {"russian", {"ru_RU.UTF-8", "ru_RU.utf8"}},
        {"german", {"de_DE.UTF-8", "de_DE.utf8"}},
        {"french", {"fr_FR.UTF-8", "fr_FR.utf8"}},
        {"spanish", {"es_ES.UTF-8", "es_ES.utf8"}},
        {"italian", {"it_IT.UTF-8", "it_IT.utf8"}},
        {"dutch", {"nl_NL.UTF-8", "nl_NL.utf8"}},
        {"polish", {"pl_PL.UTF-8", "pl_PL.utf8"}},
        {"portuguese", {"pt_PT.UTF-8", "pt_PT.utf8", "pt_BR.UTF-8", "pt_BR.utf8"}},
        {"swedish", {"sv_SE.UTF-8", "sv_SE.utf8"}},
        {"czech", {"cs_CZ.UTF-8", "cs_CZ.utf8"}},
        {"japanese", {"ja_JP.UTF-8", "ja_JP.utf8"}},
        {"korean", {"ko_KR.UTF-8", "ko_KR.utf8"}},
        {"chinese", {"zh_CN.UTF-8", "zh_CN.utf8", "zh_TW.UTF-8", "zh_TW.utf8"}},
    };
    // Static because the function returns a reference, which must outlive the call.
    static const std::vector<std::string> none;
    // The table's names are lower case, so "English" and "ENGLISH" both find "english".
    auto it = table.find(VelkorEngine::ToLowerCopy(language));
    return it == table.end() ? none : it->second;
}

bool SetCategory(int category, const std::string& language)
{
    // The name itself goes first, so a full locale name works without a table entry. A failed
    // setlocale returns null and changes nothing, which allows one attempt after another.
    if (std::setlocale(category, language.c_str()))
        return true;
    for (const std::string& candidate : LocaleCandidates(language))
        if (std::setlocale(category, candidate.c_str()))
            return true;
    return false;
}

} // namespace

bool SetLanguageLocale(const std::string& language)
{
    if (language.empty())
        return false;
    // Both calls are made before the results are joined; putting them straight into the && would
    // skip the collation whenever the first one fails.
    bool ctype = SetCategory(LC_CTYPE, language);
    bool collate = SetCategory(LC_COLLATE, language);
    return ctype && collate;
}

GUITextTool::GUITextTool(GUITextSettingsTarget* guiTarget)
    : gui(guiTarget)
{
    VelkorEngine::FileManager* files = VelkorEngine::FileManager::instance;
    // An existing list file decides alone: if it cannot be read or names no files, the default
    // text file is not tried and the map stays empty.
    if (files && files->FileExists(ConfigPath)) {
        std::unique_ptr<XMLNodeA> root;
        try {
            XMLParser().LoadFile(ConfigPath, root);
            XMLParser::RequireRoot(root.get(), ToWide(ConfigPath));
        } catch (const FileError& error) {
            LogErrorW(error.message);
        }
        if (root) {
            for (const XMLNodeA* child : root->GetChildren()) {
                std::string fileName;
                XMLNodeA::ReadStringAttribute(child, "file_name", fileName);
                if (!fileName.empty())
                    LoadTextFile(TextsFolder + fileName);
            }
        }
    } else {
        LoadTextFile(DefaultTextsPath);
    }
    // Both are members because GetText returns references to them; a local string would dangle.
    emptyText.clear();
    missingText = L"***";
}

GUITextTool::~GUITextTool() = default;

void GUITextTool::LoadTextFile(const std::string& path)
{
    std::unique_ptr<XMLNodeW> root;
    try {
        XMLParser().LoadFile(path, root);
    } catch (const FileError& error) {
        LogErrorW(error.message);
        // Drops whatever was built before the error, so a failed load takes the missing-root exit
        // below and logs a second message there.
        root.reset();
    }
    if (!root) {
        LogErrorW(L"Root node not found in '" + ToWide(path) + L"' format");
        return;
    }

    // A missing node or attribute is logged but does not stop the file; the letters from an
    // earlier file then stay. The node is also an ordinary child of the root, so the walk below
    // stores its first attribute as a text too.
    if (const XMLNodeW* input = root->GetChild("input_letters")) {
        if (const wchar_t* letters = input->GetAttribute("letters")) {
            inputLetters = letters;
            if (gui)
                gui->SetInputLetters(inputLetters);
        } else {
            LogErrorW(L"(GUITextTool::GUITextTool): Letters for input not found");
        }
    } else {
        LogErrorW(L"(GUITextTool::GUITextTool): Input letters node not found");
    }

    // Unlike the input letters, a missing node passes silently here; only a node without its
    // attribute is logged.
    if (const XMLNodeW* noBreak = root->GetChild("no_break_lines_letters")) {
        if (const wchar_t* letters = noBreak->GetAttribute("letters")) {
            noBreakLetters = letters;
            if (gui)
                gui->SetNoBreakLetters(noBreakLetters);
        } else {
            LogErrorW(L"(GUITextTool::GUITextTool): No break lines letters not found");
        }
    }

    const wchar_t* languageValue = root->GetAttribute("language");
    std::string language = languageValue ? VelkorEngine::WideCharsToNarrow(languageValue) : std::string();
    if (!language.empty())
        SetLanguageLocale(language);
    else
        LogErrorW(L"(GUITextTool::GUITextTool): Unknown language");

    // Without the attribute the earlier value stands. A non-zero number turns the setting on, and
    // text without digits counts as 0 and turns it off.
    if (const wchar_t* hard = root->GetAttribute("hard_line_break")) {
        hardLineBreak = WideAtoi(hard) != 0;
        if (gui)
            gui->SetHardLineBreak(hardLineBreak);
    }

    // Depth-first walk in document order without recursion: one frame per
    // open element, and one key buffer cut back to the frame's length.
    struct Frame {
        const XMLNodeW* node;
        // Advanced before the child's own frame is pushed, so the walk resumes at the next sibling
        // after that subtree is done.
        std::size_t nextChild;
        // 0 for the root, which is why the root's name appears in no key.
        std::size_t keyLength;
    };
    std::vector<Frame> frames;
    frames.push_back({root.get(), 0, 0});
    std::string key;
    while (!frames.empty()) {
        // Growing the vector can invalidate this reference, so the push stands last in the loop
        // and nothing reads frame after it.
        Frame& frame = frames.back();
        if (frame.nextChild >= frame.node->GetChildCount()) {
            frames.pop_back();
            continue;
        }
        const XMLNodeW* child = frame.node->GetChildAt(frame.nextChild++);
        // Cuts the key back to the parent's path. Below "menu", length 4, the child "start" gives
        // "menu/start"; for its sibling "exit" the key is cut to "menu" again and becomes
        // "menu/exit".
        key.resize(frame.keyLength);
        if (!key.empty())
            key += '/';
        key += child->GetName();
        // An element without attributes gets no entry, but its name still becomes part of its
        // descendants' keys.
        if (!key.empty() && child->GetAttributeCount() > 0) {
            const wchar_t* value = child->GetAttributeValue(0);
            // The first text read for a key wins.
            texts.emplace(key, value ? std::wstring(value) : std::wstring());
        }
        frames.push_back({child, 0, key.size()});
    }
}

const std::wstring& GUITextTool::GetText(const std::string& key) const
{
    // Answered before the lookup, so an empty key is not logged as missing.
    if (key.empty())
        return emptyText;
    auto it = texts.find(key);
    if (it != texts.end())
        return it->second;
    LogErrorW(L"(GUITextTool::GetText): There is no '" + ToWide(key) + L"' text");
    return missingText;
}

bool GUITextTool::HasText(const std::string& key) const { return texts.find(key) != texts.end(); }

void GUITextTool::GetSubKeys(const std::string& prefix, std::vector<std::string>& out) const
{
    if (prefix.empty())
        return;
    // The slash limits the match to descendants: "menu" becomes "menu/", which leaves out both
    // "menu" itself and "menubar/open".
    std::string start = prefix.back() == '/' ? prefix : prefix + "/";
    // Sorted keys with a common start form one unbroken run, so the search begins at its first key
    // and stops at the first mismatch. For "menu/", the key "menu/start" is appended as "start";
    // what out held before is kept.
    for (auto it = texts.lower_bound(start); it != texts.end(); ++it) {
        if (it->first.compare(0, start.size(), start) != 0)
            break;
        out.push_back(it->first.substr(start.size()));
    }
}

} // namespace GUITools
