/*
 * Finds files by their data path and opens them, looking on the disk first and then in the mounted
 * packs, while writing goes to the disk only. Construction fixes the base folder and mounts the
 * packs; `packs` and `prefixes` run in parallel, and their order decides which pack answers first.
 * Disk searches fall back to matching names without regard to case, helped by cached folder
 * listings and a set of paths known to be missing. Both caches are dropped whenever the disk write
 * count has moved.
 */
#include "engine/files/FileManager.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Paths.h"
#include "platform/os/Os.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace VelkorEngine {

namespace fs = std::filesystem;

namespace {

bool StatPath(const std::string& osPath, struct stat& st) { return ::stat(osPath.c_str(), &st) == 0; }

bool IsRegularFile(const std::string& osPath)
{
    struct stat st {};
    return !osPath.empty() && StatPath(osPath, st) && S_ISREG(st.st_mode);
}

// Paths remembered as missing; past this the set starts afresh, so probing
// many names cannot grow it without bound.
constexpr std::size_t MaxMissingPaths = 0x10000;

// Listing keys and the names looked up in them must both pass through here, or they would not
// match.
std::string LowerUtf8(const std::string& name) { return WideToUtf8(ToLowerCopyW(Utf8ToWide(name))); }

bool IsHidden(const std::string& name) { return !name.empty() && name[0] == '.'; }

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives the empty string, which callers take as
// the current folder.
std::string ParentOf(const std::string& osPath)
{
    std::size_t slash = osPath.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : osPath.substr(0, slash);
}

} // namespace

FileManager::FileManager(const std::wstring& baseFolder_, bool usePackFiles, const std::wstring& programPath)
{
    baseFolder = baseFolder_.empty() ? ExecutableFolderW() : baseFolder_;
    // Later code joins paths as base folder, separator, rest and cuts them at size() + 1, so no
    // trailing separator may remain. A lone "/" is kept.
    while (baseFolder.size() > 1 && (baseFolder.back() == L'\\' || baseFolder.back() == L'/'))
        baseFolder.pop_back();
    LogMessageW(L"Initialization of File Manager...", MessageNormal);
    if (!usePackFiles)
        return;
    // Mounted before the pack files, so its entries win over theirs when both hold the same path.
    MountAppendedPack(programPath.empty() ? FromOsPath(platform::os::ExecutablePath()) : programPath);
    MountPackFiles();
}

FileManager::~FileManager()
{
    packs.clear();
    prefixes.clear();
}

// The program file may end in a 7-byte trailer: a little-endian u32 pack length and the letters
// "APC". The pack lies directly before the trailer, so a 1000-byte program with length 200 has its
// pack at offset 793.
void FileManager::MountAppendedPack(const std::wstring& programPath)
{
    try {
        FileBinary program(programPath, false, 0, false);
        uint32_t size = program.GetSize();
        if (size < 7)
            return;
        uint8_t trailer[7];
        program.Seek(0, size - 7);
        program.Read(1, trailer, 7);
        if (trailer[4] != 'A' || trailer[5] != 'P' || trailer[6] != 'C')
            return;
        uint32_t length = static_cast<uint32_t>(trailer[0]) | (static_cast<uint32_t>(trailer[1]) << 8) |
                          (static_cast<uint32_t>(trailer[2]) << 16) | (static_cast<uint32_t>(trailer[3]) << 24);
        // Checked before the subtraction below, which is unsigned and would wrap round to a huge
        // offset.
        if (length > size - 7) {
            // The pack would begin before the program file does.
            LogErrorW(L"Incorrect pack file format");
            return;
        }
        // The pack is built before either list grows, so a constructor that raises leaves `packs`
        // and `prefixes` the same length.
        auto pack = std::make_unique<PackFile>(programPath, size - 7 - length, length);
        packs.push_back(std::move(pack));
        prefixes.push_back("data\\");
    } catch (const Error&) {
        // Logged by the pack (or an unreadable program file): nothing mounted.
    }
}

