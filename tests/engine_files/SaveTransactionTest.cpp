// One save is one transaction: files wait for the commit, a failure rolls the
// whole save back, a kill after the commit point is finished at the next
// start, and the journal is read like any outside file.
#include "engine/files/FileBinary.h"
#include "engine/files/SaveTransaction.h"
#include "support/TempFolder.h"
#include "FilesTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace VelkorEngine;
using filestest::W;

namespace {

// Inside an open SaveTransaction a path below its root only becomes pending here and reaches the
// disk when the outermost scope ends; any other path is replaced at once.
void WriteWhole(const std::string& osPath, const std::string& bytes)
{
    FileBinary file(W(osPath), osPath, true, 0, false);
    file.Write(bytes.data(), 1, uint32_t(bytes.size()));
    // Without this call the file counts as not completed, which inside a save fails the whole
    // save, as the Discard case below shows.
    file.Commit();
}

// Reads through FileBinary and so sees what the save has pending, while folder.Read in these tests
// shows what is on disk. Comparing the two tells a waiting file from a stored one. It throws
// FileError for a file the save has removed, even while that file is still on disk.
std::string ReadThrough(const std::string& osPath)
{
    FileBinary file(W(osPath), osPath, false, 0x10000, false);
    std::string bytes(file.GetSize(), '\0');
    // Read takes the 1 before the buffer, while Write takes it after.
    file.Read(1, bytes.data(), uint32_t(bytes.size()));
    return bytes;
}

// Counts regular files at every depth and skips folders, so a leftover journal or temporary file
// raises the number. The folder must exist, or the iterator throws.
std::size_t FilesIn(const std::string& folder)
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        count += entry.is_regular_file() ? 1 : 0;
    return count;
}

} // namespace

// The inner block is the save: checks inside it see the old disk state, and the destructor at its
// closing brace commits, so the checks after it see the new one.
TEST(SaveTransaction, FilesWaitForTheCommitAndReadersSeeThePendingBytes)
{
    filestest::LogCapture log;
    testsupport::TempFolder folder;
    std::filesystem::create_directories(folder.File("root/a"));
    folder.Write("root/a/one", "old one");
    folder.Write("root/a/gone/x", "removed with its folder");
    folder.Write("outside", "old outside");
    {
        SaveTransaction save(W(folder.File("root")));
        WriteWhole(folder.File("root/a/one"), "first");
        WriteWhole(folder.File("root/a/one"), "new one"); // the second replaces the first
        WriteWhole(folder.File("root/a/two"), "new two");
        WriteWhole(folder.File("outside"), "new outside"); // not below the root: at once
        // The removal waits for the commit like the writes do, yet the folder view further down
        // already leaves this folder out.
        EXPECT_TRUE(SaveTransaction::RemoveInSave(folder.File("root/a/gone")));
        EXPECT_EQ(folder.Read("root/a/one"), "old one");
        EXPECT_FALSE(std::filesystem::exists(folder.File("root/a/two")));
        EXPECT_EQ(folder.Read("outside"), "new outside");
        EXPECT_EQ(ReadThrough(folder.File("root/a/one")), "new one");
        EXPECT_EQ(ReadThrough(folder.File("root/a/two")), "new two");
        // The view merges disk and pending state: "one" exists in both and is listed once, "two"
        // is only pending, and "gone" is on disk but about to be removed. The indexes below also
        // rely on the order of the list.
        const auto view = SaveTransaction::FolderAfterSave(folder.File("root/a"));
        ASSERT_EQ(view.size(), 2u);
        EXPECT_EQ(view[0].first, "one");
        EXPECT_EQ(view[1].first, "two");
    }
    EXPECT_TRUE(SaveTransaction::LastSucceeded());
    EXPECT_EQ(folder.Read("root/a/one"), "new one");
    EXPECT_EQ(folder.Read("root/a/two"), "new two");
    EXPECT_FALSE(std::filesystem::exists(folder.File("root/a/gone")));
    EXPECT_FALSE(std::filesystem::exists(folder.File(std::string("root/") + SaveTransaction::JournalName)));
    // The two are "one" and "two". The replaced first version of "one" must not leave a temporary
    // behind either.
    EXPECT_EQ(FilesIn(folder.File("root")), 2u) << "no temporary file or journal is left";
}

