/*
 * Runs a GlintManager over a small made-up location and its close-up in simulated frames and
 * compares the flashes with exact times. The fixture writes the scene and glint files, Make builds
 * players, close-ups and manager in that order, and Run advances a clock kept in the fixture, so a
 * test can call Run repeatedly and change layers, quests or close-ups in between. With the
 * settings used here the first flash is due at 5 s, the next ones 6 s apart, and the pause after a
 * flash at the wrap is 9 s.
 */
#include "quest_engine/glints/GlintManager.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/xml/XMLParser.h"
#include "quest_engine/subscreens/Subscreen.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools_player/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

using namespace QuestEngine;
using scenetest::Box;

namespace {

// Quests by scene with done flags the test flips.
class FakeQuests : public GlintQuestSource {
public:
    // Turns the list of a scene into quests whose done state is asked through a function, so a
    // test can flip a flag after the manager has been built. A scene without an entry gives an
    // empty list.
    std::vector<GlintQuest> GetSceneQuests(const std::string& sceneName) const override
    {
        std::vector<GlintQuest> out;
        auto it = scenes.find(sceneName);
        if (it == scenes.end())
            return out;
        for (const auto& [name, glints] : it->second) {
            // The address of a map element stays valid while other elements are added, and the
            // lambda keeps that address. at() throws when a quest has no flag in done, so done has
            // to be filled before Make.
            const bool* flag = &done.at(name);
            out.push_back(GlintQuest{name, glints, [flag] { return *flag; }});
        }
        return out;
    }
    std::map<std::string, std::vector<std::pair<std::string, std::vector<std::string>>>> scenes;
    std::map<std::string, bool> done;
};

using Flashes = std::vector<std::pair<float, std::string>>;

struct QuestGlints : ::testing::Test {
    QuestGlints()
    {
        // The glint material: one layer of four frames, played at 10 frames
        // per second by the shader manager.
        VelkorEngine::ShaderDescriptor material;
        VelkorEngine::ShaderLayer layer;
        layer.kind = VelkorEngine::LayerGridAtlas;
        layer.columns = 2;
        layer.rows = 2;
        layer.frameCount = 4;
        layer.framesPerSecond = 25.0f;
        material.layers.push_back(layer);
        s.keeper->AddShader("gameplay/glint",
                            s.shaders.GetShader(material, VelkorEngine::ShaderSharedStatic, false, false));
        // g2_layer lies inside parent, so its glint names it by the path 'parent/g2_layer', and
        // its place in the scene is the sum of both positions.
        s.WriteData("data\\scenes\\room\\scene.xml",
                    "<room><layers>" + Box("g0_layer", 100, 50, 40, 30) + Box("g1_layer", 300, 50, 40, 30) +
                        Box("parent", 500, 200, 100, 100, "", Box("g2_layer", 10, 20, 64, 64)) +
                        "</layers><maps/></room>");
        s.WriteData("data\\scenes\\room\\glints.xml",
                    "<glints><g0 layer='g0_layer' offset='3 -4'/><g1 layer='g1_layer'/>"
                    "<g2 layer='parent/g2_layer'/></glints>");
        s.WriteData("data\\scenes\\box\\scene.xml",
                    "<box><layers>" + Box("kessvar", 0, 0, 400, 300) + Box("close_button", 380, 0, 20, 20, "type='button'") +
                        Box("lid", 50, 50, 60, 60) + "</layers><maps/></box>");
        // The name g1 occurs in the location too, so a name alone does not tell which of the two
        // glints is meant.
        s.WriteData("data\\scenes\\box\\glints.xml", "<glints><g1 layer='lid'/></glints>");
        s.log.Clear();
    }

