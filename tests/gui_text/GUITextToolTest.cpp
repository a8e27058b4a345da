/*
 * Writes XML text catalogues into a temporary data folder, builds a GUITextTool over them and
 * compares the texts, settings and error lines that come out. Services has to exist before a tool
 * is constructed, since the constructor reads the files through it and logs to it; the tool is
 * declared later and so is destroyed first. Settings found in a file go to the target passed to
 * the constructor, here one that records the calls. The language in a file changes the locale of
 * the whole process, so tests that depend on it save and restore it. Look-ups come after loading
 * and add a log line when GetText meets an unknown key.
 */
#include "engine/gui_text/GUITextTool.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileManager.h"
#include "support/PublishedValue.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

using GUITools::GUITextSettingsTarget;
using GUITools::GUITextTool;
using VelkorEngine::Utf8ToWide;

namespace {

// Data folder, log and file manager for one catalogue.
struct Services {
    Services()
        : log(L"Test", L"", false, false, L""),
          files(Utf8ToWide(folder.Path()), false)
    {
        // Tests compare the complete list of errors, so a message left from start-up would be
        // counted against the catalogue.
        log.ClearNewMessages(); // what the file manager said when made
    }
    // Error lines as they were logged, without the line break and "!" that
    // the log adds around them.
    std::vector<std::string> Errors() const
    {
        // The log is read without being cleared, so a second call returns the earlier lines again
        // followed by the new ones.
        std::vector<std::string> out;
        for (auto* message : log.newMessages) {
            // A message of another kind fails the test, so each call also checks that nothing but
            // errors was logged.
            EXPECT_EQ(message->kind, 3);
            std::wstring text = message->text;
            EXPECT_EQ(text.front(), L'\n');
            EXPECT_EQ(text.back(), L'!');
            // Takes off one character at each end: "\nabc!" has 5 characters, and substr(1, 3)
            // leaves "abc".
            out.push_back(VelkorEngine::WideToUtf8(text.substr(1, text.size() - 2)));
        }
        return out;
    }
    void Texts(const std::string& name, const std::string& bytes) const { folder.Write("data/texts/" + name, bytes); }

    // Members are made in this order and destroyed in reverse. The file manager needs the path of
    // the folder, and the log must be there to receive what the file manager says while it is
    // being made.
    testsupport::TempFolder folder;
    testsupport::PublishedValue<VelkorEngine::MessageManager> log;
    testsupport::PublishedValue<VelkorEngine::FileManager> files;
};

// Keeps the calls in the order they arrive, with their arguments. A setter called with empty
// letters leaves "input:", which differs from a setter that was not called and leaves nothing.
struct RecordingGui : GUITextSettingsTarget {
    void SetInputLetters(const std::wstring& letters) override { calls.push_back(L"input:" + letters); }
    void SetNoBreakLetters(const std::wstring& letters) override { calls.push_back(L"nobreak:" + letters); }
    void SetHardLineBreak(bool on) override { calls.push_back(on ? L"hard:1" : L"hard:0"); }
    std::vector<std::wstring> calls;
};

// Keeps the process locale of the tests as it was.
struct LocaleGuard {
    // A null locale only asks for the current name. The returned text belongs to the C library and
    // may change with the next setlocale call, so it is copied into strings at once.
    LocaleGuard() : ctype(std::setlocale(LC_CTYPE, nullptr)), collate(std::setlocale(LC_COLLATE, nullptr)) {}
    ~LocaleGuard()
    {
        std::setlocale(LC_CTYPE, ctype.c_str());
        std::setlocale(LC_COLLATE, collate.c_str());
    }
    std::string ctype, collate;
};

// A file with everything a text file should have, around `body`.
std::string TextFile(const std::string& body)
{
    // A missing language or input_letters element is logged as an error, so both are supplied here
    // to keep Errors() free for what a test is about. The input_letters element also becomes a key
    // of its own.
    return "<texts language=\"C\"><input_letters letters=\"ab\"/>" + body + "</texts>";
}

std::string Utf16(const std::string& utf8, bool bigEndian)
{
    std::string le;
    VelkorEngine::AppendUtf16LE(le, Utf8ToWide(utf8));
    // The byte order mark is added by hand, because the conversion above gives only the text
    // units.
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // Walks the text two bytes at a time and swaps each pair for big endian: 'A' is 41 00 in
    // little endian and becomes 00 41. A surrogate pair keeps its order, since only the bytes
    // within a unit are swapped.
    for (std::size_t i = 0; i + 1 < le.size(); i += 2)
        out += bigEndian ? std::string{le[i + 1], le[i]} : le.substr(i, 2);
    return out;
}

} // namespace

