#include "engine/core/Folders.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Paths.h"
#include "platform/os/Os.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace VelkorEngine {

namespace {

// One entry of a folder as the file system gives it.
struct Entry {
    std::string osName;  // the name on the disk (UTF-8), used to reach it
    std::wstring lower;  // the name lower-cased, as listings report it
    bool folder = false; // a folder, or a symbolic link to one
    bool link = false;   // a symbolic link (never followed into)
};

// Every entry of the folder that is not hidden (names starting with '.',
// which also covers "." and ".."). A folder that cannot be read gives none.
std::vector<Entry> ReadEntries(const std::string& osFolder)
{
    std::vector<Entry> entries;
    std::error_code ec;
    fs::directory_iterator it(osFolder.empty() ? std::string(".") : osFolder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        Entry entry;
        entry.osName = name;
        entry.lower = ToLowerCopyW(FromOsPath(name));
        std::error_code statusError;
        entry.link = it->is_symlink(statusError);
        entry.folder = it->is_directory(statusError); // follows a link
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string JoinOs(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

std::wstring EnsureFolderPrefix(const std::wstring& folder)
{
    if (folder.empty())
        return folder;
    if (folder.back() == L'\\' || folder.back() == L'/')
        return folder;
    return folder + L"\\";
}

void ListFilesIn(const std::wstring& shown, const std::string& osFolder, const std::wstring& filter, bool recursive,
                 std::vector<std::wstring>& out)
{
    for (const Entry& entry : ReadEntries(osFolder)) {
        if (entry.folder) {
            // Descending through links could run round a cycle for ever.
            if (recursive && !entry.link)
                ListFilesIn(shown + entry.lower + L"\\", JoinOs(osFolder, entry.osName), filter, recursive, out);
            continue;
        }
        if (filter.empty() || entry.lower.find(filter) != std::wstring::npos)
            out.push_back(shown + entry.lower);
    }
}

void CopyOsFile(const std::string& from, const std::string& to, const std::wstring& fromText,
                const std::wstring& toText)
{
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec)
        throw Error(L"Error copying file '" + fromText + L"' to '" + toText + L"'!");
}

// `target` is the canonical path of the outermost target folder: when the
// target lies inside the source, that folder is met again while copying and
// is skipped, so the copy ends instead of copying itself ever deeper.
void CopyOsFolder(const std::string& from, const std::string& to, const std::wstring& fromText,
                  const std::wstring& toText, const fs::path& target)
{
    std::error_code ec;
    if (!fs::is_directory(to, ec)) {
        if (!fs::create_directory(to, ec))
            throw Error(L"Error creating folder '" + toText + L"'!");
    }
    std::vector<Entry> entries = ReadEntries(from);
    for (const Entry& entry : entries) {
        if (!entry.folder || entry.link)
            continue;
        std::string source = JoinOs(from, entry.osName);
        if (!target.empty() && fs::weakly_canonical(source, ec) == target)
            continue;
        CopyOsFolder(source, JoinOs(to, WideToUtf8(entry.lower)), fromText + L"\\" + FromOsPath(entry.osName),
                     toText + L"\\" + entry.lower, target);
    }
    for (const Entry& entry : entries)
        if (!entry.folder)
            CopyOsFile(JoinOs(from, entry.osName), JoinOs(to, WideToUtf8(entry.lower)),
                       fromText + L"\\" + FromOsPath(entry.osName), toText + L"\\" + entry.lower);
}

void DeleteOs(const std::string& path)
{
    std::error_code ec;
    // Removes a file, a symbolic link itself, or an empty folder.
    if (fs::remove(path, ec))
        return;
    fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::is_directory(status))
        return;
    std::vector<Entry> entries = ReadEntries(path);
    for (const Entry& entry : entries)
        if (!entry.folder)
            fs::remove(JoinOs(path, entry.osName), ec);
    for (const Entry& entry : entries)
        if (entry.folder)
            DeleteOs(JoinOs(path, entry.osName)); // a link is removed, not entered
    fs::remove(path, ec);
}

// A standard folder of the user, created when missing; empty when the
// system cannot give it.
std::wstring UserFolder(platform::os::UserFolder which)
{
    std::string path = platform::os::UserFolderPath(which);
    if (path.empty())
        return {};
    std::error_code ec;
    fs::create_directories(path, ec);
    if (!fs::is_directory(path, ec))
        return {};
    return FromOsPath(path);
}

template <class S>
S FolderPartOf(const S& path, typename S::value_type separator)
{
    std::size_t slash = path.rfind(separator);
    return slash == S::npos ? S() : path.substr(0, slash);
}

template <class S>
void ChangeExtensionOf(const S& extension, S& path, typename S::value_type dot)
{
    std::size_t found = path.rfind(dot);
    if (found != S::npos) {
        if (extension.empty())
            path.erase(found);
        else
            path.replace(found + 1, S::npos, extension);
    } else if (!extension.empty()) {
        path.push_back(dot);
        path += extension;
    }
}

} // namespace

std::wstring GetProgramFolder() { return ExecutableFolderW(); }

std::wstring GetAppDataFolder()
{
    std::wstring folder = UserFolder(platform::os::UserFolder::AppData);
    return folder.empty() ? GetProgramFolder() : folder;
}

std::wstring GetDocumentsFolder()
{
    std::wstring folder = UserFolder(platform::os::UserFolder::Documents);
    return folder.empty() ? GetProgramFolder() : folder;
}

std::wstring GetDesktopFolder() { return UserFolder(platform::os::UserFolder::Desktop); }

void InstallScreenSaver(const std::wstring& path)
{
    LogWarningW(L"(InstallScreenSaver): Screen savers cannot be installed on this system, '" + path +
                L"' was left as it is");
}

bool FolderExists(const std::wstring& path)
{
    std::error_code ec;
    return fs::is_directory(ToOsPath(path), ec);
}

void CreateFolder(const std::wstring& path)
{
    std::error_code ec;
    if (!fs::create_directory(ToOsPath(path), ec))
        throw Error(L"Error creating folder '" + path + L"'!");
}

void CreateFolderPath(const std::wstring& path)
{
    // Both separators count: the path may begin with an OS prefix.
    std::string os = ToOsPath(path);
    std::error_code ec;
    for (std::size_t i = 1; i < os.size(); ++i)
        if (os[i] == '/' && os[i - 1] != '/')
            fs::create_directory(os.substr(0, i), ec);
}

void CopyFileTo(const std::wstring& from, const std::wstring& to) { CopyOsFile(ToOsPath(from), ToOsPath(to), from, to); }

void CopyFolder(const std::wstring& from, const std::wstring& to)
{
    std::string osTo = ToOsPath(to);
    std::error_code ec;
    fs::path target = fs::weakly_canonical(osTo, ec);
    CopyOsFolder(ToOsPath(from), osTo, from, to, target);
}

void DeleteFileOrFolder(const std::wstring& path)
{
    if (path.empty())
        return;
    DeleteOs(ToOsPath(path));
}

void ListFiles(const std::wstring& folder, const std::wstring& filter, bool recursive, std::vector<std::wstring>& out)
{
    std::wstring lowerFilter = ToLowerCopyW(filter);
    if (lowerFilter == L"*.*")
        lowerFilter.clear();
    ListFilesIn(EnsureFolderPrefix(folder), ToOsPath(folder), lowerFilter, recursive, out);
}

void ListFolders(const std::wstring& folder, std::vector<std::wstring>& out)
{
    std::wstring shown = EnsureFolderPrefix(folder);
    for (const Entry& entry : ReadEntries(ToOsPath(folder)))
        if (entry.folder)
            out.push_back(shown + entry.lower);
}

std::string GetFolderPart(const std::string& path) { return FolderPartOf(path, '\\'); }

std::wstring GetFolderPartW(const std::wstring& path) { return FolderPartOf(path, L'\\'); }

std::wstring GetFileNamePartW(const std::wstring& path)
{
    std::size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

void ChangeExtension(const std::string& extension, std::string& path) { ChangeExtensionOf(extension, path, '.'); }

void ChangeExtensionW(const std::wstring& extension, std::wstring& path)
{
    ChangeExtensionOf(extension, path, L'.');
}

void JoinRelativePath(const std::string& baseFile, const std::string& relative, std::string& out)
{
    if (!relative.empty()) {
        if (relative[0] == '\\')
            out = relative.substr(1);
        else
            out = GetFolderPart(baseFile) + "\\" + relative;
    }
    // Folds "folder\..\" by moving what follows the ".." and its separator to
    // just behind the separator before that folder. Every step shortens the
    // text, so the loop ends.
    for (;;) {
        std::size_t p = out.find("..");
        // Needs a separator before position p - 2, so p must be at least 3.
        if (p == std::string::npos || p < 3)
            break;
        // A ".." at the very end has nothing behind it to move.
        if (p + 2 >= out.size())
            break;
        std::size_t q = out.rfind('\\', p - 3);
        if (q == std::string::npos)
            break;
        out = out.substr(0, q + 1) + out.substr(p + 3);
    }
}

void JoinRelativePathW(const std::wstring& relative, const std::wstring& baseFile, std::wstring& out)
{
    out.clear();
    if (!relative.empty()) {
        if (relative[0] == L'\\')
            out = relative.substr(1);
        else
            out = GetFolderPartW(baseFile) + L"\\" + relative;
    }
    for (;;) {
        std::size_t p = out.find(L"..");
        if (p == std::wstring::npos || p <= 1)
            break;
        std::size_t q = out.rfind(L'\\', p - 2);
        if (q != std::wstring::npos)
            out.erase(q, p + 2 - q); // from that separator up to the second '.'
        else
            out.erase(0, p + 3); // up to the separator behind the ".."
    }
}

} // namespace VelkorEngine
