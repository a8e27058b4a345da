// The map screen: the availability and waiting-quest strings from the
// navigation and quest graphs, opening and closing with their handlers once,
// the close request under pause, the hovered location's title scroll, the
// fatal errors of broken content, and the sample game's own map scenes.
#include "quest_engine/map/MapScreen.h"

#include "engine/animation/AnimationControl.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/gui_text/GUITextTool.h"
#include "engine/models/Model.h"
#include "engine/shaders/Shader.h"
#include "game_tools/sprites/Sprite2D.h"
#include "quest_engine/hints/HintSystem.h"
#include "quest_engine/profile/ProfileHOG.h"
#include "quest_engine_hints/HintTestSupport.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools_player/SceneTestSupport.h"
#include "tools/models/ModelWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace QuestEngine;
using scenetest::Box;
using VelkorEngine::Vector2;
using Lines = std::vector<std::wstring>;

namespace {

constexpr uint32_t kScrollFrames = 20;

// Map names in list order: alpha (location "one"), beta ("two", always open
// from "one"), gamma ("three", behind the quest "gate"), delta (no location
// has it). "cellar" is reachable from "one" but has no map location.
const char* const kNavigation = R"(<navigation start_location="one">
  <one map_location="alpha">
    <two layer="to_two"/>
    <three layer="to_three" condition="gate"/>
    <cellar layer="down"/>
  </one>
  <two map_location="beta"><one layer="back"/></two>
  <three map_location="gamma"><one layer="back"/></three>
  <cellar><one layer="up"/></cellar>
</navigation>)";

// "one" has the gate, "two" a quest after the gate, "three" a quest free
// from the start.
const char* const kQuests = R"(<quests final_quest="lamp">
  <one><gate type="click" click_layer="lever"/></one>
  <two><note type="click" click_layer="note"><dependency><gate/></dependency></note></two>
  <three><lamp type="click" click_layer="lamp"/></three>
</quests>)";

std::string Icon(const std::string& group, float x)
{
    return Box(group, x, 100, 100, 100, "",
               Box("slot", 0, 0, 100, 100, "",
                   Box("opened_picture", 0, 0, 100, 60, "cursor='travel'") + Box("scene_name_label", 0, 60, 100, 40)));
}

std::string Scene(const std::string& root, const std::string& icons)
{
    return "<" + root + "><layers>" + Box("root_container", 0, 0, 800, 600, "", icons) +
           "</layers><maps/><scripts><script file_name='map.lua'/></scripts></" + root + ">";
}

