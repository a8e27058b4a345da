#pragma once
// The Lua scripts of one scene: one state per script file, keyed by the
// file name, and calls of global functions by name in every script that
// defines them, with the scene handed over as the first argument.
#include <cstddef>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct lua_State;

namespace GameTools {
class LuaScript;
}

namespace SceneTools {

// What scripts are handed as their scene: named, and pushed to Lua as a
// value of its registered type.
class IScriptOwner {
public:
    virtual ~IScriptOwner() = default;
    virtual std::string GetName() const = 0;
    std::string typeName;
};

class SceneScriptManager {
public:
    // Pushes the owner onto the Lua stack as its script type. The script
    // binding installs the typed form when it opens in a state; until then
    // the owner goes over as a light user value.
    using OwnerPusher = void (*)(lua_State* state, IScriptOwner* owner);
    static OwnerPusher ownerPusher;

    explicit SceneScriptManager(IScriptOwner* owner);
    virtual ~SceneScriptManager();
    SceneScriptManager(const SceneScriptManager&) = delete;
    SceneScriptManager& operator=(const SceneScriptManager&) = delete;

    // Loads the script with its includes, gives it the global "scene" and
    // enters it under its key; a script with the same key is replaced.
    void LoadScript(const std::string& path, const std::vector<std::string>& includes);
    // Whether any script defined the function when it was loaded.
    bool HasFunction(const std::string& name) const;
    // Calls the function, with the owner as argument, in every script that
    // defines it, in key order; a script error is logged and the next script
    // follows.
    void CallFunction(const std::string& name);
    // The same call with the owner and a point (x, y) as arguments. A script
    // error is logged and ends the call with false; true otherwise.
    bool CallFunction(const std::string& name, float x, float y);
    // Lua memory in use by all scripts, in bytes.
    std::size_t GetMemoryUsed() const;

    // The key of a script path: its file name.
    static std::string ScriptKey(const std::string& path);

    // A native function that a script called met an error that must not be
    // swallowed as a script error (a fatal content error). It keeps the
    // exception here, unwinds the script with a Lua error, and the call that
    // ran the script raises the exception again.
    static void SetPendingError(std::exception_ptr error);
    static void RaisePendingError();

    IScriptOwner* owner;
    std::map<std::string, std::unique_ptr<GameTools::LuaScript>> scripts;

private:
    // The scripts whose function-name set holds the name, in key order. The
    // sets never change once loaded, so each name is worked out once (until
    // the next load): "update" is called in every frame.
    const std::vector<GameTools::LuaScript*>& CallersOf(const std::string& name);

    // Runs the function on top of the stack with `arguments` arguments below
    // it; false after a logged script error.
    bool Call(GameTools::LuaScript& script, int arguments);

    static std::exception_ptr pendingError;
    std::map<std::string, std::vector<GameTools::LuaScript*>, std::less<>> callers;
};

} // namespace SceneTools