TEST(GUITextTool, ReadsKeyPathsFromUtf8AndUtf16Files)
{
    const std::string document =
        "<?xml version=\"1.0\"?>\n"
        "<texts language=\"C\">\n"
        "  <input_letters letters=\"abc\"/>\n"
        "  <menu>\n"
        "    <play text=\"Play\"/>\n"
        "    <options><sound text=\"Sound\"/></options>\n"
        "    <two second=\"written first\" a=\"written second\"/>\n"
        "  </menu>\n"
        "  <title text=\"Caf\xC3\xA9 \xE2\x80\xA6 \xF0\x9F\x98\x80\">\n"
        "    <sub text=\"Below\"/>\n"
        "  </title>\n"
        "</texts>\n";
    struct Encoding {
        const char* name;
        std::string bytes;
    };
    // The XML header names no encoding, so the same document has to be recognised from its bytes
    // alone, and all four forms must give identical texts.
    const Encoding encodings[] = {
        {"utf-8", document},
        {"utf-8 with mark", "\xEF\xBB\xBF" + document},
        {"utf-16le", Utf16(document, false)},
        {"utf-16be", Utf16(document, true)},
    };
    for (const Encoding& encoding : encodings) {
        SCOPED_TRACE(encoding.name);
        Services services;
        services.Texts("texts.xml", encoding.bytes);
        GUITextTool tool;

        EXPECT_EQ(tool.GetText("menu/play"), L"Play");
        EXPECT_EQ(tool.GetText("menu/options/sound"), L"Sound");
        // The text is the first attribute as written, whatever its name. Here 'second' stands
        // before 'a', so sorting the attributes by name would give the wrong one.
        EXPECT_EQ(tool.GetText("menu/two"), L"written first");
        EXPECT_EQ(tool.GetText("title/sub"), L"Below");
        // U+00E9, U+2026 and U+1F600 as UTF-16 units (the last one a pair).
        EXPECT_EQ(tool.GetText("title"), std::wstring(L"Caf\u00E9 \u2026 ") + wchar_t(0xD83D) + wchar_t(0xDE00));
        // A settings element with an attribute is an ordinary key as well. The root also has an
        // attribute, but it is left out of the paths and is no key.
        EXPECT_EQ(tool.GetText("input_letters"), L"abc");
        EXPECT_TRUE(services.Errors().empty());

        // Grouping elements and the root are not keys.
        for (const char* unknown : {"menu", "texts", "menu/options", "play", "menu/play/"}) {
            // 'menu/play/' is unknown because a look-up does not trim the closing slash, although
            // GetSubKeys accepts one.
            EXPECT_FALSE(tool.HasText(unknown)) << unknown;
            EXPECT_EQ(tool.GetText(unknown), L"***") << unknown;
        }
        // The log was still empty before the loop, so these five lines come from the five GetText
        // calls, and HasText added none.
        EXPECT_EQ(services.Errors(), (std::vector<std::string>{
                                         "(GUITextTool::GetText): There is no 'menu' text",
                                         "(GUITextTool::GetText): There is no 'texts' text",
                                         "(GUITextTool::GetText): There is no 'menu/options' text",
                                         "(GUITextTool::GetText): There is no 'play' text",
                                         "(GUITextTool::GetText): There is no 'menu/play/' text",
                                     }));
    }
}

