#include "game/minigames/common/MiniGameBase.h"
#include "game/minigames/common/MiniGameState.h"
#include "game/minigames/common/StateIO.h"

#include "engine/core/Helpers.h"
#include "engine/files/FileManager.h"
#include "support/LogCapture.h"
#include "support/PublishedValue.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace TheGame::MiniGameCommon;

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(uint8_t(v));
    return out;
}

TEST(MiniGameStateBytes, EncodingTable)
{
    struct Case {
        const char* what;
        void (*write)(StateWriter&);
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"int 0x01020304", [](StateWriter& w) { w.WriteInt32(0x01020304); }, Bytes({4, 3, 2, 1})},
        {"int -2", [](StateWriter& w) { w.WriteInt32(-2); }, Bytes({0xFE, 0xFF, 0xFF, 0xFF})},
        {"float 1.0", [](StateWriter& w) { w.WriteFloat(1.0f); }, Bytes({0, 0, 0x80, 0x3F})},
        {"float -2.5", [](StateWriter& w) { w.WriteFloat(-2.5f); }, Bytes({0, 0, 0x20, 0xC0})},
        {"byte and bool", [](StateWriter& w) { w.WriteByte(0xAB), w.WriteBool(true), w.WriteBool(false); },
         Bytes({0xAB, 1, 0})},
        {"int pair x then y", [](StateWriter& w) { w.WriteIntPair({1, 0x100}); }, Bytes({1, 0, 0, 0, 0, 1, 0, 0})},
        {"float pair x then y", [](StateWriter& w) { w.WriteFloatPair({1.0f, 0.0f}); },
         Bytes({0, 0, 0x80, 0x3F, 0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = {0x55}; // writes append after what is there
        StateWriter writer(bytes);
        c.write(writer);
        std::vector<uint8_t> expected = {0x55};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(bytes, expected) << c.what;
    }
}

TEST(MiniGameStateBytes, ReaderReadsBackInOrderAndStopsAtTheEnd)
{
    std::vector<uint8_t> bytes;
    StateWriter writer(bytes);
    writer.WriteByte(7);
    writer.WriteInt32(-123456);
    writer.WriteFloat(0.25f);
    writer.WriteIntPair({-1, 2});
    writer.WriteFloatPair({3.5f, -4.0f});
    writer.WriteInt32(2); // a list of two bytes
    writer.WriteByte(9);
    writer.WriteByte(8);

    StateReader reader(bytes);
    EXPECT_EQ(reader.ReadByte(), 7);
    EXPECT_EQ(reader.ReadInt32(), -123456);
    EXPECT_EQ(reader.ReadFloat(), 0.25f);
    EXPECT_EQ(reader.ReadIntPair(), (IntPair{-1, 2}));
    EXPECT_EQ(reader.ReadFloatPair(), (FloatPair{3.5f, -4.0f}));
    EXPECT_EQ(reader.ReadCount(1), 2u);
    EXPECT_EQ(reader.ReadByte(), 9);
    EXPECT_EQ(reader.ReadByte(), 8);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_THROW(reader.ReadByte(), StateReadError);

    // Reads that need more than what is left fail without moving.
    const std::vector<uint8_t> three = {1, 2, 3};
    StateReader shortReader(three);
    EXPECT_THROW(shortReader.ReadInt32(), StateReadError);
    EXPECT_THROW(shortReader.ReadFloat(), StateReadError);
    EXPECT_THROW(shortReader.ReadIntPair(), StateReadError);
    EXPECT_EQ(shortReader.position, 0u);
    EXPECT_EQ(shortReader.ReadByte(), 1);

    // A list count larger than the remaining bytes can hold is refused.
    const std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4};
    StateReader countReader(huge);
    EXPECT_THROW(countReader.ReadCount(4), StateReadError);
    EXPECT_EQ(countReader.position, 0u);
    EXPECT_THROW(StateReader(huge, 4).ReadCount(1), StateReadError);
}

struct StateFiles : ::testing::Test {
    std::wstring Folder(const std::string& name) const { return VelkorEngine::Utf8ToWide(folder.File(name)); }

    testsupport::LogCapture log;
    testsupport::TempFolder folder;
    testsupport::PublishedValue<VelkorEngine::FileManager> files{VelkorEngine::Utf8ToWide(folder.Path()), false};
};

TEST_F(StateFiles, EmptyStateIsFourZeroBytesBesideTheBaseFile)
{
    MiniGameState state;
    state.completed = true;
    state.elapsed = 2.0f;
    state.Save(Folder("saves/lock"));
    EXPECT_EQ(folder.Read("saves/lock/minigame.mgs"), std::string(4, '\0'));
    EXPECT_EQ(folder.Read("saves/lock/base_info.mgs"), std::string("\1\0\0\0\0\0\x40", 7));
}

TEST_F(StateFiles, RoundTripAndReplacement)
{
    MiniGameState state;
    state.bytes = {1, 2, 3, 4, 5};
    state.Save(Folder("g"));
    EXPECT_EQ(folder.Read("g/minigame.mgs"), std::string("\5\0\0\0\1\2\3\4\5", 9));
    state.bytes = {9};
    state.Save(Folder("g"));
    EXPECT_EQ(folder.Read("g/minigame.mgs"), std::string("\1\0\0\0\x09", 5));

    MiniGameState loaded;
    loaded.bytes = {7, 7, 7};
    loaded.Load(Folder("g"));
    EXPECT_EQ(loaded.bytes, std::vector<uint8_t>{9});
}

TEST_F(StateFiles, MissingShortOrHugeFileLoadsAsNoState)
{
    struct Case {
        const char* what;
        std::string file; // empty: no file
    };
    const Case cases[] = {
        {"missing", ""},
        {"shorter than its count", std::string("\4\0\0\0\1\2", 6)},
        {"count without bytes", std::string("\xFF\xFF\xFF\xFF", 4)},
        {"truncated count", std::string("\1\0", 2)},
    };
    for (const Case& c : cases) {
        testsupport::TempFolder local;
        if (!c.file.empty())
            local.Write("g/minigame.mgs", c.file);
        log.Clear();
        MiniGameState state;
        state.bytes = {1, 2, 3};
        state.Load(VelkorEngine::Utf8ToWide(local.File("g")));
        EXPECT_TRUE(state.bytes.empty()) << c.what;
        // The failure is logged as a normal message, never raised (the base
        // state's missing "base_info.mgs" is a normal message too).
        const auto normal = log.Texts(0);
        const auto own = std::count_if(normal.begin(), normal.end(), [](const std::wstring& text) {
            return text.find(L"minigame.mgs") != std::wstring::npos;
        });
        EXPECT_EQ(own, 1) << c.what;
        EXPECT_TRUE(log.Errors().empty()) << c.what;
    }
}

// A game of the common base with a little state: a counter and a list.
struct Counter : MiniGameBase {
    explicit Counter(const QuestEngine::MiniGameCreationContext& context) : MiniGameBase(context) {}
    void WriteState(StateWriter& writer) const override
    {
        writer.WriteInt32(count);
        writer.WriteInt32(int32_t(marks.size()));
        for (int32_t mark : marks)
            writer.WriteInt32(mark);
    }
    void ReadState(StateReader& reader) override
    {
        count = reader.ReadInt32();
        marks.resize(reader.ReadCount(4));
        for (int32_t& mark : marks)
            mark = reader.ReadInt32();
    }
    int32_t count = 5;
    std::vector<int32_t> marks = {1};
};

TEST_F(StateFiles, GameStateReplacesBytesAndKeepsTheFlagsButNotTheTime)
{
    QuestEngine::MiniGameCreationContext context;
    Counter game(context);
    std::unique_ptr<QuestEngine::MiniGameStateBase> state(game.CreateState());
    auto& own = dynamic_cast<MiniGameState&>(*state);
    EXPECT_TRUE(own.bytes.empty());
    EXPECT_FALSE(own.completed);
    EXPECT_EQ(own.elapsed, 0.0f);

    game.SaveToState(*state);
    EXPECT_FALSE(own.completed);
    EXPECT_TRUE(own.active);
    game.count = 8;
    game.marks = {3, 4};
    game.elapsed = 12.0f;
    game.Complete(true);
    game.SaveToState(*state);
    game.SaveToState(*state); // saving twice replaces
    EXPECT_EQ(own.bytes.size(), 16u);
    // The flags are kept, the time is not.
    EXPECT_TRUE(own.completed);
    EXPECT_TRUE(own.completedBySkip);
    EXPECT_FALSE(own.active);
    EXPECT_EQ(own.elapsed, 0.0f);

    // Through the files and back.
    state->Save(Folder("counter"));
    MiniGameState fromDisk;
    fromDisk.Load(Folder("counter"));
    EXPECT_EQ(fromDisk.bytes, own.bytes);
    EXPECT_TRUE(fromDisk.completed);
    EXPECT_TRUE(fromDisk.completedBySkip);

    for (const MiniGameState* kept : {&own, &fromDisk}) {
        Counter reopened(context);
        reopened.LoadFromState(*kept);
        EXPECT_EQ(reopened.count, 8);
        EXPECT_EQ(reopened.marks, (std::vector<int32_t>{3, 4}));
        EXPECT_EQ(reopened.elapsed, 0.0f); // every opening starts its time at 0
        // Completed as it was, by the skip, offering neither its
        // description nor the skip.
        EXPECT_TRUE(reopened.IsCompleted());
        EXPECT_TRUE(reopened.WasCompletedBySkip());
        EXPECT_FALSE(reopened.active);
        EXPECT_FALSE(reopened.IsInteractive());
    }

    // A state that was not completed leaves the flags as the game has them.
    MiniGameState unsolved;
    unsolved.bytes = own.bytes;
    Counter open(context);
    open.LoadFromState(unsolved);
    EXPECT_EQ(open.count, 8);
    EXPECT_FALSE(open.IsCompleted());
    EXPECT_TRUE(open.active);
}

TEST_F(StateFiles, ShortOrDamagedBytesStartTheGameAfresh)
{
    QuestEngine::MiniGameCreationContext context;
    const std::vector<std::vector<uint8_t>> damaged = {
        Bytes({8, 0, 0}),                            // ends inside the first value
        Bytes({8, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}), // ends inside the list
        Bytes({8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}), // a list count beyond the bytes
    };
    for (const auto& bytes : damaged) {
        log.Clear();
        MiniGameState state;
        state.bytes = bytes;
        Counter game(context);
        game.LoadFromState(state);
        EXPECT_EQ(game.count, 5);
        EXPECT_EQ(game.marks, std::vector<int32_t>{1});
        EXPECT_EQ(log.Texts(0).size(), 1u);
    }
    // Empty bytes are no saved state and touch nothing.
    MiniGameState empty;
    Counter game(context);
    game.count = 6;
    game.LoadFromState(empty);
    EXPECT_EQ(game.count, 6);
}

} // namespace
