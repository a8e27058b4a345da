// The sample game's inventory bar, cursor set, inventory close-up and
// dialog texts load and work together.
#include "InventoryTestSupport.h"

#include "game/play/cursor/GUIGameCursor.h"
#include "game/play/inventory/InventorySubscreenManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string Content(const std::string& relative)
{
    std::ifstream in(std::string(VELKOR_TEST_SOURCE_DIR) + "/content/data/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << relative;
    return text.str();
}

TEST(InventoryContent, SampleBarCursorsAndCloseUpWork)
{
    invtest::BarFixture f(Content("ingame_ui/ui_inventory.xml"));
    f.s.WriteData("data\\ingame_ui\\ui_inventory.lua", Content("ingame_ui/ui_inventory.lua"));
    f.s.WriteData("data\\cursors\\cursors.xml", Content("cursors/cursors.xml"));
    for (const char* file : {"inventory_subscreens.xml", "gear\\gear.xml", "gear\\gear.lua", "music_box\\music_box.xml",
                             "music_box\\music_box.lua"}) {
        std::string relative = std::string("inventory_scenes/") + file;
        for (char& c : relative)
            if (c == '\\')
                c = '/';
        f.s.WriteData(std::string("data\\inventory_scenes\\") + file, Content(relative));
    }
    const std::string inventory = Content("inventory/inventory.xml");
    GameTools::XMLParser parser;
    parser.ParseBuffer(inventory.data(), inventory.size(), L"inventory.xml", f.description);
    SceneTools::RegisterScriptBinding();
    f.Make();
    EXPECT_EQ(f.bar->slotsCount, 3u);

    // The pop-up's close button asks the bar to close it.
    f.bar->ShowGiveItemPopUp();
    f.bar->AddItemWithFlight("crank");
    // The item waits in the pop-up drawn at full strength: no see-through
    // window between it and the pop-up's frame dims it (the frame itself
    // fades the whole pop-up in and out).
    f.Frames(20);
    QuestEngine::InventoryItemManager* crank = f.bar->slots.back()->item;
    ASSERT_EQ(crank->flights.size(), 1u);
    const VelkorEngine::GUIWindow* frame = f.bar->popUp->popUpLayer->GetWindow();
    float strength = 1.0f;
    const VelkorEngine::GUIWindow* window = crank->flights[0]->picture->GetWindow();
    for (; window != nullptr && window != frame; window = window->parent)
        strength *= window->alpha;
    ASSERT_EQ(window, frame) << "the item waits inside the pop-up";
    EXPECT_GT(strength, 0.9f);
    f.variables.SetVariable("_is_give_item_popup_window_close", "1");
    f.Frame();
    EXPECT_FALSE(f.bar->popUp->open);

    TheGame::GUIGameCursor cursor(f.s.keeper.get(), f.s.gui->GetRootWindow());
    cursor.LoadTextures();
    for (const char* key : {"default", "click", "finger", "arrow_back"})
        EXPECT_NE(cursor.GetCursorInfo(key), nullptr) << key;

    // The gear's close-up opens from its slot and closes itself after its
    // shrinking fade.
    TheGame::InventorySubscreenManager closeUps(f.s.gui->GetRootWindow(), &f.variables,
                                                TheGame::InventorySubscreenManager::kBaseFolder, f.s.keeper.get(),
                                                nullptr, nullptr);
    closeUps.Open("gear", {400, 40});
    ASSERT_NE(closeUps.current, nullptr);
    closeUps.RequestClose(closeUps.current);
    for (int i = 0; i < 20 && closeUps.current != nullptr; ++i) {
        f.s.Pass({1000, 1000}, false, false);
        closeUps.group->Update();
        closeUps.Update(0);
    }
    EXPECT_EQ(closeUps.current, nullptr);

    // The music box's close-up, opened from the bar, is told its slot's point.
    closeUps.Open("music_box", {510, 41});
    ASSERT_NE(closeUps.current, nullptr);
    EXPECT_EQ(closeUps.current->name, "iss_music_box");
    EXPECT_EQ(f.variables.GetVariable("music_box_opened_from"), "510 41");
}

TEST(InventoryContent, DialogListsHaveTheirPhrases)
{
    scenetest::SceneServices s;
    s.WriteData("data\\texts\\texts.xml", Content("texts/texts.xml"));
    GUITools::GUITextTool texts;
    std::vector<std::string> phrases;
    texts.GetSubKeys("gameplay/dialogs/lighthouse_keeper/", phrases);
    EXPECT_EQ(phrases, (std::vector<std::string>{"p01", "p02", "p03"}));
    EXPECT_TRUE(texts.HasText("gameplay/comments/inventory_item_partially_collected"));
    EXPECT_EQ(TheGame::ReplaceItemName(texts.GetText("gameplay/ui/give_item_window/you_got_a"), L"Crank"),
              L"You got: Crank");
}

} // namespace