void FileManager::MountPackFiles()
{
    std::string baseOs = FindDiskPath(baseFolder);
    if (baseOs.empty())
        return;
    struct Found {
        std::wstring lowered; // the data path, lower-cased: decides order and prefix
        std::wstring wide;    // the data path as it is on disk
        std::string os;
    };
    std::vector<Found> found;
    std::error_code ec;
    // Symbolic links to folders are not followed: packs are looked for only
    // inside the base folder's own tree.
    fs::recursive_directory_iterator it(baseOs, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::string name = entry.path().filename().string();
        std::error_code typeError;
        if (IsHidden(name)) {
            // Skipping the entry alone would still let the iterator descend into a hidden folder,
            // so its contents are ruled out here too.
            if (entry.is_directory(typeError) && !entry.is_symlink(typeError))
                it.disable_recursion_pending();
            continue;
        }
        if (!entry.is_regular_file(typeError))
            continue;
        // The text may stand anywhere in the name and in either case, so "Extra.PAK1" is taken as
        // well.
        if (LowerUtf8(name).find(".pak") == std::string::npos)
            continue;
        std::string relative = entry.path().lexically_relative(baseOs).generic_string();
        std::wstring wide = baseFolder + L"\\" + Utf8ToWide(relative);
        std::replace(wide.begin() + static_cast<std::ptrdiff_t>(baseFolder.size()), wide.end(), L'/', L'\\');
        found.push_back({ToLowerCopyW(wide), wide, entry.path().string()});
    }
    // Folder iteration has no set order. Sorting makes the mount order, and with it the pack that
    // wins for a shared path, the same on each run.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.lowered < b.lowered; });

    // Skips the base folder and one separator. With base "/game" the cut is 6, so
    // "/game\data\maps\a.pak" leaves "data\maps\a.pak" and the prefix becomes "data\maps\".
    const std::size_t cut = baseFolder.size() + 1;
    for (const Found& pak : found) {
        try {
            auto pack = std::make_unique<PackFile>(std::make_unique<FileBinary>(pak.wide, pak.os, false, 0, false), 0, 0);
            std::wstring rest = pak.lowered.size() > cut ? pak.lowered.substr(cut) : std::wstring();
            std::size_t slash = rest.rfind(L'\\');
            std::wstring folder = slash == std::wstring::npos ? std::wstring() : rest.substr(0, slash);
            packs.push_back(std::move(pack));
            prefixes.push_back(ToNarrow(folder + L"\\"));
        } catch (const Error&) {
            // Logged by the pack; mounting goes on with the next one.
        }
    }
}

void FileManager::ForgetFolderCache()
{
    folderCache.clear();
    missingOnDisk.clear();
    cacheGeneration = DiskWriteGeneration();
}

// Runs at the start of both disk searches. A file added by another program does not move the count
// by itself, so a path remembered as missing can stay missing until the caches are next dropped.
void FileManager::RefreshCaches()
{
    if (cacheGeneration != DiskWriteGeneration())
        ForgetFolderCache();
}

// Returns the OS path of a regular file, or the empty string. Misses are remembered under the data
// path as the caller spelled it, so two spellings of one path are searched and stored separately.
std::string FileManager::FindDataFile(const std::string& path, const std::wstring& resolved)
{
    RefreshCaches();
    if (missingOnDisk.count(path))
        return std::string();
    // The exact path first: one status query for the usual hit.
    std::string os = ToOsPath(resolved);
    struct stat st {};
    bool exact = !os.empty() && StatPath(os, st);
    if (exact && S_ISREG(st.st_mode))
        return os;
    // When the exact path exists but is not a regular file, such as a folder, the wider search is
    // skipped: it would only return that same path.
    if (!exact) {
        os = FindDiskPath(resolved);
        if (IsRegularFile(os))
            return os;
    }
    if (missingOnDisk.size() >= MaxMissingPaths)
        missingOnDisk.clear();
    missingOnDisk.insert(path);
    return std::string();
}

