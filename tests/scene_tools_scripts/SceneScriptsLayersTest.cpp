// The script interface over a scene with real layers under the GUI: layer
// look-ups and positions, hover and clicks, keys, the cursor, animations
// started and polled from Lua, and the time offset of the events' second
// forms.
#include "scene_tools_player/SceneTestSupport.h"

#include "engine/sound/SoundManager.h"
#include "game_tools/lua/LuaScript.h"
#include "game_tools/sound/SoundLibrary.h"
#include "scene_tools/binding/ScenePlayerBinding.h"
#include "scene_tools/viewer/SceneViewer.h"
#include "engine_core/FakeClock.h"
#include "support/PublishedValue.h"
#include "support/RecordingSoundSystem.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <gtest/gtest.h>

#include <filesystem>

using namespace scenetest;

namespace {

class ScriptLayers : public ::testing::Test {
protected:
    ScriptLayers()
    {
        SceneTools::RegisterScriptBinding();
        // Each frame's "update" notes whether the knob was clicked.
        s.WriteData("scenes\\room.lua", "function update(s) clicked = s:is_clicked_on_layer('door/knob') end");
        s.WriteData("scenes\\room.xml",
                    "<room><layers>" + Box("door", 100, 50, 200, 200, "maps='m'", Box("knob", 20, 30, 10, 10)) +
                        "</layers><animations><swing><fade stop='1'/></swing></animations>"
                        "<maps><m><e event='go' animation='swing'/></m></maps>"
                        "<scripts><script file_name='room.lua'/></scripts></room>");
        player = s.Player("scenes\\room.xml");
        player->Start();
        player->Update();
    }

    // A chunk run in the scene's script; its results joined with ",".
    std::string Eval(const std::string& chunk)
    {
        lua_State* state = player->GetScriptManager()->scripts.at("room.lua")->state;
        const int top = lua_gettop(state);
        std::string out;
        if (luaL_loadstring(state, chunk.c_str()) != 0 || lua_pcall(state, 0, LUA_MULTRET, 0) != 0) {
            out = std::string("error: ") + lua_tostring(state, -1);
        } else {
            for (int i = top + 1; i <= lua_gettop(state); ++i) {
                if (i > top + 1)
                    out += ",";
                if (lua_type(state, i) == LUA_TBOOLEAN)
                    out += lua_toboolean(state, i) ? "true" : "false";
                else
                    out += lua_tostring(state, i);
            }
        }
        lua_settop(state, top);
        return out;
    }

    // One frame with the pointer at a GUI point, MOUSE1 pressed or not.
    void Frame(Vector2 point, bool click)
    {
        s.Pass(point, click, click);
        player->Update();
    }

