// One save is one transaction: files wait for the commit, a failure rolls the
// whole save back, a kill after the commit point is finished at the next
// start, and the journal is read like any outside file.
#include "engine/files/FileBinary.h"
#include "engine/files/SaveTransaction.h"
#include "support/TempFolder.h"
#include "FilesTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using namespace VelkorEngine;
using filestest::W;

namespace {

void WriteWhole(const std::string& osPath, const std::string& bytes)
{
    FileBinary file(W(osPath), osPath, true, 0, false);
    file.Write(bytes.data(), 1, uint32_t(bytes.size()));
    file.Commit();
}

std::string ReadThrough(const std::string& osPath)
{
    FileBinary file(W(osPath), osPath, false, 0x10000, false);
    std::string bytes(file.GetSize(), '\0');
    file.Read(1, bytes.data(), uint32_t(bytes.size()));
    return bytes;
}

std::size_t FilesIn(const std::string& folder)
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        count += entry.is_regular_file() ? 1 : 0;
    return count;
}

} // namespace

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
        EXPECT_TRUE(SaveTransaction::RemoveInSave(folder.File("root/a/gone")));
        EXPECT_EQ(folder.Read("root/a/one"), "old one");
        EXPECT_FALSE(std::filesystem::exists(folder.File("root/a/two")));
        EXPECT_EQ(folder.Read("outside"), "new outside");
        EXPECT_EQ(ReadThrough(folder.File("root/a/one")), "new one");
        EXPECT_EQ(ReadThrough(folder.File("root/a/two")), "new two");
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
    EXPECT_EQ(FilesIn(folder.File("root")), 2u) << "no temporary file or journal is left";
}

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
            file.Discard();
        }
        EXPECT_TRUE(SaveTransaction::HasFailed());
    }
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
        folder.Write("root/p/one", "old one");
        folder.Write("root/p/two", "old two");
        folder.Write("root/p/old/x", "old folder");
        SaveTransaction::InjectFault(SaveTransaction::Fault::EndAt, step);
        {
            SaveTransaction save(W(folder.File("root")));
            WriteWhole(folder.File("root/p/one"), "new one");
            SaveTransaction::RemoveInSave(folder.File("root/p/old"));
            WriteWhole(folder.File("root/p/two"), "new two");
        }
        const bool reached = SaveTransaction::FaultReached();
        // The next start.
        RecoverInterruptedSave(W(folder.File("root")));
        RemoveStaleTemporaryFiles(folder.File("root"));
        const bool isNew = folder.Read("root/p/one") == "new one";
        EXPECT_EQ(folder.Read("root/p/two"), isNew ? "new two" : "old two");
        EXPECT_EQ(std::filesystem::exists(folder.File("root/p/old/x")), !isNew);
        EXPECT_EQ(isNew, step > 3) << "the journal's rename is the commit point";
        EXPECT_FALSE(std::filesystem::exists(journal));
        if (!reached)
            break;
    }
}

TEST(SaveTransaction, JournalsRoundTripAndDamagedOnesAreRefused)
{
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
        uint32_t h = 0x811C9DC5u;
        for (unsigned char c : bytes)
            h = (h ^ c) * 0x01000193u;
        return bytes + filestest::U32(h);
    };
    auto journal = [&](std::vector<SaveJournalEntry> list) { return EncodeSaveJournal(list); };
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string flipped = good;
    flipped[10] ^= 1;
    std::string badCount = good;
    filestest::PutU32At(badCount, 4, 0x7FFFFFFF);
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

TEST(SaveTransaction, ADamagedJournalIsIgnoredAndThePreviousSaveStays)
{
    filestest::LogCapture log;
    testsupport::TempFolder folder;
    folder.Write("root/one", "old one");
    folder.Write("root/one.tmp-a1B2c3", "new one");
    std::string bytes = EncodeSaveJournal({{SaveJournalEntry::Replace, "one", "one.tmp-a1B2c3"}});
    bytes[bytes.size() - 1] ^= 0x40;
    folder.Write(std::string("root/") + SaveTransaction::JournalName, bytes);
    EXPECT_EQ(RecoverInterruptedSave(W(folder.File("root"))), 0u);
    EXPECT_TRUE(log.Contains(L"is damaged (checksum mismatch)"));
    RemoveStaleTemporaryFiles(folder.File("root"));
    EXPECT_EQ(folder.Read("root/one"), "old one");
    EXPECT_EQ(FilesIn(folder.File("root")), 1u);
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
                try {
                    WriteWhole(folder.File("root/two"), "2");
                } catch (const FileError&) {
                }
            }
            EXPECT_TRUE(heard.empty());
        }
        EXPECT_EQ(heard, c.heard);
        SaveTransaction::InjectFault(SaveTransaction::Fault::None, 0);
        RecoverInterruptedSave(W(folder.File("root")));
    }
}
