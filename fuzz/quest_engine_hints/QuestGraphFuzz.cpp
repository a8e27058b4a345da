// Quest files of any content: the graph is built or the load stops with its
// fatal error; a built graph answers every query without fault.
#include "engine/core/Errors.h"
#include "engine/xml/XMLParser.h"
#include "quest_engine/quests/QuestGraph.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace QuestEngine;
    SceneTools::SceneVariableManager variables;
    variables.SetVariable("door", "open");
    std::unique_ptr<QuestGraph> graph;
    try {
        std::unique_ptr<XMLNodeA> root;
        GameTools::XMLParser parser;
        parser.ParseBuffer(data, size, L"quest_se.xml", root);
        graph = std::make_unique<QuestGraph>(&variables, std::move(root), "quest_se.xml");
    } catch (const VelkorEngine::Error&) {
        return 0;
    }
    // Conditions were checked when the file was read: updating them cannot
    // stop the program.
    graph->UpdateConditionQuests();
    graph->UpdateProgress();
    for (const auto& [scene, quests] : graph->sceneQuests)
        graph->HasAvailableQuest(scene);
    std::size_t i = 0;
    for (const auto& [name, quest] : graph->quests) {
        std::vector<QuestItem*> chain;
        graph->FindLastRequiredQuest(name, chain);
        // Every other quest done, then the progress again.
        quest->done = (i++ % 2) == 0;
        HintResult result;
        quest->FillHint(result);
    }
    graph->UpdateProgress();
    const int32_t progress = graph->GetProgress();
    if (progress < 0 || progress > 100)
        __builtin_trap();
    return 0;
}