// Maps each lower-cased name to its spelling on the disk. A folder that cannot be read is cached
// as empty. The reference points into the cache and must not be kept across a call that may drop
// it.
const std::map<std::string, std::string>& FileManager::FolderListing(const std::string& osFolder)
{
    auto cached = folderCache.find(osFolder);
    if (cached != folderCache.end())
        return cached->second;
    std::map<std::string, std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(osFolder.empty() ? std::string(".") : osFolder, ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        names.emplace(LowerUtf8(name), name); // the first in byte order wins
    }
    return folderCache.emplace(osFolder, std::move(names)).first->second;
}

// Answers for files and folders alike. If the path does not exist as spelled, it is walked part by
// part, and a part that is missing is looked up in its folder's listing. For "/game/data/Maps" on
// a disk holding "/game/Data/maps", "data" becomes "Data" and then "Maps" becomes "maps".
std::string FileManager::FindDiskPath(const std::wstring& resolvedPath)
{
    RefreshCaches();
    std::string os = ToOsPath(resolvedPath);
    if (os.empty())
        return std::string();
    struct stat st {};
    if (StatPath(os, st))
        return os;
    std::string current = os[0] == '/' ? std::string("/") : std::string();
    std::size_t start = 0;
    while (start <= os.size()) {
        std::size_t stop = os.find('/', start);
        if (stop == std::string::npos)
            stop = os.size();
        std::string part = os.substr(start, stop - start);
        start = stop + 1;
        if (part.empty() || part == ".")
            continue;
        std::string candidate = current.empty() ? part : (current == "/" ? "/" + part : current + "/" + part);
        if (!StatPath(candidate, st)) {
            // A folder listing never contains "..", so there is nothing to match it against.
            if (part == "..")
                return std::string();
            const auto& listing = FolderListing(current);
            auto match = listing.find(LowerUtf8(part));
            if (match == listing.end())
                return std::string();
            candidate = current.empty() ? match->second
                                        : (current == "/" ? "/" + match->second : current + "/" + match->second);
            // The listing may be older than the disk, or the name may be a link whose target is
            // gone.
            if (!StatPath(candidate, st))
                return std::string();
        }
        current = candidate;
    }
    return current;
}

std::wstring FileManager::ResolvePath(const std::wstring& path) const
{
    if (IsAbsolutePath(path))
        return path;
    return baseFolder + L"\\" + path;
}

// The comparison is exact and pack file prefixes are lower-case, so `path` must be lower-case with
// "\" separators to match them. A pack is asked for the part behind its prefix: "data\maps\a.bin"
// under "data\maps\" becomes "a.bin". A miss in one pack goes on to the next.
PackLookup FileManager::FindInPacks(const std::string& path) const
{
    for (std::size_t i = 0; i < packs.size(); ++i) {
        const std::string& prefix = prefixes[i];
        if (path.size() < prefix.size() || path.compare(0, prefix.size(), prefix) != 0)
            continue;
        PackLookup hit = packs[i]->Find(path.substr(prefix.size()));
        if (hit.found)
            return hit;
    }
    return PackLookup();
}

// A loose disk file hides a packed one of the same path. The opened file is named by its resolved
// path when it comes from the disk, but by the path as asked for when it comes from a pack.
std::unique_ptr<FileBinary> FileManager::OpenFile(const std::string& path, uint32_t preloadLimit, bool flushOnClose)
{
    std::wstring wide = ToWide(path);
    std::wstring resolved = ResolvePath(wide);
    std::string os = FindDataFile(path, resolved);
    if (!os.empty())
        return std::make_unique<FileBinary>(resolved, os, false, preloadLimit, flushOnClose);
    PackLookup hit = FindInPacks(path);
    if (hit.found) {
        if (hit.memory) // a copy: the file may outlive the pack that holds the bytes
            return std::make_unique<FileBinary>(wide, std::wstring(), preloadLimit, hit.size, hit.memory, true,
                                                nullptr, 0, flushOnClose);
        // The region shares the pack's host file, which the shared pointer keeps open for as long
        // as this file needs it.
        return std::make_unique<FileBinary>(wide, std::wstring(), preloadLimit, hit.size, nullptr, false,
                                            hit.hostFile, hit.offset, flushOnClose);
    }
    throw FileError(L"Failed to open '" + resolved + L"' file");
}

