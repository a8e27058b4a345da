#include "game/play/logic/DeveloperItemFile.h"
#include "game/play/logic/ExtrasPuzzleCollection.h"
#include "platform/os/FileArrival.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

namespace {

using TheGame::ExtrasPuzzleCollection;

TEST(ExtrasPuzzle, ScriptNumbersOneToFortyFiveOnly)
{
    testsupport::LogCapture log;
    ExtrasPuzzleCollection collection;
    EXPECT_TRUE(collection.AddByNumber("1"));
    EXPECT_TRUE(collection.AddByNumber("45"));
    EXPECT_TRUE(collection.Has(0));
    EXPECT_TRUE(collection.Has(44));
    for (const char* bad : {"0", "46", "-1", "", "3x", "99999999999", " 5"})
        EXPECT_FALSE(collection.AddByNumber(bad)) << bad;
    EXPECT_EQ(collection.Count(), 2u);
    EXPECT_EQ(log.Errors().size(), 7u);
}

TEST(ExtrasPuzzle, ProfileFlagsRoundTripAndWrongLengthsAreIgnored)
{
    ExtrasPuzzleCollection collection;
    collection.Add(3);
    collection.Add(44);
    const auto flags = collection.Save();
    ASSERT_EQ(flags.size(), 45u);
    ExtrasPuzzleCollection back;
    back.Load(flags);
    EXPECT_TRUE(back.Has(3));
    EXPECT_TRUE(back.Has(44));
    EXPECT_EQ(back.Count(), 2u);

    for (std::size_t size : {0u, 44u, 46u}) {
        ExtrasPuzzleCollection other;
        other.Add(1);
        other.Load(std::vector<uint8_t>(size, 1));
        EXPECT_EQ(other.Count(), 0u) << size;
    }
    ExtrasPuzzleCollection all;
    all.AddAll();
    EXPECT_EQ(all.Save(), std::vector<uint8_t>(45, 1));
}

TEST(ExtrasPuzzle, DeveloperFileIsTakenOnceFromDisk)
{
    EXPECT_EQ(TheGame::ParseDeveloperItemNames("key\r\n\r\nrope\nlamp"),
              (std::vector<std::string>{"key", "rope", "lamp"}));

    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("logic_devfile_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "g_add_inventory_item.txt";
    std::ofstream(file) << "key\n\nrope\nlamp\n";
    EXPECT_EQ(TheGame::TakeDeveloperItemFile(folder.string()), (std::vector<std::string>{"key", "rope", "lamp"}));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(TheGame::TakeDeveloperItemFile(folder.string()).empty());
    // A folder of that name is no developer file and stays.
    fs::create_directory(file);
    EXPECT_TRUE(TheGame::TakeDeveloperItemFile(folder.string()).empty());
    EXPECT_TRUE(fs::is_directory(file));
    fs::remove_all(folder);
}

// Calls Take until it gives names or a few seconds have passed: the watch's
// thread sees a written file a moment after it is closed.
std::vector<std::string> TakeWithin(TheGame::DeveloperItemFileWatch& watch)
{
    for (int i = 0; i < 500; ++i) {
        std::vector<std::string> names = watch.Take();
        if (!names.empty())
            return names;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

TEST(ExtrasPuzzle, WatchedDeveloperFileIsTakenWhenWrittenOrMovedIn)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("logic_devwatch_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "g_add_inventory_item.txt";
    // There before the watch: taken by the first look.
    std::ofstream(file) << "key\n";
    TheGame::DeveloperItemFileWatch watch(folder.string());
    EXPECT_EQ(watch.Take(), (std::vector<std::string>{"key"}));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(watch.Take().empty());
    // Written later, and moved in from a temporary name, as editors save.
    std::ofstream(file) << "rope\nlamp\n";
    EXPECT_EQ(TakeWithin(watch), (std::vector<std::string>{"rope", "lamp"}));
    EXPECT_FALSE(fs::exists(file));
    std::ofstream(folder / "saving.tmp") << "coin\n";
    fs::rename(folder / "saving.tmp", file);
    EXPECT_EQ(TakeWithin(watch), (std::vector<std::string>{"coin"}));
    EXPECT_FALSE(fs::exists(file));
    fs::remove_all(folder);
}

TEST(ExtrasPuzzle, FolderWatchReportsOnlyItsFileOnce)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("logic_arrival_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    platform::os::FileArrivalWatch watch(folder.string(), "g_add_inventory_item.txt");
    ASSERT_TRUE(watch.Active());
    std::ofstream(folder / "notes.txt") << "rope\n";
    std::ofstream(folder / "g_add_inventory_item.txt") << "key\n";
    bool arrived = false;
    for (int i = 0; i < 500 && !arrived; ++i) {
        arrived = watch.TakeArrival();
        if (!arrived)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(arrived);
    EXPECT_FALSE(watch.TakeArrival());
    // Other files, and the file only read, raise nothing.
    std::ofstream(folder / "notes.txt") << "lamp\n";
    std::ifstream(folder / "g_add_inventory_item.txt").get();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(watch.TakeArrival());
    EXPECT_TRUE(watch.Active());
    fs::remove_all(folder);
    // The folder is gone: the watch ends, and its owner looks on disk.
    for (int i = 0; i < 500 && watch.Active(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(watch.Active());
}

TEST(ExtrasPuzzle, WithoutAWatchEveryLookIsOnDisk)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("logic_devnowatch_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    // No folder to watch yet: nothing to take, and a file that comes with the
    // folder later is still found.
    TheGame::DeveloperItemFileWatch watch(folder.string());
    EXPECT_TRUE(watch.Take().empty());
    fs::create_directories(folder);
    std::ofstream(folder / "g_add_inventory_item.txt") << "key\n";
    EXPECT_EQ(watch.Take(), (std::vector<std::string>{"key"}));
    fs::remove_all(folder);
}

} // namespace
