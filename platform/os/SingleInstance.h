#pragma once
// One running copy of the program per user.
//
// The first copy takes an exclusive lock on "<name>.lock" and keeps the lock
// file open for its whole life; the lock goes with the process, so a copy that
// crashed never blocks the next start. Beside it the first copy listens on a
// local (Unix-domain) socket "<name>.sock". A second copy that finds the lock
// taken connects to that socket, sends "<name>Restore" and ends; the first
// copy polls the socket once per frame without blocking and calls its restore
// callback for every such request.
//
// Names and folders are UTF-8 OS paths.
#include <functional>
#include <string>
#include <vector>

namespace platform::os {

class SingleInstance {
public:
    enum class Result {
        First,          // this process holds the lock and listens for requests
        AnotherRunning, // another copy holds the lock; it has been asked to come to the front
        Failed,         // the lock file could not be opened or locked; FailureText says why
    };

    // `name` is the instance name; `folder` empty = DefaultFolder().
    explicit SingleInstance(std::string name, std::string folder = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock, or asks the copy that holds it to restore its window.
    // Calling it again after First returns First.
    Result Acquire();
    bool IsFirst() const { return lockHandle >= 0; }

    // Called once for every restore request that Poll receives.
    void SetRestoreCallback(std::function<void()> callback) { onRestore = std::move(callback); }
    // Accepts and reads pending requests without blocking; returns the number
    // of restore requests handled in this call.
    int Poll();

    // Releases the lock and removes the socket (the destructor does this too).
    void Release();

    const std::string& LockPath() const { return lockPath; }
    // Why the last Acquire failed (the system's text of the cause); empty
    // when it did not.
    const std::string& FailureText() const { return failure; }
    const std::string& SocketPath() const { return socketPath; }
    // The text a second copy sends: name + "Restore".
    std::string RequestText() const { return name + "Restore"; }

    // $XDG_RUNTIME_DIR when it names a folder, else the per-user data folder
    // (UserFolderPath(AppData)), else the temporary folder.
    static std::string DefaultFolder();

private:
    struct Pending {
        int handle = -1;
        std::string received;
        int polls = 0; // a connection that stays silent is dropped after a while
    };

    bool Listen();
    bool SendRequest();
    // The socket address for the socket path: the path itself when it fits,
    // else an abstract name derived from it (Linux only).
    bool MakeAddress(void* address, unsigned& length) const;

    std::string name;
    std::string folder;
    std::string lockPath;
    std::string socketPath;
    std::string failure;
    int lockHandle = -1;
    int listenHandle = -1;
    bool socketFileMade = false;
    std::vector<Pending> pending;
    std::function<void()> onRestore;
};

} // namespace platform::os