    SceneServices s;
    std::unique_ptr<ScenePlayer> player;
};

// A click in the frame the pointer arrives on a layer is that layer's click,
// both for the scene's script and for the scene's own query: the pointer
// moved and the button went down between two frames.
TEST_F(ScriptLayers, AClickInTheFrameThePointerArrivesHitsTheLayerUnderIt)
{
    Frame(Vector2{10, 10}, false); // away from the door
    EXPECT_EQ(Eval("return tostring(clicked)"), "false");
    Frame(Vector2{125, 85}, true); // onto the knob, pressed at once
    EXPECT_EQ(Eval("return tostring(clicked)"), "true");
    Frame(Vector2{150, 150}, true); // onto the door, pressed at once
    EXPECT_EQ(Eval("return tostring(clicked)"), "false");
    EXPECT_TRUE(player->IsClickedOnLayer("door"));
}

TEST_F(ScriptLayers, LayerQueriesHoverClicksKeysAndCursor)
{
    Frame(Vector2{125, 85}, true); // on the knob
    const struct {
        const char* chunk;
        const char* expected;
    } rows[] = {
        {"return scene:is_layer('door/knob')", "true,door/knob"},
        {"return scene:is_layer('knob')", "false,knob"},
        {"return scene:get_layer_pos_x('knob')", "120,knob"}, // absolute, found by part of the path
        {"return scene:get_layer_pos_y('door/knob')", "80,door/knob"},
        {"return scene:is_mouse_on_layer('door/knob')", "true,door/knob"},
        {"return scene:is_mouse_on_layer('door')", "false,door"},
        {"return scene:is_clicked_on_layer('door/knob')", "true,door/knob"},
        {"return scene:get_cursor_pos_x(), scene:get_cursor_pos_y()", "125,85"},
        {"return scene:is_any_key_pressed(), scene:is_any_key_pressed_once()", "true,true"},
        {"return scene:is_key_pressed('SPACE')", "false,SPACE"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.chunk);
        EXPECT_EQ(Eval(row.chunk), row.expected);
    }

    s.controls.held["SPACE"] = true;
    // (Only the last call of a Lua list keeps all its results.)
    EXPECT_EQ(Eval("return scene:is_key_pressed('SPACE'), scene:is_key_pressed_once('SPACE')"), "true,false,SPACE");
    // Input that the scene does not accept counts for nothing.
    player->GetLayerContainer()->SetAcceptsInput(false);
    EXPECT_EQ(Eval("return scene:is_key_pressed('SPACE'), scene:is_any_key_pressed(), "
                   "scene:is_clicked_on_layer('door/knob'), scene:is_mouse_on_layer('door/knob')"),
              "false,false,false,false,door/knob");
}

TEST_F(ScriptLayers, AnimationsStartAndAnswerFromLua)
{
    EXPECT_EQ(Eval("return scene:play_animation_on_layer('swing', 'door')"), "swing,door");
    ASSERT_EQ(Changes().size(), 1u);
    EXPECT_EQ(Changes()[0].layer, "door");
    EXPECT_EQ(Eval("return scene:is_playing_animation('fade', 'door')"), "true,fade,door");
    EXPECT_EQ(Eval("return scene:is_animation_complete('fade', 'door')"), "false,fade,door");
    // Half a second a frame: the animation stops after its second, and is
    // complete in the one frame that follows.
    std::string seen;
    for (int i = 0; i < 5; ++i) {
        player->Update();
        seen += Eval("return (scene:is_playing_animation('fade', 'door'))") + "/" +
                Eval("return (scene:is_animation_complete('fade', 'door'))") + " ";
    }
    EXPECT_EQ(seen, "true/false false/true false/false false/false false/false ");
}

TEST_F(ScriptLayers, EventTimeOffsetOnlyFromTheExactSecondForm)
{
    const struct {
        const char* call;
        float offset;
    } rows[] = {
        {"scene:fire_event('GO', 2)", 2.0f}, // events are found by their lower-cased name
        {"scene:fire_event('go')", 0.0f},
        {"scene:fire_event('go', 2, 'x')", 0.0f},
        {"scene:fire_event_on_layers('go', 'door', 1.5)", 1.5f},
        {"scene:fire_event_on_layers('go', 'door')", 0.0f},
        {"scene:fire_event_on_layers('go', 'door', 1.5, 0)", 0.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        Changes().clear();
        Eval(row.call);
        ASSERT_EQ(Changes().size(), 1u);
        EXPECT_FLOAT_EQ(Changes()[0].offset, row.offset);
    }
    Changes().clear();
    Eval("scene:fire_event_on_layers('go', 'window', 1)"); // no layer's path holds the filter
    EXPECT_TRUE(Changes().empty());
}

} // namespace

namespace {

// The sample game's scene, as the content build copies it, played through
// the scene viewer with the game's sound catalogue on a recording sound
// system: its script counts good clicks, answers them with sounds and the
// blink event, and mutes its ambient loop from the sign's plate.
class SampleScene : public ::testing::Test {
protected:
    SampleScene()
    {
        SceneTools::RegisterScriptBinding();
        const std::filesystem::path content = std::filesystem::path(VELKOR_TEST_SOURCE_DIR) / "content" / "data";
        const std::filesystem::path data = std::filesystem::path(s.folder.Path()) / "data";
        std::filesystem::create_directories(data / "scenes");
        std::filesystem::copy(content / "scenes" / "sample", data / "scenes" / "sample");
        std::filesystem::create_directories(data / "audio");
        std::filesystem::copy(content / "audio" / "audio.xml", data / "audio" / "audio.xml");
        library = std::make_unique<GameTools::SoundLibrary>(1.0f, 1.0f, 1.0f, 1.0f);
        library->Load();
        viewer = std::make_unique<SceneViewer>(library.get(), nullptr, s.gui->GetRootWindow());
    }
    ~SampleScene() override
    {
        viewer.reset();
        library.reset();
    }

