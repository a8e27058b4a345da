// GetHint on a story of 200 quests over 60 locations, with the next open
// quest 30 locations away behind conditions and locks, against one plain
// breadth-first walk over the same navigation graph ("ratio_cpu", goal at
// most 5: the quest pass and the way there are the rest).
#include "engine/xml/XMLParser.h"
#include "quest_engine/hints/HintSystem.h"
#include "scene_tools/variables/SceneVariableManager.h"
#include "support/PairTimer.h"
#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <string>

namespace {

using namespace QuestEngine;

constexpr int kLocations = 60;
constexpr int kQuests = 200;
constexpr int kBatch = 64;

std::string LocationName(int i) { return "L" + std::to_string(i); }
std::string QuestName(int j) { return "q" + std::to_string(j); }
int LocationOf(int quest) { return quest * kLocations / kQuests; }

// Quest j waits in location j * 60 / 200 and needs quest j - 1 (and every
// seventh one quest j - 7); every tenth is a condition over a variable.
std::string QuestFile()
{
    std::string xml = "<quests final_quest='" + QuestName(kQuests - 1) + "'>";
    for (int location = 0; location < kLocations; ++location) {
        xml += "<" + LocationName(location) + ">";
        for (int j = 0; j < kQuests; ++j) {
            if (LocationOf(j) != location)
                continue;
            const std::string name = QuestName(j);
            switch (j % 10) {
            case 0:
                xml += "<" + name + " type='condition' condition=\"v" + std::to_string(j) + "='1'\" highlight_layer='h'";
                break;
            case 1:
                xml += "<" + name + " type='inventory_item' inventory_item='item" + std::to_string(j) + "'";
                break;
            case 2:
                xml += "<" + name + " type='apply_item' inventory_item='item" + std::to_string(j - 1) +
                       "' drop_zone='zone" + std::to_string(j) + "'";
                break;
            default:
                xml += "<" + name + " type='click' click_layer='layer" + std::to_string(j) + "'";
            }
            xml += ">";
            if (j > 0) {
                xml += "<dependency><" + QuestName(j - 1) + "/>";
                if (j % 7 == 0 && j >= 8)
                    xml += "<" + QuestName(j - 7) + "/>";
                xml += "</dependency>";
            }
            xml += "</" + name + ">";
        }
        xml += "</" + LocationName(location) + ">";
    }
    return xml + "</quests>";
}

// A corridor of locations with a shortcut out of each; every fifth way
// forward is locked until the first quest of its location is done.
std::string NavigationFile()
{
    std::string xml = "<navigation start_location='L0'>";
    for (int i = 0; i < kLocations; ++i) {
        xml += "<" + LocationName(i) + ">";
        if (i + 1 < kLocations) {
            xml += "<" + LocationName(i + 1) + " layer='next" + std::to_string(i) + "'";
            if (i % 5 == 4) {
                int first = 0;
                while (LocationOf(first) != i)
                    ++first;
                xml += " condition='" + QuestName(first) + "'";
            }
            xml += "/>";
        }
        if (i > 0)
            xml += "<" + LocationName(i - 1) + " layer='prev" + std::to_string(i) + "'/>";
        const int jump = (i * 7 + 3) % kLocations;
        if (jump != i && jump != i + 1 && jump != i - 1)
            xml += "<" + LocationName(jump) + " layer='jump" + std::to_string(i) + "' weight='3'/>";
        xml += "</" + LocationName(i) + ">";
    }
    return xml + "</navigation>";
}

std::unique_ptr<XMLNodeA> Parse(const std::string& xml)
{
    std::unique_ptr<XMLNodeA> root;
    GameTools::XMLParser parser;
    parser.ParseBuffer(xml.data(), xml.size(), L"bench.xml", root);
    return root;
}

// The floor: a breadth-first walk over the same locations and transitions,
// without locks or quests.
std::size_t PlainBreadthFirst(NavigationGraph& graph, LocationNode* start)
{
    for (LocationNode* location : graph.order)
        location->visited = false;
    std::deque<LocationNode*> queue;
    start->visited = true;
    queue.push_back(start);
    std::size_t count = 0;
    while (!queue.empty()) {
        LocationNode* location = queue.front();
        queue.pop_front();
        ++count;
        for (const auto& transition : location->transitions) {
            if (transition->target->visited)
                continue;
            transition->target->visited = true;
            queue.push_back(transition->target);
        }
    }
    return count;
}

void BM_GetHintVsBreadthFirst(benchmark::State& state)
{
    SceneTools::SceneVariableManager variables;
    HintSystem system(&variables, Parse(QuestFile()), "quest_se.xml", Parse(NavigationFile()), "navigation_se.xml");
    QuestGraph& quests = *system.GetQuestGraph();
    // The first half of the story is done.
    for (int j = 0; j < kQuests / 2; ++j) {
        quests.FindQuest(QuestName(j))->done = true;
        if (j % 10 == 0)
            variables.SetVariable("v" + std::to_string(j), "1");
    }
    NavigationGraph& graph = *system.GetNavigationGraph();
    LocationNode* start = graph.FindLocation("L0");

    HintResult result;
    system.GetHint("L0", result);
    if (result.layer != "next0" || result.wasteHint || PlainBreadthFirst(graph, start) != std::size_t(kLocations)) {
        BenchSupport::Fail(state, "the hint does not lead to the open quest, or the walk missed locations");
        return;
    }

    BenchSupport::Sample hint;
    BenchSupport::Sample floor;
    std::size_t sink = 0;
    uint64_t round = 0;
    for (auto _ : state) {
        // Batches, so that the clocks' own cost stays out of the ratio.
        BenchSupport::TimeInTurn(
            hint, floor,
            [&] {
                for (int i = 0; i < kBatch; ++i) {
                    system.GetHint("L0", result);
                    sink += result.layer.size();
                }
            },
            [&] {
                for (int i = 0; i < kBatch; ++i)
                    sink += PlainBreadthFirst(graph, start);
            },
            round++);
    }
    benchmark::DoNotOptimize(sink);
    BenchSupport::ReportRatio(state, hint, floor);
}
BENCHMARK(BM_GetHintVsBreadthFirst)->Unit(benchmark::kMicrosecond);

} // namespace

VELKOR_BENCHMARK_MAIN();
