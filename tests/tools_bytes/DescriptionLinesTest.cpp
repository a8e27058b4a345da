// The tools' description-line reader: which lines reach the reader, with
// which numbers and words, and how a bad line is reported.
#include "tools/bytes/DescriptionLines.h"

#include <gtest/gtest.h>

#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using VelkorTools::DescriptionLine;
using VelkorTools::ForEachDescriptionLine;

// What one call of the callback received, copied out so that it can be checked after
// ForEachDescriptionLine has returned.
struct Seen {
    int number;
    std::string text;
    std::string first;
};

std::vector<Seen> Read(const std::string& text)
{
    std::vector<Seen> seen;
    ForEachDescriptionLine(text, [&](DescriptionLine& line) {
        // Stays empty when the line's stream yields no word.
        std::string first;
        line.words >> first;
        seen.push_back({line.number, line.text, first});
    });
    return seen;
}

TEST(DescriptionLines, BlankAndCommentLinesAreSkippedButCounted)
{
    // Seven lines go in: 1 and 5 are comments, 2 and 4 are blank, so only 3, 6 and 7 come out.
    const std::vector<Seen> seen = Read("# heading\n"
                                        "\n"
                                        "layer sky 10\r\n"
                                        "   \t \r\n"
                                        "  # indented comment\n"
                                        "\tframe 0 1\n"
                                        "last");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].number, 3);
    EXPECT_EQ(seen[0].text, "layer sky 10"); // the carriage return is dropped
    EXPECT_EQ(seen[0].first, "layer");
    EXPECT_EQ(seen[1].number, 6);
    EXPECT_EQ(seen[1].first, "frame");
    EXPECT_EQ(seen[2].number, 7); // a last line without a line end
    EXPECT_EQ(seen[2].first, "last");
    EXPECT_TRUE(Read("").empty());
}

// A decimal comma, as many languages write numbers.
struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(DescriptionLines, NumbersAreReadInTheCLocaleWhateverTheProcessLocale)
{
    // The locale object takes ownership of the facet, so the new needs no delete. Streams take the
    // global locale when they are made, so it must change before the call; it is put back before
    // the checks so that later tests run under the earlier one.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    float value = 0.0f;
    std::string rest;
    ForEachDescriptionLine("1.5\n", [&](DescriptionLine& line) { line.words >> value >> rest; });
    std::locale::global(previous);
    // Read with a decimal comma, 1.5 would stop at the point: value 1, with .5 left over for rest.
    EXPECT_EQ(value, 1.5f);
    EXPECT_EQ(rest, "");
}

TEST(DescriptionLines, ErrorsNameTheLineAndWhatWasWrong)
{
    try {
        ForEachDescriptionLine("# c\nok\nbad line\r\n", [](DescriptionLine& line) {
            std::string word;
            line.words >> word;
            if (word == "bad")
                throw line.Error();
        });
        FAIL() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "line 3: bad line");
    }
    try {
        ForEachDescriptionLine("x\n", [](DescriptionLine& line) { throw line.Error("expected a number"); });
        FAIL() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "line 1: expected a number");
    }
}

} // namespace
