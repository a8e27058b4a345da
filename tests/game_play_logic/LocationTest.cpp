// The game logic over small fixture locations, headless: a hidden-object
// attic and an adventure harbour with a drop zone and a way out, built in a
// temporary data folder beside the interface scenes of the built sample data.
// A location is entered, played with scripted pointer input, left and entered
// again; what the player did must be found as it was.
#include "game/location/GameLogic.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/Paths.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIWindow.h"
#include "engine/gui_text/GUITextTool.h"
#include "engine/models/Model.h"
#include "engine/xml/XMLParser.h"
#include "game/GameData.h"
#include "game/GameProfile.h"
#include "game/play/hud/UI.h"
#include "game/play/inventory/Inventory.h"
#include "game/play/logic/GameLogicVariableManager.h"
#include "game_framework/GameLogicBase.h"
#include "quest_engine/achievements/AchievementManager.h"
#include "quest_engine/comments/CommentManager.h"
#include "quest_engine/gameplay/GameplayState.h"
#include "quest_engine/groups/GroupManager.h"
#include "quest_engine/hints/LocationInfo.h"
#include "quest_engine/inventory/InventoryItemManager.h"
#include "quest_engine/profile/ProfileHOG.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/variables/SceneVariableManager.h"
#include "scene_tools_player/SceneTestSupport.h"
#include "tools/models/ModelWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

using scenetest::Box;
using TheGame::GameLogic;
using VelkorEngine::Vector2;


const char* const kLevels =
    "<levels><main_game>"
    "<level place='attic' scene_folder='attic' scene_file='scene.xml' items_file='items.xml' "
    "hints_file='hints.xml'/>"
    "<level place='harbour' scene_folder='harbour' scene_file='scene.xml'/>"
    "</main_game></levels>";

const char* const kInventory = "<inventory><key shader='quad'><drop_zones><door/></drop_zones></key>"
                               "<coin shader='quad'/></inventory>";

// The two places lead to each other; the harbour's story is to take the key
// and open the door with it.
const char* const kNavigation = "<navigation start_location='harbour'>"
                                "<harbour map_location='harbour'><attic layer='pier/exit'/></harbour>"
                                "<attic map_location='attic'><harbour layer='room/shelf'/></attic>"
                                "</navigation>";
const char* const kQuests =
    "<quests final_quest='open_door'><harbour>"
    "<take_key type='inventory_item' inventory_item='key' highlight_layer='pier/key'/>"
    "<open_door type='apply_item' inventory_item='key' drop_zone='pier/door'><dependency><take_key/></dependency>"
    "</open_door></harbour><attic/></quests>";

// The scene animations a found item plays.
const std::string kCollectAnimations = "<animations><collect_item_ho_0><fade stop='0.2'/></collect_item_ho_0>"
                                       "<collect_item_ho_1><fade stop='0.2'/></collect_item_ho_1></animations>";

std::string AtticScene()
{
    return "<attic><layers>" +
           Box("room", 0, 0, 800, 600, "",
               Box("anchor", 250, 250, 60, 60) + Box("rope", 450, 250, 60, 60) + Box("shelf", 300, 400, 100, 40)) +
           "</layers>" + kCollectAnimations + "<maps/></attic>";
}

std::string HarbourScene()
{
    return "<harbour><layers>" +
           Box("pier", 0, 0, 800, 600, "",
               Box("key", 250, 250, 60, 60) + Box("door", 400, 250, 120, 200, "accepts_items='key'") +
               Box("exit", 300, 480, 60, 60, "go_to='attic' go_to_sound='sounds/leave'")) +
           "</layers><maps/></harbour>";
}