struct Map : ::testing::Test {
    Map()
    {
        s.WriteData("data\\map\\scene.xml",
                    Scene("map", Icon("a_icon", 0) + Icon("b_icon", 200) + Icon("c_icon", 400) + Icon("d_icon", 600)));
        s.WriteData("data\\map\\scenes_names.xml", "<scenes><a_icon name='alpha'/><b_icon name='beta'/>"
                                                   "<c_icon name='gamma'/><d_icon name='delta'/></scenes>");
        s.WriteData("data\\map\\map.lua", "function ON_OPEN(scene) Write('open') end\n"
                                          "function ON_CLOSE(scene) Write('close') end\n");
        // The scroll: a vertex-animated model whose frames unroll it.
        const std::string model = s.folder.Path() + "/data/map/scroll.mdl";
        std::filesystem::create_directories(std::filesystem::path(model).parent_path());
        EXPECT_TRUE(tools::models::WriteModelFile(model, tools::models::MakeAnimatedQuad(kScrollFrames, 0.0f)));
        s.keeper->AddModel("map/scroll", new VelkorEngine::Model("data\\map\\scroll.mdl", 0, false));
        s.keeper->AddShader("map/scroll", s.shaders.GetShader(VelkorEngine::ShaderDescriptor(),
                                                              VelkorEngine::ShaderSharedStatic, true, false));
        s.AddFont("map_location_title", guitest::MakeFontFile(300, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz "));
        for (const char* name : {"alpha", "beta", "gamma", "delta"})
            texts.texts[std::string("gameplay/map/location_titles/") + name] = VelkorEngine::ToWide(name);
        hints = hinttest::System(kQuests, kNavigation, &variables);
        variables.SetVariable("_current_place", "one");
    }
    std::unique_ptr<MapScreen> Make(ProfileHOG* profile = nullptr)
    {
        return std::make_unique<MapScreen>(s.keeper.get(), nullptr, profile, &texts, hints.get(), &hintsEnabled,
                                           &variables, s.gui->GetRootWindow());
    }
    void SetDone(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            hints->GetQuestGraph()->FindQuest(name)->done = true;
    }
    std::string Var(const char* name) const { return variables.GetVariable(name); }
    // Points the cursor at a GUI point and runs one map update.
    void HoverAt(MapScreen& map, Vector2 point)
    {
        s.Pass(point, false, false);
        map.Update(false);
    }

    scenetest::SceneServices s;
    GUITools::GUITextTool texts;
    SceneTools::SceneVariableManager variables;
    std::unique_ptr<HintSystem> hints;
    bool hintsEnabled = true;
};

TEST_F(Map, BuildsTheIconListFromTheNamesFile)
{
    auto map = Make();
    EXPECT_EQ(map->GetMapNames(), (std::vector<std::string>{"alpha", "beta", "gamma", "delta"}));
    ASSERT_EQ(map->GetIcons().size(), 4u);
    EXPECT_EQ(map->GetIcons()[2].icon, map->GetPlayer()->FindLayer("root_container/c_icon/slot/opened_picture"));
    EXPECT_EQ(map->GetIcons()[2].anchor,
              map->GetPlayer()->FindLayer("root_container/c_icon/slot/scene_name_label")->GetWindow());
    EXPECT_EQ(map->GetIcons()[2].title, L"gamma");
    EXPECT_EQ(Var("_map_state"), "closed");
    EXPECT_FALSE(map->IsOpen());
    EXPECT_EQ(map->GetShownTitleIndex(), -1);
    EXPECT_FALSE(map->GetScroll()->GetControl()->visible);
}

TEST_F(Map, AvailabilityMarksReachableNowBeforeAndNever)
{
    const struct {
        const char* place;
        bool gateDone;
        const char* previous;
        const char* expected;
    } cases[] = {
        // No previous string: only what is reachable now.
        {"one", false, "", "1100"},
        {"one", true, "", "1110"},
        {"cellar", false, "", "1100"},
        // Reachable before, not now: '2', which sticks.
        {"one", false, "0010", "1120"},
        {"one", false, "0020", "1120"},
        // Whatever the previous string said is kept, even for a name no
        // location has.
        {"one", false, "0001", "1102"},
        // A short previous string counts only where it reaches; other
        // characters mark nothing.
        {"one", false, "002", "1120"},
        {"one", false, "00x0", "1100"},
        // The gate opens the way both ways.
        {"three", true, "", "1110"},
    };
    auto map = Make();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.place) + " / " + c.previous);
        hints->GetQuestGraph()->FindQuest("gate")->done = c.gateDone;
        variables.SetVariable("_current_place", c.place);
        variables.SetVariable("_engine_map_per_scene_enter_availabled_scenes", c.previous);
        map->UpdateSceneAvailability();
        EXPECT_EQ(Var("_engine_map_per_scene_enter_availabled_scenes"), c.expected);
    }
}

TEST_F(Map, TravellingOnTurnsFormerPlacesIntoTwos)
{
    auto map = Make();
    map->UpdateSceneAvailability();
    EXPECT_EQ(Var("_engine_map_per_scene_enter_availabled_scenes"), "1100");
    SetDone({"gate"});
    variables.SetVariable("_current_place", "three");
    map->UpdateSceneAvailability();
    EXPECT_EQ(Var("_engine_map_per_scene_enter_availabled_scenes"), "1110");
    // In "two" with the gate locked again "three" is out of reach.
    hints->GetQuestGraph()->FindQuest("gate")->done = false;
    variables.SetVariable("_current_place", "two");
    map->UpdateSceneAvailability();
    EXPECT_EQ(Var("_engine_map_per_scene_enter_availabled_scenes"), "1120");
}