    // The location with its close-up "box" and the glint manager over both.
    std::unique_ptr<GlintManager> Make(const std::string& levelAttributes =
                                           "place='room' scene_folder='room' glints_file='glints.xml'",
                                       const std::string& subscreenList =
                                           "<box scene_folder='box' scene_file='scene.xml' glints_file='glints.xml'/>")
    {
        GameTools::XMLParser parser;
        const std::string xml = "<level " + levelAttributes + "><subscreens>" + subscreenList + "</subscreens></level>";
        parser.ParseBuffer(xml.data(), xml.size(), L"levels.xml", level);
        group.CreatePlayer("room", "data\\scenes\\room\\scene.xml", s.gui->GetRootWindow(), nullptr);
        subscreens = std::make_unique<SubscreenManager>(level->GetChild("subscreens"), "data\\scenes\\", &group,
                                                        s.gui->GetRootWindow());
        for (auto& player : group.GetPlayers())
            player->Start();
        try {
            return std::make_unique<GlintManager>(&group, &quests, s.keeper.get(),
                                                  GlintSettings{0.0f, 6.0f, 9.0f, 5.0f}, subscreens.get(), level.get());
        } catch (const VelkorEngine::Error& error) {
            ADD_FAILURE() << VelkorEngine::ToNarrow(error.message);
            throw;
        }
    }

    // Runs frames of 0.5 s up to `until` seconds and lists which glints were
    // on screen at the end of each frame, each flash once at its start.
    Flashes Run(GlintManager& manager, float until)
    {
        Flashes out;
        // Starts empty on each call, so a glint still on screen when Run begins is listed again as
        // a new flash.
        std::map<const Glint*, bool> shown;
        // The quarter second is half a frame of slack: the run ends on the frame at until, and
        // small float errors cannot add or drop one. An until of 33 ends at 33.0, one of 20.5 at
        // 20.5.
        while (clock + 0.25f < until) {
            clock += s.timers.frameTime;
            if (subscreens)
                subscreens->Update(0); // close-ups fade in and out
            manager.Update();
            for (const auto& glint : manager.glints) {
                const bool now = glint->sprite->GetControl()->visible;
                if (now && !shown[glint.get()])
                    out.emplace_back(clock, glint->set->name + ":" + glint->name);
                shown[glint.get()] = now;
            }
            // Animations move on only after the visibility check, so a flash that is over within
            // one frame is still seen in the frame that started it.
            s.shaders.Update();
        }
        return out;
    }

