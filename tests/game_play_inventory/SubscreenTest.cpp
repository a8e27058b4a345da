// Inventory close-ups: the description file, the open, close and pending
// sequence with the slot point handed to the scripts, script errors, and
// the saved state.
#include "game/play/inventory/InventorySubscreenManager.h"

#include "engine/core/Errors.h"
#include "engine/gui/GUIWindow.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/variables/SceneVariableManager.h"
#include "scene_tools_player/SceneTestSupport.h"

#include <gtest/gtest.h>

namespace {

using scenetest::Box;
using TheGame::InventorySubscreenManager;
using Lines = std::vector<std::wstring>;

// The constructor only writes the scene files, so a test calls Make() before it touches the
// manager. It may call Make() again for a new manager over the same files and variables, which is
// how a saved state is carried from one manager to the next.
struct InventoryCloseUps : ::testing::Test {
    InventoryCloseUps()
    {
        SceneTools::RegisterScriptBinding();
        // For "lamp" the script's ON_OPEN writes "open lamp " followed by x and y, so opening at
        // 120, 40 gives the line "open lamp 120 40". The handlers' output is how the tests see
        // which point the manager passed. The "broken" scene raises an error in ON_OPEN and has no
        // ON_CLOSE.
        for (std::string name : {"lamp", "lamp_inside", "box", "broken"}) {
            s.WriteData("data\\inventory_scenes\\items\\" + name + ".xml",
                        "<" + name + "><layers>" + Box("kessvar", 0, 0, 400, 300) +
                            Box("close_button", 380, 0, 20, 20, "type='button'") + "</layers><maps/><scripts>" +
                            "<script file_name='" + name + ".lua'/></scripts></" + name + ">");
            // clang-format off
            s.WriteData("data\\inventory_scenes\\items\\" + name + ".lua",
                        name == "broken" ? "function ON_OPEN(scene, x, y) error('boom') end\n"
                                         : "function ON_OPEN(scene, x, y) Write('open " + name +
                                               " ' .. x .. ' ' .. y) end\n"
                                               "function ON_CLOSE(scene, x, y) Write('close " + name +
                                               " ' .. x .. ' ' .. y) end\n");
            // clang-format on
        }
        // iss_lamp_inside is nested in iss_lamp and so becomes its child; the other entries stand
        // at the top level. The entries carry the prefix "iss_", while Open() is given the plain
        // item name, as in Open("lamp").
        s.WriteData("data\\inventory_scenes\\inventory_subscreens.xml",
                    "<subscreens><iss_lamp scene_folder='items' scene_file='lamp.xml'>"
                    "<iss_lamp_inside scene_folder='items' scene_file='lamp_inside.xml'/></iss_lamp>"
                    "<iss_box scene_folder='items' scene_file='box.xml'/>"
                    "<iss_broken scene_folder='items' scene_file='broken.xml'/></subscreens>");
    }
    void Make()
    {
        // The new manager is built before the assignment destroys the old one, so for a moment
        // both exist on the same root window. If the constructor throws, the old manager stays in
        // place.
        manager = std::make_unique<InventorySubscreenManager>(s.gui->GetRootWindow(), &variables,
                                                              InventorySubscreenManager::kBaseFolder, s.keeper.get(),
                                                              nullptr, nullptr);
    }
    void Frame(int32_t pause = 0)
    {
        // The point lies outside the 400 by 300 layers, so it touches neither the background nor
        // the close button.
        s.Pass({1000, 1000}, false, false);
        manager->group->Update();
        // This is the step in which a close reported through the variable takes effect, so tests
        // set the variable first and then run a frame.
        manager->Update(pause);
    }
    // The script lines since the last call.
    Lines Script()
    {
        Lines out;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. Other captured lines are thrown away, and since TakeLines() hands over what has
        // gathered, a bare Script() call serves to clear the record.
        for (const std::wstring& line : s.TakeLines())
            if (line.rfind(L"open ", 0) == 0 || line.rfind(L"close ", 0) == 0)
                out.push_back(line);
        return out;
    }
    std::string Current() const { return manager->current ? manager->current->name : std::string(); }

    // Members are destroyed in reverse order. The manager holds pointers into the services and to
    // the variables, so it must stay declared after both.
    scenetest::SceneServices s;
    SceneTools::SceneVariableManager variables;
    std::unique_ptr<InventorySubscreenManager> manager;
};

TEST_F(InventoryCloseUps, ReadsTheFileInOrderWithDepthSteps)
{
    Make();
    const auto& list = manager->subscreens->subscreens;
    // Stops the test here on a wrong count, since the loop below indexes names by the list's size.
    ASSERT_EQ(list.size(), 4u);
    const char* names[] = {"iss_lamp", "iss_lamp_inside", "iss_box", "iss_broken"};
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i]->name, names[i]);
        // The layers go up by 500 in file order, from 500 for iss_lamp to 2000 for iss_broken; the
        // nested entry takes its own step, 1000, right after its parent.
        EXPECT_EQ(list[i]->player->GetRootWindow()->layer, int32_t(500 * (i + 1)));
    }
    EXPECT_EQ(list[1]->parent, list[0].get());

    // Without its description file the manager cannot be built: the error is thrown out of the
    // constructor.
    std::filesystem::remove(s.folder.Path() + "/data/inventory_scenes/inventory_subscreens.xml");
    EXPECT_THROW(Make(), VelkorEngine::FatalError);
}