TEST(GUITextTool, EmptyKeyGivesEmptyTextWithoutLogAndTextsStayValid)
{
    Services services;
    services.Texts("texts.xml", TextFile("<a text=\"A\"/>"));
    GUITextTool tool;
    const std::wstring& a = tool.GetText("a");
    const std::wstring& empty = tool.GetText("");
    // The placeholder and the empty text are checked only after both look-ups, so they have to be
    // separate objects that do not overwrite each other.
    const std::wstring& missing = tool.GetText("zzz");
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(missing, L"***");
    EXPECT_TRUE(tool.HasText("a"));
    EXPECT_FALSE(tool.HasText(""));
    EXPECT_FALSE(tool.HasText("zzz"));
    // Only the unknown key logged; HasText never does.
    EXPECT_EQ(services.Errors(), std::vector<std::string>{"(GUITextTool::GetText): There is no 'zzz' text"});
    // References point into the catalogue and survive further look-ups.
    for (int i = 0; i < 100; ++i)
        tool.GetText("a");
    // Comparing addresses shows that the look-up returns the stored string itself and not an equal
    // copy.
    EXPECT_EQ(&a, &tool.GetText("a"));
    EXPECT_EQ(a, L"A");
}

TEST(GUITextTool, FirstTextReadForAKeyWins)
{
    Services services;
    // Files are read in the order listed. Entries without a file name, or with an empty one, are
    // passed over silently, which is why only missing.xml adds to the errors counted below.
    services.Texts("texts_config.xml",
                   "<config>"
                   "<file file_name=\"one.xml\"/>"
                   "<note comment=\"no file name: ignored\"/>"
                   "<file file_name=\"\"/>"
                   "<file file_name=\"missing.xml\"/>"
                   "<file file_name=\"two.xml\"/>"
                   "</config>");
    // The rule holds within one file too: the second 'a' is dropped. Here 'b' only groups and has
    // no text, so the key 'b' stays free for a later file.
    services.Texts("one.xml", TextFile("<a text=\"one\"/><b><c text=\"one c\"/></b><a text=\"one again\"/>"));
    // This file adds 'd' and the still free 'b', but its 'a' and 'b/c' come too late and are
    // ignored.
    services.Texts("two.xml", TextFile("<a text=\"two\"/><d text=\"two d\"/><b text=\"two b\"><c text=\"two c\"/></b>"));
    // Ignored: the configuration file takes precedence over the default file.
    services.Texts("texts.xml", TextFile("<e text=\"default\"/>"));

    GUITextTool tool;
    EXPECT_EQ(tool.GetText("a"), L"one");
    EXPECT_EQ(tool.GetText("b/c"), L"one c");
    EXPECT_EQ(tool.GetText("b"), L"two b");
    EXPECT_EQ(tool.GetText("d"), L"two d");
    EXPECT_FALSE(tool.HasText("e"));

    // The missing file is logged (file error, then the root error) and the
    // next file is still read.
    std::vector<std::string> errors = services.Errors();
    // Stops the test here if the count is wrong, because the lines below index into the list.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("missing.xml"), std::string::npos) << errors[0];
    EXPECT_EQ(errors[1], "Root node not found in 'data\\texts\\missing.xml' format");
}

TEST(GUITextTool, AConfigurationWithoutItsRootElementIsLogged)
{
    Services services;
    services.Texts("texts_config.xml", "<!-- nothing configured -->");
    services.Texts("texts.xml", TextFile("<e text=\"default\"/>"));
    GUITextTool tool;
    // A configuration file that exists rules out the default file even when nothing can be read
    // from it, so there is no falling back to texts.xml.
    EXPECT_FALSE(tool.HasText("e"));
    const std::vector<std::string> errors = services.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("texts_config.xml' at position 0: No document element found"), std::string::npos)
        << errors[0];
}