// The failure happens in a joined inner scope, but it belongs to the whole save: "one", written
// completely in the outer scope, is rolled back too, and the two closing scopes give one report
// between them.
TEST(SaveTransaction, AFailedFileRollsTheWholeSaveBackAndIsReportedOnce)
{
    filestest::LogCapture log;
    testsupport::TempFolder folder;
    folder.Write("root/one", "old one");
    folder.Write("root/two", "old two");
    std::vector<std::vector<SaveFailure>> reports;
    SaveTransaction::SetFailureListener([&](const std::vector<SaveFailure>& failures) { reports.push_back(failures); });
    {
        SaveTransaction save(W(folder.File("root")));
        WriteWhole(folder.File("root/one"), "new one");
        {
            SaveTransaction inner(W(folder.File("root"))); // joins
            FileBinary file(W(folder.File("root/two")), folder.File("root/two"), true, 0, false);
            file.Write("half", 1, 4);
            // Giving up the half-written file marks the save as failed; nothing is thrown here.
            file.Discard();
        }
        // The inner scope has already ended, so this shows that the failure stays with the outer
        // save and is not dropped with the scope it came from.
        EXPECT_TRUE(SaveTransaction::HasFailed());
    }
    // The listener refers to the local vector, so it has to be taken off before the test returns.
    SaveTransaction::SetFailureListener(nullptr);
    EXPECT_FALSE(SaveTransaction::LastSucceeded());
    EXPECT_EQ(folder.Read("root/one"), "old one");
    EXPECT_EQ(folder.Read("root/two"), "old two");
    EXPECT_EQ(FilesIn(folder.File("root")), 2u);
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(reports[0].size(), 1u);
    EXPECT_NE(reports[0][0].file.find(L"root/two"), std::wstring::npos);
    EXPECT_TRUE(log.Contains(L"Failed to save '" + W(folder.File("root/two")) + L"': the file was not completed"));
    EXPECT_TRUE(log.Contains(L"the previous save is kept"));
}

// Runs the same save again and again and ends it one step later each time, then plays the next
// start. Whatever the step, the result must be entirely old or entirely new, never a mixture.
TEST(SaveTransaction, AKillAfterTheCommitPointIsFinishedAtTheNextStart)
{
    filestest::LogCapture log;
    testsupport::TempFolder folder;
    folder.Write("root/p/one", "old one");
    folder.Write("root/p/two", "old two");
    folder.Write("root/p/old/x", "old folder");
    const std::string journal = folder.File(std::string("root/") + SaveTransaction::JournalName);
    // Steps: two writes, the journal, the removal, two renames, the journal's removal.
    for (int step = 1;; ++step) {
        SCOPED_TRACE(step);
        // Put back on each pass, because a pass that got beyond the commit point leaves the new
        // files and no old folder.
        folder.Write("root/p/one", "old one");
        folder.Write("root/p/two", "old two");
        folder.Write("root/p/old/x", "old folder");
        SaveTransaction::InjectFault(SaveTransaction::Fault::EndAt, step);
        {
            SaveTransaction save(W(folder.File("root")));
            WriteWhole(folder.File("root/p/one"), "new one");
            // Asked for between the two writes, yet carried out after the journal: until the
            // commit point a kill must leave the old folder whole.
            SaveTransaction::RemoveInSave(folder.File("root/p/old"));
            WriteWhole(folder.File("root/p/two"), "new two");
        }
        // With seven steps, passes 1 to 7 hit the fault and pass 8 completes undisturbed, which
        // ends the loop. An added step lengthens the loop by itself.
        const bool reached = SaveTransaction::FaultReached();
        // The next start.
        RecoverInterruptedSave(W(folder.File("root")));
        // Must come after the recovery: a journal that is still to be finished names temporary
        // files holding the only copy of the new bytes.
        RemoveStaleTemporaryFiles(folder.File("root"));
        const bool isNew = folder.Read("root/p/one") == "new one";
        EXPECT_EQ(folder.Read("root/p/two"), isNew ? "new two" : "old two");
        EXPECT_EQ(std::filesystem::exists(folder.File("root/p/old/x")), !isNew);
        // Step 3 is the journal, so ending at 1, 2 or 3 gives the old save and ending at 4 or
        // later gives the new one. A step added before the journal would move this limit.
        EXPECT_EQ(isNew, step > 3) << "the journal's rename is the commit point";
        EXPECT_FALSE(std::filesystem::exists(journal));
        if (!reached)
            break;
    }
}

