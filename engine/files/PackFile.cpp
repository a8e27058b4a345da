/*
 * Mounts a pack that lies inside a host file and answers path lookups in it. Mount checks the
 * header, loads the whole directory into memory once and has ParseFolder build a tree whose names
 * and values point into those bytes, so `directory` must stay unchanged while the tree is in use.
 * Lookups walk this tree folder by folder, and Find turns the entry reached into a place in the
 * host file. A pack that fails a check raises an exception from the constructor.
 */
#include "engine/files/PackFile.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Paths.h"
#include "engine/files/SortedSearch.h"

#include <cstring>

namespace VelkorEngine {

namespace {

// Folder records nest; a directory deeper than this is treated as damaged
// rather than risking the stack.
constexpr int MaxFolderDepth = 256;

// Builds the value byte by byte, low byte first, so `p` needs no alignment: 01 02 00 00 gives 513.
uint32_t LoadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Raised inside mounting for a damaged pack; turned into the logged format
// error by the constructor.
struct BadFormat {};
// Kept apart from BadFormat so that the log can name a version mismatch.
struct BadVersion {};

// Splits "a\b\c" into non-empty components.
template <class F>
bool ForEachComponent(const std::string& path, std::size_t end, F visit)
{
    std::size_t start = 0;
    while (start < end) {
        std::size_t stop = path.find('\\', start);
        if (stop == std::string::npos || stop > end)
            stop = end;
        // A doubled, leading or trailing backslash changes nothing, and an empty path succeeds
        // without a visit.
        if (stop > start && !visit(path.substr(start, stop - start)))
            return false;
        start = stop + 1;
    }
    return true;
}

// The pack's path as the system writes it, so that the log shows one kind
// of separator (the install folder comes from the system, the rest from the
// data paths).
std::wstring LogPath(const std::wstring& path)
{
    return FromOsPath(ToOsPath(path));
}

} // namespace

// Counted from the start of the pack, not of the host file.
uint32_t PackEntry::DataOffset() const { return LoadU32(values); }
uint32_t PackEntry::DataSize() const { return LoadU32(values + 4); }

PackFile::PackFile(const std::wstring& hostPath, uint32_t packOffset_, uint32_t expectedSize) : packOffset(packOffset_)
{
    LogMessageW(L"...Pack file " + LogPath(hostPath) + L" found...", MessageNormal);
    try {
        host = std::make_unique<FileBinary>(hostPath, false, 0, false);
    } catch (const FileError& error) {
        LogErrorW(error.message);
        throw;
    }
    Mount(expectedSize);
}

PackFile::PackFile(std::unique_ptr<FileBinary> host_, uint32_t packOffset_, uint32_t expectedSize)
    : packOffset(packOffset_), host(std::move(host_))
{
    LogMessageW(L"...Pack file " + LogPath(host->GetPath()) + L" found...", MessageNormal);
    Mount(expectedSize);
}

PackFile::~PackFile() = default;

void PackFile::Mount(uint32_t expectedSize)
{
    try {
        uint32_t hostSize = host->GetSize();
        // Tested first so that hostSize - packOffset below cannot wrap.
        if (packOffset > hostSize)
            throw BadFormat{};
        if (!host->Seek(0, packOffset))
            throw BadFormat{};
        uint8_t header[PackHeaderSize];
        host->Read(1, header, PackHeaderSize);
        packSize = LoadU32(header);
        // An expectedSize of 0 means that the pack runs to the end of its host: at offset 1000 in
        // a host of 5000 bytes it must be 4000 bytes long.
        uint32_t wanted = expectedSize != 0 ? expectedSize : hostSize - packOffset;
        if (std::memcmp(header + 4, PackMagic, 5) != 0 || packSize != wanted)
            throw BadFormat{};
        // Tested after the magic, because only then do these bytes count as a version.
        if (LoadU32(header + 9) != PackVersion)
            throw BadVersion{};
        // The sum below is made in 64 bits because offset plus size could wrap in 32, and packSize
        // is compared with the header size before that is subtracted from it.
        uint32_t directorySize = LoadU32(header + 13);
        // The directory and every entry must lie inside the pack, and the pack
        // inside its host file.
        if (static_cast<uint64_t>(packOffset) + packSize > hostSize || packSize < PackHeaderSize ||
            directorySize > packSize - PackHeaderSize)
            throw BadFormat{};
        directory.resize(directorySize);
        host->Read(1, directory.data(), directorySize);
        uint32_t cursor = 0;
        fileCount = 0;
        ParseFolder(root, cursor, 0);
    } catch (const BadFormat&) {
        LogErrorW(L"Incorrect pack file format");
        throw Error();
    } catch (const BadVersion&) {
        LogErrorW(L"Incorrect pack file version, current is " + UIntToWString(PackVersion));
        throw Error();
    } catch (const FileError& error) {
        LogErrorW(error.message);
        throw;
    }
    hostHandle = host->GetHandle();
    LogMessageW(L"......It contains " + UIntToWString(fileCount) + L" files...", MessageNormal);
}

// Reads one block: file count, file records, folder count, then each sub-folder as a name and a
// nested block. The recursion shares `cursor`, so on return it stands just behind the folder's
// last byte. Records stay in directory order, the order in which FindSortedByName later searches
// them.
void PackFile::ParseFolder(PackFolder& folder, uint32_t& cursor, int depth)
{
    const uint32_t end = static_cast<uint32_t>(directory.size());
    const uint8_t* block = directory.data();
    auto need = [&](uint64_t bytes) {
        if (cursor + bytes > end)
            throw BadFormat{};
    };
    // A name: u8 length L (zero included), then L bytes ending in a zero and
    // holding no other zero or backslash.
    auto takeName = [&]() -> const char* {
        need(1);
        uint32_t length = block[cursor];
        need(1 + static_cast<uint64_t>(length));
        if (length == 0)
            throw BadFormat{};
        const char* name = reinterpret_cast<const char*>(block + cursor + 1);
        // The final zero lets names be used in place as C strings; an inner zero would shorten
        // one, and a backslash could not be matched by a path component. "ab" is stored as 3, a,
        // b, 0.
        if (name[length - 1] != '\0' || std::memchr(name, '\0', length - 1) || std::memchr(name, '\\', length - 1))
            throw BadFormat{};
        cursor += 1 + length;
        return name;
    };
    if (depth > MaxFolderDepth)
        throw BadFormat{};

    need(4);
    uint32_t files = LoadU32(block + cursor);
    cursor += 4;
    // Each file record takes at least 10 bytes; checking first keeps a
    // damaged count from reserving memory it never fills.
    if (static_cast<uint64_t>(files) * 10 > end - cursor)
        throw BadFormat{};
    folder.files.reserve(files);
    for (uint32_t i = 0; i < files; ++i) {
        auto entry = std::make_unique<PackEntry>();
        entry->name = takeName();
        need(8);
        entry->values = block + cursor;
        cursor += 8;
        // Find relies on this check: past it, the entry ends within the pack.
        if (static_cast<uint64_t>(entry->DataOffset()) + entry->DataSize() > packSize)
            throw BadFormat{};
        folder.files.push_back(std::move(entry));
    }
    fileCount += files;

    need(4);
    uint32_t folders = LoadU32(block + cursor);
    cursor += 4;
    // Each sub-folder record takes at least 10 bytes (name and two counts).
    if (static_cast<uint64_t>(folders) * 10 > end - cursor)
        throw BadFormat{};
    folder.folders.reserve(folders);
    for (uint32_t i = 0; i < folders; ++i) {
        auto sub = std::make_unique<PackFolder>();
        sub->name = takeName();
        ParseFolder(*sub, cursor, depth + 1);
        folder.folders.push_back(std::move(sub));
    }
}

// Gives the root for an empty path and null as soon as one component is missing. The result
// belongs to this PackFile.
const PackFolder* PackFile::FindFolder(const std::string& path) const
{
    const PackFolder* folder = &root;
    bool ok = ForEachComponent(path, path.size(), [&](const std::string& name) {
        std::size_t index = 0;
        if (!FindSortedByName(folder->folders, folder->folders.size(), name.c_str(), &index,
                              [](const std::unique_ptr<PackFolder>& f) { return f->name; }))
            return false;
        folder = folder->folders[index].get();
        return true;
    });
    return ok ? folder : nullptr;
}

const PackEntry* PackFile::FindEntry(const std::string& path) const
{
    // A path without a backslash is looked up in the root; one ending in a backslash leaves an
    // empty name and finds nothing.
    std::size_t slash = path.rfind('\\');
    std::string folderPart = slash == std::string::npos ? std::string() : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const PackFolder* folder = FindFolder(folderPart);
    if (!folder || name.empty())
        return nullptr;
    std::size_t index = 0;
    if (!FindSortedByName(folder->files, folder->files.size(), name.c_str(), &index,
                          [](const std::unique_ptr<PackEntry>& e) { return e->name; }))
        return nullptr;
    return folder->files[index].get();
}

PackLookup PackFile::Find(const std::string& path) const
{
    PackLookup result;
    const PackEntry* entry = FindEntry(path);
    if (!entry)
        return result;
    result.found = true;
    result.size = entry->DataSize();
    uint64_t offset = static_cast<uint64_t>(packOffset) + entry->DataOffset();
    // Nothing is lost in the cast: Mount and ParseFolder have made sure that the entry ends within
    // the host, whose size fits 32 bits.
    result.offset = static_cast<uint32_t>(offset);
    // When the host's data is in memory the result points into it and does not own it; the handle
    // is given out only otherwise.
    if (const uint8_t* memory = host->GetData())
        result.memory = memory + offset;
    else
        result.hostFile = hostHandle;
    return result;
}

// Appends the direct sub-folders only and keeps what `out` already holds, so several packs can add
// to one list. "data\fonts" with a folder "arial" adds "data\fonts\arial"; an empty path adds the
// bare names.
void PackFile::ListFolders(const std::string& folderPath, std::vector<std::string>& out) const
{
    const PackFolder* folder = FindFolder(folderPath);
    if (!folder)
        return;
    std::string prefix = folderPath;
    if (!prefix.empty() && prefix.back() != '\\')
        prefix.push_back('\\');
    for (const auto& sub : folder->folders)
        out.push_back(prefix + sub->name);
}

} // namespace VelkorEngine
