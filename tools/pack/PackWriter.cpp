/*
 * Builds packs in memory and puts them on disk. AddFile and AddFolder sort bytes into a tree of
 * maps. Build measures the directory first, because the offsets of the file data depend on its
 * size, then walks the tree once to fill directory and data side by side. DirectorySize and
 * WriteFolder must agree byte for byte, or the offsets would point beside the data. The files
 * written here go through WriteFileReplacing, including the program that AppendPack extends.
 */
#include "tools/pack/PackWriter.h"
#include "tools/bytes/ByteWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace VelkorTools {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t Version = 201;

// The pack's total size is checked against 32 bits before it is written,
// so every count, size and offset inside it fits.
void PutU32(std::string& out, uint64_t value)
{
    VelkorTools::PutU32(out, static_cast<uint32_t>(value));
}

// Names are checked by CheckName before they are written.
void PutName(std::string& out, const std::string& name)
{
    VelkorTools::PutCountedText(out, name);
}

// Both separators split, and empty parts are dropped: "a//b\c/" gives a, b and c. A path of
// separators alone gives an empty list, which AddFile refuses.
std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

void CheckName(const std::string& name, const std::string& path)
{
    if (name.empty() || name.size() > 254 || name.find('\0') != std::string::npos)
        throw PackError("unusable name in pack path '" + path + "'");
}

} // namespace

void PackBuilder::AddFile(const std::string& path, std::string bytes)
{
    std::vector<std::string> parts = SplitPath(path);
    if (parts.empty())
        throw PackError("empty pack path");
    Folder* folder = &root;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        CheckName(parts[i], path);
        // Tested before the subscript below, which would otherwise create a folder of the same
        // name beside the file.
        if (folder->files.count(parts[i]))
            throw PackError("'" + path + "' runs through a file");
        folder = &folder->folders[parts[i]];
    }
    CheckName(parts.back(), path);
    if (folder->folders.count(parts.back()))
        throw PackError("'" + path + "' names a folder");
    // Adding the same path again replaces the earlier bytes.
    folder->files[parts.back()] = std::move(bytes);
}

void PackBuilder::AddFolder(const std::string& osFolder)
{
    std::error_code ec;
    if (!fs::is_directory(osFolder, ec))
        throw PackError("'" + osFolder + "' is not a folder");
    fs::recursive_directory_iterator it(osFolder, ec);
    if (ec)
        throw PackError("cannot list '" + osFolder + "'");
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec)
            throw PackError("cannot list '" + osFolder + "'");
        std::string name = it->path().filename().string();
        if (!name.empty() && name[0] == '.') {
            // Skipping the entry alone would still let the walk go down into a hidden folder and
            // add the visible files inside it.
            if (it->is_directory())
                it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file())
            continue;
        std::string relative = it->path().lexically_relative(osFolder).generic_string();
        // SplitPath would take the backslash for a separator, so a file named "a\b" would land as
        // b in a folder a.
        for (char c : relative)
            if (c == '\\')
                throw PackError("'" + relative + "': a backslash cannot stand in a pack name");
        AddFile(relative, ReadWholeFile(it->path().string()));
    }
}

std::size_t PackBuilder::Count(const Folder& folder)
{
    std::size_t n = folder.files.size();
    for (const auto& [name, sub] : folder.folders)
        n += Count(sub);
    return n;
}

std::size_t PackBuilder::FileCount() const { return Count(root); }

uint64_t PackBuilder::DirectorySize(const Folder& folder)
{
    // The eight bytes are the two u32 counts, of files and of folders. A root holding just "a.txt"
    // comes to 8 + (1 + 5 + 1 + 8) = 23.
    uint64_t size = 8;
    for (const auto& [name, bytes] : folder.files)
        size += 1 + name.size() + 1 + 8;
    for (const auto& [name, sub] : folder.folders)
        size += 1 + name.size() + 1 + DirectorySize(sub);
    return size;
}

// A folder's own files come before its subfolders. The data grows in the same order as the offsets
// are handed out, and the one running offset is shared by the whole recursion.
void PackBuilder::WriteFolder(const Folder& folder, std::string& directory, std::string& data, uint64_t& offset)
{
    PutU32(directory, folder.files.size());
    for (const auto& [name, bytes] : folder.files) {
        PutName(directory, name);
        PutU32(directory, offset);
        PutU32(directory, bytes.size());
        data += bytes;
        offset += bytes.size();
    }
    PutU32(directory, folder.folders.size());
    for (const auto& [name, sub] : folder.folders) {
        PutName(directory, name);
        WriteFolder(sub, directory, data, offset);
    }
}

std::string PackBuilder::Build() const
{
    uint64_t directorySize = DirectorySize(root);
    std::string directory;
    std::string data;
    // Offsets count from the start of the pack: 4 bytes total size, 5 of magic, 4 of version and 4
    // of directory size make 17. With a directory of 23 bytes the first file starts at 40.
    uint64_t offset = 17 + directorySize;
    WriteFolder(root, directory, data, offset);
    // WriteFolder has moved the offset past the last file, so it now equals the pack's size.
    // Values cut to 32 bits in an oversized directory are dropped with it by the throw.
    uint64_t total = offset;
    if (total > 0xFFFFFFFFull)
        throw PackError("the pack would be larger than 4 GiB");
    std::string pack;
    pack.reserve(static_cast<std::size_t>(total));
    PutU32(pack, total);
    pack += "VEPAK";
    PutU32(pack, Version);
    PutU32(pack, directorySize);
    pack += directory;
    pack += data;
    return pack;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw PackError("cannot read '" + path + "'");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileReplacing(const std::string& path, const std::string& bytes)
{
    // The temporary file lies beside the target, so the rename stays within one folder. The inner
    // block closes the stream before that rename.
    std::string temp = path + ".tmp-vpak";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing brings out a late write error, such as a full disk, while the old file is still
        // untouched.
        out.flush();
        if (!out) {
            std::remove(temp.c_str());
            throw PackError("cannot write '" + path + "'");
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        std::remove(temp.c_str());
        throw PackError("cannot write '" + path + "'");
    }
}

void WritePackFromFolder(const std::string& osFolder, const std::string& outPath)
{
    PackBuilder builder;
    builder.AddFolder(osFolder);
    WriteFileReplacing(outPath, builder.Build());
}

std::string AppendedPack(const std::string& pack)
{
    std::string tail = pack;
    // The length covers the pack alone, not the seven trailing bytes: a pack of 40 bytes appends
    // 47.
    PutU32(tail, pack.size());
    tail += "APC";
    return tail;
}

void AppendPack(const std::string& programPath, const std::string& packPath)
{
    std::string program = ReadWholeFile(programPath);
    if (program.size() >= 7 && program.compare(program.size() - 3, 3, "APC") == 0)
        throw PackError("'" + programPath + "' already carries a pack");
    std::string pack = ReadWholeFile(packPath);
    if (program.size() + pack.size() + 7 > 0xFFFFFFFFull)
        throw PackError("the program with its pack would be larger than 4 GiB");
    // Read before the file is replaced, since the new file gets default permissions and a program
    // would lose its executable bit.
    fs::perms perms = fs::status(programPath).permissions();
    WriteFileReplacing(programPath, program + AppendedPack(pack));
    std::error_code ec;
    fs::permissions(programPath, perms, ec);
}

} // namespace VelkorTools
