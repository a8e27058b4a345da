#include "scene_tools/player/SceneScriptManager.h"

#include "game_tools/lua/LuaScript.h"

extern "C" {
#include <lua.h>
}

namespace SceneTools {

namespace {

void PushLightOwner(lua_State* state, IScriptOwner* owner)
{
    lua_pushlightuserdata(state, owner);
}

} // namespace

SceneScriptManager::OwnerPusher SceneScriptManager::ownerPusher = &PushLightOwner;

SceneScriptManager::SceneScriptManager(IScriptOwner* scriptOwner) : owner(scriptOwner) {}

SceneScriptManager::~SceneScriptManager() = default;

std::string SceneScriptManager::ScriptKey(const std::string& path)
{
    std::size_t cut = path.rfind('/');
    if (cut == std::string::npos)
        cut = path.rfind('\\');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

void SceneScriptManager::LoadScript(const std::string& path, const std::vector<std::string>& includes)
{
    auto script = std::make_unique<GameTools::LuaScript>(path, includes);
    // Every script sees its scene as the global "scene".
    ownerPusher(script->state, owner);
    lua_setglobal(script->state, "scene");
    scripts[ScriptKey(path)] = std::move(script);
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
    for (const auto& [key, script] : scripts) {
        if (!script->functionNames.count(name))
            continue;
        lua_State* state = script->state;
        lua_getglobal(state, name.c_str());
        ownerPusher(state, owner);
        if (lua_pcall(state, 1, 0, 0) != 0) {
            script->LogError();
            lua_pop(state, 1);
        }
    }
}

std::size_t SceneScriptManager::GetMemoryUsed() const
{
    std::size_t bytes = 0;
    for (const auto& [key, script] : scripts)
        bytes += static_cast<std::size_t>(lua_gc(script->state, LUA_GCCOUNT, 0)) * 1024;
    return bytes;
}

} // namespace SceneTools
