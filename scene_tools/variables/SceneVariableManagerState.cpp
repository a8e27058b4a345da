/*
 * Moves a saved variable list between memory and a binary file. Write and Read handle the bare
 * record, while SaveToFile and LoadFromFile open the file through a format header and turn a
 * FileError into a logged false. Other exceptions pass on to the caller.
 */
#include "engine/core/MessageManager.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileFormatHeader.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <utility>

namespace SceneTools {

using namespace VelkorEngine;

void SceneVariableManagerState::Write(FileBinary& file) const
{
    WriteU32(file, static_cast<uint32_t>(values.size() / 2));
    for (const std::string& text : values)
        WriteString32(file, text);
}

void SceneVariableManagerState::Read(FileBinary& file)
{
    const uint32_t pairs = ReadU32(file);
    // Each string takes at least its length and its zero: 5 bytes.
    if (pairs > file.GetRemaining() / 10)
        throw FileError(L"Incorrect '" + file.GetPath() + L"' file format");
    // The count is checked before this allocation: 100 bytes left admit at most 10 pairs, so 20
    // strings. Widening before doubling keeps the product from wrapping at 32 bits.
    std::vector<std::string> read(static_cast<std::size_t>(pairs) * 2);
    for (std::string& text : read)
        ReadString32(file, text);
    values = std::move(read);
}

bool SceneVariableManagerState::SaveToFile(const std::wstring& path) const
{
    FileFormatHeader header("SVMSF", Version, false);
    try {
        // A failure to open goes straight to the outer handler, as there is no file to discard
        // yet.
        std::unique_ptr<FileBinary> file = header.OpenDiskFile(path, true);
        try {
            Write(*file);
            header.Finish(file.get());
            file->Commit();
        } catch (...) {
            // Runs for any exception type, then rethrows so that the outer handler can sort out
            // FileError.
            file->Discard();
            throw;
        }
    } catch (const FileError& error) {
        LogErrorW(L"Saving scene variables to file '" + path + L"' failed: " + error.message);
        return false;
    }
    return true;
}

bool SceneVariableManagerState::LoadFromFile(const std::wstring& path)
{
    FileFormatHeader header("SVMSF", Version, false);
    try {
        std::unique_ptr<FileBinary> file = header.OpenDiskFile(path, false);
        Read(*file);
    } catch (const FileError& error) {
        LogErrorW(L"Loading scene variables from file '" + path + L"' failed: " + error.message);
        return false;
    }
    return true;
}

} // namespace SceneTools
