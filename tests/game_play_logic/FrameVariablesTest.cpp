// The variables the game logic keeps up to date every frame, and the handle
// through which it reads and writes them without looking names up again.
#include "game_play_logic/LocationFixture.h"

#include "scene_tools/variables/NamedVariable.h"
#include "engine/gui/GUITextLabel.h"
#include "game/play/hud/GroupsDisplayList.h"
#include "game/play/logic/ScriptRequests.h"
#include "quest_engine/groups/GroupManager.h"

#include <gtest/gtest.h>

namespace {

using namespace locationtest;
using SceneTools::NamedVariable;

class FrameVariables : public ::testing::Test, public World {
protected:
    FrameVariables()
    {
        onError = [](const std::wstring& message) { ADD_FAILURE() << VelkorEngine::WideToUtf8(message); };
    }
};

TEST(NamedVariable, ReadsCreateNothingAndSeeTheVariableOnceAnyoneCreatesIt)
{
    SceneTools::SceneVariableManager store;
    NamedVariable request("_request");
    EXPECT_EQ(request.Get(&store), "");
    EXPECT_FALSE(request.IsSet(&store));
    EXPECT_EQ(store.Size(), 0u);

    // The store grows by other names, then by this one: both are noticed.
    store.SetVariable("_other", "1");
    EXPECT_EQ(request.Get(&store), "");
    store.SetVariable("_request", "open");
    EXPECT_EQ(request.Get(&store), "open");
    // The kept value is the live one.
    store.SetVariable("_request", "close");
    EXPECT_EQ(request.Get(&store), "close");
    request.Set(&store, "");
    EXPECT_EQ(store.GetVariable("_request"), "");
    EXPECT_EQ(store.Size(), 2u);

    // A write creates the variable as SetVariable does.
    NamedVariable state("_state");
    state.Set(&store, "3.50");
    EXPECT_EQ(store.GetVariable("_state"), "3.50");
    EXPECT_TRUE(state.IsSet(&store));
    // A new name forgets the old value.
    request.Reset("_state");
    EXPECT_EQ(request.Get(&store), "3.50");
    request.Reset("_missing");
    EXPECT_EQ(request.Get(&store), "");

    // Without a store there is nothing to read or write.
    NamedVariable none("_none");
    EXPECT_EQ(none.Get(nullptr), "");
    none.Set(nullptr, "1");
    EXPECT_EQ(store.FindVariable("_none"), nullptr);
}

TEST_F(FrameVariables, FrameStateVariablesAreWrittenAgainWhenSomethingElseChangedThem)
{
    EnterAndLoad("attic");
    auto pointerText = [&](bool x) {
        const VelkorEngine::Vector2 p = logic->Pointer();
        return VelkorEngine::FloatToString(x ? p.x : p.y, 2);
    };

    // The pointer's coordinates follow it and survive an overwrite while it rests.
    Frame(Vector2{100.5f, 200.25f});
    EXPECT_EQ(Var("_cursor_x"), pointerText(true));
    EXPECT_EQ(Var("_cursor_y"), pointerText(false));
    const std::string restingX = Var("_cursor_x");
    SetVar("_cursor_x", "elsewhere");
    SetVar("_cursor_y", "");
    Frame(Vector2{100.5f, 200.25f});
    EXPECT_EQ(Var("_cursor_x"), restingX);
    EXPECT_EQ(Var("_cursor_y"), pointerText(false));
    Frame(Vector2{300.0f, 40.0f});
    EXPECT_EQ(Var("_cursor_x"), pointerText(true));
    EXPECT_NE(Var("_cursor_x"), restingX);
    EXPECT_EQ(Var("_cursor_y"), pointerText(false));

    // The difficulty variables are the profile's again after any change,
    // and follow a change of the profile's settings.
    const char* const difficultyNames[] = {"_difficulty_level_hint", "_difficulty_level_skip",
                                           "_difficulty_level_hos_penatly", "_difficulty_level_sparkles_scenes",
                                           "_difficulty_level_sparkles_hidden_object"};
    for (const char* name : difficultyNames) {
        SCOPED_TRACE(name);
        const std::string written = Var(name);
        EXPECT_FALSE(written.empty());
        SetVar(name, "changed");
        Frame(Vector2{790, 590});
        EXPECT_EQ(Var(name), written);
    }
    profile->difficulty.hintMode = QuestEngine::DifficultySettings::Inactive;
    profile->difficulty.hiddenObjectPenalty = !profile->difficulty.hiddenObjectPenalty;
    Frame(Vector2{790, 590});
    EXPECT_EQ(Var("_difficulty_level_hint"), "inactive");
    EXPECT_EQ(Var("_difficulty_level_hos_penatly"), profile->difficulty.hiddenObjectPenalty ? "on" : "off");
    EXPECT_FALSE(Peer().difficulty().hintEnabled);

    // The total score: written again after an overwrite, and when it changes.
    SetVar("TOTAL_SCORE", "x");
    Frame(Vector2{790, 590});
    EXPECT_EQ(Var("TOTAL_SCORE"), std::to_string(profile->GetTotalScore()));
    profile->AddScore(40);
    Frame(Vector2{790, 590});
    EXPECT_EQ(Var("TOTAL_SCORE"), std::to_string(profile->GetTotalScore()));

    // Hidden-object availability: "0" the first time, then "1" for a group
    // not waiting; an emptied variable starts again at "0".
    QuestEngine::GroupManager* manager = logic->CurrentGroupManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_FALSE(manager->groups.empty());
    const std::string name =
        TheGame::HoAvailableVariableName(Peer().locationPlayer()->GetName(), manager->groups.front()->groupName);
    EXPECT_EQ(Var(name), "1");
    SetVar(name, "");
    Frame(Vector2{790, 590});
    EXPECT_EQ(Var(name), "0");
    Frame(Vector2{790, 590});
    EXPECT_EQ(Var(name), "1");
}

TEST_F(FrameVariables, AchievementRequestsMadeAfterEnteringAreReceived)
{
    EnterAndLoad("attic");
    // The request variable does not exist before the script first sets it.
    ASSERT_EQ(profile->GetCurrentGameplay()->variables->FindVariable("_achievement_14"), nullptr);
    for (int i = 0; i < 3; ++i)
        Frame(Vector2{790, 590});
    SetVar("_achievement_14", "1");
    SetVar("_achievement_14_id", "attic");
    Frame(Vector2{790, 590});
    EXPECT_EQ(Var("_achievement_14"), "");
    QuestEngine::Achievement* achievement = profile->GetAchievements()->FindAchievement("achievement_14");
    ASSERT_NE(achievement, nullptr);
    EXPECT_TRUE(achievement->unlocked || achievement->progress > 0);
    EXPECT_EQ(Var("_new_achievements_state"), profile->GetAchievements()->GetSummary());
    // The summary follows progress made elsewhere, and an overwrite.
    const std::string before = profile->GetAchievements()->GetSummary();
    profile->GetAchievements()->SetProgress("achievement_08", "attic");
    ASSERT_NE(profile->GetAchievements()->GetSummary(), before);
    SetVar("_new_achievements_state", "x");
    Frame(Vector2{790, 590});
    EXPECT_EQ(Var("_new_achievements_state"), profile->GetAchievements()->GetSummary());
}

TEST_F(FrameVariables, TheItemsLeftTextFollowsTheCountAndAnOverwrite)
{
    EnterAndLoad("attic");
    TheGame::GroupsDisplayList* list = Peer().hud()->GetCurrentList();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->itemsLeftLabel, nullptr);
    QuestEngine::GroupManager* manager = logic->CurrentGroupManager();
    ASSERT_GE(manager->groups.size(), 2u);
    auto expected = [&] {
        std::wstring text = list->itemsLeftTemplate;
        VelkorEngine::ReplaceAllNoCaseW(text, L"%ITEMS_LEFT%",
                                        std::to_wstring(manager->GetUnfinishedGroupCount()));
        VelkorEngine::ReplaceAllNoCaseW(text, L"%ITEMS_TOTAL%", std::to_wstring(manager->groups.size()));
        return text;
    };
    list->itemsLeftTemplate = L"%ITEMS_LEFT% of %ITEMS_TOTAL%";
    Frame(Vector2{790, 590});
    EXPECT_EQ(list->itemsLeftLabel->GetText(), expected());
    const std::wstring before = list->itemsLeftLabel->GetText();
    // One group found: the count goes down.
    for (const auto& item : manager->groups.front()->items)
        item->found = true;
    Frame(Vector2{790, 590});
    EXPECT_EQ(list->itemsLeftLabel->GetText(), expected());
    EXPECT_NE(list->itemsLeftLabel->GetText(), before);
    // Text put on the label elsewhere is replaced again.
    list->itemsLeftLabel->SetText(L"x");
    Frame(Vector2{790, 590});
    EXPECT_EQ(list->itemsLeftLabel->GetText(), expected());
}

} // namespace
