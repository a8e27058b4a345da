// The "SCSTF" scene state file and the "SVMSF" variables file.
#include "StateTestSupport.h"
#include "scene_tools_player/SceneTestSupport.h"

#include "engine/files/FileFormatHeader.h"

#include <gtest/gtest.h>

using namespace scenetest;
using namespace statetest;

namespace {

std::wstring Wide(const std::string& text) { return VelkorEngine::Utf8ToWide(text); }

struct StateFiles : ::testing::Test {
    std::string File(const std::string& name) const { return s.folder.Path() + "/" + name; }

    // A saved state of `player` in `name`; its bytes.
    std::string Save(ScenePlayer& player, const std::string& name)
    {
        std::unique_ptr<SceneState> state(player.CreateState());
        player.SaveState(*state);
        EXPECT_TRUE(state->SaveToFile(Wide(File(name))));
        return ReadBytes(File(name));
    }

    SceneServices s;
};

TEST_F(StateFiles, LayerlessSceneByteForByte)
{
    s.WriteData("scenes\\empty.xml", "<empty><layers/><maps/></empty>");
    SceneVariableManager shared;
    // clang-format off
    const struct {
        const char* name;
        SceneVariableManager* store;
        std::string variables;
    } rows[] = {
        // An own store with one variable: one pair.
        {"own store", nullptr, U32(1) + U32(1) + std::string("v\0", 2) + U32(2) + std::string("42\0", 3)},
        // A shared store: no variables record at all.
        {"shared store", &shared, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto player = s.Player("scenes\\empty.xml", row.store);
        player->GetVariables()->SetVariable("v", "42");
        player->Start();
        player->Update();
        const std::string body = std::string("\x06" "empty\0", 7) + U32(0) + row.variables + U32(0) + U32(0) +
                                 std::string(1, '\0') + F32(0.5f) + U32(2);
        const std::string expected = U32(static_cast<uint32_t>(13 + body.size())) + "SCSTF" + U32(114) + body;
        EXPECT_EQ(Save(*player, "empty.state"), expected);

        // Read back into a state of the same shape, applied to a new player.
        auto again = s.Player("scenes\\empty.xml", row.store);
        std::unique_ptr<SceneState> state(again->CreateState());
        ASSERT_TRUE(state->LoadFromFile(Wide(File("empty.state"))));
        again->LoadState(*state);
        EXPECT_FLOAT_EQ(again->GetSceneTime(), 0.5f);
        EXPECT_EQ(again->GetPlayState(), ScenePlayer::Playing);
        EXPECT_EQ(again->GetVariables()->GetVariable("v"), "42");
        EXPECT_EQ(Save(*again, "again.state"), expected);
    }
}

TEST_F(StateFiles, DamagedFilesFailWithALoggedErrorAndStayInPlace)
{
    s.WriteData("scenes\\room.xml", "<room><layers>" + Box("a", 0, 0, 10, 10) + Box("b", 5, 5, 10, 10) +
                                        "</layers><maps/></room>");
    SceneVariableManager shared;
    auto player = s.Player("scenes\\room.xml", &shared);
    player->Start();
    player->Update();
    const std::string good = Save(*player, "room.state");
    // The file opens behind its verified header; a missing one is an error
    // for the caller.
    EXPECT_EQ(SceneState::OpenFile(Wide(File("room.state")))->GetPosition(), 13u);
    EXPECT_THROW(SceneState::OpenFile(Wide(File("missing.state"))), VelkorEngine::FileError);

    const struct {
        const char* name;
        std::string bytes;
        const wchar_t* error;
    } rows[] = {
        {"cut in the layers", good.substr(0, 40), L"Failed to read"},
        {"cut at the end", good.substr(0, good.size() - 2), L"Failed to read"},
        {"other version", good.substr(0, 9) + U32(113) + good.substr(13), L"format version (113)"},
        {"other magic", good.substr(0, 4) + "SCSTX" + good.substr(9), L"Incorrect"},
        // The timer count claims more records than there are bytes.
        {"huge timer count", "", L"Incorrect"},
    };
    // clang-format on
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string bytes = row.bytes;
        if (bytes.empty()) {
            // Behind the timer count: the empty timer list, the sounds
            // (two counts and a byte), the time and the play state.
            bytes = good;
            bytes.replace(good.size() - (4 + 4 + 4 + 1 + 4 + 4), 4, U32(0x0FFFFFFFu));
        }
        // A size that matches the cut file, so that the body is what fails.
        if (row.name[0] == 'c')
            bytes.replace(0, 4, U32(static_cast<uint32_t>(bytes.size())));
        WriteBytes(File("bad.state"), bytes);
        s.log.Clear();
        std::unique_ptr<SceneState> state(player->CreateState());
        EXPECT_FALSE(state->LoadFromFile(Wide(File("bad.state"))));
        const auto errors = s.log.Errors();
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.back().find(row.error), std::wstring::npos) << errors.back();
        EXPECT_EQ(ReadBytes(File("bad.state")), bytes); // left in place
    }
}