// Builds one good journal, checks that it decodes to the same entries, then derives damaged ones
// from it. The layout these edits rely on is four bytes of magic, a count at offset 4, the
// entries, and a checksum in the last four bytes.
TEST(SaveTransaction, JournalsRoundTripAndDamagedOnesAreRefused)
{
    // A target is a path relative to the save's root. A replacement also names its temporary, a
    // bare file name in the target's own folder that starts with the target's name; a removal has
    // none.
    const std::vector<SaveJournalEntry> entries = {
        {SaveJournalEntry::Replace, "profiles/ann/se/_variables.ffs", "_variables.ffs.tmp-a1B2c3"},
        {SaveJournalEntry::Remove, "profiles/ann/ce", ""},
    };
    const std::string good = EncodeSaveJournal(entries);
    std::vector<SaveJournalEntry> read;
    std::string reason;
    ASSERT_TRUE(DecodeSaveJournal(reinterpret_cast<const uint8_t*>(good.data()), good.size(), read, reason));
    EXPECT_EQ(read, entries);

    auto resealed = [](std::string bytes) {
        // The checksum made to fit, so only the named fault remains.
        bytes.resize(bytes.size() - 4);
        // This is 32-bit FNV-1a over everything before the checksum and has to match what the
        // decoder computes, or the resealed cases would be refused for their checksum and not for
        // the fault they name.
        uint32_t h = 0x811C9DC5u;
        // The bytes are taken as unsigned char because a signed char of 0x80 or more would be
        // sign-extended and spoil the hash.
        for (unsigned char c : bytes)
            h = (h ^ c) * 0x01000193u;
        return bytes + filestest::U32(h);
    };
    // Lists passed through the encoder come out with a fitting count and checksum, so only the
    // entry itself is left to refuse.
    auto journal = [&](std::vector<SaveJournalEntry> list) { return EncodeSaveJournal(list); };
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string flipped = good;
    // Offset 10 lies behind the magic and the count, within the entries, and the checksum is left
    // as it was.
    flipped[10] ^= 1;
    std::string badCount = good;
    filestest::PutU32At(badCount, 4, 0x7FFFFFFF);
    // Some examples: cutting 6 bytes takes the checksum and the last 2 bytes of the entries.
    // "a/../../x" goes into a, back to the root and then above it. The final case puts "!" between
    // the entries and the old checksum, which resealed then replaces with one that covers the "!"
    // as well.
    const Case cases[] = {
        {"empty", ""},
        {"wrong magic", "XSJ1" + good.substr(4)},
        {"a flipped byte", flipped},
        {"cut short", good.substr(0, good.size() - 6)},
        {"a count past the end", resealed(badCount)},
        {"an absolute target", journal({{SaveJournalEntry::Replace, "/etc/passwd", "passwd.tmp-a1B2c3"}})},
        {"a climbing target", journal({{SaveJournalEntry::Replace, "a/../../x", "x.tmp-a1B2c3"}})},
        {"an empty part", journal({{SaveJournalEntry::Remove, "a//b", ""}})},
        {"another file's temporary", journal({{SaveJournalEntry::Replace, "a/x", "y.tmp-a1B2c3"}})},
        {"a temporary in another folder", journal({{SaveJournalEntry::Replace, "a/x", "../x.tmp-a1B2c3"}})},
        {"an unknown kind", journal({{7, "a/x", ""}})},
        {"bytes after the entries", resealed(good.substr(0, good.size() - 4) + "!" + good.substr(good.size() - 4))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(DecodeSaveJournal(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), read, reason));
        EXPECT_FALSE(reason.empty());
    }
}

// The temporary file is complete and the entry is readable, but a journal that fails its checksum
// must not be acted on, so the old file stays and the temporary is cleared as stale.
TEST(SaveTransaction, ADamagedJournalIsIgnoredAndThePreviousSaveStays)
{
    filestest::LogCapture log;
    testsupport::TempFolder folder;
    folder.Write("root/one", "old one");
    folder.Write("root/one.tmp-a1B2c3", "new one");
    std::string bytes = EncodeSaveJournal({{SaveJournalEntry::Replace, "one", "one.tmp-a1B2c3"}});
    // The last byte belongs to the checksum, so the entries are intact and the mismatch is the
    // only thing wrong.
    bytes[bytes.size() - 1] ^= 0x40;
    folder.Write(std::string("root/") + SaveTransaction::JournalName, bytes);
    EXPECT_EQ(RecoverInterruptedSave(W(folder.File("root"))), 0u);
    EXPECT_TRUE(log.Contains(L"is damaged (checksum mismatch)"));
    RemoveStaleTemporaryFiles(folder.File("root"));
    EXPECT_EQ(folder.Read("root/one"), "old one");
    // Only "one" is left: neither the temporary nor the journal remains below the root.
    EXPECT_EQ(FilesIn(folder.File("root")), 1u);
}

