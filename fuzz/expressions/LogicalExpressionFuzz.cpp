// Conditions from data files: the first line is the expression, every further
// line the value of the next variable entry. A condition that does not reduce
// is a fatal error, which is the expected answer to broken text.
#include "game_tools/expressions/LogicalExpression.h"

#include "engine/core/Errors.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    GameTools::LogicalExpression expression(input.substr(0, lineEnd));

    std::size_t start = lineEnd == std::string::npos ? input.size() : lineEnd + 1;
    for (std::size_t i = 0; i < expression.variables.size() && start < input.size(); ++i) {
        std::size_t end = input.find('\n', start);
        if (end == std::string::npos)
            end = input.size();
        expression.SetVariable(i, input.substr(start, end - start));
        start = end + 1;
    }
    try {
        const bool first = expression.Evaluate();
        if (expression.Evaluate() != first) // the stored result must be returned
            __builtin_trap();
    } catch (const VelkorEngine::FatalError&) {
    }
    return 0;
}
