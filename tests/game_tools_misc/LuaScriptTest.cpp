/*
 * Runs real Lua scripts through LuaScript and checks what they leave behind: globals in the Lua
 * state, captured log lines and the collected function names. A test writes its files into a
 * temporary folder and constructs a LuaScript, which loads and runs them before the constructor
 * returns, so results can be read straight away. The file manager has to exist before that,
 * because scripts and modules are found through it. Between them the tests cover module search,
 * replaced library functions, error texts, precompiled files, bindings and packs.
 */
#include "game_tools/lua/LuaScript.h"

#include "engine/core/Helpers.h"
#include "engine/core/Published.h"
#include "engine/files/FileManager.h"
#include "scene_tools/binding/ScenePlayerBinding.h"
#include "tools/pack/PackWriter.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

extern "C" {
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
}
#include <tolua++.h>

#include <gtest/gtest.h>

#include <memory>

using GameTools::LuaScript;
using VelkorEngine::FatalError;
using VelkorEngine::ToWide;

namespace {

// The folder of this path matters too: modules are looked for beside the script first, here in
// data\scenes\a.
const char kScript[] = "data\\scenes\\a\\s.lua";

// Writes a data file given with "\" separators.
std::string OsName(const std::string& dataPath)
{
    // Works on a copy and changes only the separators: data\mods\m1.lua becomes data/mods/m1.lua.
    // Write does the actual writing.
    std::string name = dataPath;
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return name;
}

class LuaScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // As in the game: every state gets the scene player's binding.
        SceneTools::RegisterScriptBinding();
        files.Make(VelkorEngine::Utf8ToWide(folder.Path()), false);
        // Drops whatever the setup logged, because several tests compare the complete list of
        // errors.
        log.Clear();
    }

    // Game data is written behind the file manager's back here, so its memory
    // of missing files is dropped after each write.
    void Write(const std::string& dataPath, const std::string& text)
    {
        folder.Write(OsName(dataPath), text);
        // The manager may be absent at this point, in which case there is no memory of missing
        // files to drop.
        if (files)
            files->ForgetFolderCache();
    }

    // Replaces the script file on each call and returns a script with a fresh state that has
    // already run. An error raised by the Lua code ends up in the log and does not stop the
    // construction, so the globals set before it can still be read.
    std::unique_ptr<LuaScript> Run(const std::string& text, std::vector<std::string> prelude = {})
    {
        Write(kScript, text);
        return std::make_unique<LuaScript>(kScript, prelude);
    }

    // Reads a global as text. Strings and numbers come back as their text, anything else as its
    // type in angle brackets, such as "<nil>" or "<boolean>". A boolean's value is therefore not
    // visible here, and tests that need it call lua_toboolean themselves.
    static std::string Global(LuaScript& script, const char* name)
    {
        lua_getglobal(script.state, name);
        std::size_t length = 0;
        const char* text = lua_tolstring(script.state, -1, &length);
        // Copied before the pop, since Lua may free the string once it has left the stack. The
        // length is passed so that zero bytes inside the text survive.
        std::string value = text ? std::string(text, length) : std::string("<") + luaL_typename(script.state, -1) + ">";
        lua_pop(script.state, 1);
        return value;
    }

    testsupport::LogCapture log;
    testsupport::TempFolder folder;
    // Declared last and so destroyed first, while the folder it works on and the log still exist.
    VelkorEngine::Published<VelkorEngine::FileManager> files;
};

} // namespace

