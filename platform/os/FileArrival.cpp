/*
 * Waits on inotify in a thread of its own and turns matching folder events into an atomic flag.
 * The constructor sets up the watch and starts the thread; Run polls the notification handle
 * together with an eventfd, which the destructor writes to end it. The two threads share only the
 * atomics and the handles, which are closed after the join.
 */
#include "platform/os/FileArrival.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace platform::os {

FileArrivalWatch::FileArrivalWatch(const std::string& folder, std::string fileName) : name(std::move(fileName))
{
    notifyHandle = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    stopHandle = eventfd(0, EFD_CLOEXEC);
    if (notifyHandle < 0 || stopHandle < 0 ||
        inotify_add_watch(notifyHandle, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR) < 0)
        return;
    // Set before the thread starts, so that the store of false at the end of Run cannot be
    // overwritten by this one.
    watching.store(true, std::memory_order_release);
    try {
        thread = std::thread([this] { Run(); });
    } catch (...) {
        watching.store(false, std::memory_order_release);
    }
}

FileArrivalWatch::~FileArrivalWatch()
{
    if (thread.joinable()) {
        const uint64_t one = 1;
        // Without this write the join below would wait forever, since poll has no timeout.
        while (write(stopHandle, &one, sizeof one) < 0 && errno == EINTR) {
        }
        thread.join();
    }
    if (notifyHandle >= 0)
        close(notifyHandle);
    if (stopHandle >= 0)
        close(stopHandle);
}

void FileArrivalWatch::Run()
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        pollfd handles[2] = {{notifyHandle, POLLIN, 0}, {stopHandle, POLLIN, 0}};
        if (poll(handles, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Stop is looked at first, so pending events do not delay destruction.
        if (handles[1].revents != 0)
            return;
        if ((handles[0].revents & POLLIN) == 0) {
            if ((handles[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
                break;
            continue;
        }
        const ssize_t got = read(notifyHandle, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            break;
        }
        bool gone = false;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            // Records vary in length: a 16-byte header with len 16 puts the next one 32 bytes on.
            // The name is padded with zeros, hence strnlen.
            const ssize_t next = at + static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            if (next > got)
                break;
            const char* text = buffer + at + sizeof(inotify_event);
            const std::string_view eventName(text, strnlen(text, event.len));
            // An overflow event carries no name, so it counts as an arrival.
            if ((event.mask & IN_Q_OVERFLOW) != 0 || eventName == name)
                arrived.store(true, std::memory_order_release);
            // The folder was removed or moved away: nothing more comes.
            if ((event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) != 0)
                gone = true;
            at = next;
        }
        if (gone)
            break;
    }
    // The caller looks for the file itself from now on.
    watching.store(false, std::memory_order_release);
}

} // namespace platform::os
