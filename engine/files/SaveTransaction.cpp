#include "engine/files/SaveTransaction.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Paths.h"
#include "engine/files/FileBinary.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace VelkorEngine {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[4] = {'V', 'S', 'J', '1'};
constexpr uint32_t kMaxEntries = 0x10000;

uint32_t Fnv1a(const uint8_t* data, std::size_t size)
{
    uint32_t h = 0x811C9DC5u;
    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 0x01000193u;
    return h;
}

void PutU16(std::string& out, std::size_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void PutU32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string FileNameOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string Join(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : folder + "/" + name;
}

std::wstring Cause(int error) { return Utf8ToWide(std::strerror(error)); }

// Flushes a folder's entries (the renames and removals in it) to the disk.
// Returns 0 or the error number.
int SyncFolder(const std::string& folder)
{
    int handle = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return errno;
    const int error = ::fsync(handle) != 0 ? errno : 0;
    ::close(handle);
    return error;
}

// A folder synced after the commit point: the save stays committed whatever
// happens (the journal, or the renames themselves, carry it), but a folder
// the disk may not have written yet is worth a line in the log.
void SyncCommitted(const std::string& folder)
{
    if (const int error = SyncFolder(folder))
        LogErrorW(L"The folder '" + FromOsPath(folder.empty() ? std::string(".") : folder) +
                  L"' could not be flushed to the disk after a save (" + Cause(error) +
                  L"); the save itself is complete");
}

// Whether `path` is `folder` or lies below it.
bool Within(const std::string& path, const std::string& folder)
{
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

// Whether a kept path lies at or below `path`.
bool HoldsKept(const std::string& path, const std::set<std::string>& keep)
{
    for (auto it = keep.lower_bound(path); it != keep.end() && it->compare(0, path.size(), path) == 0; ++it)
        if (Within(*it, path))
            return true;
    return false;
}

// Removes `osPath` (a file, or a folder with everything in it) except the
// files in `keep` and the folders that lead to them. True when everything
// else is gone; each failure is added to `errors`.
bool RemoveExcept(const std::string& osPath, const std::set<std::string>& keep, std::vector<std::string>& errors)
{
    std::error_code ec;
    fs::file_status status = fs::symlink_status(osPath, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        errors.push_back(osPath + ": " + ec.message());
        return false;
    }
    if (ec || !fs::exists(status))
        return true;
    if (fs::is_directory(status)) {
        std::vector<std::string> children;
        fs::directory_iterator it(osPath, ec), end;
        for (; !ec && it != end; it.increment(ec))
            children.push_back(it->path().string());
        if (ec) {
            errors.push_back(osPath + ": " + ec.message());
            return false;
        }
        bool ok = true;
        for (const std::string& child : children)
            ok = RemoveExcept(child, keep, errors) && ok;
        // A folder that holds something kept stays.
        if (!ok || HoldsKept(osPath, keep))
            return ok;
    } else if (keep.count(osPath) != 0) {
        return true;
    }
    if (::remove(osPath.c_str()) != 0 && errno != ENOENT) {
        errors.push_back(osPath + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

struct Operation {
    uint8_t kind = SaveJournalEntry::Replace;
    std::string target;    // OS path
    std::string temporary; // OS path (Replace)
    std::wstring name;     // for messages
};

// The files a save's removals spare: those it puts in place (and their
// temporary files), and `alsoKeep`.
std::set<std::string> KeptBy(const std::vector<Operation>& operations, const std::set<std::string>& alsoKeep = {})
{
    std::set<std::string> keep = alsoKeep;
    for (const Operation& op : operations)
        if (op.kind == SaveJournalEntry::Replace) {
            keep.insert(op.target);
            keep.insert(op.temporary);
        }
    return keep;
}

// Does the journal's work; true when every removal and rename happened.
// The targets of the removals that failed are added to `failedRemovals`.
bool Apply(const std::vector<Operation>& operations, std::vector<std::string>& errors,
           std::set<std::string>& failedRemovals, const std::set<std::string>& alsoKeep = {})
{
    const std::set<std::string> keep = KeptBy(operations, alsoKeep);
    std::set<std::string> folders;
    bool ok = true;
    for (const Operation& op : operations) {
        if (op.kind == SaveJournalEntry::Remove) {
            if (!RemoveExcept(op.target, keep, errors)) {
                failedRemovals.insert(op.target);
                ok = false;
            }
            folders.insert(FolderOf(op.target));
            continue;
        }
        struct stat st {};
        if (::lstat(op.temporary.c_str(), &st) != 0)
            continue; // renamed before
        if (::rename(op.temporary.c_str(), op.target.c_str()) != 0) {
            errors.push_back(op.target + ": " + std::strerror(errno));
            ok = false;
            continue;
        }
        folders.insert(FolderOf(op.target));
    }
    for (const std::string& folder : folders)
        SyncCommitted(folder);
    return ok;
}

// Writes `bytes` to `path` through a temporary file, synced, and renames it
// into place. Returns 0 or the error number.
int WriteJournal(const std::string& path, const std::string& bytes, bool& reachedRename,
                 const std::function<bool()>& beforeRename, int refusedWith = 0)
{
    std::string pattern = path + ".tmp-XXXXXX";
    int handle = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (handle < 0)
        return errno;
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        ssize_t put = ::write(handle, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            error = put < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(put);
    }
    if (error == 0 && ::fsync(handle) != 0)
        error = errno;
    if (::close(handle) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(pattern.c_str());
        return error;
    }
    if (!beforeRename()) {
        reachedRename = false;
        return 0; // ended here: the temporary file stays, as after a kill
    }
    reachedRename = true;
    if (refusedWith != 0 || ::rename(pattern.c_str(), path.c_str()) != 0) {
        error = refusedWith != 0 ? refusedWith : errno;
        ::unlink(pattern.c_str());
        return error;
    }
    SyncCommitted(FolderOf(path));
    return 0;
}

// The work a committed save could not finish (its journal stays on disk),
// in journal order: the Replace operations whose temporary file is still
// there, the removals that failed, and the files those removals must spare
// (the Replace operations below them, done or not).
struct Unfinished {
    std::string root;
    std::vector<Operation> operations;
};

std::optional<Unfinished>& Leftover()
{
    static std::optional<Unfinished> leftover;
    return leftover;
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// What of `operations` is still to be done, `failedRemovals` being the
// targets of the removals that did not happen.
std::vector<Operation> StillToDo(const std::vector<Operation>& operations, const std::set<std::string>& failedRemovals)
{
    auto belowFailedRemoval = [&failedRemovals](const std::string& path) {
        for (const std::string& folder : failedRemovals)
            if (Within(path, folder))
                return true;
        return false;
    };
    std::vector<Operation> left;
    for (const Operation& op : operations) {
        const bool still = op.kind == SaveJournalEntry::Remove
                               ? failedRemovals.count(op.target) != 0
                               : Exists(op.temporary) || belowFailedRemoval(op.target);
        if (still)
            left.push_back(op);
    }
    return left;
}

enum class JournalRead {
    Missing,
    NotAFile,
    Damaged,
    Whole
};

// Reads the journal at `journal` into operations below `root`.
JournalRead ReadJournalFile(const std::string& root, const std::string& journal, std::vector<Operation>& operations,
                            std::string& reason)
{
    operations.clear();
    struct stat st {};
    if (::lstat(journal.c_str(), &st) != 0)
        return JournalRead::Missing;
    if (!S_ISREG(st.st_mode)) {
        reason = "not a regular file";
        return JournalRead::NotAFile;
    }
    if (static_cast<uint64_t>(st.st_size) > SaveTransaction::MaxJournalSize) {
        reason = "too large";
        return JournalRead::Damaged;
    }
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    int handle = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t done = 0;
    while (handle >= 0 && done < bytes.size()) {
        ssize_t got = ::read(handle, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    if (handle >= 0)
        ::close(handle);
    std::vector<SaveJournalEntry> entries;
    if (handle < 0 || done != bytes.size()) {
        reason = "cannot be read";
        return JournalRead::Damaged;
    }
    if (!DecodeSaveJournal(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), entries, reason))
        return JournalRead::Damaged;
    for (const SaveJournalEntry& entry : entries) {
        Operation op;
        op.kind = entry.kind;
        op.target = root + "/" + entry.target;
        if (entry.kind == SaveJournalEntry::Replace)
            op.temporary = Join(FolderOf(op.target), entry.temporary);
        op.name = FromOsPath(op.target);
        operations.push_back(std::move(op));
    }
    return JournalRead::Whole;
}

// Something other than a file where the journal goes (a folder, say) would
// make every save fail: it is moved aside. False, with the cause, when it
// cannot be.
bool MoveAsideNonFile(const std::string& journal, std::wstring& cause)
{
    std::error_code error;
    const std::string aside = MoveAsideDamaged(journal, error);
    if (error) {
        cause = L"it is not a file and could not be moved aside: " + Utf8ToWide(error.message());
        LogErrorW(L"The save journal '" + FromOsPath(journal) + L"' " + cause);
        return false;
    }
    LogWarningW(L"The save journal '" + FromOsPath(journal) + L"' was not a file; it was moved aside as '" +
                FromOsPath(aside) + L"'");
    return true;
}

// Tries again the renames a committed save below `root` left undone (its
// journal on disk, read when this run has not met it yet), and the removals
// it could not do, sparing the files in `alsoKeep` too. Removes the journal
// once everything is done; returns what is still undone.
std::vector<Operation> FinishUnfinished(const std::string& root, const std::set<std::string>& alsoKeep)
{
    const std::string journal = root + "/" + SaveTransaction::JournalName;
    std::vector<Operation> operations;
    std::optional<Unfinished>& leftover = Leftover();
    if (leftover && leftover->root == root) {
        operations = leftover->operations;
    } else {
        std::string reason;
        std::wstring cause;
        switch (ReadJournalFile(root, journal, operations, reason)) {
        case JournalRead::Missing:
            return {};
        case JournalRead::NotAFile:
            MoveAsideNonFile(journal, cause);
            return {};
        case JournalRead::Damaged:
            LogErrorW(L"The save journal '" + FromOsPath(journal) + L"' is damaged (" + Utf8ToWide(reason) +
                      L"); it is ignored");
            ::unlink(journal.c_str());
            return {};
        case JournalRead::Whole:
            break;
        }
    }
    // Replace operations whose temporary file is gone were renamed before;
    // they stay in the list only to be spared by a removal done again.
    std::vector<std::string> errors;
    std::set<std::string> failedRemovals;
    Apply(operations, errors, failedRemovals, alsoKeep);
    std::vector<Operation> left = StillToDo(operations, failedRemovals);
    NoteDiskChange();
    if (left.empty()) {
        leftover.reset();
        ::unlink(journal.c_str());
        SyncCommitted(root);
        if (!operations.empty())
            LogMessageW(L"Finished the work an earlier save had left undone (" +
                        UIntToWString(static_cast<uint32_t>(operations.size())) + L" entries)");
        return {};
    }
    for (const std::string& line : errors)
        LogErrorW(L"An earlier save still could not be finished: '" + Utf8ToWide(line) + L"'");
    leftover = Unfinished{root, left};
    return left;
}

struct State {
    std::string root; // OS path without a trailing "/"
    int depth = 1;
    std::vector<Operation> operations;
    std::vector<SaveFailure> failures;
    bool ended = false;
    // Past the commit point: the whole save reaches the disk, now or at the
    // next start.
    bool committed = false;
    std::vector<std::function<void(bool)>> whenEnded;
};

std::unique_ptr<State>& Current()
{
    static std::unique_ptr<State> state;
    return state;
}

SaveTransaction::FailureListener& Listener()
{
    static SaveTransaction::FailureListener listener;
    return listener;
}

std::vector<std::pair<const void*, std::function<void()>>>& Joiners()
{
    static std::vector<std::pair<const void*, std::function<void()>>> joiners;
    return joiners;
}

struct FaultPlan {
    SaveTransaction::Fault fault = SaveTransaction::Fault::None;
    int step = 0;
    int steps = 0;
    bool armed = false;
    bool reached = false;
    int renames = 0;
    int removals = 0;
};

bool& LastOutcome()
{
    static bool succeeded = true;
    return succeeded;
}

FaultPlan& Plan()
{
    static FaultPlan plan;
    return plan;
}

// One step of the transaction for the EndAt fault; false when the program
// "dies" here.
bool Step()
{
    FaultPlan& plan = Plan();
    State* state = Current().get();
    if (state == nullptr || state->ended)
        return state == nullptr;
    if (!plan.armed || plan.fault != SaveTransaction::Fault::EndAt)
        return true;
    if (++plan.steps != plan.step)
        return true;
    plan.reached = true;
    state->ended = true;
    return false;
}

bool Covered(const State& state, const std::string& path)
{
    return path.size() > state.root.size() + 1 && path.compare(0, state.root.size(), state.root) == 0 &&
           path[state.root.size()] == '/';
}

std::string RootOf(const std::wstring& folder)
{
    std::string root = ToOsPath(folder);
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return root;
}

void RollBack(State& state)
{
    LastOutcome() = false;
    for (const Operation& op : state.operations)
        if (op.kind == SaveJournalEntry::Replace)
            ::unlink(op.temporary.c_str());
    LogErrorW(L"The save was not completed; the previous save is kept as it was");
    if (Listener())
        Listener()(state.failures);
}

// Whether this save's own operations make the earlier save's rename `carried`
// pointless: it writes the same file again, or removes it.
bool Supersedes(const std::vector<Operation>& operations, const Operation& carried)
{
    for (const Operation& op : operations)
        if (op.kind == SaveJournalEntry::Replace ? op.target == carried.target : Within(carried.target, op.target))
            return true;
    return false;
}

void ReportUnfinished(State& state, const std::string& journal, const std::vector<std::string>& errors)
{
    // The journal stays, so the next save and the next start try the
    // renames again.
    for (const std::string& line : errors)
        LogErrorW(L"Failed to save '" + Utf8ToWide(line) + L"'");
    LastOutcome() = false;
    state.failures.push_back({FromOsPath(journal), L"the saved files could not be put in place"});
    if (Listener())
        Listener()(state.failures);
}

void Commit(State& state)
{
    const std::string journal = state.root + "/" + SaveTransaction::JournalName;
    // An earlier save's renames and removals come first: a journal is never
    // written over work still to be done. Its removals spare this save's
    // files.
    const std::vector<Operation> unfinished = FinishUnfinished(state.root, KeptBy(state.operations));
    if (state.operations.empty()) {
        state.committed = true;
        if (!unfinished.empty())
            ReportUnfinished(state, journal, {});
        return;
    }
    std::vector<Operation> operations;
    std::vector<std::string> superseded;
    for (const Operation& op : unfinished) {
        if (Supersedes(state.operations, op))
            superseded.push_back(op.temporary);
        else
            operations.push_back(op);
    }
    operations.insert(operations.end(), state.operations.begin(), state.operations.end());
    std::vector<SaveJournalEntry> entries;
    for (const Operation& op : operations) {
        SaveJournalEntry entry;
        entry.kind = op.kind;
        entry.target = op.target.substr(state.root.size() + 1);
        if (op.kind == SaveJournalEntry::Replace)
            entry.temporary = FileNameOf(op.temporary);
        entries.push_back(std::move(entry));
    }
    struct stat st {};
    std::wstring placeCause;
    if (::lstat(journal.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !MoveAsideNonFile(journal, placeCause)) {
        state.failures.push_back({FromOsPath(journal), placeCause});
        RollBack(state);
        return;
    }
    bool renamed = false;
    FaultPlan& plan = Plan();
    // The injected fault of a test: the file system refuses the journal's
    // rename, the commit point.
    const bool refuseJournal = plan.armed && plan.fault == SaveTransaction::Fault::RefuseJournal;
    const int error = WriteJournal(
        journal, EncodeSaveJournal(entries), renamed, [] { return Step(); }, refuseJournal ? EACCES : 0);
    if (refuseJournal && renamed)
        plan.reached = true;
    if (state.ended)
        return;
    if (error != 0) {
        state.failures.push_back({FromOsPath(journal), Cause(error)});
        LogErrorW(L"Failed to save '" + FromOsPath(journal) + L"': " + Cause(error));
        RollBack(state);
        return;
    }
    // Committed: from here on the next start finishes the save if this run
    // does not. The earlier save's files this one replaces are not needed.
    for (const std::string& temporary : superseded)
        ::unlink(temporary.c_str());
    state.committed = true;
    std::vector<std::string> errors;
    std::set<std::string> failedRemovals;
    const std::set<std::string> kept = KeptBy(operations);
    bool ok = true;
    const std::size_t ownFrom = operations.size() - state.operations.size();
    for (std::size_t i = 0; i < operations.size(); ++i) {
        const Operation& op = operations[i];
        if (!Step())
            return;
        if (op.kind == SaveJournalEntry::Remove) {
            // Whatever this save writes into the folder stays.
            if (i >= ownFrom && plan.armed && plan.fault == SaveTransaction::Fault::RefuseRemove &&
                ++plan.removals == plan.step) {
                // The injected fault of a test: the file system refuses to
                // remove the first thing in it.
                plan.reached = true;
                errors.push_back(op.target + ": " + std::strerror(EACCES));
                failedRemovals.insert(op.target);
                ok = false;
            } else if (!RemoveExcept(op.target, kept, errors)) {
                failedRemovals.insert(op.target);
                ok = false;
            }
            SyncCommitted(FolderOf(op.target));
        } else if (i >= ownFrom && plan.armed && plan.fault == SaveTransaction::Fault::RefuseRename &&
                   ++plan.renames == plan.step) {
            // The injected fault of a test: the file system refuses this rename.
            plan.reached = true;
            errors.push_back(op.target + ": " + std::strerror(EACCES));
            ok = false;
        } else {
            ok = Apply({op}, errors, failedRemovals) && ok;
        }
    }
    NoteDiskChange();
    if (!ok) {
        // The journal stays: readers of this run see the files as the save
        // left them (waiting ones, and none where a removal is still to be
        // done), and the next save or start does the rest.
        Leftover() = Unfinished{state.root, StillToDo(operations, failedRemovals)};
        ReportUnfinished(state, journal, errors);
        return;
    }
    Leftover().reset();
    if (!Step())
        return;
    ::unlink(journal.c_str());
    SyncCommitted(state.root);
}

} // namespace

// ---------------------------------------------------------------- journal bytes

std::string EncodeSaveJournal(const std::vector<SaveJournalEntry>& entries)
{
    std::string out(kMagic, sizeof kMagic);
    PutU32(out, static_cast<uint32_t>(entries.size()));
    for (const SaveJournalEntry& entry : entries) {
        out.push_back(static_cast<char>(entry.kind));
        PutU16(out, entry.target.size());
        out += entry.target;
        PutU16(out, entry.temporary.size());
        out += entry.temporary;
    }
    PutU32(out, Fnv1a(reinterpret_cast<const uint8_t*>(out.data()), out.size()));
    return out;
}

bool DecodeSaveJournal(const uint8_t* data, std::size_t size, std::vector<SaveJournalEntry>& entries,
                       std::string& reason)
{
    entries.clear();
    if (size > SaveTransaction::MaxJournalSize) {
        reason = "too large";
        return false;
    }
    if (size < sizeof kMagic + 8 || std::memcmp(data, kMagic, sizeof kMagic) != 0) {
        reason = "not a journal";
        return false;
    }
    const std::size_t body = size - 4;
    const uint32_t stored = uint32_t(data[body]) | uint32_t(data[body + 1]) << 8 | uint32_t(data[body + 2]) << 16 |
                            uint32_t(data[body + 3]) << 24;
    if (Fnv1a(data, body) != stored) {
        reason = "checksum mismatch";
        return false;
    }
    std::size_t at = sizeof kMagic;
    auto u16 = [&](std::size_t& value) {
        if (body - at < 2)
            return false;
        value = std::size_t(data[at]) | std::size_t(data[at + 1]) << 8;
        at += 2;
        return true;
    };
    auto text = [&](std::string& value) {
        std::size_t length = 0;
        if (!u16(length) || body - at < length)
            return false;
        value.assign(reinterpret_cast<const char*>(data + at), length);
        at += length;
        return true;
    };
    const uint32_t count = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                           uint32_t(data[at + 3]) << 24;
    at += 4;
    // Each entry takes at least five bytes.
    if (count > kMaxEntries || count > (body - at) / 5) {
        reason = "entry count past the end";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (body - at < 1) {
            reason = "entry past the end";
            return false;
        }
        SaveJournalEntry entry;
        entry.kind = data[at++];
        if (!text(entry.target) || !text(entry.temporary)) {
            reason = "entry past the end";
            return false;
        }
        if (entry.kind != SaveJournalEntry::Replace && entry.kind != SaveJournalEntry::Remove) {
            reason = "unknown entry kind";
            return false;
        }
        if (!IsPlainRelativePath(entry.target)) {
            reason = "a path outside the folder";
            return false;
        }
        const bool replace = entry.kind == SaveJournalEntry::Replace;
        const std::string prefix = FileNameOf(entry.target) + ".tmp-";
        if (replace ? (entry.temporary.find('/') != std::string::npos || !IsTemporaryWriteName(entry.temporary) ||
                       entry.temporary.compare(0, prefix.size(), prefix) != 0 ||
                       entry.temporary.size() != prefix.size() + 6)
                    : !entry.temporary.empty()) {
            reason = "a temporary file that is not the target's";
            return false;
        }
        entries.push_back(std::move(entry));
    }
    if (at != body) {
        reason = "bytes after the last entry";
        entries.clear();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- transaction

SaveTransaction::SaveTransaction(const std::wstring& rootFolder) : uncaughtAtOpen(std::uncaught_exceptions())
{
    std::unique_ptr<State>& state = Current();
    if (state) {
        ++state->depth;
        return;
    }
    state = std::make_unique<State>();
    state->root = RootOf(rootFolder);
    FaultPlan& plan = Plan();
    plan.armed = plan.fault != Fault::None;
    plan.steps = 0;
    plan.renames = 0;
    plan.removals = 0;
    plan.reached = false;
    // A joiner may register or drop joiners while it runs: a copy is run.
    // What it cannot write fails the save it joined, which then rolls back;
    // nothing leaves the constructor of the scope that has to end the save.
    const std::vector<std::pair<const void*, std::function<void()>>> joiners = Joiners();
    for (const auto& [owner, join] : joiners) {
        try {
            join();
        } catch (const Error& error) {
            NoteFailure(FromOsPath(state->root), error.message);
        } catch (const std::exception& error) {
            NoteFailure(FromOsPath(state->root), Utf8ToWide(error.what()));
        }
    }
}

SaveTransaction::~SaveTransaction()
{
    std::unique_ptr<State>& current = Current();
    if (!current)
        return;
    // An exception leaving the scope cut its writes short: the save as a
    // whole did not happen, whoever catches the exception.
    if (std::uncaught_exceptions() > uncaughtAtOpen && !current->ended)
        NoteFailure(FromOsPath(current->root), L"an error interrupted the save");
    if (--current->depth > 0)
        return;
    FaultPlan& plan = Plan();
    const bool armed = plan.armed;
    LastOutcome() = !current->ended;
    if (!current->ended) {
        if (!current->failures.empty())
            RollBack(*current);
        else
            Commit(*current);
    }
    const bool died = current->ended;
    const bool committed = current->committed;
    std::vector<std::function<void(bool)>> whenEnded = std::move(current->whenEnded);
    current.reset();
    if (armed) {
        plan.armed = false;
        plan.fault = Fault::None;
    }
    if (!died)
        for (const auto& done : whenEnded)
            done(committed);
}

bool SaveTransaction::IsOpen() { return Current() != nullptr; }

bool SaveTransaction::LastSucceeded() { return LastOutcome(); }

bool SaveTransaction::WhenEnded(std::function<void(bool committed)> done)
{
    State* state = Current().get();
    if (state == nullptr || !done)
        return false;
    state->whenEnded.push_back(std::move(done));
    return true;
}

bool SaveTransaction::HasFailed() { return Current() && !Current()->failures.empty(); }

void SaveTransaction::NoteFailure(const std::wstring& file, const std::wstring& cause)
{
    LogErrorW(L"Failed to save '" + file + L"': " + cause);
    if (State* state = Current().get())
        state->failures.push_back({file, cause});
}

bool SaveTransaction::Covers(const std::string& targetOsPath)
{
    const State* state = Current().get();
    return state != nullptr && Covered(*state, targetOsPath);
}

bool SaveTransaction::Adopt(const std::string& targetOsPath, const std::string& temporaryOsPath)
{
    State* state = Current().get();
    if (state == nullptr)
        return false;
    struct stat st {};
    if (::lstat(targetOsPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        ::unlink(temporaryOsPath.c_str());
        NoteFailure(FromOsPath(targetOsPath), Cause(EISDIR));
        return false;
    }
    for (Operation& op : state->operations)
        if (op.kind == SaveJournalEntry::Replace && op.target == targetOsPath) {
            if (op.temporary != temporaryOsPath)
                ::unlink(op.temporary.c_str());
            op.temporary = temporaryOsPath;
            return true;
        }
    state->operations.push_back({SaveJournalEntry::Replace, targetOsPath, temporaryOsPath, FromOsPath(targetOsPath)});
    return true;
}

std::string SaveTransaction::ReadPath(const std::string& targetOsPath)
{
    const State* state = Current().get();
    if (state != nullptr)
        for (const Operation& op : state->operations)
            if (op.kind == SaveJournalEntry::Replace && op.target == targetOsPath)
                return op.temporary;
    if (const std::optional<Unfinished>& leftover = Leftover()) {
        // A committed save's file whose rename is still to be done, or one
        // it put in place.
        for (const Operation& op : leftover->operations)
            if (op.kind == SaveJournalEntry::Replace && op.target == targetOsPath)
                return Exists(op.temporary) ? op.temporary : targetOsPath;
        // Gone with a removal still to be done: nothing to read.
        for (const Operation& op : leftover->operations)
            if (op.kind == SaveJournalEntry::Remove && Within(targetOsPath, op.target))
                return std::string();
    }
    return targetOsPath;
}

bool SaveTransaction::Touches(const std::string& targetOsPath)
{
    const State* state = Current().get();
    if (state == nullptr)
        return false;
    for (const Operation& op : state->operations)
        if (op.kind == SaveJournalEntry::Replace ? op.target == targetOsPath : Within(targetOsPath, op.target))
            return true;
    return false;
}

bool SaveTransaction::RemoveInSave(const std::string& osPath)
{
    State* state = Current().get();
    std::string path = osPath;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (state != nullptr && Covered(*state, path)) {
        // Files this save wrote there before go with the folder.
        auto& ops = state->operations;
        const std::string inside = path + "/";
        ops.erase(std::remove_if(ops.begin(), ops.end(),
                                 [&](const Operation& op) {
                                     const bool gone = op.kind == SaveJournalEntry::Replace &&
                                                       (op.target == path || op.target.compare(0, inside.size(), inside) == 0);
                                     if (gone)
                                         ::unlink(op.temporary.c_str());
                                     return gone;
                                 }),
                  ops.end());
        ops.push_back({SaveJournalEntry::Remove, path, std::string(), FromOsPath(path)});
        return true;
    }
    std::error_code ec;
    fs::remove_all(path, ec);
    NoteDiskChange();
    return !ec;
}

std::vector<std::pair<std::string, std::string>> SaveTransaction::FolderAfterSave(const std::string& osFolder)
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (fs::directory_iterator it(osFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        const std::string name = it->path().filename().string();
        if (!it->is_regular_file(typeError) || IsTemporaryWriteName(name))
            continue;
        files[name] = it->path().string();
    }
    std::string folder = osFolder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (const std::optional<Unfinished>& leftover = Leftover()) {
        for (const Operation& op : leftover->operations)
            if (op.kind == SaveJournalEntry::Remove && Within(folder, op.target))
                files.clear();
            else if (op.kind == SaveJournalEntry::Remove && FolderOf(op.target) == folder)
                files.erase(FileNameOf(op.target));
        for (const Operation& op : leftover->operations)
            if (op.kind == SaveJournalEntry::Replace && FolderOf(op.target) == folder &&
                (Exists(op.temporary) || Exists(op.target)))
                files[FileNameOf(op.target)] = Exists(op.temporary) ? op.temporary : op.target;
    }
    if (const State* state = Current().get()) {
        for (const Operation& op : state->operations) {
            if (op.kind == SaveJournalEntry::Remove) {
                if (folder == op.target || folder.compare(0, op.target.size() + 1, op.target + "/") == 0)
                    files.clear();
                else if (FolderOf(op.target) == folder)
                    files.erase(FileNameOf(op.target));
            } else if (FolderOf(op.target) == folder) {
                files[FileNameOf(op.target)] = op.temporary;
            }
        }
    }
    return {files.begin(), files.end()};
}

bool SaveTransaction::HasUnfinishedSave(const std::wstring& rootFolder)
{
    const std::string root = RootOf(rootFolder);
    return Exists(root + "/" + JournalName);
}

void SaveTransaction::SetJoiner(const void* owner, std::function<void()> join)
{
    std::vector<std::pair<const void*, std::function<void()>>>& joiners = Joiners();
    std::erase_if(joiners, [owner](const auto& entry) { return entry.first == owner; });
    if (join)
        joiners.emplace_back(owner, std::move(join));
}

void SaveTransaction::SetFailureListener(FailureListener listener) { Listener() = std::move(listener); }

void SaveTransaction::InjectFault(Fault fault, int step)
{
    FaultPlan& plan = Plan();
    plan.fault = fault;
    plan.step = step;
    plan.steps = 0;
    plan.renames = 0;
    plan.removals = 0;
    plan.reached = false;
    plan.armed = false;
}

bool SaveTransaction::FaultReached() { return Plan().reached; }

bool SaveTransaction::CountWrite()
{
    FaultPlan& plan = Plan();
    if (!plan.armed || Current() == nullptr)
        return false;
    if (plan.fault == Fault::EndAt) {
        Step();
        return false;
    }
    if (plan.fault != Fault::FailWrite)
        return false;
    if (++plan.steps != plan.step)
        return false;
    plan.reached = true;
    return true;
}

bool SaveTransaction::IsEnded() { return Current() && Current()->ended; }

// ---------------------------------------------------------------- recovery

std::size_t RecoverInterruptedSave(const std::wstring& rootFolder)
{
    const std::string root = RootOf(rootFolder);
    const std::string journal = root + "/" + SaveTransaction::JournalName;
    // A run starts: what an earlier run kept in memory of an unfinished save
    // is read from its journal again.
    if (Leftover() && Leftover()->root == root)
        Leftover().reset();
    std::vector<Operation> operations;
    std::string reason;
    std::wstring cause;
    switch (ReadJournalFile(root, journal, operations, reason)) {
    case JournalRead::Missing:
        return 0;
    case JournalRead::NotAFile:
        // Left by anything but a save: the saves need the place.
        MoveAsideNonFile(journal, cause);
        return 0;
    case JournalRead::Damaged:
        LogErrorW(L"The save journal '" + FromOsPath(journal) + L"' is damaged (" + Utf8ToWide(reason) +
                  L"); it is ignored and the previous save is kept");
        ::unlink(journal.c_str());
        return 0;
    case JournalRead::Whole:
        break;
    }
    std::vector<std::string> errors;
    std::set<std::string> failedRemovals;
    if (!Apply(operations, errors, failedRemovals)) {
        for (const std::string& line : errors)
            LogErrorW(L"An interrupted save could not be finished: '" + Utf8ToWide(line) + L"'");
        // Readers of this run see the files as the save left them, and its
        // first save tries the rest again.
        Leftover() = Unfinished{root, StillToDo(operations, failedRemovals)};
        NoteDiskChange();
        return 0;
    }
    ::unlink(journal.c_str());
    SyncCommitted(root);
    NoteDiskChange();
    LogMessageW(L"Finished an interrupted save (" + UIntToWString(static_cast<uint32_t>(operations.size())) +
                L" entries)");
    return operations.size();
}

} // namespace VelkorEngine
