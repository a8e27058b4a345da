#pragma once
// Operating-system services the engine needs: where the program lives, the
// clocks, and a last-resort error box. Strings here are UTF-8 OS paths/text.
// The clocks can be replaced in tests.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace platform::os {

// Full path of the running executable, and its folder (no trailing '/').
std::string ExecutablePath();
std::string ExecutableFolder();

// Wall-clock time, as time() gives it. Tests may install their own source;
// an empty function restores the real clock.
std::time_t WallClock();
void SetWallClock(std::function<std::time_t()> source);
// The C library's 24-character local date and time text of WallClock()
// ("Wed Jan 02 02:03:55 1980", without the line feed).
std::string LocalTimeText();

// Monotonic high-resolution clock in microseconds since an arbitrary start.
// Tests may install their own source; an empty function restores the real one.
uint64_t MonotonicMicros();
void SetMonotonicClock(std::function<uint64_t()> source);
// Sleeps the calling thread (used by frame throttling); a no-op when a test
// clock is installed, so fake time never waits.
void SleepMillis(unsigned milliseconds);

// The user's standard folders (UTF-8 OS paths, no trailing '/'):
//   AppData   - $XDG_DATA_HOME, else ~/.local/share
//   Documents - XDG_DOCUMENTS_DIR of the XDG user directories, else ~
//   Desktop   - XDG_DESKTOP_DIR of the XDG user directories, else ~/Desktop
// The user directories are read from $XDG_CONFIG_HOME/user-dirs.dirs (else
// ~/.config/user-dirs.dirs). Empty when no home folder is known. Nothing is
// created here. Tests may install their own source; an empty function
// restores the real one.
enum class UserFolder {
    AppData,
    Documents,
    Desktop
};
std::string UserFolderPath(UserFolder which);
void SetUserFolderSource(std::function<std::string(UserFolder)> source);

// Opens a file only when it is a regular file: `flags` as for open(2)
// (O_CLOEXEC is added). A FIFO, device or folder in its place is refused
// without blocking (the open never waits for a FIFO's other end). Returns the
// descriptor, or -1 with errno set (EINVAL for a file that is not regular).
int OpenRegularFile(const std::string& path, int flags, unsigned mode = 0666);

// A modal error box: an SDL message box when a display is available,
// otherwise the text goes to standard error.
void ShowErrorBox(const std::string& caption, const std::string& text);

} // namespace platform::os