class Location : public ::testing::Test {
protected:
    // Runs `body`, turning an engine error into a failure that names it.
    template <class Body>
    static void Guard(Body body)
    {
        try {
            body();
        } catch (const VelkorEngine::Error& error) {
            ADD_FAILURE() << VelkorEngine::WideToUtf8(error.message);
            throw;
        }
    }
    Location()
    {
        namespace fs = std::filesystem;
        const fs::path built = fs::path(VELKOR_TEST_BUILD_DIR) / "game" / "data";
        const fs::path data = fs::path(s.folder.Path()) / "data";
        fs::create_directories(data);
        for (const char* folder : {"ingame_ui", "score_system", "map", "diary", "artefact"})
            fs::copy(built / folder, data / folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        {
            // The dialog's text lines are part of the interface scene.
            std::ifstream in(data / "ingame_ui" / "ui.xml", std::ios::binary);
            std::string ui((std::istreambuf_iterator<char>(in)), {});
            // The bonus pop-ups' container spans the screen and would take the
            // pointer from every scene below it.
            const std::string container = "<bonus_container position=\"0 0\" size=\"1024 768\">";
            if (const std::size_t at = ui.find(container); at != std::string::npos)
                ui.replace(at, container.size(), "<bonus_container position=\"0 0\" size=\"1 1\">");
            if (ui.find("dialog_text_area") == std::string::npos) {
                const std::size_t end = ui.rfind("</layers>");
                EXPECT_NE(end, std::string::npos);
                ui.insert(end, Box("dialog_text_parent", 0, 0, 800, 100, "",
                                   Box("dialog_text_area", 10, 10, 780, 80, "type='text_label'")));
            }
            s.WriteData("data\\ingame_ui\\ui.xml", ui);
        }
        for (const char* mode : {"se", "ce"}) {
            s.WriteData(std::string("data\\hint_system\\navigation_") + mode + ".xml", kNavigation);
            s.WriteData(std::string("data\\hint_system\\quest_") + mode + ".xml", kQuests);
        }
        s.WriteData("data\\inventory_scenes\\inventory_subscreens.xml", "<inventory_subscreens/>");
        s.WriteData("data\\scenes\\attic\\scene.xml", AtticScene());
        s.WriteData("data\\scenes\\attic\\items.xml",
                    "<items><anchor group='anchors' layer_full_name='room/anchor'/>"
                    "<rope group='ropes' layer_full_name='room/rope'/></items>");
        s.WriteData("data\\scenes\\attic\\hints.xml",
                    "<hints><ropes condition=\"_collected-attic-room/rope!='1'\"><layer name='room/rope'/></ropes>"
                    "</hints>");
        s.WriteData("data\\scenes\\harbour\\scene.xml", HarbourScene());

        const std::string modelPath = s.folder.Path() + "/data/inventory/default_animation.mdl";
        fs::create_directories(fs::path(modelPath).parent_path());
        tools::models::WriteModelFile(modelPath, tools::models::MakeAnimatedQuad(30, 0.0f));

        gameData = std::make_unique<TheGame::GameData>();
        gameData->AddShader("quad", s.shaders.GetShader(VelkorEngine::ShaderDescriptor(),
                                                        VelkorEngine::ShaderSharedStatic, true, false));
        gameData->AddModel("inventory/models/default_animation",
                           new VelkorEngine::Model("data\\inventory\\default_animation.mdl", 0, false));
        GameTools::XMLParser parser;
        const std::string inventory = kInventory;
        parser.ParseBuffer(inventory.data(), inventory.size(), L"inventory.xml", gameData->inventoryTree);
        const std::string levels = kLevels;
        parser.ParseBuffer(levels.data(), levels.size(), L"levels.xml", levelTree);

        fs::create_directories(s.folder.Path() + "/user");
        profile = std::make_unique<TheGame::Profile>(VelkorEngine::Utf8ToWide(s.folder.Path() + "/user"),
                                                     GameFramework::ProfileBase::ModeNew, L"Tester");
        profile->Reset(GameFramework::ProfileBase::ModeNew);
        profile->difficulty.hintMode = 1;
        profile->difficulty.skipMode = 1;
        s.keeper->continueLoading = true;
        s.keeper->timeBudget = 1000.0f;
        s.timers.frameTime = 0.05f;
    }
    ~Location() override
    {
        logic.reset();
        GameFramework::GameLogicBase::cheatModeFlag = nullptr;
    }

    void Enter(const std::string& place)
    {
        const GameTools::XMLNodeA* stageElement = levelTree->GetChild("main_game");
        level.element = nullptr;
        for (const auto* child : stageElement->GetChildren())
            if (std::string(child->GetAttribute("place")) == place)
                level.element = const_cast<GameTools::XMLNodeA*>(child);
        stage.element = const_cast<GameTools::XMLNodeA*>(stageElement);
        Guard([&] {
            logic = std::make_unique<GameLogic>(&level, &stage, nullptr, nullptr, nullptr, nullptr, profile.get(),
                                                nullptr, gameData.get(), s.keeper.get(), &texts,
                                                s.gui->GetRootWindow(), s.gui->GetRootWindow());
        });
    }
    // Loads the location; the number of calls it took.
    int Load()
    {
        int calls = 1;
        bool done = false;
        Guard([&] { done = logic->LoadLocation(); });
        while (!done) {
            Guard([&] { done = logic->LoadLocation(); });
            ++calls;
            if (calls > 100)
                break;
        }
        return calls;
    }
    void EnterAndLoad(const std::string& place)
    {
        Enter(place);
        Load();
        Frame(Vector2{790, 590});
    }
    // One frame with the pointer at `at`; `press`: MOUSE1 goes down now.
    void Frame(Vector2 at, bool press = false, const char* key = nullptr)
    {
        s.Pass(at, press, press);
        if (key != nullptr)
            s.controls.pressed[key] = true;
        Guard([&] { logic->Update(); });
        s.controls.pressed.clear();
        s.controls.held.clear();
    }
    void Click(Vector2 at)
    {
        Frame(at);
        Frame(at, true);
        Frame(at);
    }
    // What the pop-up's own close button does.
    void ClosePopUp()
    {
        SetVar("_is_give_item_popup_window_close", "1");
        for (int i = 0; i < 40; ++i)
            Frame(Vector2{790, 590});
        EXPECT_FALSE(logic->GiveItemPopUpOpen());
    }
    Vector2 Centre(const std::string& path) const
    {
        SceneTools::SceneLayer* layer = logic->locationPlayer->FindLayer(path);
        EXPECT_NE(layer, nullptr) << path;
        const VelkorEngine::GUIWindow* w = layer->GetWindow();
        const Vector2 parent = w->GetParentPosition();
        return Vector2{w->position.x + parent.x + w->size.x / 2, w->position.y + parent.y + w->size.y / 2};
    }
    std::string Var(const std::string& name) const
    {
        return profile->GetCurrentGameplay()->variables->GetVariable(name);
    }
    void SetVar(const std::string& name, const std::string& value)
    {
        profile->GetCurrentGameplay()->variables->SetVariable(name, value);
    }
    QuestEngine::Item* Item(const std::string& name) const
    {
        return logic->CurrentGroupManager() ? logic->CurrentGroupManager()->FindItem(name) : nullptr;
    }

    scenetest::SceneServices s;
    GUITools::GUITextTool texts;
    std::unique_ptr<TheGame::GameData> gameData;
    std::unique_ptr<GameTools::XMLNodeA> levelTree;
    std::unique_ptr<TheGame::Profile> profile;
    GameFramework::LevelInfo level;
    GameFramework::StageInfo stage;
    std::unique_ptr<GameLogic> logic;
    bool cheat = true;
};

TEST_F(Location, LoadingPacesItsStagesAndRunsOnlyAfterTheLastEmptyStage)
{
    // With a huge budget stages 0 to 7 run in the first call; the empty
    // stages 8 to 10 take one call each.
    Enter("attic");
    EXPECT_FALSE(logic->LoadLocation());
    EXPECT_EQ(logic->loading->Stage(), 8);
    EXPECT_FALSE(logic->LoadLocation());
    EXPECT_FALSE(logic->LoadLocation());
    EXPECT_TRUE(logic->LoadLocation());
    EXPECT_TRUE(logic->IsLoaded());
    EXPECT_EQ(logic->runState, GameFramework::GameLogicBase::Running);
    EXPECT_EQ(logic->groupManagers.size(), 1u);
    ASSERT_NE(logic->hud, nullptr);
    ASSERT_NE(logic->rapidClicks, nullptr);
    ASSERT_NE(logic->hoHints, nullptr);

    // With the budget flag off every call stops after one stage, and still
    // makes progress.
    logic.reset();
    s.keeper->continueLoading = false;
    Enter("attic");
    EXPECT_EQ(Load(), 11);
}

TEST_F(Location, HiddenObjectsFoundHintedAndMissedAreKeptWhenTheLocationIsEnteredAgain)
{
    GameFramework::GameLogicBase::cheatModeFlag = &cheat;
    EnterAndLoad("attic");
    EXPECT_EQ(Var("_scene_startup"), "");
    EXPECT_EQ(Var("_current_place"), "attic");

    Click(Centre("room/anchor"));
    ASSERT_NE(Item("anchor"), nullptr);
    EXPECT_TRUE(Item("anchor")->found);
    EXPECT_FALSE(Item("rope")->found);
    EXPECT_EQ(Var("_collected-attic-room/anchor"), "1");
    EXPECT_EQ(Var("_collected_item_on_ho_attic"), "1");
    EXPECT_EQ(logic->flights.size(), 1u);

    // A click on a layer that is no item is a wrong click.
    Click(Centre("room/shelf"));
    EXPECT_EQ(Var("_missclicked_on-attic"), "1");
    ASSERT_EQ(logic->rapidClicks->clicks.size(), 1u);

    // F2 in cheat mode is a push of the hint button: the rope's spot wins.
    Frame(Vector2{790, 590}, false, "F2");
    EXPECT_EQ(Var("_hint_used_on-attic"), "1");
    EXPECT_FALSE(logic->hud->hintRunes.empty());

    logic.reset();
    EnterAndLoad("attic");
    ASSERT_NE(Item("anchor"), nullptr);
    EXPECT_TRUE(Item("anchor")->found);
    EXPECT_FALSE(Item("rope")->found);
    EXPECT_EQ(Var("_collected-attic-room/anchor"), "1");
    EXPECT_EQ(Var("_hint_used_on-attic"), "1");
    EXPECT_EQ(Var("_missclicked_on-attic"), "1");

    // The last item ends the search: the completion marks are set once.
    Click(Centre("room/rope"));
    Frame(Vector2{790, 590});
    EXPECT_TRUE(logic->nothingLeftToFind);
    EXPECT_EQ(Var("_hidden_completed-attic"), "1");
    EXPECT_EQ(Var("_all_items_collected_on-attic"), "1");
    EXPECT_EQ(Var("_missclicked_on-attic"), ""); // the miss is spent on the no-miss reward
}

TEST_F(Location, AdventureItemsAreTakenUsedOnTheirZoneAndStayTakenAfterReentering)
{
    EnterAndLoad("harbour");
    EXPECT_FALSE(logic->HasItemGroups());
    ASSERT_EQ(logic->dropZones.size(), 1u);
    Click(Centre("pier/key"));
    EXPECT_EQ(Var("_collected-harbour-pier/key"), "1");
    EXPECT_FALSE(logic->locationPlayer->FindLayer("pier/key")->GetWindow()->visible);
    EXPECT_NE(logic->inventory->FindSlotByItem("key"), nullptr);
    EXPECT_TRUE(logic->GiveItemPopUpOpen());
    ClosePopUp();

    // Hold a coin: over the door it is refused and goes back.
    logic->inventory->AddItem("coin");
    for (int i = 0; i < 40; ++i)
        Frame(Vector2{790, 590});
    logic->inventory->PickItem(logic->inventory->FindSlotByItem("coin"));
    ASSERT_TRUE(logic->InventoryHoldsItem());
    Frame(Centre("pier/door"));
    Frame(Centre("pier/door"), true);
    EXPECT_EQ(logic->clickResult, 1);
    EXPECT_EQ(Var("_use-coin-door"), "");

    logic.reset();
    EnterAndLoad("harbour");
    // The key stays taken and in the inventory.
    EXPECT_FALSE(logic->locationPlayer->FindLayer("pier/key")->GetWindow()->visible);
    EXPECT_NE(logic->inventory->FindSlotByItem("key"), nullptr);
    for (int i = 0; i < 40; ++i)
        Frame(Vector2{790, 590});
    auto* slot = logic->inventory->FindSlotByItem("key");
    ASSERT_NE(slot, nullptr);
    logic->inventory->PickItem(slot);
    ASSERT_TRUE(logic->InventoryHoldsItem());
    Frame(Centre("pier/door"));
    Frame(Centre("pier/door"), true);
    EXPECT_EQ(logic->clickResult, 2);
    EXPECT_EQ(Var("_use-key-door"), "check_0");

    // The way out: the place changes and the logic asks to be replaced.
    logic->inventory->ReturnHeldItem();
    for (int i = 0; i < 40; ++i)
        Frame(Vector2{790, 590});
    Click(Centre("pier/exit"));
    EXPECT_EQ(logic->runState, GameFramework::GameLogicBase::Finished);
}

TEST_F(Location, LeavingDuringLoadingKeepsTheSavedProgressAndSavesVariablesAndPlayTime)
{
    EnterAndLoad("attic");
    Click(Centre("room/anchor"));
    ASSERT_TRUE(Item("anchor")->found);
    logic.reset();

    // Two stages: the group managers exist, the scene does, the rest not.
    s.keeper->continueLoading = false;
    Enter("attic");
    EXPECT_FALSE(logic->LoadLocation());
    EXPECT_FALSE(logic->LoadLocation());
    ASSERT_NE(Item("rope"), nullptr);
    Item("rope")->found = true; // progress that must not be written
    SetVar("_left_while_loading", "1");
    profile->GetCurrentGameplay()->subscreenState = std::make_unique<QuestEngine::SubscreenManagerState>();
    profile->GetCurrentGameplay()->subscreenState->currentName = "closet";
    logic.reset();
    EXPECT_TRUE(profile->GetCurrentGameplay()->subscreenState->currentName.empty());

    // The variables were written to the play mode's file.
    SceneTools::SceneVariableManager reloaded;
    SceneTools::SceneVariableManagerState state;
    ASSERT_TRUE(state.LoadFromFile(profile->GetCurrentGameplay()->FilePath(QuestEngine::GameplayState::kVariablesFile)));
    reloaded.LoadState(state);
    EXPECT_EQ(reloaded.GetVariable("_left_while_loading"), "1");

    s.keeper->continueLoading = true;
    EnterAndLoad("attic");
    EXPECT_TRUE(Item("anchor")->found);
    EXPECT_FALSE(Item("rope")->found);
}

TEST_F(Location, AFailingStateFileIsLoggedAndTheLaterSavesAndWindowRemovalsStillHappen)
{
    EnterAndLoad("attic");
    Click(Centre("room/anchor"));
    // A folder where the video state file goes makes writing it fail.
    std::filesystem::create_directories(VelkorEngine::ToOsPath(logic->VideoStatePath()));
    SetVar("_after_the_failure", "1");
    std::vector<VelkorEngine::GUIWindow*> grouping(std::begin(logic->groupWindows), std::end(logic->groupWindows));
    s.log.Clear();
    EXPECT_NO_THROW(logic.reset());
    bool reported = false;
    for (const std::wstring& text : s.log.Texts(VelkorEngine::MessageError))
        reported = reported || text.find(L"Leaving the location") != std::wstring::npos;
    EXPECT_TRUE(reported);
    for (VelkorEngine::GUIWindow* window : grouping) {
        const auto& windows = s.gui->windows.Objects();
        EXPECT_EQ(std::find(windows.begin(), windows.end(), window), windows.end());
    }

    // The variables, written after the failing file, reached their file.
    SceneTools::SceneVariableManagerState state;
    ASSERT_TRUE(state.LoadFromFile(profile->GetCurrentGameplay()->FilePath(QuestEngine::GameplayState::kVariablesFile)));
    SceneTools::SceneVariableManager reloaded;
    reloaded.LoadState(state);
    EXPECT_EQ(reloaded.GetVariable("_after_the_failure"), "1");
}

TEST_F(Location, ScriptRequestsAreServedInTheFrameThatSetsThem)
{
    EnterAndLoad("harbour");
    SetVar("_collect_item", "coin");
    SetVar("_collect_position", "10 10");
    Frame(Vector2{790, 590});
    EXPECT_EQ(Var("_collect_item"), "");
    EXPECT_EQ(Var("_collect_position"), "");
    EXPECT_EQ(Var("_collected-harbour-coin"), "1");
    EXPECT_NE(logic->inventory->FindSlotByItem("coin"), nullptr);

    SetVar("_collect_item", "lantern");
    s.Pass(Vector2{790, 590}, false, false);
    EXPECT_THROW(logic->Update(), VelkorEngine::FatalError);
    SetVar("_collect_item", "");

    // Piece numbers outside 1..45 change nothing; 45 is index 44.
    SetVar("_extras_puzzle_piece_collected", "46");
    Frame(Vector2{790, 590});
    EXPECT_EQ(logic->extrasPieces.Count(), 0u);
    SetVar("_extras_puzzle_piece_collected", "45");
    Frame(Vector2{790, 590});
    EXPECT_TRUE(logic->extrasPieces.Has(44));
    EXPECT_EQ(Var("_achievement_07_id"), "45");

    // Score awards announced by a script reach the profile, each id once.
    SetVar("_add_plate_bonus_0", "first_steps");
    SetVar("_add_plate_bonus_0_id", "harbour_plate");
    SetVar("_add_bonus_1", "quick_find");
    SetVar("_add_bonus_1_id", "harbour_bonus");
    Frame(Vector2{790, 590});
    EXPECT_EQ(Var("_bonus_plate_name"), "first_steps");
    EXPECT_EQ(Var("TOTAL_SCORE"), "225");
    SetVar("_bonus_plate_name", "");
    SetVar("_add_plate_bonus_0", "first_steps");
    SetVar("_add_bonus_1", "quick_find");
    Frame(Vector2{790, 590});
    EXPECT_EQ(Var("_bonus_plate_name"), "");
    EXPECT_EQ(profile->GetTotalScore(), 225);

    // Leaving keeps the pieces and the granted ids in the profile.
    logic.reset();
    EXPECT_TRUE(profile->collectedPieces.IsCollected(44));
    EXPECT_EQ(profile->score.grantedPlateIds.count("harbour_plate"), 1u);
    EXPECT_EQ(profile->score.grantedBonusIds.count("harbour_bonus"), 1u);
    EnterAndLoad("harbour");
    EXPECT_TRUE(logic->extrasPieces.Has(44));
    EXPECT_EQ(logic->extrasPieces.Count(), 1u);

    SetVar("_go_to_place", "attic");
    Frame(Vector2{790, 590});
    EXPECT_EQ(Var("_go_to_place"), "");
    EXPECT_EQ(logic->runState, GameFramework::GameLogicBase::Finished);
}

TEST_F(Location, QuestHintPointsAtTheNextStepAndTheMapTravelsOnlyToAnIconItHas)
{
    GameFramework::GameLogicBase::cheatModeFlag = &cheat;
    EnterAndLoad("harbour");
    Frame(Vector2{790, 590}, false, "F2");
    EXPECT_EQ(Var("_hint_used_on_quest_scene"), "1");
    EXPECT_EQ(logic->hud->hintRunes.size(), 1u);

    SetVar("_click_on_map", "1");
    Frame(Vector2{790, 590});
    EXPECT_TRUE(logic->mapOpen);
    EXPECT_TRUE(logic->groupWindows[GameLogic::MapWindow]->visible);
    EXPECT_FALSE(logic->musicDucked); // the music follows in the next frame
    Frame(Vector2{790, 590});
    EXPECT_TRUE(logic->musicDucked);

    // An index past the map's icons names no place.
    SetVar("_map_go_to_place", "9");
    Frame(Vector2{790, 590});
    EXPECT_EQ(Var("_map_go_to_place"), "");
    EXPECT_EQ(logic->runState, GameFramework::GameLogicBase::Running);
    SetVar("_map_go_to_place", "3");
    Frame(Vector2{790, 590});
    EXPECT_EQ(logic->runState, GameFramework::GameLogicBase::Finished);
}

TEST_F(Location, TheMissingImpNameLayerIsReportedOnce)
{
    EnterAndLoad("harbour");
    SetVar("_engine_track_imp_name_window", "ok");
    s.log.Clear();
    for (int i = 0; i < 5; ++i)
        Frame(Vector2{790, 590});
    int reports = 0;
    for (const std::wstring& text : s.log.Texts(VelkorEngine::MessageError))
        if (text.find(L"window_input_dadezar_name") != std::wstring::npos)
            ++reports;
    EXPECT_EQ(reports, 1);
}

TEST_F(Location, DeveloperItemFileAndThePKeyWorkOnlyInCheatMode)
{
    s.WriteData("g_add_inventory_item.txt", "coin\n\nkey\n");
    EnterAndLoad("harbour");
    EXPECT_EQ(logic->inventory->FindSlotByItem("coin"), nullptr);
    EXPECT_TRUE(std::filesystem::exists(s.folder.Path() + "/g_add_inventory_item.txt"));

    GameFramework::GameLogicBase::cheatModeFlag = &cheat;
    Frame(Vector2{790, 590});
    EXPECT_NE(logic->inventory->FindSlotByItem("coin"), nullptr);
    EXPECT_NE(logic->inventory->FindSlotByItem("key"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(s.folder.Path() + "/g_add_inventory_item.txt"));
}

} // namespace