std::unique_ptr<FileBinary> FileManager::OpenDiskFile(bool write, const std::wstring& path, uint32_t preloadLimit,
                                                      bool flushOnClose, bool replaceWhole)
{
    std::wstring resolved = ResolvePath(path);
    if (!write) {
        std::string os = FindDiskPath(resolved);
        // With nothing found, the plain path is still handed on, so that the open itself raises
        // the usual FileError.
        return std::make_unique<FileBinary>(resolved, os.empty() ? ToOsPath(resolved) : os, false, preloadLimit,
                                            flushOnClose);
    }
    // An existing file whose name differs only in case is the one replaced, so no second file
    // appears beside it.
    std::string os = FindDiskPath(resolved);
    if (os.empty()) {
        std::string wanted = ToOsPath(resolved);
        std::string parent = ParentOf(wanted);
        // Drops the parent and its slash: "/a/b" has parent "/a" and leaves "b", while "/b" has
        // parent "/", which is itself the slash.
        std::string name = wanted.substr(parent.empty() ? 0 : (parent == "/" ? 1 : parent.size() + 1));
        std::string parentOs = parent.empty() ? std::string() : FindDiskPath(FromOsPath(parent));
        if (!parent.empty() && parentOs.empty()) {
            // Missing folders are created; a failure shows when the file
            // itself cannot be created.
            std::error_code ec;
            fs::create_directories(parent, ec);
            parentOs = parent;
        }
        os = parentOs.empty() ? name : (parentOs == "/" ? "/" + name : parentOs + "/" + name);
        // The search above may have just cached this folder's listing without the new name.
        folderCache.erase(parentOs);
    }
    return std::make_unique<FileBinary>(resolved, os, true, preloadLimit, flushOnClose, replaceWhole);
}

std::unique_ptr<FileTextual> FileManager::OpenTextFile(const std::string& path)
{
    return std::make_unique<FileTextual>(OpenFile(path, TextPreloadLimit, false), FileTextual::ModeRead,
                                         FileTextual::Ansi);
}

std::unique_ptr<FileTextual> FileManager::OpenDiskTextFile(const std::wstring& path, uint32_t mode, int32_t encoding,
                                                           bool flushOnClose)
{
    bool write = mode == FileTextual::ModeWrite;
    return std::make_unique<FileTextual>(OpenDiskFile(write, path, DiskTextPreloadLimit, flushOnClose),
                                         write ? FileTextual::ModeWrite : FileTextual::ModeRead, encoding);
}

// Searches in the same order as OpenFile. A disk miss is remembered, so opening a packed file
// after this check normally goes straight to the packs.
bool FileManager::FileExists(const std::string& path)
{
    if (!FindDataFile(path, ResolvePath(ToWide(path))).empty())
        return true;
    return FindInPacks(path).found;
}

void FileManager::ListFontFolders(std::vector<std::string>& out)
{
    static const std::string fontsFolder = "data\\fonts\\";
    std::vector<std::string> list;
    std::string os = FindDiskPath(ResolvePath(L"data\\fonts"));
    if (!os.empty()) {
        std::error_code ec;
        for (fs::directory_iterator it(os, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::string name = it->path().filename().string();
            std::error_code typeError;
            if (IsHidden(name) || !it->is_directory(typeError))
                continue;
            list.push_back(fontsFolder + ToNarrow(ToLowerCopyW(Utf8ToWide(name))));
        }
    }
    for (std::size_t i = 0; i < packs.size(); ++i) {
        const std::string& prefix = prefixes[i];
        // Only packs mounted at or above the fonts folder take part. Prefix "data\" asks for
        // "fonts\", "data\fonts\" asks for the empty path, and "data\maps\" is passed over.
        if (prefix.size() > fontsFolder.size() || fontsFolder.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::vector<std::string> inPack;
        packs[i]->ListFolders(fontsFolder.substr(prefix.size()), inPack);
        for (const std::string& folder : inPack)
            list.push_back(prefix + folder);
    }
    // std::unique removes only neighbouring duplicates, so a folder present both on the disk and
    // in a pack must first be sorted together.
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    out = std::move(list);
}

} // namespace VelkorEngine