TEST_F(LuaScriptTest, ModulesAreSearchedInOrderAndTheFirstFoundLoads)
{
    // The dot in foo.bar becomes a folder separator. Four folders are tried in turn, each first
    // with bar.lua and then with bar\init.lua.
    const char* candidates[] = {
        "data\\scenes\\a\\foo\\bar.lua",
        "data\\scenes\\a\\foo\\bar\\init.lua",
        "data\\scenes\\a\\lua\\foo\\bar.lua",
        "data\\scenes\\a\\lua\\foo\\bar\\init.lua",
        "data\\scenes\\common\\foo\\bar.lua",
        "data\\scenes\\common\\foo\\bar\\init.lua",
        "data\\scenes\\common\\lua_lib\\foo\\bar.lua",
        "data\\scenes\\common\\lua_lib\\foo\\bar\\init.lua",
    };
    // Nothing there: require fails and lists every place searched, in order.
    {
        // pcall keeps the failed require from ending the script and hands its message over for the
        // comparison.
        auto script = Run("ok, message = pcall(require, 'foo.bar')");
        EXPECT_EQ(Global(*script, "ok"), "<boolean>");
        std::string expected;
        for (const char* c : candidates)
            expected += "\n\tLuaScript::PackageLoader no file '" + std::string(c) + "'";
        // Searched for as one connected piece, which checks the order as well; require puts text
        // of its own around it.
        EXPECT_NE(Global(*script, "message").find(expected), std::string::npos) << Global(*script, "message");
    }
    // From the last candidate back to the first: each one wins over those after it.
    for (int k = 7; k >= 0; --k) {
        // The files pile up: when candidate 3 is written, 4 to 7 are still there, so 3 has to win
        // over all of them. Each round also needs its own state, because require remembers a
        // loaded module and would return the earlier one.
        Write(candidates[k], "return 'module " + std::to_string(k) + "'");
        auto script = Run("which = require 'foo.bar'");
        EXPECT_EQ(Global(*script, "which"), "module " + std::to_string(k));
    }
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(LuaScriptTest, ModuleTemplatesLoseTheBaseFolderAndALeadingDot)
{
    Write("data\\mods\\m1.lua", "return 'one'");
    Write("data\\other\\m2.lua", "return 'two'");
    const std::string base = folder.Path();
    // The backslashes are escaped twice, once for C++ and once for Lua, so four here make one in
    // the template. The first template starts with the full path of the base folder and the second
    // with a dot; both have to end up as paths beginning with data. Assigning package.path
    // replaces the default templates altogether.
    auto script = Run("package.path = '" + base + "\\\\data\\\\mods\\\\?.lua;.\\\\data\\\\other\\\\?.lua'\n"
                                                  "a = require 'm1'\n b = require 'm2'\n");
    EXPECT_EQ(Global(*script, "a"), "one");
    EXPECT_EQ(Global(*script, "b"), "two");
}

TEST_F(LuaScriptTest, ModuleErrorsAreLoggedAndRequireFails)
{
    Write("data\\scenes\\a\\broken.lua", "return (");
    // The second require meets a path that is a number, so it has to fail before any file is
    // tried.
    auto script = Run("ok = pcall(require, 'broken')\n"
                      "package.path = 5\n ok2 = pcall(require, 'anything')\n");
    EXPECT_EQ(Global(*script, "ok"), "<boolean>");
    lua_getglobal(script->state, "ok");
    EXPECT_FALSE(lua_toboolean(script->state, -1));
    lua_pop(script->state, 1);
    const auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 2u);
    // rfind from position 0 tests for a prefix; the rest of the line is Lua's own syntax error
    // text.
    EXPECT_EQ(errors[0].rfind(L"\nFailed loading module from file - data\\scenes\\a\\broken.lua; ", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1], L"\npackage.path not a string, lol!");
}

TEST_F(LuaScriptTest, NoNativeLibraryCanBeLoaded)
{
    // The file has to exist so that the search through package.cpath finds it and the refusal
    // itself is tested, not a missing file.
    Write("data\\native.so", "not a library");
    auto script = Run("loaders = #package.loaders\n"
                      "loadlib = type(package.loadlib)\n"
                      "package.cpath = 'data\\\\?.so'\n"
                      "ok = pcall(require, 'native')\n");
    // Stock Lua 5.1 has four loaders; the fourth, which looks for a submodule inside a library of
    // the root name, is absent here.
    EXPECT_EQ(Global(*script, "loaders"), "3"); // preload, Lua files, the reporting library loader
    EXPECT_EQ(Global(*script, "loadlib"), "nil");
    lua_getglobal(script->state, "ok");
    EXPECT_FALSE(lua_toboolean(script->state, -1));
    lua_pop(script->state, 1);
    EXPECT_EQ(log.Texts(VelkorEngine::MessageNormal).back(), L"LuaScript: Trying to load module 'native.dll'");
    EXPECT_EQ(log.Errors(), std::vector<std::wstring>{L"\nLuaScript: .dll modules not supported in a pak files - data\\native.so!"});
}

