#pragma once
// The Lua scripts of one scene: one state per script file, keyed by the
// file name, and calls of global functions by name in every script that
// defines them, with the scene handed over as the first argument.
#include <cstddef>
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
    // binding installs the typed form; until then the owner goes over as a
    // light user value.
    using OwnerPusher = void (*)(lua_State* state, IScriptOwner* owner);
    static OwnerPusher ownerPusher;

    explicit SceneScriptManager(IScriptOwner* owner);
    virtual ~SceneScriptManager();
    SceneScriptManager(const SceneScriptManager&) = delete;
    SceneScriptManager& operator=(const SceneScriptManager&) = delete;

    void LoadScript(const std::string& path, const std::vector<std::string>& includes);
    // Whether any script defined the function when it was loaded.
    bool HasFunction(const std::string& name) const;
    // Calls the function, with the owner as argument, in every script that
    // defines it; a script error is logged and the next script follows.
    void CallFunction(const std::string& name);
    // Lua memory in use by all scripts, in bytes.
    std::size_t GetMemoryUsed() const;

    // The key of a script path: its file name.
    static std::string ScriptKey(const std::string& path);

    IScriptOwner* owner;
    std::map<std::string, std::unique_ptr<GameTools::LuaScript>> scripts;
};

} // namespace SceneTools
