/*
 * Evaluates a condition over text comparisons, such as "(a='x')|b!=c", where '^' means and, '|'
 * means or, and '!' means not. The constructor splits the text once into tokens: operators, quoted
 * literals and named variables. Evaluate turns each comparison into a digit 0 or 1 and then
 * rewrites the string of digits and operators until one digit is left. That result is kept until a
 * setter changes a variable's value and marks it dirty.
 */
#include "game_tools/expressions/LogicalExpression.h"

#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"

#include <cstdlib>

namespace GameTools {

namespace {

bool IsSingleOperator(char c)
{
    return c == '(' || c == ')' || c == '!' || c == '|' || c == '^';
}

// The rewrite rules in the order they are tried within one pass. The order
// gives the precedence: "!" before "^" before "|", and parentheses go once
// they hold a single digit.
struct RewriteRule {
    const char* from;
    const char* to;
};
// clang-format off
constexpr RewriteRule kRules[] = {
    {"!0", "1"},  {"!1", "0"},  {"0^0", "0"}, {"0^1", "0"}, {"1^0", "0"}, {"1^1", "1"},
    {"0|0", "0"}, {"1|0", "1"}, {"0|1", "1"}, {"1|1", "1"}, {"(1)", "1"}, {"(0)", "0"},
};
// clang-format on

const std::string& OperandValue(const LogicalExpressionToken& token)
{
    return token.variable != nullptr ? token.variable->value : token.text;
}

} // namespace

// Spaces are removed everywhere, within quoted literals too, so a literal 'a b' is compared as
// "ab".
LogicalExpression::LogicalExpression(const std::string& expression) : text(expression)
{
    std::string copy = expression;
    VelkorEngine::RemoveAll(copy, " ");

    std::string operand;
    for (std::size_t i = 0; i < copy.size(); ++i) {
        const char c = copy[i];
        if (IsSingleOperator(c)) {
            auto token = std::make_unique<LogicalExpressionToken>();
            token->text.assign(1, c);
            tokens.push_back(std::move(token));
            FlushOperand(operand, false);
        } else if (c == '=') {
            // The operand before '=' is still pending and not yet a token, so the '!' may stand
            // directly before '=' or before that operand: "a!=b" and "!a=b" both become a, "!=",
            // b, which mean the same.
            if (!tokens.empty() && tokens.back()->variable == nullptr && tokens.back()->text == "!") {
                tokens.back()->text = "!=";
            } else {
                auto token = std::make_unique<LogicalExpressionToken>();
                token->text = "=";
                tokens.push_back(std::move(token));
            }
            FlushOperand(operand, false);
        } else {
            // Operands are kept whole whatever their length: they can never be
            // longer than the expression itself.
            operand.push_back(c);
            if (i + 1 == copy.size())
                FlushOperand(operand, true);
        }
    }
    result = false;
    dirty = true;
}

LogicalExpression::~LogicalExpression() = default;

void LogicalExpression::FlushOperand(std::string& operand, bool atEnd)
{
    if (operand.empty())
        return;
    auto token = std::make_unique<LogicalExpressionToken>();
    // The length check keeps size() - 2 from wrapping below zero; a lone quote is taken as a
    // variable name.
    if (operand.size() >= 2 && operand[0] == '\'') {
        // A literal: the run without its first and last character, whatever
        // the last one is.
        token->text = operand.substr(1, operand.size() - 2);
    } else {
        auto entry = std::make_unique<LogicalExpressionVariable>();
        entry->name = operand;
        // The token's plain pointer stays valid when the vector grows, because only the owning
        // pointers are moved, not the variables themselves.
        token->variable = entry.get();
        variables.push_back(std::move(entry));
        // Each occurrence of a name gets a variable of its own, and the index keeps the last one.
        variableIndex[operand] = static_cast<int32_t>(variables.size() - 1);
    }
    operand.clear();
    if (atEnd || tokens.empty())
        tokens.push_back(std::move(token));
    else
        tokens.insert(tokens.end() - 1, std::move(token)); // before the operator that ended it
}

bool LogicalExpression::Evaluate()
{
    if (!dirty)
        return result;

    std::string digits;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const LogicalExpressionToken& token = *tokens[i];
        // Operands add no digit by themselves, only through the comparison beside them. An
        // expression without any comparison or operator leaves the string empty and yields false.
        if (token.variable != nullptr)
            continue;
        const std::string& t = token.text;
        if (t == "(" || t == ")" || t == "!" || t == "|" || t == "^") {
            digits += t;
        } else if (t == "=" || t == "!=") {
            if (i > 0 && i + 1 < tokens.size()) {
                const bool equal = OperandValue(*tokens[i - 1]) == OperandValue(*tokens[i + 1]);
                digits += (equal == (t == "=")) ? '1' : '0';
                ++i; // the right operand has been used
            } else {
                digits += '0';
                VelkorEngine::LogWarningW(L"logical expression error");
            }
        }
    }

    // If a equals 'x' and b equals c, "(a='x')|b!=c" gives "(1)|0". The first pass only removes
    // the parentheses, leaving "1|0", and the second turns that into "1". Every rule shortens the
    // string, so the loops end; a pass that replaces nothing means a malformed expression.
    while (digits.size() > 1) {
        bool replaced = false;
        for (const RewriteRule& rule : kRules) {
            unsigned count = 0;
            do {
                count = 0;
                VelkorEngine::ReplaceAll(digits, rule.from, rule.to, &count);
                if (count > 0)
                    replaced = true;
            } while (count > 0);
        }
        if (!replaced && digits.size() > 1)
            VelkorEngine::RaiseFatal(L"Error in expression: " + VelkorEngine::ToWide(text));
    }

    result = std::atoi(digits.c_str()) != 0;
    dirty = false;
    return result;
}

// An unchanged value keeps the stored result, so setting the same values every frame costs no new
// evaluation. An index out of range is ignored.
void LogicalExpression::SetVariable(std::size_t index, const std::string& value)
{
    if (index >= variables.size() || variables[index]->value == value)
        return;
    variables[index]->value = value;
    dirty = true;
}

// Reaches only the last occurrence of the name. For an expression that uses a name twice, as in
// "a='x'|a='y'", SetAllVariablesNamed sets both.
void LogicalExpression::SetVariableByName(const std::string& name, const std::string& value)
{
    auto found = variableIndex.find(name);
    if (found != variableIndex.end())
        SetVariable(static_cast<std::size_t>(found->second), value);
}

void LogicalExpression::SetAllVariablesNamed(const std::string& name, const std::string& value)
{
    for (std::size_t i = 0; i < variables.size(); ++i)
        if (variables[i]->name == name)
            SetVariable(i, value);
}

} // namespace GameTools
