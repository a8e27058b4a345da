// Animation elements applied to layers of every control type: the input is
// the text of a scene's "animations" section (and the attributes of its
// layers' widgets, after the byte 0x01). Every animation is applied to every
// layer, plainly and instantly, with a negative and a positive delay, and a
// few frames are played. Any bytes give played animations or a FatalError or
// Error, never a crash, a hang or a runaway allocation.
#include "engine_gui/GuiTestSupport.h"
#include "engine/xml/XMLParser.h"
#include "scene_tools/player/SceneAnimation.h"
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
    guitest::Services& services = Services();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\x01');
    const std::string animations = input.substr(0, split);
    const std::string widgets = split == std::string::npos ? std::string() : input.substr(split + 1);
    // Widget attributes go on the widget layers only when they parse as
    // attributes; a bad text makes the whole scene fail to parse, which is
    // fine too.
    // clang-format off
    const std::string text = "<scene><layers><image size='10 10'/><parent size='50 50'><child size='5 5'/></parent>"
                             "<button type='button' size='10 10' " + widgets + "/>"
                             "<check type='check_box' size='10 10'/><slider type='slider' size='50 10'/>"
                             "<area type='scroll_area' size='50 50'/><label type='text_label' size='50 10'/>"
                             "<box type='edit_box' size='50 10'/></layers><animations>" + animations +
                             "</animations></scene>";
    // clang-format on
    services.log.Clear();
    const std::size_t windowsBefore = services.gui->windows.Size();
    try {
        std::unique_ptr<SceneTools::XMLNodeA> root;
        GameTools::XMLParser parser;
        parser.ParseBuffer(text.data(), text.size(), L"fuzz.xml", root);
        if (root) {
            SceneTools::SceneVariableManager variables;
            variables.SetVariable("v", "#v# %v% 1 2");
            SceneTools::SceneLayerContainer container(nullptr, root.get(), nullptr, &variables,
                                                      services.gui->GetRootWindow());
            container.FinishLoading();
            SceneTools::SceneAnimationContainer catalogue(root.get());
            const float delays[] = {0.0f, -1.0f, 0.5f};
            services.timers.frameTime = 0.25f;
            for (const auto& [name, description] : catalogue.animations)
                for (const auto& layer : container.GetLayers())
                    for (int variant = 0; variant < 4; ++variant) {
                        try {
                            layer->GetAnimation()->Change(*description, layer->GetClock(), 0.5f, delays[variant % 3],
                                                          variant == 3);
                        } catch (const VelkorEngine::Error&) {
                        }
                        container.Advance();
                    }
            for (int frame = 0; frame < 4; ++frame)
                container.Advance();
        }
    } catch (const VelkorEngine::Error&) {
    }
    if (services.gui->windows.Size() != windowsBefore)
        std::abort();
    return 0;
}
