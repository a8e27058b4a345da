/*
 * Checks a SceneVariableManager's name-to-string store through its public calls alone. Each test
 * builds its own store, so no values carry over between tests. They separate lookups that leave
 * the store unchanged from binding, which inserts, then check that addresses handed out stay good
 * and that state moves between stores as a flat list.
 */
#include "scene_tools/variables/SceneVariableManager.h"

#include <gtest/gtest.h>

using SceneTools::SceneVariableManager;
using SceneTools::SceneVariableManagerState;

TEST(SceneVariables, ReadingAnUnknownNameCreatesNothingButBindingDoes)
{
    SceneVariableManager store;
    EXPECT_EQ(store.GetVariable("missing"), "");
    EXPECT_EQ(store.Size(), 0u);
    std::string* bound = store.BindVariable("missing");
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(*bound, "");
    EXPECT_EQ(store.Size(), 1u);
}

TEST(SceneVariables, FindingCreatesNothingAndKeepsTheLiveValue)
{
    SceneVariableManager store;
    EXPECT_EQ(store.FindVariable("door"), nullptr);
    EXPECT_EQ(store.Size(), 0u);
    store.SetVariable("door", "shut");
    const std::string* found = store.FindVariable("door");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, store.BindVariable("door"));
    // A hundred insertions make the store grow; the pointer taken earlier must still reach the
    // live string afterwards.
    for (int i = 0; i < 100; ++i)
        store.SetVariable("v" + std::to_string(i), "x");
    store.SetVariable("door", "open");
    EXPECT_EQ(*found, "open");
}

TEST(SceneVariables, BoundAddressFollowsEveryLaterAssignment)
{
    SceneVariableManager store;
    std::string* bound = store.BindVariable("state");
    store.SetVariable("state", "loading");
    EXPECT_EQ(*bound, "loading");
    for (int i = 0; i < 100; ++i)
        store.SetVariable("v" + std::to_string(i), "x");
    SceneVariableManagerState state;
    // Names and values alternate in the list, so these two strings are one pair.
    state.values = {"state", "loaded"};
    store.LoadState(state);
    EXPECT_EQ(*bound, "loaded");
    EXPECT_EQ(store.BindVariable("state"), bound);
}

TEST(SceneVariables, SaveIsInByteOrderAndLoadOnlyAdds)
{
    SceneVariableManager store;
    store.SetVariable("b", "2");
    store.SetVariable("a", "1");
    store.SetVariable("ab", "");
    store.SetVariable("B", "upper");
    SceneVariableManagerState state;
    store.SaveState(state);
    // Uppercase sorts first by byte value (B is 0x42, a is 0x61), and "a" precedes the longer
    // "ab".
    EXPECT_EQ(state.values, (std::vector<std::string>{"B", "upper", "a", "1", "ab", "", "b", "2"}));

    SceneVariableManager other;
    // This name is absent from the saved state, so it shows that loading does not clear the store.
    other.SetVariable("x", "1");
    other.LoadState(state);
    EXPECT_EQ(other.GetVariable("x"), "1");
    EXPECT_EQ(other.GetVariable("b"), "2");
    EXPECT_EQ(other.GetVariable("B"), "upper");
}
