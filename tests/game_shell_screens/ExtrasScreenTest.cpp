// The extras window: its music player over the soundtrack files, the copies
// into a temporary documents folder with a failed copy told in the window,
// refused requests, and the extras mahjong's completed-layout count.
#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/gui_text/GUITextTool.h"
#include "engine/sound/SoundManager.h"
#include "engine/xml/XMLNode.h"
#include "game/shell/ExtrasScreen.h"
#include "game/shell/GameProfile.h"
#include "game_shell/ShellTestSupport.h"
#include "platform/os/ShellOpen.h"
#include "scene_tools/player/SceneLayer.h"
#include "support/PublishedValue.h"
#include "support/RecordingSoundSystem.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using TheGame::GameHandlerGameExtras;
using VelkorEngine::Sound;

// Reads a file of the source tree unchanged. A file that cannot be opened gives an empty string,
// not an error.
std::string SourceFile(const std::string& relative)
{
    std::ifstream in(std::string(VELKOR_TEST_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds the window's layout with the given number of track check boxes, each holding a title and
// a time label. The test of missing layers cuts pieces out of this text by exact match, so a
// changed size or attribute here has to be changed there as well.
std::string ExtrasWindow(int buttons)
{
    std::string tracks;
    for (int i = 0; i < buttons; ++i) {
        const std::string name = "button_track_" + std::to_string(i);
        tracks += "<" + name + " type='check_box' size='100 10'><text type='text_label' size='50 10'/>" +
                  "<text_time type='text_label' size='50 10'/></" + name + ">";
    }
    return "<window_extras size='100 100'><window_game_mahjong size='100 100'><mahjong_layer size='100 100'/>"
           "</window_game_mahjong><window_music size='100 100'><tracks size='100 100'>" +
           tracks + "</tracks></window_music><copy_message type='text_label' size='100 10'/></window_extras>";
}

// A mahjong that records what the window asks of it.
struct FakeMahjong : TheGame::ExtrasMahjong {
    // The list belongs to the test and is held by reference, because the "delete" entry is written
    // while this object is going away and is read afterwards.
    explicit FakeMahjong(std::vector<std::string>& calls) : calls(calls) {}
    ~FakeMahjong() override { calls.push_back("delete"); }
    void Refresh(bool paused) override { calls.push_back(paused ? "refresh paused" : "refresh"); }
    void Shuffle() override { calls.push_back("shuffle"); }
    // The test sets boardEmpty and closeRequested directly to play the part of a cleared board or
    // a pressed close button; the window notices them at its next update.
    bool IsBoardEmpty() const override { return boardEmpty; }
    void MarkCompleted() override { calls.push_back("completed"); }
    bool IsCloseRequested() const override { return closeRequested; }
    std::vector<std::string>& calls;
    bool boardEmpty = false;
    bool closeRequested = false;
};

// The window under test with a real menu, profile list and texts, but recorded sounds and a
// recorded launcher. Five buttons and three tracks are the default, so that used and unused
// buttons are both present.
struct ExtrasScreen : shelltest::ShellServices {
    explicit ExtrasScreen(int buttons = 5, int trackFiles = 3)
    {
        // Two modes and two kinds make four files, such as "quest_se.xml", copied from the source
        // tree into the test's data folder.
        for (const char* mode : {"se", "ce"})
            for (const char* kind : {"quest_", "navigation_"}) {
                const std::string name = std::string(kind) + mode + ".xml";
                WriteData("data\\hint_system\\" + name, SourceFile("content/data/hint_system/" + name));
            }
        // The layout has to be on disk before the menu is created further down, since Create reads
        // it.
        WriteData("data\\ui\\main_menu_loaded.xml",
                  "<menu><layers>" + ExtrasWindow(buttons) + "</layers><animations/><maps/></menu>");
        // These are the tracks that the player plays. The soundtrack offered for copying is a
        // separate set, written below under program/extras/music.
        for (int i = 0; i < trackFiles; ++i)
            WriteData("data\\audio\\music\\ho_playlist\\track_" + std::to_string(i) + ".ogg", "tune");
        fs::create_directories(folder.Path() + "/program/extras/concepts");
        fs::create_directories(folder.Path() + "/program/extras/music");
        fs::create_directories(folder.Path() + "/program/extras/screensaver");
        fs::create_directories(folder.Path() + "/documents");
        folder.Write("program/extras/concepts/concept_3.jpg", "picture");
        folder.Write("program/extras/music/track_0.ogg", "tune");
        fs::create_directories(folder.Path() + "/user");
        // Returning true reports a successful start, so the copies count as opened while nothing
        // is really launched.
        platform::os::SetShellLauncher([this](const std::vector<std::string>& arguments) {
            opened.push_back(arguments.back());
            return true;
        });
        list = std::make_unique<TheGame::ProfileManager>(Wide("user"));
        // The track titles are found by track number, and %FOLDER% is replaced by the folder a
        // copy went to.
        texts.texts = {{"main_menu/bonus_content/music/track_0", L"Harbour"},
                       {"main_menu/bonus_content/music/track_1", L"Square"},
                       {"main_menu/bonus_content/music/track_2", L"Attic"},
                       {"main_menu/bonus_content/copy_failed", L"Copy failed"},
                       {"main_menu/bonus_content/saved", L"Saved to %FOLDER%"}};
        menu = std::make_unique<TheGame::GameMainMenu>(nullptr, &variables, nullptr, list.get(),
                                                       gui->GetRootWindow());
        menu->Create();
        menu->justCreated = false; // the menu's own update is not part of these tests
        // The desktop path is handed over but its folder is not created here, which lets a test
        // block the documents folder and leave no place for the copy.
        handler = std::make_unique<GameHandlerGameExtras>(
            L"", menu.get(), nullptr, nullptr, list.get(), &texts,
            TheGame::ExtrasFiles(Wide("program"), Wide("documents"), Wide("desktop")));
    }
    // The handler was given plain pointers to the menu and the list, and the menu one to the list,
    // so they go in that order. The factory and the launcher are static and may refer to this
    // object or to a test's locals, so they are cleared as well.
    ~ExtrasScreen()
    {
        handler.reset();
        menu.reset();
        list.reset();
        GameHandlerGameExtras::mahjongFactory = nullptr;
        platform::os::SetShellLauncher({});
    }
    std::wstring Wide(const std::string& name) const { return VelkorEngine::Utf8ToWide(folder.Path() + "/" + name); }
    // Finds a layer by its path and returns its window as the wanted type. The layer has to exist,
    // since the result of FindLayer is used unchecked; a window of another type gives null.
    template <class T>
    T* Widget(const std::string& path)
    {
        return dynamic_cast<T*>(menu->GetScenePlayer()->FindLayer(path)->GetWindow());
    }
    VelkorEngine::GUICheckBox* Button(int i)
    {
        return Widget<VelkorEngine::GUICheckBox>(GameHandlerGameExtras::TrackButtonPrefix + std::to_string(i));
    }
    // The second argument picks the label below the track's button: "text" for the title,
    // "text_time" for the length.
    std::wstring Label(int i, const char* which)
    {
        return Widget<VelkorEngine::GUITextLabel>(GameHandlerGameExtras::TrackButtonPrefix + std::to_string(i) + "/" +
                                                  which)
            ->GetText();
    }
    // The cast is unchecked and relies on the recording sound system having made the handler's
    // sounds.
    testsupport::RecordingSound* Track(int i) { return static_cast<testsupport::RecordingSound*>(handler->tracks[i]); }
    // Returns a list and not one index, so that two tracks playing at once would fail a
    // comparison.
    std::vector<int> Playing()
    {
        std::vector<int> playing;
        for (std::size_t i = 0; i < handler->tracks.size(); ++i)
            if (Track(int(i))->state == Sound::Playing)
                playing.push_back(int(i));
        return playing;
    }
    // Runs one frame: the variables are set first, then the handler updates once, so several
    // requests in one call arrive together.
    void Step(std::initializer_list<std::pair<const char*, const char*>> set = {})
    {
        for (const auto& [name, value] : set)
            variables.SetVariable(name, value);
        handler->Update();
    }
    // The user clicks a track's check box: it toggles, then reports the click.
    void Click(int i)
    {
        // The box changes before the handler runs, because the handler tells a start from a stop
        // by its new state. The click flag lasts for one update; left set, the next Step would
        // handle the same click again.
        Button(i)->checked = !Button(i)->checked;
        Button(i)->clicked = true;
        Step();
        Button(i)->clicked = false;
    }

    // Declared before the sound manager, so it exists first and is destroyed after it.
    testsupport::PublishedRecordingSoundSystem system;
    testsupport::PublishedValue<VelkorEngine::SoundManager> soundManager;
    GUITools::GUITextTool texts;
    std::unique_ptr<TheGame::ProfileManager> list;
    std::unique_ptr<TheGame::GameMainMenu> menu;
    std::unique_ptr<GameHandlerGameExtras> handler;
    std::vector<std::string> opened;
};

// The value "true" does not open the window, only "1" does. With three files and five buttons,
// buttons 0 to 2 are enabled, buttons 3 and 4 stay disabled with empty labels, and track 0 starts
// with its box checked.
TEST(ExtrasScreen, OnlyExactlyOneOpensTheWindowAndTheTracksFillTheFirstButtons)
{
    ExtrasScreen s;
    s.Step({{"_is_in_extras_window", "true"}});
    EXPECT_FALSE(s.handler->inExtras);
    EXPECT_TRUE(s.handler->tracks.empty());

    s.Step({{"_is_in_extras_window", "1"}});
    // An assertion, because the checks below index the tracks.
    ASSERT_EQ(s.handler->tracks.size(), 3u);
    EXPECT_EQ(s.Playing(), std::vector<int>{0});
    EXPECT_EQ(s.handler->currentTrack, 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s.Button(i)->enabled, i < 3) << i;
        EXPECT_EQ(s.Button(i)->checked, i == 0) << i;
        EXPECT_EQ(s.Label(i, "text_time").empty(), i >= 3) << i;
    }
    EXPECT_EQ(s.Label(1, "text"), L"Square");
    EXPECT_EQ(s.Label(3, "text"), L"");
    EXPECT_EQ(s.Label(0, "text_time"), L"00:00") << "the recording sounds have no length";

    // Closing stops the music and releases the tracks.
    s.Step({{"_is_in_extras_window", ""}});
    EXPECT_FALSE(s.handler->inExtras);
    EXPECT_TRUE(s.handler->tracks.empty());
    // The recording system lists the sounds that are alive, so an empty list shows that they were
    // destroyed and not merely stopped.
    EXPECT_TRUE(s.system.sounds.empty()) << "every track sound is destroyed";
}

// Six files meet four buttons, and the two tracks left over get no sound.
TEST(ExtrasScreen, TracksBeyondTheButtonsAreNotLoaded)
{
    ExtrasScreen s(4, 6);
    s.Step({{"_is_in_extras_window", "1"}});
    EXPECT_EQ(s.handler->tracks.size(), 4u);
}

// A click on another track moves both the music and the check mark; a click on the playing one
// stops it and sets currentTrack to -1.
TEST(ExtrasScreen, ClicksSwitchAndStopTracksAndTheLastTrackEndingStartsTheFirst)
{
    ExtrasScreen s;
    s.Step({{"_is_in_extras_window", "1"}});
    s.Click(2);
    EXPECT_EQ(s.Playing(), std::vector<int>{2});
    EXPECT_FALSE(s.Button(0)->checked);
    EXPECT_TRUE(s.Button(2)->checked);
    // Only the blue part of the title's colour is checked, read from the label's default rule.
    EXPECT_FLOAT_EQ(s.Widget<VelkorEngine::GUITextLabel>(std::string(GameHandlerGameExtras::TrackButtonPrefix) +
                                                         "2/text")
                        ->defaultRule->color.b,
                    0.0f)
        << "the current track's title is coloured";

    s.Click(2); // unchecking the playing track stops the music
    EXPECT_TRUE(s.Playing().empty());
    EXPECT_EQ(s.handler->currentTrack, -1);
    s.Click(2); // and clicking it again plays it again
    EXPECT_EQ(s.Playing(), std::vector<int>{2});

    // The sound stops by itself here, without a click, so the handler takes it as the end of the
    // track and goes on to the next. After track 2 of three that is track 0 again.
    s.Track(2)->state = Sound::Stopped; // the last track ends
    s.Step();
    EXPECT_EQ(s.Playing(), std::vector<int>{0});
    EXPECT_TRUE(s.Button(0)->checked);
    EXPECT_FALSE(s.Button(2)->checked);
}

TEST(ExtrasScreen, TheMenuVideoSilencesThePlayerUntilItEnds)
{
    ExtrasScreen s;
    s.Step({{"_is_in_extras_window", "1"}});
    // Track 1 is chosen so that a player that merely resumed could be told apart from one that is
    // built again and starts with track 0.
    s.Click(1);
    s.Step({{"_fullscreen_video_state", "playing"}});
    EXPECT_TRUE(s.Playing().empty());
    s.Step({{"_fullscreen_video_state", "stopped"}});
    EXPECT_EQ(s.Playing(), std::vector<int>{0}) << "built again from the first track";
}

TEST(ExtrasScreen, CopiesLandInTheDocumentsFolderAndAFailureIsToldInTheWindow)
{
    ExtrasScreen s;
    s.Step({{"_is_in_extras_window", "1"}});
    // Both requests are made in the same frame. Each is cleared once handled, so it does not run
    // again in the next one, and the message label ends up with the music folder, the later of the
    // two copies.
    s.Step({{"_extras_concept_save", "3"}, {"_extras_music_save", "1"}});
    EXPECT_EQ(s.Var("_extras_concept_save"), "");
    EXPECT_EQ(s.Var("_extras_music_save"), "");
    EXPECT_EQ(s.folder.Read("documents/Tolvenn 3 Vorrel/Concepts/concept_3.jpg"), "picture");
    EXPECT_EQ(s.folder.Read("documents/Tolvenn 3 Vorrel/Music/track_0.ogg"), "tune");
    EXPECT_EQ(s.opened.size(), 2u);
    EXPECT_EQ(s.Var(GameHandlerGameExtras::CopyFailedVariable), "");
    EXPECT_EQ(s.Widget<VelkorEngine::GUITextLabel>(GameHandlerGameExtras::CopyMessageLayer)->GetText(),
              VelkorEngine::Utf8ToWide("Saved to " + s.folder.Path() + "/documents/Tolvenn 3 Vorrel/Music"))
        << "the player is told where the copy went";

    // A documents folder that cannot take the copy, and no desktop: the game
    // goes on and the window says so.
    s.handler->files.documentsFolder = s.Wide("blocked");
    // A plain file now has the name of the documents folder, so no folder can be made below it.
    s.folder.Write("blocked", "a file where a folder should be");
    s.Step({{"_extras_concept_save", "3"}});
    // The failure is published in a variable as well as in the label, for the window's own script
    // or layout to react to.
    EXPECT_EQ(s.Var(GameHandlerGameExtras::CopyFailedVariable), "1");
    EXPECT_EQ(s.Widget<VelkorEngine::GUITextLabel>(GameHandlerGameExtras::CopyMessageLayer)->GetText(),
              L"Copy failed");
    EXPECT_FALSE(s.log.Errors().empty());

    // The soundtrack is copied only while a track plays.
    s.handler->files.documentsFolder = s.Wide("documents");
    // The copy made earlier in this test is removed first, otherwise its folder would still be
    // there and the last check would prove nothing.
    fs::remove_all(s.folder.Path() + "/documents/Tolvenn 3 Vorrel/Music");
    // Track 0 has been playing since the window opened, so this click unchecks and stops it.
    s.Click(0);
    ASSERT_EQ(s.handler->currentTrack, -1);
    s.Step({{"_extras_music_save", "1"}});
    EXPECT_FALSE(fs::exists(s.folder.Path() + "/documents/Tolvenn 3 Vorrel/Music"));
}

// A request has to consist of digits alone: a path, an extension, a sign, a shell command and even
// a leading space are refused. Each is logged once for each of the three kinds and then cleared.
TEST(ExtrasScreen, RequestsThatAreNotNumbersAreRefusedAndNothingIsRun)
{
    ExtrasScreen s;
    // The program really exists, so the empty launch list at the end does not merely come from a
    // missing file.
    s.folder.Write("program/extras/screensaver/screensaver_1.exe", "program");
    s.Step({{"_is_in_extras_window", "1"}});
    const char* refused[] = {"..\\concepts\\concept_3", "3.jpg", "-1", "1; rm -rf ~", " 3"};
    for (const char* request : refused) {
        // The log is emptied in each round, so the three errors counted below belong to this
        // request alone.
        s.log.Clear();
        // clang-format off
        s.Step({{"_extras_concept_save", request}, {"_extras_screensaver_set", request},
                {"_extras_wallpaper_set", request}});
        // clang-format on
        EXPECT_EQ(s.log.Errors().size(), 3u) << request;
        EXPECT_EQ(s.Var("_extras_concept_save"), "") << request;
        EXPECT_EQ(s.Var("_extras_screensaver_set"), "") << request;
        EXPECT_EQ(s.Var("_extras_wallpaper_set"), "") << request;
    }
    // These two are proper numbers. The missing picture leaves the failure variable empty, unlike
    // a copy that could not be written.
    s.Step({{"_extras_screensaver_set", "1"}, {"_extras_concept_save", "7"} /* no such picture */});
    EXPECT_TRUE(s.opened.empty()) << "no program is run and no folder opened";
    EXPECT_EQ(s.Var(GameHandlerGameExtras::CopyFailedVariable), "") << "a missing picture is no failure";
}

// Seconds are cut and not rounded, so 65.9 becomes 65 and reads "01:05"; a negative time counts as
// zero.
TEST(ExtrasScreen, SmallFormats)
{
    struct Time {
        float seconds;
        const char* text;
    } times[] = {{0.0f, "00:00"}, {65.9f, "01:05"}, {185.0f, "03:05"}, {600.0f, "10:00"}, {-3.0f, "00:00"}};
    for (const Time& t : times)
        EXPECT_EQ(GameHandlerGameExtras::FormatTrackTime(t.seconds), t.text) << t.seconds;
    struct Desktop {
        int32_t width, height, sizeClass;
    } desktops[] = {{1920, 1080, 3}, {1280, 1024, 2}, {1024, 768, 1}, {800, 600, 0}, {1366, 768, 3}, {0, 0, 0}};
    // The shape matters as well as the size: 1366 by 768 is as high as 1024 by 768, yet it gets
    // class 3 like 1920 by 1080, while the other gets 1. A desktop of 0 by 0 falls into class 0.
    for (const Desktop& d : desktops)
        EXPECT_EQ(GameHandlerGameExtras::WallpaperSizeClass(d.width, d.height), d.sizeClass) << d.width;
    EXPECT_EQ(GameHandlerGameExtras::TwoDigits(3), "03");
    EXPECT_EQ(GameHandlerGameExtras::TwoDigits(12), "12");
}

// The saved number is that of the highest layout cleared, not a tally: starting from 3, clearing
// layout 5 gives 5, and clearing layout 2 later changes nothing.
TEST(ExtrasScreen, ClearingAMahjongLayoutRaisesTheCountOnlyUpwardsAndSavesIt)
{
    std::vector<std::string> calls; // outlives the screen, whose game reports its deletion
    ExtrasScreen s;
    auto* ann = static_cast<TheGame::Profile*>(s.list->AddProfile(L"Ann"));
    s.list->SetActiveProfile(ann);
    ann->extrasMahjongNumber = 3;
    std::string layout;
    FakeMahjong* game = nullptr;
    // The factory is set before the window opens, and the window then publishes that a mahjong is
    // available. It notes the layout it was asked for and keeps a pointer to the game it made.
    GameHandlerGameExtras::mahjongFactory = [&](const TheGame::ExtrasMahjongContext& context) {
        layout = context.config->GetAttribute("mahjong_layout_file_name");
        EXPECT_STREQ(context.config->GetName(), "extras");
        EXPECT_NE(context.window, nullptr);
        auto made = std::make_unique<FakeMahjong>(calls);
        // The handler owns the game; this pointer is valid until the handler deletes it and is set
        // again by the next start.
        game = made.get();
        return made;
    };
    s.Step({{"_is_in_extras_window", "1"}});
    EXPECT_EQ(s.Var("_extras_completed_mahjong_count"), "03");
    EXPECT_EQ(s.Var(GameHandlerGameExtras::MahjongAvailableVariable), "1");

    s.Step({{"_extras_start_mahjong", "5"}, {"_extras_shuffle_mahjong", "1"}});
    EXPECT_EQ(layout, "extras\\5.xml");
    // Starting, refreshing and shuffling happen within one update, in this order, and the refresh
    // is not a paused one.
    EXPECT_EQ(calls, (std::vector<std::string>{"refresh", "shuffle"}));
    EXPECT_EQ(s.Var("_extras_shuffle_mahjong"), "");

    game->boardEmpty = true;
    s.Step();
    EXPECT_EQ(s.Var("_extras_complete_mahjong"), "1");
    EXPECT_EQ(s.Var("_extras_completed_mahjong_count"), "05");
    // A second manager reads the same folder from disk, so the 5 has to come from the saved file
    // and not from the profile in memory.
    TheGame::ProfileManager reloaded(s.Wide("user"));
    reloaded.LoadProfiles();
    ASSERT_EQ(reloaded.GetProfiles().size(), 1u);
    EXPECT_EQ(static_cast<TheGame::Profile*>(reloaded.GetProfiles()[0].get())->extrasMahjongNumber, 5u)
        << "the profile was saved";

    // Ending the game deletes it; a lower layout later leaves the count.
    s.Step({{"_extras_start_mahjong", ""}});
    // The entry comes from the fake's destructor, which proves that the game is gone and not just
    // hidden.
    EXPECT_EQ(calls.back(), "delete");
    s.Step({{"_extras_start_mahjong", "2"}});
    // The pointer already refers to the second game, since the factory ran again in the step
    // before.
    game->boardEmpty = true;
    s.Step();
    EXPECT_EQ(s.Var("_extras_completed_mahjong_count"), "05");
    EXPECT_EQ(ann->extrasMahjongNumber, 5u);

    // The game's own close button ends it and tells the window.
    game->closeRequested = true;
    // The start variable is cleared along with the game; left at "2", it would ask for the same
    // layout again in the next frame.
    s.Step();
    EXPECT_EQ(s.Var("_extras_start_mahjong"), "");
    EXPECT_EQ(s.handler->mahjong, nullptr);
}

// Without a factory even a proper number is refused and the request cleared, so the window does
// not wait for a game that cannot come.
TEST(ExtrasScreen, MahjongRequestsWithoutAGameOrANumberAreRefused)
{
    ExtrasScreen s;
    s.Step({{"_is_in_extras_window", "1"}});
    EXPECT_EQ(s.Var(GameHandlerGameExtras::MahjongAvailableVariable), "");
    s.Step({{"_extras_start_mahjong", "5"}});
    EXPECT_EQ(s.Var("_extras_start_mahjong"), "") << "no mahjong in this build";
    EXPECT_EQ(s.handler->mahjong, nullptr);

    int made = 0;
    // The counter shows that a malformed layout number is turned down before the factory is asked.
    // The empty pointer is never used, as the factory is not called.
    GameHandlerGameExtras::mahjongFactory = [&](const TheGame::ExtrasMahjongContext&) {
        ++made;
        return std::unique_ptr<TheGame::ExtrasMahjong>();
    };
    s.Step({{"_extras_start_mahjong", "..\\..\\secret"}});
    EXPECT_EQ(made, 0);
    EXPECT_EQ(s.Var("_extras_start_mahjong"), "");
}

// The first case fails as soon as the window opens and needs no request; the second needs a
// mahjong start before its layer is looked up.
TEST(ExtrasScreen, AMissingTrackLabelOrMahjongLayerIsFatal)
{
    struct Case {
        const char* cut;
        const char* request;
        const wchar_t* message;
    } cases[] = {
        {"<text_time type='text_label' size='50 10'/>", "",
         L"GUI: Cannot find layer 'window_extras/window_music/tracks/button_track_0/text_time'!"},
        {"<mahjong_layer size='100 100'/>", "4",
         L"GUI: Cannot find layer 'window_extras/window_game_mahjong/mahjong_layer'!"},
    };
    for (const Case& c : cases) {
        // The screen is first built with a complete layout, so the cut one has to be written
        // afterwards and the menu destroyed and created again to load it.
        ExtrasScreen s(1, 1);
        std::string layers = ExtrasWindow(1);
        // The cut text has to occur in the layout exactly as written; if it did not, find would
        // return npos and erase would throw. With one button each piece occurs once.
        layers.erase(layers.find(c.cut), std::string(c.cut).size());
        s.WriteData("data\\ui\\main_menu_loaded.xml", "<menu><layers>" + layers + "</layers><animations/><maps/></menu>");
        s.menu->Destroy();
        s.menu->Create();
        // Some factory must be present, or the start request would be refused before the missing
        // layer could matter.
        GameHandlerGameExtras::mahjongFactory = [](const TheGame::ExtrasMahjongContext&) {
            return std::unique_ptr<TheGame::ExtrasMahjong>();
        };
        // The error is caught by hand so that its message, with the full path of the missing
        // layer, can be compared too.
        try {
            s.Step({{"_is_in_extras_window", "1"}, {"_extras_start_mahjong", c.request}});
            ADD_FAILURE() << "no fatal error";
        } catch (const VelkorEngine::FatalError& error) {
            EXPECT_EQ(error.message, c.message);
        }
    }
}

} // namespace
