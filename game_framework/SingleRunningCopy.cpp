/*
 * Turns the product folder name into one normalised name, from which both the lock and the restore
 * number are derived, and leaves the locking itself to the platform's SingleInstance.
 */
#include "game_framework/SingleRunningCopy.h"

#include "engine/core/Helpers.h"
#include "platform/window/Events.h"

namespace GameFramework {

std::wstring MakeInstanceName(const std::wstring& productFolderName)
{
    return VelkorEngine::ToLowerCopyW(VelkorEngine::TrimCopyW(productFolderName));
}

uint32_t MakeRestoreMessageNumber(const std::wstring& instanceName)
{
    std::string text = VelkorEngine::WideToUtf8(instanceName + L"Restore");
    // This is 32-bit FNV-1a over the UTF-8 bytes; the multiplication is meant to wrap. The
    // remainder is at most 0x3FFF, so the sum ends at 0xFFFF. Different names can share a number.
    uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return 0xC000u + (hash % 0x4000u);
}

// Members are initialised in the order the class declares them, so instanceName has to stay
// declared before the two members built from it.
SingleRunningCopy::SingleRunningCopy(const std::wstring& productFolderName, const std::string& folder)
    : instanceName(MakeInstanceName(productFolderName)),
      restoreMessage(MakeRestoreMessageNumber(instanceName)),
      instance(VelkorEngine::WideToUtf8(instanceName), folder)
{
    instance.SetRestoreCallback([] { platform::window::PostRestoreRequest(); });
}

platform::os::SingleInstance::Result SingleRunningCopy::Acquire() { return instance.Acquire(); }

std::wstring SingleRunningCopy::LockFailureMessage() const
{
    return L"The game cannot make sure that no other copy of it is running: its lock file '" +
           VelkorEngine::Utf8ToWide(instance.LockPath()) + L"' cannot be used (" +
           VelkorEngine::Utf8ToWide(instance.FailureText()) +
           L"). Close every copy of the game, remove that file and start the game again.";
}

} // namespace GameFramework
