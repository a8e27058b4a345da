// The scene state file: the common header ("SCSTF", version 114, no
// checksums), the scene name, every layer state with its animation records,
// the timers, the variables (only for a scene owning its store), the sounds,
// the scene time and the play state.
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileFormatHeader.h"
#include "scene_tools/player/ScenePlayer.h"

namespace SceneTools {

using namespace VelkorEngine;

void SceneState::Write(FileBinary& file) const
{
    WriteCountedString(file, sceneName);
    if (layers)
        layers->Write(file);
    if (timers)
        timers->Write(file);
    if (variables)
        variables->Write(file);
    if (sounds)
        sounds->Write(file);
    WriteF32(file, sceneTime);
    WriteU32(file, static_cast<uint32_t>(playState));
}

void SceneState::Read(FileBinary& file)
{
    const std::string readName = ReadCountedString(file);
    if (readName != sceneName)
        LogErrorW(L"Loading scene state from file '" + file.GetPath() + L"' filed: wrong scene name'" +
                  ToWide(readName) + L"', expected - '" + ToWide(sceneName) + L"'");
    if (layers)
        layers->Read(file);
    if (timers)
        timers->Read(file);
    if (variables)
        variables->Read(file);
    if (sounds)
        sounds->Read(file);
    sceneTime = ReadF32(file);
    playState = static_cast<int32_t>(ReadU32(file));
}

bool SceneState::SaveToFile(const std::wstring& path) const
{
    FileFormatHeader header("SCSTF", Version, false);
    try {
        std::unique_ptr<FileBinary> file = header.OpenDiskFile(path, true);
        try {
            Write(*file);
            header.Finish(file.get());
            file->Commit();
        } catch (...) {
            // The old file stays; the temporary one goes.
            file->Discard();
            throw;
        }
    } catch (const FileError& error) {
        LogErrorW(L"Saving scene state to file '" + path + L"' failed: " + error.message);
        return false;
    }
    return true;
}

bool SceneState::LoadFromFile(const std::wstring& path)
{
    try {
        std::unique_ptr<FileBinary> file = OpenFile(path);
        Read(*file);
    } catch (const FileError& error) {
        LogErrorW(error.message);
        return false;
    }
    return true;
}

std::unique_ptr<FileBinary> SceneState::OpenFile(const std::wstring& path)
{
    FileFormatHeader header("SCSTF", Version, false);
    return header.OpenDiskFile(path, false);
}

} // namespace SceneTools
