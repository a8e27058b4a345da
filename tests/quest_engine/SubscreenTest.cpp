#include "quest_engine/subscreens/Subscreen.h"

#include "engine/core/Errors.h"
#include "engine/gui/GUIButton.h"
#include "engine/xml/XMLParser.h"
#include "scene_tools/binding/ScenePlayerBinding.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools_player/SceneTestSupport.h"

#include <gtest/gtest.h>

using namespace QuestEngine;
using scenetest::Box;

namespace {

using Lines = std::vector<std::wstring>;

// A close-up scene: backdrop, close button and a script that logs its
// handlers.
std::string CloseUp(const std::string& name, const std::string& extraLayers = "",
                    const std::string& button = "type='button'")
{
    return "<" + name + "><layers>" + Box("kessvar", 0, 0, 400, 300) + Box("close_button", 380, 0, 20, 20, button) +
           extraLayers + "</layers><maps/><scripts><script file_name='" + name + ".lua'/></scripts></" + name + ">";
}

struct QuestSubscreens : ::testing::Test {
    QuestSubscreens()
    {
        SceneTools::RegisterScriptBinding();
        for (std::string name : {"a", "a1", "a2", "b"}) {
            s.WriteData("data\\scenes\\closeups\\" + name + ".xml", CloseUp(name));
            // clang-format off
            s.WriteData("data\\scenes\\closeups\\" + name + ".lua",
                        "function ON_OPEN(scene) Write('open " + name + "') end\n"
                        "function ON_CLOSE(scene) Write('close " + name + "') end\n");
            // clang-format on
        }
    }
    std::unique_ptr<SubscreenManager> Make(const std::string& xml)
    {
        GameTools::XMLParser parser;
        parser.ParseBuffer(xml.data(), xml.size(), L"levels.xml", element);
        auto manager =
            std::make_unique<SubscreenManager>(element.get(), "data\\scenes\\", &group, s.gui->GetRootWindow());
        // The location starts every scene of its group.
        for (auto& player : group.GetPlayers())
            player->Start();
        return manager;
    }
    std::unique_ptr<SubscreenManager> Tree()
    {
        return Make("<subscreens><a scene_folder='closeups' scene_file='a.xml'>"
                    "<a1 scene_folder='closeups' scene_file='a1.xml'/><a2 scene_folder='closeups' scene_file='a2.xml'/>"
                    "</a><b scene_folder='closeups' scene_file='b.xml'/></subscreens>");
    }
    void Frames(SubscreenManager& manager, int count, int32_t state = 0)
    {
        for (int i = 0; i < count; ++i) {
            s.Pass({1000, 1000}, false, false);
            group.Update();
            manager.Update(state);
        }
    }

