/*
 * Decides with an exclusive file lock whether this process is the first copy, and carries restore
 * requests from later copies to it over a local socket. Acquire either keeps the lock and starts
 * listening, or sends the request text to the copy that holds it. Both sides build the socket
 * address from the same path, so name and folder must match between copies. The first copy has to
 * keep calling Poll, because connections are accepted, read and answered with the callback only
 * there.
 */
#include "platform/os/SingleInstance.h"

#include "platform/os/Os.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::os {

namespace {

constexpr std::size_t MaxPending = 16;
// Poll stops reading a connection once its text is longer than this. What has arrived is still
// compared, so a request followed by extra bytes counts.
constexpr std::size_t MaxRequestBytes = 512;
// Polls (frames) a connection may stay open without completing its request,
// so silent connections can never fill the pending list for good.
constexpr int MaxPendingPolls = 300;
// A second copy may start while the first one is between taking the lock and
// listening; it keeps trying for this long.
constexpr int ConnectAttempts = 40;
// Together with the attempts above this gives 40 * 50 ms, about two seconds of trying.
constexpr unsigned ConnectRetryMillis = 50;

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Both copies derive the same abstract socket name from this value, so it must depend on nothing
// but the bytes of the text. Copies built with different constants here would not find each other.
uint64_t HashText(const std::string& text)
{
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Resetting to -1 makes a second close harmless and marks the handle as unused for the other
// methods.
void CloseHandle(int& handle)
{
    if (handle >= 0)
        close(handle);
    handle = -1;
}

} // namespace

SingleInstance::SingleInstance(std::string name_, std::string folder_) : name(std::move(name_)), folder(std::move(folder_))
{
    if (folder.empty())
        folder = DefaultFolder();
    lockPath = folder + "/" + name + ".lock";
    socketPath = folder + "/" + name + ".sock";
}

SingleInstance::~SingleInstance() { Release(); }

std::string SingleInstance::DefaultFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && IsFolder(runtime))
        return runtime;
    std::string data = UserFolderPath(UserFolder::AppData);
    if (!data.empty())
        return data;
    std::error_code ec;
    return std::filesystem::temp_directory_path(ec).string();
}

SingleInstance::Result SingleInstance::Acquire()
{
    // A lock made with flock belongs to one opening of the file. Opening it again here would
    // collide with our own lock and look like another copy.
    if (lockHandle >= 0)
        return Result::First;
    std::error_code ec;
    // An error is not examined here: if the folder is unusable, the open below fails and supplies
    // the failure text.
    std::filesystem::create_directories(folder, ec);
    failure.clear();
    // Close-on-exec keeps started programs from inheriting the handle; an inherited one would hold
    // the lock after this process has ended.
    int handle = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (handle < 0) {
        failure = std::strerror(errno);
        return Result::Failed;
    }
    if (flock(handle, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may change errno.
        int error = errno;
        close(handle);
        if (error != EWOULDBLOCK) {
            failure = std::strerror(error);
            return Result::Failed;
        }
        // The result stays AnotherRunning even when the request could not be delivered, since the
        // lock alone decides who is first.
        SendRequest();
        return Result::AnotherRunning;
    }
    lockHandle = handle;
    // Without a socket this copy is still the first; Poll then returns 0.
    Listen();
    return Result::First;
}

bool SingleInstance::MakeAddress(void* storage, unsigned& length) const
{
    sockaddr_un& address = *static_cast<sockaddr_un*>(storage);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // Strictly less leaves room for the closing zero: with the 108 bytes Linux provides, a path of
    // up to 107 bytes fits.
    if (socketPath.size() < sizeof address.sun_path) {
        std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
        length = static_cast<unsigned>(offsetof(sockaddr_un, sun_path) + socketPath.size() + 1);
        return true;
    }
    // Too long for a socket file: an abstract name made from the path and the
    // user, so the same path always meets the same socket.
    std::string abstract = "velkor-instance-" + std::to_string(getuid()) + "-";
    uint64_t hash = HashText(socketPath);
    static const char digits[] = "0123456789abcdef";
    for (int shift = 60; shift >= 0; shift -= 4)
        abstract.push_back(digits[(hash >> shift) & 0xF]);
    // The zero byte left in front marks an abstract name. Such a name has no terminator, so the
    // length must be exact: user 1000 gives 16 + 4 + 1 + 16 = 37 characters after that zero.
    std::memcpy(address.sun_path + 1, abstract.data(), abstract.size());
    length = static_cast<unsigned>(offsetof(sockaddr_un, sun_path) + 1 + abstract.size());
    return false;
}

// Call only while holding the lock, because it deletes whatever socket file is at the path.
bool SingleInstance::Listen()
{
    sockaddr_un address{};
    unsigned length = 0;
    bool isFile = MakeAddress(&address, length);
    listenHandle = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenHandle < 0)
        return false;
    // The lock is ours, so a socket file left here belongs to a copy that ended.
    if (isFile)
        unlink(socketPath.c_str());
    if (bind(listenHandle, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listenHandle, 8) != 0) {
        CloseHandle(listenHandle);
        return false;
    }
    socketFileMade = isFile;
    if (isFile)
        chmod(socketPath.c_str(), 0600);
    return true;
}

