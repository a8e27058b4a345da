// Scene XML through the loader and the layer container: the input is up to
// five files separated by the byte 0x01 — the scene "scenes\room.xml", its
// include list "scenes\inc.xml" and the scenes "scenes\a.xml", "scenes\b.xml"
// and "scenes\c.xml" that the list may name. Any bytes give a scene or a
// FatalError or Error, never a crash, a hang or a runaway allocation.
#include "engine_gui/GuiTestSupport.h"
#include "scene_tools/loader/SceneLoader.h"
#include "scene_tools/player/SceneEvents.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

guitest::Services& Services()
{
    // A static object, so its temporary folder is removed when the run ends.
    static guitest::Services services;
    return services;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const char* const kNames[] = {"scenes\\room.xml", "scenes\\inc.xml", "scenes\\a.xml", "scenes\\b.xml",
                                         "scenes\\c.xml"};
    guitest::Services& services = Services();
    SceneTools::SceneMemoryFileSource files;
    std::size_t start = 0;
    for (const char* name : kNames) {
        std::size_t end = start;
        while (end < size && data[end] != 0x01)
            ++end;
        files.files[name] = std::string(reinterpret_cast<const char*>(data) + start, end - start);
        if (end >= size)
            break;
        start = end + 1;
    }
    services.log.Clear(); // the log keeps its messages until cleared
    const std::size_t windowsBefore = services.gui->windows.Size();
    try {
        SceneTools::SceneLoader loader(files);
        std::unique_ptr<SceneTools::XMLNodeA> root = loader.Load("scenes\\room.xml");
        SceneTools::SceneVariableManager variables;
        SceneTools::SceneLayerContainer container(nullptr, root.get(), nullptr, &variables,
                                                  services.gui->GetRootWindow());
        container.FinishLoading();
        SceneTools::SceneAnimationContainer animations(root.get());
        SceneTools::SceneEventManager events;
        container.BindMaps(root.get(), events, animations);
        for (const auto& [path, file] : loader.GetChildScenes())
            if (!container.FindLayer("", path))
                std::abort(); // a reported child scene names a layer of the scene
        for (const auto& layer : container.GetLayers())
            container.FindLayer(layer->GetPath(), "../" + layer->GetName());
        container.Advance();
        container.UpdateHoverList(nullptr);
        SceneTools::SceneHoverList::Instance().Clear();
    } catch (const VelkorEngine::Error&) {
    }
    // Whatever happened, the scene's windows are gone again.
    if (services.gui->windows.Size() != windowsBefore)
        std::abort();
    return 0;
}