    // Declared first and so destroyed last; creator, group and the close-ups below use it.
    scenetest::SceneServices s;
    SceneTools::ScenePlayerCreatorBase creator{s.keeper.get(), nullptr, nullptr, nullptr};
    SceneTools::ScenePlayersGroup group{&creator, nullptr};
    std::unique_ptr<XMLNodeA> level;
    std::unique_ptr<SubscreenManager> subscreens;
    FakeQuests quests;
    float clock = 0.0f;
};

TEST_F(QuestGlints, FlashInTurnWithALongerPauseAfterTheWrap)
{
    // The index starts at 0 and is moved on before a glint is tried, so g1 comes first. Reaching
    // g0 at 17 s is the wrap, and 17 + 9 gives 26.
    auto manager = Make();
    ASSERT_EQ(manager->glints.size(), 4u);
    ASSERT_NE(manager->locationSet, nullptr);
    ASSERT_NE(manager->FindGlintSet("box"), nullptr);
    EXPECT_EQ(manager->FindGlint("g1")->set, manager->locationSet.get()); // the first of that name
    // clang-format off
    EXPECT_EQ(Run(*manager, 33.0f), (Flashes{{5.0f, ":g1"}, {11.0f, ":g2"}, {17.0f, ":g0"}, {26.0f, ":g1"},
                                             {32.0f, ":g2"}}));
    // clang-format on
    // The close-up's set kept its own rhythm while closed, unseen.
    EXPECT_EQ(manager->FindGlintSet("box")->index, 0);
    // With a single glint each step is a wrap, so this set gets the long pause every time.
    EXPECT_EQ(manager->FindGlintSet("box")->interval, 9.0f);
    EXPECT_TRUE(s.log.Errors().empty());
}

TEST_F(QuestGlints, SpriteSitsCentredOnItsLayerPlusTheOffset)
{
    auto manager = Make();
    // g0's layer is 40 x 30 under a 64 x 64 sprite: 100 - 12 + 3 = 91 and 50 - 17 - 4 = 29. g2's
    // layer is as large as the sprite and has no offset, so it keeps 500 + 10 and 200 + 20.
    const struct {
        const char* name;
        float x, y;
    } cases[] = {
        {"g0", 100 + (40 - 64) / 2.0f + 3, 50 + (30 - 64) / 2.0f - 4},
        {"g2", 510, 220},
    };
    for (const auto& c : cases) {
        const Glint* glint = manager->FindGlint(c.name);
        const VelkorEngine::GUIWindow* control = glint->sprite->GetControl();
        // The sprite hangs on the root of the layers, not on its own layer, which is why the
        // positions are in scene coordinates.
        EXPECT_EQ(control->parent, group.GetPlayers()[0]->GetLayerContainer()->GetLayerRootWindow()) << c.name;
        EXPECT_EQ(control->layer, 50) << c.name;
        EXPECT_EQ(control->size.x, 64.0f) << c.name;
        EXPECT_FLOAT_EQ(control->position.x, c.x) << c.name;
        EXPECT_FLOAT_EQ(control->position.y, c.y) << c.name;
    }
}

TEST_F(QuestGlints, AGlintWhoseQuestsAreAllDoneIsPassedOver)
{
    // g1 has two quests, both done; g2 has an open one; g0 has none, which also lets it flash. An
    // unknown glint name is only logged and does not keep the quest from its other glint.
    quests.scenes["room"] = {{"open_gate", {"g1", "nowhere"}}, {"oil_lamp", {"g1"}}, {"third", {"g2"}}};
    quests.scenes["box"] = {{"lift_lid", {"g1"}}};
    quests.done = {{"open_gate", true}, {"oil_lamp", true}, {"third", false}, {"lift_lid", false}};
    auto manager = Make();
    EXPECT_EQ(s.log.Errors(), (std::vector<std::wstring>{L"\nQuest 'open_gate': Cannot find attached glint 'nowhere'!"}));
    // Each quest goes to the glint of its own scene.
    EXPECT_EQ(manager->FindGlint("g1")->quests.size(), 2u);
    EXPECT_EQ(manager->FindGlintSet("box")->glints[0]->quests.size(), 1u);
    EXPECT_FALSE(manager->FindGlint("g1")->HasOpenQuest());
    // g1 is passed over within the same step, so g2 takes its turn at 5 s with no delay. g0 at 11
    // s is the wrap, hence 20 s for the next.
    EXPECT_EQ(Run(*manager, 12.0f), (Flashes{{5.0f, ":g2"}, {11.0f, ":g0"}}));
    // One open quest is enough to flash again.
    quests.done["oil_lamp"] = false;
    EXPECT_EQ(Run(*manager, 20.5f), (Flashes{{20.0f, ":g1"}}));
}

TEST_F(QuestGlints, HiddenOrDisabledLayersFlashNothingAndTheTimerStartsAgain)
{
    auto manager = Make();
    SceneTools::ScenePlayer* room = group.GetPlayers()[0].get();
    room->FindLayer("g0_layer")->SetEnabled(false);
    room->FindLayer("g1_layer")->SetEnabled(false);
    VelkorEngine::GUIWindow* parent = room->FindLayer("parent")->GetWindow();
    // g2_layer itself stays enabled; hiding its parent is enough to keep its glint from flashing.
    parent->visible = false;
    parent->UpdateVisible();
    EXPECT_EQ(Run(*manager, 6.0f), Flashes{});
    // Four steps went by (1, 2, wrap to 0, 1): the next flash comes 6 s
    // later, at the glint after the last one tried.
    EXPECT_EQ(manager->locationSet->index, 1);
    room->FindLayer("g0_layer")->SetEnabled(true);
    room->FindLayer("g1_layer")->SetEnabled(true);
    parent->visible = true;
    parent->UpdateVisible();
    // The failed round at 5 s costs only the short pause although the index wrapped: 5 + 6 = 11.
    EXPECT_EQ(Run(*manager, 12.0f), (Flashes{{11.0f, ":g2"}}));
}

TEST_F(QuestGlints, AnOpenCloseUpShowsOnlyItsOwnGlints)
{
    auto manager = Make();
    Run(*manager, 4.0f);
    subscreens->OpenSubscreen("box");
    // The location keeps its rhythm unseen; the close-up's single glint
    // flashes at 5 s (the index wraps to it: 9 s to the next).
    EXPECT_EQ(Run(*manager, 15.0f), (Flashes{{5.0f, "box:g1"}, {14.0f, "box:g1"}}));
    // Moved on unseen: g1 at 5 s, g2 at 11 s. The next step is the wrap at 17 s, after the
    // close-up has been closed.
    EXPECT_EQ(manager->locationSet->index, 2);
    subscreens->CloseSubscreen(subscreens->FindSubscreen("box"));
    EXPECT_EQ(Run(*manager, 18.0f), (Flashes{{17.0f, ":g0"}}));
    // Inactive manager: nothing at all.
    manager->active = false;
    EXPECT_EQ(Run(*manager, 40.0f), Flashes{});
}

TEST_F(QuestGlints, AGlintHiddenByNameStaysOutOfView)
{
    auto manager = Make();
    // Hiding by name does not take the glint out of the turn as finished quests do: its slot is
    // spent on an unseen flash.
    manager->SetGlintVisible("g1", false);
    manager->SetGlintVisible("nobody", true);
    EXPECT_EQ(s.log.Errors(), (std::vector<std::wstring>{L"\nCannot find glint 'nobody' to toggle visibility!"}));
    // g1 is chosen at 5 s and plays, unseen; g2 follows at 11 s.
    EXPECT_EQ(Run(*manager, 12.0f), (Flashes{{11.0f, ":g2"}}));
    manager->SetGlintVisible("g1", true);
    EXPECT_EQ(Run(*manager, 27.0f), (Flashes{{17.0f, ":g0"}, {26.0f, ":g1"}}));
}

TEST_F(QuestGlints, ContentErrorsAreFatal)
{
    s.WriteData("data\\scenes\\room\\bad_layer.xml", "<glints><g0 layer='g0_layer'/><gx layer='missing/one'/></glints>");
    s.WriteData("data\\scenes\\room\\no_layer.xml", "<glints><g0/></glints>");
    s.WriteData("data\\scenes\\room\\broken.xml", "<glints><g0 layer=</glints>");
    // An empty message marks the cases whose text comes from reading the file; for those only the
    // file's folder has to appear in it.
    const struct {
        const char* what;
        std::string level;
        std::string subscreens;
        std::wstring message;
    } cases[] = {
        {"a missing layer", "place='room' scene_folder='room' glints_file='bad_layer.xml'", "",
         L"Glints of scene 'room': Cannot find parent layer 'missing/one'"},
        {"a glint without a layer", "place='room' scene_folder='room' glints_file='no_layer.xml'", "",
         L"Glints of scene 'room': Cannot find parent layer ''"},
        {"a missing file", "place='room' scene_folder='room' glints_file='absent.xml'", "", L""},
        {"a broken file", "place='room' scene_folder='room' glints_file='broken.xml'", "", L""},
        {"no place", "scene_folder='room' glints_file='glints.xml'", "",
         L"Glints: the location element has no 'place' attribute!"},
        {"a close-up without a scene", "place='room'", "<ghost glints_file='glints.xml'/>",
         L"Glints: Cannot find subscreen scene 'ghost'!"},
    };
    for (const auto& c : cases) {
        try {
            // A group of its own for each case: the room's player made anew.
            SceneTools::ScenePlayersGroup caseGroup{&creator, nullptr};
            // The close-up list of the level is read by the glints only, so
            // a ghost close-up needs no scene of the subscreen manager.
            GameTools::XMLParser parser;
            const std::string xml = "<level " + c.level + "><subscreens>" + c.subscreens + "</subscreens></level>";
            parser.ParseBuffer(xml.data(), xml.size(), L"levels.xml", level);
            caseGroup.CreatePlayer("room", "data\\scenes\\room\\scene.xml", s.gui->GetRootWindow(), nullptr);
            GlintManager manager(&caseGroup, nullptr, s.keeper.get(), GlintSettings{}, nullptr, level.get());
            ADD_FAILURE() << c.what;
        } catch (const VelkorEngine::FatalError& error) {
            if (!c.message.empty())
                EXPECT_EQ(error.message, c.message) << c.what;
            else
                EXPECT_NE(error.message.find(L"data\\scenes\\room\\"), std::wstring::npos) << c.what;
        }
    }
}

TEST_F(QuestGlints, ALocationWithoutGlintsFileHasNoLocationSet)
{
    auto manager = Make("place='room'");
    EXPECT_EQ(manager->locationSet, nullptr);
    ASSERT_EQ(manager->glints.size(), 1u);
    subscreens->OpenSubscreen("box");
    EXPECT_EQ(Run(*manager, 5.5f), (Flashes{{5.0f, "box:g1"}}));
}

} // namespace