// After the commit point a save can no longer be rolled back. A rename that fails then is reported
// as a failure, but the journal and the temporary are kept until a later save or start puts the
// file in place or replaces it.
TEST(SaveTransaction, RenamesLeftUndoneAfterTheCommitPointAreFinishedOrCarriedByTheNextSave)
{
    struct Case {
        const char* what;
        bool refusedAgain;  // a folder stands where b goes until the restart
        bool secondWritesB; // the second save replaces b itself
    };
    const Case cases[] = {
        {"refused once, the next save writes other files", false, false},
        {"refused once, the next save writes b again", false, true},
        {"refused until the restart, the next save writes other files", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        filestest::LogCapture log;
        testsupport::TempFolder folder;
        folder.Write("root/a", "a0");
        folder.Write("root/b", "b0");
        const std::string journal = folder.File(std::string("root/") + SaveTransaction::JournalName);
        std::vector<std::vector<SaveFailure>> told;
        SaveTransaction::SetFailureListener([&](const std::vector<SaveFailure>& failures) { told.push_back(failures); });
        // A shared_ptr calls its deleter even when it holds null, so this clears the listener
        // however the pass ends. It is declared after told and therefore destroyed before it, so
        // the listener never outlives the vector it refers to.
        const std::shared_ptr<void> unlisten(nullptr, [](void*) { SaveTransaction::SetFailureListener(nullptr); });
        // Save 1: a and b; the rename of b is refused after the commit point.
        if (!c.refusedAgain)
            SaveTransaction::InjectFault(SaveTransaction::Fault::RefuseRename, 2);
        {
            SaveTransaction save(W(folder.File("root")));
            WriteWhole(folder.File("root/a"), "a1");
            WriteWhole(folder.File("root/b"), "b1");
            if (c.refusedAgain) {
                // Done while the save is open, after b was written: a folder with a file in it now
                // stands at b, and the rename at the commit cannot replace it.
                std::filesystem::remove(folder.File("root/b"));
                folder.Write("root/b/blocker", "x");
            }
        }
        // Reported as failed although a already holds "a1" on disk, because b is not in place yet.
        EXPECT_FALSE(SaveTransaction::LastSucceeded());
        EXPECT_EQ(told.size(), 1u) << "the player is told";
        EXPECT_EQ(folder.Read("root/a"), "a1");
        EXPECT_TRUE(std::filesystem::exists(journal));
        EXPECT_TRUE(SaveTransaction::HasUnfinishedSave(W(folder.File("root"))));
        EXPECT_EQ(ReadThrough(folder.File("root/b")), "b1") << "readers see the file waiting for its rename";

        // Save 2 in the same run.
        {
            SaveTransaction save(W(folder.File("root")));
            WriteWhole(folder.File("root/a"), "a2");
            WriteWhole(folder.File("root/c"), "c2");
            if (c.secondWritesB)
                WriteWhole(folder.File("root/b"), "b2");
        }
        const std::string b = c.secondWritesB ? "b2" : "b1";
        // With the folder still in the way, the second save stores its own a and c but cannot
        // finish b, so it counts as failed too and the journal must survive it.
        EXPECT_EQ(SaveTransaction::LastSucceeded(), !c.refusedAgain);
        EXPECT_EQ(folder.Read("root/a"), "a2");
        EXPECT_EQ(folder.Read("root/c"), "c2");
        EXPECT_EQ(ReadThrough(folder.File("root/b")), b);
        EXPECT_EQ(std::filesystem::exists(journal), c.refusedAgain);

        // The next start, with the place of b free again.
        if (c.refusedAgain)
            std::filesystem::remove_all(folder.File("root/b"));
        RecoverInterruptedSave(W(folder.File("root")));
        // If the journal could not be finished, its temporaries are still needed, so clearing them
        // has to wait.
        if (!SaveTransaction::HasUnfinishedSave(W(folder.File("root"))))
            RemoveStaleTemporaryFiles(folder.File("root"));
        EXPECT_EQ(folder.Read("root/a"), "a2");
        EXPECT_EQ(folder.Read("root/b"), b) << "save 1's b is in place or superseded by save 2's, never lost";
        EXPECT_EQ(folder.Read("root/c"), "c2");
        EXPECT_FALSE(std::filesystem::exists(journal));
        // The three are a, b and c. When the second save writes b itself, the first save's
        // temporary for b must be gone as well.
        EXPECT_EQ(FilesIn(folder.File("root")), 3u) << "no temporary file is left";
    }
}

// Once the journal is in place the removal counts as done for readers, even while the old files
// are still on disk. Finishing it later must take away just the old content and keep what the same
// save wrote into that folder.
TEST(SaveTransaction, ARemovalRefusedAfterTheCommitPointFailsTheSaveAndIsFinishedLater)
{
    for (bool savedAgain : {true, false}) {
        SCOPED_TRACE(savedAgain ? "the next save finishes it" : "the next start finishes it");
        filestest::LogCapture log;
        testsupport::TempFolder folder;
        folder.Write("root/run/old", "o0");
        folder.Write("root/run/deep/older", "o0");
        folder.Write("root/list", "l0");
        const std::string journal = folder.File(std::string("root/") + SaveTransaction::JournalName);
        std::vector<std::vector<SaveFailure>> told;
        SaveTransaction::SetFailureListener([&](const std::vector<SaveFailure>& failures) { told.push_back(failures); });
        const std::shared_ptr<void> unlisten(nullptr, [](void*) { SaveTransaction::SetFailureListener(nullptr); });
        // A run started anew: its folder goes, a first file of the new run
        // and the list are written.
        SaveTransaction::InjectFault(SaveTransaction::Fault::RefuseRemove, 1);
        {
            SaveTransaction save(W(folder.File("root")));
            // Asked for before the write below, so the new file belongs to the folder's new
            // content and is not removed with the old.
            ASSERT_TRUE(SaveTransaction::RemoveInSave(folder.File("root/run")));
            WriteWhole(folder.File("root/run/new"), "n1");
            WriteWhole(folder.File("root/list"), "l1");
        }
        ASSERT_TRUE(SaveTransaction::FaultReached());
        EXPECT_FALSE(SaveTransaction::LastSucceeded()) << "a failed removal is not a success";
        EXPECT_EQ(told.size(), 1u) << "the player is told";
        EXPECT_TRUE(std::filesystem::exists(journal));
        EXPECT_EQ(folder.Read("root/list"), "l1");
        EXPECT_EQ(ReadThrough(folder.File("root/run/new")), "n1");
        for (const char* gone : {"root/run/old", "root/run/deep/older"}) {
            EXPECT_TRUE(std::filesystem::exists(folder.File(gone))) << "refused: still on disk";
            EXPECT_THROW(ReadThrough(folder.File(gone)), FileError) << gone << ": no reader sees the old run";
        }
        // The disk still holds "old" and "deep" here; the view leaves them out because the removal
        // is committed.
        const auto listed = SaveTransaction::FolderAfterSave(folder.File("root/run"));
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].first, "new");

        if (savedAgain) {
            {
                SaveTransaction save(W(folder.File("root")));
                WriteWhole(folder.File("root/run/other"), "x2");
            }
            EXPECT_TRUE(SaveTransaction::LastSucceeded());
        }
        // Runs in both passes. Without a second save, this is what finishes the removal.
        RecoverInterruptedSave(W(folder.File("root")));
        RemoveStaleTemporaryFiles(folder.File("root"));
        EXPECT_FALSE(std::filesystem::exists(journal));
        EXPECT_FALSE(std::filesystem::exists(folder.File("root/run/old")));
        EXPECT_FALSE(std::filesystem::exists(folder.File("root/run/deep")));
        EXPECT_EQ(folder.Read("root/run/new"), "n1") << "what the save wrote into the folder stays";
        EXPECT_EQ(folder.Read("root/list"), "l1");
        // "new" and "list", and also "other" if there was a second save.
        EXPECT_EQ(FilesIn(folder.File("root")), savedAgain ? 3u : 2u);
        if (savedAgain) {
            EXPECT_EQ(folder.Read("root/run/other"), "x2");
        }
    }
}

