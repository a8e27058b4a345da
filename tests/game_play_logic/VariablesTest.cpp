/*
 * Checks the table that ties script variable names to numbered slots, and the manager that binds
 * those slots to a variable store. Before Bind a slot gives null; afterwards slot and named
 * variable share one value, so a write on either side is seen on the other. Bind also resets some
 * variables to defaults and leaves others as scripts left them.
 */
#include "game/play/logic/GameLogicVariableManager.h"

#include "scene_tools/variables/SceneVariableManager.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Vars = TheGame::GameLogicVariableManager;

TEST(GameLogicVariables, TableCoversEverySlotButThirtyThreeOnce)
{
    std::set<int32_t> slots;
    std::set<std::string> names;
    for (const Vars::Binding& b : Vars::Table) {
        // insert gives false in second when the value is already there, so a repeated slot or name
        // fails and is printed.
        EXPECT_TRUE(slots.insert(b.slot).second) << b.slot;
        EXPECT_TRUE(names.insert(b.name).second) << b.name;
    }
    // From 0 to 92 there are 93 numbers. With 92 different slots, 33 missing and the ends at 0 and
    // 92, no other gap is possible.
    EXPECT_EQ(slots.size(), 92u);
    EXPECT_EQ(slots.count(33), 0u);
    EXPECT_EQ(*slots.begin(), 0);
    EXPECT_EQ(*slots.rbegin(), 92);
    EXPECT_STREQ(Vars::Table.front().name, "_show_comment");
    EXPECT_STREQ(Vars::Table.back().name, "_engine_track_imp_name_window");
}

TEST(GameLogicVariables, DefaultsAreSetAndOtherValuesKept)
{
    SceneTools::SceneVariableManager store;
    // What a script left when the player last left the location.
    const struct {
        const char* name;
        int32_t slot;
        const char* kept;
        const char* afterBind;
    } rows[] = {
        {"_open_subscreen", Vars::OpenSubscreen, "closeup", ""},
        {"_close_subscreen", Vars::CloseSubscreen, "closeup", ""},
        {"_disable_close_subscreen", Vars::DisableCloseSubscreen, "1", ""},
        {"_hide_glint", Vars::HideGlint, "g1", ""},
        {"_disable_diary", Vars::DisableDiary, "1", ""},
        {"_play_leave_scene_sound", Vars::PlayLeaveSceneSound, "s", ""},
        {"_mute_sound_groups", Vars::MuteSoundGroups, "3", ""},
        {"_unmute_sound_groups", Vars::UnmuteSoundGroups, "3", ""},
        {"_scene_startup", Vars::SceneStartup, "", "1"},
        {"_lock_scene", Vars::LockScene, "1", "1"},
        {"_go_to_place", Vars::GoToPlace, "hall", "hall"},
        {"_game_is_over", Vars::GameIsOver, "check", "check"},
        {"_change_score_flag", Vars::ChangeScoreFlag, "x", "x"},
    };
    // Filled before Bind, so a reset can be told from a kept value: "closeup" becomes "", while
    // "hall" stays.
    for (const auto& row : rows)
        store.SetVariable(row.name, row.kept);

    Vars vars;
    EXPECT_EQ(vars.Get(Vars::LockScene), nullptr);
    vars.Bind(store);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(store.GetVariable(row.name), row.afterBind);
        // Reading by slot as well proves that the slot constant and the name in the row belong
        // together.
        EXPECT_EQ(vars.Value(row.slot), row.afterBind);
    }
    // Every variable of the table exists afterwards; slot 33 stays unbound.
    EXPECT_GE(store.Size(), 92u);
    EXPECT_EQ(vars.Get(33), nullptr);
    EXPECT_EQ(vars.Get(-1), nullptr);
    // SlotCount is the first index past the end; it gives null, as a negative index does.
    EXPECT_EQ(vars.Get(Vars::SlotCount), nullptr);
    EXPECT_FALSE(vars.IsSet(33));

    // The slots are the store's live values: clearing keeps the binding.
    vars.Clear(Vars::GoToPlace);
    EXPECT_EQ(store.GetVariable("_go_to_place"), "");
    store.SetVariable("_go_to_place", "tower");
    EXPECT_TRUE(vars.IsSet(Vars::GoToPlace));
    EXPECT_EQ(vars.Value(Vars::GoToPlace), "tower");
    vars.Set(Vars::SceneAnimationPlaying, "playing");
    EXPECT_EQ(store.GetVariable("_scene_animation_playing"), "playing");
}

} // namespace