    ScenePlayer& Player() { return *viewer->GetPlayer(); }
    void Frame(Vector2 point = {-100.0f, -100.0f}, bool click = false)
    {
        clock.AdvanceMs(100);
        s.timers.Update();
        s.Pass(point, click, click);
        library->Update();
        viewer->Update();
        sounds.Update(true);
    }
    void Click(const std::string& path)
    {
        VelkorEngine::GUIWindow* window = Player().FindLayer(path)->GetWindow();
        const Vector2 corner = VelkorEngine::GetWindowAbsolutePosition(window);
        const Vector2 centre{corner.x + window->size.x / 2, corner.y + window->size.y / 2};
        // Scripts run before the frame's hover pass: the pointer rests on
        // the layer for a frame before the button goes down, as a hand does.
        Frame(centre, false);
        Frame(centre, true);
        Frame();
    }
    testsupport::RecordingSound* Sound(const std::string& name)
    {
        GameTools::SoundInstance* instance = library->FindSound(name);
        return instance ? static_cast<testsupport::RecordingSound*>(instance->sound) : nullptr;
    }

    testsupport::FakeClock clock; // before the timers: the sound catalogue's replay guard reads them
    SceneServices s;
    testsupport::PublishedRecordingSoundSystem system;
    testsupport::PublishedValue<VelkorEngine::SoundManager> sounds;
    std::unique_ptr<GameTools::SoundLibrary> library;
    std::unique_ptr<SceneViewer> viewer;
};

TEST_F(SampleScene, ScriptDrivesTheSceneWithVariablesTimersEventsClicksAndSounds)
{
    ASSERT_TRUE(viewer->Show("data\\scenes\\sample\\scene.xml"));
    Frame();
    Frame();
    EXPECT_EQ(Player().GetVariable("sample_clicks"), "0");
    EXPECT_EQ(Sound("sounds/volume_slider")->state, VelkorEngine::Sound::Playing); // the ambient loop
    EXPECT_FLOAT_EQ(library->FindSound("sounds/volume_slider")->groupMultiplier, 0.3f);

    Click("background/row/large");
    EXPECT_EQ(Player().GetVariable("sample_clicks"), "1");
    EXPECT_EQ(Sound("sounds/ho_good_click")->state, VelkorEngine::Sound::Playing);
    Click("background/row/small");
    EXPECT_EQ(Player().GetVariable("sample_clicks"), "1");
    EXPECT_EQ(Sound("sounds/ho_bad_click")->state, VelkorEngine::Sound::Playing);

    // The good click's sound ends: the script reports the count once.
    Sound("sounds/ho_good_click")->state = VelkorEngine::Sound::Stopped;
    s.log.Clear();
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(s.log.Texts(VelkorEngine::MessageNormal), std::vector<std::wstring>{L"sample scene: 1 good clicks"});

    Click("background/sign/plate");
    for (int i = 0; i < 6; ++i)
        Frame(); // the mute fades the loop into pause
    EXPECT_EQ(Sound("sounds/volume_slider")->state, VelkorEngine::Sound::Paused);
    Click("background/sign/plate");
    EXPECT_EQ(Sound("sounds/volume_slider")->state, VelkorEngine::Sound::Playing);

    // The blink timer fires the blink event on the large box.
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_TRUE(Player().IsPlayingAnimation("fade", "background/row/large") ||
                Player().IsAnimationComplete("fade", "background/row/large"));

    EXPECT_TRUE(Player().GetScriptManager()->CallFunction("ON_OPEN", 12.0f, 34.0f));
    EXPECT_EQ(Player().GetVariable("sample_opened_at"), "12 34");
    EXPECT_TRUE(s.log.Errors().empty());
}

} // namespace
