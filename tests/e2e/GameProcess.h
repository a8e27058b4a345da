#pragma once
// The game run as a separate process over the built sample content,
// headless, in its own per-user and runtime folders below a test folder.
#include "support/TempFolder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

inline const std::string kProductFolder = "Brintak Games/Tolvenn 3 Vorrel";

struct GameProcess {
    explicit GameProcess(const testsupport::TempFolder& home) : home(home) {}

    // `errors`: a file for the program's standard error (empty: inherited).
    pid_t Start(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& errors = {})
    {
        std::vector<std::string> all{program};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<std::string> environment{
            "SDL_VIDEODRIVER=offscreen",
            "SDL_AUDIODRIVER=dummy",
            "XDG_DATA_HOME=" + home.File("data"),
            "XDG_CONFIG_HOME=" + home.File("config"),
            "XDG_RUNTIME_DIR=" + home.File("runtime"),
            "VELKOR_REGISTRY_MACHINE=" + home.File("machine.txt"),
            "VELKOR_REGISTRY_USER=" + home.File("user.txt"),
            "HOME=" + home.Path(),
        };
        // The test program's own settings pass on: the sanitizers', and the
        // temporary folder and caches below the build folder that the test
        // environment set (the GL driver finds the cache through the
        // password database's home, not HOME, when they are missing). The
        // GL driver's shader cache is used there: the hundreds of games a
        // test run starts compile the same shaders, and a cached shader is
        // the same code, drawing the same pixels.
        for (const char* keep : {"PATH", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TMPDIR", "XDG_CACHE_HOME"})
            if (const char* value = std::getenv(keep))
                environment.push_back(std::string(keep) + "=" + value);
        std::filesystem::create_directories(home.File("runtime"));
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!errors.empty())
            posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0)
            return -1;
        return pid;
    }

    // The exit code, or -1 when the process did not end normally.
    static int Wait(pid_t pid)
    {
        int status = 0;
        if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    std::string Log() const { return home.Read("data/" + kProductFolder + "/Tolvenn 3 Vorrel.html"); }
    std::string Config() const { return home.Read("data/" + kProductFolder + "/Tolvenn 3 Vorrel.ini"); }

    const testsupport::TempFolder& home;
};

} // namespace e2e
