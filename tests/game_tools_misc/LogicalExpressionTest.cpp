/*
 * Feeds whole expression strings to LogicalExpression and checks the truth value, the stored state
 * and the logged messages. Construction splits the text into tokens and makes one variable entry
 * for each occurrence of a name, empty until it is set. Values then go in by index, by name or to
 * all entries of a name, and Evaluate reduces the tokens to one result, which is kept until a
 * changed value marks the expression dirty. Text that cannot be reduced to one result ends in a
 * FatalError.
 */
#include "game_tools/expressions/LogicalExpression.h"

#include "engine/core/Helpers.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <utility>

using GameTools::LogicalExpression;
using VelkorEngine::FatalError;

namespace {

struct Case {
    const char* expression;
    // Names left out here keep their empty value, which is why a='1' without values is false.
    std::vector<std::pair<std::string, std::string>> values; // set on every entry of the name
    bool expected;
};

} // namespace

TEST(LogicalExpression, EvaluatesTableOfCases)
{
    // The third and fourth rows share their values and differ only in brackets: 1|(0^0) is true,
    // (1|0)^0 is false. In the rows with !c='3' the negation covers the whole comparison, so c=4
    // gives true and c=3 gives false.
    const Case cases[] = {
        {"a='1'", {{"a", "1"}}, true},
        {"a='1'", {}, false},
        {"a='1'|b='2'^c='3'", {{"a", "1"}, {"b", "0"}, {"c", "0"}}, true}, // ^ binds tighter
        {"(a='1'|b='2')^c='3'", {{"a", "1"}, {"b", "0"}, {"c", "0"}}, false},
        {"(a=b)", {}, true},                     // two empty values are equal
        {"a = 'x'", {{"a", "x"}}, true},         // spaces are removed
        {"a=b", {{"a", "q"}, {"b", "q"}}, true}, // two variables
        {"a=b", {{"a", "q"}, {"b", "r"}}, false},
        {"a=''", {}, true},            // empty literal
        {"a='xy", {{"a", "x"}}, true}, // the last character of a literal is dropped
        {"(a='1'|b='2')^!c='3'", {{"a", "0"}, {"b", "2"}, {"c", "4"}}, true},
        {"(a='1'|b='2')^!c='3'", {{"a", "0"}, {"b", "2"}, {"c", "3"}}, false},
        {"!(a='1'^b='1')", {{"a", "1"}, {"b", "1"}}, false},
        {"!!a='1'", {{"a", "1"}}, true},
        {"a='1'^a='2'", {{"a", "1"}}, false},
        {"((a='1'))|!(b='1')", {{"a", "0"}, {"b", "0"}}, true},
        {"", {}, false},  // nothing to reduce
        {"(", {}, false}, // a single character is not reduced either
    };
    testsupport::LogCapture log;
    for (const Case& c : cases) {
        LogicalExpression expression(c.expression);
        for (const auto& [name, value] : c.values)
            expression.SetAllVariablesNamed(name, value);
        EXPECT_EQ(expression.Evaluate(), c.expected) << c.expression;
    }
    // One log serves all rows, so a message from a single row fails the test. That includes the
    // last two rows, which must give false silently instead of raising the fatal error.
    EXPECT_TRUE(log.log.newMessages.empty());
}

TEST(LogicalExpression, NegatedComparisonFormsAgreeForEveryValue)
{
    // The empty string equals a value that was never set; like "2" it differs from '1', so both
    // forms must be true for it.
    for (const char* value : {"1", "2", ""}) {
        LogicalExpression differs("a!='1'");
        LogicalExpression negated("!a='1'");
        differs.SetAllVariablesNamed("a", value);
        negated.SetAllVariablesNamed("a", value);
        EXPECT_EQ(differs.Evaluate(), negated.Evaluate()) << value;
        EXPECT_EQ(differs.Evaluate(), std::string(value) != "1");
    }
}

