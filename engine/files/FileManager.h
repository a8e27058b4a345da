#pragma once
// The one service through which the program reaches its files. It owns the
// base folder against which relative paths are resolved, mounts the pack files
// (one pack appended to the program file and every ".pak" file below the base
// folder) and opens files for reading with a fixed precedence: a loose disk
// file first, then the packs in mount order. It also opens disk files for
// writing (configuration, profiles, saved states).
//
// Game-data paths are narrow, relative to the base folder and "\" separated
// ("data\textures\sky.dds"); wide paths are disk paths. Paths become
// operating-system paths only here. A loose file whose exact case does not
// exist is found by a case-insensitive match of each path component.
#include "engine/core/GlobalPointerHolder.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileTextual.h"
#include "engine/files/PackFile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace VelkorEngine {

class FileManager : public GlobalPointerHolder<FileManager> {
public:
    static constexpr uint32_t TextPreloadLimit = 0x200000;     // game-data text files
    static constexpr uint32_t DiskTextPreloadLimit = 0x100000; // disk text files

    // `baseFolder` empty = the program's folder. With `usePackFiles` the pack
    // appended to the program file and every ".pak" below the base folder are
    // mounted. `programPath` empty = the running executable (tests pass their
    // own program file to exercise the appended pack).
    FileManager(const std::wstring& baseFolder, bool usePackFiles, const std::wstring& programPath = {});
    virtual ~FileManager();
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    // Disk first, then packs. A file or entry not larger than the preload
    // limit is read whole into memory. Raises FileError
    // "Failed to open '" + resolved path + "' file" when nothing has it.
    std::unique_ptr<FileBinary> OpenFile(const std::string& path, uint32_t preloadLimit, bool flushOnClose);
    // A disk file only. Writing creates every missing folder and replaces the
    // file; with `replaceWhole` (the default) the old file is replaced only
    // when the new one is complete. Reading needs an existing file.
    std::unique_ptr<FileBinary> OpenDiskFile(bool write, const std::wstring& path, uint32_t preloadLimit,
                                             bool flushOnClose, bool replaceWhole = true);
    // A game-data text file (2 MiB preload, encoding from the byte-order mark).
    std::unique_ptr<FileTextual> OpenTextFile(const std::string& path);
    // A disk text file: mode 0 reads (encoding detected), mode 1 writes with
    // `encoding` and its byte-order mark (1 MiB preload).
    std::unique_ptr<FileTextual> OpenDiskTextFile(const std::wstring& path, uint32_t mode, int32_t encoding,
                                                  bool flushOnClose);

    // A disk file (not a folder) at the resolved path, else a pack entry.
    bool FileExists(const std::string& path);
    // The first mounted pack whose prefix starts `path` and that has the rest.
    PackLookup FindInPacks(const std::string& path) const;
    // An absolute path ("/", "\\", or a drive letter) stays as it is; any
    // other path becomes base folder + "\" + path.
    std::wstring ResolvePath(const std::wstring& path) const;
    // The sorted, duplicate-free list of "data\fonts\" + name for every font
    // folder on disk and in the packs.
    void ListFontFolders(std::vector<std::string>& out);

    const std::wstring& GetBaseFolder() const { return baseFolder; }
    const std::vector<std::string>& GetMountPrefixes() const { return prefixes; }
    const std::vector<std::unique_ptr<PackFile>>& GetPacks() const { return packs; }

    // The operating-system path of a resolved disk path, with each component
    // matched case-insensitively when the exact name does not exist. Empty
    // when there is no such file or folder.
    std::string FindDiskPath(const std::wstring& resolvedPath);
    // Forgets the cached folder listings and the paths known to be missing
    // from the disk. Both are also forgotten by themselves whenever this
    // process writes a file (DiskWriteGeneration); call this after changing
    // the disk by other means.
    void ForgetFolderCache();

private:
    void MountAppendedPack(const std::wstring& programPath);
    void MountPackFiles();
    const std::map<std::string, std::string>& FolderListing(const std::string& osFolder);
    // Drops the caches when a file has been written since they were filled.
    void RefreshCaches();
    // The OS path of a regular disk file for a game-data path, or empty. A
    // miss is remembered, so the packs behind it are reached without asking
    // the disk again; game data does not change while the program runs.
    std::string FindDataFile(const std::string& path, const std::wstring& resolved);

    std::wstring baseFolder;
    std::vector<std::string> prefixes;
    std::vector<std::unique_ptr<PackFile>> packs;
    std::wstring reserved1;
    std::wstring reserved2;
    // OS folder -> (lower-cased name -> real name), filled on demand.
    std::map<std::string, std::map<std::string, std::string>> folderCache;
    // Game-data paths with no disk file (OpenFile and FileExists only).
    std::unordered_set<std::string> missingOnDisk;
    uint64_t cacheGeneration = 0;
};

} // namespace VelkorEngine
