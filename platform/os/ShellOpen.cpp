/*
 * Hands a web address or an existing folder to the desktop's opener and refuses everything else.
 * ShellOpen classifies the target first, then passes the argument list to the installed launcher
 * or, without one, to a detached process started through two forks. Success means that the
 * opener's process was made, not that the target was shown.
 */
#include "platform/os/ShellOpen.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace platform::os {

namespace {

std::function<bool(const std::vector<std::string>&)>& Launcher()
{
    static std::function<bool(const std::vector<std::string>&)> launcher;
    return launcher;
}

bool HasControlCharacters(const std::string& text)
{
    // Read as unsigned, so the bytes of UTF-8 letters, 0x80 and up, do not turn negative and count
    // as control characters.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    std::size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size())
            return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// The opener's full path from PATH, found before any process is made.
std::string FindOpener()
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string folder = folders.substr(start, end - start);
        // An empty or relative PATH entry depends on the current folder, so it is skipped.
        if (!folder.empty() && folder[0] == '/') {
            std::string candidate = folder + "/xdg-open";
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        // For "/a:/b", of size 5, start goes 0, 3, 6, and 6 ends the loop.
        start = end + 1;
    }
    return {};
}

// Starts the program detached: a middle process starts it and ends at once,
// so the opener never becomes a zombie of the game and no thread waits.
bool StartDetached(const std::vector<std::string>& arguments)
{
    const std::string program = FindOpener();
    if (program.empty())
        return false;
    // Built before fork, because the child of a threaded program should not allocate memory. The
    // pointers refer to the strings in arguments, which must stay unchanged until then.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t middle = fork();
    if (middle < 0)
        return false;
    if (middle == 0) {
        pid_t opener = fork();
        if (opener == 0) {
            execv(program.c_str(), argv.data());
            // Reached only when execv fails. _exit skips the exit handlers and stream buffers
            // copied from the game; the 127 goes unseen, as the middle process reports only
            // whether the second fork worked.
            _exit(127);
        }
        _exit(opener < 0 ? 1 : 0);
    }
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

ShellTarget ClassifyShellTarget(const std::string& target)
{
    if (target.empty() || HasControlCharacters(target))
        return ShellTarget::Refused;
    for (const char* scheme : {"http://", "https://"}) {
        if (!StartsWithNoCase(target, scheme))
            continue;
        const std::string rest = target.substr(std::char_traits<char>::length(scheme));
        if (rest.empty() || rest[0] == '/' || rest.find(' ') != std::string::npos)
            return ShellTarget::Refused;
        return ShellTarget::WebAddress;
    }
    if (target[0] == '/') {
        std::error_code error;
        // With the error code this call does not throw; a path that cannot be examined gives false
        // and is refused.
        if (std::filesystem::is_directory(target, error))
            return ShellTarget::Folder;
    }
    return ShellTarget::Refused;
}

bool ShellOpen(const std::string& target, std::string& why)
{
    // Comes before the launcher is chosen, so an installed one also gets only accepted targets.
    // why is written only on failure.
    if (ClassifyShellTarget(target) == ShellTarget::Refused) {
        why = "not a web address or an existing folder: '" + target + "'";
        return false;
    }
    const std::vector<std::string> arguments{"xdg-open", target};
    const bool started = Launcher() ? Launcher()(arguments) : StartDetached(arguments);
    if (!started)
        why = "the desktop opener (xdg-open) could not be started";
    return started;
}

void SetShellLauncher(std::function<bool(const std::vector<std::string>&)> launcher)
{
    Launcher() = std::move(launcher);
}

} // namespace platform::os
