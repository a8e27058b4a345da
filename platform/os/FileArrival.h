#pragma once
// Tells whether a file of one name was written into a folder, or moved into
// it, without a system call of the caller's: a thread of its own waits on the
// kernel's notifications for the folder and raises a flag that the caller
// reads and clears. For a file looked for every frame, where one status call
// a frame would cost more than the rest of the frame's own work.
//
// Active() is false where no watch could be set up (no such folder, the
// user's limit of watches reached) or once the folder is gone; the caller
// then looks for the file itself. The folder and the name are UTF-8 OS paths.
#include <atomic>
#include <string>
#include <thread>

namespace platform::os {

class FileArrivalWatch {
public:
    FileArrivalWatch(const std::string& folder, std::string name);
    ~FileArrivalWatch();
    FileArrivalWatch(const FileArrivalWatch&) = delete;
    FileArrivalWatch& operator=(const FileArrivalWatch&) = delete;

    bool Active() const { return watching.load(std::memory_order_acquire); }
    // Whether the file was closed after writing, or moved in, since the last
    // call (also when the kernel dropped notifications, so that nothing is
    // missed); clears the flag.
    bool TakeArrival()
    {
        if (!arrived.load(std::memory_order_relaxed))
            return false;
        return arrived.exchange(false, std::memory_order_acquire);
    }

private:
    void Run();

    std::string name;
    int notifyHandle = -1;
    int stopHandle = -1;
    std::atomic<bool> watching{false};
    std::atomic<bool> arrived{false};
    std::thread thread;
};

} // namespace platform::os
