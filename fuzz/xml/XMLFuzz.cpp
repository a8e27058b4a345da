// Parses arbitrary bytes in memory into both tree kinds and walks them.
#include "engine/xml/XMLParser.h"

#include <cstddef>
#include <cstdint>

namespace {

template <class T>
void Walk(const GameTools::XMLNode<T>* node)
{
    // An explicit stack replaces recursion, so deep nesting in the input uses heap memory rather
    // than the call stack. Children are pushed in order and taken from the back: of children A and
    // B, B is visited first.
    std::vector<const GameTools::XMLNode<T>*> stack{node};
    while (!stack.empty()) {
        const GameTools::XMLNode<T>* n = stack.back();
        stack.pop_back();
        n->GetChild("a");
        n->GetAttribute("name");
        for (std::size_t i = 0; i < n->GetChildCount(); ++i)
            stack.push_back(n->GetChildAt(i));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameTools::XMLParser parser;
    try {
        std::unique_ptr<GameTools::XMLNodeA> root;
        parser.ParseBuffer(data, size, L"fuzz.xml", root);
        if (root) {
            Walk(root.get());
            float pair[2] = {};
            GameTools::XMLNodeA::ReadFloat2Attribute(root.get(), "p", pair);
        }
    } catch (const VelkorEngine::Error&) {
    }
    // A try block of its own, so an Error from the narrow parse does not keep the same bytes from
    // the wide one.
    try {
        std::unique_ptr<GameTools::XMLNodeW> root;
        parser.ParseBuffer(data, size, L"fuzz.xml", root);
        if (root)
            Walk(root.get());
    } catch (const VelkorEngine::Error&) {
    }
    return 0;
}
