// Hint spots of hidden-object scenes read with the level description of a
// location, and the files of the hint system read through the file manager.
#include "HintTestSupport.h"

#include "quest_engine/hints/HiddenObjectsHintManager.h"
#include "quest_engine/hints/LocationInfo.h"
#include "scene_tools_player/SceneTestSupport.h"

using namespace hinttest;
using scenetest::Box;

namespace {

// Sets up one location with two close-ups from files written for the test. Load writes the hints
// file, reads the level description, creates the scene players and returns the manager; tests then
// change variables and ask for hints again. The variables, the location record and the players
// belong to the fixture and so outlive the manager a test holds.
struct HoHints : ::testing::Test {
    HoHints()
    {
        s.WriteData("data\\scenes\\room\\scene.xml",
                    "<room><layers>" + Box("pier", 100, 50, 600, 600, "", Box("anchor", 20, 30, 300, 400)) +
                        Box("lamp", 0, 0, 10, 10) + "</layers><maps/></room>");
        s.WriteData("data\\scenes\\room\\closeup.xml", "<closeup><layers>" + Box("box", 10, 20, 30, 40) +
                                                           "</layers><maps/></closeup>");
        s.WriteData("data\\scenes\\room\\bare.xml", "<bare><layers/><maps/></bare>");
        s.WriteData("data\\scenes\\room\\closeup_hints.xml",
                    "<hints><e condition=\"open='1'\"><layer name='box' radius='3'/></e></hints>");
    }

    // The location "room" with its close-ups "closeup" (hints) and "bare"
    // (no hints file), each shown by a scene player of that name.
    std::unique_ptr<HiddenObjectsHintManager> Load(const std::string& hints)
    {
        s.WriteData("data\\scenes\\room\\hints.xml", hints);
        const std::string level = "<level place='room' scene_folder='room' scene_file='scene.xml' "
                                  "hints_file='hints.xml' items_file='items.xml'><subscreens>"
                                  "<closeup scene_folder='room' scene_file='closeup.xml' hints_file='closeup_hints.xml'/>"
                                  "<bare scene_folder='room' scene_file='bare.xml'/></subscreens></level>";
        element = Parse(level);
        info = std::make_unique<LocationInfo>(element.get());
        // Players stay in the group between calls, so each name is created only once; room is the
        // one whose scene file is not named after it.
        for (const char* name : {"room", "closeup", "bare"})
            if (!group.FindPlayerByName(name))
                group.CreatePlayer(name, "data\\scenes\\room\\" + std::string(name == std::string("room") ? "scene" : name) + ".xml",
                                   s.gui->GetRootWindow(), nullptr);
        // The manager works on variables itself, not on a copy: values set after Load change what
        // the next selection returns.
        return std::make_unique<HiddenObjectsHintManager>(&variables, *info, &group);
    }

