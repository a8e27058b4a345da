/*
 * Answers questions about the process and its user from the system, unless a replacement source is
 * installed. Clock and folder calls first look at a function slot and fall back to the real source
 * when it is empty. User folders are built from the environment, the password database and the XDG
 * user-directories file. The rest shows an error box or opens files with a check of their type.
 */
#include "platform/os/Os.h"
#include <cerrno>
#include <sys/stat.h>
#include <fcntl.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform::os {

namespace {
// A function-local static is built on first use, so a source can be set during the static
// initialisation of another file. The two slots below work the same way.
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
std::function<std::string(UserFolder)>& UserFolderSource()
{
    static std::function<std::string(UserFolder)> source;
    return source;
}

// An environment value that is an absolute path, else empty.
std::string AbsoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return {};
    return value;
}

// HOME wins when it is an absolute path; otherwise the password entry of the real user id is
// asked. Empty when neither gives an absolute path.
std::string HomeFolder()
{
    std::string home = AbsoluteEnv("HOME");
    if (!home.empty())
        return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may return -1 when there is no fixed limit; that, or a size of 1 MiB and more, gives
    // 16384 bytes. The strings of the entry live in this buffer, so it must outlast the use of
    // pw_dir.
    std::vector<char> buffer(size > 0 && size < (1 << 20) ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

std::string WithoutTrailingSlash(std::string path)
{
    // Stops at one character, so "/" stays the root while "/home/a//" becomes "/home/a".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The value of `key` in the XDG user-directories file: a line
// KEY="$HOME/Name" or KEY="/absolute/path". Empty when absent or malformed.
std::string ReadUserDir(const std::string& home, const char* key)
{
    std::string configHome = AbsoluteEnv("XDG_CONFIG_HOME");
    if (configHome.empty())
        configHome = home + "/.config";
    std::ifstream in(configHome + "/user-dirs.dirs");
    if (!in)
        return {};
    const std::string prefix = std::string(key) + "=";
    std::string line;
    // Reading goes on after a match, so the last well-formed line for the key wins and a malformed
    // later one leaves the earlier result.
    std::string result;
    // The file is a handful of short lines; anything far larger is not it.
    for (int lines = 0; lines < 1000 && std::getline(in, line); ++lines) {
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0)
            continue;
        std::string value = line.substr(start + prefix.size());
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
        // The size test keeps a lone quote from counting as both the opening and the closing one.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            continue;
        value = value.substr(1, value.size() - 2);
        std::string unescaped;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            unescaped.push_back(value[i]);
        }
        // With home "/home/a", "$HOME/Docs" gives "/home/a/Docs" and "$HOME" alone gives
        // "/home/a". "$HOMEX" is refused, because the name must end there or be followed by '/'.
        if (unescaped.rfind("$HOME", 0) == 0 && (unescaped.size() == 5 || unescaped[5] == '/'))
            result = home + unescaped.substr(5);
        else if (!unescaped.empty() && unescaped[0] == '/')
            result = unescaped;
    }
    return result;
}

std::string RealUserFolder(UserFolder which)
{
    // Needed before the switch, because the fallbacks build on it. Without a home the result is
    // empty even if XDG_DATA_HOME is set.
    std::string home = HomeFolder();
    if (home.empty())
        return {};
    std::string path;
    switch (which) {
    case UserFolder::AppData:
        path = AbsoluteEnv("XDG_DATA_HOME");
        if (path.empty())
            path = home + "/.local/share";
        break;
    case UserFolder::Documents:
        path = ReadUserDir(home, "XDG_DOCUMENTS_DIR");
        if (path.empty())
            path = home;
        break;
    case UserFolder::Desktop:
        path = ReadUserDir(home, "XDG_DESKTOP_DIR");
        if (path.empty())
            path = home + "/Desktop";
        break;
    }
    return WithoutTrailingSlash(path);
}

} // namespace

std::string ExecutablePath()
{
    std::string buffer(4096, '\0');
    // readlink writes no terminator; the returned count alone sets the length of the string.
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
    // An empty path, from a failed readlink, ends here as the current folder. A program directly
    // under the root, such as "/game", gives "/" instead of an empty string.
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
    // strftime returns 0 when the text does not fit, which makes an empty string.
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
    // Only the monotonic source matters here; a replaced wall clock alone still lets the thread
    // sleep.
    if (MonotonicSource())
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string UserFolderPath(UserFolder which)
{
    if (UserFolderSource())
        return UserFolderSource()(which);
    return RealUserFolder(which);
}

void SetUserFolderSource(std::function<std::string(UserFolder)> source) { UserFolderSource() = std::move(source); }

void ShowErrorBox(const std::string& caption, const std::string& text)
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    bool headless = driver != nullptr && (std::string(driver) == "offscreen" || std::string(driver) == "dummy");
    bool display = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    // A message box that SDL fails to show falls through to standard error, so the text is not
    // lost.
    if (!headless && display &&
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), nullptr) == 0)
        return;
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

} // namespace platform::os

namespace platform::os {

int OpenRegularFile(const std::string& path, int flags, unsigned mode)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO before its type is known.
    int handle = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, static_cast<mode_t>(mode));
    if (handle < 0)
        return -1;
    struct stat status {};
    // The check is made on the open descriptor, not the path, so it concerns the very file that
    // was opened even if the path is replaced meanwhile.
    if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(handle);
        // Set after close, which may change errno itself.
        errno = EINVAL;
        return -1;
    }
    // Regular files never block; reads and writes go back to the usual mode.
    int current = ::fcntl(handle, F_GETFL);
    // O_NONBLOCK is cleared even if the caller passed it in flags. When the flags cannot be read,
    // the descriptor is still returned, in non-blocking mode.
    if (current >= 0)
        ::fcntl(handle, F_SETFL, current & ~O_NONBLOCK);
    return handle;
}

} // namespace platform::os
