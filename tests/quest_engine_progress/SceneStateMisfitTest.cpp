// A saved scene state read against a scene whose layers changed since (a game
// update between two runs) is refused whole through the profile's loading
// paths: the scene stays fresh, the refusal is logged with the file and the
// scene, the saved file is left as it was, and the rest of the profile loads.
#include "ProgressTestSupport.h"

#include "engine/core/Errors.h"
#include "game_tools/sprites/Sprite2D.h"
#include "quest_engine/profile/ProfileHOG.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/ScenePlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

using namespace QuestEngine;
using namespace progresstest;
using scenetest::Box;

namespace {

// Three plain layers, as the scene was when the state was saved.
const std::string kLayers = Box("a", 0, 0, 10, 10) + Box("b", 20, 0, 10, 10) + Box("c", 40, 0, 10, 10);
// A colour no fresh layer has, easy to find among the saved bytes.
constexpr float kPlayedRed = 0.123f;

std::string Scene(const std::string& layers)
{
    return "<room><layers>" + layers + "</layers><maps/></room>";
}

// Rewrites the size the header records, so a changed body reaches the reader
// behind the header check.
std::string WithSize(std::string bytes)
{
    const std::string size = U32(uint32_t(bytes.size()));
    bytes.replace(0, 4, size);
    return bytes;
}

struct Misfits : ::testing::Test {
    Misfits()
    {
        // The real layer kinds, so a layer of another type has other records.
        for (int32_t kind = 0; kind < SceneTools::kSubAnimationKindCount; ++kind)
            SceneTools::SetSubAnimationFactory(kind, g.s.savedFactories[kind]);
        g.s.AddFont("f",
                    guitest::MakeFontFile(300, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 '"));
        g.s.WriteData("scenes\\room.xml", Scene(kLayers));
        g.s.WriteData("scenes\\hall.xml", Scene(Box("door", 0, 0, 10, 10)));
        profile = std::make_unique<ProfileHOG>(g.UserW(), GameFramework::ProfileBase::ModeNew, L"Carol");
        profile->Reset(GameFramework::ProfileBase::ModeNew);
        profile->GetCurrentGameplay()->currentLevel = 7;
        profile->Save();

        // Played: a variable set, a layer hidden, a layer recoloured.
        auto room = Started("scenes\\room.xml");
        room->GetVariables()->SetVariable("v", "played");
        room->FindLayer("b")->GetWindow()->visible = false;
        room->FindLayer("a")->GetSprite()->SetColor(kPlayedRed, 1.0f, 1.0f, 1.0f);
        profile->SaveSceneState(room.get(), "room");
        auto hall = Started("scenes\\hall.xml");
        hall->GetVariables()->SetVariable("v", "hall");
        profile->SaveSceneState(hall.get(), "hall");
        roomFile = Folder() + "/se/room.scf";
        saved = ReadBytes(roomFile);
    }
    std::string Folder() const
    {
        std::string path = VelkorEngine::WideToUtf8(profile->GetProfileFolder());
        for (char& c : path)
            if (c == '\\')
                c = '/';
        return path;
    }
    std::unique_ptr<SceneTools::ScenePlayer> Started(const std::string& path)
    {
        auto player = g.s.Player(path);
        player->Start();
        return player;
    }
    // Runs a load, turning any exception it lets out into a failure that
    // names it.
    void Load(const std::function<void()>& load)
    {
        try {
            load();
        } catch (const VelkorEngine::FatalError& error) {
            ADD_FAILURE() << "FatalError: " << VelkorEngine::WideToUtf8(error.message);
        } catch (const VelkorEngine::Error& error) {
            ADD_FAILURE() << "Error: " << VelkorEngine::WideToUtf8(error.message);
        }
    }
    static void ExpectFresh(const SceneTools::ScenePlayer& player)
    {
        EXPECT_EQ(player.GetVariables()->GetVariable("v"), "");
        if (SceneTools::SceneLayer* b = player.FindLayer("b")) {
            EXPECT_TRUE(b->GetWindow()->visible);
        }
        if (SceneTools::SceneLayer* a = player.FindLayer("a")) {
            EXPECT_EQ(a->GetSprite()->color[0], 1.0f);
        }
    }
    void ExpectRefusalLogged()
    {
        const auto errors = g.s.log.Errors();
        ASSERT_FALSE(errors.empty());
        const std::string line = VelkorEngine::WideToUtf8(errors.back());
        EXPECT_NE(line.find("room.scf"), std::string::npos) << line;
        EXPECT_NE(line.find("'room'"), std::string::npos) << line;
    }

    Game g;
    std::unique_ptr<ProfileHOG> profile;
    std::string roomFile;
    std::string saved;
};

TEST_F(Misfits, AStateThatFitsIsApplied)
{
    auto room = Started("scenes\\room.xml");
    g.s.log.Clear();
    Load([&] { profile->LoadSceneState(room.get(), "room"); });
    EXPECT_TRUE(g.s.log.Errors().empty());
    EXPECT_EQ(room->GetVariables()->GetVariable("v"), "played");
    EXPECT_FALSE(room->FindLayer("b")->GetWindow()->visible);
    EXPECT_EQ(room->FindLayer("a")->GetSprite()->color[0], kPlayedRed);
}

TEST_F(Misfits, AStateThatDoesNotFitIsRefusedWhole)
{
    const std::string nan = F32(std::numeric_limits<float>::quiet_NaN());
    struct Case {
        const char* what;
        std::string layers;                           // the scene as it is now
        std::function<std::string(std::string)> file; // the saved file as it is now
    };
    const auto same = [](std::string bytes) { return bytes; };
    const Case cases[] = {
        {"one layer more at the end", kLayers + Box("d", 60, 0, 10, 10), same},
        {"one layer more in the middle",
         Box("a", 0, 0, 10, 10) + Box("x", 0, 0, 10, 10) + Box("b", 20, 0, 10, 10) + Box("c", 40, 0, 10, 10), same},
        {"one layer fewer at the end", Box("a", 0, 0, 10, 10) + Box("b", 20, 0, 10, 10), same},
        {"one layer fewer at the start", Box("b", 20, 0, 10, 10) + Box("c", 40, 0, 10, 10), same},
        {"a layer of another kind",
         Box("a", 0, 0, 10, 10) + "<b type='text_label' size='200 20' font='f' text=\"'Hi'\"/>" +
             Box("c", 40, 0, 10, 10),
         same},
        {"cut short", kLayers, [](std::string bytes) { return WithSize(bytes.substr(0, bytes.size() - 3)); }},
        {"bytes left over", kLayers, [](std::string bytes) { return WithSize(bytes + std::string(4, '\0')); }},
        {"a colour that is not a number", kLayers,
         [&](std::string bytes) {
             const std::size_t at = bytes.find(F32(kPlayedRed));
             EXPECT_NE(at, std::string::npos);
             return bytes.replace(at, 4, nan);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g.s.WriteData("scenes\\room.xml", Scene(c.layers));
        const std::string stored = c.file(saved);
        VelkorTools::WriteWholeFile(roomFile, stored);

        // The direct load (location scenes, the diary, the map).
        auto loaded = Started("scenes\\room.xml");
        g.s.log.Clear();
        Load([&] { profile->LoadSceneState(loaded.get(), "room"); });
        ExpectFresh(*loaded);
        ExpectRefusalLogged();

        // The cached restore of a child scene, and the flush after it.
        auto restored = Started("scenes\\room.xml");
        g.s.log.Clear();
        Load([&] { profile->RestoreSceneState(restored.get(), "room"); });
        ExpectFresh(*restored);
        ExpectRefusalLogged();
        profile->FlushSceneStates();
        EXPECT_TRUE(ReadBytes(roomFile) == stored) << "the saved file was rewritten";

        // The other saved scene and the profile itself are untouched.
        auto hall = Started("scenes\\hall.xml");
        profile->LoadSceneState(hall.get(), "hall");
        EXPECT_EQ(hall->GetVariables()->GetVariable("v"), "hall");
        auto again = std::make_unique<ProfileHOG>(g.UserW(), GameFramework::ProfileBase::ModeExisting,
                                                  profile->GetFileName());
        again->Reset(GameFramework::ProfileBase::ModeExisting);
        EXPECT_NO_THROW(again->Load());
        EXPECT_EQ(again->GetCurrentGameplay()->currentLevel, 7u);
    }
}

TEST_F(Misfits, ASceneRestoredWithoutAFileIsWrittenAsItIs)
{
    // Restored with nothing saved and flushed before it is stored again: the
    // file written brings the scene back as it was, not with blank layers.
    auto first = Started("scenes\\room.xml");
    profile->RestoreSceneState(first.get(), "cellar");
    profile->FlushSceneStates();
    auto second = Started("scenes\\room.xml");
    g.s.log.Clear();
    profile->RestoreSceneState(second.get(), "cellar");
    EXPECT_TRUE(g.s.log.Errors().empty());
    for (const char* name : {"a", "b", "c"}) {
        SCOPED_TRACE(name);
        const GameTools::Sprite2D& fresh = *first->FindLayer(name)->GetSprite();
        const GameTools::Sprite2D& restored = *second->FindLayer(name)->GetSprite();
        EXPECT_EQ(restored.scale.x, fresh.scale.x);
        EXPECT_EQ(restored.scale.y, fresh.scale.y);
        EXPECT_EQ(restored.GetPosition().x, fresh.GetPosition().x);
    }
}

} // namespace
