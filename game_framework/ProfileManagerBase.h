#pragma once
// Every player profile of the per-user data folder, kept sorted by display
// name, with one of them active. The active profile is remembered across runs
// in "profiles.pmf" beside the "profiles" folder.
//
// A profile file that does not load is loaded from the copy the save before
// it kept ("<id>.upf.prev"), logged. When that fails too, nothing is
// deleted: it is logged, moved aside together with its folder
// ("<id>.upf.damaged" and "<id>.damaged") so the player's data survives, and
// the run goes on without it. A profile file that a committed save removes
// but could not yet (its journal still holds the removal) belongs to a
// deleted profile: it is neither listed nor taken for a damaged one.
#include "engine/files/FileBinary.h"
#include "engine/files/FileFormatHeader.h"
#include "game_framework/ProfileBase.h"

#include <memory>
#include <string>
#include <vector>

namespace GameFramework {

class ProfileManagerBase {
public:
    static constexpr const char* Magic = "FLPMF";
    static constexpr uint32_t Version = 101;
    static constexpr const wchar_t* ListFileName = L"profiles.pmf";
    static constexpr const wchar_t* ProfileExtension = L".upf";
    // Suffix of a profile file or folder moved aside after a failed load.
    static constexpr const wchar_t* DamagedSuffix = L".damaged";

    explicit ProfileManagerBase(const std::wstring& baseFolder);
    virtual ~ProfileManagerBase();
    ProfileManagerBase(const ProfileManagerBase&) = delete;
    ProfileManagerBase& operator=(const ProfileManagerBase&) = delete;

    // The start-up scan: loads every profile file, sorts the list and reads
    // the active profile's name from "profiles.pmf".
    virtual void LoadProfiles();
    // A profile object of the game's class (mode 1: name = display name;
    // mode 0: name = file name). Not reset, saved, loaded or listed here.
    virtual ProfileBase* CreateProfile(int32_t mode, const std::wstring& name) = 0;
    virtual void SaveActiveProfileName(VelkorEngine::FileBinary& file);
    virtual void LoadActiveProfileName(VelkorEngine::FileBinary& file);

    // The listed profile of that name, or a new one (made, reset, saved,
    // listed, and "profiles.pmf" rewritten, all as one save). A name longer
    // than 254 UTF-16 units (after trimming) is refused with an error line
    // and null. A save that fails is logged and reported and the profile is
    // kept for this run. Any other failure (no free file name) is fatal:
    // "Profile '<name>' is not created: <message>".
    ProfileBase* AddProfile(const std::wstring& name);
    // Removes the profile's file and folder; the first listed profile becomes
    // active when the active one goes. The removal and the list are one
    // save, which also drops whatever of the profile an earlier save left
    // waiting. Should that save fail, the removal waits in memory and joins
    // the next save of any kind (a profile's, a place's, the closing one),
    // with the list, until one commits.
    void DeleteProfile(const std::wstring& name);
    // The closing save: every profile holding progress a failed save left
    // in memory is saved, and removals still waiting go with it, as one
    // save. Nothing is written when nothing waits.
    void SaveWhatWaits();
    bool HasPendingRemovals() const { return !pendingRemovals.empty(); }
    // The first profile whose display name equals the name, ignoring case.
    ProfileBase* FindProfile(const std::wstring& name) const;
    // Writes "profiles.pmf" as a save of its own (or as part of the open
    // one); a failure is logged and reported like any failed save.
    void SaveProfilesFile();

    const std::vector<std::unique_ptr<ProfileBase>>& GetProfiles() const { return profiles; }
    ProfileBase* GetActiveProfile() const { return activeProfile; }
    void SetActiveProfile(ProfileBase* profile) { activeProfile = profile; }
    bool WasProfileRemoved() const { return profileRemoved; }
    const std::wstring& GetBaseFolder() const { return baseFolder; }
    std::wstring GetListFilePath() const { return baseFolder + L"\\" + ListFileName; }

    // Whether a listed file name is a profile file: "<stem>.upf" with a
    // non-empty stem, compared without regard to case.
    static bool IsProfileFileName(const std::wstring& fileName);
    // Ascending by the lower-cased names as UTF-16 unit sequences.
    static bool DisplayNameLess(const std::wstring& a, const std::wstring& b);

protected:
    void SortProfiles();
    // Moves a profile that failed to load out of the way of the scan.
    void SetAside(const std::wstring& fileName);

    std::unique_ptr<VelkorEngine::FileFormatHeader> header;
    std::vector<std::unique_ptr<ProfileBase>> profiles;
    ProfileBase* activeProfile = nullptr;
    std::wstring baseFolder;
    bool profileRemoved = false;

private:
    // Runs as every save opens: the removals still waiting and the list
    // without their profiles join it.
    void JoinPendingRemovals();
    // Writes "profiles.pmf" within the open save; a failure fails it.
    void WriteListFile();
    // The removals leave the waiting list once the open save commits.
    void ForgetOnCommit(const std::vector<std::wstring>& removed);

    // Files and folders of deleted profiles whose removal no save has
    // committed yet.
    std::vector<std::wstring> pendingRemovals;
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};

} // namespace GameFramework
