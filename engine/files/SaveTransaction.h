#pragma once
// One save is one transaction: every file a save writes below the save's root
// folder (the per-user folder that holds the profiles) is replaced together
// or not at all.
//
// While a SaveTransaction is open, a whole-file replacement below its root is
// written to its temporary file as usual, but closing it does not rename it
// over the target: the pair (temporary, target) joins the transaction. The
// outermost scope, when it ends without a failure, commits:
//   1. the list of pairs (and of folders the save removes) is written to
//      "<root>/save.journal" through a temporary file, synced, and renamed
//      into place: that rename is the commit point;
//   2. the removals and renames are done in list order and the folders synced;
//   3. the journal is removed.
// A failed write (a file that cannot be created, written, synced, or a writer
// that gives up) fails the whole transaction: every temporary file of it is
// removed and the previous files stay as they were. The failure is logged
// with its file and cause and handed to the failure listener (the game tells
// the player).
//
// At start-up, before leftover temporary files are removed,
// RecoverInterruptedSave finishes a committed save whose renames a kill cut
// short: it redoes the journal (renaming each temporary file that still
// exists, which makes the replay idempotent). A journal that does not read
// whole is ignored; the temporary files then go with the other leftovers, so
// the previous save stays whole. Anything other than a file standing where
// the journal goes (a folder, say) is moved aside as "save.journal.damaged".
//
// A committed save whose renames or removals failed keeps its journal and
// is reported like a failed save. Until that work is done, readers see the
// files that wait for their rename and none of the files a removal is still
// to take, and the next save first tries it again; what still cannot be done
// is carried into that save's journal (unless the save replaces or removes
// it), so a journal is never written over work that is still to be done. A
// folder that cannot be flushed after the commit point is logged; the save
// stays committed.
//
// Scopes nest: an inner scope joins the open transaction and only the
// outermost one commits. A scope left by an exception fails the transaction,
// which is then rolled back. One transaction at a time; the program has one
// thread that saves.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace VelkorEngine {

// One line of the journal. Paths are relative to the root, "/" separated.
struct SaveJournalEntry {
    enum Kind : uint8_t {
        Replace = 1,
        Remove = 2
    };
    uint8_t kind = Replace;
    std::string target;
    // Replace: the name of the temporary file beside the target.
    std::string temporary;
    bool operator==(const SaveJournalEntry&) const = default;
};

// The journal's bytes: "VSJ1", u32 entry count, per entry u8 kind, u16
// length + target, u16 length + temporary name, then a u32 FNV-1a checksum of
// everything before it.
std::string EncodeSaveJournal(const std::vector<SaveJournalEntry>& entries);
// Reads journal bytes; false (with the reason) for anything that is not a
// whole, well-formed journal: bad magic or checksum, a count or length past
// the bytes, a kind other than the two, an absolute path or one with "." or
// ".." parts, or a temporary name that is not the target's.
bool DecodeSaveJournal(const uint8_t* data, std::size_t size, std::vector<SaveJournalEntry>& entries,
                       std::string& reason);

struct SaveFailure {
    std::wstring file;
    std::wstring cause;
};

class SaveTransaction {
public:
    static constexpr const char* JournalName = "save.journal";
    static constexpr std::size_t MaxJournalSize = 1u << 20;

    // Opens a transaction for the files below `rootFolder` (a data path with
    // "\" or an OS path), or joins the one already open.
    explicit SaveTransaction(const std::wstring& rootFolder);
    // The outermost scope commits, or rolls back after a failure or when an
    // exception leaves any scope of the transaction.
    ~SaveTransaction();
    SaveTransaction(const SaveTransaction&) = delete;
    SaveTransaction& operator=(const SaveTransaction&) = delete;

    static bool IsOpen();
    // Whether the last outermost transaction committed (or had nothing to
    // do); false after a roll-back or a commit that could not finish.
    static bool LastSucceeded();
    // Whether the open transaction has failed so far.
    static bool HasFailed();
    // Fails the open transaction (nothing happens without one); logs
    // "Failed to save '<file>': <cause>" either way.
    static void NoteFailure(const std::wstring& file, const std::wstring& cause);

