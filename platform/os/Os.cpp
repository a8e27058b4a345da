#include "platform/os/Os.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace platform::os {

namespace {
std::function<std::time_t()>& WallSource()
{
    static std::function<std::time_t()> source;
    return source;
}
std::function<uint64_t()>& MonotonicSource()
{
    static std::function<uint64_t()> source;
    return source;
}
} // namespace

std::string ExecutablePath()
{
    std::string buffer(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return {};
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

std::string ExecutableFolder()
{
    std::string path = ExecutablePath();
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::time_t WallClock()
{
    if (WallSource())
        return WallSource()();
    return std::time(nullptr);
}

void SetWallClock(std::function<std::time_t()> source) { WallSource() = std::move(source); }

std::string LocalTimeText()
{
    std::time_t now = WallClock();
    std::tm parts{};
    localtime_r(&now, &parts);
    char buffer[64];
    std::size_t n = std::strftime(buffer, sizeof buffer, "%a %b %d %H:%M:%S %Y", &parts);
    return std::string(buffer, n);
}

uint64_t MonotonicMicros()
{
    if (MonotonicSource())
        return MonotonicSource()();
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetMonotonicClock(std::function<uint64_t()> source) { MonotonicSource() = std::move(source); }

void SleepMillis(unsigned milliseconds)
{
    if (MonotonicSource())
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void ShowErrorBox(const std::string& caption, const std::string& text)
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    bool headless = driver != nullptr && (std::string(driver) == "offscreen" || std::string(driver) == "dummy");
    bool display = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    if (!headless && display &&
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr) == 0)
        return;
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

} // namespace platform::os
