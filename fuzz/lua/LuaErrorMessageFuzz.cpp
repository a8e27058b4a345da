// Error messages of scripts are cut into function, line and reason by their
// markers; any text must be logged without reading outside it.
#include "game_tools/lua/LuaScript.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileManager.h"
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

struct Fixture {
    Fixture()
    {
        const std::string folder = temp.Path();
        std::filesystem::create_directories(folder + "/data");
        if (std::FILE* file = std::fopen((folder + "/data/s.lua").c_str(), "wb")) {
            std::fputs("x = 1\n", file);
            std::fclose(file);
        }
        files = std::make_unique<VelkorEngine::FileManager>(VelkorEngine::Utf8ToWide(folder), false);
        VelkorEngine::FileManager::instance = files.get();
        script = std::make_unique<GameTools::LuaScript>("data\\s.lua", std::vector<std::string>{});
    }
    ~Fixture()
    {
        script.reset();
        files.reset();
    }
    testsupport::TempFolder temp;
    VelkorEngine::MessageManager log{L"Fuzz", L"", false, false, L""};
    std::unique_ptr<VelkorEngine::FileManager> files;
    std::unique_ptr<GameTools::LuaScript> script;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static Fixture fixture;
    VelkorEngine::MessageManager::instance = &fixture.log;
    lua_pushlstring(fixture.script->state, reinterpret_cast<const char*>(data), size);
    fixture.script->LogError();
    lua_pop(fixture.script->state, 1);
    fixture.log.ClearNewMessages();
    return 0;
}
