// Cost of calling "update" in the 20 scripts of a scene, one frame per
// iteration, through the scene's script manager (name look-up, the scene
// pushed as its script type, protected call) against the same calls made
// with the bare Lua C API on 20 states holding the same script. The counter
// "ratio" is the manager's time over the bare time (goal: at most 1.2).
// Both sides check that every script ran every frame before the time counts.
#include "game_tools/lua/LuaScript.h"
#include "scene_tools/binding/ScenePlayerBinding.h"
#include "scene_tools/player/ScenePlayer.h"
#include "support/RecordingStack.h"
#include "support/TempFolder.h"
#include "support/BenchCheck.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kScripts = 20;

// A typical small "update": a frame counter and a little arithmetic.
const char* const kScript = R"(
frames = 0
acc = 0
function update(s)
  frames = frames + 1
  for i = 1, 8 do acc = (acc + i * frames) % 1000 end
end
)";

// The scene of 20 scripts in a temporary data folder, played over the
// shared services.
struct Scene {
    Scene()
    {
        std::string list;
        for (int i = 0; i < kScripts; ++i) {
            const std::string name = "s" + std::to_string(100 + i) + ".lua";
            folder.Write("data/scenes/b/" + name, kScript);
            list += "<s" + std::to_string(i) + " file_name=\"" + name + "\"/>";
        }
        folder.Write("data/scenes/b/scene.xml", "<b><layers/><animations/><maps/><scripts>" + list + "</scripts></b>");
        SceneTools::RegisterScriptBinding();
        stack.Start({folder.Path()});
        player = std::make_unique<SceneTools::ScenePlayer>(nullptr, "data\\scenes\\b\\scene.xml", nullptr, nullptr,
                                                           nullptr, nullptr, nullptr, nullptr, false);
        player->Start();
    }
    ~Scene() { player.reset(); }

    testsupport::TempFolder folder;
    testsupport::RecordingStack stack;
    std::unique_ptr<SceneTools::ScenePlayer> player;
};

lua_Number Frames(lua_State* state)
{
    lua_getglobal(state, "frames");
    const lua_Number frames = lua_tonumber(state, -1);
    lua_pop(state, 1);
    return frames;
}

struct BareStates {
    BareStates()
    {
        for (int i = 0; i < kScripts; ++i) {
            lua_State* state = luaL_newstate();
            for (lua_CFunction open : {luaopen_base, luaopen_table, luaopen_string, luaopen_math}) {
                lua_pushcfunction(state, open);
                lua_call(state, 0, 0);
            }
            luaL_loadstring(state, kScript);
            lua_call(state, 0, 0);
            states.push_back(state);
        }
    }
    ~BareStates()
    {
        for (lua_State* state : states)
            lua_close(state);
    }
    void Frame(void* scene)
    {
        for (lua_State* state : states) {
            lua_getglobal(state, "update");
            lua_pushlightuserdata(state, scene);
            if (lua_pcall(state, 1, 0, 0) != 0)
                lua_pop(state, 1);
        }
    }
    std::vector<lua_State*> states;
};

void BM_UpdateIn20Scripts(benchmark::State& state)
{
    Scene scene;
    BareStates bare;
    SceneTools::SceneScriptManager& scripts = *scene.player->GetScriptManager();
    if (scripts.scripts.size() != kScripts) {
        BenchSupport::Fail(state, "the scene's scripts did not load");
        return;
    }
    double managerSeconds = 0, bareSeconds = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        scripts.CallFunction("update");
        auto t1 = std::chrono::steady_clock::now();
        bare.Frame(scene.player.get());
        auto t2 = std::chrono::steady_clock::now();
        managerSeconds += std::chrono::duration<double>(t1 - t0).count();
        bareSeconds += std::chrono::duration<double>(t2 - t1).count();
        ++frames;
    }
    for (const auto& [key, script] : scripts.scripts)
        if (Frames(script->state) != lua_Number(frames)) {
            BenchSupport::Fail(state, "a scene script missed a frame");
            return;
        }
    for (lua_State* lua : bare.states)
        if (Frames(lua) != lua_Number(frames)) {
            BenchSupport::Fail(state, "a bare script missed a frame");
            return;
        }
    state.SetItemsProcessed(frames * kScripts);
    state.counters["ratio"] = bareSeconds > 0 ? managerSeconds / bareSeconds : 0;
}
BENCHMARK(BM_UpdateIn20Scripts)->Unit(benchmark::kMicrosecond);

} // namespace

VELKOR_BENCHMARK_MAIN();
