#pragma once
// The scene player's script interface, registered in a Lua state: the global
// function "Write" and the module "SceneTools" with the user type
// "SceneTools::ScenePlayer". The script functions of the scene player join the
// binding together with the player itself.
#include <string>

struct lua_State;

namespace SceneTools {

// The scene player as scripts see it. Only the type is bound so far, so the
// player can be handed to scripts as a "SceneTools::ScenePlayer" user value.
class ScenePlayer;

// Logs the text as a normal log line ("Write" of the scripts).
void Write(const std::string& text);

} // namespace SceneTools

// Registers the binding in the state. Called once for every script state,
// right after the standard libraries are opened.
void OpenScenePlayerBinding(lua_State* state);

namespace SceneTools {

// Makes every script state made from now on open the binding above. The game
// calls it once at start-up.
void RegisterScriptBinding();

} // namespace SceneTools
