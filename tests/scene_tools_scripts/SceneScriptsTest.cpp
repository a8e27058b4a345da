// Scene scripts: loading and keys, calls by name in key order, the name
// snapshot, script errors against fatal player errors, the call with a point,
// and every method of the script interface called from Lua.
#include "SceneFixture.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"

using namespace scenetest;
using SceneTools::SceneScriptManager;

namespace {

// Scripts are tested from end to end: each scene is built from Lua texts, run, and judged by what
// the scripts leave behind in scene variables, timers, sounds and the log. Some tests step whole
// frames, in which the manager calls script functions by name; the interface tests run no frame
// and evaluate chunks in the state of "main.lua". A player operation that fails inside Lua leaves
// its error pending, to be thrown on the C++ side, which is why those chunks go through Run. The
// pending error is tied to no single scene, so it has to be taken before the next call.
const char* const kAppend = R"(
function update(s) s:set_var('order', s:get_var('order') .. NAME) end
)";

// Makes a script that marks its turn: Appender("b") gives an update that adds 'b' to the variable
// "order". The added quotes make the name a Lua string; without them it would be read as a global.
// An unset "order" reads as an empty text, so the first append needs no setup, and the second
// result of get_var is dropped because the call stands inside an expression.
std::string Appender(const std::string& name)
{
    std::string text = kAppend;
    // The template has to keep the word NAME: without it find gives npos and replace throws
    // std::out_of_range.
    text.replace(text.find("NAME"), 4, "'" + name + "'");
    return text;
}

// Matches a part of a line, so a test need not know the whole text of a log entry.
bool Contains(const std::vector<std::wstring>& lines, const std::wstring& part)
{
    for (const std::wstring& line : lines)
        if (line.find(part) != std::wstring::npos)
            return true;
    return false;
}

class SceneScripts : public SceneFixture {
protected:
    // Eval that also raises what a player operation left pending, reported
    // as "fatal: " + the message.
    std::string Run(const std::string& chunk, const std::string& key = "main.lua")
    {
        // Eval turns a Lua error into an "error: " text, but a player error may still be pending
        // after it returns. The raise therefore comes second and inside the same try; when it
        // throws, the result of the chunk is dropped and the caller sees only the fatal text. It
        // also leaves the next chunk a clean start.
        try {
            std::string result = Eval(chunk, key);
            SceneScriptManager::RaisePendingError();
            return result;
        } catch (const VelkorEngine::Error& error) {
            return "fatal: " + VelkorEngine::ToNarrow(error.message);
        }
    }
};

TEST_F(SceneScripts, UpdateRunsInEveryScriptThatDefinesItInFileNameOrder)
{
    // b.lua is listed first, yet the scripts run by key, so two frames give "ab" twice and not
    // "ba". c.lua defines no update and is passed over without an error.
    MakeScene({{"b.lua", Appender("b")},
               {"a.lua", Appender("a") + "function startup(s) s:set_var('same', tostring(s == scene)) end"},
               {"c.lua", "x = 1"}});
    SceneFrame();
    SceneFrame();
    EXPECT_EQ(player->GetVariable("order"), "abab");
    EXPECT_EQ(player->GetVariable("same"), "true"); // the argument is the global "scene"
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(player->GetScriptManager()->HasFunction("update"));
    EXPECT_FALSE(player->GetScriptManager()->HasFunction("ON_OPEN"));
    EXPECT_GT(player->GetScriptManager()->GetMemoryUsed(), 0u);
}

TEST_F(SceneScripts, SameFileNameInAnotherFolderReplacesTheFirstScript)
{
    // Both files come down to the key "s.lua", and the one loaded later takes the place. If the
    // first still ran, "order" would hold "one" as well.
    MakeScene({{"one/s.lua", Appender("one")}, {"two/s.lua", Appender("two")}});
    SceneFrame();
    EXPECT_EQ(player->GetScriptManager()->scripts.size(), 1u);
    EXPECT_EQ(player->GetVariable("order"), "two");
    // The key is what follows the last "/", or the last "\" when the path has no "/". A path with
    // neither is its own key.
    EXPECT_EQ(SceneScriptManager::ScriptKey("data\\scenes\\x\\s.lua"), "s.lua");
    EXPECT_EQ(SceneScriptManager::ScriptKey("a/b\\c.lua"), "b\\c.lua"); // "/" wins over "\"
    EXPECT_EQ(SceneScriptManager::ScriptKey("plain.lua"), "plain.lua");
}

