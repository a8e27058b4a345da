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
    uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return 0xC000u + (hash % 0x4000u);
}

SingleRunningCopy::SingleRunningCopy(const std::wstring& productFolderName, const std::string& folder)
    : instanceName(MakeInstanceName(productFolderName)),
      restoreMessage(MakeRestoreMessageNumber(instanceName)),
      instance(VelkorEngine::WideToUtf8(instanceName), folder)
{
    instance.SetRestoreCallback([] { platform::window::PostRestoreRequest(); });
}

bool SingleRunningCopy::Acquire()
{
    return instance.Acquire() != platform::os::SingleInstance::Result::AnotherRunning;
}

} // namespace GameFramework
