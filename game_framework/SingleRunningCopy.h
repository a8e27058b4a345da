#pragma once
// Only one copy of the game runs per user. The first copy holds a lock for its
// whole life; a second copy asks it to restore and raise its window, then
// ends. The first copy calls Poll once per frame.
#include "platform/os/SingleInstance.h"

#include <cstdint>
#include <functional>
#include <string>

namespace GameFramework {

// The product folder name without surrounding white space, in lower case.
std::wstring MakeInstanceName(const std::wstring& productFolderName);
// A number that every process derives alike from instance name + "Restore"
// (in the range 0xC000 to 0xFFFF): the engine's window takes it as the
// number of its restore request.
uint32_t MakeRestoreMessageNumber(const std::wstring& instanceName);

class SingleRunningCopy {
public:
    // `folder` (UTF-8 OS path) empty = the default folder of the lock.
    explicit SingleRunningCopy(const std::wstring& productFolderName, const std::string& folder = {});

    // First for the first copy; AnotherRunning when another copy runs and
    // has been asked to come to the front; Failed when the lock cannot be
    // taken. Nothing would then keep a second copy from writing the same
    // settings, profiles and log, so the caller does not run, and tells the
    // player LockFailureMessage().
    platform::os::SingleInstance::Result Acquire();
    std::wstring LockFailureMessage() const;
    // Handles restore requests of later copies. By default each request
    // posts a restore request to the window layer.
    void Poll() { instance.Poll(); }
    void SetRestoreCallback(std::function<void()> callback) { instance.SetRestoreCallback(std::move(callback)); }
    void Release() { instance.Release(); }

    const std::wstring& GetInstanceName() const { return instanceName; }
    uint32_t GetRestoreMessageNumber() const { return restoreMessage; }
    platform::os::SingleInstance& GetInstance() { return instance; }

private:
    std::wstring instanceName;
    uint32_t restoreMessage = 0;
    platform::os::SingleInstance instance;
};

} // namespace GameFramework
