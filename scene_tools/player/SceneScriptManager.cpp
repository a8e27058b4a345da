/*
 * Runs a scene's Lua scripts and calls their global functions by name with the owner as first
 * argument. Loading and the by-name calls go through Call, which turns a Lua error into a logged
 * false, or rethrows the C++ exception that a native function left in the static pendingError. The
 * lists of scripts per function name are filled on first use and dropped by each load, because
 * they hold raw pointers to scripts that the map owns.
 */
#include "scene_tools/player/SceneScriptManager.h"

#include "game_tools/lua/LuaScript.h"

extern "C" {
#include <lua.h>
#include <lauxlib.h>
}

#include <utility>

namespace SceneTools {

namespace {

void PushLightOwner(lua_State* state, IScriptOwner* owner)
{
    lua_pushlightuserdata(state, owner);
}

// Sets the script's global "scene" through a function of the script's own,
// so that the value is assigned by Lua exactly as a script would do it.
constexpr char kChangeScene[] = "function _change_scene_(_scene) scene = _scene end\n";

} // namespace

SceneScriptManager::OwnerPusher SceneScriptManager::ownerPusher = &PushLightOwner;
std::exception_ptr SceneScriptManager::pendingError;

SceneScriptManager::SceneScriptManager(IScriptOwner* scriptOwner) : owner(scriptOwner) {}

SceneScriptManager::~SceneScriptManager() = default;

std::string SceneScriptManager::ScriptKey(const std::string& path)
{
    // A backslash counts only when the path has no slash: "a/b.lua" and "c\b.lua" both give
    // "b.lua" and so share one map entry.
    std::size_t cut = path.rfind('/');
    if (cut == std::string::npos)
        cut = path.rfind('\\');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

void SceneScriptManager::SetPendingError(std::exception_ptr error)
{
    pendingError = std::move(error);
}

void SceneScriptManager::RaisePendingError()
{
    if (!pendingError)
        return;
    std::exception_ptr error;
    // The swap empties the shared slot before the throw, so a later call does not raise the same
    // error again.
    error.swap(pendingError);
    std::rethrow_exception(error);
}

bool SceneScriptManager::Call(GameTools::LuaScript& script, int arguments)
{
    lua_State* state = script.state;
    if (lua_pcall(state, arguments, 0, 0) == 0) {
        // A script that caught the error with its own pcall does not
        // swallow it.
        RaisePendingError();
        return true;
    }
    // The message leaves the stack however this ends.
    struct PopMessage {
        lua_State* state;
        ~PopMessage() { lua_pop(state, 1); }
    } pop{state};
    // Comes before the logging, so a kept exception goes to the caller and no script error is
    // logged for it.
    RaisePendingError();
    script.LogError();
    return false;
}

void SceneScriptManager::LoadScript(const std::string& path, const std::vector<std::string>& includes)
{
    auto script = std::make_unique<GameTools::LuaScript>(path, includes);
    RaisePendingError();
    lua_State* state = script->state;
    if (luaL_loadbuffer(state, kChangeScene, sizeof kChangeScene - 1, "=_change_scene_") != 0) {
        script->LogError();
        lua_pop(state, 1);
    } else if (Call(*script, 0)) {
        // Running the chunk only defined the function; this second call, with the owner as its
        // argument, sets the global.
        lua_getglobal(state, "_change_scene_");
        ownerPusher(state, owner);
        Call(*script, 1);
    }
    scripts[ScriptKey(path)] = std::move(script);
    // The assignment above destroys a script replaced under the same key, and a new script may
    // define names already looked up.
    callers.clear();
}

const std::vector<GameTools::LuaScript*>& SceneScriptManager::CallersOf(const std::string& name)
{
    if (auto found = callers.find(name); found != callers.end())
        return found->second;
    // Creates the entry even if no script matches, so an undefined name is also searched just
    // once.
    std::vector<GameTools::LuaScript*>& list = callers[name];
    for (const auto& [key, script] : scripts)
        if (script->functionNames.count(name))
            list.push_back(script.get());
    return list;
}

bool SceneScriptManager::HasFunction(const std::string& name) const
{
    for (const auto& [key, script] : scripts)
        if (script->functionNames.count(name))
            return true;
    return false;
}

void SceneScriptManager::CallFunction(const std::string& name)
{
    for (GameTools::LuaScript* script : CallersOf(name)) {
        lua_State* state = script->state;
        lua_getglobal(state, name.c_str());
        ownerPusher(state, owner);
        Call(*script, 1);
    }
}

bool SceneScriptManager::CallFunction(const std::string& name, float x, float y)
{
    for (GameTools::LuaScript* script : CallersOf(name)) {
        lua_State* state = script->state;
        lua_getglobal(state, name.c_str());
        ownerPusher(state, owner);
        lua_pushnumber(state, x);
        lua_pushnumber(state, y);
        if (!Call(*script, 3))
            return false;
    }
    // Also reached when no script defines the function.
    return true;
}

std::size_t SceneScriptManager::GetMemoryUsed() const
{
    std::size_t bytes = 0;
    // Lua reports whole kilobytes here, so a count of 300 adds 307200 bytes and any remainder is
    // dropped.
    for (const auto& [key, script] : scripts)
        bytes += static_cast<std::size_t>(lua_gc(script->state, LUA_GCCOUNT, 0)) * 1024;
    return bytes;
}

} // namespace SceneTools
