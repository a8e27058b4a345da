/*
 * Pins down the text and path helpers by feeding them small literals and comparing whole results.
 * Many of these functions edit a string or fill an array the caller passes in, so the tests start
 * from dirty or preset values to show what is overwritten and what is kept. Narrow text is treated
 * as Windows-1252 unless a function names UTF-8. The tests share no state and can run in any
 * order.
 */
#include "engine/core/Helpers.h"
#include "engine/core/Paths.h"

#include <gtest/gtest.h>

using namespace VelkorEngine;

// The second argument is a minimum count of digits, not of characters: the sign is extra, so -5
// with 2 gives "-05". Longer numbers are not cut, so 123 with 2 stays "123".
TEST(Helpers, NumberTexts)
{
    struct Case {
        std::string got, want;
    };
    // clang-format off
    const Case cases[] = {
        {IntToString(5, 2), "05"},
        {IntToString(-5, 2), "-05"},
        {IntToString(123, 2), "123"},
        {IntToString(-42), "-42"},
        {UIntToString(7, 3), "007"},
        {UIntToString(4294967295u), "4294967295"},
        {UShortToString(65535), "65535"},
        {FloatToString(0.7f, 6), "0.700000"},
        {FloatToString(-1.25f, 4), "-1.2500"},
        {BoolToString(true), "1"},
        {BoolToString(false), "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);
    EXPECT_EQ(IntToWString(12, 3), L"012");
    EXPECT_TRUE(ParseBool("2"));
    EXPECT_FALSE(ParseBool("abc"));
    EXPECT_FALSE(ParseBool(""));
}

// One separator at either end produces no part, while an empty stretch in the middle does:
// ",a,,b," gives "a", "" and "b".
TEST(Helpers, SplitTable)
{
    struct Case { std::string text; std::vector<std::string> parts; };
    // clang-format on
    const Case cases[] = {
        {"", {}},
        {",a,,b,", {"a", "", "b"}},
        {"abc", {"abc"}},
        {",,,", {""}},
        {"a,b", {"a", "b"}},
    };
    for (const auto& c : cases) {
        // The old entry shows that Split replaces the output list instead of appending to it, even
        // when the text is empty.
        std::vector<std::string> parts{"stale"};
        Split(',', c.text, parts);
        EXPECT_EQ(parts, c.parts) << c.text;
    }
}

TEST(Helpers, ReplaceAllScansOnAfterTheReplacement)
{
    std::string text = "aaa";
    unsigned count = 0;
    ReplaceAll(text, "a", "aa", &count);
    EXPECT_EQ(text, "aaaaaa");
    EXPECT_EQ(count, 3u);

    std::string untouched = "abc";
    // count still holds 3 from the call above, so the 0 checked below shows that an empty search
    // text also resets the counter.
    ReplaceAll(untouched, "", "x", &count); // must not loop
    EXPECT_EQ(untouched, "abc");
    EXPECT_EQ(count, 0u);

    std::string mixed = "One one ONE";
    ReplaceAllNoCase(mixed, "one", "two");
    EXPECT_EQ(mixed, "two two two");

    std::wstring wide = L"a\\b\\c";
    ReplaceAllW(wide, L"\\", L"/");
    EXPECT_EQ(wide, L"a/b/c");
    RemoveAllW(wide, L"/");
    EXPECT_EQ(wide, L"abc");
}

TEST(Helpers, CaseAndTrimmingDoNotMisreadHighBytes)
{
    std::string text = "AbC\xC9\xFF";
    ToLower(text);
    EXPECT_EQ(text, "abc\xE9\xFF");
    ToUpper(text);
    // In Windows-1252 the capital of 0xFF is 0x9F. Subtracting the usual 0x20 would give 0xDF, a
    // different letter.
    EXPECT_EQ(text, "ABC\xC9\x9F");

    std::string padded = " \t x y \r\n";
    TrimLeft(padded);
    TrimRight(padded);
    EXPECT_EQ(padded, "x y");
    // The wide trim also takes the ideographic space U+3000 and the no-break space U+00A0.
    EXPECT_EQ(TrimCopyW(L"  \x3000w\x00A0 "), L"w");

    std::string graph = "a b\tc\x01\xA0\xE9";
    RemoveNonGraphicChars(graph);
    EXPECT_EQ(graph, "abc\xE9");

    std::string dots = "..x..";
    TrimLeftChar('.', dots);
    EXPECT_EQ(dots, "x..");
    TrimRightChar('.', dots);
    EXPECT_EQ(dots, "x");
}

TEST(Helpers, NarrowWideConversionFollowsWindows1252)
{
    EXPECT_EQ(ToWide("A\x80\xE9"), std::wstring(L"A\x20AC\x00E9"));
    EXPECT_EQ(ToWide(std::string("a\x81z", 3)), L"az"); // undefined byte dropped
    EXPECT_EQ(ToNarrow(L"x\x20ACy\x0416z"), "x\x80yz"); // Cyrillic has no form: dropped
    // The explicit length puts a null inside the string; conversion ends there in both directions,
    // so "cd" is lost.
    EXPECT_EQ(ToNarrow(std::wstring(L"ab\0cd", 5)), "ab");
    EXPECT_EQ(ToWide(std::string("ab\0cd", 5)), L"ab");

    std::wstring wide = Utf8ToWide("\xF0\x9F\x98\x80\xC3\xA9");
    // Wide text holds UTF-16 units even where wchar_t is wider. U+1F600 less 0x10000 is 0xF600,
    // which splits into 0xD800 + 0x3D and 0xDC00 + 0x200.
    ASSERT_EQ(wide.size(), 3u); // a surrogate pair and one unit
    EXPECT_EQ(wide[0], 0xD83D);
    EXPECT_EQ(wide[1], 0xDE00);
    EXPECT_EQ(WideToUtf8(wide), "\xF0\x9F\x98\x80\xC3\xA9");
    EXPECT_EQ(Utf8ToWide("\xC3"), L"\xFFFD");

    std::string le;
    AppendUtf16LE(le, L"A\x0416");
    EXPECT_EQ(le, std::string("A\0\x16\x04", 4));
    // The length counts 16-bit units, not bytes: 2 for the four bytes above.
    EXPECT_EQ(Utf16LEToWide(reinterpret_cast<const uint8_t*>(le.data()), 2), L"A\x0416");
}

TEST(Helpers, NumberListsFromFreeFormText)
{
    float f4[4] = {9, 9, 9, 9};
    // Slots without a number are set to 0, so the preset nines must not survive.
    ParseFloat4("1 2", f4);
    EXPECT_FLOAT_EQ(f4[0], 1);
    EXPECT_FLOAT_EQ(f4[1], 2);
    EXPECT_FLOAT_EQ(f4[2], 0);
    EXPECT_FLOAT_EQ(f4[3], 0);

    for (const char* text : {"1.5, 2", "1.5 2", "(1.5; 2)"}) {
        float f2[2];
        ParseFloat2(text, f2);
        EXPECT_FLOAT_EQ(f2[0], 1.5f) << text;
        EXPECT_FLOAT_EQ(f2[1], 2.0f) << text;
    }
    float e[2];
    // Exponents are read, and a number ends at the first character that does not fit: "1x" gives
    // 1.
    ParseFloat2("1e3 1x", e);
    EXPECT_FLOAT_EQ(e[0], 1000.0f);
    EXPECT_FLOAT_EQ(e[1], 1.0f);

    int32_t i2[2];
    ParseInt2("[-3,+4]", i2);
    EXPECT_EQ(i2[0], -3);
    EXPECT_EQ(i2[1], 4);

    float w[3] = {7, 7, 7};
    ParseFloatsW(L"0.5 x", w, 3);
    EXPECT_FLOAT_EQ(w[0], 0.5f);
    EXPECT_FLOAT_EQ(w[1], 0.0f); // "x" is a token that reads as 0
    EXPECT_FLOAT_EQ(w[2], 7.0f); // not read: kept

    std::string longToken(1000, '9');
    // The value of the first number is left unchecked because 1000 digits exceed what a float can
    // hold.
    ParseFloat2(longToken + " 1", e); // a long token must not overrun anything
    EXPECT_FLOAT_EQ(e[1], 1.0f);
}

TEST(Paths, AbsoluteRuleAndOsForm)
{
    EXPECT_TRUE(IsAbsolutePath(L"/home/x"));
    EXPECT_TRUE(IsAbsolutePath(L"\\\\server\\share"));
    EXPECT_TRUE(IsAbsolutePath(L"C:\\x"));
    EXPECT_FALSE(IsAbsolutePath(L"data\\x"));
    EXPECT_FALSE(IsAbsolutePath(L"\\x"));
    EXPECT_FALSE(IsAbsolutePath(L"x"));
    EXPECT_EQ(ToOsPath(L"data\\textures\\\x00E9.png"), "data/textures/\xC3\xA9.png");
    EXPECT_EQ(AddTrailingBackslash(L""), L"\\");
    EXPECT_EQ(AddTrailingBackslash(L"a\\"), L"a\\");
    EXPECT_EQ(AddTrailingBackslash(L"a"), L"a\\");
}

TEST(Paths, PlainRelativePathsStayInsideTheirFolder)
{
    // The separators field decides what counts as a part. An empty, "." or ".." part makes the
    // path not plain, as do a drive prefix, an embedded null and a length of 65536.
    const struct {
        std::string path;
        const char* separators;
        bool plain;
    } cases[] = {
        {"se/_variables.ffs", "/", true},
        {"a", "/", true},
        {"data\\sites\\more", "/\\", true},
        {"data\\sites\\more", "/", true}, // one part where "\\" separates nothing
        {"", "/", false},
        {"/etc/passwd", "/", false},
        {"a//b", "/", false},
        {"a/./b", "/", false},
        {"a/../../b", "/", false},
        {"data\\..\\x", "/\\", false},
        {"\\x", "/\\", false},
        {"C:x", "/\\", false},
        {std::string("a\0b", 3), "/", false},
        {std::string(0x10000, 'a'), "/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPlainRelativePath(c.path, c.separators), c.plain) << c.path.substr(0, 40);
}
