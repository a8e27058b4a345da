// The sample game's quest files read by the classes that use them.
#include "quest_engine/groups/GroupManager.h"
#include "quest_engine/inventory/InventoryItemInfo.h"
#include "quest_engine/subscreens/Subscreen.h"

#include "engine/xml/XMLParser.h"
#include "scene_tools/variables/SceneVariableManager.h"
#include "scene_tools_player/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace QuestEngine;

namespace {

// Reads the bytes unchanged. A file that cannot be opened gives an empty string and no error, so a
// wrong path shows up only in the checks that follow.
std::string ContentFile(const std::string& relative)
{
    std::ifstream in(std::string(VELKOR_TEST_SOURCE_DIR) + "/content/data/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(QuestContent, SampleItemsInventoryAndCloseUpLoad)
{
    // Declared first so that it is destroyed last: the creator and the manager below are given
    // pointers taken from it.
    scenetest::SceneServices s;
    s.keeper->AddShader("sample_plain", s.shaders.GetShader(VelkorEngine::ShaderDescriptor(), VelkorEngine::ShaderSharedStatic, true, false));
    // Copies the files to where the loaders look, under data/. The level list is not among them;
    // it is parsed from memory further down.
    for (const char* file : {"scenes/harbour_lighthouse/items.xml", "scenes/harbour_lighthouse/boathouse.xml",
                             "inventory/inventory.xml"})
        s.WriteData(std::string("data/") + file, ContentFile(file));

    GroupManager groups("data\\scenes\\harbour_lighthouse\\items.xml", nullptr, "harbour_lighthouse");
    EXPECT_EQ(groups.groups.size(), 3u);
    // Nothing has been played yet, so all three groups count as unfinished.
    EXPECT_EQ(groups.GetUnfinishedGroupCount(), 3);

    std::unique_ptr<XMLNodeA> inventory;
    GameTools::XMLParser parser;
    parser.LoadFile("data\\inventory\\inventory.xml", inventory);
    ASSERT_TRUE(inventory);
    InventoryItemInfo crank(nullptr, inventory->GetChild("crank"));
    // Stops the test here if the list is empty, since the next line indexes it.
    ASSERT_EQ(crank.dropZones.size(), 1u);
    EXPECT_TRUE(crank.dropZones[0].animatedApplication);
    InventoryItemInfo gear(nullptr, inventory->GetChild("gear"));
    SceneTools::SceneVariableManager variables;
    EXPECT_EQ(gear.partCount, 2);
    // Asking with 1, below the part count of 2, gives the half-built picture.
    EXPECT_EQ(gear.GetIconName(&variables, 1), "inventory/items/gear_half");
    // No variable has been set, and the clock face does not take the gear in that state.
    EXPECT_FALSE(gear.CheckDropZoneCondition("clock_face", &variables));

    // The harbour's close-ups as the level list names them.
    const std::string levels = ContentFile("levels/levels.xml");
    // Owns the whole tree; the harbour pointer below points into it, so it must stay alive while
    // that is used.
    std::unique_ptr<XMLNodeA> levelsRoot;
    parser.ParseBuffer(levels.data(), levels.size(), L"levels.xml", levelsRoot);
    ASSERT_TRUE(levelsRoot);
    const XMLNodeA* harbour = nullptr;
    // A level without a place attribute is skipped, because building a string from a null pointer
    // is undefined. The loop does not stop at a match, so the last one would win.
    for (const XMLNodeA* level : levelsRoot->GetChild("main_game")->GetChildren())
        if (const char* place = level->GetAttribute("place"); place && std::string(place) == "harbour_lighthouse")
            harbour = level;
    ASSERT_NE(harbour, nullptr);
    // The group takes the creator's address and the manager takes the group's, so this order of
    // declaration lets each outlive its user.
    SceneTools::ScenePlayerCreatorBase creator(s.keeper.get(), nullptr, nullptr, nullptr);
    SceneTools::ScenePlayersGroup group(&creator, nullptr);
    SubscreenManager manager(harbour->GetChild("subscreens"), "data\\scenes\\", &group, s.gui->GetRootWindow());
    ASSERT_NE(manager.FindSubscreen("boathouse"), nullptr);
    EXPECT_NE(manager.FindSubscreen("boathouse")->closeButton, nullptr);
}

} // namespace