    // For the file layer. Whether a whole-file write of `targetOsPath` goes
    // through the open transaction.
    static bool Covers(const std::string& targetOsPath);
    // Takes a completed temporary file; the rename waits for the commit. A
    // second file for the same target replaces the first. A target the
    // rename could not replace (a folder stands there) fails the save now,
    // before its commit point: the temporary file is removed and false
    // returned.
    static bool Adopt(const std::string& targetOsPath, const std::string& temporaryOsPath);
    // The file holding what a reader of `targetOsPath` should see now: the
    // pending temporary file of the open transaction, else the waiting one
    // of a committed save, else the target; empty (nothing to read) for a
    // file a committed save removes but could not yet.
    static std::string ReadPath(const std::string& targetOsPath);
    // Whether the open transaction replaces `targetOsPath` or removes it
    // (or a folder holding it).
    static bool Touches(const std::string& targetOsPath);
    // Removes a file or folder as part of the open transaction (at commit,
    // keeping whatever the transaction writes into it), or at once when the
    // path is not covered. False when an immediate removal failed.
    static bool RemoveInSave(const std::string& osPath);
    // The regular files directly in `osFolder` as they will be once the open
    // transaction commits: (name, file holding its bytes now), by name; no
    // temporary files.
    static std::vector<std::pair<std::string, std::string>> FolderAfterSave(const std::string& osFolder);

    // Runs `done` once the open transaction's outermost scope has ended, with
    // whether it committed (passed its commit point: its files reach the
    // disk whole, now or, where renames failed, at the next start; false
    // after a roll-back); never when the transaction "died" (EndAt). What a
    // save could not store is kept in memory this way until a save commits
    // it. False, and `done` dropped, when no transaction is open.
    static bool WhenEnded(std::function<void(bool committed)> done);

    // Work that waits for the next save of any kind: `join` runs whenever
    // an outermost transaction opens, before anything is written in it, and
    // may add its own writes and removals (and WhenEnded) to it. One joiner
    // per owner; an empty function takes the owner's away.
    static void SetJoiner(const void* owner, std::function<void()> join);

    // Called with the failures of every transaction that was rolled back.
    using FailureListener = std::function<void(const std::vector<SaveFailure>&)>;
    static void SetFailureListener(FailureListener listener);

    // Whether renames of a committed save are still to be done below
    // `rootFolder` (its journal is on disk): the next save tries them first.
    static bool HasUnfinishedSave(const std::wstring& rootFolder);

    // Test hook, for the next outermost transaction only. FailWrite: its
    // n-th file write fails as on a full disk. EndAt: the program "dies" at
    // its n-th step (each file write, the journal, each rename, the journal's
    // removal): nothing of the transaction happens from there on and
    // nothing is cleaned up, as after a kill. RefuseRename: the n-th rename
    // of its own files after the commit point is refused by the file system.
    // RefuseRemove: the n-th removal of its own after the commit point is
    // refused. RefuseJournal: the rename of its journal (the commit point) is
    // refused.
    enum class Fault {
        None,
        FailWrite,
        EndAt,
        RefuseRename,
        RefuseRemove,
        RefuseJournal
    };
    static void InjectFault(Fault fault, int step);
    // Whether the injected fault was reached by the last transaction.
    static bool FaultReached();
    // For the file layer: counts a file write of the open transaction and
    // answers whether it is to fail (the injected fault).
    static bool CountWrite();
    // Whether the open transaction has "died" (EndAt reached).
    static bool IsEnded();

private:
    // Exceptions in flight when this scope opened: more at its end means an
    // exception is leaving it.
    int uncaughtAtOpen = 0;
};

// Finishes the save a kill interrupted after its commit point (see above).
// Returns the number of journal entries redone; a missing journal is 0.
std::size_t RecoverInterruptedSave(const std::wstring& rootFolder);

} // namespace VelkorEngine
