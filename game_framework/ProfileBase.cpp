#include "game_framework/ProfileBase.h"

#include "engine/core/Errors.h"
#include "engine/core/Folders.h"
#include "engine/core/Helpers.h"
#include "engine/core/Math.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Paths.h"
#include "engine/files/FileManager.h"
#include "engine/files/PreviousCopy.h"
#include "engine/files/SaveTransaction.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

namespace GameFramework {

namespace fs = std::filesystem;
using VelkorEngine::FileBinary;

namespace {

// Candidates for a stem of 15 letters or more repeat themselves, so once the
// plain stem is taken the id becomes the first 14 letters, "_" and this many
// random digits.
constexpr std::size_t FallbackStemLength = 14;
constexpr int FallbackDigits = 8;

const std::array<uint32_t, 256>& CrcTable()
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t value = i;
            for (int bit = 0; bit < 8; ++bit)
                value = (value & 1u) != 0 ? (value >> 1) ^ 0xEDB88320u : value >> 1;
            t[i] = value;
        }
        return t;
    }();
    return table;
}

void AppendRandomDigits(std::wstring& id, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        id.push_back(static_cast<wchar_t>(L'0' + VelkorEngine::RandomDraw() % 10));
}

void NotifyFolderChanged()
{
    if (VelkorEngine::FileManager::instance != nullptr)
        VelkorEngine::FileManager::instance->ForgetFolderCache();
}

} // namespace

ProfileBase::ProfileBase(const std::wstring& baseFolder_, int32_t mode, const std::wstring& name)
    : header(std::make_unique<VelkorEngine::FileFormatHeader>(Magic, Version, true)), baseFolder(baseFolder_)
{
    if (mode == ModeNew) {
        isNew = true;
        displayName = VelkorEngine::TrimCopyW(name);
        if (displayName.size() > MaxNameLength)
            throw VelkorEngine::Error(L"(ProfileBase): The name '" + displayName.substr(0, 32) +
                                      L"...' is longer than " + VelkorEngine::UIntToWString(MaxNameLength) +
                                      L" characters");
        fileName = MakeFileName(MakeStem(displayName));
    } else {
        fileName = name;
    }
    std::wstring id = fileName;
    std::size_t dot = id.rfind(L'.');
    if (dot != std::wstring::npos)
        id.erase(dot);
    profileFolder = ProfilesFolder(baseFolder) + L"\\" + id;
}

ProfileBase::~ProfileBase() = default;

std::wstring ProfileBase::ProfilesFolder(const std::wstring& base) { return base + L"\\profiles"; }

std::wstring ProfileBase::GetFilePath() const { return ProfilesFolder(baseFolder) + L"\\" + fileName; }

std::wstring ProfileBase::GetPreviousFilePath() const { return VelkorEngine::PreviousCopyPath(GetFilePath()); }

std::wstring ProfileBase::MakeStem(const std::wstring& name)
{
    std::wstring stem;
    for (wchar_t c : name) {
        wchar_t lower = VelkorEngine::LowerCharW(c);
        if (lower >= L'a' && lower <= L'z')
            stem.push_back(lower);
    }
    return stem;
}

bool ProfileBase::ProfileFileExists(const std::wstring& candidate) const
{
    std::error_code ec;
    fs::path path = VelkorEngine::ToOsPath(ProfilesFolder(baseFolder) + L"\\" + candidate);
    // Only a file blocks a name; a folder of that name does not.
    if (fs::exists(path, ec) && !fs::is_directory(path, ec))
        return true;
    // A deleted profile's file or folder that a committed save is still to
    // remove keeps its name taken until it is gone: a new profile there
    // would lose its files to that removal.
    const std::wstring stem = candidate.substr(0, candidate.size() - std::min<std::size_t>(candidate.size(), 4));
    for (const std::wstring& name : {candidate, candidate + PreviousSuffix, stem})
        if (VelkorEngine::SaveTransaction::ReadPath(VelkorEngine::ToOsPath(ProfilesFolder(baseFolder) + L"\\" + name))
                .empty())
            return true;
    return false;
}

std::wstring ProfileBase::MakeFileName(const std::wstring& stem) const
{
    for (int attempt = 0; attempt < MaxFileNameTries; ++attempt) {
        std::wstring id = stem;
        if (stem.size() < PaddedIdLength - 1) {
            id.push_back(L'_');
            AppendRandomDigits(id, PaddedIdLength - id.size());
        }
        std::wstring candidate = id + L".upf";
        if (!ProfileFileExists(candidate))
            return candidate;
        if (stem.size() >= PaddedIdLength - 1)
            break; // every further try would be the same name
    }
    // Every usual candidate is taken: a longer id that cannot collide with
    // another profile's file by construction of the retries.
    std::wstring shortStem = stem.substr(0, std::min(stem.size(), FallbackStemLength));
    for (int attempt = 0; attempt < MaxFileNameTries; ++attempt) {
        std::wstring id = shortStem + L"_";
        AppendRandomDigits(id, FallbackDigits);
        std::wstring candidate = id + L".upf";
        if (!ProfileFileExists(candidate))
            return candidate;
    }
    throw VelkorEngine::Error(L"(ProfileBase): There is no free file name for the profile '" + displayName + L"'");
}

