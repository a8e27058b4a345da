// The saved state of the full-screen video (".fvs").
#include "engine/core/Errors.h"
#include "engine/files/FileBinary.h"
#include "engine/core/Helpers.h"
#include "game/shell/VideoManager.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace {

// The bytes the state writes to a file.
std::string Written(TheGame::VideoManagerState& state)
{
    testsupport::TempFolder folder;
    {
        // The inner block ends the file object's life before the folder reads the file back, so
        // bytes still held by the writer cannot be missing from the result.
        VelkorEngine::FileBinary file(VelkorEngine::Utf8ToWide(folder.File("state.fvs")), true, 0, false);
        state.Write(file);
    }
    return folder.Read("state.fvs");
}

// The size is passed beside the pointer because a saved state contains zero bytes, which would end
// a plain C string early.
std::unique_ptr<VelkorEngine::FileBinary> MemoryFile(const std::string& bytes)
{
    return VelkorEngine::FileBinary::FromMemory(L"state.fvs", bytes.data(), bytes.size());
}

// The four bytes of stoppedUpdates all differ, so a swapped byte order shows. The fractions used
// are exact in binary, which lets the tests compare them with plain equality. secondFlag is left
// at its default.
void Fill(TheGame::VideoManagerState& state)
{
    state.fadeIn = true;
    state.stoppedUpdates = 0x01020304;
    state.stateText = "playing";
    state.fileName = "video\\intro.ogv";
    state.soundName = "sounds/intro";
    state.height = 300.0f;
    state.position = 12.5f;
    state.playerState->loop = true;
    state.playerState->speed = 1.0f;
    state.playerState->diffuseTime = 2.5;
    state.playerState->hasDiffuse = true;
    state.playerState->playState = 3;
}

// The part before the player's record is compared byte by byte: 2 flags, 4 counter bytes, strings
// of 9, 17 and 14 bytes and two 4-byte floats, 54 in all. The record itself is checked by its size
// and by reading it back.
TEST(VideoManagerState, WritesTheDocumentedBytesAndReadsThemBack)
{
    TheGame::VideoManagerState written;
    Fill(written);
    const std::string bytes = Written(written);

    std::string expected;
    expected += '\x01'; // fade-in flag
    expected += '\x00'; // second flag
    expected += std::string("\x04\x03\x02\x01", 4);
    // The length byte counts the closing zero: "playing" has 7 characters, so 8 is stored and the
    // field takes 9 bytes. The explicit size keeps that zero in the std::string.
    expected += std::string("\x08playing\0", 9);
    expected += std::string("\x10video\\intro.ogv\0", 17);
    expected += std::string("\x0dsounds/intro\0", 14);
    float height = 300.0f;
    float position = 12.5f;
    expected += std::string(reinterpret_cast<const char*>(&height), 4);
    expected += std::string(reinterpret_cast<const char*>(&position), 4);
    // This must be an assertion, since a shorter result would make the comparison of the leading
    // bytes meaningless.
    ASSERT_EQ(bytes.size(), expected.size() + GameTools::VideoPlayerState::RecordSize);
    EXPECT_EQ(bytes.substr(0, expected.size()), expected);

    TheGame::VideoManagerState read;
    auto again = MemoryFile(bytes);
    read.Read(*again);
    EXPECT_TRUE(read.fadeIn);
    EXPECT_FALSE(read.secondFlag);
    EXPECT_EQ(read.stoppedUpdates, 0x01020304u);
    EXPECT_EQ(read.stateText, "playing");
    EXPECT_EQ(read.fileName, "video\\intro.ogv");
    EXPECT_EQ(read.soundName, "sounds/intro");
    EXPECT_EQ(read.height, 300.0f);
    EXPECT_EQ(read.position, 12.5f);
    EXPECT_TRUE(read.playerState->loop);
    EXPECT_EQ(read.playerState->diffuseTime, 2.5);
    EXPECT_EQ(read.playerState->playState, 3);
}

// With its closing zero the name takes 255 bytes, the largest count that one length byte can hold.
TEST(VideoManagerState, KeepsA254CharacterNameWhole)
{
    TheGame::VideoManagerState state;
    Fill(state);
    state.fileName = std::string(254, 'v');
    const std::string bytes = Written(state);
    // The name's length byte follows 2 flags, 4 counter bytes and the 9 bytes of "playing", so it
    // is at index 15. The cast is needed where char is signed and 255 would read as -1.
    EXPECT_EQ(uint8_t(bytes[6 + 9]), 255u) << "the counted string's length byte";
    TheGame::VideoManagerState read;
    auto again = MemoryFile(bytes);
    read.Read(*again);
    EXPECT_EQ(read.fileName, state.fileName);
}

// The cuts leave an empty file, one flag, three of the four counter bytes, part of the state text
// (10), part of the sound name (40) and a player's record short of one byte.
TEST(VideoManagerState, ADamagedFileIsAnErrorAndChangesNothing)
{
    TheGame::VideoManagerState written;
    Fill(written);
    const std::string bytes = Written(written);
    // Cut at every field boundary and inside the player's record.
    for (std::size_t length : {std::size_t(0), std::size_t(1), std::size_t(5), std::size_t(10), std::size_t(40),
                               bytes.size() - 1}) {
        // A new object for each cut, marked with a text that the file does not hold, shows whether
        // a failed read stored something before it threw.
        TheGame::VideoManagerState read;
        read.stateText = "before";
        auto cut = MemoryFile(bytes.substr(0, length));
        EXPECT_THROW(read.Read(*cut), VelkorEngine::FileError) << length;
        EXPECT_EQ(read.stateText, "before") << length;
        EXPECT_EQ(read.height, TheGame::VideoManager::DefaultHeight) << length;
    }
    // A height or position that is not a finite number is damage too.
    for (const float bad : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
        for (float TheGame::VideoManagerState::*field :
             {&TheGame::VideoManagerState::height, &TheGame::VideoManagerState::position}) {
            TheGame::VideoManagerState damaged;
            Fill(damaged);
            // The pointer to member puts each bad value into each field, four cases in all. When
            // position is the bad one, the file still holds the good height 300, so the default
            // height afterwards proves that values read before the error are dropped.
            damaged.*field = bad;
            const std::string badBytes = Written(damaged);
            TheGame::VideoManagerState read;
            auto file = MemoryFile(badBytes);
            EXPECT_THROW(read.Read(*file), VelkorEngine::FileError) << bad;
            EXPECT_EQ(read.height, TheGame::VideoManager::DefaultHeight);
        }
}

} // namespace
