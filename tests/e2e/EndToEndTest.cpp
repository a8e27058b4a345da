// Runs the game as separate processes over the built sample content, headless,
// each in its own per-user and runtime folders, and checks what it leaves.
#include "support/GoldenImage.h"
#include "tests/e2e/GameProcess.h"
#include "support/TempFolder.h"

#include <chrono>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using e2e::GameProcess;
using e2e::kProductFolder;

// Waits up to three minutes: a sanitizer build on a loaded machine can take
// most of a minute to start the game.
bool WaitForFile(const std::string& path)
{
    for (int i = 0; i < 3600 && !std::filesystem::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return std::filesystem::exists(path);
}

TEST(EndToEnd, TheGameRunsFramesAndEndsOnExit)
{
    const struct {
        const char* option;
        const char* name;
    } endings[] = {{"--exit-at", "exit command"}, {"--close-at", "window closed"}};
    for (const auto& ending : endings) {
        testsupport::TempFolder home;
        GameProcess run(home);
        int code = GameProcess::Wait(run.Start(E2E_DRIVER_PATH, {ending.option, "5"}));
        EXPECT_EQ(code, 0) << ending.name;

        std::string log = run.Log();
        const std::size_t pack = log.find("Pack file");
        EXPECT_NE(pack, std::string::npos) << "the sample pack is mounted";
        if (pack != std::string::npos) {
            const std::string line = log.substr(pack, log.find("found", pack) - pack);
            EXPECT_EQ(line.find('\\'), std::string::npos) << "one kind of separator: " << line;
        }
        EXPECT_NE(log.find("<BR>Exiting...<BR>"), std::string::npos) << ending.name;
        EXPECT_NE(log.find("Log end"), std::string::npos) << "the engine shut down in order";

        std::string config = run.Config();
        EXPECT_NE(config.find("d_pause_on_no_focus 1\r\n"), std::string::npos);
        EXPECT_NE(config.find("d_show_statistics 0\r\n"), std::string::npos);
        EXPECT_NE(config.find("g_music_volume 0.700000\r\n"), std::string::npos) << "the game's default volume";
        EXPECT_EQ(config.find("d_cheat"), std::string::npos) << "the cheat settings are never written out";
    }
}

TEST(EndToEnd, TheGameTitlesItsWindowSizesItsGuiAndLoadsItsGuiSounds)
{
    testsupport::TempFolder home;
    GameProcess run(home);
    const std::string ready = home.File("ready.txt");
    int code = GameProcess::Wait(run.Start(E2E_DRIVER_PATH, {"--ready", ready, "--exit-at", "3"}));
    EXPECT_EQ(code, 0);
    std::map<std::string, std::string> values;
    std::istringstream lines(home.Read("ready.txt"));
    for (std::string line; std::getline(lines, line);)
        values[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
    EXPECT_EQ(values["title"], "The Clockmaker's Island") << "the game's own title";
    EXPECT_EQ(values["gui"], values["mode"]) << "the GUI space is the window's video mode";
    EXPECT_NE(values["mode"], "");
    EXPECT_EQ(values["gui_sounds"], "9") << "every control sound named in gui_sounds.xml";
    EXPECT_EQ(values["textures_cache"], "256") << "the texture budget at start, in MiB";
    // The crash report folder exists from the first run on.
    EXPECT_TRUE(std::filesystem::is_directory(home.File("data/" + kProductFolder + "/sampleedition")));
}

// A binary PPM as an RGBA picture; empty on a malformed file.
goldenimage::Picture ReadPpm(const std::string& bytes)
{
    goldenimage::Picture picture;
    std::istringstream in(bytes);
    std::string magic;
    uint32_t width = 0;
    uint32_t height = 0;
    int depth = 0;
    in >> magic >> width >> height >> depth;
    in.get();
    const std::size_t start = std::size_t(in.tellg());
    if (magic != "P6" || depth != 255 || bytes.size() < start + std::size_t(width) * height * 3)
        return picture;
    picture.width = width;
    picture.height = height;
    const std::size_t pixels = std::size_t(width) * height;
    picture.rgba.assign(pixels * 4, 255);
    const auto* from = reinterpret_cast<const uint8_t*>(bytes.data() + start);
    uint8_t* to = picture.rgba.data();
    for (std::size_t i = 0; i < pixels; ++i, from += 3, to += 4)
        std::memcpy(to, from, 3);
    return picture;
}

TEST(EndToEnd, TheGameShowsTheLogosThenTheMainMenu)
{
    testsupport::TempFolder home;
    GameProcess run(home);
    const std::string menu = home.File("menu.txt");
    int code = GameProcess::Wait(run.Start(E2E_DRIVER_PATH, {"--menu", menu, "--deadline-ms", "240000"}));
    EXPECT_EQ(code, 0);
    std::vector<std::string> handlers;
    std::map<std::string, std::string> values;
    std::istringstream lines(home.Read("menu.txt"));
    for (std::string line; std::getline(lines, line);) {
        const std::string name = line.substr(0, line.find(' '));
        const std::string value = line.substr(line.find(' ') + 1);
        if (name == "handler")
            handlers.push_back(value);
        else
            values[name] = value;
    }
    EXPECT_EQ(handlers, (std::vector<std::string>{
                            "GameHandlerGameExit", "GameHandlerLogos", "GameHandlerOptions", "GameHandlerProfiles",
                            "GameHandlerGameLogicLoading", "GameHandlerGameLogicMenu", "GameHandlerGameLogic",
                            "GameHandlerMainMenu", "GameHandlerGameUI", "GameHandlerMoreGames",
                            "GameHandlerGameCursor", "GameHandlerSounds", "GameHandlerGameCredits",
                            "GameHandlerVideo", "GameHandlerGameExtras"}))
        << "the fifteen screens in the order of their updates";
    // Two logos at a fixed 1/60 s frame: the picture for 5 s with its fades,
    // the 3 s video with its fades.
    const long menuFrame = std::atol(values["menu_frame"].c_str());
    EXPECT_GE(menuFrame, 500);
    EXPECT_LE(menuFrame, 700);

    const std::string log = run.Log();
    const std::size_t times = log.find("Loading resources times: ");
    ASSERT_NE(times, std::string::npos);
    const std::string timesLine = log.substr(times, log.find("; total: ", times) - times);
    EXPECT_EQ(std::count(timesLine.begin(), timesLine.end(), ' '), 3 + 8) << "nine durations: " << timesLine;
    EXPECT_NE(log.find("loading 'data\\ui\\gui_loaded.xml' time: "), std::string::npos);
    EXPECT_EQ(log.find("PROGRAM ABORTING"), std::string::npos);
    EXPECT_EQ(log.find("deadline reached"), std::string::npos);

    ASSERT_EQ(values["frame_saved"], "1");
    const goldenimage::Picture frame = ReadPpm(home.Read("menu.txt.ppm"));
    ASSERT_GT(frame.width, 0u);
    EXPECT_EQ(goldenimage::CompareWithReference(frame, "main_menu"), "");
}

TEST(EndToEnd, WithoutItsDataTheGameSaysWhereItLooked)
{
    testsupport::TempFolder home;
    // The program alone in a folder, as an install that lost its data.
    std::filesystem::create_directories(home.File("bare"));
    std::filesystem::copy_file(GAME_PATH, home.File("bare/vorrel"));
    std::filesystem::permissions(home.File("bare/vorrel"), std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    GameProcess run(home);
    const std::string errors = home.File("stderr.txt");
    int code = GameProcess::Wait(run.Start(home.File("bare/vorrel"), {}, errors));
    EXPECT_EQ(code, 1);
    const std::string text = home.Read("stderr.txt");
    EXPECT_NE(text.find("Fatal Error: The game data was not found"), std::string::npos) << text;
    EXPECT_NE(text.find(home.File("bare/data")), std::string::npos) << "the folder looked in is named";
    EXPECT_EQ(text.find("audio.xml"), std::string::npos);
}

TEST(EndToEnd, ASecondCopyRaisesTheFirstAndEnds)
{
    testsupport::TempFolder home;
    GameProcess run(home);
    pid_t first = run.Start(E2E_DRIVER_PATH, {"--ready", home.File("ready"), "--restored", home.File("restored")});
    ASSERT_TRUE(WaitForFile(home.File("ready")));

    int second = GameProcess::Wait(run.Start(GAME_PATH, {}));
    EXPECT_EQ(second, 0) << "the second copy ends at once";
    EXPECT_TRUE(WaitForFile(home.File("restored"))) << "the first copy was asked to come to the front";
    EXPECT_EQ(GameProcess::Wait(first), 0);
    EXPECT_NE(run.Log().find("Exiting..."), std::string::npos);
}

TEST(EndToEnd, QuitInTheMainMenuEndsTheGameAsASuccess)
{
    testsupport::TempFolder home;
    // Quit, then Yes in its question. The long wait after the click is never
    // reached: the game ends first.
    home.Write("quit.steps",
               "until game:_activate_main_menu 1 1200\nwait 90\nclick 683 178\nwait 30\nclick 568 328\nwait 3000\n");
    GameProcess run(home);
    const std::string transcript = home.File("transcript.txt");
    int code = GameProcess::Wait(run.Start(
        E2E_DRIVER_PATH, {"--steps", home.File("quit.steps"), "--transcript", transcript, "--deadline-ms", "120000"}));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(home.Read("transcript.txt").find("steps done"), std::string::npos) << home.Read("transcript.txt");
    const std::string log = run.Log();
    EXPECT_NE(log.find("<BR>Exiting...<BR>"), std::string::npos);
    EXPECT_EQ(log.find("deadline reached"), std::string::npos);
}

TEST(EndToEnd, TheCheatPhraseUnlocksTheConsoleThatExits)
{
    testsupport::TempFolder home;
    GameProcess run(home);
    // The cheat mode lasts while a profile is active, so the run makes one.
    // The phrase opens the console; its key then closes and reopens it (the
    // panel slides for about 20 frames each way), and "exit" is typed and
    // entered at the input line.
    int code = GameProcess::Wait(run.Start(E2E_DRIVER_PATH, {"--profile", "Tester", "--input", "10:type:u so plimbed", "--input", "80:type:`",
                                                             "--input", "120:type:`", "--input", "170:type:exit",
                                                             "--input", "190:key:enter", "--deadline-ms", "60000"}));
    EXPECT_EQ(code, 0);

    const std::string log = run.Log();
    const std::string dashes(39, '-');
    std::size_t at = 0;
    for (const std::string& line : {dashes, std::string("- CHEAT MODE ON"), dashes,
                                    // The log file escapes quotes as HTML does.
                                    std::string("- Key &quot;~&quot; - toggle console"),
                                    std::string("- Console command &quot;g_disable_cheats&quot; - cheat mode off")}) {
        std::size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "cheat help line in order: " << line;
        at = found + line.size();
    }
    const std::size_t exiting = log.find("<BR>Exiting...<BR>", at);
    EXPECT_NE(exiting, std::string::npos) << "the console's \"exit\" ends the game after the cheat help";
    EXPECT_EQ(log.find("deadline reached"), std::string::npos) << "the script, not the safety net, ended the game";
    EXPECT_NE(log.find("Log end"), std::string::npos);
}

// Scenarios as data: every tests/e2e/scenarios/NAME.steps is played by the
// driver with a new profile; its transcript must equal NAME.expected and each
// frame it saves must match the golden picture NAME_<frame>.
// VELKOR_UPDATE_GOLDEN=1 rewrites the expected transcripts (the golden
// pictures are rewritten by the picture comparison itself);
// VELKOR_E2E_PENDING=1 also plays the scenarios marked "# pending:".
const std::string kScenarios = std::string(VELKOR_TEST_SOURCE_DIR) + "/tests/e2e/scenarios";

std::vector<std::string> ScenarioNames()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kScenarios))
        if (entry.path().extension() == ".steps")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Scenario : public testing::TestWithParam<std::string> {};

TEST_P(Scenario, PlaysAsExpected)
{
    const std::string name = GetParam();
    // A scenario that waits for a part of the game still being built says
    // so in a "# pending:" line; it runs only when asked for.
    const std::string steps = testsupport::TempFolder::ReadFile(kScenarios + "/" + name + ".steps");
    const std::size_t pending = steps.find("# pending:");
    const char* runPending = std::getenv("VELKOR_E2E_PENDING");
    if (pending != std::string::npos && (runPending == nullptr || std::string(runPending) != "1"))
        GTEST_SKIP() << steps.substr(pending, steps.find('\n', pending) - pending);
    testsupport::TempFolder home;
    GameProcess run(home);
    std::filesystem::create_directories(home.File("shots"));
    const std::string transcript = home.File("transcript.txt");
    std::vector<std::string> arguments{"--steps", kScenarios + "/" + name + ".steps", "--transcript", transcript,
                                       "--shots", home.File("shots"), "--deadline-ms", "900000"};
    // A scenario of the game's first start, before any player is made, says
    // so in a "# no player yet" line; the others play as the player Tester.
    if (steps.find("# no player yet\n") == std::string::npos)
        arguments.insert(arguments.end(), {"--profile", "Tester"});
    // A scenario played in a window on a desktop of the size it names says
    // so in a "# desktop WxH" line: its player's configuration turns full
    // screen off. The others play full screen on the headless display's
    // 1024 x 768.
    const std::size_t desktop = steps.find("# desktop ");
    if (desktop != std::string::npos) {
        const std::size_t from = desktop + std::string("# desktop ").size();
        arguments.insert(arguments.end(), {"--desktop", steps.substr(from, steps.find('\n', from) - from)});
        std::filesystem::create_directories(home.File("data/" + kProductFolder));
        std::ofstream(home.File("data/" + kProductFolder + "/Tolvenn 3 Vorrel.ini"), std::ios::binary)
            << "v_fullscreen 0\r\n";
    }
    // A scenario played with slow, uneven frames (a loaded machine's) says
    // so in a "# frame ms MIN MAX" line: each frame takes a whole number of
    // milliseconds from MIN to MAX, the same on every run.
    const std::size_t slow = steps.find("# frame ms ");
    if (slow != std::string::npos) {
        std::istringstream range(steps.substr(slow + std::string("# frame ms ").size()));
        std::string least;
        std::string most;
        range >> least >> most;
        arguments.insert(arguments.end(), {"--frame-ms", least, most});
    }
    int code = GameProcess::Wait(run.Start(E2E_DRIVER_PATH, arguments));
    EXPECT_EQ(code, 0);
    const std::string log = run.Log();
    const std::size_t aborting = log.find("PROGRAM ABORTING");
    EXPECT_EQ(aborting, std::string::npos) << log.substr(aborting == std::string::npos ? 0 : aborting, 400);
    EXPECT_EQ(log.find("deadline reached"), std::string::npos);
    // A scenario that says so checks that the player's log holds no error
    // line (errors are written in red).
    if (steps.find("# the log holds no error line") != std::string::npos) {
        const std::size_t error = log.find("<FONT color=\"#FF0000\">");
        EXPECT_EQ(error, std::string::npos) << log.substr(error == std::string::npos ? 0 : error, 400);
    }

    const std::string got = home.Read("transcript.txt");
    const std::string expectedFile = kScenarios + "/" + name + ".expected";
    const char* update = std::getenv("VELKOR_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::ofstream(expectedFile, std::ios::binary) << got;
    } else {
        EXPECT_EQ(got, testsupport::TempFolder::ReadFile(expectedFile)) << "transcript of " << name;
    }

    std::istringstream lines(got);
    int frames = 0;
    for (std::string line; std::getline(lines, line);) {
        const std::string prefix = "screenshot ";
        if (line.rfind(prefix, 0) != 0 || line.find(": saved") == std::string::npos)
            continue;
        const std::string shot = line.substr(prefix.size(), line.find(':') - prefix.size());
        const goldenimage::Picture frame = ReadPpm(home.Read("shots/" + shot + ".ppm"));
        ASSERT_GT(frame.width, 0u) << shot;
        EXPECT_EQ(goldenimage::CompareWithReference(frame, name + "_" + shot), "") << shot;
        ++frames;
    }
    EXPECT_NE(got.find("\nsteps done, 0 failed\n"), std::string::npos) << "every step held:\n"
                                                                       << got;
    RecordProperty("frames", frames);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Scenario, testing::ValuesIn(ScenarioNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(EndToEnd, AStepsFileWithAnUnknownStepIsRefused)
{
    // A step short of its words, a colour that is not six hex digits or
    // whose tolerance is no number from 0 to 255, a wheel turned by no
    // number, a count of receivers that is none, a frame kept under no
    // name, and a region compared without its size, with an empty one, or
    // with a tolerance that is no number from 0 to 255.
    for (const std::string bad : {"click 10", "colour 10 20 gold", "colour 10 20 12345", "colour 10 20 123456 near",
                                  "colour 10 20 123456 256", "colour 10 20 123456 -1", "wheel 10 20 up",
                                  "wheel 10 20", "taken one", "taken", "keep", "same a 1 2 3", "same a 1 2 0 4",
                                  "same a 1 2 3 4 256", "same a 1 2 3 4 near", "same a 1 2 3 4 5 6 7"}) {
        testsupport::TempFolder home;
        home.Write("bad.steps", "wait 5\n" + bad + "\n");
        GameProcess run(home);
        const std::string errors = home.File("stderr.txt");
        EXPECT_EQ(GameProcess::Wait(run.Start(E2E_DRIVER_PATH, {"--steps", home.File("bad.steps")}, errors)), 2)
            << bad;
        EXPECT_NE(home.Read("stderr.txt").find("bad.steps:2: bad step: " + bad), std::string::npos)
            << home.Read("stderr.txt");
    }
}

TEST(EndToEnd, AColourStepReadsTheFrameJustDrawnBehindChecksThatPassNoFrame)
{
    // The title band of the main menu (dark blue, not the black of a frame
    // never drawn), read in the frame after a wait behind each kind of
    // check that lets no frame pass.
    testsupport::TempFolder home;
    std::string steps = "until game:_activate_main_menu 1 1800\nwait 90\n";
    for (const std::string check :
         {"errors 0", "expect game:_engine_track_profiles", "file profiles.pmf", "set game:_scratch 1", "wait 0"})
        steps += "wait 1\n" + check + "\ncolour 250 560 1f264d\n";
    home.Write("checks.steps", steps);
    GameProcess run(home);
    EXPECT_EQ(GameProcess::Wait(run.Start(E2E_DRIVER_PATH, {"--steps", home.File("checks.steps"), "--transcript",
                                                            home.File("transcript.txt"), "--deadline-ms", "120000"})),
              0);
    const std::string transcript = home.Read("transcript.txt");
    EXPECT_NE(transcript.find("steps done, 0 failed"), std::string::npos) << transcript;
}

TEST(EndToEnd, AColourStepComparesEachChannelWithinItsTolerance)
{
    // The menu's title band is 1f264d: a red 11 higher is near enough by
    // default, not within 8, and the band itself is within 0.
    testsupport::TempFolder home;
    home.Write("near.steps", "until game:_activate_main_menu 1 1800\nwait 90\ncolour 250 560 2a264d\n"
                             "colour 250 560 2a264d 8\ncolour 250 560 1f264d 0\n");
    GameProcess run(home);
    EXPECT_EQ(GameProcess::Wait(run.Start(E2E_DRIVER_PATH, {"--steps", home.File("near.steps"), "--transcript",
                                                            home.File("transcript.txt"), "--deadline-ms", "120000"})),
              0);
    const std::string transcript = home.Read("transcript.txt");
    EXPECT_NE(transcript.find("colour 250 560 2a264d: ok\ncolour 250 560 2a264d 8: it is 1f264d\n"
                              "colour 250 560 1f264d 0: ok\nsteps done, 1 failed"),
              std::string::npos)
        << transcript;
}

TEST(EndToEnd, SavesThatCannotBeWrittenAreLoggedAndToldOnceAndTheGameGoesOn)
{
    // A file stands where the profiles folder goes: no save can be written
    // (even for a user the folder permissions would not stop).
    testsupport::TempFolder home;
    home.Write("data/" + kProductFolder + "/sampleedition/profiles", "not a folder");
    home.Write("play.steps", "wait 20\nclick 683 384\nwait 20\nclick 683 384\nwait 20\nclick 683 384\n"
                             "until game:_activate_main_menu 1 1800\nwait 90\nclick 683 442\n"
                             "until game:_engine_is_game_logic_loaded 1 1800\nwait 30\n"
                             "expect _current_place harbour_lighthouse\nexit\n");
    GameProcess run(home);
    const std::string errors = home.File("stderr.txt");
    // clang-format off
    EXPECT_EQ(GameProcess::Wait(run.Start(E2E_DRIVER_PATH, {"--steps", home.File("play.steps"), "--transcript",
                                                             home.File("transcript.txt"), "--profile", "Tester",
                                                             "--deadline-ms", "300000"},
                                          errors)),
              0);
    // clang-format on
    EXPECT_NE(home.Read("transcript.txt").find("steps done, 0 failed"), std::string::npos)
        << "the player plays on: " << home.Read("transcript.txt");
    const std::string log = run.Log();
    EXPECT_NE(log.find("Failed to save '"), std::string::npos);
    EXPECT_NE(log.find("Not a directory"), std::string::npos) << "the cause";
    EXPECT_NE(log.find("the previous save is kept"), std::string::npos);
    EXPECT_EQ(log.find("PROGRAM ABORTING"), std::string::npos);
    // Headless, the message box text goes to the standard error: once.
    const std::string told = home.Read("stderr.txt");
    const std::string text = "Your progress could not be saved.";
    ASSERT_NE(told.find(text), std::string::npos) << told;
    EXPECT_EQ(told.find(text, told.find(text) + 1), std::string::npos) << told;
}

TEST(EndToEnd, TheNoticeOfAFailedSaveIsReadWholeAboveTheHudPanelsAndClearOfTheTitleMenusButtons)
{
    // A folder where the copy of the profile file goes: every save of the
    // profile fails from the moment the player leaves the harbour.
    testsupport::TempFolder home;
    std::filesystem::create_directories(home.File("shots"));
    const std::string start = "until game:_activate_main_menu 1 1800\nwait 30\n"
                              "set game:_engine_loading_game_logic_data_state can_load\n"
                              "until game:_engine_loading_game_logic_data_state loaded 1800\n"
                              "set game:_engine_create_game_logic 1\n"
                              "until game:_engine_is_game_logic_loaded 1 1800\nwait 30\n"
                              "expect _current_place harbour_lighthouse\n";
    home.Write("first.steps", start + "exit\n");
    const std::string square = start + "set _go_to_place clockmaker_square\n"
                                       "set game:_engine_is_game_logic_loaded 0\n"
                                       "until game:_engine_is_game_logic_loaded 1 1800\n"
                                       "expect _current_place clockmaker_square\nwait 60\nscreenshot notice\nexit\n";
    // The player goes back to the title menu from the in-game menu: that
    // save fails, and the notice comes over the level and stays over the
    // title menu, where it hides none of its buttons.
    const std::string menu = start + "key escape\nwait 20\nexpect game:_engine_game_logic_state pause\n"
                                     "click 683 320\nuntil game:_engine_game_logic_state loading 600\n"
                                     "wait 120\nscreenshot notice\nexit\n";
    // Full screen on the headless 1024 x 768 display, and the game's own
    // 1366 x 768 mode in a window: the whole 16:9 GUI (the window stays the
    // choice of the runs after it).
    home.Write("4x3.steps", square);
    home.Write("16x9.steps", "windowed\n" + square);
    home.Write("menu_4x3.steps", menu);
    home.Write("menu_16x9.steps", "windowed\n" + menu);
    {
        GameProcess run(home);
        ASSERT_EQ(GameProcess::Wait(run.Start(E2E_DRIVER_PATH, {"--steps", home.File("first.steps"), "--profile",
                                                                "Tester", "--deadline-ms", "300000"})),
                  0);
    }
    const std::string profiles = home.File("data/" + kProductFolder + "/sampleedition/profiles");
    std::string upf;
    for (const auto& entry : std::filesystem::directory_iterator(profiles))
        if (entry.path().extension() == ".upf")
            upf = entry.path().string();
    ASSERT_FALSE(upf.empty());
    std::filesystem::remove(upf + ".prev");
    std::filesystem::create_directories(upf + ".prev/blocker");
    for (const std::string screen : {"4x3", "menu_4x3", "16x9", "menu_16x9"}) {
        SCOPED_TRACE(screen);
        GameProcess run(home);
        const std::vector<std::string> arguments{"--steps", home.File(screen + ".steps"), "--transcript",
                                                 home.File("transcript.txt"), "--shots", home.File("shots"),
                                                 "--profile", "Tester", "--deadline-ms", "300000"};
        EXPECT_EQ(GameProcess::Wait(run.Start(E2E_DRIVER_PATH, arguments, home.File("stderr.txt"))), 0);
        EXPECT_NE(home.Read("transcript.txt").find("steps done, 0 failed"), std::string::npos)
            << home.Read("transcript.txt");
        EXPECT_NE(home.Read("stderr.txt").find("Your progress could not be saved."), std::string::npos);
        const goldenimage::Picture frame = ReadPpm(home.Read("shots/notice.ppm"));
        ASSERT_GT(frame.width, 0u);
        EXPECT_EQ(goldenimage::CompareWithReference(frame, "failed_save_notice_" + screen), "");
    }
}

} // namespace