bool SingleInstance::SendRequest()
{
    sockaddr_un address{};
    unsigned length = 0;
    MakeAddress(&address, length);
    const std::string text = RequestText();
    for (int attempt = 0; attempt < ConnectAttempts; ++attempt) {
        int handle = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (handle < 0)
            return false;
        if (connect(handle, reinterpret_cast<sockaddr*>(&address), length) == 0) {
            std::size_t sent = 0;
            while (sent < text.size()) {
                // Without MSG_NOSIGNAL a first copy that closes early would end this process with
                // SIGPIPE. A send may take only part of the text, hence the loop.
                ssize_t n = send(handle, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                sent += static_cast<std::size_t>(n);
            }
            close(handle);
            return sent == text.size();
        }
        int error = errno;
        close(handle);
        // These causes can pass: no socket file yet, nobody listening yet, a full queue or an
        // interrupted call. Other errors end the attempts at once.
        if (error != ECONNREFUSED && error != ENOENT && error != EAGAIN && error != EINTR)
            return false;
        usleep(ConnectRetryMillis * 1000);
    }
    return false;
}

int SingleInstance::Poll()
{
    if (listenHandle < 0)
        return 0;
    for (;;) {
        // Linux does not hand the listener's non-blocking flag to accepted sockets, so it is asked
        // for here; otherwise recv could stall the frame.
        int handle = accept4(listenHandle, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (handle < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (pending.size() >= MaxPending) {
            close(handle);
            continue;
        }
        pending.push_back(Pending{handle, {}, 0});
    }

    const std::string text = RequestText();
    int handled = 0;
    for (std::size_t i = 0; i < pending.size();) {
        Pending& connection = pending[i];
        bool done = false;
        char buffer[128];
        for (;;) {
            ssize_t n = recv(connection.handle, buffer, sizeof buffer, 0);
            if (n > 0) {
                connection.received.append(buffer, static_cast<std::size_t>(n));
                if (connection.received.size() > MaxRequestBytes) {
                    done = true;
                    break;
                }
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // End of the request (n == 0), nothing more yet (EAGAIN) or an error.
            done = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            break;
        }
        if (++connection.polls > MaxPendingPolls)
            done = true;
        // The text may come in pieces over several polls. It counts as soon as its beginning
        // matches, without waiting for the sender to close.
        if (connection.received.size() >= text.size() &&
            connection.received.compare(0, text.size(), text) == 0) {
            ++handled;
            done = true;
            if (onRestore)
                onRestore();
        }
        if (done) {
            CloseHandle(connection.handle);
            pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    return handled;
}

void SingleInstance::Release()
{
    for (Pending& connection : pending)
        CloseHandle(connection.handle);
    pending.clear();
    CloseHandle(listenHandle);
    // The file goes while the lock is still held. After unlocking, a new copy could already have
    // put its own socket there, and this would delete it.
    if (socketFileMade && lockHandle >= 0)
        unlink(socketPath.c_str());
    socketFileMade = false;
    CloseHandle(lockHandle);
}

} // namespace platform::os
