#pragma once
// Writer of the engine's pack files: a pack is built from a list of files (in
// memory) or from a folder on disk, with the folder and file names of each
// folder sorted byte-wise, as the engine's reader expects. A pack can also be
// appended to a program file, followed by its length and the marker "APC".
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

namespace VelkorTools {

class PackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PackBuilder {
public:
    // `path` is relative to the pack root, with "\" or "/" between folders.
    // Raises PackError for an empty name, a name of more than 254 bytes or a
    // path that names a file and a folder at once.
    void AddFile(const std::string& path, std::string bytes);
    // Adds every regular file below `osFolder` (hidden names skipped).
    void AddFolder(const std::string& osFolder);
    // The pack bytes: header, directory, file data. Raises PackError when the
    // pack would not fit the 32-bit sizes of the format.
    std::string Build() const;
    std::size_t FileCount() const;

private:
    struct Folder {
        std::map<std::string, std::string> files;
        std::map<std::string, Folder> folders;
    };
    static uint64_t DirectorySize(const Folder& folder);
    static void WriteFolder(const Folder& folder, std::string& directory, std::string& data, uint64_t& offset);
    static std::size_t Count(const Folder& folder);

    Folder root;
};

// Writes the pack of `osFolder` to `outPath` (through a temporary file, so a
// failed run leaves no half-written pack).
void WritePackFromFolder(const std::string& osFolder, const std::string& outPath);
// Appends [pack][u32 length]["APC"] to the program file. Raises PackError when
// the program already carries a pack or a file cannot be read or written.
void AppendPack(const std::string& programPath, const std::string& packPath);
// The bytes appended behind a program: the pack, its u32 length and "APC".
std::string AppendedPack(const std::string& pack);

// Writes `bytes` to `path` through a temporary file renamed into place.
void WriteFileReplacing(const std::string& path, const std::string& bytes);
std::string ReadWholeFile(const std::string& path);

} // namespace VelkorTools