    scenetest::SceneServices s;
    SceneTools::SceneVariableManager variables;
    SceneTools::ScenePlayerCreatorBase creator{s.keeper.get(), nullptr, nullptr, nullptr};
    SceneTools::ScenePlayersGroup group{&creator, nullptr};
    std::unique_ptr<XMLNodeA> element;
    std::unique_ptr<LocationInfo> info;
};

// One path per point, in the order of the entries and of the points inside them; an entry with two
// points adds two.
std::vector<std::string> Paths(const std::vector<const HintEntry*>& entries)
{
    std::vector<std::string> paths;
    for (const HintEntry* entry : entries)
        for (const HintPoint& point : entry->points)
            paths.push_back(point.layerPath);
    return paths;
}

TEST_F(HoHints, SpotsOfLayersAndPoints)
{
    auto manager = Load("<hints><e condition=\"a!='1'\"><layer name='pier/anchor'/><point position='100 200'/>"
                        "<point position='1.5 -2' radius='7'/><mark/>text</e></hints>");
    // items.xml is not written by this test, so the description only builds the path and does not
    // open the file.
    ASSERT_EQ(info->itemFiles, std::vector<std::string>{"data\\scenes\\room\\items.xml"});
    std::vector<const HintEntry*> entries;
    // Nothing has set a, and a!='1' holds for a variable without a value.
    manager->SelectAvaliableHints("room", entries);
    ASSERT_EQ(entries.size(), 1u);
    const std::vector<HintPoint>& points = entries[0]->points;
    // The layer, two points and mark make four; the bare text after the elements makes none.
    ASSERT_EQ(points.size(), 4u);
    // A 300 x 400 window at (20, 30) inside its parent at (100, 50).
    EXPECT_EQ(points[0].layerPath, "pier/anchor");
    // The spot is the centre of the window: 100 + 20 + 300 / 2 = 270 and 50 + 30 + 400 / 2 = 280.
    EXPECT_FLOAT_EQ(points[0].position.x, 270.0f);
    EXPECT_FLOAT_EQ(points[0].position.y, 280.0f);
    EXPECT_FLOAT_EQ(points[0].size, 260.0f);
    // A spot without a layer is named by its coordinates with four decimals; without a radius its
    // size is 0.
    EXPECT_EQ(points[1].layerPath, "100.0000 200.0000");
    EXPECT_EQ(points[1].size, 0.0f);
    EXPECT_EQ(points[1].position.y, 200.0f);
    EXPECT_EQ(points[2].layerPath, "1.5000 -2.0000");
    EXPECT_EQ(points[2].size, 7.0f);
    EXPECT_EQ(points[3].layerPath, ""); // any other element: a spot at (0, 0)
    EXPECT_EQ(points[3].position.x, 0.0f);
}

TEST_F(HoHints, ConditionsFollowTheVariablesAndCloseUpsHaveTheirOwnSpots)
{
    // found is not set at first, so only the first entry holds; setting it to 1 ends that one, and
    // the second is expected once door is open too.
    auto manager = Load("<hints><a condition=\"found!='1'\"><layer name='lamp'/></a>"
                        "<b condition=\"found='1'^door='open'\"><layer name='pier'/></b></hints>");
    std::vector<const HintEntry*> entries;
    manager->SelectAvaliableHints("room", entries);
    EXPECT_EQ(Paths(entries), std::vector<std::string>{"lamp"});
    variables.SetVariable("found", "1");
    variables.SetVariable("door", "open");
    // The vector is reused and afterwards holds only the new result, so the call replaces what was
    // in it.
    manager->SelectAvaliableHints("room", entries);
    EXPECT_EQ(Paths(entries), std::vector<std::string>{"pier"});

    manager->SelectAvaliableHints("closeup", entries);
    EXPECT_TRUE(entries.empty());
    variables.SetVariable("open", "1");
    manager->SelectAvaliableHints("closeup", entries);
    ASSERT_EQ(Paths(entries), std::vector<std::string>{"box"});
    EXPECT_EQ(entries[0]->points[0].size, 3.0f);
    manager->SelectAvaliableHints("bare", entries); // read, without a hints file
    EXPECT_TRUE(entries.empty());
    // A known scene without hints gives an empty list, but a name that is no scene of the location
    // is a fatal error.
    EXPECT_EQ(FatalText([&] { manager->SelectAvaliableHints("attic", entries); }),
              "HiddenObjectsHintManager::SelectAvaliableHints: Cannot find scene 'attic'!");
}

TEST_F(HoHints, BrokenFilesStop)
{
    const std::string prefix = "Error in hints.xml file 'data\\scenes\\room\\hints.xml': ";
    const std::pair<std::string, std::string> cases[] = {
        {"<hints><e><point/></e></hints>", prefix + "Cannot find condition attribute!"},
        {"<hints><e condition='x'><layer/></e></hints>",
         prefix + "layer node does not contain attribute with name of layer!"},
        {"<hints><e condition='x'><layer name='pier/rope'/></e></hints>", prefix + "Cannot find layer 'pier/rope'!"},
        {"<hints><e condition='x'>", "XML format error in file '"},
    };
    // Only the beginning is compared, cut to the length of the expected text, because the format
    // error goes on with details not listed in the case.
    for (const auto& c : cases)
        EXPECT_EQ(FatalText([&] { Load(c.first); }).substr(0, c.second.size()), c.second) << c.first;
}

TEST_F(HoHints, LevelDescriptionRecords)
{
    s.WriteData("data\\scenes\\room\\groups.xml",
                "<groups><a items_file='a.xml'/><b/><c items_file='\\c.xml'/></groups>");
    // The parsed tree dies at the end of this statement while location is used further on, so the
    // record has to hold copies of what it read.
    auto location = LocationInfo(Parse("<l place='room' scene_folder='room\\' scene_file='s.xml' "
                                       "item_groups_file='groups.xml' glints_file='g.xml'/>")
                                     .get());
    // b names no file and is skipped. The folder's trailing backslash and the leading one of c's
    // name leave a single separator here, whereas the glints path below keeps both the folder's
    // backslash and the added one.
    EXPECT_EQ(location.itemFiles,
              (std::vector<std::string>{"data\\scenes\\room\\a.xml", "data\\scenes\\room\\c.xml"}));
    EXPECT_EQ(location.glintsFilePath, "data\\scenes\\room\\\\g.xml");
    EXPECT_EQ(location.hintsFilePath, "");
    EXPECT_EQ(location.GetSceneName(), "room");
    EXPECT_TRUE(location.subscreens.empty());
    // A missing attribute is named with the element and place that lack it.
    const std::pair<const char*, const char*> missing[] = {
        {"<l scene_folder='a' scene_file='b'/>", "Scene description 'l' has no 'place' attribute"},
        {"<l place='a' scene_file='b'/>", "Scene description 'l' of place 'a' has no 'scene_folder' attribute"},
        {"<level place='a' scene_folder='b'/>",
         "Scene description 'level' of place 'a' has no 'scene_file' attribute"},
        {"<l place='a' scene_folder='b' scene_file='c'><subscreens><box scene_folder='d'/></subscreens></l>",
         "Scene description 'box' has no 'scene_file' attribute"},
    };
    for (const auto& entry : missing) {
        const char* xml = entry.first;
        EXPECT_EQ(FatalText([&] { LocationInfo(Parse(xml).get()); }), entry.second) << xml;
    }
}

TEST_F(HoHints, HintSystemReadsItsFilesByPlayMode)
{
    for (const char* file : {"quest_se.xml", "navigation_se.xml"})
        s.WriteData(std::string("data\\hint_system\\") + file,
                    SourceFile(std::string("content/data/hint_system/") + file));
    HintSystem system(&variables, HintSystem::QuestFilePath("se"), HintSystem::NavigationFilePath("se"));
    HintResult result;
    system.GetHint("harbour_lighthouse", result);
    EXPECT_EQ(result.layer, "ferryman");

    // The error names quest_ce.xml although no file x was written either, so the quest file is the
    // first to be opened.
    const std::string missing = FatalText([&] { HintSystem(&variables, HintSystem::QuestFilePath("ce"), "x"); });
    EXPECT_EQ(missing.rfind("Failed to open '", 0), 0u) << missing;
    EXPECT_NE(missing.find("quest_ce.xml' file"), std::string::npos) << missing;
    // A file with only an XML comment has no root element, which is an error and not an empty set
    // of hints.
    s.WriteData("data\\hint_system\\quest_xx.xml", "<!-- nothing yet -->");
    const std::string empty = FatalText([&] { HintSystem(&variables, HintSystem::QuestFilePath("xx"), "x"); });
    EXPECT_NE(empty.find("quest_xx.xml' at position 0: No document element found"), std::string::npos) << empty;
}

TEST_F(HoHints, SampleHarbourSpots)
{
    // The harbour's hints file over a stand-in scene with its item layers.
    s.WriteData("data\\scenes\\room\\scene.xml",
                "<room><layers>" +
                    Box("pier", 0, 0, 1366, 768, "", Box("anchor", 200, 380, 40, 60) + Box("rope", 280, 480, 40, 40)) +
                    Box("boats", 0, 0, 1366, 768, "", Box("small_anchor", 620, 360, 40, 40) + Box("net", 680, 500, 40, 40)) +
                    "</layers><maps/></room>");
    // The scene written above needs each layer the hints file names, because loading stops at a
    // layer it cannot find.
    auto manager = Load(SourceFile("content/data/scenes/harbour_lighthouse/hints.xml"));
    std::vector<const HintEntry*> entries;
    manager->SelectAvaliableHints("room", entries);
    EXPECT_EQ(Paths(entries), (std::vector<std::string>{"pier/anchor", "boats/small_anchor", "pier/rope", "boats/net",
                                                        "900.0000 120.0000"}));
    // The name holds harbour_lighthouse although this level calls its place room: the conditions
    // use the names written in the hints file.
    variables.SetVariable("_collected-harbour_lighthouse-pier/rope", "1");
    manager->SelectAvaliableHints("room", entries);
    EXPECT_EQ(entries.size(), 4u); // the net is still open
    variables.SetVariable("_collected-harbour_lighthouse-boats/net", "1");
    variables.SetVariable("_collected-harbour_lighthouse-pier/anchor", "1");
    manager->SelectAvaliableHints("room", entries);
    // small_anchor and the plain point are left, as none of the three variables set so far closes
    // them.
    EXPECT_EQ(Paths(entries), (std::vector<std::string>{"boats/small_anchor", "900.0000 120.0000"}));
}

} // namespace