TEST_F(LuaScriptTest, LibrariesAndReplacedFunctions)
{
    // select('#', ...) counts the returned values, so 0 means that not even a nil came back. Stock
    // assert(false) would raise an error and end the script at the second line; here it returns
    // and the script goes on.
    auto script = Run("printed = select('#', print('x'))\n"
                      "asserted = select('#', assert(false))\n"
                      "loaded = select('#', loadfile('a.lua'))\n"
                      "done = select('#', dofile('b.lua'))\n"
                      "bad = pcall(loadfile)\n"
                      "libs = type(io) .. type(os) .. type(debug) .. type(table) .. type(string) .. type(math)\n");
    EXPECT_EQ(Global(*script, "printed"), "0");
    EXPECT_EQ(Global(*script, "asserted"), "0");
    EXPECT_EQ(Global(*script, "loaded"), "0");
    EXPECT_EQ(Global(*script, "done"), "0");
    // The first three are io, os and debug, which scripts do not get; table, string and math are
    // present.
    EXPECT_EQ(Global(*script, "libs"), "nilnilniltabletabletable");
    lua_getglobal(script->state, "bad");
    EXPECT_FALSE(lua_toboolean(script->state, -1)); // a missing argument is Lua's usual argument error
    lua_pop(script->state, 1);
    // Exactly two entries: the argument error from pcall(loadfile) was caught by the script and
    // logged nothing.
    EXPECT_EQ(log.Errors(),
              (std::vector<std::wstring>{
                  L"\nLuaScript: Trying to call function loadfile(\"a.lua\"). This function not supported in a pak files!",
                  L"\nLuaScript: Trying to call function dofile(\"b.lua\"). This function not supported in a pak files!"}));
}

TEST_F(LuaScriptTest, FunctionNamesAreThoseDefinedOnceTheFilesHaveRun)
{
    Write("data\\scenes\\common\\pre.lua", "function from_prelude() end");
    // later is only defined when make is called. The number and boolean keys check that collecting
    // names copes with keys that are not strings; the number is listed as "1".
    auto script = Run("function init() end\n"
                      "function make() function later() end end\n"
                      "_G[1] = function() end\n"
                      "_G[true] = function() end\n"
                      "value = 3\n",
                      {"data\\scenes\\common\\pre.lua"});
    for (const char* name : {"init", "make", "from_prelude", "require", "Write", "1"})
        EXPECT_EQ(script->functionNames.count(name), 1u) << name;
    for (const char* name : {"later", "value"})
        EXPECT_EQ(script->functionNames.count(name), 0u) << name;

    lua_getglobal(script->state, "make");
    // The call defines later in the Lua state, yet the set of names stays as it was when the files
    // had run.
    ASSERT_EQ(lua_pcall(script->state, 0, 0, 0), 0);
    EXPECT_EQ(script->functionNames.count("later"), 0u);
}

TEST_F(LuaScriptTest, ErrorsNameTheScriptFile)
{
    const std::wstring heading = L"\nLua script: Error in file \"data\\scenes\\a\\s.lua\"";
    auto script = Run("x = nil + 1\n");
    // This message contains no "function", so it is logged whole after the heading.
    EXPECT_EQ(log.Errors(), std::vector<std::wstring>{
                                heading + L" [string \"data\\scenes\\a\\s.lua\"]:1: attempt to perform arithmetic on a nil value!"});

    // The first message is taken apart at "function", "]:" and "attempt": the source text, the
    // line number 3 and the reason are put together anew. The others lack a marker or have them in
    // an unusable arrangement and must come out unchanged.
    const struct {
        const char* message;
        std::wstring logged;
    } cases[] = {
        {"[string \"function t() end...\"]:3: attempt to call a nil value",
         L" function function t() end line 3 attempt to call a nil value"},
        {"no reason given", L" no reason given"},
        // Pieces out of order or too close together are not cut apart.
        {"attempt ]: function", L" attempt ]: function"},
        {"function]:attempt", L" function]:attempt"},
        {"function x]:1attempt", L" function x]:1attempt"},
    };
    for (const auto& c : cases) {
        log.Clear();
        // LogError reads the message from the top of the stack and leaves it there, so whoever
        // pushed it has to pop it.
        lua_pushstring(script->state, c.message);
        script->LogError();
        EXPECT_STREQ(lua_tostring(script->state, -1), c.message); // the message stays
        lua_pop(script->state, 1);
        EXPECT_EQ(log.Errors(), std::vector<std::wstring>{heading + c.logged + L"!"}) << c.message;
    }
}

