// The scene state file: the common header ("SCSTF", version 114, no
// checksums), the scene name, every layer state with its animation records,
// the timers, the variables (only for a scene owning its store), the sounds,
// the scene time and the play state.
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileFormatHeader.h"
#include "scene_tools/player/ScenePlayer.h"

#include <exception>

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
    sceneTime = ReadFiniteF32(file);
    const uint32_t readPlayState = ReadU32(file);
    // Bytes of another layout often land here: only the player's own states
    // are taken.
    if (readPlayState > static_cast<uint32_t>(ScenePlayer::Playing))
        throw FileError(L"Incorrect '" + file.GetPath() + L"' file format: no scene time and play state at the end");
    playState = static_cast<int32_t>(readPlayState);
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
    // The records carry no count and no layout: a file written for the scene
    // as it was before its layers changed reads as a misfit somewhere, often
    // only as bytes left over at the end.
    std::wstring failure;
    try {
        std::unique_ptr<FileBinary> file = OpenFile(path);
        Read(*file);
        if (file->GetRemaining() != 0)
            throw FileError(L"Incorrect '" + file->GetPath() + L"' file format: " +
                            UIntToWString(file->GetRemaining()) + L" bytes left over after the scene state");
        return true;
    } catch (const FileError& error) {
        failure = error.message;
    } catch (const std::exception& error) {
        // A damaged record must not end the program over a saved state.
        failure = CStrToWide(error.what());
    }
    LogErrorW(L"The saved state of scene '" + ToWide(sceneName) + L"' in '" + path +
              L"' is not applied: " + failure);
    return false;
}

std::unique_ptr<FileBinary> SceneState::OpenFile(const std::wstring& path)
{
    FileFormatHeader header("SCSTF", Version, false);
    return header.OpenDiskFile(path, false);
}

} // namespace SceneTools
