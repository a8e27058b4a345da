/*
 * Backs up a saved file before it is overwritten and falls back to that backup on loading. Both
 * directions share the copy's name and a presence test that follows pending saves. The backup path
 * runs the caller's check, reads all the bytes into memory, then writes them out; the loading path
 * tries the file first and its copy second.
 */
#include "engine/files/PreviousCopy.h"

#include "engine/core/MessageManager.h"
#include "engine/core/Paths.h"
#include "engine/files/FileBinary.h"
#include "engine/files/SaveTransaction.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace VelkorEngine {

namespace {

// Turns a FileError into a logged false; a plain false from `load` is not logged here, and other
// exceptions pass through.
bool Loads(const ReadsWhole& load, const std::wstring& path)
{
    try {
        return load(path);
    } catch (const FileError& error) {
        LogErrorW(error.message);
        return false;
    }
}

// Whether the file is there to be read: on disk, or waiting for the rename
// of a committed save.
bool Present(const std::wstring& path)
{
    // ReadPath gives an empty string for a file that a pending removal covers, which then counts
    // as absent.
    const std::string osPath = SaveTransaction::ReadPath(ToOsPath(path));
    std::error_code ec;
    return std::filesystem::is_regular_file(osPath, ec);
}

} // namespace

std::wstring PreviousCopyPath(const std::wstring& path) { return path + PreviousCopySuffix; }

void KeepPreviousCopy(const std::wstring& path, const ReadsWhole& readsWhole)
{
    const std::string osPath = ToOsPath(path);
    const std::wstring previous = PreviousCopyPath(path);
    const std::string previousOs = ToOsPath(previous);
    if (SaveTransaction::Touches(osPath) || SaveTransaction::Touches(previousOs) || !Present(path))
        return;
    try {
        if (!readsWhole(path))
            return;
    } catch (const FileError&) {
        return;
    }
    // Reading finishes before the copy is opened for writing, so a failed or short read leaves the
    // older copy untouched.
    std::vector<uint8_t> bytes;
    try {
        FileBinary current(path, osPath, false, 0, false);
        bytes.resize(current.GetSize());
        uint32_t read = 0;
        if (!bytes.empty())
            current.Read(1, bytes.data(), static_cast<uint32_t>(bytes.size()), &read);
        if (read != bytes.size())
            return;
    } catch (const FileError&) {
        return;
    }
    auto copy = std::make_unique<FileBinary>(previous, previousOs, true, 0, true);
    try {
        if (!bytes.empty())
            copy->Write(bytes.data(), 1, static_cast<uint32_t>(bytes.size()));
        copy->Commit();
    } catch (...) {
        copy->Discard();
        throw;
    }
}

bool LoadWithPreviousCopy(const std::wstring& path, const ReadsWhole& load)
{
    // Kept for the warning below, which tells a damaged file from a missing one.
    const bool present = Present(path);
    if (present && Loads(load, path))
        return true;
    const std::wstring previous = PreviousCopyPath(path);
    if (!Present(previous))
        return false;
    if (!Loads(load, previous)) {
        LogErrorW(L"'" + path + L"' and its previous copy '" + previous +
                  L"' do not load; both are kept as they are and the data starts fresh");
        return false;
    }
    LogWarningW(L"'" + path + (present ? L"' is damaged" : L"' is missing") + L"; its previous copy '" + previous +
                L"' was loaded instead (the progress of the last save in it is lost)");
    return true;
}

} // namespace VelkorEngine
