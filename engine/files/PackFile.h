#pragma once
// Read-only pack files: one file holding a tree of folders and files, stored
// as plain bytes behind a directory.
//
// Layout (little-endian): u32 pack size, magic "VEPAK", u32 version 201,
// u32 directory size D, the directory (the root folder record), then the file
// data at offsets counted from the start of the pack. A folder record is
// u32 file count F, F file records (u8 name length L including the zero, the
// name and its zero, u32 data offset, u32 data size), u32 sub-folder count S,
// and S times (u8 L, name with zero, the sub-folder's record). Names within a
// folder are in ascending byte-wise order; look-ups are exact and
// case-sensitive.
#include "engine/files/FileBinary.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {

inline constexpr uint32_t PackVersion = 201;
inline constexpr char PackMagic[5] = {'V', 'E', 'P', 'A', 'K'};
inline constexpr uint32_t PackHeaderSize = 17;

struct PackEntry {
    const char* name = nullptr;      // inside the directory block
    const uint8_t* values = nullptr; // u32 data offset, u32 data size
    uint32_t DataOffset() const;
    uint32_t DataSize() const;
};

struct PackFolder {
    const char* name = nullptr; // null for the root
    std::vector<std::unique_ptr<PackFolder>> folders;
    std::vector<std::unique_ptr<PackEntry>> files;
};

// What a look-up found: either bytes in memory (not owned by the caller) or
// the host file with the entry's absolute offset.
struct PackLookup {
    bool found = false;
    uint32_t size = 0;
    const uint8_t* memory = nullptr;
    std::shared_ptr<EngineFile> hostFile;
    uint32_t offset = 0;
};

class PackFile {
public:
    // Opens the pack that begins `packOffset` bytes into the host file at
    // `hostPath` (already resolved). `expectedSize` 0 means the host file size
    // minus the pack offset. Failures are logged (error form) and raised:
    // a wrong magic, size or a damaged directory logs "Incorrect pack file
    // format", a wrong version "Incorrect pack file version, current is 201";
    // both raise Error (its default text). Open and read failures log and
    // raise their FileError.
    PackFile(const std::wstring& hostPath, uint32_t packOffset, uint32_t expectedSize);
    // The same over a host file already open (for instance a memory image).
    PackFile(std::unique_ptr<FileBinary> host, uint32_t packOffset, uint32_t expectedSize);
    virtual ~PackFile();
    PackFile(const PackFile&) = delete;
    PackFile& operator=(const PackFile&) = delete;

    // `path` is relative to the pack root, "\" separated.
    PackLookup Find(const std::string& path) const;
    // Leading, trailing and doubled separators are skipped; "" is the root.
    const PackFolder* FindFolder(const std::string& path) const;
    const PackEntry* FindEntry(const std::string& path) const;
    // Appends folderPath (with a "\" added when not empty and missing) + name
    // for each sub-folder of that folder, in stored order.
    void ListFolders(const std::string& folderPath, std::vector<std::string>& out) const;

    uint32_t GetFileCount() const { return fileCount; }
    uint32_t GetPackOffset() const { return packOffset; }
    uint32_t GetPackSize() const { return packSize; }
    const PackFolder& GetRoot() const { return root; }

private:
    void Mount(uint32_t expectedSize);
    void ParseFolder(PackFolder& folder, uint32_t& cursor, int depth);

    uint32_t packOffset = 0;
    uint32_t packSize = 0;
    std::unique_ptr<FileBinary> host;
    std::shared_ptr<EngineFile> hostHandle;
    std::vector<uint8_t> directory;
    PackFolder root;
    uint32_t fileCount = 0;
};

} // namespace VelkorEngine
