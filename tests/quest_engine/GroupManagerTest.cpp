/*
 * Checks how a group manager turns an items file into ordered groups, and what it does with them
 * afterwards. The tests write small XML files through the scene services, build a manager from
 * them, change item or group flags directly, and read the result back. Titles, modes, fatal
 * content errors, the tutorial place, saving and loading, and the switching of scene layers are
 * covered. Item found flags drive the titles and unfinished counts, while a group's list flags
 * drive its layers.
 */
#include "quest_engine/groups/GroupManager.h"

#include "engine/core/Errors.h"
#include "engine/gui_text/GUITextTool.h"
#include "scene_tools_player/SceneTestSupport.h"

#include <gtest/gtest.h>

using namespace QuestEngine;
using scenetest::Box;

namespace {

// Both helpers write to fixed paths, so a second call replaces the earlier content. Write the
// files before constructing the manager that is to read them.
struct QuestGroups : ::testing::Test {
    scenetest::SceneServices s;
    void Texts(const std::string& body)
    {
        s.WriteData("data\\texts\\texts.xml", "<texts language='C'>" + body + "</texts>");
    }
    void Items(const std::string& root) { s.WriteData("data\\items.xml", root); }
};

TEST_F(QuestGroups, TitlesFollowTheRemainingCount)
{
    // Texts of location "loc": "full/_2" exists, "full/_0" does not; the
    // single-item group has "_1" only.
    Texts("<gameplay><ho_items><loc><full><_1 text='cup'/><_2 text='two cups left'/></full><one><_1 text='vase'/></one></loc></ho_items></gameplay>");
    Items("<items><a group='full'/><b group='full'/><c group='full'/><d group='one'/></items>");
    GUITools::GUITextTool texts;
    GroupManager manager("data\\items.xml", &texts, "loc");
    ASSERT_EQ(manager.groups.size(), 2u);
    Group& full = *manager.groups[0];
    Group& one = *manager.groups[1];

    // Three items are unfound and there is no "_3" text, so the title falls back to the "_1" text
    // plus the count: "cup x3". With two left, "_2" exists and is used as it stands.
    EXPECT_EQ(full.GetTitle(), L"cup x3");
    manager.FindItem("a")->found = true;
    EXPECT_EQ(full.GetTitle(), L"two cups left");
    manager.FindItem("b")->found = true;
    manager.FindItem("c")->found = true;
    EXPECT_EQ(full.GetTitle(), L"cup x3"); // nothing left: the item count
    EXPECT_EQ(one.GetTitle(), L"vase");
    manager.FindItem("d")->found = true;
    // With nothing left the item count, here 1, is used again. It finds "_1", so the title stays
    // "vase" without an "x1".
    EXPECT_EQ(one.GetTitle(), L"vase");
    EXPECT_EQ(manager.GetUnfinishedGroupCount(), 0);
    EXPECT_EQ(manager.FindUnfinishedGroup(), nullptr);
}

TEST_F(QuestGroups, TitleIsRebuiltOnlyWhenTheCountChanges)
{
    Texts("<gameplay><ho_items><loc><g><_1 text='pen'/></g></loc></ho_items></gameplay>");
    Items("<items><a group='g'/><b group='g'/></items>");
    GUITools::GUITextTool texts;
    GroupManager manager("data\\items.xml", &texts, "loc");
    Group& group = *manager.groups[0];
    EXPECT_EQ(group.GetTitle(), L"pen x2");
    // Overwriting the stored title makes a rebuild visible: while two items remain the getter must
    // hand back "kept", and only the drop to one replaces it.
    group.title = L"kept";
    EXPECT_EQ(group.GetTitle(), L"kept");
    group.items[0]->found = true;
    EXPECT_EQ(group.GetTitle(), L"pen"); // "_1" exists
}

TEST_F(QuestGroups, ReadsModesColoursAndGroupAttributes)
{
    // A value of '0' counts as not set, and interactive_mode wins when it is combined with
    // single_group_mode.
    struct Case {
        const char* attributes;
        int32_t mode;
    } cases[] = {
        {"", GroupManager::ListMode},
        {"single_group_mode='1'", GroupManager::SingleGroupMode},
        {"silhouette_mode='2'", GroupManager::SilhouetteMode},
        {"single_group_mode='1' interactive_mode='1'", GroupManager::InteractiveMode},
        {"silhouette_mode='0' interactive_mode='0'", GroupManager::ListMode},
    };
    for (const Case& c : cases) {
        Items(std::string("<items ") + c.attributes + "><a group='g'/></items>");
        // No text tool is needed here because no title is asked for.
        GroupManager manager("data\\items.xml", nullptr, "loc");
        EXPECT_EQ(manager.mode, c.mode) << c.attributes;
    }

    // The element "a" appears twice on purpose, and block_keys sits among the items without
    // becoming a group, which the count of two groups below confirms.
    Items("<items default_color='1 0.5'>"
          "<block_keys><k layer_full_name='x/y'/></block_keys>"
          "<a group='g' layer_full_name='room/a' hint_position='3 4' group_font='f1' color='0.1 0.2'>"
          "<p layer='room/g1'/><p layer='room/g2'/></a>"
          "<b group='h' list_id='7'/>"
          "<a group='g' layer_full_name='other' group_font='f2' silhouette_shader='sil'><p layer='room/g1'/></a>"
          "</items>");
    GroupManager manager("data\\items.xml", nullptr, "loc");
    EXPECT_EQ(manager.defaultColor[0], 1.0f);
    EXPECT_EQ(manager.defaultColor[1], 0.5f);
    // Only two components were given, so the remaining ones read as 0.
    EXPECT_EQ(manager.defaultColor[3], 0.0f);
    EXPECT_EQ(manager.blockedKeys.count("x/y"), 1u);
    ASSERT_EQ(manager.groups.size(), 2u);
    Group& g = *manager.GetGroup("g");
    ASSERT_EQ(g.items.size(), 1u); // the second "a" makes no item...
    EXPECT_EQ(g.items[0]->layer_full_name, "room/a");
    EXPECT_EQ(g.items[0]->hintPosition[1], 4.0f);
    EXPECT_EQ(g.group_font, "f2"); // ...but its group attributes apply
    EXPECT_EQ(g.silhouette_shader, "sil");
    EXPECT_EQ(g.color[1], 0.2f);
    EXPECT_EQ(g.color[2], 0.0f);
    EXPECT_EQ(g.defaultColor[1], 0.5f);
    // Layers from both "a" elements are appended in file order and repeats are kept, so "room/g1"
    // is listed twice.
    EXPECT_EQ(g.layers, (std::vector<std::string>{"room/g1", "room/g2", "room/g1"}));
    EXPECT_EQ(manager.GetGroup("h")->list_id, 7u);
    // A group without its own colour keeps -1 in the first component; the file's default of 1 is
    // not copied into it.
    EXPECT_EQ(manager.GetGroup("h")->color[0], -1.0f);
}

TEST_F(QuestGroups, ContentErrorsAreFatal)
{
    struct Case {
        const char* file;
        std::wstring message;
    } cases[] = {
        {"<items single_group_mode='1' silhouette_mode='1'/>",
         L"Both single_group_mode && silhouette_mode enabled in file:data\\items.xml"},
        {"<items><a/></items>", L"Group attribute not found in data\\items.xml file!"},
    };
    for (const Case& c : cases) {
        Items(c.file);
        try {
            GroupManager manager("data\\items.xml", nullptr, "loc");
            // Reached only if construction did not throw, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << c.file;
        } catch (const VelkorEngine::FatalError& error) {
            EXPECT_EQ(error.message, c.message);
        }
    }
    EXPECT_THROW(GroupManager("data\\missing.xml", nullptr, "loc"), VelkorEngine::FatalError);

    // An empty path is accepted and gives a manager without groups, unlike a path whose file is
    // missing, which is fatal.
    GroupManager empty("", nullptr, "loc");
    EXPECT_TRUE(empty.groups.empty());
    EXPECT_EQ(empty.GetUnfinishedGroupCount(), 0);
    EXPECT_EQ(empty.defaultColor[0], 0.25f);
}

// Gives one item per group, numbered from 0, so a group's number equals its starting index: a
// count of 12 makes g0 to g11.
std::string NumberedGroups(int count)
{
    std::string file = "<items>";
    for (int i = 0; i < count; ++i)
        file += "<i" + std::to_string(i) + " group='g" + std::to_string(i) + "'/>";
    return file + "</items>";
}

// Copies the names, so an order taken earlier can still be compared after the manager's groups
// move.
std::vector<std::string> Order(const GroupManager& manager)
{
    std::vector<std::string> names;
    for (const auto& group : manager.groups)
        names.push_back(group->groupName);
    return names;
}

TEST_F(QuestGroups, TutorialGroupTakesTheEleventhPlaceOnlyWhenThereIsOne)
{
    Items(NumberedGroups(12));
    GroupManager many("data\\items.xml", nullptr, "loc");
    many.PlaceTutorialGroup("g2");
    EXPECT_EQ(many.groups[10]->groupName, "g2");
    // The two groups trade places: g2 goes from index 2 to 10 and g10 comes back to 2. Shifting
    // the groups between them would have put g3 here.
    EXPECT_EQ(many.groups[2]->groupName, "g10");
    many.PlaceTutorialGroup("nope");
    EXPECT_EQ(many.groups[10]->groupName, "g2");

    // Ten is the boundary: the last index is 9, so there is no eleventh place and the order must
    // stay untouched.
    for (int count : {3, 10}) {
        Items(NumberedGroups(count));
        GroupManager few("data\\items.xml", nullptr, "loc");
        std::vector<std::string> before = Order(few);
        few.PlaceTutorialGroup("g1");
        EXPECT_EQ(Order(few), before) << count;
    }
}

TEST_F(QuestGroups, SaveAndLoadKeepOrderAndFoundFlags)
{
    Items("<items><a group='g1'/><b group='g2'/><c group='g2'/><d group='g3'/></items>");
    GroupManager saved("data\\items.xml", nullptr, "loc");
    // Makes the order differ from the file's, so the later load has to reorder the groups to pass.
    std::swap(saved.groups[0], saved.groups[2]);
    saved.FindItem("c")->found = true;
    ProfileScene record("loc");
    saved.SaveState(record, 1);
    EXPECT_EQ(record.GetGroupOrder(1), (GroupOrderList{"g3", "g2", "g1"}));
    // Items are recorded group by group in the current group order, and in file order inside a
    // group, hence d, then b and c, then a.
    EXPECT_EQ(record.GetItems(1), (FoundItemList{{"d", false}, {"b", false}, {"c", true}, {"a", false}}));

    // A name the file no longer has leaves its place as it was.
    record.GetGroupOrder(1)[1] = "gone";
    // An item record that matches nothing in the file must be passed over by the load.
    record.GetItems(1).emplace_back("zzz", true);
    GroupManager loaded("data\\items.xml", nullptr, "loc");
    loaded.FindItem("a")->found = true; // never cleared by a load
    loaded.LoadState(record, 1);
    // The new manager starts as g1, g2, g3. The saved names put g3 first and g1 last, and g2
    // remains in the middle although its entry was renamed.
    EXPECT_EQ(Order(loaded), (std::vector<std::string>{"g3", "g2", "g1"}));
    EXPECT_TRUE(loaded.FindItem("c")->found);
    EXPECT_TRUE(loaded.FindItem("a")->found);
    EXPECT_FALSE(loaded.FindItem("b")->found);
    EXPECT_EQ(loaded.FindGroupByItem("c")->groupName, "g2");
}

TEST_F(QuestGroups, GroupLayersFollowTheListPlace)
{
    s.WriteData("scenes\\room.xml", "<room><layers>" + Box("shared", 0, 0, 10, 10) + Box("solo", 20, 0, 10, 10) +
                                        "</layers><maps/></room>");
    // "shared" belongs to both groups, and "missing" has no layer in the scene, so the update has
    // to cope with a failed lookup.
    Items("<items><a group='on'><p layer='shared'/></a><b group='off'><p layer='shared'/><p layer='solo'/>"
          "<p layer='missing'/></b></items>");
    auto player = s.Player("scenes\\room.xml");
    player->Start();
    GroupManager manager("data\\items.xml", nullptr, "loc");
    auto enabled = [&](const char* path) { return player->FindLayer(path)->GetTestWindow()->enabled; };

    EXPECT_FALSE(manager.UpdateGroupLayers(player.get()));
    Group& off = *manager.GetGroup("off");
    off.offList = true;
    off.changed = true;
    EXPECT_TRUE(manager.UpdateGroupLayers(player.get()));
    EXPECT_TRUE(enabled("shared")); // still listed by a group on the list
    EXPECT_FALSE(enabled("solo"));
    EXPECT_FALSE(off.changed);
    EXPECT_TRUE(manager.layersToDisable.empty());

    // No change: nothing is touched.
    player->FindLayer("solo")->SetEnabled(true);
    // The group is still off the list, yet "solo" stays enabled: the update acts on the changed
    // flag, not on the list flag alone.
    EXPECT_FALSE(manager.UpdateGroupLayers(player.get()));
    EXPECT_TRUE(enabled("solo"));

    off.offList = false;
    off.changed = true;
    // Switched off by hand first, since it was enabled above; otherwise the final check would pass
    // even if the update did nothing.
    player->FindLayer("solo")->SetEnabled(false);
    EXPECT_TRUE(manager.UpdateGroupLayers(player.get()));
    EXPECT_TRUE(enabled("solo"));
}

} // namespace
