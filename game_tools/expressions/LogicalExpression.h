#pragma once
// Conditions of the data files over named string variables, for example
// (a='1'|b='2')^!c='3'. Every comparison is turned into the digit 0 or 1 and a
// fixed table of rewrite rules reduces the digits and operators to one digit.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace GameTools {

// One occurrence of a variable name in the expression (a name used twice has
// two entries). The value is empty until a user fills it in.
struct LogicalExpressionVariable {
    std::string name;
    std::string value;
};

// An operator ("(", ")", "!", "|", "^", "=", "!="), a literal (its text without
// the quotes) or a variable (empty text, `variable` set).
struct LogicalExpressionToken {
    std::string text;
    LogicalExpressionVariable* variable = nullptr;
};

class LogicalExpression {
public:
    explicit LogicalExpression(const std::string& expression);
    virtual ~LogicalExpression();
    LogicalExpression(const LogicalExpression&) = delete;
    LogicalExpression& operator=(const LogicalExpression&) = delete;

    // The value for the current variable values; the stored result when no
    // value changed since the last evaluation. An expression that does not
    // reduce to one digit raises a fatal error.
    bool Evaluate();

    // The users' protocol in one place: the value is assigned, and the
    // expression marked dirty, only when it differs from the stored one.
    // By index this reaches that one entry; by name it reaches the last entry
    // of the name (through the variable index), as the index does. An unknown
    // name or index changes nothing.
    void SetVariable(std::size_t index, const std::string& value);
    void SetVariableByName(const std::string& name, const std::string& value);
    // Fills every entry of the name (all its occurrences).
    void SetAllVariablesNamed(const std::string& name, const std::string& value);

    std::string text;
    std::vector<std::unique_ptr<LogicalExpressionToken>> tokens;
    std::vector<std::unique_ptr<LogicalExpressionVariable>> variables;
    std::map<std::string, int32_t> variableIndex;
    bool result = false;
    bool dirty = true;

private:
    void FlushOperand(std::string& operand, bool atEnd);
};

} // namespace GameTools
