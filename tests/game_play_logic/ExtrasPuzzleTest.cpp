#include "game/play/logic/DeveloperItemFile.h"
#include "game/play/logic/ExtrasPuzzleCollection.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

// The frame's look: one status call on the path made once. A file that
// appears in any way is taken by the next look, with no wait.
TEST(ExtrasPuzzle, DeveloperFileIsTakenInTheNextFrameHoweverItAppears)
{
    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path() / ("logic_devlook_" + std::to_string(::getpid()));
    fs::remove_all(base);
    const fs::path data = base / "data";
    fs::create_directories(data);
    const std::string path = TheGame::DeveloperItemFilePath(data.string());
    EXPECT_TRUE(TheGame::TakeDeveloperItemFileAt(path).empty());

    // Made by a hard link to a file written elsewhere.
    std::ofstream(base / "items.txt") << "key\n";
    fs::create_hard_link(base / "items.txt", path);
    EXPECT_EQ(TheGame::TakeDeveloperItemFileAt(path), (std::vector<std::string>{"key"}));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::exists(base / "items.txt")); // the other name stays

    // Moved in from a temporary name.
    std::ofstream(data / "saving.tmp") << "coin\n";
    fs::rename(data / "saving.tmp", path);
    EXPECT_EQ(TheGame::TakeDeveloperItemFileAt(path), (std::vector<std::string>{"coin"}));

    // The data folder moved away and another put in its place, holding the
    // file: the look follows the path, not the old folder.
    fs::rename(data, base / "data.old");
    fs::create_directories(data);
    std::ofstream(path) << "rope\nlamp\n";
    EXPECT_EQ(TheGame::TakeDeveloperItemFileAt(path), (std::vector<std::string>{"rope", "lamp"}));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(TheGame::TakeDeveloperItemFileAt(path).empty());
    fs::remove_all(base);
}

} // namespace
