#pragma once
// One Lua script file run in a Lua state of its own. The state gets the base,
// package, table, string and math libraries and every registered binding
// (the scene player registers its own at start-up);
// the functions that would reach the disk or the console are replaced, and
// modules are loaded through the file manager, so scripts and modules are
// found in pack files as well as loose files. No native library can be loaded.
#include <set>
#include <string>
#include <vector>

struct lua_State;

namespace GameTools {

// Opens one binding of native code in a fresh script state.
using LuaBindingOpener = void (*)(lua_State* state);

// Registers a binding that every script state made from now on opens, right
// after the standard libraries, in the order registered. Registering the same
// opener again changes nothing. Higher layers register here, so this library
// never names them.
void RegisterLuaBinding(LuaBindingOpener opener);
// Forgets one registered binding (tests use it to start from a known set).
void UnregisterLuaBinding(LuaBindingOpener opener);

// Owns a Lua state: closes it when destroyed or replaced. It stands for the
// raw state wherever the Lua API wants one.
class LuaState {
public:
    LuaState() = default;
    ~LuaState() { Reset(); }
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    void Reset(lua_State* state = nullptr);
    operator lua_State*() const { return state_; }

private:
    lua_State* state_ = nullptr;
};

class LuaScript {
public:
    // Builds the state and runs the prelude files, then the main script.
    // A missing or unreadable file is a fatal error; a script error is logged
    // and construction goes on.
    LuaScript(const std::string& scriptPath, const std::vector<std::string>& preludeFiles);
    virtual ~LuaScript();
    LuaScript(const LuaScript&) = delete;
    LuaScript& operator=(const LuaScript&) = delete;

    // Logs the error message on top of the stack, naming the script file;
    // the message stays on the stack. When a module loader met a fatal
    // problem while the failed call ran, that fatal error is raised instead.
    void LogError();

    // The module search of the two loaders: the first file that the templates
    // of package[field] ("path" or "cpath") give for the module and that the
    // file manager finds, or empty. Each template tried without success adds
    // a "no file" line to `searched` when it is given.
    static std::string PackageLoader(lua_State* state, const std::string& field, const std::string& moduleName,
                                     std::string* searched = nullptr);

    std::string scriptPath;
    std::vector<std::string> preludeFiles;
    LuaState state;
    // Names of all global functions once the files have run.
    std::set<std::string> functionNames;

private:
    void OpenLibraries();
    void SetUpPackage();
    void RunFile(const std::string& path);
    void CollectFunctionNames();
    void RaisePendingFatal();

    static int LuaFileLoader(lua_State* state);
    static int LibraryLoader(lua_State* state);
    static int LoadFileStub(lua_State* state);
    static int DoFileStub(lua_State* state);

    // A fatal problem met inside a function that Lua called. It is raised
    // once control is back in this object, never through Lua's own frames.
    std::wstring pendingFatal;
};

} // namespace GameTools
