/*
 * Parses XML strings and passes each tree on as a unique_ptr, so the quest graph or hint system
 * takes it over and the test keeps nothing of it. The variable manager goes in as a raw pointer,
 * null unless the test gives one. The other helpers turn a thrown FatalError into comparable text,
 * read a source file and set done flags directly.
 */
#pragma once
// Quest and navigation graphs made from XML text, and a check that a call
// stops with a given fatal message.
#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/xml/XMLParser.h"
#include "quest_engine/hints/HintSystem.h"
#include "scene_tools/variables/SceneVariableManager.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace hinttest {

using namespace QuestEngine;

inline std::unique_ptr<XMLNodeA> Parse(const std::string& xml, const wchar_t* name = L"test.xml")
{
    std::unique_ptr<XMLNodeA> root;
    GameTools::XMLParser parser;
    parser.ParseBuffer(xml.data(), xml.size(), name, root);
    return root;
}

inline std::unique_ptr<QuestGraph> Quests(const std::string& xml, SceneTools::SceneVariableManager* variables = nullptr)
{
    return std::make_unique<QuestGraph>(variables, Parse(xml), "quest_se.xml");
}

inline std::unique_ptr<HintSystem> System(const std::string& questXml, const std::string& navigationXml,
                                          SceneTools::SceneVariableManager* variables = nullptr)
{
    return std::make_unique<HintSystem>(variables, Parse(questXml), "quest_se.xml", Parse(navigationXml),
                                        "navigation_se.xml");
}

// The fatal error's text, or "(no error)".
inline std::string FatalText(const std::function<void()>& call)
{
    // Only FatalError becomes text; another exception type passes through to the calling test.
    try {
        call();
    } catch (const VelkorEngine::FatalError& error) {
        return VelkorEngine::ToNarrow(error.message);
    }
    return "(no error)";
}

inline std::string SourceFile(const std::string& relative)
{
    // Binary mode keeps line endings as stored. A file that cannot be opened gives an empty
    // string.
    std::ifstream in(std::string(VELKOR_TEST_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void SetDone(QuestGraph& graph, std::initializer_list<const char*> names, bool done = true)
{
    for (const char* name : names) {
        QuestItem* quest = graph.FindQuest(name);
        // ASSERT_NE returns from this helper only: the names after a missing one stay unset and
        // the calling test goes on.
        ASSERT_NE(quest, nullptr) << name;
        quest->done = done;
    }
}

} // namespace hinttest