TEST_F(Map, OpenWritesWaitingQuestsAndTheCurrentPlace)
{
    const struct {
        const char* place;
        bool hints;
        std::initializer_list<const char*> done;
        const char* active;
        const char* currentPlace;
    } cases[] = {
        // "one" has the gate waiting; "three" is not reachable yet.
        {"one", true, {}, "1000", "1"},
        {"one", false, {}, "0000", "1"},
        // With the gate done "two" and "three" have quests waiting.
        {"one", true, {"gate"}, "0110", "1"},
        {"two", true, {"gate"}, "0110", "2"},
        {"three", false, {"gate"}, "0000", "3"},
        {"two", true, {"gate", "note", "lamp"}, "0000", "2"},
        // No map location for the current place: the index stays.
        {"cellar", true, {}, "1000", "9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        hints = hinttest::System(kQuests, kNavigation, &variables);
        SetDone(c.done);
        hintsEnabled = c.hints;
        variables.SetVariable("_current_place", c.place);
        variables.SetVariable("_engine_map_current_place", "9");
        variables.SetVariable("_engine_map_per_scene_enter_availabled_scenes", "");
        auto map = Make();
        map->Open();
        EXPECT_EQ(Var("_engine_map_active_quests"), c.active);
        EXPECT_EQ(Var("_engine_map_current_place"), c.currentPlace);
        EXPECT_EQ(Var("_engine_map_availabled_scenes"), Var("_engine_map_per_scene_enter_availabled_scenes"));
        EXPECT_EQ(Var("_engine_map_availabled_scenes").size(), 4u);
    }
}

TEST_F(Map, OpenAndCloseRunTheirHandlersOnce)
{
    auto map = Make();
    s.TakeLines();
    map->Close(); // not open: nothing
    map->Open();
    map->Open();
    EXPECT_EQ(s.TakeLines(), Lines{L"open"});
    EXPECT_TRUE(map->IsOpen());
    EXPECT_TRUE(map->IsCursorVisible());
    EXPECT_EQ(Var("_map_state"), "opened");
    map->Close();
    map->Close();
    EXPECT_EQ(s.TakeLines(), Lines{L"close"});
    EXPECT_FALSE(map->IsOpen());
    EXPECT_EQ(Var("_map_state"), "closed");
    map->Open();
    EXPECT_EQ(s.TakeLines(), Lines{L"open"});
}

TEST_F(Map, PauseFreezesTheSceneButKeepsTheCloseRequest)
{
    auto map = Make();
    map->Open();
    SceneTools::ScenePlayer* player = map->GetPlayer();
    map->Update(false);
    const float time = player->GetSceneTime();

    variables.SetVariable("_map_close_button_pressed", "1");
    map->Update(true);
    EXPECT_TRUE(map->IsCloseRequested());
    EXPECT_EQ(Var("_map_close_button_pressed"), "");
    EXPECT_FALSE(player->GetRootWindow()->enabled);
    EXPECT_FALSE(player->GetRootWindow()->effectiveEnabled);
    EXPECT_EQ(player->GetPlayState(), SceneTools::ScenePlayer::Paused);
    EXPECT_EQ(player->GetSceneTime(), time);

    map->Update(true);
    EXPECT_FALSE(map->IsCloseRequested());

    map->Update(false);
    EXPECT_TRUE(player->GetRootWindow()->effectiveEnabled);
    EXPECT_EQ(player->GetPlayState(), SceneTools::ScenePlayer::Playing);
    EXPECT_GT(player->GetSceneTime(), time);
}

TEST_F(Map, HoverShowsTheTitleScrollAndRebuildsOnlyForANewIcon)
{
    auto map = Make();
    map->Open();
    VelkorEngine::GUIWindow* scroll = map->GetScroll()->GetControl();
    VelkorEngine::GUITextLabel* label = map->GetTitleLabel();
    EXPECT_EQ(map->GetCursorName(), "default");

    HoverAt(*map, {250, 130}); // beta's picture
    EXPECT_EQ(map->GetShownTitleIndex(), 1);
    EXPECT_TRUE(scroll->visible);
    EXPECT_EQ(scroll->parent, map->GetIcons()[1].anchor);
    EXPECT_EQ(scroll->position.x, 50.0f);
    EXPECT_EQ(scroll->position.y, 90.0f);
    EXPECT_EQ(scroll->layer, 500);
    EXPECT_EQ(label->GetText(), L"beta");
    EXPECT_EQ(label->size.x, 490.0f);
    EXPECT_EQ(label->position.x, -245.0f);
    EXPECT_EQ(map->GetCursorName(), "travel");

    // The scroll stops on a frame past the margin that grows with the title.
    VelkorEngine::AnimationControl* animation = map->GetScroll()->GetModelAnimation();
    ASSERT_NE(animation, nullptr);
    EXPECT_FALSE(animation->playing);
    EXPECT_FALSE(animation->looping);
    EXPECT_TRUE(animation->completed);
    const float shortTitle = animation->position;
    EXPECT_GT(shortTitle, 5.0f);
    EXPECT_LT(shortTitle, float(kScrollFrames));

    // Off every icon: hidden, the shown title kept.
    HoverAt(*map, {150, 400});
    EXPECT_FALSE(scroll->visible);
    EXPECT_EQ(map->GetShownTitleIndex(), 1);
    EXPECT_EQ(map->GetCursorName(), "default");

    // Back on the same icon: shown again without rebuilding the title.
    label->SetText(L"kept");
    HoverAt(*map, {250, 130});
    EXPECT_TRUE(scroll->visible);
    EXPECT_EQ(label->GetText(), L"kept");

    // Another icon with a long title rebuilds it; the scroll's frame is
    // capped at its frame count.
    texts.texts["gameplay/map/location_titles/delta"] = std::wstring(400, L'W');
    map = Make();
    scroll = map->GetScroll()->GetControl();
    HoverAt(*map, {650, 130});
    EXPECT_EQ(map->GetShownTitleIndex(), 3);
    EXPECT_EQ(map->GetTitleLabel()->GetText(), std::wstring(400, L'W'));
    EXPECT_EQ(map->GetScroll()->GetModelAnimation()->position, float(kScrollFrames));
    HoverAt(*map, {50, 130});
    EXPECT_EQ(map->GetShownTitleIndex(), 0);
    EXPECT_EQ(map->GetTitleLabel()->GetText(), L"alpha");
    EXPECT_EQ(scroll->parent, map->GetIcons()[0].anchor);
}

TEST_F(Map, ATitleWithoutCharactersUnrollsOnlyTheMargin)
{
    // An empty title and a title in a missing font both lay out nothing.
    texts.texts["gameplay/map/location_titles/alpha"] = L"";
    auto map = Make();
    HoverAt(*map, {50, 130});
    EXPECT_EQ(map->GetShownTitleIndex(), 0);
    EXPECT_EQ(map->GetScroll()->GetModelAnimation()->position, 5.0f);

    map->GetTitleLabel()->SetFont("no_such_font");
    HoverAt(*map, {250, 130});
    EXPECT_EQ(map->GetShownTitleIndex(), 1);
    EXPECT_EQ(map->GetScroll()->GetModelAnimation()->position, 5.0f);
}

TEST_F(Map, BrokenContentIsFatal)
{
    const struct {
        const char* what;
        std::string names;
        std::string expected;
    } cases[] = {
        {"icon", "<scenes><a_icon name='alpha'/><x_icon name='x'/></scenes>",
         "Map: Cannot find layer for icon 'root_container/x_icon/slot/opened_picture'"},
        {"anchor", "<scenes><e_icon name='e'/></scenes>",
         "Map: Cannot find scroll parent layer 'root_container/e_icon/slot/scene_name_label'"},
        {"format", "<scenes><a_icon", "map\\scenes_names.xml' at position"},
    };
    // "e_icon" has a picture but no title anchor.
    s.WriteData("data\\map\\scene.xml",
                Scene("map", Icon("a_icon", 0) +
                                 Box("e_icon", 0, 0, 10, 10, "",
                                     Box("slot", 0, 0, 10, 10, "", Box("opened_picture", 0, 0, 10, 10)))));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s.WriteData("data\\map\\scenes_names.xml", c.names);
        const std::string text = hinttest::FatalText([&] { Make(); });
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    }
    std::filesystem::remove(s.folder.Path() + "/data/map/scenes_names.xml");
    EXPECT_NE(hinttest::FatalText([&] { Make(); }).find("scenes_names.xml"), std::string::npos);
}

