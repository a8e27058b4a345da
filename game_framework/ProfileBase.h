#pragma once
// One player profile as the framework sees it: the display name the player
// typed, the profile file "<id>.upf" in the "profiles" folder of the per-user
// data folder, and the profile folder "<id>" beside it that holds everything
// else the game saves for this player. The class owns the profile file up to
// its own fields and a checksum over the files directly inside the profile
// folder, stored in the file and compared when it is loaded.
#include "engine/files/FileBinary.h"
#include "engine/files/FileFormatHeader.h"

#include <cstdint>
#include <memory>
#include <vector>
#include <string>

namespace SceneTools {
class ScenePlayer;
}

namespace GameFramework {

class ProfileBase {
public:
    // The cause of the last failed Load (the file error's text), for the
    // message that names the damaged file.
    std::wstring loadError;

    static constexpr const char* Magic = "TQ4PF";
    static constexpr uint32_t Version = 101;
    // Mode of the constructor and of Reset: a profile made now, or one read
    // from its existing file.
    static constexpr int32_t ModeExisting = 0;
    static constexpr int32_t ModeNew = 1;
    // Longest display name the profile file can hold, in UTF-16 units.
    static constexpr std::size_t MaxNameLength = 254;
    // Ids of short stems are padded to this length with "_" and digits.
    static constexpr std::size_t PaddedIdLength = 16;
    static constexpr int MaxFileNameTries = 1024;
    static constexpr std::size_t ReservedSize = 32;
    // Start value and per-byte constant of the folder checksum.
    static constexpr uint32_t ChecksumStart = 0x4D2A6B1Fu;
    static constexpr uint32_t ChecksumMix = 0x5BD1E995u;

    // `baseFolder`: the per-user data folder holding "profiles". Mode 1: `name`
    // is the typed display name and a free file name is made from it (raises
    // VelkorEngine::Error for a name longer than 254 units or when no free
    // file name can be found). Other modes: `name` is the existing file's
    // name (id + ".upf").
    ProfileBase(const std::wstring& baseFolder, int32_t mode, const std::wstring& name);
    virtual ~ProfileBase();
    ProfileBase(const ProfileBase&) = delete;
    ProfileBase& operator=(const ProfileBase&) = delete;

    // Mode 1 clears the counters and flags of a new profile.
    virtual void Reset(int32_t mode);
    // Saves the profile as one transaction (engine/files/SaveTransaction.h):
    // the play-mode files the derived classes write, the profile file, and a
    // copy of the previous profile file ("<id>.upf.prev", kept only when that
    // file was whole) are all replaced, or none. A failure is logged with its
    // file and cause and reported through the transaction's listener; the
    // previous save stays whole and the game goes on.
    virtual void Save();
    // Whether a save of the profile failed and none has committed since:
    // what the profile holds in memory is newer than the disk.
    bool HasUnsavedProfile() const { return unsavedProfile; }
    // Whether anything a failed save could not store waits in memory for
    // the next save of the profile (derived classes add what they keep).
    virtual bool HasUnsavedProgress() const { return unsavedProfile; }
    // Reads the profile file. A file error is logged with its message and
    // becomes VelkorEngine::Error("Unknown error"). A folder checksum that
    // differs only logs "Checksum codes are not equal, profile corrupt!".
    virtual void Load();
    // Load from the copy of the previous profile file instead (the fallback
    // for a damaged profile file); no folder checksum comparison.
    void LoadPrevious();
    bool HasPreviousFile() const;
    virtual void SaveSceneState(SceneTools::ScenePlayer* player, const std::string& name) = 0;
    virtual void LoadSceneState(SceneTools::ScenePlayer* player, const std::string& name) = 0;
    virtual void StoreSceneState(SceneTools::ScenePlayer* player, const std::string& name) = 0;
    virtual void RestoreSceneState(SceneTools::ScenePlayer* player, const std::string& name) = 0;
    virtual void FlushSceneStates() = 0;
    // This class's fields; derived classes write and read theirs around them.
    virtual void Write(VelkorEngine::FileBinary& file);
    virtual void Read(VelkorEngine::FileBinary& file);

    // Removes the profile file (and its previous copy), then the profile
    // folder with everything in it; within an open save (the profile
    // list's) they go at its commit, together with whatever of the profile
    // an earlier save left waiting. Returns the paths removed. From then on
    // the profile writes nothing more.
    std::vector<std::wstring> Delete();
    bool IsDeleted() const { return deleted; }
    // Reflected CRC-32 steps with a mixing constant over the bytes of the
    // files directly inside the profile folder (not hidden, not in
    // sub-folders), taken in name order so that rewriting a file never
    // changes the result by itself.
    uint32_t ComputeFolderChecksum() const;

    const std::wstring& GetDisplayName() const { return displayName; }
    const std::wstring& GetFileName() const { return fileName; }
    const std::wstring& GetProfileFolder() const { return profileFolder; }
    const std::wstring& GetBaseFolder() const { return baseFolder; }
    // Base folder + "\profiles\" + file name.
    std::wstring GetFilePath() const;
    // The copy of the previous profile file: file path + ".prev".
    std::wstring GetPreviousFilePath() const;
    static constexpr const wchar_t* PreviousSuffix = L".prev";
    uint32_t GetStoredChecksum() const { return storedChecksum; }
    bool IsValid() const { return valid; }
    void SetInvalid() { valid = false; }
    bool IsNew() const { return isNew; }

    // The stem of a display name: lower-cased, only the letters a to z.
    static std::wstring MakeStem(const std::wstring& displayName);
    // The folder holding the profile files: base folder + "\profiles".
    static std::wstring ProfilesFolder(const std::wstring& baseFolder);

protected:
    std::unique_ptr<VelkorEngine::FileFormatHeader> header;
    std::wstring baseFolder;
    std::wstring displayName;
    std::wstring fileName;
    std::wstring profileFolder;

public:
    uint32_t counterA = 0;
    uint32_t counterB = 0;
    bool flagA = false;
    uint8_t reserved[ReservedSize] = {};
    bool flagB = false;

protected:
    uint32_t storedChecksum = 0;
    bool valid = true;
    bool isNew = false;
    bool loadPrevious = false;
    bool deleted = false;
    bool unsavedProfile = false;
    // Guards the callbacks of a save against a profile gone before it ends.
    std::shared_ptr<int> saveGuard = std::make_shared<int>(0);

private:
    // Copies the profile file as it is on disk to the previous-copy path
    // within the open save, when its header and checksums hold.
    void KeepPreviousCopy();
    std::wstring MakeFileName(const std::wstring& stem) const;
    bool ProfileFileExists(const std::wstring& candidate) const;
};

} // namespace GameFramework