TEST_F(SceneScripts, FunctionMadeAfterLoadingIsNeverCalledByName)
{
    // The inner update becomes a global only when init runs, after the names to call were noted at
    // loading. The second frame rules out that it is picked up one frame late.
    MakeScene({{"main.lua", "function init(s) function update(t) t:set_var('late', '1') end end"}});
    SceneFrame();
    SceneFrame();
    EXPECT_EQ(player->GetVariable("late"), "");
}

TEST_F(SceneScripts, ScriptErrorIsLoggedEveryFrameAndTheSceneGoesOn)
{
    // a.lua comes first in key order, so the marks of b.lua prove that a failing update does not
    // keep later scripts from running in the same frame.
    MakeScene({{"a.lua", "function update(s) error('boom') end"}, {"b.lua", Appender("b")}});
    for (int i = 0; i < 3; ++i)
        SceneFrame();
    const auto errors = Errors();
    // Stops the test here on a wrong count, because errors[0] is read next.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find(L"Lua script: Error in file \"data\\scenes\\room\\a.lua\""), std::wstring::npos);
    EXPECT_NE(errors[0].find(L"boom"), std::wstring::npos);
    EXPECT_EQ(player->GetVariable("order"), "bbb");
    // Three frames of 100 ms make 0.3 s even though a script failed in each; the tolerance takes
    // up float rounding.
    EXPECT_NEAR(player->GetSceneTime(), 0.3f, 1e-4f);
}

TEST_F(SceneScripts, PlayerErrorsStayFatalEvenInsideTheScriptsOwnPcall)
{
    // The second body catches the Lua error itself. The frame must throw all the same, since the
    // player's error is kept outside Lua, where pcall cannot swallow it.
    for (const char* body : {"s:play_animation_on_layer('walk', 'nowhere')",
                             "pcall(function() s:play_animation_on_layer('walk', 'nowhere') end)"}) {
        SCOPED_TRACE(body);
        MakeScene({{"a.lua", std::string("function update(s) ") + body + " end"}});
        try {
            SceneFrame();
            // Reached only when the frame returns normally. ADD_FAILURE does not leave the loop,
            // so the other body is still tried.
            ADD_FAILURE() << "no fatal error";
        } catch (const VelkorEngine::FatalError& error) {
            EXPECT_NE(error.message.find(L"Can't find layer with name 'nowhere'"), std::wstring::npos);
        }
        // Nothing is left pending for a later call.
        EXPECT_NO_THROW(SceneScriptManager::RaisePendingError());
    }
}

TEST_F(SceneScripts, CallWithPointPassesTheSceneAndStopsAtAScriptError)
{
    // In key order a.lua stores its arguments, b.lua fails and c.lua is not reached, unlike
    // update, where the scripts after a failing one still run. The floats arrive as Lua numbers,
    // so 3.0 joins as "3" and 4.5 as "4.5".
    MakeScene({{"a.lua", "function ON_OPEN(s, x, y) s:set_var('a', x .. ',' .. y .. ',' .. tostring(s == scene)) end"},
               {"b.lua", "function ON_OPEN(s, x, y) error('closed') end"},
               {"c.lua", "function ON_OPEN(s, x, y) s:set_var('c', 'called') end"},
               {"d.lua", "function ON_CLOSE(s, x, y) s:set_var('d', x + y) end"}});
    SceneScriptManager& scripts = *player->GetScriptManager();
    EXPECT_FALSE(scripts.CallFunction("ON_OPEN", 3.0f, 4.5f));
    EXPECT_EQ(player->GetVariable("a"), "3,4.5,true");
    EXPECT_EQ(player->GetVariable("c"), "");
    EXPECT_EQ(Errors().size(), 1u);
    // The failed ON_OPEN does not spoil later calls: d.lua is the one script with ON_CLOSE and
    // stores 1 + 2 = 3.
    EXPECT_TRUE(scripts.CallFunction("ON_CLOSE", 1.0f, 2.0f));
    EXPECT_EQ(player->GetVariable("d"), "3");
    // A name that no script defines also gives true; false reports a script error, not the lack of
    // a handler.
    EXPECT_TRUE(scripts.CallFunction("NOT_HANDLED", 1.0f, 2.0f));
}

