#pragma once
// Data paths are written with "\" as separators, as the data files and the
// program write them. They become operating-system paths only here, where
// they meet the file system.
#include <string>

namespace VelkorEngine {

// A path is absolute when it starts with "/" or "\\" (two backslashes), or
// has ':' as its second character (a drive letter).
bool IsAbsolutePath(const std::wstring& path);

// Whether `path` names something inside the folder it is taken from: not
// empty, not absolute, and every part between `separators` a plain name
// (no empty, "." or ".." part, no zero byte, at most 65535 bytes).
bool IsPlainRelativePath(const std::string& path, const char* separators = "/");

// A data path as an OS path: UTF-8, each "\" turned into "/".
std::string ToOsPath(const std::wstring& path);
// An OS path (UTF-8) as a wide path; separators stay "/".
std::wstring FromOsPath(const std::string& path);

// The executable's folder as a wide path (no trailing separator).
std::wstring ExecutableFolderW();

} // namespace VelkorEngine