TEST_F(LuaScriptTest, PrecompiledFileIsPreferred)
{
    // Precompile a chunk with a helper state.
    lua_State* helper = luaL_newstate();
    // The chunk sets its global first and then calls a nil value. One run thus shows which file
    // was loaded and that its error is reported under the name s.lua, not s.luc.
    const char source[] = "which = 'compiled'\n local t = nil\n t()\n";
    // The size leaves out the terminating zero, which is not part of the source.
    ASSERT_EQ(luaL_loadbuffer(helper, source, sizeof source - 1, "=compiled"), 0);
    std::string bytes;
    lua_dump(
        helper,
        [](lua_State*, const void* p, size_t size, void* out) {
            // lua_dump hands the chunk over in pieces, so each one is appended; returning 0 tells
            // it to continue.
            static_cast<std::string*>(out)->append(static_cast<const char*>(p), size);
            return 0;
        },
        &bytes);
    lua_close(helper);
    Write("data\\scenes\\a\\s.luc", bytes);

    auto script = Run("which = 'source'");
    EXPECT_EQ(Global(*script, "which"), "compiled");
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0].rfind(L"\nLua script: Error in file \"data\\scenes\\a\\s.lua\"", 0), 0u);
}

TEST_F(LuaScriptTest, MissingFilesAreFatal)
{
    try {
        LuaScript script("data\\scenes\\nowhere\\s.lua", {});
        FAIL();
    } catch (const FatalError& error) {
        EXPECT_NE(error.message.find(L"nowhere"), std::wstring::npos);
    }
    Write(kScript, "x = 1");
    // The script itself exists by now, so the error can only come from the missing prelude.
    EXPECT_THROW(LuaScript(kScript, std::vector<std::string>{"data\\scenes\\missing_prelude.lua"}), FatalError);
}

// Registered bindings are opened in every new state, in the order registered
// and once each; a state made before a binding was registered lacks it.
namespace {

void OpenFirstBinding(lua_State* state)
{
    lua_pushstring(state, "first");
    lua_setglobal(state, "order");
}
void OpenSecondBinding(lua_State* state)
{
    // Appends to what the first binding left. Opened before it, this would join a nil and raise an
    // error, so the order shows in the result.
    lua_getglobal(state, "order");
    lua_pushstring(state, " second");
    lua_concat(state, 2);
    lua_setglobal(state, "order");
}

} // namespace

TEST_F(LuaScriptTest, RegisteredBindingsOpenInOrderOncePerState)
{
    auto before = Run("x = 1");
    GameTools::RegisterLuaBinding(&OpenFirstBinding);
    GameTools::RegisterLuaBinding(&OpenSecondBinding);
    // Registered a second time on purpose: opening it again after the second binding would reset
    // the text to "first".
    GameTools::RegisterLuaBinding(&OpenFirstBinding);
    auto after = Run("x = 1");
    // One call has to remove the binding although it was registered twice. Registration applies to
    // all states made afterwards, so both must be taken out again before other tests run.
    GameTools::UnregisterLuaBinding(&OpenFirstBinding);
    GameTools::UnregisterLuaBinding(&OpenSecondBinding);
    auto removed = Run("x = 1");

    EXPECT_EQ(Global(*before, "order"), "<nil>");
    EXPECT_EQ(Global(*after, "order"), "first second");
    EXPECT_EQ(Global(*removed, "order"), "<nil>");
}

TEST_F(LuaScriptTest, BindingOffersWriteAndTheScenePlayerType)
{
    // Write logs its argument as a normal message and also returns it, which is what echo
    // receives.
    auto script = Run("echo = Write('hello')\n"
                      "module_type = type(SceneTools) .. ' ' .. type(SceneTools.ScenePlayer)\n");
    EXPECT_EQ(Global(*script, "echo"), "hello");
    EXPECT_EQ(Global(*script, "module_type"), "table table");
    EXPECT_EQ(log.Texts(VelkorEngine::MessageNormal).back(), L"hello");

    // The player is handed to scripts as a user value of its full type name.
    int placeholder = 0;
    // The int only lends its address. The script asks for the value's type and calls nothing on
    // it, so no real player is needed.
    tolua_pushusertype(script->state, &placeholder, "SceneTools::ScenePlayer");
    tolua_Error error{};
    EXPECT_TRUE(tolua_isusertype(script->state, -1, "SceneTools::ScenePlayer", 0, &error));
    lua_setglobal(script->state, "scene");
    ASSERT_EQ(luaL_dostring(script->state, "kind = type(scene)"), 0);
    EXPECT_EQ(Global(*script, "kind"), "userdata");
}