TEST_F(SceneScripts, OverloadsTakeTheSecondFormOnlyForExactlyItsArguments)
{
    MakeScene({{"main.lua", ""}});
    // Looks the timer up anew at each call, so a row reads the length its own call set. at()
    // throws while there is no "t", so a row has to create it first.
    auto period = [this] { return player->GetTimerManager()->timers.at("t")->period; };
    const struct {
        const char* call;
        float period;
    } timers[] = {
        {"scene:create_timer('t', 2)", 2.0f},
        {"scene:create_timer('t', 0, 3)", 3.0f}, // second form: a at most 0.0001 gives b
        {"scene:create_timer('t', 5, 5)", 5.0f},
        {"scene:create_timer('t', 2, 0, 0)", 2.0f}, // one more: first form, the rest ignored
        {"scene:create_timer('t', 2, 'x')", 2.0f},  // not a number: first form
        {"scene:create_timer('t')", 0.0f},          // a missing number is 0
    };
    for (const auto& row : timers) {
        SCOPED_TRACE(row.call);
        EXPECT_EQ(Run("return " + std::string(row.call)), "'t'");
        EXPECT_FLOAT_EQ(period(), row.period);
    }
    // A random length between a and b otherwise.
    Run("scene:create_timer('t', 1, 2)");
    // The length is drawn at random, so only its bounds can be checked.
    EXPECT_GE(period(), 1.0f);
    EXPECT_LE(period(), 2.0f);

    auto fade = [this] { return library->FindSound("sfx/hum")->fadeDuration; };
    const struct {
        const char* call;
        float fade;
    } stops[] = {
        {"scene:stop_sound('sfx/hum', 0.7)", 0.7f},
        {"scene:stop_sound('sfx/hum')", 0.0f},
        {"scene:stop_sound('sfx/hum', 0.7, 1)", 0.0f},
    };
    for (const auto& row : stops) {
        SCOPED_TRACE(row.call);
        // A length that no row expects, so a stop that left the old value in place would fail the
        // row.
        library->FindSound("sfx/hum")->fadeDuration = -1.0f;
        EXPECT_EQ(Run("return " + std::string(row.call)), "'sfx/hum'");
        EXPECT_FLOAT_EQ(fade(), row.fade);
    }
}