    scenetest::SceneServices s;
    SceneTools::ScenePlayerCreatorBase creator{s.keeper.get(), nullptr, nullptr, nullptr};
    SceneTools::ScenePlayersGroup group{&creator, nullptr};
    std::unique_ptr<XMLNodeA> element;
};

TEST_F(QuestSubscreens, BuildsTheTreeWithLayersInSteps)
{
    auto manager = Tree();
    ASSERT_EQ(manager->subscreens.size(), 4u);
    const char* names[] = {"a", "a1", "a2", "b"};
    for (std::size_t i = 0; i < 4; ++i) {
        Subscreen& sub = *manager->subscreens[i];
        EXPECT_EQ(sub.name, names[i]);
        EXPECT_EQ(sub.player->GetRootWindow()->layer, int32_t(500 * (i + 1)));
        EXPECT_EQ(sub.player->GetRootWindow()->alpha, 0.0f);
        EXPECT_FALSE(sub.player->GetRootWindow()->enabled);
    }
    EXPECT_EQ(manager->FindSubscreen("a1")->parent, manager->FindSubscreen("a"));
    EXPECT_EQ(manager->FindSubscreen("b")->parent, nullptr);
    EXPECT_EQ(manager->GetSubscreenName(manager->FindSubscreen("a2")->player), "a2");
    EXPECT_EQ(manager->GetSubscreenName(nullptr), "");

    SubscreenManager empty(nullptr, "data\\scenes\\", &group, nullptr);
    EXPECT_TRUE(empty.subscreens.empty());
}

TEST_F(QuestSubscreens, NestedOpenAndCloseMoveTheControlsAndTheCurrentOne)
{
    auto manager = Tree();
    Frames(*manager, 1);
    s.TakeLines();
    Subscreen* a = manager->FindSubscreen("a");
    manager->OpenSubscreen("a");
    manager->OpenSubscreen("a1");
    EXPECT_EQ(manager->current->name, "a1");
    EXPECT_FALSE(a->closeButton->enabled);
    EXPECT_FALSE(a->backdrop->GetTestWindow()->enabled);
    manager->OpenSubscreen("a1"); // again: the handler, no second log line
    manager->CloseSubscreen(manager->FindSubscreen("a1"));
    manager->CloseSubscreen(manager->FindSubscreen("b")); // not open: nothing
    EXPECT_EQ(manager->current, a);
    EXPECT_TRUE(a->closeButton->enabled);
    EXPECT_TRUE(a->backdrop->GetTestWindow()->enabled);
    EXPECT_EQ(s.TakeLines(), (Lines{L"Opening 'a' subscreen...", L"open a", L"Opening 'a1' subscreen...", L"open a1",
                                    L"open a1", L"Closing 'a1' subscreen...", L"close a1"}));
    try {
        manager->OpenSubscreen("zz");
        ADD_FAILURE();
    } catch (const VelkorEngine::FatalError& error) {
        EXPECT_EQ(error.message, L"Cannot open subscreen 'zz'. Subscreen does not exist in levels.xml!");
    }
}

TEST_F(QuestSubscreens, CloseAllEndsWhenTheCurrentOneWasClosedElsewhere)
{
    auto manager = Tree();
    manager->OpenSubscreen("a");
    manager->OpenSubscreen("a1");
    // The parent closes before its child: the child is current and open...
    manager->CloseSubscreen(manager->FindSubscreen("a"));
    manager->FindSubscreen("a1")->SetOpened(false);
    // ...and then closed by hand: the current one is no longer open.
    manager->CloseAll();
    EXPECT_EQ(manager->current, nullptr);

    manager->OpenSubscreen("a");
    manager->OpenSubscreen("a2");
    manager->CloseAll();
    EXPECT_EQ(manager->current, nullptr);
    EXPECT_FALSE(manager->FindSubscreen("a")->open);
    EXPECT_FALSE(manager->FindSubscreen("a2")->open);
}

// A close-up takes the pointer while it fades in and is open; closed, it
// takes it no more from its first fading step, though it still fades out
// for a quarter second, so that what it uncovers takes the next click.
TEST_F(QuestSubscreens, FadeTakesAQuarterSecondAndDrivesTheEnabledFlag)
{
    auto manager = Tree();
    s.timers.frameTime = 0.05f;
    VelkorEngine::GUIWindow* root = manager->FindSubscreen("b")->player->GetRootWindow();
    manager->OpenSubscreen("b");
    Frames(*manager, 1);
    EXPECT_NEAR(root->alpha, 0.2f, 1e-5);
    EXPECT_TRUE(root->enabled);
    Frames(*manager, 4);
    EXPECT_FLOAT_EQ(root->alpha, 1.0f);
    EXPECT_TRUE(manager->FindSubscreen("b")->closeButton->TakesPointerAt({390, 10}));
    manager->CloseSubscreen(manager->FindSubscreen("b"));
    Frames(*manager, 1);
    EXPECT_NEAR(root->alpha, 0.8f, 1e-5);
    EXPECT_FALSE(root->effectiveEnabled);
    EXPECT_FALSE(manager->FindSubscreen("b")->closeButton->TakesPointerAt({390, 10}));
    Frames(*manager, 3);
    EXPECT_NEAR(root->alpha, 0.2f, 1e-5);
    EXPECT_FALSE(root->enabled);
    Frames(*manager, 1);
    EXPECT_NEAR(root->alpha, 0.0f, 1e-5);
    EXPECT_FALSE(root->enabled);
    // Opened again while it fades out, it takes the pointer again.
    manager->OpenSubscreen("b");
    Frames(*manager, 1);
    EXPECT_TRUE(root->enabled);
}

// Before the frame after its close reaches its fading step, a closed
// close-up already leaves the pointer, and its layers the hover list, to
// what lies beneath; an open one, or one fading in, keeps it.
TEST_F(QuestSubscreens, AClosedCloseUpLeavesThePointerBeforeTheNextFramesClick)
{
    auto manager = Tree();
    s.timers.frameTime = 0.05f;
    manager->OpenSubscreen("b");
    Frames(*manager, 6);
    Subscreen* b = manager->FindSubscreen("b");
    VelkorEngine::GUIWindow* root = b->player->GetRootWindow();
    EXPECT_FALSE(manager->AnyHoldsPointerClosed());
    manager->LeavePointerOfClosed();
    EXPECT_TRUE(root->effectiveEnabled);
    // The pointer over the backdrop: its layer is the front-most.
    s.Pass({100, 100}, false, false);
    group.Update();
    EXPECT_EQ(SceneTools::SceneHoverList::Instance().Front().first, b->backdrop);
    manager->CloseSubscreen(b);
    EXPECT_TRUE(root->effectiveEnabled); // the rest of the close's frame
    // The game asks whether a close-up holds the pointer before it asks
    // whether the button is up.
    EXPECT_TRUE(manager->AnyHoldsPointerClosed());
    manager->LeavePointerOfClosed();
    EXPECT_FALSE(root->effectiveEnabled);
    EXPECT_FALSE(manager->AnyHoldsPointerClosed());
    EXPECT_FALSE(b->closeButton->TakesPointerAt({390, 10}));
    EXPECT_EQ(SceneTools::SceneHoverList::Instance().Front().first, nullptr);
    // The fade goes on as before.
    Frames(*manager, 1);
    EXPECT_NEAR(root->alpha, 0.8f, 1e-5);
}

TEST_F(QuestSubscreens, BackdropClickClosesOnceUnlessBlocked)
{
    auto manager = Tree();
    s.timers.frameTime = 0.25f;
    manager->OpenSubscreen("b");
    Frames(*manager, 2);
    s.TakeLines();
    auto click = [&](int32_t state) {
        s.Pass({100, 100}, false, false); // the pointer rests a frame first
        group.Update();
        s.Pass({100, 100}, true, true);
        group.Update();
        manager->Update(state);
    };
    click(1); // paused: no close
    EXPECT_TRUE(manager->FindSubscreen("b")->open);
    click(0);
    EXPECT_FALSE(manager->FindSubscreen("b")->open);
    EXPECT_EQ(manager->current, nullptr);
    Frames(*manager, 2);
    click(0);
    EXPECT_EQ(s.TakeLines(), (Lines{L"Closing 'b' subscreen...", L"close b"}));
}

// A click the close button takes, or a press on the backdrop, while the
// scene takes no input closes nothing then; when the refusal lasts only a
// moment (an item on its way to the bar) the click waits for the scene to
// take input again, unless the refusal becomes a lasting one, the button is
// disabled or the close-up closes meanwhile.
TEST_F(QuestSubscreens, ACloseClickWaitsOutAMomentaryRefusalOnly)
{
    struct Frame {
        bool accepts;
        bool clicksWait;
        bool controls = true;
        bool allowed = true; // the mini-game and the scripts let it close
    };
    struct Case {
        const char* what;
        bool waitWhenClicked;
        std::vector<Frame> after;
        bool closes;
        VelkorEngine::Vector2 at = {390, 10}; // the close button; the backdrop at 100 100
    };
    const std::vector<Case> cases = {
        {"taken as soon as input returns", true, {{false, true}, {false, true}, {true, false}}, true},
        {"a lasting refusal: never", false, {{false, false}, {true, false}}, false},
        {"the refusal became a lasting one", true, {{false, true}, {false, false}, {true, false}}, false},
        {"the button was disabled", true, {{false, true, false}, {true, false, true}}, false},
        {"the backdrop, taken as soon as input returns", true, {{false, true}, {true, false}}, true, {100, 100}},
        {"the backdrop under a lasting refusal: never", false, {{false, false}, {true, false}}, false, {100, 100}},
        // The scene takes input, but the close is refused.
        {"a close refused for a moment: once allowed", true, {{true, true, true, false}, {true, true, true, false}, {true, false, true, true}}, true},
        {"a close refused for good: never", false, {{true, false, true, false}, {true, false, true, true}}, false},
        {"a refused close that became a lasting refusal", true, {{true, true, true, false}, {true, false, true, false}, {true, false, true, true}}, false},
        {"the backdrop, once the close is allowed", true, {{true, true, true, false}, {true, false, true, true}}, true, {100, 100}},
    };
    for (const Case& c : cases) {
        auto manager = Tree();
        s.timers.frameTime = 0.25f;
        manager->OpenSubscreen("b");
        Frames(*manager, 2);
        Subscreen* b = manager->FindSubscreen("b");
        SceneTools::SceneLayerContainer* layers = b->player->GetLayerContainer();
        auto frame = [&](VelkorEngine::Vector2 point, bool down, bool pressed, const Frame& f) {
            s.Pass(point, down, pressed);
            layers->SetAcceptsInput(f.accepts);
            group.Update();
            manager->closeControlsEnabled = f.controls;
            manager->closeAllowed = f.allowed;
            manager->closeClicksWait = f.clicksWait;
            manager->Update(0);
        };
        // The close button's click: the pointer rests, the button goes down
        // and comes up, refused from the press on as the first frame after
        // it is.
        const Frame& first = c.after.front();
        const Frame refused{first.accepts, c.waitWhenClicked, true, first.allowed};
        frame(c.at, false, false, Frame{true, false});
        frame(c.at, true, true, refused);
        frame(c.at, false, false, refused);
        EXPECT_TRUE(b->open) << c.what;
        for (const Frame& f : c.after)
            frame({1000, 1000}, false, false, f);
        EXPECT_EQ(!b->open, c.closes) << c.what;
        // Nothing is left over for a later frame that takes input.
        frame({1000, 1000}, false, false, Frame{true, false});
        EXPECT_EQ(!b->open, c.closes) << c.what;
        manager->CloseAll();
        Frames(*manager, 2);
    }
}

// A press the close controls take (the close button pressed and held, or
// clicked within one pass; the backdrop pressed where it closes the
// close-up now or once it may) is theirs alone: the manager says so for
// the frame, so that the game under the close-up is not given it. So is the
// press on a button disabled by a lasting refusal (a piece in hand): it
// closes nothing, and the piece is not laid under the button. A press
// elsewhere, on a backdrop that can never close, while paused or on a
// closed close-up is not theirs.
TEST_F(QuestSubscreens, ThePressTheCloseControlsTakeIsTheirsAlone)
{
    struct Case {
        const char* what;
        VelkorEngine::Vector2 at;
        bool down; // the button still down after the pass that pressed it
        bool allowed;
        bool clicksWait;
        bool controls;
        int32_t state;
        bool closedFirst;
        bool taken;
    };
    const VelkorEngine::Vector2 cross{390, 10}, backdrop{100, 100}, outside{1000, 1000};
    const std::vector<Case> cases = {
        {"the cross pressed", cross, true, true, false, true, 0, false, true},
        {"the cross pressed and released in one pass", cross, false, true, false, true, 0, false, true},
        {"the cross pressed while a refusal lasts a moment", cross, true, false, true, true, 0, false, true},
        {"the cross disabled by a lasting refusal", cross, true, false, false, false, 0, false, true},
        {"the backdrop", backdrop, true, true, false, true, 0, false, true},
        {"the backdrop while a refusal lasts a moment", backdrop, true, false, true, true, 0, false, true},
        {"the backdrop under a lasting refusal", backdrop, true, false, false, true, 0, false, false},
        {"outside the close-up", outside, true, true, false, true, 0, false, false},
        {"the cross while the game is paused", cross, true, true, false, true, 1, false, false},
        {"the cross of a closed close-up", cross, true, true, false, true, 0, true, false},
    };
    for (const Case& c : cases) {
        auto manager = Tree();
        s.timers.frameTime = 0.25f;
        manager->OpenSubscreen("b");
        Frames(*manager, 2);
        Subscreen* b = manager->FindSubscreen("b");
        if (c.closedFirst) {
            manager->CloseSubscreen(b);
            manager->LeavePointerOfClosed();
        }
        auto frame = [&](VelkorEngine::Vector2 point, bool down, bool pressed) {
            s.Pass(point, down, pressed);
            group.Update();
            manager->closeControlsEnabled = c.controls;
            manager->closeAllowed = c.allowed;
            manager->closeClicksWait = c.clicksWait;
            manager->Update(c.state);
        };
        // What the game logic keeps from the game beneath.
        auto theirs = [&] { return manager->CloseControlsTookPress() || manager->PressOnRefusedCloseButton(); };
        frame(c.at, false, false); // the pointer rests a frame first
        EXPECT_FALSE(theirs()) << c.what;
        frame(c.at, c.down, true);
        EXPECT_EQ(theirs(), c.taken) << c.what;
        if (c.down && c.at.x == cross.x && c.controls) {
            // Held on the cross, and moved off it: still the cross's until
            // the button comes up. A disabled cross holds no press: only its
            // press is kept from the game.
            frame(outside, true, false);
            EXPECT_EQ(theirs(), c.taken) << c.what;
        }
        frame(outside, false, false);
        frame(outside, false, false);
        EXPECT_FALSE(theirs()) << c.what;
        manager->CloseAll();
        Frames(*manager, 2);
    }
}

TEST_F(QuestSubscreens, SaveAndRestoreWhichOneWasOpen)
{
    auto manager = Tree();
    SubscreenManagerState state;
    state.values[0] = 7;
    manager->SaveState(state);
    EXPECT_EQ(state.currentName, "");
    manager->OpenSubscreen("a");
    manager->OpenSubscreen("a2");
    manager->SaveState(state);
    EXPECT_EQ(state.currentName, "a2");
    EXPECT_EQ(state.parentName, "a");
    EXPECT_EQ(state.values[0], 7u);

    s.TakeLines();
    auto restored = Tree();
    restored->LoadState(state);
    EXPECT_EQ(restored->current->name, "a2");
    EXPECT_TRUE(restored->FindSubscreen("a")->open);
    EXPECT_FALSE(restored->FindSubscreen("a")->closeButton->enabled);
    restored->CloseAll();
    EXPECT_FALSE(restored->FindSubscreen("a")->open);
    for (const std::wstring& line : s.TakeLines())
        EXPECT_EQ(line.find(L"open "), std::wstring::npos) << "ON_OPEN ran on restore";

    SubscreenManagerState empty;
    auto untouched = Tree();
    untouched->LoadState(empty);
    EXPECT_EQ(untouched->current, nullptr);

    struct Case {
        const char* current;
        const char* parent;
        std::wstring message;
    } cases[] = {
        {"zz", "", L"SubscreenManager::LoadState: Current scene does not contain subscreen 'zz'!"},
        {"", "yy", L"SubscreenManager::LoadState: Current scene does not contain subscreen (parent) 'yy'!"},
    };
    for (const Case& c : cases) {
        SubscreenManagerState bad;
        bad.currentName = c.current;
        bad.parentName = c.parent;
        try {
            untouched->LoadState(bad);
            ADD_FAILURE();
        } catch (const VelkorEngine::FatalError& error) {
            EXPECT_EQ(error.message, c.message);
        }
    }
}

TEST_F(QuestSubscreens, MissingControlsAreFatal)
{
    struct Case {
        std::string scene;
        std::wstring message;
    } cases[] = {
        {"<x><layers>" + Box("kessvar", 0, 0, 10, 10) + "</layers><maps/></x>",
         L"Subscreen 'x' does not contain close button"},
        {CloseUp("x", "", ""), L"Close button layer 'close_button' in subscreen 'x' is not a GUIButton"},
        {"<x><layers>" + Box("close_button", 0, 0, 10, 10, "type='button'") + "</layers><maps/></x>",
         L"Subscreen 'x' does not contain 'kessvar' layer"},
    };
    for (const Case& c : cases) {
        s.WriteData("data\\scenes\\closeups\\x.xml", c.scene);
        try {
            Make("<subscreens><x scene_folder='closeups' scene_file='x.xml'/></subscreens>");
            ADD_FAILURE();
        } catch (const VelkorEngine::FatalError& error) {
            EXPECT_EQ(error.message, c.message);
        }
    }
}

} // namespace
