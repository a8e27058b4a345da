// The saved-state readers behind a small scene: the first input byte picks
// the reader (0: scene state "SCSTF", 1: variables "SVMSF", 2: camera
// animation ".caf"), the rest is the file. A file that reads completely is
// applied and the scene runs a frame. Any bytes give a logged failure or an
// applied state, never a crash, a hang or a runaway allocation; the scene
// state reader lets no exception out (a record of another layer shape is a
// refusal like any other), so one that does is reported as a crash.
//
// With VELKOR_FUZZ_SEEDS set to a folder, the first run writes one
// valid input per reader there.
#include "game_tools_sprites/SpriteTestSupport.h"

#include "engine/core/Errors.h"
#include "engine/gui_text/GUITextTool.h"
#include "engine/render/Camera.h"
#include "scene_tools/camera/SceneCameraAnimation.h"
#include "scene_tools/player/ScenePlayer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace SceneTools;

const char* const kScene =
    "<room><layers><image shader='quad' size='10 10'/>"
    "<label type='text_label' size='200 20' font='f' text=\"'Hi'\" store_text_in_state='1'/>"
    "<box type='edit_box' size='200 20' font='f'/></layers>"
    "<animations><go><fade time='2' alpha='0 1'/><movement speed='10'><points><p>0 0</p><p>10 0</p><p>30 5</p>"
    "</points></movement><scale speed='1'><points><p>1 1</p><p>2 2</p></points></scale><rotate angle='0 1' "
    "speed='1'/></go></animations></room>";

struct Harness : spritetest::SpriteServices {
    Harness() : camera(1)
    {
        AddFont("f", guitest::MakeFontFile(300, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 '"));
        std::string text = kScene;
        GameTools::XMLParser parser;
        parser.ParseBuffer(text.data(), text.size(), L"room.xml", root);
        layers = std::make_unique<SceneLayerContainer>(&texts, root.get(), keeper.get(), &variables, nullptr);
        layers->FinishLoading();
        animations = std::make_unique<SceneAnimationContainer>(root.get());
        path = folder.Path() + "/input.state";
    }

    std::unique_ptr<SceneState> NewState()
    {
        auto state = std::make_unique<SceneState>();
        state->sceneName = "room";
        state->layers.reset(layers->CreateState());
        state->timers = std::make_unique<SceneTimerManagerState>();
        state->variables = std::make_unique<SceneVariableManagerState>();
        state->sounds = std::make_unique<SceneSoundManagerState>();
        return state;
    }

    void WriteSeeds(const std::string& folderPath)
    {
        auto readBack = [](const std::string& file) {
            std::ifstream in(file, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        };
        std::filesystem::create_directories(folderPath);
        auto seed = [&](const std::string& name, char kind, const std::string& bytes) {
            std::ofstream(folderPath + "/" + name, std::ios::binary) << kind << bytes;
        };
        layers->FindLayer("", "image")->GetAnimation()->Change(*animations->FindAnimation("go"), 0.0f, 0.5f, 0.0f, false);
        timers.frameTime = 0.25f;
        layers->Advance();
        variables.SetVariable("a", "1");
        std::unique_ptr<SceneState> state = NewState();
        layers->SaveState(*state->layers);
        variables.SaveState(*state->variables);
        state->SaveToFile(VelkorEngine::Utf8ToWide(path));
        seed("scene_state", 0, readBack(path));
        state->variables->SaveToFile(VelkorEngine::Utf8ToWide(path));
        seed("variables", 1, readBack(path));
        SceneCameraAnimation animation(keeper.get(), &camera, 10.0f);
        SceneCameraAnimationState saved;
        animation.SaveState(saved);
        saved.modelName = "path";
        saved.command = "loop_on_load";
        SaveCameraAnimationFile(VelkorEngine::Utf8ToWide(path), saved);
        seed("camera", 2, readBack(path));
    }

    GUITools::GUITextTool texts;
    SceneVariableManager variables;
    std::unique_ptr<XMLNodeA> root;
    std::unique_ptr<SceneLayerContainer> layers;
    std::unique_ptr<SceneAnimationContainer> animations;
    VelkorEngine::Camera camera;
    std::string path;
};

Harness& Services()
{
    // A static object, so its temporary folder is removed when the run ends.
    static Harness harness;
    static const bool seeded = [] {
        if (const char* seeds = std::getenv("VELKOR_FUZZ_SEEDS"))
            harness.WriteSeeds(seeds);
        return true;
    }();
    (void)seeded;
    return harness;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Harness& h = Services();
    if (size < 1)
        return 0;
    {
        std::ofstream out(h.path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));
    }
    const std::wstring path = VelkorEngine::Utf8ToWide(h.path);
    h.log.Clear();
    try {
        switch (data[0] % 3) {
        case 0: {
            std::unique_ptr<SceneState> state = h.NewState();
            bool read = false;
            try {
                read = state->LoadFromFile(path);
            } catch (...) {
                std::abort();
            }
            if (read) {
                h.layers->LoadState(*state->layers);
                h.timers.frameTime = 0.25f;
                h.layers->Advance();
            }
            break;
        }
        case 1: {
            SceneVariableManagerState state;
            if (state.LoadFromFile(path)) {
                SceneVariableManager store;
                store.LoadState(state);
            }
            break;
        }
        default: {
            SceneCameraAnimationState state;
            if (LoadCameraAnimationFile(path, state)) {
                SceneCameraAnimation animation(h.keeper.get(), &h.camera, 10.0f);
                animation.LoadState(state);
                animation.Advance();
            }
            break;
        }
        }
    } catch (const VelkorEngine::Error&) {
    }
    return 0;
}