TEST_F(InventoryCloseUps, OpenCloseAndPendingWithTheSlotPoint)
{
    Make();
    manager->Open("lamp", {120, 40});
    EXPECT_EQ(Current(), "iss_lamp");
    EXPECT_EQ(Script(), Lines{L"open lamp 120 40"});
    manager->Open("lamp", {500, 500}); // already current: nothing
    EXPECT_EQ(Script(), Lines{});

    // Another item: the open one is asked to close with the old point; the
    // new one waits until the scripts report the close.
    manager->Open("box", {187, 40});
    EXPECT_EQ(Script(), Lines{L"close lamp 120 40"});
    EXPECT_EQ(Current(), "iss_lamp");
    ASSERT_NE(manager->pending, nullptr);
    // A frame without the close report changes nothing, however long the request has been pending.
    Frame();
    EXPECT_EQ(Current(), "iss_lamp");
    variables.SetVariable(InventorySubscreenManager::kCloseVariable, "1");
    Frame();
    // The report is used up by the frame that acts on it. Left at "1", it would close the newly
    // opened iss_box on the next frame.
    EXPECT_EQ(variables.GetVariable(InventorySubscreenManager::kCloseVariable), "");
    EXPECT_EQ(Current(), "iss_box");
    EXPECT_EQ(manager->pending, nullptr);
    // The pending close-up opens at the kept point of the first click.
    EXPECT_EQ(Script(), Lines{L"open box 120 40"});

    // A close-up closing into its parent drops the pending request.
    variables.SetVariable(InventorySubscreenManager::kCloseVariable, "1");
    Frame();
    // Clears the lines gathered so far, so that the last check of this part sees only its own
    // step.
    Script();
    manager->Open("lamp", {10, 20});
    // The child is made current by hand, without Open(), to set up a close that leads back to
    // iss_lamp.
    manager->current = manager->subscreens->FindSubscreen("iss_lamp_inside");
    manager->current->SetOpened(true);
    manager->Open("box", {30, 40});
    Script();
    variables.SetVariable(InventorySubscreenManager::kCloseVariable, "1");
    Frame();
    EXPECT_EQ(Current(), "iss_lamp");
    EXPECT_EQ(manager->pending, nullptr);
    EXPECT_EQ(Script(), Lines{});

    // An item with no close-up in the file is an error for the caller, not a request that is
    // quietly ignored.
    EXPECT_THROW(manager->Open("spoon", {0, 0}), VelkorEngine::FatalError);
}

// The error raised in ON_OPEN must not reach the caller of Open(). It ends up in the log as an
// error message, and the close-up is already current and open despite it.
TEST_F(InventoryCloseUps, AScriptErrorInOpenIsLoggedAndTheCloseUpStaysOpen)
{
    Make();
    manager->Open("broken", {1, 2});
    EXPECT_EQ(Current(), "iss_broken");
    EXPECT_TRUE(manager->current->open);
    EXPECT_FALSE(s.log.Texts(VelkorEngine::MessageError).empty());
}

TEST_F(InventoryCloseUps, SavedStateReopensWithoutTheOpenHandler)
{
    Make();
    QuestEngine::SubscreenManagerState state;
    manager->SaveState(state);
    // With nothing open the saved name is empty, and loading such a state leaves no current
    // close-up.
    EXPECT_EQ(state.currentName, "");
    manager->Open("lamp", {64.5f, 33});
    manager->SaveState(state);
    EXPECT_EQ(state.currentName, "iss_lamp");
    EXPECT_EQ(state.parentName, "");

    Make();
    // Removes the "open lamp" line of the first manager, so the empty result after LoadState()
    // shows that loading ran no handler.
    Script();
    manager->LoadState(state);
    EXPECT_EQ(Current(), "iss_lamp");
    EXPECT_TRUE(manager->current->open);
    // The point is restored with its fraction, 64.5 rather than 64, so a later close can still
    // hand the scripts the original position.
    EXPECT_FLOAT_EQ(manager->origin.x, 64.5f);
    EXPECT_FLOAT_EQ(manager->origin.y, 33.0f);
    EXPECT_EQ(Script(), Lines{});

    Make();
    manager->LoadState(QuestEngine::SubscreenManagerState{});
    EXPECT_EQ(manager->current, nullptr);
    QuestEngine::SubscreenManagerState unknown;
    unknown.currentName = "iss_spoon";
    EXPECT_THROW(manager->LoadState(unknown), VelkorEngine::FatalError);
}

} // namespace