TEST(LogicalExpression, TokensKeepTextOrderAndVariablesEveryOccurrence)
{
    LogicalExpression expression("(a='1'|b!=a)");
    std::vector<std::string> texts;
    std::vector<bool> isVariable;
    for (const auto& token : expression.tokens) {
        texts.push_back(token->text);
        isVariable.push_back(token->variable != nullptr);
    }
    // A variable's token has empty text because its value lives in the variable entry, while a
    // literal keeps its text without the quotes.
    EXPECT_EQ(texts, (std::vector<std::string>{"(", "", "=", "1", "|", "", "!=", "", ")"}));
    EXPECT_EQ(isVariable, (std::vector<bool>{false, true, false, false, false, true, false, true, false}));
    ASSERT_EQ(expression.variables.size(), 3u);
    EXPECT_EQ(expression.variables[2]->name, "a");
    EXPECT_EQ(expression.variableIndex.at("a"), 2); // the last entry of the name
    EXPECT_EQ(expression.variableIndex.at("b"), 1);

    // "!a=b" reads as "a!=b".
    LogicalExpression negated("!a=b");
    // The leading ! is folded into the operator and leaves no token of its own.
    ASSERT_EQ(negated.tokens.size(), 3u);
    EXPECT_EQ(negated.tokens[1]->text, "!=");
}

TEST(LogicalExpression, SettingByNameReachesOnlyTheLastEntry)
{
    LogicalExpression expression("a='1'^a='1'");
    // Only entry 1 is filled, so the expression stands at 0^1 until entry 0 is set by index.
    expression.SetVariableByName("a", "1");
    EXPECT_FALSE(expression.Evaluate()); // the first occurrence is still empty
    expression.SetVariable(0, "1");
    EXPECT_TRUE(expression.Evaluate());
}

TEST(LogicalExpression, StoredResultIsReturnedUntilAValueChanges)
{
    LogicalExpression expression("a='1'");
    expression.SetVariable(0, "1");
    EXPECT_TRUE(expression.Evaluate());
    EXPECT_FALSE(expression.dirty);

    // A value written without marking the expression dirty is not seen.
    expression.variables[0]->value = "0";
    EXPECT_TRUE(expression.Evaluate());

    // The same value again keeps the stored result; a different one is seen.
    expression.SetVariable(0, "0");
    // The new value is compared with what the entry holds now, the "0" written directly above, so
    // the outdated true would still be returned.
    EXPECT_FALSE(expression.dirty);
    expression.SetVariable(0, "2");
    EXPECT_TRUE(expression.dirty);
    EXPECT_FALSE(expression.Evaluate());
}

TEST(LogicalExpression, ExpressionsThatDoNotReduceAreFatal)
{
    const char* broken[] = {"(a='1'", "a='1')", "a='1'b='1'", "a='1'|", "^a='1'", "a='1'="};
    for (const char* text : broken) {
        testsupport::LogCapture log;
        LogicalExpression expression(text);
        try {
            expression.Evaluate();
            // ADD_FAILURE records the miss and carries on, so the remaining texts are still tried.
            ADD_FAILURE() << "no fatal error for " << text;
        } catch (const FatalError& error) {
            EXPECT_EQ(error.message, L"Error in expression: " + VelkorEngine::ToWide(text));
        }
        // Stops the test here when nothing was logged, since back() on an empty list is undefined.
        ASSERT_FALSE(log.Texts(VelkorEngine::MessageFatal).empty()) << text;
        EXPECT_EQ(log.Texts(VelkorEngine::MessageFatal).back(), L"PROGRAM ABORTING: Error in expression: " + VelkorEngine::ToWide(text) + L"\n");
    }
}

TEST(LogicalExpression, ComparisonWithoutASideWarnsAndCountsAsFalse)
{
    testsupport::LogCapture log;
    LogicalExpression trailing("a='1'=");
    trailing.SetVariable(0, "1");
    // a='1' gives 1, and the second = finds no right side and counts as 0, which leaves two
    // results side by side.
    EXPECT_THROW(trailing.Evaluate(), FatalError); // "10" does not reduce
    EXPECT_EQ(log.Texts(VelkorEngine::MessageWarning), std::vector<std::wstring>{L"\nlogical expression error!"});

    log.Clear();
    LogicalExpression leading("='1'");
    // Here the faulty comparison is the whole expression, so a single 0 remains: a warning and
    // false, but no fatal error.
    EXPECT_FALSE(leading.Evaluate());
    EXPECT_EQ(log.Texts(VelkorEngine::MessageWarning), std::vector<std::wstring>{L"\nlogical expression error!"});
}
