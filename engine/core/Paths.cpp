/*
 * Conversion between wide data paths and UTF-8 operating-system paths, with checks that judge the
 * spelling alone and never ask the disk, so a path that passes may still name nothing.
 */
#include "engine/core/Paths.h"

#include "engine/core/Helpers.h"
#include "platform/os/Os.h"

namespace VelkorEngine {

bool IsPlainRelativePath(const std::string& path, const char* separators)
{
    if (path.empty() || path.size() > 0xFFFF || path.find('\0') != std::string::npos)
        return false;
    if (path.size() >= 2 && path[1] == ':')
        return false;
    std::size_t start = 0;
    // The loop also runs with start equal to the size, so that a trailing separator is noticed: in
    // "a/" the second part starts at 2, is empty and fails. A leading separator fails the same
    // way.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of(separators, start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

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
