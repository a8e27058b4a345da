/*
 * Checks inventory items, drop zones and the crosses that mark a wrong click. The item tests parse
 * XML held in a string and ask the item for texts, icons, conditions and zone use; some answers
 * depend on the fixture's variables, so the order of the SetVariable calls matters. The drop zone
 * tests build a small scene, start its player and test boxes against a layer, first with chosen
 * boxes and then against a plain point-by-point search. The cross test sets the frame time and
 * counts what is left after each update.
 */
#include "quest_engine/inventory/DropZone.h"
#include "quest_engine/inventory/InventoryItemInfo.h"

#include "engine/core/Errors.h"
#include "engine/gui_text/GUITextTool.h"
#include "engine/xml/XMLParser.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/variables/SceneVariableManager.h"
#include "scene_tools_player/SceneTestSupport.h"

#include <gtest/gtest.h>

using namespace QuestEngine;
using scenetest::Box;
using VelkorEngine::Vector2;

namespace {

// The tree is handed over through root, so it outlives the local parser. The text comes from
// memory and the file name is only a label, but ItemDescriptionErrorsAreFatal compares messages
// that contain it, so the two must change together.
std::unique_ptr<XMLNodeA> Parse(const std::string& xml)
{
    std::unique_ptr<XMLNodeA> root;
    GameTools::XMLParser parser;
    parser.ParseBuffer(xml.data(), xml.size(), L"inventory.xml", root);
    return root;
}

// Members are destroyed in reverse order, so texts goes while the services in s still exist. Each
// test gets a new fixture, so a variable set in one test does not reach the next.
struct QuestInventory : ::testing::Test {
    QuestInventory()
    {
        // Two routes lead to a display name: key has no text attribute and is found by its element
        // name under gameplay/inventory_items, while lamp gives the path own. The file is written
        // before the text tool is made, so it is there to be read.
        s.WriteData("data\\texts\\texts.xml", "<texts language='C'><gameplay><inventory_items><key text='Key'/>"
                                              "</inventory_items></gameplay><own text='Own name'/></texts>");
        texts = std::make_unique<GUITools::GUITextTool>();
    }
    scenetest::SceneServices s;
    std::unique_ptr<GUITools::GUITextTool> texts;
    SceneTools::SceneVariableManager variables;
};

TEST_F(QuestInventory, ItemDescriptionReadsIconsPartsAndZones)
{
    // What is left out counts too: the first i has no count and stands for 1, offset_point has one
    // number so the second becomes 0, key names no model and gets the default, and zone a has no
    // condition.
    auto root = Parse("<items><key shader='inv/key' offset_point='5' interactive='1' sound='s/key'>"
                      "<parts><bow shader='inv/bow'/><blade shader='inv/blade'/><bow shader='inv/other'/></parts>"
                      "<icon><i shader='inv/k1'/><i count='3' shader='inv/k3'/></icon>"
                      "<drop_zones><a animated_application='1' sound='s/a'/><b condition=\"door='open'\"/></drop_zones>"
                      "</key>"
                      "<lamp shader='inv/lamp' text='own'><icon_by_condition>"
                      "<z condition=\"y='1'\" shader='inv/z'/><a condition=\"x='1'\" shader='inv/a'/>"
                      "</icon_by_condition></lamp></items>");
    InventoryItemInfo key(texts.get(), root->GetChild("key"));
    EXPECT_EQ(key.displayName, L"Key");
    EXPECT_EQ(key.largeMaterial, "inv/key_big");
    EXPECT_EQ(key.model, "inventory/models/default_animation");
    EXPECT_EQ(key.offsetPoint[0], 5.0f);
    EXPECT_EQ(key.offsetPoint[1], 0.0f);
    EXPECT_TRUE(key.interactive);
    EXPECT_EQ(key.partCount, 3); // every child counts, the duplicate's material does not
    EXPECT_EQ(key.GetPartMaterial("bow"), "inv/bow");
    EXPECT_EQ(key.GetPartMaterial("nope"), "");
    EXPECT_EQ(key.GetIconName(&variables, 3), "inv/k3");
    EXPECT_EQ(key.GetIconName(&variables, 1), "inv/k1");
    // Counts must match exactly. No icon is given for 2, so the item's own shader is used and not
    // the icon of a nearby count.
    EXPECT_EQ(key.GetIconName(&variables, 2), "inv/key");
    EXPECT_EQ(key.GetDropZoneSound("a"), "s/a");
    EXPECT_EQ(key.GetDropZoneSound("zz"), "");

    EXPECT_TRUE(key.CheckDropZoneCondition("a", &variables)); // empty condition
    // An unknown zone passes just as an empty condition does, so a true answer does not prove that
    // the item has such a zone.
    EXPECT_TRUE(key.CheckDropZoneCondition("zz", &variables));
    EXPECT_FALSE(key.CheckDropZoneCondition("b", &variables));
    // The condition is worked out at each call, so the same item changes its answer without being
    // built again.
    variables.SetVariable("door", "open");
    EXPECT_TRUE(key.CheckDropZoneCondition("b", &variables));

    // The flag is written by both calls: a sets it to true, and b, which has no
    // animated_application, sets it back to false. usedUp waits for the last unused zone, so it is
    // still false while b remains.
    bool animated = false;
    key.MarkDropZoneUsed("a", animated);
    EXPECT_TRUE(animated);
    EXPECT_FALSE(key.usedUp);
    key.MarkDropZoneUsed("b", animated);
    EXPECT_FALSE(animated);
    EXPECT_TRUE(key.usedUp);
    // The x shows that the vector is emptied before it is filled, not appended to.
    std::vector<std::string> unused{"x"};
    key.GetUnusedDropZones(unused);
    EXPECT_TRUE(unused.empty());
    key.RestoreUnusedDropZones({"b"});
    key.GetUnusedDropZones(unused);
    EXPECT_EQ(unused, std::vector<std::string>{"b"});
    EXPECT_TRUE(key.usedUp); // restoring leaves the flag alone

    InventoryItemInfo lamp(texts.get(), root->GetChild("lamp"));
    EXPECT_EQ(lamp.displayName, L"Own name");
    EXPECT_EQ(lamp.partCount, 1);
    EXPECT_EQ(lamp.GetIconName(&variables, 1), "inv/lamp");
    // Both conditions hold from here on. z comes first in the XML, yet a wins, because x='1' sorts
    // before y='1'.
    variables.SetVariable("x", "1");
    variables.SetVariable("y", "1");
    EXPECT_EQ(lamp.GetIconName(&variables, 1), "inv/a"); // sorted by condition text
    // An item without zones leaves the output argument unwritten, so a caller has to give it a
    // value beforehand.
    bool untouched = true;
    lamp.MarkDropZoneUsed("a", untouched); // no zones: used up at once
    EXPECT_TRUE(lamp.usedUp);
    EXPECT_TRUE(untouched);
}

TEST_F(QuestInventory, ItemDescriptionErrorsAreFatal)
{
    // The first item has a shader, so that the clash of icon nodes is the only fault it can be
    // stopped for.
    struct Case {
        const char* xml;
        std::wstring message;
    } cases[] = {
        {"<k shader='a'><icon/><icon_by_condition/></k>",
         L"Item 'k' in inventory.xml contains both 'icon' and 'icon_by_condition' nodes!"},
        {"<k/>", L"Item 'k' in inventory.xml has no 'shader'!"},
        {"<k shader='a'><parts><p/></parts></k>", L"Item 'k' in inventory.xml: element 'p' has no 'shader'!"},
    };
    for (const Case& c : cases) {
        auto root = Parse(c.xml);
        try {
            InventoryItemInfo info(texts.get(), root.get());
            ADD_FAILURE() << c.xml;
        } catch (const VelkorEngine::FatalError& error) {
            EXPECT_EQ(error.message, c.message);
        }
    }
}

TEST(QuestDropZoneText, AcceptedItemsAndOverlap)
{
    // All whitespace goes, even inside a name, so "ro pe" becomes rope. Empty names at the end are
    // dropped, which leaves nothing of "||", but one between two names is kept and holds its
    // place.
    struct Case {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {" key | lamp |", {"key", "lamp"}},
        {"key||lamp", {"key", "", "lamp"}},
        {"||", {}},
        {"", {}},
        {"\tro pe\n", {"rope"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseAcceptedItems(c.text), c.names) << c.text;

    // The arguments are centres and half sizes. Half sizes of 10 and 10 touch at a distance of 20;
    // a small tolerance still accepts 20.0001 but not 20.01.
    EXPECT_TRUE(RectsOverlap({0, 0}, {10, 10}, {20.0001f, 0}, {10, 10}));
    EXPECT_FALSE(RectsOverlap({0, 0}, {10, 10}, {20.01f, 0}, {10, 10}));
    EXPECT_FALSE(RectsOverlap({0, 0}, {10, 10}, {0, 25}, {10, 10}));
}

TEST_F(QuestInventory, DropZoneHitTest)
{
    // cover has the same rectangle as wall and comes later in the list, so it lies on top and no
    // point of wall is left to hit.
    s.WriteData("scenes\\room.xml",
                "<room><layers>" + Box("chest", 100, 100, 200, 200, "accepts_items='key|lamp'") +
                    Box("wall", 600, 0, 400, 400, "accepts_items='key'") + Box("cover", 600, 0, 400, 400) +
                    "</layers><maps/></room>");
    auto player = s.Player("scenes\\room.xml");
    player->Start();
    DropZone chest(player->FindLayer("chest"));
    DropZone wall(player->FindLayer("wall"));
    EXPECT_EQ(chest.name, "chest");
    EXPECT_TRUE(chest.AcceptsItem("lamp"));
    EXPECT_FALSE(wall.AcceptsItem("lamp"));
    EXPECT_EQ(chest.GetUseHandler("key"), "ON_USE_key_ON_chest");

    // In the third case the probes centre on -200 + 128 = -72 and reach 128 further, to 56, short
    // of the chest's edge at 100. The far box fails the rectangle check first and costs no probe.
    struct Case {
        const char* what;
        const DropZone* zone;
        Vector2 boxMin;
        Vector2 boxMax;
        bool hit;
        int32_t probes; // -1: not checked
    } cases[] = {
        {"box on the zone", &chest, {100, 100}, {356, 356}, true, -1},
        {"box far away", &chest, {1000, 900}, {1256, 1156}, false, 0},
        // A large box overlaps the zone, but the probes stay near its corner.
        {"box whose probes miss", &chest, {-200, -200}, {150, 150}, false, DropZone::kMaxProbes},
        {"zone covered everywhere", &wall, {700, 100}, {956, 356}, false, DropZone::kMaxProbes},
    };
    for (const Case& c : cases) {
        int32_t probes = -2;
        EXPECT_EQ(c.zone->HitTest(c.boxMin, c.boxMax, player.get(), &probes), c.hit)
            << c.what;
        if (c.probes >= 0) {
            EXPECT_EQ(probes, c.probes) << c.what;
        }
    }
    // The box is the one that hit before, so only the disabled layer can explain the miss.
    player->FindLayer("chest")->SetEnabled(false);
    EXPECT_FALSE(chest.HitTest({100, 100}, {356, 356}, player.get()));
}

// The hit test takes each layer's rectangle once per call; its answers and
// its probe counts must stay those of asking the scene for the top-most
// layer at every probe point.
TEST_F(QuestInventory, DropZoneHitTestAgreesWithTheScenesOwnHitTest)
{
    // beam crosses the chest and lid and lock sit inside it, so some probes within its rectangle
    // meet another layer. ghost would cover everything if a disabled layer counted.
    s.WriteData("scenes\\room.xml",
                "<room><layers>" + Box("floor", 0, 0, 800, 600) +
                    Box("chest", 200, 150, 300, 250, "accepts_items='key'",
                        Box("lid", 20, 180, 260, 60) + Box("lock", 130, 100, 40, 40)) +
                    Box("beam", 350, 0, 30, 600) + Box("ghost", 0, 0, 800, 600) + "</layers><maps/></room>");
    auto player = s.Player("scenes\\room.xml");
    player->Start();
    player->FindLayer("ghost")->SetEnabled(false);
    DropZone chest(player->FindLayer("chest"));
    const SceneTools::SceneLayerContainer* layers = player->GetLayerContainer();

    // Walks square rings around boxMin + 128, whatever the box's real size, with a probe every 8
    // units. A ring of side 16 has 8 probes and one of side 256 has 128, so a full miss costs
    // 1088. The order of the walk matters, because the count stops at the first hit.
    auto reference = [&](Vector2 boxMin, int32_t& probes) {
        probes = 0;
        const Vector2 c{boxMin.x + 128, boxMin.y + 128};
        const Vector2 directions[4] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
        for (int side = 16; side <= 256; side += 16) {
            Vector2 p{c.x - side / 2.0f, c.y + side / 2.0f};
            for (const Vector2& d : directions)
                for (int step = 0; step < side; ++step) {
                    if (step % 8 == 0) {
                        ++probes;
                        if (layers->GetLayerAtPoint(p) == chest.layer)
                            return true;
                    }
                    p.x += d.x;
                    p.y += d.y;
                }
        }
        return false;
    };
    // A fixed seed gives the same 300 boxes on each run, so a failure can be repeated. The top 24
    // bits fit a float exactly, which keeps the result below range.
    uint32_t seed = 12345;
    auto next = [&](float range) {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24) * range;
    };
    int hits = 0;
    for (int i = 0; i < 300; ++i) {
        const Vector2 boxMin{next(700) - 150, next(600) - 150};
        const Vector2 boxMax{boxMin.x + 40 + next(300), boxMin.y + 40 + next(300)};
        int32_t probes = -1;
        int32_t expectedProbes = -1;
        const bool hit = chest.HitTest(boxMin, boxMax, player.get(), &probes);
        const bool overlap = RectsOverlap({350, 275}, {150, 125}, {(boxMin.x + boxMax.x) / 2, (boxMin.y + boxMax.y) / 2},
                                          {(boxMax.x - boxMin.x) / 2, (boxMax.y - boxMin.y) / 2});
        // Without an overlap the reference is not run and expectedProbes stays -1, which is why
        // the counts are compared only under overlap.
        const bool expected = overlap && reference(boxMin, expectedProbes);
        ASSERT_EQ(hit, expected) << boxMin.x << " " << boxMin.y;
        if (overlap) {
            ASSERT_EQ(probes, expectedProbes) << boxMin.x << " " << boxMin.y;
        }
        hits += hit;
    }
    EXPECT_GT(hits, 30); // the table is not all misses
}

TEST_F(QuestInventory, WrongClickCrossesFadeWithinASecond)
{
    WrongClickMarkers markers(s.gui->GetRootWindow(), s.keeper.get());
    // Four updates of 0.25 make exactly one second. Each cross is added one update after the one
    // before, so from the fourth update on they go one at a time.
    s.timers.frameTime = 0.25f;
    markers.Add({100, 100});
    ASSERT_EQ(markers.crosses.size(), 1u);
    EXPECT_EQ(markers.crosses[0]->GetControl()->position.x, 84.0f);
    EXPECT_EQ(markers.crosses[0]->GetControl()->size.y, 64.0f);
    markers.Update();
    markers.Add({200, 100});
    markers.Update();
    markers.Add({300, 100});
    markers.Update();
    EXPECT_EQ(markers.crosses.size(), 3u);
    markers.Update(); // the first one has had its second
    EXPECT_EQ(markers.crosses.size(), 2u);
    markers.Update();
    EXPECT_EQ(markers.crosses.size(), 1u);
    markers.Update();
    EXPECT_TRUE(markers.crosses.empty());
}

} // namespace
