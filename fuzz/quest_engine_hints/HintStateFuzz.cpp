// Hint-system state records of any length and content: the reader takes what
// is there or raises a file error, and the graph can be saved again.
#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/files/FileBinary.h"
#include "engine/xml/XMLParser.h"
#include "quest_engine/quests/QuestGraph.h"
#include "support/TempFolder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

QuestEngine::QuestGraph& Graph()
{
    static QuestEngine::QuestGraph* graph = [] {
        const std::string xml = "<q final_quest='f' demo_final_quests='b' max_demo_progress='30'><s>"
                                "<a type='click'/><b type='click'><dependency><a/></dependency></b>"
                                "<f type='click'><dependency><b/></dependency></f></s></q>";
        std::unique_ptr<QuestEngine::XMLNodeA> root;
        GameTools::XMLParser parser;
        parser.ParseBuffer(xml.data(), xml.size(), L"quest_se.xml", root);
        return new QuestEngine::QuestGraph(nullptr, std::move(root), "quest_se.xml");
    }();
    return *graph;
}

testsupport::TempFolder& Folder()
{
    // A static object, so the folder is removed when the run ends.
    static testsupport::TempFolder folder;
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    QuestEngine::QuestGraph& graph = Graph();
    auto file = VelkorEngine::FileBinary::FromMemory(L"_hint_system_state.ffs", data, size);
    try {
        graph.LoadState(*file);
    } catch (const VelkorEngine::FileError&) {
    }
    const std::wstring path = VelkorEngine::Utf8ToWide(Folder().Path()) + L"/_hint_system_state.ffs";
    VelkorEngine::FileBinary out(path, true, 0, false);
    graph.SaveState(out);
    if (graph.GetProgress() < 0 || graph.GetProgress() > 100)
        __builtin_trap();
    return 0;
}