// Covers three ways an exception can meet a save: leaving its only scope, leaving an inner scope
// while the outer one goes on, and already being in flight when the save begins. The first two
// roll back, the third commits.
TEST(SaveTransaction, AnExceptionLeavingAnyScopeOfTheSaveRollsItBack)
{
    filestest::LogCapture log;
    testsupport::TempFolder folder;
    const std::wstring root = W(folder.File("root"));
    auto reset = [&] {
        folder.Write("root/one", "old one");
        folder.Write("root/two", "old two");
    };
    reset();
    // Thrown between two writes of the save.
    try {
        SaveTransaction save(root);
        WriteWhole(folder.File("root/one"), "new one");
        throw std::runtime_error("between two writes");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(SaveTransaction::LastSucceeded());
    EXPECT_FALSE(SaveTransaction::IsOpen());
    EXPECT_EQ(folder.Read("root/one"), "old one");
    EXPECT_EQ(FilesIn(folder.File("root")), 2u);

    // Thrown out of an inner scope and caught inside the outer one.
    {
        SaveTransaction save(root);
        WriteWhole(folder.File("root/one"), "new one");
        // The exception is caught before the outer scope ends, so the outer destructor runs
        // normally. The save must still remember that an inner scope was left by it.
        try {
            SaveTransaction inner(root);
            WriteWhole(folder.File("root/two"), "new two");
            throw 7;
        } catch (int) {
        }
        EXPECT_TRUE(SaveTransaction::HasFailed());
    }
    EXPECT_FALSE(SaveTransaction::LastSucceeded());
    EXPECT_EQ(folder.Read("root/one"), "old one");
    EXPECT_EQ(folder.Read("root/two"), "old two");

    // A save made while an exception unwinds (a destructor that saves) ends
    // normally and commits.
    struct SavesWhenDestroyed {
        const testsupport::TempFolder& folder;
        // Runs while the 7 below is unwinding. The save opens and closes within that, so no
        // exception leaves its own scope; merely asking whether one is in flight would wrongly
        // roll it back.
        ~SavesWhenDestroyed()
        {
            SaveTransaction save(W(folder.File("root")));
            WriteWhole(folder.File("root/two"), "saved while unwinding");
        }
    };
    try {
        SavesWhenDestroyed saver{folder};
        throw 7;
    } catch (int) {
    }
    EXPECT_TRUE(SaveTransaction::LastSucceeded());
    EXPECT_EQ(folder.Read("root/two"), "saved while unwinding");
}

// A folder at the journal's path would keep the journal from being put in place. It is renamed
// with ".damaged" added and its content kept, either by the recovery at the start or, without one,
// by the first save.
TEST(SaveTransaction, AFolderWhereTheJournalGoesIsMovedAsideAndSavesWork)
{
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "found at the start" : "made during the run");
        filestest::LogCapture log;
        testsupport::TempFolder folder;
        folder.Write("root/one", "old one");
        const std::string journal = folder.File(std::string("root/") + SaveTransaction::JournalName);
        folder.Write(std::string("root/") + SaveTransaction::JournalName + "/inside", "left by something");
        if (atStart) {
            EXPECT_EQ(RecoverInterruptedSave(W(folder.File("root"))), 0u);
        }
        // The second save shows that the path stays usable once the folder has been moved.
        for (const char* text : {"new one", "newer one"}) {
            {
                SaveTransaction save(W(folder.File("root")));
                WriteWhole(folder.File("root/one"), text);
            }
            EXPECT_TRUE(SaveTransaction::LastSucceeded());
            EXPECT_EQ(folder.Read("root/one"), text);
        }
        EXPECT_FALSE(std::filesystem::exists(journal));
        EXPECT_EQ(folder.Read(std::string("root/") + SaveTransaction::JournalName + ".damaged/inside"),
                  "left by something")
            << "kept, out of the way";
        EXPECT_TRUE(log.Contains(L"was not a file; it was moved aside as '"));
    }
}