TEST_F(Map, UnknownCurrentPlaceIsFatal)
{
    auto map = Make();
    variables.SetVariable("_current_place", "moon");
    const std::string expected = "Map: Cannot find location 'moon' in navigation graph!";
    EXPECT_EQ(hinttest::FatalText([&] { map->UpdateSceneAvailability(); }), expected);
    EXPECT_EQ(hinttest::FatalText([&] { map->Open(); }), expected);
    EXPECT_FALSE(map->IsOpen());
}

TEST_F(Map, MissingNameGivesTheEmptyNameAndMissingTextTheFallback)
{
    s.WriteData("data\\map\\scenes_names.xml", "<scenes><a_icon/><b_icon name='nowhere'/></scenes>");
    auto map = Make();
    EXPECT_EQ(map->GetMapNames(), (std::vector<std::string>{"", "nowhere"}));
    EXPECT_EQ(map->GetIcons()[1].title, L"***");
    map->Open();
    EXPECT_EQ(Var("_engine_map_per_scene_enter_availabled_scenes"), "00");
}

} // namespace

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The sample game's maps over their own scenes, scripts, names, texts and
// hint-system files, in both play modes.
struct SampleMap : ::testing::Test {
    SampleMap()
    {
        for (const char* file : {"map/scene.xml", "map/scene_ce.xml", "map/scenes_names.xml",
                                 "map/scenes_names_ce.xml", "map/map.lua", "hint_system/quest_se.xml",
                                 "hint_system/quest_ce.xml", "hint_system/navigation_se.xml",
                                 "hint_system/navigation_ce.xml"})
            Copy(file);
        const std::string all = hinttest::SourceFile("content/data/texts/texts.xml");
        for (const char* name : {"harbour", "square", "attic", "puzzle_hall", "workshop", "lighthouse"}) {
            // The title keys are present in the game's texts.
            const std::string element = std::string("<") + name + " text=\"";
            const std::size_t at = all.find(element, all.find("<location_titles>"));
            EXPECT_NE(at, std::string::npos) << name;
            if (at != std::string::npos) {
                const std::size_t from = at + element.size();
                texts.texts[std::string("gameplay/map/location_titles/") + name] =
                    VelkorEngine::Utf8ToWide(all.substr(from, all.find('"', from) - from));
            }
        }
        std::filesystem::create_directories(s.folder.Path() + "/user");
        s.gui->SetVirtualSize(1366.0f, 768.0f);
        // The scroll model the content build made.
        s.WriteData("data\\map\\scroll.mdl",
                    ReadFile(std::string(VELKOR_TEST_BUILD_DIR) + "/game/data/map/scroll.mdl"));
        s.keeper->AddModel("map/scroll", new VelkorEngine::Model("data\\map\\scroll.mdl", 0, false));
        s.AddFont("map_location_title", guitest::MakeFontFile(300, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz' "));
    }
    void Copy(const std::string& relative)
    {
        std::string data = "data\\" + relative;
        std::replace(data.begin(), data.end(), '/', '\\');
        s.WriteData(data, hinttest::SourceFile("content/data/" + relative));
    }
    std::unique_ptr<HintSystem> Hints(const char* mode)
    {
        return hinttest::System(hinttest::SourceFile(std::string("content/data/hint_system/quest_") + mode + ".xml"),
                                hinttest::SourceFile(std::string("content/data/hint_system/navigation_") + mode +
                                                     ".xml"),
                                &variables);
    }
    std::unique_ptr<MapScreen> Make(HintSystem* hints, ProfileHOG* profile)
    {
        return std::make_unique<MapScreen>(s.keeper.get(), nullptr, profile, &texts, hints, &hintsEnabled,
                                           &variables, s.gui->GetRootWindow());
    }
    // A click at a point of the map's 1366 x 768 GUI: the cursor comes to
    // the point in one frame, presses there in the next and is released in
    // a third (the scripts see the layer under the cursor of the frame
    // before).
    void Click(MapScreen& map, Vector2 point)
    {
        const Vector2 client{point.x * 800.0f / 1366.0f, point.y * 600.0f / 768.0f};
        s.Pass(client, false, false);
        map.Update(false);
        s.Pass(client, true, true);
        map.Update(false);
        s.Pass(client, false, false);
        map.Update(false);
    }

    scenetest::SceneServices s;
    GUITools::GUITextTool texts;
    SceneTools::SceneVariableManager variables;
    std::string Var(const char* name) const { return variables.GetVariable(name); }
    bool hintsEnabled = true;
};

TEST_F(SampleMap, MainStoryIconsTravelAndClose)
{
    auto hints = Hints("se");
    variables.SetVariable("_current_place", "harbour_lighthouse");
    auto map = Make(hints.get(), nullptr);
    EXPECT_EQ(map->GetMapNames(),
              (std::vector<std::string>{"harbour", "square", "attic", "puzzle_hall", "workshop"}));
    EXPECT_EQ(map->GetIcons()[4].title, L"The Clockmaker's Workshop");
    map->Open();
    EXPECT_EQ(Var("_engine_map_availabled_scenes"), "10000");
    EXPECT_EQ(Var("_engine_map_current_place"), "1");
    map->Update(false);

    // Hovering the workshop unrolls the scroll part-way for its title.
    s.Pass({640.0f * 800.0f / 1366.0f, 500.0f * 600.0f / 768.0f}, false, false);
    map->Update(false);
    EXPECT_EQ(map->GetShownTitleIndex(), 4);
    const VelkorEngine::AnimationControl* scroll = map->GetScroll()->GetModelAnimation();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->frameCount, 32u);
    EXPECT_GT(scroll->position, 5.0f);
    EXPECT_LT(scroll->position, 32.0f);

    // The square is locked: a click on its icon asks for nothing.
    Click(*map, {640, 200});
    EXPECT_EQ(Var("_map_go_to_place"), "");
    // With the bridge raised the square and the hall open up; the attic
    // waits for the square's search, the workshop for the attic's, and a
    // click on the attic asks for nothing.
    hints->GetQuestGraph()->FindQuest("raise_bridge")->done = true;
    map->Close();
    map->Open();
    EXPECT_EQ(Var("_engine_map_availabled_scenes"), "11010");
    Click(*map, {1035, 200});
    EXPECT_EQ(Var("_map_go_to_place"), "");
    variables.SetVariable("_all_items_collected_on-clockmaker_square", "1");
    map->Close();
    map->Open();
    EXPECT_EQ(Var("_engine_map_availabled_scenes"), "11110");
    variables.SetVariable("_all_items_collected_on-clockmaker_attic", "1");
    map->Close();
    map->Open();
    EXPECT_EQ(Var("_engine_map_availabled_scenes"), "11111");
    Click(*map, {640, 200});
    EXPECT_EQ(Var("_map_go_to_place"), "2");
    // The current place's own icon asks for nothing.
    variables.SetVariable("_map_go_to_place", "");
    Click(*map, {240, 200});
    EXPECT_EQ(Var("_map_go_to_place"), "");

    // The close button asks to close; the request is seen by the update
    // after the click's.
    Click(*map, {1155, 40});
    EXPECT_TRUE(map->IsCloseRequested());
}

TEST_F(SampleMap, BonusChapterUsesItsOwnScene)
{
    auto hints = Hints("ce");
    ProfileHOG profile(VelkorEngine::Utf8ToWide(s.folder.Path() + "/user"), GameFramework::ProfileBase::ModeNew,
                       L"Bob");
    profile.Reset(GameFramework::ProfileBase::ModeNew);
    profile.SetCurrentMode(ProfileHOG::BonusMode);
    variables.SetVariable("_current_place", "ce_lighthouse");
    auto map = Make(hints.get(), &profile);
    EXPECT_EQ(map->GetPlayer()->GetScenePath(), "data\\map\\scene_ce.xml");
    EXPECT_EQ(map->GetMapNames(), (std::vector<std::string>{"lighthouse"}));
    map->Open();
    EXPECT_EQ(Var("_engine_map_availabled_scenes"), "1");
    EXPECT_EQ(Var("_engine_map_current_place"), "1");
}

} // namespace
