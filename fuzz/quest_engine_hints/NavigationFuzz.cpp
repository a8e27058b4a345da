// Navigation files of any content over a fixed quest file: the graph is
// built or the load stops with its fatal error; the path searches and the
// hint search over a built graph end, whatever its shape.
#include "engine/core/Errors.h"
#include "engine/xml/XMLParser.h"
#include "quest_engine/hints/HintSystem.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// Quests on the locations A to D, the final one behind the others.
const std::string kQuests = "<q final_quest='f'><A><a type='click' inactive_for_current_scene_search='1'/></A>"
                            "<B><b type='click'><dependency><a/></dependency></b></B>"
                            "<C><c type='condition' condition=\"door='open'\" highlight_layer='c'/></C>"
                            "<D><f type='click'><dependency><b/><c/></dependency></f></D></q>";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace QuestEngine;
    SceneTools::SceneVariableManager variables;
    std::unique_ptr<HintSystem> system;
    try {
        GameTools::XMLParser parser;
        std::unique_ptr<XMLNodeA> quests;
        parser.ParseBuffer(kQuests.data(), kQuests.size(), L"quest_se.xml", quests);
        std::unique_ptr<XMLNodeA> navigation;
        parser.ParseBuffer(data, size, L"navigation_se.xml", navigation);
        system = std::make_unique<HintSystem>(&variables, std::move(quests), "quest_se.xml", std::move(navigation),
                                              "navigation_se.xml");
    } catch (const VelkorEngine::Error&) {
        return 0;
    }
    NavigationGraph& graph = *system->GetNavigationGraph();
    const std::size_t count = std::min<std::size_t>(graph.order.size(), 6);
    for (std::size_t i = 0; i < count; ++i) {
        LocationNode* from = graph.order[i];
        std::vector<LocationNode*> reachable;
        graph.GetReachableLocations(from, reachable);
        for (std::size_t j = 0; j < count; ++j) {
            NavigationPath path;
            graph.FindPath(from, graph.order[j], path);
            std::vector<std::unique_ptr<NavigationPath>> paths;
            graph.FindAllPaths(from, graph.order[j], paths);
            if (paths.size() > NavigationGraph::kMaxPaths)
                __builtin_trap();
        }
        for (bool done : {false, true}) {
            system->GetQuestGraph()->FindQuest("a")->done = done;
            HintResult result;
            try {
                system->GetHint(from->name, result);
            } catch (const VelkorEngine::FatalError&) {
                // Broken searches (a location of the quests missing from the
                // file) stop with their messages.
            }
        }
    }
    return 0;
}
