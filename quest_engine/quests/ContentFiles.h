#pragma once
// Reading the quest engine's content files: an XML file whose root element
// must exist, and the element children of a node (text between elements is
// neither a quest, a location nor a transition).
#include "engine/core/Errors.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Helpers.h"
#include "engine/xml/XMLParser.h"

#include <memory>
#include <string>

namespace QuestEngine {

using XMLNodeA = GameTools::XMLNode<char>;

// The file's tree; any read or format error is the fatal error with its
// message (content the game cannot run without).
inline std::unique_ptr<XMLNodeA> ParseRequiredContentFile(const std::string& path)
{
    std::unique_ptr<XMLNodeA> root;
    try {
        GameTools::XMLParser parser;
        parser.LoadFile(path, root);
        GameTools::XMLParser::RequireRoot(root.get(), VelkorEngine::ToWide(path));
    } catch (const VelkorEngine::FatalError&) {
        throw;
    } catch (const VelkorEngine::Error& error) {
        VelkorEngine::RaiseFatal(error.message);
    }
    return root;
}

template <class F>
void ForEachElement(const XMLNodeA* node, F&& f)
{
    for (const XMLNodeA* child : node->GetChildren())
        if (child->GetName()[0] != '\0')
            f(child);
}

} // namespace QuestEngine
