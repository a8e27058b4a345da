// A glints file of arbitrary bytes over a small location scene. Any bytes
// give glints on layers of the scene or a FatalError, never a crash; the
// glints' sprites go with the manager.
#include "quest_engine/glints/GlintManager.h"

#include "engine/core/Errors.h"
#include "engine/xml/XMLParser.h"
#include "scene_tools_player/SceneTestSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct Stage {
    Stage()
    {
        for (const char* material : {"gameplay/glint"})
            services.keeper->AddShader(material, services.shaders.GetShader(VelkorEngine::ShaderDescriptor(),
                                                                            VelkorEngine::ShaderSharedStatic, true,
                                                                            false));
        services.WriteData("data\\scenes\\room\\scene.xml",
                           "<room><layers>" + scenetest::Box("a", 10, 10, 40, 40) +
                               scenetest::Box("b", 100, 10, 40, 40, "", scenetest::Box("c", 5, 5, 10, 10)) +
                               "</layers><maps/></room>");
        group.CreatePlayer("room", "data\\scenes\\room\\scene.xml", services.gui->GetRootWindow(), nullptr);
        group.GetPlayers()[0]->Start();
        const std::string xml = "<level place='room' scene_folder='room' glints_file='glints.xml'/>";
        GameTools::XMLParser parser;
        parser.ParseBuffer(xml.data(), xml.size(), L"levels.xml", level);
    }
    // A static object, so its temporary folder is removed when the run ends.
    scenetest::SceneServices services;
    SceneTools::ScenePlayerCreatorBase creator{services.keeper.get(), nullptr, nullptr, nullptr};
    SceneTools::ScenePlayersGroup group{&creator, nullptr};
    std::unique_ptr<QuestEngine::XMLNodeA> level;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static Stage stage;
    stage.services.WriteData("data\\scenes\\room\\glints.xml",
                             std::string(reinterpret_cast<const char*>(data), size));
    const std::size_t windowsBefore = stage.services.gui->windows.Size();
    try {
        QuestEngine::GlintManager manager(&stage.group, nullptr, stage.services.keeper.get(),
                                          QuestEngine::GlintSettings{}, nullptr, stage.level.get());
        if (!manager.locationSet || manager.locationSet->glints.size() != manager.glints.size())
            std::abort();
        for (const auto& glint : manager.glints) {
            if (glint->layer == nullptr || glint->set != manager.locationSet.get())
                std::abort();
            manager.SetGlintVisible(glint->name, true);
        }
        for (int frame = 0; frame < 30; ++frame)
            manager.Update();
    } catch (const VelkorEngine::FatalError&) {
    }
    if (stage.services.gui->windows.Size() != windowsBefore)
        std::abort(); // every glint's sprite went with the manager
    stage.services.log.Clear();
    return 0;
}
