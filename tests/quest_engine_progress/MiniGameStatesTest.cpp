// The mini-game states of a profile across runs: a game solved and stored in
// one run is found solved when a later run opens it before its first save,
// in the play mode and profile that stored it only.
#include "ProgressTestSupport.h"

#include <gtest/gtest.h>

#include "engine/xml/XMLParser.h"
#include "quest_engine/minigames/MiniGamesManager.h"
#include "quest_engine/profile/ProfileHOG.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <filesystem>

using namespace QuestEngine;
using namespace progresstest;

namespace {

struct Lock : MiniGameBase {
    explicit Lock(const MiniGameCreationContext& context) : MiniGameBase(context) {}
};

struct LockFactory : MiniGamesFactoryBase {
    MiniGameBase* Create(const std::string&, const MiniGameCreationContext& context) override
    {
        return new Lock(context);
    }
};

struct SavedGames : ::testing::Test {
    SavedGames()
    {
        g.s.WriteData("scenes\\loc.xml", "<loc><layers>" + scenetest::Box("lock_layer", 0, 0, 100, 100) +
                                             "</layers><maps/></loc>");
        const std::string level = "<level><mini_games><lock type='lock_type'/></mini_games></level>";
        GameTools::XMLParser().ParseBuffer(level.data(), level.size(), L"levels.xml", levelElement);
        g.s.timers.frameTime = 0.5f;
    }
    std::unique_ptr<ProfileHOG> Profile(int32_t mode, const std::wstring& name)
    {
        auto profile = std::make_unique<ProfileHOG>(g.UserW(), mode, name);
        profile->Reset(mode);
        return profile;
    }
    // The location of a run over one play mode's states: the lock's layer,
    // disabled, and the manager that opens the game while it is enabled.
    struct Location {
        Location(SavedGames& test, GameplayState& gameplay)
        {
            player = test.g.s.Player("scenes\\loc.xml", &variables);
            player->Start();
            layer = player->FindLayer("lock_layer");
            layer->SetEnabled(false);
            manager = std::make_unique<MiniGamesManager>(nullptr, nullptr, nullptr, nullptr, nullptr, &variables,
                                                         &gameplay.miniGames, nullptr, &factory,
                                                         test.levelElement.get());
            manager->AddConfig(layer, layer, player.get(), "lock");
        }
        MiniGameBase* Open()
        {
            layer->SetEnabled(true);
            manager->Update(false, false, false);
            return manager->GetRunningGame();
        }
        void Close()
        {
            layer->SetEnabled(false);
            manager->Update(false, false, false);
        }
        SceneTools::SceneVariableManager variables;
        std::unique_ptr<SceneTools::ScenePlayer> player;
        SceneTools::SceneLayer* layer = nullptr;
        LockFactory factory;
        std::unique_ptr<MiniGamesManager> manager;
    };
    std::string StateBytes(const ProfileHOG& profile, const char* mode) const
    {
        std::string folder = VelkorEngine::WideToUtf8(profile.GetProfileFolder());
        for (char& c : folder)
            if (c == '\\')
                c = '/';
        return ReadBytes(folder + "/" + mode + "/lock/base_info.mgs");
    }

    Game g;
    std::unique_ptr<XMLNodeA> levelElement;
};

TEST_F(SavedGames, ASolvedGameOpensSolvedInTheNextRunBeforeAnySaveInItsOwnPlayModeAndProfileOnly)
{
    std::wstring fileName;
    std::string stored;
    {
        // The first run solves the lock in 1.5 s, leaves it and ends with a
        // save.
        auto profile = Profile(GameFramework::ProfileBase::ModeNew, L"Alice");
        profile->Save();
        fileName = profile->GetFileName();
        Location location(*this, *profile->GetCurrentGameplay());
        MiniGameBase* game = location.Open();
        ASSERT_NE(game, nullptr);
        // Two frames, then the last one as it closes.
        location.manager->Update(false, false, false);
        location.manager->Update(false, false, false);
        game->Complete(false);
        location.Close();
        profile->Save();
        stored = StateBytes(*profile, "se");
        ASSERT_EQ(stored, std::string("\x01\x00\x00\x00\x00\xc0\x3f", 7));
    }
    // From here on no time passes in a game, so what it stores stays as read.
    g.s.timers.frameTime = 0.0f;
    // Another profile made meanwhile has nothing of Alice's.
    auto other = Profile(GameFramework::ProfileBase::ModeNew, L"Bob");
    other->Save();

    auto profile = Profile(GameFramework::ProfileBase::ModeExisting, fileName);
    ASSERT_NO_THROW(profile->Load());
    {
        // The next run opens it before its first save: solved, with its time.
        Location location(*this, *profile->GetCurrentGameplay());
        MiniGameBase* game = location.Open();
        ASSERT_NE(game, nullptr);
        EXPECT_TRUE(game->IsCompleted());
        EXPECT_FALSE(game->active);
        EXPECT_FLOAT_EQ(game->GetElapsedTime(), 1.5f);
        location.Close();
        profile->Save();
        EXPECT_EQ(StateBytes(*profile, "se"), stored);
    }
    const struct {
        const char* what;
        ProfileHOG* profile;
        uint32_t mode;
    } fresh[] = {
        {"the bonus chapter", profile.get(), ProfileHOG::BonusMode},
        {"another profile", other.get(), ProfileHOG::MainMode},
    };
    for (const auto& c : fresh) {
        SCOPED_TRACE(c.what);
        c.profile->SetCurrentMode(c.mode);
        Location location(*this, *c.profile->GetCurrentGameplay());
        MiniGameBase* game = location.Open();
        ASSERT_NE(game, nullptr);
        EXPECT_FALSE(game->IsCompleted());
        EXPECT_EQ(game->GetElapsedTime(), 0.0f);
        location.Close();
        c.profile->Save();
    }
    // The main story's state stayed as it was stored.
    EXPECT_EQ(StateBytes(*profile, "se"), stored);
    EXPECT_EQ(StateBytes(*profile, "ce"), std::string("\x00\x01\x00\x00\x00\x00\x00", 7));
    EXPECT_EQ(StateBytes(*other, "se"), std::string("\x00\x01\x00\x00\x00\x00\x00", 7));

    // A main story started anew opens the game fresh: the old run's folder
    // is gone with it.
    profile->SetCurrentMode(ProfileHOG::MainMode);
    profile->ResetMainGameplay();
    Location location(*this, *profile->GetCurrentGameplay());
    MiniGameBase* game = location.Open();
    ASSERT_NE(game, nullptr);
    EXPECT_FALSE(game->IsCompleted());
}

} // namespace