// What waits for a save's end (memory kept until its files are stored) hears
// whether the outermost scope committed; a save that "died" tells no one.
TEST(SaveTransaction, WhoWaitsForTheEndHearsWhetherTheSaveCommitted)
{
    filestest::LogCapture log;
    testsupport::TempFolder folder;
    std::filesystem::create_directories(folder.File("root"));
    EXPECT_FALSE(SaveTransaction::WhenEnded([](bool) {})) << "no save is open";
    struct Case {
        const char* what;
        SaveTransaction::Fault fault;
        int step;
        std::vector<bool> heard;
    };
    // This save has no removal, so its steps are two writes, the journal, two renames and the
    // journal's removal. Step 1 is thus before the commit point and step 4, the first rename,
    // after it. Each list holds one answer for the outer and one for the inner registration; after
    // a kill neither is called.
    const Case cases[] = {
        {"committed", SaveTransaction::Fault::None, 0, {true, true}},
        {"a write failed: rolled back", SaveTransaction::Fault::FailWrite, 2, {false, false}},
        {"killed before the commit point", SaveTransaction::Fault::EndAt, 1, {}},
        {"killed after the commit point", SaveTransaction::Fault::EndAt, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<bool> heard;
        SaveTransaction::InjectFault(c.fault, c.step);
        {
            SaveTransaction save(W(folder.File("root")));
            WriteWhole(folder.File("root/one"), "1");
            EXPECT_TRUE(SaveTransaction::WhenEnded([&](bool committed) { heard.push_back(committed); }));
            {
                // A nested scope joins: nothing is heard at its end.
                SaveTransaction inner(W(folder.File("root")));
                EXPECT_TRUE(SaveTransaction::WhenEnded([&](bool committed) { heard.push_back(committed); }));
                // Caught within the inner scope, so that scope ends normally and the two false
                // answers come from the failed write, not from an exception leaving the scope.
                try {
                    WriteWhole(folder.File("root/two"), "2");
                } catch (const FileError&) {
                }
            }
            EXPECT_TRUE(heard.empty());
        }
        EXPECT_EQ(heard, c.heard);
        // Cleared before the recovery, which has to finish the save killed at step 4 so that the
        // next case starts without a leftover journal.
        SaveTransaction::InjectFault(SaveTransaction::Fault::None, 0);
        RecoverInterruptedSave(W(folder.File("root")));
    }
}

// Work waiting for the next save joins each outermost save as it opens, once,
// before the save's own writes; nested scopes do not run it again, and an
// owner that leaves takes its joiner with it.
TEST(SaveTransaction, AJoinerAddsItsWorkToEveryOutermostSaveOnce)
{
    filestest::LogCapture log;
    testsupport::TempFolder folder;
    std::filesystem::create_directories(folder.File("root"));
    // Only its address matters: it is the key under which the joiner is set and later taken off.
    int owner = 0;
    int joined = 0;
    SaveTransaction::SetJoiner(&owner, [&] {
        ++joined;
        EXPECT_TRUE(SaveTransaction::IsOpen());
        // The running number in the text shows which save a stored file came from: "w1" from the
        // first, "w2" from the second.
        WriteWhole(folder.File("root/waiting"), "w" + std::to_string(joined));
    });
    {
        SaveTransaction save(W(folder.File("root")));
        // Nothing has been written by the block yet, so the joiner ran inside the constructor.
        EXPECT_EQ(joined, 1);
        WriteWhole(folder.File("root/own"), "o");
        SaveTransaction inner(W(folder.File("root")));
        EXPECT_EQ(joined, 1) << "a nested scope joins the open save";
        EXPECT_FALSE(std::filesystem::exists(folder.File("root/waiting"))) << "written at the commit";
    }
    EXPECT_EQ(ReadThrough(folder.File("root/waiting")), "w1");
    EXPECT_EQ(ReadThrough(folder.File("root/own")), "o");

    // The joined work fails with the save it joined.
    SaveTransaction::InjectFault(SaveTransaction::Fault::FailWrite, 1);
    {
        SaveTransaction save(W(folder.File("root")));
        WriteWhole(folder.File("root/own"), "p");
    }
    EXPECT_TRUE(SaveTransaction::FaultReached());
    SaveTransaction::InjectFault(SaveTransaction::Fault::None, 0);
    EXPECT_EQ(joined, 2);
    EXPECT_EQ(ReadThrough(folder.File("root/waiting")), "w1");
    EXPECT_EQ(ReadThrough(folder.File("root/own")), "o");

    // An empty function under the same owner takes the joiner off. The lambda refers to locals of
    // this test, so it must not stay set after the test returns.
    SaveTransaction::SetJoiner(&owner, {});
    {
        SaveTransaction save(W(folder.File("root")));
        WriteWhole(folder.File("root/own"), "q");
    }
    EXPECT_EQ(joined, 2);
    EXPECT_EQ(ReadThrough(folder.File("root/own")), "q");
}