TEST(GUITextTool, SubKeysListDescendantsInKeyOrder)
{
    Services services;
    // 'menuitem' and 'menu2' begin with the same letters as 'menu' without lying below it, so a
    // plain prefix comparison would wrongly list them.
    services.Texts("texts.xml", TextFile("<menu><play text=\"P\"/><options><sound text=\"S\"/></options></menu>"
                                         "<menuitem text=\"M\"/><menu2><x text=\"X\"/></menu2>"));
    GUITextTool tool;
    struct Case {
        const char* prefix;
        std::vector<std::string> expected;
    };
    // Results are relative to the prefix and sorted: 'menu/options/sound' becomes 'options/sound'
    // and precedes 'play', which is written first. A key is not listed under itself, so
    // 'menu/play' gives nothing, and neither does an empty or partial prefix.
    const Case cases[] = {
        {"menu", {"options/sound", "play"}},
        {"menu/", {"options/sound", "play"}},
        {"menu/options", {"sound"}},
        {"menu/play", {}},
        {"input_letters", {}},
        {"men", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // The entry already present shows that results are appended and the caller's list is not
        // cleared.
        std::vector<std::string> out{"kept"};
        tool.GetSubKeys(c.prefix, out);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(out, expected) << c.prefix;
    }
    EXPECT_TRUE(services.Errors().empty());
}

TEST(GUITextTool, SettingsReachTheGuiAndProblemsAreLogged)
{
    LocaleGuard locale;
    // The expected calls are in the order the tool makes them: input letters, no break letters,
    // then the line break flag, although that flag is an attribute of the root. Empty letters are
    // still passed on. A no_break_lines_letters element may be absent without an error, but one
    // lacking its letters is logged.
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::wstring> calls;
        std::vector<std::string> errors;
        // The attribute is read as a number: " 2" skips the blank and is on because it is not
        // zero, while "abc" reads as 0. Without the attribute the value is false and the setter is
        // not called.
        bool hardLineBreak;
    };
    // clang-format off
    const Case cases[] = {
        {"all settings",
         "<t language=\"C\" hard_line_break=\" 2\"><input_letters letters=\"xyz\"/>"
         "<no_break_lines_letters letters=\".!\"/></t>",
         {L"input:xyz", L"nobreak:.!", L"hard:1"},
         {},
         true},
        {"hard line break off", "<t language=\"C\" hard_line_break=\"0\"><input_letters letters=\"\"/></t>",
         {L"input:", L"hard:0"},
         {},
         false},
        {"no letters attributes",
         "<t language=\"C\"><input_letters/><no_break_lines_letters other=\"x\"/></t>",
         {},
         {"(GUITextTool::GUITextTool): Letters for input not found",
          "(GUITextTool::GUITextTool): No break lines letters not found"},
         false},
        {"no input node, no language", "<t hard_line_break=\"abc\"/>",
         {L"hard:0"},
         {"(GUITextTool::GUITextTool): Input letters node not found", "(GUITextTool::GUITextTool): Unknown language"},
         false},
        {"empty language", "<t language=\"\"><input_letters letters=\"a\"/></t>",
         {L"input:a"},
         {"(GUITextTool::GUITextTool): Unknown language"},
         false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Services services;
        services.Texts("texts.xml", c.file);
        RecordingGui gui;
        // The calls are compared straight after this line, so the constructor itself has to
        // deliver the settings.
        GUITextTool tool(&gui);
        EXPECT_EQ(gui.calls, c.calls);
        EXPECT_EQ(services.Errors(), c.errors);
        EXPECT_EQ(tool.GetHardLineBreak(), c.hardLineBreak);
    }
}

TEST(GUITextTool, LanguageSetsCharacterAndCollationLocale)
{
    LocaleGuard locale;
    // Starts from a known locale that differs from the one in the file, so that the change can be
    // seen.
    std::setlocale(LC_CTYPE, "C");
    std::setlocale(LC_COLLATE, "C");
    {
        Services services;
        services.Texts("texts.xml", "<t language=\"C.UTF-8\"><input_letters letters=\"a\"/></t>");
        GUITextTool tool;
        // The exact name is compared, so the test needs a C library that knows C.UTF-8.
        EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8");
        EXPECT_STREQ(std::setlocale(LC_COLLATE, nullptr), "C.UTF-8");
    }
    {
        // Without a language the locale stays as it is.
        Services services;
        // The previous tool is gone by now and its locale is still in force, so destroying a
        // catalogue does not undo the language.
        services.Texts("texts.xml", "<t><input_letters letters=\"a\"/></t>");
        GUITextTool tool;
        EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8");
    }
    // A name the C library does not know and no installed locale stands for
    // changes nothing.
    EXPECT_FALSE(GUITools::SetLanguageLocale("klingon"));
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8");
}

TEST(GUITextTool, MissingOrBrokenFileLeavesEveryKeyUnknown)
{
    struct Case {
        const char* name;
        const char* bytes; // null: no file at all
        const char* fileErrorPart;
    };
    // In the malformed file 'a' is never closed. Its text stands before the error, yet nothing
    // from the file may be kept.
    const Case cases[] = {
        {"missing", nullptr, "Failed to open"},
        {"malformed", "<texts language=\"C\"><a text=\"A\"></texts>", "XML format error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Services services;
        if (c.bytes)
            services.Texts("texts.xml", c.bytes);
        GUITextTool tool;
        EXPECT_TRUE(tool.texts.empty());
        std::vector<std::string> errors = services.Errors();
        // One failure gives two lines: the first from opening or parsing the file, the second
        // because no root node came out of it.
        ASSERT_EQ(errors.size(), 2u);
        EXPECT_NE(errors[0].find(c.fileErrorPart), std::string::npos) << errors[0];
        EXPECT_EQ(errors[1], "Root node not found in 'data\\texts\\texts.xml' format");
        EXPECT_EQ(tool.GetText("a"), L"***");
        EXPECT_EQ(tool.GetText(""), L"");
    }
}

TEST(GUITextTool, KeysOfAnyLengthAndDepthAreKept)
{
    // 2000 nested elements of one letter each, every one with a text, and
    // one element whose name alone is longer than 256 bytes: every key is
    // kept, however long.
    const int depth = 2000;
    std::string body;
    // Each element carries its depth counted from 0 as its text, so the outermost is "0" and the
    // third, 'k/k/k', is "2".
    for (int i = 0; i < depth; ++i)
        body += "<k t=\"" + std::to_string(i) + "\">";
    for (int i = 0; i < depth; ++i)
        body += "</k>";
    Services services;
    const std::string longName(300, 'n');
    // The elements after the chain show that the path is back at the root once 2000 levels have
    // closed; otherwise 'after' would be stored under a longer key.
    services.Texts("texts.xml", TextFile(body + "<after text=\"still read\"><" + longName + " text=\"long\"/></after>"));
    GUITextTool tool;

    std::string key = "k";
    // Starts at 1 because the key already holds one 'k'. The result has 2000 letters and 1999
    // slashes, and its text is "1999".
    for (int i = 1; i < depth; ++i)
        key += "/k";
    EXPECT_EQ(tool.GetText(key), std::to_wstring(depth - 1));
    EXPECT_EQ(tool.GetText("k/k/k"), L"2");
    EXPECT_EQ(tool.GetText("after"), L"still read");
    EXPECT_EQ(tool.GetText("after/" + longName), L"long");
    EXPECT_EQ(tool.texts.size(), std::size_t(depth) + 3); // the chain, input_letters, after and its child
    EXPECT_TRUE(services.Errors().empty());
}

TEST(GUITextTool, SampleGameTextsHaveTheStartUpKeys)
{
    // The shipped catalogue, read through the file manager from the sources.
    LocaleGuard locale;
    Services services;
    // The file is copied into the temporary data folder, so it passes through the same loading
    // path as the texts made up by the tests.
    services.folder.Write("data/texts/texts.xml",
                          testsupport::TempFolder::ReadFile(std::string(VELKOR_TEST_SOURCE_DIR) +
                                                            "/content/data/texts/texts.xml"));
    RecordingGui gui;
    GUITextTool tool(&gui);
    EXPECT_TRUE(services.Errors().empty());
    for (const char* key : {"game_title", "game_title/vorrel", "main_menu/welcome/player", "main_menu/profile_name",
                            "main_menu/delete_profile/text", "gameplay/ui/hint_unavailable",
                            "gameplay/ui/skip_unavailable", "gameplay/ui/give_item_window/you_got_a"})
        EXPECT_TRUE(tool.HasText(key)) << key;
    ASSERT_GE(gui.calls.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this checks the first
    // letters and leaves the rest of the alphabet open.
    EXPECT_EQ(gui.calls[0].rfind(L"input:abc", 0), 0u);
}
