#include "game_tools/lua/LuaScript.h"

#include "engine/core/Folders.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Paths.h"
#include "engine/files/FileManager.h"

extern "C" {
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
#include <lua5.1/lualib.h>
}

#include <algorithm>
#include <memory>

// Lua raises its errors with longjmp. Every function here that Lua calls
// therefore takes its Lua arguments (which may raise) before it creates any
// C++ object, does its work in a nested scope that catches every exception,
// and only then returns to Lua.

namespace GameTools {

namespace {

using VelkorEngine::ToWide;

constexpr uint32_t kScriptPreloadLimit = 0x200000;

std::string StackText(lua_State* state, int index)
{
    std::size_t length = 0;
    const char* text = lua_tolstring(state, index, &length);
    if (text == nullptr)
        return std::string("(error object is a ") + luaL_typename(state, index) + " value)";
    return std::string(text, length);
}

LuaScript* Owner(lua_State* state)
{
    return static_cast<LuaScript*>(lua_touserdata(state, lua_upvalueindex(1)));
}

void PushClosure(lua_State* state, LuaScript* owner, lua_CFunction function)
{
    lua_pushlightuserdata(state, owner);
    lua_pushcclosure(state, function, 1);
}

std::string StringArgument(lua_State* state)
{
    std::size_t length = 0;
    const char* name = luaL_checklstring(state, 1, &length);
    return std::string(name, length);
}

// Lua marks a precompiled chunk by this first byte (the start of its
// signature "\x1bLua"). Lua 5.1 runs such chunks unverified, so crafted
// bytecode could corrupt memory: scripts may load text chunks only.
constexpr char kBinaryChunkMark = '\x1b';
const char kBinaryChunkRefused[] = "binary chunks are not accepted";

// A module file must lie in the game's data: a relative data path (found in
// the packs or under the base folder) that never climbs out of it.
bool IsGameDataPath(const std::string& path)
{
    if (path.empty() || VelkorEngine::IsAbsolutePath(ToWide(path)))
        return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = path.find_first_of("\\/", start);
        const std::size_t stop = end == std::string::npos ? path.size() : end;
        if (path.compare(start, stop - start, "..") == 0)
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

// loadstring(text [, chunk name]) for text chunks only. No C++ object lives
// here: Lua's errors unwind with longjmp.
int TextLoadString(lua_State* state)
{
    std::size_t length = 0;
    const char* text = luaL_checklstring(state, 1, &length);
    const char* chunkName = luaL_optstring(state, 2, text);
    if (length > 0 && text[0] == kBinaryChunkMark) {
        lua_pushnil(state);
        lua_pushstring(state, kBinaryChunkRefused);
        return 2;
    }
    if (luaL_loadbuffer(state, text, length, chunkName) == 0)
        return 1;
    lua_pushnil(state);
    lua_insert(state, -2);
    return 2;
}

// The pieces load() asks its reader function for; the first byte of the
// first non-empty piece decides whether the chunk is text.
struct PieceReader {
    bool started = false;
};

const char* ReadTextPiece(lua_State* state, void* data, std::size_t* size)
{
    PieceReader* reader = static_cast<PieceReader*>(data);
    luaL_checkstack(state, 2, "too many nested functions");
    lua_pushvalue(state, 1);
    lua_call(state, 0, 1);
    if (lua_isnil(state, -1)) {
        lua_pop(state, 1);
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(state, -1))
        luaL_error(state, "reader function must return a string");
    // Kept in the reserved slot 3 so the piece stays alive while Lua reads it.
    lua_replace(state, 3);
    const char* piece = lua_tolstring(state, 3, size);
    if (!reader->started && *size > 0) {
        reader->started = true;
        if (piece[0] == kBinaryChunkMark)
            luaL_error(state, kBinaryChunkRefused);
    }
    return piece;
}

// load(function [, chunk name]) for text chunks only.
int TextLoad(lua_State* state)
{
    const char* chunkName = luaL_optstring(state, 2, "=(load)");
    luaL_checktype(state, 1, LUA_TFUNCTION);
    lua_settop(state, 3); // the function, the name and a slot for the current piece
    PieceReader reader;
    if (lua_load(state, &ReadTextPiece, &reader, chunkName) == 0)
        return 1;
    lua_pushnil(state);
    lua_insert(state, -2);
    return 2;
}

std::vector<LuaBindingOpener>& BindingOpeners()
{
    static std::vector<LuaBindingOpener> openers;
    return openers;
}

} // namespace

void LuaState::Reset(lua_State* state)
{
    if (state_ != nullptr)
        lua_close(state_);
    state_ = state;
}

void RegisterLuaBinding(LuaBindingOpener opener)
{
    std::vector<LuaBindingOpener>& openers = BindingOpeners();
    if (opener != nullptr && std::find(openers.begin(), openers.end(), opener) == openers.end())
        openers.push_back(opener);
}

void UnregisterLuaBinding(LuaBindingOpener opener)
{
    std::erase(BindingOpeners(), opener);
}

LuaScript::LuaScript(const std::string& path, const std::vector<std::string>& prelude)
    : scriptPath(path), preludeFiles(prelude)
{
    state.Reset(luaL_newstate());
    if (state == nullptr)
        VelkorEngine::RaiseFatal(L"Error open virtual machine lua");

    try {
        OpenLibraries();
        for (LuaBindingOpener opener : BindingOpeners())
            opener(state);

        // Loading files from the disk is not for scripts: the data lives in
        // packs, and the stubs say so in the log.
        lua_getglobal(state, "_G");
        lua_pushstring(state, "loadfile");
        PushClosure(state, this, &LuaScript::LoadFileStub);
        lua_rawset(state, -3);
        lua_pushstring(state, "dofile");
        PushClosure(state, this, &LuaScript::DoFileStub);
        lua_rawset(state, -3);
        // Scripts build chunks from text only.
        lua_pushstring(state, "loadstring");
        lua_pushcfunction(state, &TextLoadString);
        lua_rawset(state, -3);
        lua_pushstring(state, "load");
        lua_pushcfunction(state, &TextLoad);
        lua_rawset(state, -3);
        lua_pop(state, 1);

        if (luaL_dostring(state, "print = function () end\n assert = function () end\n") != 0) {
            VelkorEngine::LogErrorW(L"Lua luaL_dostring error: " + ToWide(StackText(state, -1)));
            lua_pop(state, 1);
        }

        SetUpPackage();

        for (const std::string& file : preludeFiles)
            RunFile(file);
        RunFile(scriptPath);

        CollectFunctionNames();
    } catch (...) {
        // Closed here, while the rest of the object is still whole: closing
        // may run the script's finalisers.
        state.Reset();
        throw;
    }
}

LuaScript::~LuaScript()
{
    state.Reset();
}

void LuaScript::OpenLibraries()
{
    // The io, os and debug libraries are left out on purpose.
    static const luaL_Reg kLibraries[] = {
        {"", luaopen_base},
        {LUA_LOADLIBNAME, luaopen_package},
        {LUA_TABLIBNAME, luaopen_table},
        {LUA_STRLIBNAME, luaopen_string},
        {LUA_MATHLIBNAME, luaopen_math},
    };
    for (const luaL_Reg& library : kLibraries) {
        lua_pushcfunction(state, library.func);
        lua_pushstring(state, library.name);
        lua_call(state, 1, 0);
    }
}

void LuaScript::SetUpPackage()
{
    lua_getglobal(state, LUA_LOADLIBNAME);

    // Searchers: 1 stays Lua's preload table, 2 finds Lua files through the
    // file manager, 3 only reports native modules. Lua's own C searchers
    // (the library searcher and the all-in-one searcher) are not kept, and
    // loadlib is removed: no script can load a native library.
    lua_getfield(state, -1, "loaders");
    PushClosure(state, this, &LuaScript::LuaFileLoader);
    lua_rawseti(state, -2, 2);
    PushClosure(state, this, &LuaScript::LibraryLoader);
    lua_rawseti(state, -2, 3);
    for (int i = static_cast<int>(lua_objlen(state, -1)); i > 3; --i) {
        lua_pushnil(state);
        lua_rawseti(state, -2, i);
    }
    lua_pop(state, 1);
    lua_pushnil(state);
    lua_setfield(state, -2, "loadlib");

    const std::size_t slash = scriptPath.rfind('\\');
    const std::string folder = slash == std::string::npos ? scriptPath : scriptPath.substr(0, slash + 1);
    const std::string path = folder + "?.lua;" + folder + "?\\init.lua;" + folder + "lua\\?.lua;" + folder +
                             "lua\\?\\init.lua;" + "data\\scenes\\common\\?.lua;" +
                             "data\\scenes\\common\\?\\init.lua;" + "data\\scenes\\common\\lua_lib\\?.lua;" +
                             "data\\scenes\\common\\lua_lib\\?\\init.lua;";
    lua_pushlstring(state, path.data(), path.size());
    lua_setfield(state, -2, "path");
    lua_pushstring(state, "");
    lua_setfield(state, -2, "cpath");
    lua_pop(state, 1);
}

void LuaScript::RunFile(const std::string& path)
{
    // A precompiled form beside the file (or in a pack) wins.
    std::string precompiled = path;
    VelkorEngine::ChangeExtension("luc", precompiled);

    std::string chunk;
    VelkorEngine::FileManager* files = VelkorEngine::FileManager::instance;
    if (files == nullptr)
        VelkorEngine::RaiseFatal(L"Failed to open '" + ToWide(path) + L"' file");
    try {
        if (files->FileExists(precompiled)) {
            std::unique_ptr<VelkorEngine::FileBinary> file = files->OpenFile(precompiled, kScriptPreloadLimit, false);
            const uint32_t size = file->GetSize();
            chunk.resize(size);
            if (size > 0)
                file->Read(1, chunk.data(), size);
        } else {
            std::unique_ptr<VelkorEngine::FileTextual> file = files->OpenTextFile(path);
            file->ReadAll(chunk);
        }
    } catch (const VelkorEngine::FatalError&) {
        throw;
    } catch (const VelkorEngine::FileError& error) {
        VelkorEngine::RaiseFatal(error.message);
    }

    const int top = lua_gettop(state);
    if (luaL_loadbuffer(state, chunk.data(), chunk.size(), path.c_str()) != 0 ||
        lua_pcall(state, 0, LUA_MULTRET, 0) != 0) {
        LogError();
    }
    lua_settop(state, top);
    RaisePendingFatal();
}

void LuaScript::CollectFunctionNames()
{
    lua_getglobal(state, "_G");
    const int globals = lua_gettop(state);
    lua_pushnil(state);
    while (lua_next(state, globals) != 0) {
        if (lua_type(state, -1) == LUA_TFUNCTION) {
            // Converted on a copy: converting the key itself would change it
            // under the walk.
            lua_pushvalue(state, -2);
            std::size_t length = 0;
            if (const char* name = lua_tolstring(state, -1, &length); name != nullptr)
                functionNames.emplace(name, length);
            lua_pop(state, 1);
        }
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
}

void LuaScript::LogError()
{
    // A loader that met a fatal problem unwound the call with a message of its
    // own; the fatal error is what counts.
    RaisePendingFatal();
    std::wstring text = L"Lua script: Error in file \"" + ToWide(scriptPath) + L"\"";
    const std::wstring m = ToWide(StackText(state, -1));
    const std::size_t a = m.find(L"function");
    const std::size_t b = m.find(L"]:");
    const std::size_t c = m.find(L"attempt");
    // The three pieces are taken only when they lie in this order with room
    // for what is cut between them; any other message is logged whole.
    if (a == std::wstring::npos || b == std::wstring::npos || c == std::wstring::npos || b < a + 4 || c < b + 4) {
        text += L" " + m;
    } else {
        text += L" function " + m.substr(a, b - a - 4) + L" line " + m.substr(b + 2, c - b - 4) + L" " + m.substr(c);
    }
    VelkorEngine::LogErrorW(text);
}

void LuaScript::RaisePendingFatal()
{
    if (pendingFatal.empty())
        return;
    std::wstring message;
    message.swap(pendingFatal);
    VelkorEngine::RaiseFatal(message);
}

std::string LuaScript::PackageLoader(lua_State* state, const std::string& field, const std::string& moduleName,
                                     std::string* searched)
{
    std::string name = moduleName;
    for (char& c : name)
        if (c == '.')
            c = '\\';

    std::string templates;
    bool isString = false;
    // Raw reads: a metatable set by a script must not run (and raise) here.
    lua_pushstring(state, LUA_LOADLIBNAME);
    lua_rawget(state, LUA_GLOBALSINDEX);
    if (lua_istable(state, -1)) {
        lua_pushlstring(state, field.data(), field.size());
        lua_rawget(state, -2);
        if (lua_type(state, -1) == LUA_TSTRING) {
            isString = true;
            std::size_t length = 0;
            const char* text = lua_tolstring(state, -1, &length);
            templates.assign(text, length);
        }
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
    if (!isString) {
        VelkorEngine::LogErrorW(L"package." + ToWide(field) + L" not a string, lol");
        return {};
    }

    VelkorEngine::FileManager* files = VelkorEngine::FileManager::instance;
    const std::string basePrefix =
        files != nullptr ? VelkorEngine::ToNarrow(files->GetBaseFolder()) + "\\" : std::string();

    std::vector<std::string> parts;
    VelkorEngine::Split(';', templates, parts);
    for (const std::string& part : parts) {
        if (part.empty())
            continue;
        std::string file = part;
        VelkorEngine::ReplaceAll(file, "?", name);
        if (basePrefix.size() > 1)
            VelkorEngine::RemoveAll(file, basePrefix);
        if (file.compare(0, 2, ".\\") == 0)
            file.erase(0, 2);
        // Only the game's data is searched: a template that points elsewhere
        // finds nothing.
        if (files != nullptr && IsGameDataPath(file) && files->FileExists(file))
            return file;
        if (searched != nullptr)
            *searched += "\n\tLuaScript::PackageLoader no file '" + file + "'";
    }
    return {};
}

int LuaScript::LuaFileLoader(lua_State* state)
{
    LuaScript* owner = Owner(state);
    {
        const std::string name = StringArgument(state);
        std::string searched;
        const std::string file = PackageLoader(state, "path", name, &searched);
        if (file.empty()) {
            lua_pushlstring(state, searched.data(), searched.size());
            return 1;
        }
        try {
            std::string chunk;
            VelkorEngine::FileManager::instance->OpenTextFile(file)->ReadAll(chunk);
            const std::string chunkName = "@" + file;
            const bool binary = !chunk.empty() && chunk[0] == kBinaryChunkMark;
            if (!binary && luaL_loadbuffer(state, chunk.data(), chunk.size(), chunkName.c_str()) == 0)
                return 1; // the loaded chunk
            const std::string reason = binary ? std::string(kBinaryChunkRefused) : StackText(state, -1);
            if (!binary)
                lua_pop(state, 1);
            VelkorEngine::LogErrorW(L"Failed loading module from file - " + ToWide(file) + L"; " + ToWide(reason));
            const std::string note = "\n\tLuaScript::LuaFileLoader cannot load '" + file + "'";
            lua_pushlstring(state, note.data(), note.size());
            return 1;
        } catch (const VelkorEngine::Error& error) {
            owner->pendingFatal = error.message;
        } catch (...) {
            owner->pendingFatal = L"Failed to open '" + ToWide(file) + L"' file";
        }
    }
    // Out of every C++ scope: unwind the running chunk back to this object,
    // which raises the fatal error.
    lua_pushstring(state, "LuaScript: module file cannot be read");
    return lua_error(state);
}

int LuaScript::LibraryLoader(lua_State* state)
{
    const std::string name = StringArgument(state);
    VelkorEngine::LogMessageW(L"LuaScript: Trying to load module '" + ToWide(name) + L".dll'", VelkorEngine::MessageNormal);
    std::string searched;
    const std::string file = PackageLoader(state, "cpath", name, &searched);
    if (!file.empty()) {
        VelkorEngine::LogErrorW(L"LuaScript: .dll modules not supported in a pak files - " + ToWide(file));
        searched += "\n\tLuaScript::LibraryLoader native module '" + file + "' not loaded";
    }
    lua_pushlstring(state, searched.data(), searched.size());
    return 1;
}

int LuaScript::LoadFileStub(lua_State* state)
{
    const std::string argument = StringArgument(state);
    VelkorEngine::LogErrorW(L"LuaScript: Trying to call function loadfile(\"" + ToWide(argument) +
                            L"\"). This function not supported in a pak files");
    return 0;
}

int LuaScript::DoFileStub(lua_State* state)
{
    const std::string argument = StringArgument(state);
    VelkorEngine::LogErrorW(L"LuaScript: Trying to call function dofile(\"" + ToWide(argument) +
                            L"\"). This function not supported in a pak files");
    return 0;
}

} // namespace GameTools