TEST_F(StateFiles, WrongSceneNameIsLoggedAndTheRestIsRead)
{
    s.WriteData("scenes\\room.xml", "<room><layers>" + Box("a", 0, 0, 10, 10) + "</layers><maps/></room>");
    s.WriteData("scenes\\hall.xml", "<hall><layers>" + Box("a", 0, 0, 10, 10) + "</layers><maps/></hall>");
    auto room = s.Player("scenes\\room.xml");
    room->Start();
    room->Update();
    Save(*room, "room.state");
    auto hall = s.Player("scenes\\hall.xml");
    std::unique_ptr<SceneState> state(hall->CreateState());
    s.log.Clear();
    EXPECT_TRUE(state->LoadFromFile(Wide(File("room.state"))));
    ASSERT_EQ(s.log.Errors().size(), 1u);
    EXPECT_NE(s.log.Errors()[0].find(L"wrong scene name'room', expected - 'hall'"), std::wstring::npos);
    EXPECT_FLOAT_EQ(state->sceneTime, 0.5f);
}

TEST_F(StateFiles, FailedSaveKeepsTheOldFile)
{
    s.WriteData("scenes\\empty.xml", "<empty><layers/><maps/></empty>");
    auto player = s.Player("scenes\\empty.xml");
    const std::string good = Save(*player, "keep.state");
    std::unique_ptr<SceneState> state(player->CreateState());
    player->SaveState(*state);
    // A name too long for its one-byte count fails the write half-way.
    state->sceneName.assign(300, 'x');
    s.log.Clear();
    EXPECT_FALSE(state->SaveToFile(Wide(File("keep.state"))));
    EXPECT_FALSE(s.log.Errors().empty());
    EXPECT_EQ(ReadBytes(File("keep.state")), good);
}

TEST(SceneVariablesFile, RecordsAndFile)
{
    SceneServices s;
    const std::string path = s.folder.Path() + "/vars.svm";
    SceneVariableManagerState state;
    // No pairs: the u32 0 and nothing else.
    EXPECT_EQ(WriteRecord(path, [&](VelkorEngine::FileBinary& f) { state.Write(f); }), U32(0));

    state.values = {"a", "1", "long", ""};
    ASSERT_TRUE(state.SaveToFile(Wide(path)));
    const std::string body = U32(2) + U32(1) + std::string("a\0", 2) + U32(1) + std::string("1\0", 2) + U32(4) +
                             std::string("long\0", 5) + U32(0) + std::string(1, '\0');
    EXPECT_EQ(ReadBytes(path), U32(static_cast<uint32_t>(13 + body.size())) + "SVMSF" + U32(100) + body);
    SceneVariableManagerState read;
    ASSERT_TRUE(read.LoadFromFile(Wide(path)));
    EXPECT_EQ(read.values, state.values);

    // A pair count beyond the bytes left fails and changes nothing.
    Patch(path, 13, U32(0x40000000u));
    s.log.Clear();
    EXPECT_FALSE(read.LoadFromFile(Wide(path)));
    EXPECT_FALSE(s.log.Errors().empty());
    EXPECT_EQ(read.values, state.values);
}

} // namespace