TEST_F(SceneScripts, EveryMethodOfTheInterfaceAnswersFromLua)
{
    // The script is empty but needed: its Lua state is the one in which Run evaluates the chunks.
    MakeScene({{"main.lua", ""}});
    // The rows share one scene and build on each other from top to bottom: get_var('k') reads what
    // set_var stored, is_timer('t') needs the create_timer before it, and the ding is complete
    // only after its stop. No frame runs in between, hence the scene time of 0. Many methods hand
    // their arguments back after the answer, with a missing or nil text coming back as ''.
    const struct {
        const char* chunk;
        const char* expected;
    } rows[] = {
        {"return Write('hello')", "'hello'"},
        {"return scene:dbg_write('quiet')", "'quiet'"},
        {"return scene:set_var('k', 'v')", "'k','v'"},
        {"return scene:get_var('k')", "'v','k'"},
        {"return scene:get_var('unknown')", "'','unknown'"},
        {"return scene:get_var()", "'',''"},
        {"return scene:get_var(nil)", "'',''"},
        {"return scene:get_var(12)", "'','12'"},
        {"return scene:create_timer('t', 0)", "'t'"},
        {"return scene:is_timer('t')", "true,'t'"},
        {"return scene:is_timer('none')", "false,'none'"},
        {"return scene:get_scene_time()", "0"},
        {"return scene:fire_event('go')", "'go'"},
        {"return scene:fire_event('go', 1)", "'go'"},
        {"return scene:fire_event_on_layers('go', 'door')", "'go','door'"},
        {"return scene:fire_event_on_layers('go', 'door', 2)", "'go','door'"},
        {"return scene:play_animation_on_layer('walk', 'x')", "fatal: Scene 'room'. Function PlayAnimationOnLayer(): "
                                                              "Can't find layer with name 'x'!"},
        {"return scene:is_layer('a/b')", "false,'a/b'"},
        {"return scene:is_button_pushed('b')", "fatal: Scene 'room'. Function IsButtonPushed(): Can't find button "
                                               "'b' in scene!"},
        {"return scene:get_check_box_state('c')", "fatal: Scene 'room'. Function GetCheckBoxState(): Can't find "
                                                  "layer 'c' in scene!"},
        {"return scene:get_edit_box_value('e')", "fatal: Scene 'room'. Function GetEditBoxValue(): Can't find layer "
                                                 "'e' in scene!"},
        {"return scene:get_cursor_pos_x()", "0"},
        {"return scene:get_cursor_pos_y()", "0"},
        {"return scene:get_layer_pos_x('x')", "0,'x'"},
        {"return scene:get_layer_pos_y('y')", "0,'y'"},
        {"return scene:is_clicked_on_layer('x')", "false,'x'"},
        {"return scene:is_mouse_on_layer('x')", "false,'x'"},
        {"return scene:is_animation_complete('fade', 'x')", "fatal: Scene 'room'. Function IsAnimationComplete(): "
                                                            "Cannot find layer 'x'!"},
        {"return scene:is_playing_animation('fade', 'x')", "fatal: Scene 'room'. Function IsPlayingAnimation(): "
                                                           "Cannot find layer 'x'!"},
        {"return scene:is_key_pressed('SPACE')", "false,'SPACE'"},
        {"return scene:is_key_pressed_once('SPACE')", "false,'SPACE'"},
        {"return scene:is_any_key_pressed()", "false"},
        {"return scene:is_any_key_pressed_once()", "false"},
        {"return scene:get_slider_tick('s')", "fatal: SceneLayerContainer::GetSliderTick: Cannot find slider 's'!"},
        {"return scene:get_slider_tick_count('s')", "fatal: SceneLayerContainer::GetSliderTick: Cannot find slider "
                                                    "'s'!"},
        {"return scene:play_sound('sfx/ding')", "'sfx/ding'"},
        {"return scene:is_playing_sound('sfx/ding')", "true,'sfx/ding'"},
        {"return scene:is_sound_complete('sfx/ding')", "false,'sfx/ding'"},
        {"return scene:stop_sound('sfx/ding')", "'sfx/ding'"},
        {"return scene:is_sound_complete('sfx/ding')", "true,'sfx/ding'"},
        {"return scene:play_sound_in_group('sfx/hum', 2.9)", "'sfx/hum'"},
        {"return scene:mute_sounds_group(2)", ""},
        {"return scene:unmute_sounds_group(2)", ""},
        {"return scene:set_sounds_group_volume_multiplier(-3.7, 0.25)", ""},
        // Called without the scene, or on something else.
        {"return (pcall(scene.get_var, 'x'))", "false"},
        {"return select(2, pcall(scene.get_var, nil, 'x'))", "'invalid 'self' in function 'get_var''"},
        // No native code and no way to the disk or the process.
        {"return type(package.loadlib), type(io), type(os), type(debug)", "'nil','nil','nil','nil'"},
        {"return #package.loaders, package.cpath", "3,''"},
        {"return type(tolua)", "'nil'"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.chunk);
        EXPECT_EQ(Run(row.chunk), row.expected);
    }
    EXPECT_TRUE(Contains(Messages(), L"hello"));
    EXPECT_FALSE(Contains(Messages(), L"quiet"));
    // Group numbers lose their fraction toward zero: 2.9 becomes 2 and -3.7 becomes -3, where
    // rounding down would give -4. The multiplier 0.25 is exact in a float, so plain equality will
    // do.
    EXPECT_EQ(player->GetSoundManager()->sounds.at("sfx/hum").group, 2);
    EXPECT_EQ(player->GetSoundManager()->groups.at(-3).volumeMultiplier, 0.25f);
}

} // namespace
