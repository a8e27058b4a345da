// Error messages of scripts are cut into function, line and reason by their
// markers; any text must be logged without reading outside it.
#include "game_tools/lua/LuaScript.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Published.h"
#include "engine/files/FileManager.h"
#include "tests/support/PublishedValue.h"
#include "tests/support/TempFolder.h"

extern "C" {
#include <lua5.1/lua.h>
}

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Keeps one loaded script, with the log and file manager it runs under, alive for all inputs. The
// script file is written before the file manager is made over the folder, and the script is
// created last.
struct Fixture {
    Fixture()
    {
        const std::string folder = temp.Path();
        std::filesystem::create_directories(folder + "/data");
        if (std::FILE* file = std::fopen((folder + "/data/s.lua").c_str(), "wb")) {
            std::fputs("x = 1\n", file);
            std::fclose(file);
        }
        files.Make(VelkorEngine::Utf8ToWide(folder), false);
        script = std::make_unique<GameTools::LuaScript>("data\\s.lua", std::vector<std::string>{});
    }
    ~Fixture()
    {
        // The script goes before the file manager it was created under; the log and the folder
        // follow, as members are destroyed in reverse order.
        script.reset();
        files.Reset();
    }
    testsupport::TempFolder temp;
    testsupport::PublishedValue<VelkorEngine::MessageManager> log{L"Fuzz", L"", false, false, L""};
    VelkorEngine::Published<VelkorEngine::FileManager> files;
    std::unique_ptr<GameTools::LuaScript> script;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static Fixture fixture;
    // The length is passed along, so zero bytes inside the input stay part of the message.
    lua_pushlstring(fixture.script->state, reinterpret_cast<const char*>(data), size);
    fixture.script->LogError();
    // The Lua state outlives the run, so a string left here would make its stack grow with each
    // input.
    lua_pop(fixture.script->state, 1);
    fixture.log.ClearNewMessages();
    return 0;
}
