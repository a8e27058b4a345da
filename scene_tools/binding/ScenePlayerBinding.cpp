#include "scene_tools/binding/ScenePlayerBinding.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/input/Controls.h"
#include "game_tools/lua/LuaScript.h"
#include "scene_tools/player/ScenePlayer.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>

// Lua raises its errors with longjmp, which must never cross a C++ frame that
// owns objects. Every function here checks its "self" (which may raise) before
// it makes any C++ object, runs the player's operation inside a scope that
// catches every exception, and raises a Lua error only once that scope is
// left. An exception of the player (a fatal content error) is kept by the
// script manager and raised again when the script call returns.

namespace SceneTools {

namespace {

constexpr const char* kTypeName = "SceneTools::ScenePlayer";

ScriptStateObserver stateObserver = nullptr;

using Body = int (*)(lua_State* state, ScenePlayer& player);

struct Method {
    const char* name;
    Body body;
};

// --- Arguments ---------------------------------------------------------------
// Index 1 is the scene; the method's own arguments start at 2.

std::string Text(lua_State* state, int index)
{
    std::size_t length = 0;
    const char* text = lua_isstring(state, index) ? lua_tolstring(state, index, &length) : nullptr;
    return text ? std::string(text, length) : std::string();
}

float Number(lua_State* state, int index)
{
    return static_cast<float>(lua_tonumber(state, index));
}

// Sound groups are integers: the number truncated toward zero, held within
// the range of the group numbers (NaN is group 0).
int32_t Group(lua_State* state, int index)
{
    const double value = lua_tonumber(state, index);
    if (std::isnan(value))
        return 0;
    if (value <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (value >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// Whether the call holds exactly these arguments after the scene: "t" a text,
// "n" a number, and nothing after them.
bool Exactly(lua_State* state, const char* shape)
{
    int index = 2;
    for (; *shape != '\0'; ++shape, ++index) {
        const bool fits = *shape == 't' ? lua_isstring(state, index) != 0 : lua_isnumber(state, index) != 0;
        if (!fits)
            return false;
    }
    return lua_gettop(state) == index - 1;
}

void Push(lua_State* state, const std::string& text)
{
    lua_pushlstring(state, text.data(), text.size());
}

// Pushes the result and then the text arguments again, in argument order.
template <class... Texts>
int Results(lua_State* state, const Texts&... texts)
{
    (Push(state, texts), ...);
    return static_cast<int>(sizeof...(Texts));
}

bool AcceptsInput(const ScenePlayer& player)
{
    return player.GetLayerContainer() && player.GetLayerContainer()->AcceptsInput();
}

VelkorEngine::Vector2 CursorPosition()
{
    if (VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance)
        return gui->GetCursorPosition();
    return {};
}

// --- The methods, in the order they are registered ----------------------------

int DbgWrite(lua_State* state, ScenePlayer&)
{
    return Results(state, Text(state, 2));
}

int GetVar(lua_State* state, ScenePlayer& player)
{
    const std::string name = Text(state, 2);
    Push(state, player.GetVariable(name));
    return 1 + Results(state, name);
}

int SetVar(lua_State* state, ScenePlayer& player)
{
    const std::string name = Text(state, 2);
    const std::string value = Text(state, 3);
    player.GetVariables()->SetVariable(name, value);
    return Results(state, name, value);
}

int CreateTimer(lua_State* state, ScenePlayer& player)
{
    const std::string name = Text(state, 2);
    if (Exactly(state, "tnn"))
        player.GetTimerManager()->CreateTimer(name, Number(state, 4), Number(state, 3));
    else
        player.GetTimerManager()->CreateTimer(name, Number(state, 3), 0.0f);
    return Results(state, name);
}

int IsTimer(lua_State* state, ScenePlayer& player)
{
    const std::string name = Text(state, 2);
    lua_pushboolean(state, player.GetTimerManager()->IsTimerExpired(name));
    return 1 + Results(state, name);
}

int GetSceneTime(lua_State* state, ScenePlayer& player)
{
    lua_pushnumber(state, player.GetSceneTime());
    return 1;
}

int FireEvent(lua_State* state, ScenePlayer& player)
{
    const std::string event = Text(state, 2);
    if (Exactly(state, "tn"))
        player.FireEvent(event, Number(state, 3));
    else
        player.FireEvent(event);
    return Results(state, event);
}

int FireEventOnLayers(lua_State* state, ScenePlayer& player)
{
    const std::string event = Text(state, 2);
    const std::string filter = Text(state, 3);
    player.FireEventOnLayers(event, filter, Exactly(state, "ttn") ? Number(state, 4) : 0.0f);
    return Results(state, event, filter);
}

int PlayAnimationOnLayer(lua_State* state, ScenePlayer& player)
{
    const std::string animation = Text(state, 2);
    const std::string path = Text(state, 3);
    player.PlayAnimationOnLayer(animation, path);
    return Results(state, animation, path);
}

// The methods that take one layer path and answer with a flag.
template <bool (ScenePlayer::*Query)(const std::string&) const>
int PathFlag(lua_State* state, ScenePlayer& player)
{
    const std::string path = Text(state, 2);
    lua_pushboolean(state, (player.*Query)(path));
    return 1 + Results(state, path);
}

// The methods that take one layer path and answer with a text.
template <std::string (ScenePlayer::*Query)(const std::string&) const>
int PathText(lua_State* state, ScenePlayer& player)
{
    const std::string path = Text(state, 2);
    Push(state, (player.*Query)(path));
    return 1 + Results(state, path);
}

template <float (ScenePlayer::*Query)(const std::string&) const>
int PathNumber(lua_State* state, ScenePlayer& player)
{
    const std::string path = Text(state, 2);
    lua_pushnumber(state, (player.*Query)(path));
    return 1 + Results(state, path);
}

template <bool (ScenePlayer::*Query)(const std::string&, const std::string&) const>
int AnimationFlag(lua_State* state, ScenePlayer& player)
{
    const std::string kind = Text(state, 2);
    const std::string path = Text(state, 3);
    lua_pushboolean(state, (player.*Query)(kind, path));
    return 1 + Results(state, kind, path);
}

int GetCursorPosX(lua_State* state, ScenePlayer&)
{
    lua_pushnumber(state, CursorPosition().x);
    return 1;
}

int GetCursorPosY(lua_State* state, ScenePlayer&)
{
    lua_pushnumber(state, CursorPosition().y);
    return 1;
}

template <bool (VelkorEngine::Controls::*Query)(const std::string&) const>
int KeyFlag(lua_State* state, ScenePlayer& player)
{
    const std::string key = Text(state, 2);
    const VelkorEngine::Controls* controls = VelkorEngine::Controls::instance;
    lua_pushboolean(state, AcceptsInput(player) && controls && (controls->*Query)(key));
    return 1 + Results(state, key);
}

template <bool (VelkorEngine::Controls::*Query)() const>
int AnyKeyFlag(lua_State* state, ScenePlayer& player)
{
    const VelkorEngine::Controls* controls = VelkorEngine::Controls::instance;
    lua_pushboolean(state, AcceptsInput(player) && controls && (controls->*Query)());
    return 1;
}

int PlaySound(lua_State* state, ScenePlayer& player)
{
    const std::string name = Text(state, 2);
    player.GetSoundManager()->Play(name, 0);
    return Results(state, name);
}

int PlaySoundInGroup(lua_State* state, ScenePlayer& player)
{
    const std::string name = Text(state, 2);
    player.GetSoundManager()->Play(name, Group(state, 3));
    return Results(state, name);
}

int StopSound(lua_State* state, ScenePlayer& player)
{
    const std::string name = Text(state, 2);
    player.StopSound(name, Exactly(state, "tn") ? Number(state, 3) : 0.0f);
    return Results(state, name);
}

int MuteSoundsGroup(lua_State* state, ScenePlayer& player)
{
    player.GetSoundManager()->MuteSoundsGroup(Group(state, 2), true);
    return 0;
}

int UnmuteSoundsGroup(lua_State* state, ScenePlayer& player)
{
    player.GetSoundManager()->MuteSoundsGroup(Group(state, 2), false);
    return 0;
}

int SetSoundsGroupVolumeMultiplier(lua_State* state, ScenePlayer& player)
{
    player.GetSoundManager()->SetSoundsGroupVolumeMultiplier(Group(state, 2), Number(state, 3));
    return 0;
}

int IsSoundComplete(lua_State* state, ScenePlayer& player)
{
    const std::string name = Text(state, 2);
    lua_pushboolean(state, player.GetSoundManager()->IsSoundComplete(name));
    return 1 + Results(state, name);
}

int IsPlayingSound(lua_State* state, ScenePlayer& player)
{
    const std::string name = Text(state, 2);
    lua_pushboolean(state, player.GetSoundManager()->IsPlayingSound(name));
    return 1 + Results(state, name);
}

const Method kMethods[] = {
    {"dbg_write", &DbgWrite},
    {"get_var", &GetVar},
    {"set_var", &SetVar},
    {"create_timer", &CreateTimer},
    {"is_timer", &IsTimer},
    {"get_scene_time", &GetSceneTime},
    {"fire_event", &FireEvent},
    {"fire_event_on_layers", &FireEventOnLayers},
    {"play_animation_on_layer", &PlayAnimationOnLayer},
    {"is_layer", &PathFlag<&ScenePlayer::IsLayer>},
    {"is_button_pushed", &PathFlag<&ScenePlayer::IsButtonPushed>},
    {"get_check_box_state", &PathFlag<&ScenePlayer::GetCheckBoxState>},
    {"get_edit_box_value", &PathText<&ScenePlayer::GetEditBoxValue>},
    {"get_cursor_pos_x", &GetCursorPosX},
    {"get_cursor_pos_y", &GetCursorPosY},
    {"get_layer_pos_x", &PathNumber<&ScenePlayer::GetLayerPosX>},
    {"get_layer_pos_y", &PathNumber<&ScenePlayer::GetLayerPosY>},
    {"is_clicked_on_layer", &PathFlag<&ScenePlayer::IsClickedOnLayer>},
    {"is_mouse_on_layer", &PathFlag<&ScenePlayer::IsMouseOnLayer>},
    {"is_animation_complete", &AnimationFlag<&ScenePlayer::IsAnimationComplete>},
    {"is_playing_animation", &AnimationFlag<&ScenePlayer::IsPlayingAnimation>},
    {"is_key_pressed", &KeyFlag<&VelkorEngine::Controls::IsDown>},
    {"is_key_pressed_once", &KeyFlag<&VelkorEngine::Controls::IsPressed>},
    {"is_any_key_pressed", &AnyKeyFlag<&VelkorEngine::Controls::AnyDown>},
    {"is_any_key_pressed_once", &AnyKeyFlag<&VelkorEngine::Controls::AnyPressed>},
    {"get_slider_tick", &PathText<&ScenePlayer::GetSliderTick>},
    {"get_slider_tick_count", &PathText<&ScenePlayer::GetSliderTickCount>},
    {"play_sound", &PlaySound},
    {"play_sound_in_group", &PlaySoundInGroup},
    {"stop_sound", &StopSound},
    {"mute_sounds_group", &MuteSoundsGroup},
    {"unmute_sounds_group", &UnmuteSoundsGroup},
    {"set_sounds_group_volume_multiplier", &SetSoundsGroupVolumeMultiplier},
    {"is_sound_complete", &IsSoundComplete},
    {"is_playing_sound", &IsPlayingSound},
};

// The scene a method was called on, or a Lua error naming the method.
ScenePlayer* Self(lua_State* state, const char* method)
{
    tolua_Error error;
    if (!tolua_isusertype(state, 1, kTypeName, 0, &error)) {
        // Plain characters only: the error leaves this frame by longjmp.
        char message[128];
        std::snprintf(message, sizeof message, "#ferror in function '%s'.", method);
        tolua_error(state, message, &error);
    }
    auto* player = static_cast<ScenePlayer*>(tolua_tousertype(state, 1, nullptr));
    if (player == nullptr)
        luaL_error(state, "invalid 'self' in function '%s'", method);
    return player;
}

// Every method goes through here, with its table entry as upvalue.
int CallMethod(lua_State* state)
{
    const auto* method = static_cast<const Method*>(lua_touserdata(state, lua_upvalueindex(1)));
    ScenePlayer* player = Self(state, method->name);
    int results = -1;
    try {
        results = method->body(state, *player);
    } catch (...) {
        SceneScriptManager::SetPendingError(std::current_exception());
    }
    if (results < 0) {
        lua_pushfstring(state, "scene operation '%s' failed", method->name);
        return lua_error(state);
    }
    return results;
}

int WriteFunction(lua_State* state)
{
    bool failed = false;
    int results = 0;
    try {
        const std::string text = Text(state, 1);
        Write(text);
        results = Results(state, text);
    } catch (...) {
        SceneScriptManager::SetPendingError(std::current_exception());
        failed = true;
    }
    if (failed) {
        lua_pushstring(state, "Write failed");
        return lua_error(state);
    }
    return results;
}

// Hands the owner to Lua as the user type of its registered type name; an
// owner that is not a scene player, or a state without the type, gets a light
// user value. The value made the first time is kept in the registry under the
// owner's address, so every later call finds it with one raw look-up (the
// scripts call "update" in every frame).
void PushScriptOwner(lua_State* state, IScriptOwner* owner)
{
    lua_pushlightuserdata(state, owner);
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (!lua_isnil(state, -1))
        return;
    lua_pop(state, 1);
    auto* player = dynamic_cast<ScenePlayer*>(owner);
    if (player != nullptr) {
        luaL_getmetatable(state, player->typeName.c_str());
        const bool registered = !lua_isnil(state, -1);
        lua_pop(state, 1);
        if (registered) {
            tolua_pushusertype(state, player, player->typeName.c_str());
            lua_pushlightuserdata(state, owner);
            lua_pushvalue(state, -2);
            lua_rawset(state, LUA_REGISTRYINDEX);
            return;
        }
    }
    lua_pushlightuserdata(state, owner);
}

} // namespace

void Write(const std::string& text)
{
    VelkorEngine::LogMessageW(VelkorEngine::ToWide(text), VelkorEngine::MessageNormal);
}

void RegisterScriptBinding()
{
    GameTools::RegisterLuaBinding(&OpenScenePlayerBinding);
}

void SetScriptStateObserver(ScriptStateObserver observer)
{
    stateObserver = observer;
}

} // namespace SceneTools

void OpenScenePlayerBinding(lua_State* state)
{
    using namespace SceneTools;
    tolua_open(state);
    // tolua's own helpers ("tolua.cast" and the like) could make a scene out of
    // any user value; scripts get no way to them.
    lua_pushnil(state);
    lua_setglobal(state, "tolua");
    tolua_usertype(state, kTypeName);
    tolua_module(state, nullptr, 0);
    tolua_beginmodule(state, nullptr);
    tolua_function(state, "Write", &WriteFunction);
    tolua_module(state, "SceneTools", 0);
    tolua_beginmodule(state, "SceneTools");
    tolua_cclass(state, "ScenePlayer", kTypeName, "", nullptr);
    tolua_beginmodule(state, "ScenePlayer");
    // The class table is on top: each method is a closure over its entry.
    for (const Method& method : kMethods) {
        lua_pushstring(state, method.name);
        lua_pushlightuserdata(state, const_cast<Method*>(&method));
        lua_pushcclosure(state, &CallMethod, 1);
        lua_rawset(state, -3);
    }
    tolua_endmodule(state);
    tolua_endmodule(state);
    tolua_endmodule(state);

    SceneScriptManager::ownerPusher = &PushScriptOwner;
    if (stateObserver != nullptr)
        stateObserver(state);
}
