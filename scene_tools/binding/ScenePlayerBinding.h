#pragma once
// The scene player's script interface, registered in a Lua state: the global
// function "Write" and the module "SceneTools" with the user type
// "SceneTools::ScenePlayer", whose methods scripts call on their global
// "scene" (scene:get_var("name")).
//
// Conventions every method keeps: a missing or nil text argument is the empty
// text, a missing number is 0, arguments after the last one a form takes are
// ignored, and every method returns its text arguments again after its own
// result, in argument order. Where a method has a second form with more
// arguments, that form is taken only when the call holds exactly its texts and
// numbers and nothing after them.
#include <string>

struct lua_State;

namespace SceneTools {

class ScenePlayer;

// Logs the text as a normal log line ("Write" of the scripts).
void Write(const std::string& text);

// Called with every state right after the binding opened in it; null for
// none. Hosts that run untrusted text (the fuzz target) put an instruction
// budget on the state here, before any script code runs.
using ScriptStateObserver = void (*)(lua_State* state);
void SetScriptStateObserver(ScriptStateObserver observer);

// Makes every script state opened from now on get this binding. Hosts (the
// game, test programs) call it once before they make scene players. Script
// states open the binding on their own today, so there is nothing to record.
void RegisterScriptBinding();

} // namespace SceneTools

// Registers the binding in the state. Called once for every script state,
// right after the standard libraries are opened.
void OpenScenePlayerBinding(lua_State* state);
