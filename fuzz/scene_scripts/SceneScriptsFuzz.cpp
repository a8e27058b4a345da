// Any text run as the script of a small scene: loaded, then given a few
// frames ("init", "startup", "update") and the handlers the game calls, with
// and without a point. Script errors are logged; errors of the player's
// operations are fatal errors and end the run of that input; nothing may
// crash, hang or leak. An instruction budget and a memory budget keep a
// runaway script from stalling the fuzzer.
#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Published.h"
#include "engine/core/TimerManager.h"
#include "engine/files/FileManager.h"
#include "engine/sound/SoundManager.h"
#include "game_tools/sound/SoundLibrary.h"
#include "scene_tools/binding/ScenePlayerBinding.h"
#include "scene_tools/player/ScenePlayer.h"
#include "tests/engine_core/FakeClock.h"
#include "tests/support/RecordingSoundSystem.h"
#include "tests/support/TempFolder.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kHookEvery = 1000; // instructions between two budget checks
constexpr long kInstructionBudget = 200000;
constexpr std::size_t kMemoryBudget = 64u << 20;
constexpr std::size_t kLargestBlock = 8u << 20;

long instructionsLeft = kInstructionBudget;
long long memoryInUse = 0;

void BudgetHook(lua_State* state, lua_Debug*)
{
    instructionsLeft -= kHookEvery;
    if (instructionsLeft <= 0)
        luaL_error(state, "instruction budget used up");
}

// Lua's allocation contract over malloc, refusing large blocks and growth
// beyond the budget (Lua then raises a memory error inside the script).
void* BudgetAllocator(void*, void* block, std::size_t oldSize, std::size_t newSize)
{
    if (newSize == 0) {
        memoryInUse -= static_cast<long long>(oldSize);
        std::free(block);
        return nullptr;
    }
    const long long grown = static_cast<long long>(newSize) - static_cast<long long>(block ? oldSize : 0);
    if (newSize > kLargestBlock || (grown > 0 && memoryInUse + grown > static_cast<long long>(kMemoryBudget)))
        return nullptr;
    void* moved = std::realloc(block, newSize);
    if (moved != nullptr)
        memoryInUse += grown;
    return moved;
}

void Budget(lua_State* state)
{
    lua_setallocf(state, &BudgetAllocator, nullptr);
    lua_sethook(state, &BudgetHook, LUA_MASKCOUNT, kHookEvery);
}

void WriteText(const std::string& path, const char* data, std::size_t size)
{
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
}

struct Fixture {
    Fixture()
    {
        const std::string& folder = temp.Path();
        std::filesystem::create_directories(folder + "/data/scenes/f");
        std::filesystem::create_directories(folder + "/data/audio");
        const std::string scene = "<f><layers/><animations/><maps/><scripts>"
                                  "<s file_name=\"fuzz.lua\"/><t file_name=\"other.lua\"/></scripts></f>";
        WriteText(folder + "/data/scenes/f/scene.xml", scene.data(), scene.size());
        const std::string other = "function update(s) s:set_var('n', (tonumber(s:get_var('n')) or 0) + 1) end\n";
        WriteText(folder + "/data/scenes/f/other.lua", other.data(), other.size());
        const std::string audio = "<audio><a><one file_name=\"one.ogg\"/><loop file_name=\"loop.ogg\" loop=\"1\"/>"
                                  "<kept file_name=\"kept.ogg\" loop=\"1\" save_state=\"1\"/></a></audio>";
        WriteText(folder + "/data/audio/audio.xml", audio.data(), audio.size());

        log.Make(L"Fuzz", L"", false, false, L"");
        files.Make(VelkorEngine::Utf8ToWide(folder), false);
        timers.Make();
        sounds.Make();
        library = std::make_unique<GameTools::SoundLibrary>(1.0f, 1.0f, 1.0f, 1.0f);
        library->Load();
        SceneTools::RegisterScriptBinding();
        SceneTools::SetScriptStateObserver(&Budget);
        clock.readLimit = UINT64_MAX; // runs are many and long
    }
    ~Fixture()
    {
        library.reset();
    }

    void Frame()
    {
        clock.AdvanceMs(50);
        timers->Update();
        library->Update();
        player->Update();
        sounds->Update(true);
    }

    void Run(const uint8_t* data, std::size_t size)
    {
        WriteText(temp.File("data/scenes/f/fuzz.lua"), reinterpret_cast<const char*>(data), size);
        instructionsLeft = kInstructionBudget;
        try {
            player = std::make_unique<SceneTools::ScenePlayer>(library.get(), "data\\scenes\\f\\scene.xml", nullptr,
                                                               nullptr, nullptr, nullptr, nullptr, nullptr, false);
            player->Start();
            for (int i = 0; i < 3; ++i)
                Frame();
            SceneTools::SceneScriptManager& scripts = *player->GetScriptManager();
            scripts.CallFunction("ON_OPEN");
            scripts.CallFunction("ON_OPEN", 10.0f, 20.0f);
            scripts.CallFunction("ON_CLOSE", -1.0f, 0.5f);
            player->Pause(true);
            Frame();
            player->Pause(false);
            Frame();
            std::unique_ptr<SceneTools::SceneState> state(player->CreateState());
            player->SaveState(*state);
            player->GetSoundManager()->LoadState(*state->sounds);
        } catch (const VelkorEngine::Error&) {
            // Fatal content errors are how bad calls end.
        }
        player.reset();
        log->ClearNewMessages();
    }

    // Below the temporary folder (TMPDIR's when set), removed afterwards.
    testsupport::TempFolder temp;
    testsupport::FakeClock clock;
    VelkorEngine::Published<VelkorEngine::MessageManager> log;
    VelkorEngine::Published<VelkorEngine::FileManager> files;
    VelkorEngine::Published<VelkorEngine::TimerManager> timers;
    testsupport::PublishedRecordingSoundSystem system;
    VelkorEngine::Published<VelkorEngine::SoundManager> sounds;
    std::unique_ptr<GameTools::SoundLibrary> library;
    std::unique_ptr<SceneTools::ScenePlayer> player;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // Text only: a chunk that starts with the escape byte is Lua's
    // precompiled form, which the script loader accepts on purpose and which
    // is not script text.
    if (size > 0 && data[0] == 0x1b)
        return 0;
    static Fixture fixture;
    fixture.Run(data, size);
    return 0;
}