void ProfileBase::Reset(int32_t mode)
{
    if (mode != ModeNew)
        return;
    counterA = 0;
    counterB = 0;
    flagA = false;
    flagB = false;
}

void ProfileBase::Save()
{
    // Everything the profile writes (its play-mode files, achievements, this
    // file and the copy of the previous one) is one save.
    if (deleted)
        return;
    VelkorEngine::SaveTransaction save(baseFolder);
    std::weak_ptr<int> guard = saveGuard;
    VelkorEngine::SaveTransaction::WhenEnded([this, guard](bool committed) {
        if (guard.lock())
            unsavedProfile = !committed;
    });
    try {
        KeepPreviousCopy();
        std::unique_ptr<FileBinary> file = header->OpenDiskFile(GetFilePath(), true);
        try {
            Write(*file);
            header->Finish(file.get());
            file->Commit();
        } catch (...) {
            // The old profile file stays as it was.
            file->Discard();
            throw;
        }
        NotifyFolderChanged();
    } catch (const VelkorEngine::Error& error) {
        // The whole save is rolled back, logged and told to the player.
        VelkorEngine::SaveTransaction::NoteFailure(GetFilePath(), error.message);
    }
}

void ProfileBase::KeepPreviousCopy()
{
    // Only a profile file whose header and checksums hold is worth keeping.
    VelkorEngine::KeepPreviousCopy(GetFilePath(), [this](const std::wstring& path) {
        header->OpenDiskFile(path, false);
        return true;
    });
}

void ProfileBase::Load()
{
    const std::wstring path = loadPrevious ? GetPreviousFilePath() : GetFilePath();
    try {
        std::unique_ptr<FileBinary> file = header->OpenDiskFile(path, false);
        Read(*file);
        header->Finish(file.get());
    } catch (const VelkorEngine::FileError& error) {
        VelkorEngine::LogErrorW(error.message);
        loadError = error.message;
        throw VelkorEngine::Error();
    }
    if (loadPrevious)
        return; // the folder has moved on since that copy was written
    if (ComputeFolderChecksum() != storedChecksum)
        VelkorEngine::LogErrorW(L"Checksum codes are not equal, profile corrupt");
}

void ProfileBase::LoadPrevious()
{
    loadPrevious = true;
    try {
        Load();
    } catch (...) {
        loadPrevious = false;
        throw;
    }
    loadPrevious = false;
}

bool ProfileBase::HasPreviousFile() const
{
    std::error_code ec;
    return fs::is_regular_file(VelkorEngine::ToOsPath(GetPreviousFilePath()), ec);
}

void ProfileBase::Write(FileBinary& file)
{
    VelkorEngine::WriteCountedWideString(file, displayName);
    VelkorEngine::WriteU32(file, counterA);
    VelkorEngine::WriteU32(file, counterB);
    VelkorEngine::WriteBool(file, flagA);
    file.Write(reserved, 1, ReservedSize);
    VelkorEngine::WriteBool(file, flagB);
    VelkorEngine::WriteU32(file, ComputeFolderChecksum());
}

void ProfileBase::Read(FileBinary& file)
{
    displayName = VelkorEngine::ReadCountedWideString(file);
    counterA = VelkorEngine::ReadU32(file);
    counterB = VelkorEngine::ReadU32(file);
    VelkorEngine::ReadBool(file, flagA);
    file.Read(1, reserved, ReservedSize);
    VelkorEngine::ReadBool(file, flagB);
    storedChecksum = VelkorEngine::ReadU32(file);
}

std::vector<std::wstring> ProfileBase::Delete()
{
    deleted = true;
    const std::vector<std::wstring> paths = {GetFilePath(), GetPreviousFilePath(), profileFolder};
    for (const std::wstring& path : paths) {
        const std::string osPath = VelkorEngine::ToOsPath(path);
        if (VelkorEngine::SaveTransaction::Covers(osPath))
            VelkorEngine::SaveTransaction::RemoveInSave(osPath);
        else
            VelkorEngine::DeleteFileOrFolder(path);
    }
    NotifyFolderChanged();
    return paths;
}

uint32_t ProfileBase::ComputeFolderChecksum() const
{
    const std::array<uint32_t, 256>& table = CrcTable();
    // The folder as it stands once the open save (if any) is committed, so
    // the stored sum matches the files it is saved with.
    std::vector<fs::path> files;
    for (const auto& [name, holder] : VelkorEngine::SaveTransaction::FolderAfterSave(VelkorEngine::ToOsPath(profileFolder))) {
        if (name.empty() || name[0] == '.')
            continue; // hidden
        files.push_back(holder);
    }

    uint32_t h = ChecksumStart;
    std::vector<char> buffer(64 * 1024);
    for (const fs::path& path : files) {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            continue;
        while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            std::streamsize got = in.gcount();
            for (std::streamsize i = 0; i < got; ++i) {
                uint8_t b = static_cast<uint8_t>(buffer[static_cast<std::size_t>(i)]);
                h = (h >> 8) ^ table[(h ^ b) & 0xFFu] ^ ChecksumMix;
            }
        }
    }
    return h;
}

} // namespace GameFramework