TEST_F(LuaScriptTest, ScriptAndModuleLoadFromAPack)
{
    VelkorTools::PackBuilder pack;
    pack.AddFile("scenes\\p\\s.lua", "local m = require 'tools.packmod'\n which = m.name");
    pack.AddFile("scenes\\common\\lua_lib\\tools\\packmod.lua", "return { name = 'from the pack' }");
    folder.Write("data/pack0.pak", pack.Build());
    folder.Write("program", "");
    // The manager from SetUp is dropped and a new one made only now, when the pack and the program
    // file are already on disk.
    files.Reset();
    files.Make(VelkorEngine::Utf8ToWide(folder.Path()), true,
               VelkorEngine::Utf8ToWide(folder.File("program")));

    LuaScript script("data\\scenes\\p\\s.lua", {});
    // Neither file exists loose in the folder, so this text can only have come out of the pack.
    EXPECT_EQ(Global(script, "which"), "from the pack");
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(LuaScriptTest, OnlyTextChunksLoad)
{
    // string.dump gives a precompiled chunk; no loader a script can reach
    // takes one, while text still loads everywhere.
    Write("data\\scenes\\a\\compiled.lua", std::string("\x1bLua\x51") + std::string(40, '\0'));
    // The function given to the first load returns the bytes once and then nil, which ends the
    // chunk. For f3 the first piece is an empty string, which must not count as the end: the
    // pieces join to "return 2".
    auto script = Run("local bytes = string.dump(function() return 1 end)\n"
                      "f1, m1 = loadstring(bytes)\n"
                      "local given = false\n"
                      "f2, m2 = load(function() if given then return nil end given = true return bytes end)\n"
                      "local pieces = { '', 'return ', '2' }\n"
                      "f3 = load(function() return table.remove(pieces, 1) end)\n"
                      "text = loadstring('return 3')() + f3()\n"
                      "ok, m4 = pcall(require, 'compiled')\n");
    EXPECT_EQ(Global(*script, "f1"), "<nil>");
    EXPECT_EQ(Global(*script, "m1"), "binary chunks are not accepted");
    EXPECT_EQ(Global(*script, "f2"), "<nil>");
    EXPECT_NE(Global(*script, "m2").find("binary chunks are not accepted"), std::string::npos) << Global(*script, "m2");
    // 3 from loadstring plus 2 from load, so both still accept text.
    EXPECT_EQ(Global(*script, "text"), "5");
    lua_getglobal(script->state, "ok");
    EXPECT_FALSE(lua_toboolean(script->state, -1));
    lua_pop(script->state, 1);
    EXPECT_EQ(log.Errors(), std::vector<std::wstring>{L"\nFailed loading module from file - data\\scenes\\a\\compiled.lua; "
                                                      L"binary chunks are not accepted!"});
}

TEST_F(LuaScriptTest, ModulesAreFoundOnlyInTheGameData)
{
    // A module beside the data folder, reachable by an absolute template or
    // by one that climbs out of the base folder.
    testsupport::TempFolder outside;
    outside.Write("secret.lua", "return 'escaped'");
    // The last part of the path is the folder's own name; the climbing templates go up one level
    // and down into it.
    const std::string sibling = outside.Path().substr(outside.Path().rfind('/') + 1);
    const std::string templates[] = {
        outside.Path() + "/?.lua",
        "..\\\\" + sibling + "\\\\?.lua",
        "data\\\\..\\\\..\\\\" + sibling + "\\\\?.lua",
        "../" + sibling + "/?.lua",
    };
    for (const std::string& t : templates) {
        SCOPED_TRACE(t);
        // require returns the module's value, so if the file were loaded, m would be "escaped";
        // otherwise it holds the error message.
        auto script = Run("package.path = '" + t + "'\n ok, m = pcall(require, 'secret')\n");
        lua_getglobal(script->state, "ok");
        EXPECT_FALSE(lua_toboolean(script->state, -1));
        lua_pop(script->state, 1);
        EXPECT_EQ(Global(*script, "m").find("escaped"), std::string::npos);
    }
}
