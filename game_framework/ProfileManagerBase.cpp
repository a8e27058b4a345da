/*
 * Keeps the loaded profiles sorted by display name and a list file that stores just the display
 * name of the active one. LoadProfiles fills the list from the profiles folder first and reads the
 * list file last, because the stored name is looked up among the profiles already loaded. Adding
 * or deleting a profile opens one save around both the profile's files and the list file. Paths of
 * deleted profiles stay in pendingRemovals until a save that includes their removal commits, and
 * the joiner set in the constructor brings them into later saves.
 */
#include "game_framework/ProfileManagerBase.h"

#include "engine/core/Errors.h"
#include "engine/core/Folders.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Paths.h"
#include "engine/files/FileManager.h"
#include "engine/files/SaveTransaction.h"

#include <algorithm>
#include <exception>
#include <filesystem>

namespace GameFramework {

namespace fs = std::filesystem;
using VelkorEngine::FileBinary;

namespace {

// The OS path of a disk path, matching the case of what is on the disk.
std::string DiskPath(const std::wstring& path)
{
    // With no file manager, or when it finds nothing, the plain conversion is returned, so the
    // result may name something that does not exist; SetAside tests for that itself.
    if (VelkorEngine::FileManager::instance != nullptr) {
        VelkorEngine::FileManager& files = *VelkorEngine::FileManager::instance;
        std::string found = files.FindDiskPath(files.ResolvePath(path));
        if (!found.empty())
            return found;
    }
    return VelkorEngine::ToOsPath(path);
}

} // namespace

ProfileManagerBase::ProfileManagerBase(const std::wstring& baseFolder_)
    : header(std::make_unique<VelkorEngine::FileFormatHeader>(Magic, Version, false)), baseFolder(baseFolder_)
{
    VelkorEngine::SaveTransaction::SetJoiner(this, [this] { JoinPendingRemovals(); });
}

// The joiner holds a plain pointer to this object, so it is replaced by an empty one here;
// otherwise a save opened later would call into a destroyed manager.
ProfileManagerBase::~ProfileManagerBase() { VelkorEngine::SaveTransaction::SetJoiner(this, {}); }

bool ProfileManagerBase::IsProfileFileName(const std::wstring& fileName)
{
    static const std::wstring extension = ProfileExtension;
    // Rejects the bare extension and also keeps the subtraction below from wrapping on a shorter
    // name.
    if (fileName.size() <= extension.size())
        return false;
    // A separator would let the name reach into another folder.
    if (fileName.find_first_of(L"\\/") != std::wstring::npos)
        return false;
    // Only the file name is lower-cased, so the extension constant has to be lower case:
    // "Anna.UPF" becomes "anna.upf" and matches, while "x.upf~" ends in "upf~" and does not.
    std::wstring lower = VelkorEngine::ToLowerCopyW(fileName);
    return lower.compare(lower.size() - extension.size(), extension.size(), extension) == 0;
}

bool ProfileManagerBase::DisplayNameLess(const std::wstring& a, const std::wstring& b)
{
    return VelkorEngine::ToLowerCopyW(a) < VelkorEngine::ToLowerCopyW(b);
}

void ProfileManagerBase::SortProfiles()
{
    // Only the owning pointers move, so activeProfile and other raw pointers to profiles stay
    // valid. Names that differ only in case compare as equal and keep their present order.
    std::stable_sort(profiles.begin(), profiles.end(),
                     [](const std::unique_ptr<ProfileBase>& a, const std::unique_ptr<ProfileBase>& b) {
                         return DisplayNameLess(a->GetDisplayName(), b->GetDisplayName());
                     });
}

void ProfileManagerBase::LoadProfiles()
{
    std::vector<std::wstring> paths;
    VelkorEngine::ListFiles(ProfileBase::ProfilesFolder(baseFolder), ProfileExtension, false, paths);
    for (const std::wstring& path : paths) {
        std::wstring fileName = VelkorEngine::GetFileNamePartW(path);
        // Only "<stem>.upf": a backup such as "x.upf~" or a bare ".upf" must
        // never stand for a profile, whose folder it would then name.
        if (!IsProfileFileName(fileName))
            continue;
        // A deleted profile whose removal a committed save could not do yet
        // (the next save tries it again): not a profile, and not damaged.
        if (VelkorEngine::SaveTransaction::ReadPath(
                VelkorEngine::ToOsPath(ProfileBase::ProfilesFolder(baseFolder) + L"\\" + fileName))
                .empty()) {
            VelkorEngine::LogMessageW(L"Profile file '" + fileName +
                                      L"' belongs to a deleted profile whose removal is still to be done; it is "
                                      L"not listed");
            continue;
        }
        // Declared outside the try so that the handlers can ask it for the cause and the previous
        // copy; it is still null when CreateProfile itself threw.
        std::unique_ptr<ProfileBase> profile;
        bool failed = false;
        try {
            profile.reset(CreateProfile(ProfileBase::ModeExisting, fileName));
            profile->Reset(ProfileBase::ModeExisting);
            profile->Load();
        } catch (const VelkorEngine::Error& error) {
            // Load keeps the file error's text in loadError and throws an error without it, so
            // loadError is the better cause when it is filled.
            std::wstring cause = profile && !profile->loadError.empty() ? profile->loadError : error.message;
            // What happens to the file is said by what follows: loaded from
            // its previous copy, or set aside.
            const bool hasPrevious = profile && profile->HasPreviousFile();
            VelkorEngine::LogErrorW(L"Profile file '" + ProfileBase::ProfilesFolder(baseFolder) + L"\\" + fileName +
                                    L"' is corrupted (" + cause + L")" +
                                    (hasPrevious ? std::wstring(L"; its previous copy is tried")
                                                 : L"; it is set aside as '" + fileName + L".damaged'"));
            failed = true;
        } catch (const std::exception& error) {
            // The display name comes from the file, so it is empty if loading failed before
            // reading it.
            std::wstring name = profile ? profile->GetDisplayName() : std::wstring();
            std::wstring text = L"Profile '" + name + L"' is corrupted (" + VelkorEngine::CStrToWide(error.what()) +
                                L"). Its files were kept and set aside.";
            VelkorEngine::LogErrorW(text);
            VelkorEngine::ShowErrorMessageBox(text, L"Profile corrupt");
            failed = true;
        }
        if (failed && profile && profile->HasPreviousFile()) {
            // The copy of the profile file kept by the save before the last
            // one: the player keeps the profile rather than losing it.
            std::unique_ptr<ProfileBase> previous;
            try {
                // A fresh object is used because the failed one may hold half-read fields. The
                // failed one is kept until the copy has loaded, since the messages and the
                // set-aside step below still use it.
                previous.reset(CreateProfile(ProfileBase::ModeExisting, fileName));
                previous->Reset(ProfileBase::ModeExisting);
                previous->LoadPrevious();
                VelkorEngine::LogWarningW(L"Profile file '" + profile->GetFilePath() +
                                          L"' is damaged; the profile is loaded from its previous copy '" +
                                          previous->GetPreviousFilePath() +
                                          L"' (the progress of the last save is lost); the damaged file stays "
                                          L"until the next save replaces it");
                profile = std::move(previous);
                failed = false;
            } catch (const VelkorEngine::Error&) {
                VelkorEngine::LogErrorW(L"The previous copy of the profile file '" + profile->GetFilePath() +
                                        L"' does not load either; the profile is set aside");
            } catch (const std::exception& error) {
                VelkorEngine::LogErrorW(L"The previous copy of the profile file '" + profile->GetFilePath() +
                                        L"' does not load either (" + VelkorEngine::CStrToWide(error.what()) +
                                        L"); the profile is set aside");
            }
        }
        // Also takes a profile that loaded but was marked invalid.
        if (failed || !profile || !profile->IsValid()) {
            if (profile)
                profile->SetInvalid();
            profileRemoved = true;
            // Works from the file name alone, so it also covers the case where no profile object
            // could be made.
            SetAside(fileName);
            continue;
        }
        profiles.push_back(std::move(profile));
    }
    // Sorted before the active profile is chosen, so the fallback below is the first by name and
    // not by folder order.
    SortProfiles();

    activeProfile = nullptr;
    try {
        std::unique_ptr<FileBinary> file = header->OpenDiskFile(GetListFilePath(), false);
        LoadActiveProfileName(*file);
        header->Finish(file.get());
    } catch (const VelkorEngine::FileError&) {
        // Finish can fail after the name was already looked up, so the choice is cleared again.
        // The list is then rewritten with an empty name, and the step below stores the first
        // profile if there is one.
        activeProfile = nullptr;
        SaveProfilesFile();
    }
    // Also reached when the stored name matches no loaded profile, for example because that
    // profile was just set aside.
    if (activeProfile == nullptr && !profiles.empty()) {
        activeProfile = profiles.front().get();
        SaveProfilesFile();
    }
}

// Moves the profile file, its previous copy and the profile folder, each on its own, so one
// failure does not stop the others. The name must have passed IsProfileFileName, or the stem's
// length would wrap.
void ProfileManagerBase::SetAside(const std::wstring& fileName)
{
    std::wstring folder = ProfileBase::ProfilesFolder(baseFolder);
    std::wstring stem = fileName.substr(0, fileName.size() - std::wstring(ProfileExtension).size());
    std::error_code ec;
    for (const std::wstring& path : {folder + L"\\" + fileName, folder + L"\\" + fileName + ProfileBase::PreviousSuffix,
                                     folder + L"\\" + stem}) {
        std::string from = DiskPath(path);
        // symlink_status looks at the link itself, so a link whose target is gone still counts as
        // present and is moved.
        if (!fs::exists(fs::symlink_status(from, ec)))
            continue;
        const std::string to = VelkorEngine::MoveAsideDamaged(from, ec);
        if (ec)
            VelkorEngine::LogErrorW(L"(ProfileManagerBase): '" + VelkorEngine::Utf8ToWide(from) +
                                    L"' could not be set aside, it stays as it is");
        else
            VelkorEngine::LogWarningW(L"(ProfileManagerBase): '" + VelkorEngine::Utf8ToWide(from) +
                                      L"' was set aside as '" + VelkorEngine::Utf8ToWide(to) + L"'");
    }
    // Names on the disk have changed, so the cached folder contents no longer hold.
    if (VelkorEngine::FileManager::instance != nullptr)
        VelkorEngine::FileManager::instance->ForgetFolderCache();
}

void ProfileManagerBase::SaveActiveProfileName(FileBinary& file)
{
    // No active profile is stored as an empty name, which LoadActiveProfileName takes as no
    // choice.
    VelkorEngine::WriteCountedWideString(file, activeProfile ? activeProfile->GetDisplayName() : std::wstring());
}

void ProfileManagerBase::LoadActiveProfileName(FileBinary& file)
{
    std::wstring name = VelkorEngine::ReadCountedWideString(file);
    // An empty name leaves activeProfile as the caller set it; a name that matches nothing sets it
    // to null.
    if (!name.empty())
        activeProfile = FindProfile(name);
}

// Returns the existing profile when the name matches one regardless of case, and null when the
// name is too long. The active profile is not changed.
ProfileBase* ProfileManagerBase::AddProfile(const std::wstring& name)
{
    if (ProfileBase* found = FindProfile(name))
        return found;
    // Measured after trimming, as the ProfileBase constructor does: 254 letters followed by two
    // spaces pass, 255 letters do not. Testing here gives a logged refusal instead of the fatal
    // error raised below.
    if (VelkorEngine::TrimCopyW(name).size() > ProfileBase::MaxNameLength) {
        VelkorEngine::LogErrorW(L"(ProfileManagerBase::AddProfile): A profile name is limited to " +
                                VelkorEngine::UIntToWString(ProfileBase::MaxNameLength) + L" characters");
        return nullptr;
    }
    ProfileBase* added = nullptr;
    // The new profile's files and the list file are one save: a kill leaves
    // either no trace of the profile or all of it. A save that fails is
    // logged and told; the profile still plays in this run.
    VelkorEngine::SaveTransaction save(baseFolder);
    try {
        std::unique_ptr<ProfileBase> profile(CreateProfile(ProfileBase::ModeNew, name));
        profile->Reset(ProfileBase::ModeNew);
        // ProfileBase::Save notes a failed write itself, so such a failure does not reach the
        // handler below; having no free file name does.
        profile->Save();
        added = profile.get();
        profiles.push_back(std::move(profile));
    } catch (const VelkorEngine::Error& error) {
        VelkorEngine::RaiseFatal(L"Profile '" + name + L"' is not created: " + error.message);
    }
    SortProfiles();
    SaveProfilesFile();
    return added;
}

void ProfileManagerBase::DeleteProfile(const std::wstring& name)
{
    ProfileBase* profile = FindProfile(name);
    if (profile == nullptr)
        return;
    // The removal and the list without the profile are one save.
    VelkorEngine::SaveTransaction save(baseFolder);
    // Must run with the save open: Delete then hands the paths to that save, to go at its commit,
    // instead of deleting them at once.
    const std::vector<std::wstring> removed = profile->Delete();
    for (const std::wstring& path : removed)
        if (std::find(pendingRemovals.begin(), pendingRemovals.end(), path) == pendingRemovals.end())
            pendingRemovals.push_back(path);
    ForgetOnCommit(removed);
    auto it = std::find_if(profiles.begin(), profiles.end(),
                           [profile](const std::unique_ptr<ProfileBase>& p) { return p.get() == profile; });
    // Taken out of the list but kept alive until activeProfile has been moved off it. Deleting the
    // active "Ben" from "Anna", "Ben" and "Cleo" makes "Anna" active.
    std::unique_ptr<ProfileBase> doomed = std::move(*it);
    profiles.erase(it);
    if (activeProfile == profile)
        activeProfile = profiles.empty() ? nullptr : profiles.front().get();
    // The profile's save callbacks hold only a weak guard, so those still registered do nothing
    // once it is gone.
    doomed.reset();
    SaveProfilesFile();
}

ProfileBase* ProfileManagerBase::FindProfile(const std::wstring& name) const
{
    std::wstring wanted = VelkorEngine::ToLowerCopyW(name);
    for (const std::unique_ptr<ProfileBase>& profile : profiles)
        if (VelkorEngine::ToLowerCopyW(profile->GetDisplayName()) == wanted)
            return profile.get();
    return nullptr;
}

void ProfileManagerBase::SaveProfilesFile()
{
    // Removals still waiting join this save as it opens.
    VelkorEngine::SaveTransaction save(baseFolder);
    WriteListFile();
}

// Runs while a save is opening. It calls WriteListFile directly because SaveProfilesFile would
// open a save from inside that opening.
void ProfileManagerBase::JoinPendingRemovals()
{
    if (pendingRemovals.empty())
        return;
    std::vector<std::wstring> removed;
    for (const std::wstring& path : pendingRemovals) {
        const std::string osPath = VelkorEngine::ToOsPath(path);
        // A save of another folder cannot take them: a later one will.
        if (!VelkorEngine::SaveTransaction::Covers(osPath))
            continue;
        // The path also stays in pendingRemovals for now, so a save that is rolled back leaves it
        // for the next one.
        VelkorEngine::SaveTransaction::RemoveInSave(osPath);
        removed.push_back(path);
    }
    if (removed.empty())
        return;
    // Only the paths this save took are passed on; the ones skipped above keep waiting.
    ForgetOnCommit(removed);
    // Deleted profiles go with the list that no longer names them.
    WriteListFile();
}

void ProfileManagerBase::ForgetOnCommit(const std::vector<std::wstring>& removed)
{
    // Past the commit point the removals are the journal's: done now, or by
    // the next save or start.
    std::weak_ptr<int> guard = alive;
    // The paths are captured by copy because the callback can run after the caller's list is gone.
    // The guard keeps it from touching a destroyed manager.
    VelkorEngine::SaveTransaction::WhenEnded([this, guard, removed](bool committed) {
        if (!committed || !guard.lock())
            return;
        std::erase_if(pendingRemovals, [&removed](const std::wstring& path) {
            return std::find(removed.begin(), removed.end(), path) != removed.end();
        });
    });
}

void ProfileManagerBase::SaveWhatWaits()
{
    // Gathered before a save is opened, so that nothing is opened when nothing waits. If only
    // removals wait, the loop below is empty and opening the save does the work.
    std::vector<ProfileBase*> waiting;
    for (const std::unique_ptr<ProfileBase>& profile : profiles)
        if (profile->HasUnsavedProgress())
            waiting.push_back(profile.get());
    if (waiting.empty() && pendingRemovals.empty())
        return;
    // Removals still waiting join this save as it opens.
    VelkorEngine::SaveTransaction save(baseFolder);
    for (ProfileBase* profile : waiting)
        profile->Save();
}

// Both callers have a save open, which this relies on: a file error is not thrown on but noted as
// a failure of that save.
void ProfileManagerBase::WriteListFile()
{
    try {
        std::unique_ptr<FileBinary> file = header->OpenDiskFile(GetListFilePath(), true);
        try {
            SaveActiveProfileName(*file);
            header->Finish(file.get());
            file->Commit();
        } catch (...) {
            // Drops the partly written file, then rethrows so that the outer handler can note a
            // file error; other exceptions pass on to the caller.
            file->Discard();
            throw;
        }
    } catch (const VelkorEngine::FileError& error) {
        VelkorEngine::SaveTransaction::NoteFailure(GetListFilePath(), error.message);
    }
}

} // namespace GameFramework
