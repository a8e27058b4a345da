#include "engine/core/Paths.h"

#include "engine/core/Helpers.h"
#include "platform/os/Os.h"

namespace VelkorEngine {

bool IsAbsolutePath(const std::wstring& path)
{
    if (!path.empty() && path[0] == L'/')
        return true;
    if (path.size() < 2)
        return false;
    return (path[0] == L'\\' && path[1] == L'\\') || path[1] == L':';
}

std::string ToOsPath(const std::wstring& path)
{
    std::string os = WideToUtf8(path);
    for (char& c : os)
        if (c == '\\') c = '/';
    return os;
}

std::wstring FromOsPath(const std::string& path) { return Utf8ToWide(path); }

std::wstring ExecutableFolderW() { return Utf8ToWide(platform::os::ExecutableFolder()); }

} // namespace VelkorEngine
