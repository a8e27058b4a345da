// The player windows of the main menu: the welcome window's first profile
// and its placeholder name, new profiles with their name rules, deleting,
// choosing from the list, play-mode starts and the variables written after
// every change of the active profile.
#include "engine/files/SaveTransaction.h"
#include "engine/core/Errors.h"
#include "engine/core/Paths.h"
#include "engine/files/FileManager.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIEditBox.h"
#include "engine/gui/GUIScrollArea.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/gui_text/GUIFontTool.h"
#include "engine/gui_text/GUITextTool.h"
#include "game/shell/GameProfile.h"
#include "game/shell/ProfilesScreen.h"
#include "game_shell/ShellTestSupport.h"
#include "platform/window/Events.h"
#include "quest_engine/profile/ProfileHOG.h"
#include "scene_tools/player/SceneLayer.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include <gtest/gtest.h>

namespace {

using QuestEngine::ProfileHOG;
using TheGame::GameHandlerProfiles;

// The game's own profiles: hidden-object profiles with the game's records.
using HogProfiles = TheGame::ProfileManager;

// The file is read in binary, so its bytes arrive unchanged, line ends and UTF-8 letters included.
// A file that cannot be opened gives an empty string and no error, so a wrong path shows up later,
// where the caller looks for something in the text.
std::string SourceFile(const std::string& relative)
{
    std::ifstream in(std::string(VELKOR_TEST_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds the smallest menu layers that the handler can work with, with `rows` buttons in the
// players' list. The rows carry two-digit names, so 3 rows give name_00, name_01 and name_02;
// Row() forms the same digits, and the two must stay alike. The list window is 200 high in a
// scroll area of 50.
std::string ProfileWindows(int rows)
{
    std::string list;
    for (int i = 0; i < rows; ++i) {
        const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        list += "<name_" + n + " type='button' size='100 10'><title type='text_label' size='100 10'/></name_" + n +
                ">";
    }
    return "<window_main_menu size='100 100'><controls size='100 100'><button_profile size='100 100'>"
           "<profile_name_text type='text_label' size='100 20'/><scores_text type='text_label' size='100 20'/>"
           "</button_profile></controls></window_main_menu>"
           "<window_welcome size='100 100'><controls size='100 100'><edit_box size='100 20'>"
           "<text type='edit_box' size='100 20' max_text_character_count='20'/></edit_box></controls>"
           "</window_welcome>"
           "<window_create_profile size='100 100'><controls size='100 100'><edit_box size='100 20'>"
           "<text type='edit_box' size='100 20' max_text_character_count='20'/></edit_box>"
           "<button_0 type='button' size='10 10'/><button_1 type='button' size='10 10'/></controls>"
           "</window_create_profile>"
           "<window_delete_profile size='100 100'><controls size='100 100'>"
           "<text type='text_label' size='100 20'/></controls></window_delete_profile>"
           "<window_profiles size='100 100'><controls size='100 100'>"
           "<scroll type='scroll_area' size='100 50' content_window='./window_users'>"
           "<window_users size='100 200'>" +
           list + "</window_users></scroll><button_0 type='button' size='10 10'/></controls></window_profiles>";
}

// The sample game's own menu scene, its texts and its baked fonts, the
// widgets set up from the scene file as the game does; without the scene's
// pictures and script, which the screen does not need.
struct SampleMenu {};

// Holds the menu, the profile list and the handler over a temporary folder. One constructor builds
// them from the small layers of ProfileWindows, the other from the sample scene with its real
// texts and fonts; both end in Prepare. A test then sets variables or widget fields, runs Step for
// a frame of the handler, and reads variables, labels and the list back.
struct ProfilesScreen : shelltest::ShellServices {
    explicit ProfilesScreen(const std::string& layers = ProfileWindows(3), bool skipMenus = false)
    {
        Prepare(layers, skipMenus);
    }
    explicit ProfilesScreen(SampleMenu)
    {
        // Hands widget kinds 10 to 15 the factories kept in savedFactories. This has to come
        // before Prepare, which creates the menu and with it the widgets of the scene.
        for (int32_t kind = FirstWidgetKind; kind <= LastWidgetKind; ++kind)
            SceneTools::SetSubAnimationFactory(kind, savedFactories[kind]);
        const std::filesystem::path baked = std::filesystem::path(VELKOR_GAME_FOLDER) / "data/fonts";
        // The baked fonts go to the same relative place in the test's folder that they have in the
        // game's, one subfolder for each font. They are copied before the font tool is made, as is
        // fonts.xml.
        for (const char* font : {"console", "main", "title"}) {
            const std::filesystem::path to = std::filesystem::path(folder.Path()) / "data/fonts" / font;
            std::filesystem::create_directories(to);
            std::filesystem::copy(baked / font, to, std::filesystem::copy_options::recursive);
        }
        WriteData("data\\fonts\\fonts.xml", SourceFile("content/data/fonts/fonts.xml"));
        fonts = std::make_unique<GUITools::GUIFontTool>();
        WriteData("data\\texts\\texts.xml", SourceFile("content/data/texts/texts.xml"));
        // The screen's own catalogue looked for the file before it was
        // written; the folders are read again.
        VelkorEngine::FileManager::instance->ForgetFolderCache();
        const GUITools::GUITextTool sampleTexts;
        texts.texts = sampleTexts.texts;
        // Kept in a member as well as given to the GUI, so that a test can go through the same
        // letters the name boxes accept.
        letters = sampleTexts.GetInputLetters();
        gui->SetInputLetters(letters);
        std::string scene = SourceFile("content/data/ui/main_menu_loaded.xml");
        // Takes the shader attributes out of the scene text, so that ` shader="glow"` would vanish
        // together with its leading space and leave well-formed XML.
        scene = std::regex_replace(scene, std::regex(" shader=\"[a-z_]*\""), "");
        // Joins the text before `<scripts>` to the text after `</scripts>`; the 10 is the length
        // of that closing tag. The scene has to contain both tags, since the results of find are
        // used without a check.
        scene = scene.substr(0, scene.find("<scripts>")) + scene.substr(scene.find("</scripts>") + 10);
        // With a scene given, the layers argument is not used, and Prepare leaves the texts loaded
        // above in place instead of setting its four short ones.
        Prepare("", false, scene);
    }
    // The scene kinds of the widgets: button to edit box.
    static constexpr int32_t FirstWidgetKind = 10;
    static constexpr int32_t LastWidgetKind = 15;

    // The order matters here: the data files are written first, then the profile list, then the
    // menu that takes the list, and last the handler that takes both. An empty `scene` means that
    // the document is made from `layers` and that short texts with known wording are used, which
    // the tests compare letter by letter.
    void Prepare(const std::string& layers, bool skipMenus, const std::string& scene = "")
    {
        // Copies quest_se.xml, navigation_se.xml, quest_ce.xml and navigation_ce.xml from the
        // game's content, so both play modes have their hint files under the test's own data
        // folder.
        for (const char* mode : {"se", "ce"})
            for (const char* kind : {"quest_", "navigation_"}) {
                const std::string name = std::string(kind) + mode + ".xml";
                WriteData("data\\hint_system\\" + name, SourceFile("content/data/hint_system/" + name));
            }
        WriteData("data\\ui\\main_menu_loaded.xml",
                  scene.empty() ? "<menu><layers>" + layers + "</layers><animations/><maps/></menu>" : scene);
        std::filesystem::create_directories(folder.Path() + "/user");
        // The profiles are kept in a `user` folder inside the test's folder. Tests rely on that
        // path: one looks for profiles.pmf there, another opens a second list over the same folder
        // to stand for the next start.
        list = std::make_unique<HogProfiles>(VelkorEngine::Utf8ToWide(folder.Path() + "/user"));
        if (scene.empty())
            texts.texts = {{"main_menu/welcome/player", L"Player"},
                           {"main_menu/profile_name", L"Hello, %PROFILE_NAME%!"},
                           {"main_menu/delete_profile/text", L"Delete %PROFILE_NAME%?"},
                           {"gameplay/ui/scores_text_main_menu", L"Score: #TOTAL_SCORE#"}};
        // The menu is given plain pointers to the texts, the variables and the list, all owned by
        // this fixture or its base, so they have to stay alive for as long as the menu does.
        menu = std::make_unique<TheGame::GameMainMenu>(&texts, &variables, nullptr, list.get(),
                                                       gui->GetRootWindow());
        menu->Create();
        menu->justCreated = false; // the menu's own update is not part of these tests
        // Set before the handler is made, because the skipping happens in the handler's
        // constructor: the test of it finds the player ready without having run a single frame.
        if (skipMenus)
            variables.SetVariable("_engine_skip_menus", "1");
        handler = std::make_unique<GameHandlerProfiles>(&levels, &texts, list.get(), menu.get());
    }
    // Releases in the reverse order of making: the handler points to the menu and the list, the
    // menu points to the list, and the widgets' text rules point to fonts. A new member that
    // refers to one of these belongs in this order too.
    ~ProfilesScreen()
    {
        handler.reset();
        menu.reset();
        list.reset();
        fonts.reset();
    }
    // Looks the layer up by its path in the menu's scene and casts its window to T. A window of
    // another class gives null, which most tests dereference at once, so T has to match the
    // layer's type in the scene.
    template <class T>
    T* Widget(const std::string& path)
    {
        return dynamic_cast<T*>(menu->GetScenePlayer()->FindLayer(path)->GetWindow());
    }
    VelkorEngine::GUIEditBox* Edit(const char* path) { return Widget<VelkorEngine::GUIEditBox>(path); }
    VelkorEngine::GUIButton* RowButton(int i) { return Widget<VelkorEngine::GUIButton>(Row(i)); }
    VelkorEngine::GUITextLabel* RowTitle(int i) { return Widget<VelkorEngine::GUITextLabel>(Row(i) + "/title"); }
    // The path of a list row, counted from 0 and padded to two digits: Row(3) is the prefix
    // followed by "03", Row(14) the prefix followed by "14".
    static std::string Row(int i)
    {
        char number[12];
        std::snprintf(number, sizeof number, "%02d", i);
        return GameHandlerProfiles::RowPrefix + std::string(number);
    }
    // An empty string stands for no active profile, so a test can compare names without a null
    // check of its own.
    std::wstring Active() const
    {
        return list->GetActiveProfile() ? list->GetActiveProfile()->GetDisplayName() : L"";
    }
    // Null when there is no active profile, since a dynamic_cast of a null pointer gives null.
    // Callers add a profile first.
    ProfileHOG* ActiveHog() const { return dynamic_cast<ProfileHOG*>(list->GetActiveProfile()); }
    // One frame of the screen with the variables set first.
    void Step(std::initializer_list<std::pair<const char*, const char*>> set = {})
    {
        // The variables stay set after the frame unless the handler changes them. A window is
        // opened by setting its track variable to "1", so a test that opens the same window again
        // first empties that variable.
        for (const auto& [name, value] : set)
            variables.SetVariable(name, value);
        handler->Update();
    }
    // Opens the new-profile window, types a name and presses OK.
    void AddProfile(const std::wstring& name)
    {
        // Opening takes a frame of its own, before the name is set: the box gets its starting text
        // when the window opens, so a name put in earlier would be lost.
        Step({{"_engine_track_new_profile", "1"}});
        Edit(GameHandlerProfiles::NewProfileEditBox)->SetText(name);
        Step({{"_engine_add_profile", "1"}});
        // Nothing else closes the window here, so the variable is emptied by hand; otherwise the
        // next call would not count as a new opening.
        variables.SetVariable("_engine_track_new_profile", "");
    }

    // Stays null with the small layers and is filled only by the sample constructor, so text
    // measured against a font needs a fixture made with SampleMenu.
    std::unique_ptr<GUITools::GUIFontTool> fonts;
    std::wstring letters; // the letters of the sample's texts
    GUITools::GUITextTool texts;
    std::unique_ptr<HogProfiles> list;
    std::unique_ptr<TheGame::GameMainMenu> menu;
    std::unique_ptr<GameHandlerProfiles> handler;
};

// Follows the first player from the placeholder to a saved profile. The window's variable goes
// from "1" to "track" while it is open and to empty once the profile is made, and the request
// variable is emptied too, so one press adds one profile.
TEST(ProfilesScreen, TheWelcomeWindowMakesTheFirstProfileFromWhatThePlayerTyped)
{
    ProfilesScreen s;
    s.Step();
    VelkorEngine::GUIEditBox* box = s.Edit(GameHandlerProfiles::WelcomeEditBox);
    EXPECT_EQ(box->GetText(), L"Player") << "the default name is the placeholder";
    EXPECT_EQ(s.Var("_engine_is_any_profile"), "0");

    s.Step({{"_engine_track_welcome", "1"}});
    EXPECT_EQ(s.Var("_engine_track_welcome"), "track");
    EXPECT_EQ(s.Var("_engine_is_profile_name_empty"), "0");

    // Typing into the placeholder keeps only the typed letters.
    box->SetText(L"PlayerAnn");
    // The placeholder is taken off the front of the text, so "PlayerAnn" becomes "Ann". It happens
    // one time, which is why the spaces set next survive the following frame.
    s.Step();
    EXPECT_EQ(box->GetText(), L"Ann");
    box->SetText(L"  Ann  ");
    s.Step();
    EXPECT_EQ(box->GetText(), L"  Ann  ") << "the placeholder is cleared once";

    // A value left from an earlier player, put there so that its clearing by the new profile can
    // be seen below.
    s.variables.SetVariable("is_game_completed_for_ui", "1");
    s.Step({{"_engine_add_profile", "1"}});
    // The spaces around "  Ann  " were still in the box a moment ago; they are trimmed when the
    // profile is made, not while the name is being typed.
    EXPECT_EQ(s.Active(), L"Ann");
    EXPECT_EQ(s.Var("_engine_track_welcome"), "");
    EXPECT_EQ(s.Var("_engine_add_profile"), "");
    EXPECT_EQ(s.Var("is_game_completed_for_ui"), "");
    EXPECT_EQ(s.Var("_engine_is_any_profile"), "1");
    EXPECT_EQ(s.Widget<VelkorEngine::GUITextLabel>(GameHandlerProfiles::ProfileNameLabel)->GetText(),
              L"Hello, Ann!");
    EXPECT_TRUE(std::filesystem::exists(s.folder.Path() + "/user/profiles.pmf"));
}

TEST(ProfilesScreen, NameBoxesTakeTheSpaceOfTheLettersAndRefusePunctuation)
{
    // With the texts' letters: those letters, the space among them, but no
    // punctuation (the apostrophe and the quotation mark are no punctuation
    // of a name).
    {
        ProfilesScreen s;
        // Set before the first frame, so the boxes already have these letters when they are
        // tested. The string deliberately lists punctuation too, so that a refusal below comes
        // from the name rules and not from a missing letter. The x is the opposite case: an
        // ordinary letter, refused because the list lacks it.
        s.gui->SetInputLetters(L"abcAB 019-_.,!?'\"/\u2116\u00e9");
        s.Step();
        for (const char* path : {GameHandlerProfiles::WelcomeEditBox, GameHandlerProfiles::NewProfileEditBox}) {
            VelkorEngine::GUIEditBox* box = s.Edit(path);
            box->SetText(L"Ann");
            // The space goes in as a typed character, so it has to pass the box's own check, which
            // setting the text as a whole would not show.
            box->HandleCharacter(L' ');
            EXPECT_EQ(box->GetText(), L"Ann ") << path;
            for (wchar_t c : std::wstring(L"aB0'\"\u00e9"))
                EXPECT_TRUE(box->CanInsert(c)) << path << " " << int(c);
            for (wchar_t c : std::wstring(L"-_.,!?/\u2116x"))
                EXPECT_FALSE(box->CanInsert(c)) << path << " " << int(c);
        }
    }
    // Without letters the boxes block the punctuation themselves.
    ProfilesScreen bare;
    bare.Step();
    EXPECT_TRUE(bare.Edit(GameHandlerProfiles::WelcomeEditBox)->symbolsBlocked);
}

// Takes one accented name through typing, the greeting, the file name and a second reading from
// disk. The texts file supplies the letters, so the name must be typeable with what the sample
// game really offers.
TEST(ProfilesScreen, ANameWithAccentedLettersIsSavedAndReadBackAsTyped)
{
    // The sample game's letters: its name boxes take accented letters.
    const std::string texts = SourceFile("content/data/texts/texts.xml");
    const std::string key = "<input_letters letters=\"";
    // If the key is missing, find answers npos and the sum wraps around: with a key of 24
    // characters, start becomes 23. That is less than the key's size, so the check on the next
    // line stops the test before the text is cut at a wrong place.
    const std::size_t start = texts.find(key) + key.size();
    ASSERT_GE(start, key.size());
    ProfilesScreen s;
    s.gui->SetInputLetters(VelkorEngine::Utf8ToWide(texts.substr(start, texts.find('"', start) - start)));
    s.Step();
    // A plain player comes first, so the accented one is the second of two. After the reload, its
    // being active then shows that the choice was saved, not merely that there was a single
    // profile to take.
    s.AddProfile(L"Tester");

    const std::wstring name = L"Zo\u00eb \u00c5ngstr\u00f6m";
    s.Step({{"_engine_track_new_profile", "1"}});
    VelkorEngine::GUIEditBox* box = s.Edit(GameHandlerProfiles::NewProfileEditBox);
    // The name goes in letter by letter, so a refused letter is reported by its number and the
    // typing still continues to the end.
    for (wchar_t c : name) {
        EXPECT_TRUE(box->CanInsert(c)) << int(c);
        box->SetText(box->GetText() + c);
    }
    s.Step({{"_engine_add_profile", "1"}});
    ASSERT_EQ(s.Active(), name);
    EXPECT_EQ(s.Widget<VelkorEngine::GUITextLabel>(GameHandlerProfiles::ProfileNameLabel)->GetText(),
              L"Hello, " + name + L"!");
    // Its file is named by the plain letters of the name, a safe name on
    // every system.
    const std::wstring file = s.list->GetActiveProfile()->GetFileName();
    EXPECT_EQ(file.rfind(L"zongstrm_", 0), 0u) << VelkorEngine::WideToUtf8(file);
    for (wchar_t c : file)
        EXPECT_TRUE((c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_' || c == L'.') << int(c);

    // The next start reads the same name back, still the chosen player.
    HogProfiles again(VelkorEngine::Utf8ToWide(s.folder.Path() + "/user"));
    // A second list over the same folder shares no memory with the first, so what it finds must
    // have come from disk.
    again.LoadProfiles();
    ASSERT_NE(again.GetActiveProfile(), nullptr);
    EXPECT_EQ(again.GetActiveProfile()->GetDisplayName(), name);
    ASSERT_NE(again.FindProfile(name), nullptr);
    EXPECT_EQ(again.GetProfiles().size(), 2u);
}

// The box needs two frames to settle. In the first, the emptiness variable is still worked out
// from "Pla", and then the box is cleared; in the second, the variable sees the empty box and
// becomes "1". Adding is nevertheless accepted and uses the default name.
TEST(ProfilesScreen, AnEmptyOrShortWelcomeNameFallsBackToTheDefaultName)
{
    ProfilesScreen s;
    s.Step({{"_engine_track_welcome", "1"}});
    VelkorEngine::GUIEditBox* box = s.Edit(GameHandlerProfiles::WelcomeEditBox);
    box->SetText(L"Pla"); // shorter than the placeholder: the box is emptied
    s.Step();
    EXPECT_EQ(box->GetText(), L"");
    EXPECT_EQ(s.Var("_engine_is_profile_name_empty"), "0") << "read before the placeholder step";
    s.Step();
    EXPECT_EQ(s.Var("_engine_is_profile_name_empty"), "1");
    s.Step({{"_engine_add_profile", "1"}});
    EXPECT_EQ(s.Active(), L"Player");
}

// Goes through the new-profile window twice, without and with a profile listed. The first time the
// default name is offered, OK is enabled and there is nothing to cancel to; the second time the
// box starts empty, OK is off until something is typed, and Cancel works.
TEST(ProfilesScreen, NewProfileNamesAreTrimmedAndACaseOnlyDifferenceIsAConflict)
{
    ProfilesScreen s;
    s.Step({{"_engine_track_new_profile", "1"}});
    auto* ok = s.Widget<VelkorEngine::GUIButton>(GameHandlerProfiles::NewProfileOkButton);
    auto* cancel = s.Widget<VelkorEngine::GUIButton>(GameHandlerProfiles::NewProfileCancelButton);
    EXPECT_FALSE(cancel->enabled) << "no profile to go back to";
    // One more frame after opening, so that the OK button and the emptiness variable reflect the
    // text that the opening put into the box.
    s.Step();
    EXPECT_TRUE(ok->enabled) << "the first profile may take the default name";
    EXPECT_EQ(s.Var("_engine_is_profile_name_empty"), "0");
    s.Step({{"_engine_add_profile", "1"}});
    EXPECT_EQ(s.Active(), L"Player");
    s.variables.SetVariable("_engine_track_new_profile", "");

    s.Step({{"_engine_track_new_profile", "1"}});
    EXPECT_TRUE(cancel->enabled);
    EXPECT_EQ(s.Edit(GameHandlerProfiles::NewProfileEditBox)->GetText(), L"");
    s.Step();
    EXPECT_FALSE(ok->enabled) << "an empty name with profiles listed";
    EXPECT_EQ(s.Var("_engine_is_profile_name_empty"), "1");

    // The rows build on one another. "  Bob " is trimmed and accepted, "bob" and "PLAYER" differ
    // from listed names only by case and leave Bob active, and "Bobby" shows that a name is
    // compared as a whole, not by its beginning.
    struct Case {
        const wchar_t* typed;
        const char* conflict;
        const wchar_t* active;
    } cases[] = {
        {L"  Bob ", "", L"Bob"},
        {L"bob", "1", L"Bob"},
        {L"PLAYER", "1", L"Bob"},
        {L"Bobby", "", L"Bobby"},
    };
    for (const Case& c : cases) {
        // Emptied before each try, so a "1" left by the row before cannot pass for a conflict of
        // this one.
        s.variables.SetVariable("_engine_is_profile_name_conflict", "");
        s.Edit(GameHandlerProfiles::NewProfileEditBox)->SetText(c.typed);
        s.Step({{"_engine_add_profile", "1"}});
        EXPECT_EQ(s.Var("_engine_is_profile_name_conflict"), c.conflict) << VelkorEngine::WideToUtf8(c.typed);
        EXPECT_EQ(s.Active(), c.active) << VelkorEngine::WideToUtf8(c.typed);
    }
    // Player, Bob and Bobby: the two refused names added nothing.
    EXPECT_EQ(s.list->GetProfiles().size(), 3u);
}

// The limit is announced by the profile that reaches it. After P0 to P13 there are fourteen and
// the variable is empty; P14 is still made, as the fifteenth, and sets it to "1".
TEST(ProfilesScreen, FifteenProfilesAreTooMany)
{
    ProfilesScreen s;
    s.Step();
    for (int i = 0; i < 14; ++i)
        s.AddProfile(L"P" + std::to_wstring(i));
    EXPECT_EQ(s.Var("_too_many_profiles"), "");
    s.AddProfile(L"P14");
    EXPECT_EQ(s.list->GetProfiles().size(), 15u);
    EXPECT_EQ(s.Var("_too_many_profiles"), "1");
}

// Ann, added last, is the active profile, so she is the one the question names and the one
// deleted. Whether this is the last profile is answered when the window opens, hence the second
// opening with Bob alone.
TEST(ProfilesScreen, DeletingAsksByNameAndTheFirstRemainingProfileTakesOver)
{
    ProfilesScreen s;
    s.Step();
    s.AddProfile(L"Bob");
    s.AddProfile(L"Ann");
    s.Step({{"_engine_track_delete_profile", "1"}});
    EXPECT_EQ(s.Var("_engine_is_last_profile"), "0");
    EXPECT_EQ(s.Widget<VelkorEngine::GUITextLabel>(GameHandlerProfiles::DeleteText)->GetText(), L"Delete Ann?");
    s.Step({{"_engine_delete_profile", "1"}});
    EXPECT_EQ(s.Var("_engine_delete_profile"), "");
    EXPECT_EQ(s.Active(), L"Bob");
    EXPECT_EQ(s.Widget<VelkorEngine::GUITextLabel>(GameHandlerProfiles::ProfileNameLabel)->GetText(),
              L"Hello, Bob!");
    s.variables.SetVariable("_engine_track_delete_profile", "");
    s.Step({{"_engine_track_delete_profile", "1"}});
    EXPECT_EQ(s.Var("_engine_is_last_profile"), "1");
}

TEST(ProfilesScreen, DeletingTheLastPlayerLeavesThePlayersBoxEmpty)
{
    ProfilesScreen s;
    s.Step();
    s.AddProfile(L"Bob");
    // Step runs the handler alone, so the menu's own update is called by hand before the greeting
    // and the score are read.
    s.menu->Update();
    // The two labels are fetched once and kept through the deletion and the next player. They
    // belong to the menu's scene and not to a profile, so the pointers stay good.
    auto* name = s.Widget<VelkorEngine::GUITextLabel>(GameHandlerProfiles::ProfileNameLabel);
    auto* score = s.Widget<VelkorEngine::GUITextLabel>(TheGame::GameMainMenu::ScoreLayer);
    EXPECT_EQ(name->GetText(), L"Hello, Bob!");
    EXPECT_EQ(score->GetText(), L"Score: 0");

    s.Step({{"_engine_track_delete_profile", "1"}});
    EXPECT_EQ(s.Var("_engine_is_last_profile"), "1");
    s.Step({{"_engine_delete_profile", "1"}});
    s.menu->Update();
    EXPECT_TRUE(s.list->GetProfiles().empty());
    EXPECT_EQ(name->GetText(), L"") << "no greeting for a deleted player";
    EXPECT_EQ(score->GetText(), L"") << "nor its score";
    EXPECT_EQ(s.Var("_engine_is_any_profile"), "0");

    // The next player is greeted again.
    s.variables.SetVariable("_engine_track_delete_profile", "");
    s.AddProfile(L"Ann");
    s.menu->Update();
    EXPECT_EQ(name->GetText(), L"Hello, Ann!");
    EXPECT_EQ(score->GetText(), L"Score: 0");
    EXPECT_EQ(s.Var("_engine_is_any_profile"), "1");
}

TEST(ProfilesScreen, TheListShowsTheActiveProfileFirstAndAClickChoosesAnother)
{
    ProfilesScreen s;
    s.Step();
    // Each added profile becomes the active one, so Bob is active at the end and takes the first
    // row, although he was added last.
    for (const wchar_t* name : {L"Cleo", L"Ann", L"Bob"})
        s.AddProfile(name);
    s.Step({{"_engine_track_profiles", "1"}});
    EXPECT_EQ(s.handler->shownNames, (std::vector<std::wstring>{L"Bob", L"Ann", L"Cleo"}));
    EXPECT_EQ(s.RowTitle(0)->GetText(), L"Bob");
    EXPECT_FALSE(s.RowButton(0)->enabled) << "the active profile's row";
    EXPECT_TRUE(s.RowButton(1)->enabled);

    // The three rows now show three states: row 0 is the active profile, row 1 is at rest and row
    // 2 is under the pointer. The colours are told apart by one channel of each, with the hover
    // set directly on the button and no pointer moved.
    s.RowButton(2)->hover = true;
    s.Step();
    EXPECT_FLOAT_EQ(s.RowTitle(0)->defaultRule->color.g, 0.79f);
    EXPECT_FLOAT_EQ(s.RowTitle(1)->defaultRule->color.a, 0.6f);
    EXPECT_FLOAT_EQ(s.RowTitle(2)->defaultRule->color.r, 0.88f);

    // The click is set on the button and picked up by the next frame. The rows keep their places
    // after the choice: Cleo stays in row 2, which is now the disabled one, and Bob's row 0 can be
    // clicked again.
    s.RowButton(2)->clicked = true;
    s.Step();
    EXPECT_EQ(s.Active(), L"Cleo");
    EXPECT_FALSE(s.RowButton(2)->enabled);
    EXPECT_TRUE(s.RowButton(0)->enabled);
    EXPECT_EQ(s.Widget<VelkorEngine::GUITextLabel>(GameHandlerProfiles::ProfileNameLabel)->GetText(),
              L"Hello, Cleo!");
}

// Types `text` into every visible edit box, a character a frame, as the
// window hands typed characters to the GUI.
void Type(ProfilesScreen& s, const std::wstring& text)
{
    // Each character lives for one pass. The events are cleared before the next is set, and once
    // more after the loop, so that the last letter is not typed again by a later pass. Which box
    // takes the letters depends on the alpha of its window, so callers show one window at a time.
    for (wchar_t c : text) {
        s.window.ClearKeyEvents();
        s.window.charEvent = true;
        s.window.lastChar = uint16_t(c);
        s.window.typedText = std::wstring(1, c);
        s.Pass({0.0f, 0.0f}, false, false);
    }
    s.window.ClearKeyEvents();
}

// Whether the laid-out text of `label` lies within the label's own box.
testing::AssertionResult FitsItsBox(VelkorEngine::GUITextLabel* label)
{
    // The bounds are measured from the label's own corner, so they are compared with 0 and the
    // label's size. Half a unit of overhang is allowed on each side: in a box 100 wide, text from
    // -0.5 to 100.5 still fits.
    const VelkorEngine::BoundingBox& text = label->GetBounds();
    if (text.min.x >= -0.5f && text.max.x <= label->size.x + 0.5f && text.min.y >= -0.5f &&
        text.max.y <= label->size.y + 0.5f)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "text from x " << text.min.x << " to " << text.max.x << ", y "
                                       << text.min.y << " to " << text.max.y << " in a box of " << label->size.x
                                       << " x " << label->size.y;
}

TEST(ProfilesScreen, ANameOfTheWidestLettersFitsEveryPlaceThatShowsIt)
{
    ProfilesScreen s{SampleMenu{}};
    s.Step();
    VelkorEngine::GUIEditBox* welcome = s.Edit(GameHandlerProfiles::WelcomeEditBox);
    VelkorEngine::GUIEditBox* box = s.Edit(GameHandlerProfiles::NewProfileEditBox);
    // The widths compared below come from this font, so the test stops here if the sample's font
    // was not loaded.
    ASSERT_NE(box->defaultRule->font, nullptr) << "the sample's baked menu font";

    // The widest letter a name may hold, in the boxes' font.
    wchar_t widest = L'W';
    // Starts from W and moves on whenever a letter that may be typed measures wider by itself.
    // Letters that the box would refuse are left out, as no name could hold them.
    for (wchar_t c : s.letters)
        if (box->IsTypeable(c) && VelkorEngine::GUIEditBox::MeasureText(*box, std::wstring(1, c)).max.x >
                                      VelkorEngine::GUIEditBox::MeasureText(*box, std::wstring(1, widest)).max.x)
            widest = c;
    const std::wstring full(20, widest); // the boxes' character limit

    // Typed to the limit, each box stops at the last letter that fits it,
    // the caret included.
    s.Widget<VelkorEngine::GUIWindow>("window_create_profile")->SetAlpha(1.0f);
    s.Step({{"_engine_track_new_profile", "1"}});
    Type(s, full);
    const std::wstring kept = box->GetText();
    // More than 10 and fewer than 20 letters: the box must have stopped because of its width.
    // Reaching 20 would mean that the character limit stopped it, and a very small number that
    // hardly a name could be typed.
    EXPECT_GT(kept.size(), 10u);
    EXPECT_LT(kept.size(), full.size()) << "the box took letters past its edge";
    EXPECT_EQ(kept, std::wstring(kept.size(), widest));
    EXPECT_TRUE(FitsItsBox(box));
    s.Widget<VelkorEngine::GUIWindow>("window_create_profile")->SetAlpha(0.0f);
    s.Widget<VelkorEngine::GUIWindow>("window_welcome")->SetAlpha(1.0f);
    // The welcome box starts with the placeholder, which would take up width, so it is emptied to
    // let both boxes be compared over the same letters.
    welcome->SetText(L"");
    Type(s, full);
    EXPECT_EQ(welcome->GetText(), kept);
    EXPECT_TRUE(FitsItsBox(welcome));
    s.Widget<VelkorEngine::GUIWindow>("window_welcome")->SetAlpha(0.0f);

    // Made from the box, and one of the full twenty letters from an older
    // game that had no such limit: each shown in the player's box, the list
    // and the question before deleting.
    s.Step({{"_engine_add_profile", "1"}});
    ASSERT_EQ(s.Active(), kept);
    s.variables.SetVariable("_engine_track_new_profile", "");
    // Goes straight to the list, past the box and its width check, which is the way to get a name
    // longer than the box would take now.
    ASSERT_NE(s.list->AddProfile(full), nullptr);
    for (const std::wstring& name : {kept, full}) {
        SCOPED_TRACE(name.size());
        // Changing the active profile on the list does not by itself refresh the screen, so the
        // handler is asked to write the variables and the greeting anew.
        s.list->SetActiveProfile(s.list->FindProfile(name));
        s.handler->UpdateProfileVariables();
        auto* greeting = s.Widget<VelkorEngine::GUITextLabel>(GameHandlerProfiles::ProfileNameLabel);
        EXPECT_NE(greeting->GetText().find(name), std::wstring::npos);
        EXPECT_TRUE(FitsItsBox(greeting));

        s.Step({{"_engine_track_profiles", "1"}});
        // The active profile stands in row 0 and the other name in row 1, so both lengths are
        // measured in the list in each round.
        ASSERT_EQ(s.RowTitle(0)->GetText(), name);
        EXPECT_TRUE(FitsItsBox(s.RowTitle(0)));
        EXPECT_TRUE(FitsItsBox(s.RowTitle(1)));
        s.variables.SetVariable("_engine_track_profiles", "");

        s.Step({{"_engine_track_delete_profile", "1"}});
        auto* question = s.Widget<VelkorEngine::GUITextLabel>(GameHandlerProfiles::DeleteText);
        EXPECT_NE(question->GetText().find(name), std::wstring::npos);
        EXPECT_TRUE(FitsItsBox(question));
        s.variables.SetVariable("_engine_track_delete_profile", "");
    }
}

// Walks the list through its whole range: at the top, the wheel off and over the list, the clamp
// at the bottom, a choice there, and back to the top. Afterwards it is shortened to four players,
// where the bar disappears and the wheel has no effect.
TEST(ProfilesScreen, TheListHoldsFifteenPlayersAndScrollsByWheelAndBar)
{
    ProfilesScreen s{SampleMenu{}};
    s.Step();
    for (int i = 0; i < 15; ++i)
        s.AddProfile(L"Player " + std::to_wstring(i + 1));
    ASSERT_EQ(s.list->GetProfiles().size(), 15u);
    EXPECT_EQ(s.Var("_too_many_profiles"), "1");

    s.Widget<VelkorEngine::GUIWindow>("window_profiles")->SetAlpha(1.0f);
    s.Step({{"_engine_track_profiles", "1"}});
    for (int i = 0; i < 15; ++i)
        EXPECT_FALSE(s.RowTitle(i)->GetText().empty()) << "row " << i;
    auto* scroll = s.Widget<VelkorEngine::GUIScrollArea>(GameHandlerProfiles::ScrollLayer);
    ASSERT_TRUE(scroll->verticalOn) << "a bar for the rows out of sight";
    const std::vector<VelkorEngine::GUIWindow*> bar{scroll->verticalThumb, scroll->verticalLowerButton,
                                                    scroll->verticalUpperButton};
    for (VelkorEngine::GUIWindow* part : bar) {
        EXPECT_GT(part->alpha, 0.99f);
        EXPECT_TRUE(part->enabled);
    }
    // The two ends of the scroll range, taken while all fifteen rows are listed. The offsets below
    // are compared with these rather than with fixed numbers, so the scene's layout can change
    // without touching the test.
    const float start = scroll->verticalStart;
    const float end = scroll->verticalEnd;
    EXPECT_LT(start, end);

    // Where the last row stands within the list's sight, once the list has
    // glided to where it was sent.
    const VelkorEngine::Vector2 area = VelkorEngine::GetWindowAbsolutePosition(scroll);
    // Ten passes let the current offset catch up with the target, which is checked at the end. The
    // pointer stays where the last glide left it, so a call also decides whether the wheel events
    // that follow happen over the list.
    const auto glide = [&s, scroll](VelkorEngine::Vector2 pointer) {
        for (int frame = 0; frame < 10; ++frame)
            s.Pass(pointer, false, false);
        EXPECT_FLOAT_EQ(scroll->currentOffset.y, scroll->targetOffset.y);
    };
    // Row 14 is the fifteenth and last. It counts as in sight only when its whole height lies
    // between the top and the bottom edge of the scroll area; a row cut by the edge does not.
    const auto lastRowInSight = [&] {
        const VelkorEngine::GUIWindow* row = s.RowButton(14);
        const float y = VelkorEngine::GetWindowAbsolutePosition(row).y;
        return y >= area.y && y + row->size.y <= area.y + scroll->size.y;
    };
    const VelkorEngine::Vector2 overList{area.x + 20.0f, area.y + 20.0f};
    glide(overList);
    EXPECT_FALSE(lastRowInSight());

    // The notches go through the platform's event dispatch, the way real wheel events arrive.
    // Negative numbers scroll to later rows, positive ones back to earlier rows, and the handler
    // takes them in at its next Step.
    const auto turnWheel = [](int notches) {
        platform::window::Event event;
        event.type = platform::window::EventType::MouseWheel;
        event.y = notches;
        platform::window::DispatchEvent(event);
    };
    // The wheel turned while the pointer is elsewhere moves nothing.
    glide({5.0f, 5.0f});
    turnWheel(-1);
    s.Step();
    EXPECT_FLOAT_EQ(scroll->targetOffset.y, start);

    // Over the list, each notch towards the player brings later rows, as
    // far as the last one.
    glide(overList);
    turnWheel(-1);
    s.Step();
    EXPECT_FLOAT_EQ(scroll->targetOffset.y, start + GameHandlerProfiles::WheelStep);
    // Many more notches than the remaining way, so the target has to stop exactly at the end
    // instead of going twenty steps further.
    turnWheel(-20);
    s.Step();
    EXPECT_FLOAT_EQ(scroll->targetOffset.y, end);
    glide(overList);
    EXPECT_TRUE(lastRowInSight());
    // Choosing the last row leaves the list where it is.
    const std::wstring last = s.RowTitle(14)->GetText();
    s.RowButton(14)->clicked = true;
    s.Step();
    EXPECT_EQ(s.Active(), last);
    EXPECT_FLOAT_EQ(scroll->currentOffset.y, end);
    EXPECT_TRUE(lastRowInSight());
    // And away from the player, back to the first.
    turnWheel(30);
    s.Step();
    EXPECT_FLOAT_EQ(scroll->targetOffset.y, start);

    // With no more players than rows in sight, the list does not scroll.
    s.variables.SetVariable("_engine_track_profiles", "");
    // Deletes from the back of the list until four are left. The window's variable was emptied
    // just before, so the Step after the loop opens it anew and fills the rows from the shorter
    // list.
    while (s.list->GetProfiles().size() > 4)
        s.list->DeleteProfile(s.list->GetProfiles().back()->GetDisplayName());
    s.Step({{"_engine_track_profiles", "1"}});
    EXPECT_FALSE(scroll->verticalOn);
    EXPECT_LT(scroll->verticalThumb->alpha, 0.01f);
    // Row 4 is the fifth and held a name a moment ago; it must be emptied when there are only four
    // players.
    EXPECT_TRUE(s.RowTitle(4)->GetText().empty());
    glide(overList);
    const auto inSight = [&](int row) {
        const VelkorEngine::GUIWindow* button = s.RowButton(row);
        const float y = VelkorEngine::GetWindowAbsolutePosition(button).y;
        return y >= area.y && y + button->size.y <= area.y + scroll->size.y;
    };
    // Six rows fit in sight, the same number up to which the list goes without its bar. The list
    // was scrolled before it was shortened, so this also shows that it does not stay at an old
    // offset.
    for (int row = 0; row < 6; ++row)
        EXPECT_TRUE(inSight(row)) << "the list shows its first rows, row " << row;
    EXPECT_FALSE(lastRowInSight());
    const float top = scroll->targetOffset.y;
    turnWheel(-3);
    s.Step();
    EXPECT_FLOAT_EQ(scroll->targetOffset.y, top) << "nothing to scroll to";
}

TEST(ProfilesScreen, TheListStandsUnderTheCentredTitleWithOrWithoutItsBar)
{
    ProfilesScreen s{SampleMenu{}};
    s.Step();
    s.Widget<VelkorEngine::GUIWindow>("window_profiles")->SetAlpha(1.0f);
    auto* scroll = s.Widget<VelkorEngine::GUIScrollArea>(GameHandlerProfiles::ScrollLayer);
    const auto middle = [](const VelkorEngine::GUIWindow* window) {
        return VelkorEngine::GetWindowAbsolutePosition(window).x + window->size.x * 0.5f;
    };
    const float title = middle(s.Widget<VelkorEngine::GUIWindow>("window_profiles/controls/title"));
    const float left = VelkorEngine::GetWindowAbsolutePosition(scroll).x;
    int players = 0;
    // Without the bar (six players or fewer) the rows alone take the middle;
    // with it, the rows and the bar together do.
    for (int wanted : {1, 6, 7, 15}) {
        SCOPED_TRACE(wanted);
        while (players < wanted)
            s.AddProfile(L"Player " + std::to_wstring(++players));
        s.Step({{"_engine_track_profiles", "1"}});
        // A few passes after opening let the layout settle before positions are read.
        for (int frame = 0; frame < 3; ++frame)
            s.Pass({0.0f, 0.0f}, false, false);
        ASSERT_EQ(scroll->verticalOn, wanted > 6);
        const VelkorEngine::GUIWindow* row = s.RowButton(0);
        // With the bar, the rows begin at the area's left edge and the area as a whole is centred
        // under the title. Without it, the row itself is centred, to within half a unit, since the
        // bar's width no longer counts.
        if (scroll->verticalOn) {
            EXPECT_FLOAT_EQ(VelkorEngine::GetWindowAbsolutePosition(row).x, left);
            EXPECT_FLOAT_EQ(middle(scroll), title);
        } else {
            EXPECT_NEAR(middle(row), title, 0.5f);
        }
        for (int i = 1; i < wanted; ++i)
            EXPECT_FLOAT_EQ(middle(s.RowButton(i)), middle(row)) << "row " << i;
        s.variables.SetVariable("_engine_track_profiles", "");
    }
}

// The distance from the window's left side to its button serves as the margin, and the laid-out
// text must keep it on both sides, less half a unit. With a margin of 16 in a window 300 wide, the
// text may run from 15.5 to 284.5.
TEST(ProfilesScreen, TheFullListsWordKeepsTheButtonsMarginFromTheWindowsSides)
{
    ProfilesScreen s{SampleMenu{}};
    s.Step();
    auto* word = s.Widget<VelkorEngine::GUITextLabel>("window_profiles/controls/too_many");
    ASSERT_FALSE(word->GetText().empty());
    // Text that was not laid out would have no width and would pass the margin checks below
    // without showing anything, so its width is required first.
    ASSERT_GT(word->GetBounds().max.x, word->GetBounds().min.x) << "the sample's text, laid out";
    const auto* window = s.Widget<VelkorEngine::GUIWindow>("window_profiles");
    const float windowLeft = VelkorEngine::GetWindowAbsolutePosition(window).x;
    const float margin = VelkorEngine::GetWindowAbsolutePosition(s.Widget<VelkorEngine::GUIWindow>(
                                                                     "window_profiles/controls/button_0"))
                             .x -
                         windowLeft;
    ASSERT_GE(margin, 16.0f);
    const float textLeft = VelkorEngine::GetWindowAbsolutePosition(word).x + word->GetBounds().min.x;
    const float textRight = VelkorEngine::GetWindowAbsolutePosition(word).x + word->GetBounds().max.x;
    EXPECT_GE(textLeft - windowLeft, margin - 0.5f);
    EXPECT_GE(windowLeft + window->size.x - textRight, margin - 0.5f);
}

TEST(ProfilesScreen, ProfileVariablesFollowTheActiveProfile)
{
    ProfilesScreen s;
    // Names `_lamp` as a variable to be carried over, and is written before the first frame.
    // Further down, the value set in Bob's own variables appears in the screen's variables because
    // of this entry.
    s.WriteData("data\\levels\\cross_gameplay_vars.xml", "<vars><v name='_lamp'/></vars>");
    s.Step();
    s.AddProfile(L"Bob");
    EXPECT_EQ(s.Var("_engine_difficulty_level"), "-1");
    EXPECT_EQ(s.Var("_difficulty_level_mode"), "1") << "never chosen";
    EXPECT_EQ(s.Var("_se_gameplay_was_completed"), "");

    ProfileHOG* bob = s.ActiveHog();
    bob->difficulty.mode = "2";
    bob->difficulty.hintMode = 2;
    bob->difficulty.hiddenObjectPenalty = true;
    bob->GetGameplay(ProfileHOG::BonusMode)->completed = true;
    bob->GetCurrentVariables()->SetVariable("_lamp", "lit");
    // A leftover under a name ending in the achievements state, which no profile here provides;
    // the update must empty it rather than let it pass to the active player.
    s.variables.SetVariable("_old_achievements_state", "x");
    s.handler->UpdateProfileVariables();
    EXPECT_EQ(s.Var("_difficulty_level_mode"), "2");
    EXPECT_EQ(s.Var("_difficulty_level_hint"), "inactive");
    EXPECT_EQ(s.Var("_difficulty_level_hos_penatly"), "on");
    // The bonus mode alone was marked completed, so the "ce" variable is "1" and the "se" one
    // stays empty: the two modes are reported separately.
    EXPECT_EQ(s.Var("_is_game_completed_se"), "");
    EXPECT_EQ(s.Var("_is_game_completed_ce"), "1");
    EXPECT_EQ(s.Var("_lamp"), "lit");
    EXPECT_EQ(s.Var("_old_achievements_state"), "");

    // The completion name marks the main play mode completed at once.
    s.AddProfile(GameHandlerProfiles::CompletedName);
    EXPECT_EQ(s.Var("_se_gameplay_was_completed"), "1");
    EXPECT_TRUE(s.ActiveHog()->playModeCompleted);
}

// Bob, the active player, playing the main game with a file of an earlier
// bonus run in the bonus play mode's folder; answers that file's OS path.
std::string BobWithAnOldBonusRun(ProfilesScreen& s)
{
    // The gameplay folder depends on the current mode, so Bob is switched to the bonus mode just
    // long enough to ask for its path. He is back in the main mode at the end, so the callers'
    // start of "ce" is a real change of mode.
    s.Step();
    s.AddProfile(L"Bob");
    ProfileHOG* bob = s.ActiveHog();
    bob->SetCurrentMode(ProfileHOG::BonusMode);
    const std::string oldRun = VelkorEngine::ToOsPath(bob->GetGameplayFolder()) + "/old_run.scf";
    bob->SetCurrentMode(ProfileHOG::MainMode);
    // The stream is a temporary and is closed at the end of this statement, so the file is
    // complete on disk before the path is returned.
    std::ofstream(oldRun) << "state";
    return oldRun;
}

TEST(ProfilesScreen, StartingTheBonusPlayModeAnewResetsItAndSaves)
{
    ProfilesScreen s;
    const std::string oldRun = BobWithAnOldBonusRun(s);
    ProfileHOG* bob = s.ActiveHog();
    ASSERT_TRUE(std::filesystem::exists(oldRun));

    // The first variable chooses the play mode, the second asks for a fresh start in it. Both are
    // requests: the handler empties them once they are carried out, as checked below.
    s.Step({{"_gameplay_type", "ce"}, {"_engine_set_start_location_ce", "1"}});
    EXPECT_FALSE(std::filesystem::exists(oldRun)) << "the old run is gone";
    EXPECT_EQ(bob->GetCurrentMode(), ProfileHOG::BonusMode);
    const TheGame::LevelIndex start = s.levels.GetStartPlace(true);
    EXPECT_EQ(bob->GetGameplay(ProfileHOG::BonusMode)->currentStage, uint32_t(start.first));
    EXPECT_EQ(bob->GetGameplay(ProfileHOG::BonusMode)->currentLevel, uint32_t(start.second));
    EXPECT_EQ(s.Var("_gameplay_type"), "");
    EXPECT_EQ(s.Var("_engine_set_start_location_ce"), "");

    // The main play mode continues where it was.
    s.Step({{"_gameplay_type", "se"}});
    EXPECT_EQ(bob->GetCurrentMode(), ProfileHOG::MainMode);
}

// Fails write number k of the restart in round k and goes on until a round ends without its fault
// being reached. If a restart made 4 writes, rounds 1 to 4 would fail and round 5 would go
// through. The bound of 100 ends the loop should that never happen.
TEST(ProfilesScreen, StartingAPlayModeAnewIsOneSaveThatAFailedWriteLeavesAsItWas)
{
    // Each write of the restart failing in turn, as on a full disk: the old
    // run stays on disk whole, whichever write it was.
    bool reached = true;
    int failedAt = 0;
    for (int k = 1; reached && k < 100; ++k) {
        SCOPED_TRACE(k);
        // Every round gets a fresh screen and folder, so a restart that was broken off does not
        // influence the next one.
        ProfilesScreen s;
        const std::string oldRun = BobWithAnOldBonusRun(s);
        ProfileHOG* bob = s.ActiveHog();
        QuestEngine::GameplayState* bonus = bob->GetGameplay(ProfileHOG::BonusMode);
        // Marks the old run in memory as the file marks it on disk. The save comes before the
        // fault is set, so its own writes are not counted among those of the restart.
        bonus->variables->SetVariable("_old_run", "1");
        bonus->currentLevel = 7;
        bob->Save();
        VelkorEngine::SaveTransaction::InjectFault(VelkorEngine::SaveTransaction::Fault::FailWrite, k);
        s.Step({{"_gameplay_type", "ce"}, {"_engine_set_start_location_ce", "1"}});
        // Asked before the fault is switched off in the next line, and switched off before
        // anything else may write.
        reached = VelkorEngine::SaveTransaction::FaultReached();
        VelkorEngine::SaveTransaction::InjectFault(VelkorEngine::SaveTransaction::Fault::None, 0);
        // Fetched again, because the restart may have put another gameplay state in place of the
        // one the earlier pointer refers to.
        bonus = bob->GetGameplay(ProfileHOG::BonusMode);
        if (reached) {
            failedAt = k;
            EXPECT_TRUE(std::filesystem::exists(oldRun)) << "the old run is kept";
            // In memory too: the old run plays on, so no later save mixes
            // it with a fresh one.
            EXPECT_EQ(bonus->variables->GetVariable("_old_run"), "1");
            EXPECT_EQ(bonus->currentLevel, 7u);
        } else {
            EXPECT_FALSE(std::filesystem::exists(oldRun)) << "past the last write, the restart is saved";
            EXPECT_EQ(bonus->variables->GetVariable("_old_run"), "");
            EXPECT_NE(bonus->currentLevel, 7u);
        }
    }
    // The failures must have reached at least the second write; with a single write there would be
    // no half-finished restart to guard against.
    EXPECT_GT(failedAt, 1) << "the restart writes more than one file";
}

// Entering the bonus mode without the start request has two outcomes. If it was never played, it
// is set to its start place; if it is under way, it keeps its variables and its stage, here across
// a visit to the main mode and back.
TEST(ProfilesScreen, TheBonusPlayModeBeginsAtItsStartPlaceAndGoesOnFromThere)
{
    ProfilesScreen s;
    s.Step();
    s.AddProfile(L"Bob");
    ProfileHOG* bob = s.ActiveHog();
    const TheGame::LevelIndex start = s.levels.GetStartPlace(true);
    ASSERT_EQ(bob->GetGameplay(ProfileHOG::BonusMode)->currentStage, 0u) << "a new profile's bonus mode";

    // Chosen without a new start, a bonus mode never played begins at the
    // bonus chapter, not at the main game's first place.
    s.Step({{"_gameplay_type", "ce"}});
    EXPECT_EQ(bob->GetCurrentMode(), ProfileHOG::BonusMode);
    EXPECT_EQ(bob->GetGameplay(ProfileHOG::BonusMode)->currentStage, uint32_t(start.first));
    EXPECT_EQ(bob->GetGameplay(ProfileHOG::BonusMode)->currentLevel, uint32_t(start.second));

    // A bonus game under way goes on with what it holds.
    bob->GetCurrentVariables()->SetVariable("lamp_room_chest", "open");
    s.Step({{"_gameplay_type", "se"}});
    s.Step({{"_gameplay_type", "ce"}});
    EXPECT_EQ(bob->GetCurrentMode(), ProfileHOG::BonusMode);
    EXPECT_EQ(bob->GetCurrentVariables()->GetVariable("lamp_room_chest"), "open");
    EXPECT_EQ(bob->GetGameplay(ProfileHOG::BonusMode)->currentStage, uint32_t(start.first));
}

// Two causes of a fatal error, each compared by its full message: a play mode chosen while no
// profile exists, and a scene that lacks a layer the handler needs.
TEST(ProfilesScreen, FatalErrorsNameWhatIsMissing)
{
    {
        ProfilesScreen s;
        try {
            s.Step({{"_gameplay_type", "se"}});
            ADD_FAILURE() << "no fatal error";
        } catch (const VelkorEngine::FatalError& error) {
            EXPECT_EQ(error.message, L"GameHandlerProfiles: Cannot get active profile");
        }
    }
    std::string layers = ProfileWindows(1);
    // Renames the scroll layer in its opening and closing tags, 6 and 9 characters replaced by as
    // many. The XML stays well formed, so it loads, and the missing layer is noticed in the
    // handler's first frame, not in the constructor.
    layers.replace(layers.find("scroll type"), 6, "scrolx");
    layers.replace(layers.find("</scroll>"), 9, "</scrolx>");
    ProfilesScreen s(layers);
    try {
        s.Step();
        ADD_FAILURE() << "no fatal error";
    } catch (const VelkorEngine::FatalError& error) {
        EXPECT_EQ(error.message, L"GUI: Cannot find layer 'window_profiles/controls/scroll'!");
    }
}

// No Step is run here: the handler's constructor alone makes the player, active in the main mode
// and placed at its start. The difficulty mode is still empty, as nobody has chosen one, while the
// sparkles are already on.
TEST(ProfilesScreen, SkippingTheMenusPreparesAPlayerProfile)
{
    ProfilesScreen s(ProfileWindows(1), true);
    ASSERT_EQ(s.Active(), L"Player");
    ProfileHOG* player = s.ActiveHog();
    EXPECT_EQ(player->GetCurrentMode(), ProfileHOG::MainMode);
    const TheGame::LevelIndex start = s.levels.GetStartPlace(false);
    EXPECT_EQ(player->GetGameplay(ProfileHOG::MainMode)->currentStage, uint32_t(start.first));
    EXPECT_EQ(player->GetGameplay(ProfileHOG::MainMode)->currentLevel, uint32_t(start.second));
    EXPECT_EQ(player->difficulty.mode, "");
    EXPECT_TRUE(player->difficulty.sparklesInScenes);
}

} // namespace
