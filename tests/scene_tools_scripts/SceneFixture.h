#pragma once
// A scene player over a temporary data folder, with the sound catalogue on a
// recording sound system: scenes and their scripts are written as text, and
// each frame runs the catalogue, the scene and the sound manager in the
// game's order.
#include "game_tools_sound/SoundFixture.h"

#include "game_tools/lua/LuaScript.h"
#include "scene_tools/binding/ScenePlayerBinding.h"
#include "scene_tools/player/ScenePlayer.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace scenetest {

// Sounds of the catalogue: a one-shot, a loop, a loop that keeps its position
// in saved states, and a one-shot with two copies.
inline const char* const kCatalogue = R"(<audio><sfx>
  <ding file_name="ding.ogg"/>
  <hum file_name="hum.ogg" loop="1"/>
  <tape file_name="tape.ogg" loop="1" save_state="1"/>
  <bell file_name="bell.ogg" count="2"/>
</sfx></audio>)";

class SceneFixture : public soundtest::SoundFixture {
protected:
    static constexpr const char* kScenePath = "data\\scenes\\room\\room.xml";

    SceneFixture()
    {
        SceneTools::RegisterScriptBinding();
        WriteCatalogue(kCatalogue);
        MakeLibrary(1.0f);
    }
    ~SceneFixture() override { player.reset(); }

    // A scene whose "scripts" section lists the files, each written with its
    // text (paths relative to the scene's folder, "/" as separator).
    SceneTools::ScenePlayer& MakeScene(const std::vector<std::pair<std::string, std::string>>& scripts)
    {
        std::string list;
        int index = 0;
        for (const auto& [file, text] : scripts) {
            WriteFile("data/scenes/room/" + file, text);
            std::string dataPath = file;
            for (char& c : dataPath)
                if (c == '/')
                    c = '\\';
            list += "<s" + std::to_string(index++) + " file_name=\"" + dataPath + "\"/>";
        }
        WriteFile("data/scenes/room/room.xml",
                  "<room><layers/><animations/><maps/><scripts>" + list + "</scripts></room>");
        player = std::make_unique<SceneTools::ScenePlayer>(library.get(), kScenePath, nullptr, nullptr, nullptr,
                                                           nullptr, nullptr, nullptr, false);
        player->Start();
        return *player;
    }

    void SceneFrame(uint64_t ms = 100)
    {
        Frame(ms, [this] { player->Update(); });
    }

    lua_State* StateOf(const std::string& key) const
    {
        return player->GetScriptManager()->scripts.at(key)->state;
    }

    // Runs a chunk in a script's state and joins what it returns with ",",
    // each value as tostring gives it (texts quoted).
    std::string Eval(const std::string& chunk, const std::string& key = "main.lua")
    {
        lua_State* state = StateOf(key);
        const int top = lua_gettop(state);
        if (luaL_loadstring(state, chunk.c_str()) != 0 || lua_pcall(state, 0, LUA_MULTRET, 0) != 0) {
            std::string error = std::string("error: ") + lua_tostring(state, -1);
            lua_settop(state, top);
            return error;
        }
        std::string out;
        for (int i = top + 1; i <= lua_gettop(state); ++i) {
            if (i > top + 1)
                out += ",";
            if (lua_type(state, i) == LUA_TSTRING)
                out += std::string("'") + lua_tostring(state, i) + "'";
            else if (lua_type(state, i) == LUA_TBOOLEAN)
                out += lua_toboolean(state, i) ? "true" : "false";
            else if (lua_type(state, i) == LUA_TNUMBER) {
                lua_pushvalue(state, i);
                out += lua_tostring(state, -1);
                lua_pop(state, 1);
            } else
                out += luaL_typename(state, i);
        }
        lua_settop(state, top);
        return out;
    }

    std::vector<std::wstring> Messages() const { return log.Texts(VelkorEngine::MessageNormal); }

    std::unique_ptr<SceneTools::ScenePlayer> player;
};

} // namespace scenetest
