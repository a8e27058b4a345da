// The game shell's two costs:
// - start-up: the real program over the sample content, from its start to
//   the end of its first frame, against the same program whose main menu
//   plays a bare scene (so the ratio is what the menu scene adds); the
//   program reports the time itself, so process creation counts alike in
//   both ("ratio" counter, plus both times in seconds);
// - the loading screen's catalogue over the sample scenes' resource lists:
//   the longest single loading call must stay within the 0.25 s budget plus
//   the slowest single resource ("worst_overshoot_s", 0 or below is within).
#include "game/shell/GameData.h"
#include "support/RecordingGuiStack.h"
#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

#ifdef E2E_DRIVER_PATH
// Runs the scripted program for one frame; its start-up time in seconds, or
// a negative value when it did not report one.
double StartupSeconds(const std::string& folder, const std::string& menuScene)
{
    const std::string ready = folder + "/ready.txt";
    std::filesystem::remove(ready);
    std::vector<std::string> arguments{E2E_DRIVER_PATH, "--ready", ready, "--exit-at", "1"};
    if (!menuScene.empty()) {
        arguments.push_back("--menu-scene");
        arguments.push_back(menuScene);
    }
    std::vector<std::string> environment{"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                         "XDG_DATA_HOME=" + folder + "/data", "XDG_CONFIG_HOME=" + folder + "/config",
                                         "XDG_RUNTIME_DIR=" + folder + "/runtime", "HOME=" + folder,
                                         "VELKOR_REGISTRY_MACHINE=" + folder + "/m.txt",
                                         "VELKOR_REGISTRY_USER=" + folder + "/u.txt"};
    if (const char* path = std::getenv("PATH"))
        environment.push_back(std::string("PATH=") + path);
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1.0;
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(ready);
    std::map<std::string, std::string> values;
    for (std::string line; std::getline(in, line);)
        values[line.substr(0, line.find(' '))] = line.substr(line.find(' ') + 1);
    if (values["title"].empty() || values["startup_us"].empty())
        return -1.0;
    return std::atof(values["startup_us"].c_str()) * 1e-6;
}

void BM_StartupToFirstFrame(benchmark::State& state)
{
    const std::string folder = std::filesystem::temp_directory_path().string() + "/bench_game_shell_" +
                               std::to_string(getpid());
    std::filesystem::create_directories(folder + "/runtime");
    std::filesystem::permissions(folder + "/runtime", std::filesystem::perms::owner_all);
    const std::string bare = folder + "/bare_menu.xml";
    std::ofstream(bare) << "<bare><layers/><animations/><maps/></bare>";
    double withMenu = 0.0;
    double withoutMenu = 0.0;
    int rounds = 0;
    for (auto _ : state) {
        // Alternating order, so a busy machine slows both alike.
        const bool menuFirst = rounds % 2 == 0;
        const double a = StartupSeconds(folder, menuFirst ? "" : bare);
        const double b = StartupSeconds(folder, menuFirst ? bare : "");
        if (a < 0.0 || b < 0.0) {
            BenchSupport::Fail(state, "the program did not report its first frame");
            break;
        }
        withMenu += menuFirst ? a : b;
        withoutMenu += menuFirst ? b : a;
        state.SetIterationTime(a + b);
        ++rounds;
    }
    std::filesystem::remove_all(folder);
    if (rounds == 0)
        return;
    state.counters["with_menu_s"] = withMenu / rounds;
    state.counters["without_menu_s"] = withoutMenu / rounds;
    state.counters["ratio"] = withMenu / withoutMenu;
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
#endif

void BM_LoadingLongestFrame(benchmark::State& state)
{
    // The services over the built sample data, drawing to a recording device.
    testsupport::RecordingGuiStack services;
    services.Start({GAME_DATA_FOLDER});
    // The sample's resource lists (names unique across them).
    const char* lists[] = {"data\\scenes\\sample\\resources.xml", "data\\scenes\\animations\\resources.xml",
                           "data\\scenes\\effects\\resources.xml", "data\\ui\\main_menu_resources_loaded.xml",
                           "data\\ui\\game_ui_resources_loaded.xml"};
    double worstFrame = 0.0;
    double worstOvershoot = -1e9;
    std::size_t resources = 0;
    for (auto _ : state) {
        TheGame::GameLogicData catalogue;
        for (const char* list : lists)
            catalogue.Load(list, false);
        double longest = 0.0;
        while (catalogue.step < catalogue.extraSteps + 101) {
            const auto start = std::chrono::steady_clock::now();
            catalogue.LoadStep();
            longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        resources = catalogue.queue.size();
        worstFrame = std::max(worstFrame, longest);
        worstOvershoot =
            std::max(worstOvershoot, longest - (double(catalogue.timeBudget) + catalogue.slowestResourceSeconds));
    }
    if (resources == 0) {
        BenchSupport::Fail(state, "the catalogue loaded nothing");
        return;
    }
    state.counters["resources"] = double(resources);
    state.counters["longest_frame_s"] = worstFrame;
    state.counters["worst_overshoot_s"] = worstOvershoot;
}
BENCHMARK(BM_LoadingLongestFrame)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

VELKOR_BENCHMARK_MAIN();
