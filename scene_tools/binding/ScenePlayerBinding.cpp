#include "scene_tools/binding/ScenePlayerBinding.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "game_tools/lua/LuaScript.h"

// Generated from ScenePlayerBinding.pkg at build time.
int tolua_ScenePlayerBinding_open(lua_State* state);

namespace SceneTools {

void Write(const std::string& text)
{
    VelkorEngine::LogMessageW(VelkorEngine::ToWide(text), 0);
}

void RegisterScriptBinding()
{
    GameTools::RegisterLuaBinding(&OpenScenePlayerBinding);
}

} // namespace SceneTools

void OpenScenePlayerBinding(lua_State* state)
{
    tolua_ScenePlayerBinding_open(state);
}
