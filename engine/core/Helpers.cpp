/*
 * Converts, compares and edits the program's text, and turns numbers into text and back. Narrow
 * strings are taken as Windows-1252 and wide strings as UTF-16 units, one per wchar_t; UTF-8
 * appears only in the conversions named for it. Case and character classes come from fixed rules
 * here, not from the locale, and the trimming, case-blind replacing and token reading are built on
 * them. Numbers are formatted and parsed as narrow text, and the wide forms pass through ToWide or
 * the token walk.
 */
#include "engine/core/Helpers.h"

#include "platform/os/Os.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace VelkorEngine {

namespace {

// Windows-1252 bytes 0x80..0x9F; 0 marks the five undefined bytes.
// clang-format off
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};
// clang-format on

// Code unit of a Windows-1252 byte, or 0 when the byte is undefined.
char16_t Cp1252ToUnit(unsigned char b)
{
    if (b >= 0x80 && b < 0xA0)
        return kCp1252High[b - 0x80];
    // Outside 0x80..0x9F the byte and the code unit have the same value. Byte 0 gives 0 too, so a
    // caller that treats 0 as undefined has to deal with a zero byte first, as ToWide does.
    return b;
}

// Windows-1252 byte of a code unit, or -1 when it has no form there.
int UnitToCp1252(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    // Reads the table backwards: 0x20AC stands at index 0 and gives byte 0x80. The units
    // 0x80..0x9F are not in the table themselves and end at -1.
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] != 0 && kCp1252High[i] == u)
            return 0x80 + i;
    return -1;
}

template <class S>
void ReplaceAllImpl(S& text, const S& search, const S& replacement, unsigned* count)
{
    unsigned n = 0;
    // An empty search text would be found at every position without end, so it replaces nothing
    // and counts 0.
    if (!search.empty()) {
        typename S::size_type pos = 0;
        while ((pos = text.find(search, pos)) != S::npos) {
            text.replace(pos, search.size(), replacement);
            // Steps over the inserted text, so it is not searched again; replacing "a" by "aa"
            // therefore ends.
            pos += replacement.size();
            ++n;
        }
    }
    if (count)
        *count = n;
}

// Searches a lower-cased copy and makes the same edit in both strings, so a position found in the
// copy is valid in the text. This needs a `lower` that maps one character to exactly one
// character.
template <class S, class Lower>
void ReplaceAllNoCaseImpl(S& text, const S& search, const S& replacement, Lower lower)
{
    if (search.empty())
        return;
    S lowText = text;
    for (auto& c : lowText) c = lower(c);
    S lowSearch = search;
    for (auto& c : lowSearch) c = lower(c);
    S lowReplacement = replacement;
    for (auto& c : lowReplacement) c = lower(c);
    typename S::size_type pos = 0;
    while ((pos = lowText.find(lowSearch, pos)) != S::npos) {
        text.replace(pos, search.size(), replacement);
        // The lower-cased replacement has the length of the real one, which keeps the two strings
        // aligned for the next search.
        lowText.replace(pos, search.size(), lowReplacement);
        pos += replacement.size();
    }
}

// The attribute lets the compiler check the arguments against the format text.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char buffer[128];
    va_list args;
    va_start(args, format);
    // The result is the full length the text needs, even when the buffer was too short for it.
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return {};
    // The terminator takes one byte, so up to 127 characters fit; from 128 on the text was cut and
    // is formatted again.
    if (static_cast<std::size_t>(n) < sizeof buffer)
        return std::string(buffer, n);
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    // The first pass used up the argument list, so it has to be started anew.
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    big.resize(static_cast<std::size_t>(n));
    return big;
}

// Limits a digit count to 0..64. This also bounds the text: a float has at most 39 digits before
// the point, so with sign, point and 64 decimals it takes 105 characters and fits Format's local
// buffer.
int ClampDigits(int digits)
{
    return digits < 0 ? 0 : (digits > 64 ? 64 : digits);
}

bool IsTokenChar(int c, bool alnum)
{
    // Signs and points belong to a token wherever they stand, so "1-2" is one token, and the
    // number reader stops at the second sign and gives 1.
    return alnum || c == '+' || c == '-' || c == '.';
}

// Walks the tokens of a free-form number list and hands each, as narrow
// text, to `store` until `count` tokens have been stored.
template <class C, class Alnum, class Store>
void ForEachToken(const std::basic_string<C>& text, int count, Alnum alnum, Store store)
{
    std::string token;
    int stored = 0;
    // Empty tokens are dropped, so a run of separators counts as one: "1.5, 2" gives "1.5" and
    // "2".
    auto flush = [&]() {
        if (!token.empty() && stored < count) {
            store(stored, token);
            ++stored;
        }
        token.clear();
    };
    for (C c : text) {
        if (stored >= count)
            return;
        if (IsTokenChar(static_cast<int>(c), alnum(c))) {
            // Only ASCII matters to the number reader; other letters still
            // belong to the token but end the number there.
            token.push_back(static_cast<unsigned>(c) < 0x80 ? static_cast<char>(c) : 'z');
        } else {
            flush();
        }
    }
    // The last token has no separator behind it to end it.
    flush();
}

} // namespace

char LowerChar(char c)
{
    // Plain char may be signed; without the cast, bytes from 0x80 up would compare as negative
    // numbers.
    unsigned char b = static_cast<unsigned char>(c);
    if (b >= 'A' && b <= 'Z')
        return static_cast<char>(b + 32);
    // The accented capitals lie 32 below their small letters, as in ASCII. 0xD7 is the
    // multiplication sign and has no case.
    if ((b >= 0xC0 && b <= 0xDE && b != 0xD7))
        return static_cast<char>(b + 32);
    // These three letters lie in the 0x80..0x9F block, where the distance between the cases is 16.
    if (b == 0x8A || b == 0x8C || b == 0x8E)
        return static_cast<char>(b + 16);
    // The capital Y with diaeresis is the one pair split between the two blocks.
    if (b == 0x9F)
        return static_cast<char>(0xFF);
    return c;
}

// The exact inverse of LowerChar. 0xDF has no capital in Windows-1252 and stays as it is, and 0xF7
// is the division sign.
char UpperChar(char c)
{
    unsigned char b = static_cast<unsigned char>(c);
    if (b >= 'a' && b <= 'z')
        return static_cast<char>(b - 32);
    if ((b >= 0xE0 && b <= 0xFE && b != 0xF7))
        return static_cast<char>(b - 32);
    if (b == 0x9A || b == 0x9C || b == 0x9E)
        return static_cast<char>(b - 16);
    if (b == 0xFF)
        return static_cast<char>(0x9F);
    return c;
}

bool IsSpaceChar(char c)
{
    // The range from tab to carriage return covers bytes 9 to 13. The no-break space 0xA0 is not a
    // space here, though IsSpaceCharW takes it as one.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsGraphChar(char c)
{
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x80)
        return b > 0x20 && b < 0x7F;
    // Above ASCII, the no-break space, the soft hyphen and the undefined bytes have no visible
    // form.
    return b != 0xA0 && b != 0xAD && Cp1252ToUnit(b) != 0;
}

bool IsAlnumChar(char c)
{
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x80)
        return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
    // A high byte is a letter when either case mapping changes it. The sharp s and the two ordinal
    // signs have no case partner and are named one by one.
    return LowerChar(c) != c || UpperChar(c) != c || b == 0xDF || b == 0xAA || b == 0xBA;
}

wchar_t LowerCharW(wchar_t c)
{
    if (c < 0x80)
        return (c >= L'A' && c <= L'Z') ? c + 32 : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 32;
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A: pairs of upper (even/odd depending on block) and lower.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return (c % 2 == 1) ? c + 1 : c;
        // These have no partner one step away, so the even and odd rule must not reach them.
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F)
            return c;
        // The small form of 0x178 lies in Latin-1. Without this test the rule below would give
        // 0x179, a different letter.
        if (c == 0x178)
            return 0xFF;
        return (c % 2 == 0) ? c + 1 : c;
    }
    // Greek capitals; 0x3A2 is an unassigned gap in the row.
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return c + 32;
    if (c >= 0x410 && c <= 0x42F)
        return c + 32;
    // This Cyrillic row lies 80 below its small letters, not 32: 0x401 gives 0x451.
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    return c;
}

wchar_t UpperCharW(wchar_t c)
{
    if (c < 0x80)
        return (c >= L'a' && c <= L'z') ? c - 32 : c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 32;
    if (c == 0xFF)
        return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return (c % 2 == 0) ? c - 1 : c;
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F)
            return c;
        // The reverse of the pairing in LowerCharW: 0x101 gives 0x100. The even 0x178 is a capital
        // already and stays.
        return (c % 2 == 1) ? c - 1 : c;
    }
    // The final sigma 0x3C2 is left alone, since 32 below it lies the unassigned 0x3A2.
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2)
        return c - 32;
    if (c >= 0x430 && c <= 0x44F)
        return c - 32;
    if (c >= 0x450 && c <= 0x45F)
        return c - 80;
    return c;
}

bool IsSpaceCharW(wchar_t c)
{
    return c == L' ' || (c >= L'\t' && c <= L'\r') || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool IsAlnumCharW(wchar_t c)
{
    if (c < 0x80)
        return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
    // Letters are again found by their case mapping, with the sharp s and the range of CJK
    // ideographs added because they have no case.
    return LowerCharW(c) != c || UpperCharW(c) != c || c == 0xDF || (c >= 0x4E00 && c <= 0x9FFF);
}

void ToLower(std::string& text)
{
    for (auto& c : text) c = LowerChar(c);
}
void ToUpper(std::string& text)
{
    for (auto& c : text) c = UpperChar(c);
}
// Works unit by unit and never changes the length. Surrogates lie outside the mapped ranges and
// pass through unchanged.
void ToLowerW(std::wstring& text)
{
    for (auto& c : text) c = LowerCharW(c);
}

std::string ToLowerCopy(const std::string& text)
{
    std::string copy = text;
    ToLower(copy);
    return copy;
}

std::wstring ToLowerCopyW(const std::wstring& text)
{
    std::wstring copy = text;
    ToLowerW(copy);
    return copy;
}

void TrimLeft(std::string& text)
{
    // Counts first and erases once, so the rest of the text moves a single time. A text of spaces
    // alone becomes empty.
    std::size_t i = 0;
    while (i < text.size() && IsSpaceChar(text[i])) ++i;
    text.erase(0, i);
}

void TrimRight(std::string& text)
{
    std::size_t n = text.size();
    while (n > 0 && IsSpaceChar(text[n - 1])) --n;
    text.resize(n);
}

void TrimLeftW(std::wstring& text)
{
    std::size_t i = 0;
    while (i < text.size() && IsSpaceCharW(text[i])) ++i;
    text.erase(0, i);
}

void TrimRightW(std::wstring& text)
{
    std::size_t n = text.size();
    while (n > 0 && IsSpaceCharW(text[n - 1])) --n;
    text.resize(n);
}

std::wstring TrimLeftCopyW(const std::wstring& text)
{
    std::wstring c = text;
    TrimLeftW(c);
    return c;
}
std::wstring TrimRightCopyW(const std::wstring& text)
{
    std::wstring c = text;
    TrimRightW(c);
    return c;
}
std::wstring TrimCopyW(const std::wstring& text)
{
    std::wstring c = text;
    TrimLeftW(c);
    TrimRightW(c);
    return c;
}

void TrimLeftChar(char character, std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == character) ++i;
    text.erase(0, i);
}

void TrimRightChar(char character, std::string& text)
{
    std::size_t n = text.size();
    while (n > 0 && text[n - 1] == character) --n;
    text.resize(n);
}

// Removes ordinary spaces, tabs and line ends as well, since IsGraphChar accepts none of them.
void RemoveNonGraphicChars(std::string& text)
{
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (IsGraphChar(c)) kept.push_back(c);
    text.swap(kept);
}

// `count`, when given, is set to the number of replacements made by this call, not added to.
void ReplaceAll(std::string& text, const std::string& search, const std::string& replacement, unsigned* count)
{
    ReplaceAllImpl(text, search, replacement, count);
}

void ReplaceAllW(std::wstring& text, const std::wstring& search, const std::wstring& replacement)
{
    ReplaceAllImpl(text, search, replacement, nullptr);
}

void ReplaceAllNoCase(std::string& text, const std::string& search, const std::string& replacement)
{
    ReplaceAllNoCaseImpl(text, search, replacement, LowerChar);
}

void ReplaceAllNoCaseW(std::wstring& text, const std::wstring& search, const std::wstring& replacement)
{
    ReplaceAllNoCaseImpl(text, search, replacement, LowerCharW);
}

// Text that only comes together through a removal is not searched again: removing "ab" from "aabb"
// leaves "ab".
void RemoveAll(std::string& text, const std::string& search) { ReplaceAll(text, search, std::string()); }
void RemoveAllW(std::wstring& text, const std::wstring& search) { ReplaceAllW(text, search, std::wstring()); }

std::string IntToString(int32_t value, int digits)
{
    // Plain formatting is needed for 0 digits, because a precision of 0 would print the value 0 as
    // empty text. Otherwise `digits` is a minimum without the sign: -7 with 3 digits gives "-007".
    if (digits <= 0)
        return Format("%i", value);
    return Format("%.*i", ClampDigits(digits), value);
}

std::wstring IntToWString(int32_t value, int digits) { return ToWide(IntToString(value, digits)); }

std::string UIntToString(uint32_t value, int digits)
{
    if (digits <= 0)
        return Format("%u", value);
    return Format("%.*u", ClampDigits(digits), value);
}

std::wstring UIntToWString(uint32_t value, int digits) { return ToWide(UIntToString(value, digits)); }
std::string UShortToString(uint16_t value) { return UIntToString(value, 0); }

std::string FloatToString(float value, int decimals)
{
    return Format("%.*f", ClampDigits(decimals), static_cast<double>(value));
}

std::wstring FloatToWString(float value, int decimals) { return ToWide(FloatToString(value, decimals)); }
std::string BoolToString(bool flag) { return flag ? "1" : "0"; }
std::wstring BoolToWString(bool flag) { return flag ? L"1" : L"0"; }
// Goes by the leading integer, so "2" is true, while "true" and "0.5" both read as 0 and are
// false.
bool ParseBool(const std::string& text) { return AtoI(text) != 0; }

int32_t AtoI(const std::string& text)
{
    // atoi semantics without undefined behaviour on overflow: saturate.
    const char* p = text.c_str();
    while (IsSpaceChar(*p)) ++p;
    bool negative = false;
    // At most one sign is taken. Text without digits behind it leaves the value at 0.
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        // Capping in every step keeps the 64-bit value from overflowing on long input. The cap is
        // one above INT32_MAX so that INT32_MIN stays reachable: "-3000000000" gives -2147483648
        // and "3000000000" gives 2147483647.
        if (value > 0x80000000LL) value = 0x80000000LL;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(value);
}

double AtoF(const std::string& text)
{
    // strtod follows LC_NUMERIC, which the program keeps at "C".
    return std::strtod(text.c_str(), nullptr);
}

// Stops at the first zero byte and drops undefined bytes, so the result can be shorter than the
// input.
std::wstring ToWide(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\0')
            break;
        char16_t unit = Cp1252ToUnit(static_cast<unsigned char>(c));
        if (unit != 0)
            out.push_back(static_cast<wchar_t>(unit));
    }
    return out;
}

std::string ToNarrow(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        if (w == 0)
            break;
        // Where wchar_t is wider than 16 bits, the cast below would turn a large value into
        // another character: 0x10041 would become "A".
        if (static_cast<uint32_t>(w) > 0xFFFF)
            continue;
        int b = UnitToCp1252(static_cast<char16_t>(w));
        // Units with no Windows-1252 form are left out without a substitute, so a round trip
        // through narrow text can lose characters.
        if (b >= 0)
            out.push_back(static_cast<char>(b));
    }
    return out;
}

// A null pointer gives an empty string, here and in the wide counterpart.
std::wstring CStrToWide(const char* text) { return text ? ToWide(std::string(text)) : std::wstring(); }
std::string WideCharsToNarrow(const wchar_t* text) { return text ? ToNarrow(std::wstring(text)) : std::string(); }

std::string WideToUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = static_cast<uint32_t>(text[i]) & 0xFFFF;
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
            uint32_t lo = static_cast<uint32_t>(text[i + 1]) & 0xFFFF;
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // Joins a surrogate pair: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
                // 0x1F600. The extra step of `i` passes over the second half.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
            } else {
                // Only the unpaired first half is replaced; the unit behind it is read on its own
                // in the next round.
                cp = 0xFFFD;
            }
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // Catches a second half with nothing before it and a first half at the very end of the
            // text.
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::wstring Utf8ToWide(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char b = s[i];
        // The result for any malformed sequence: one replacement character for one byte, after
        // which reading goes on at the next byte, so a valid character behind the damage is not
        // lost.
        uint32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
        }
        if (len > 1) {
            // The sequence would run past the end of the text. This has to be known before the
            // bytes behind the first are read.
            if (i + len > n) {
                len = 1;
            } else {
                // Keeps the value bits of the first byte: the mask is 0x1F, 0x0F or 0x07 for
                // lengths 2, 3 and 4.
                uint32_t v = b & (0x7F >> len);
                bool ok = true;
                for (std::size_t k = 1; k < len; ++k) {
                    if ((s[i + k] & 0xC0) != 0x80) {
                        ok = false;
                        break;
                    }
                    v = (v << 6) | (s[i + k] & 0x3F);
                }
                // The smallest value each length may carry, which rejects overlong forms: C0 80
                // decodes to 0, below 0x80, and ends as two replacement characters.
                static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
                if (!ok || v < kMin[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
                    len = 1;
                else
                    cp = v;
            }
        }
        if (cp >= 0x10000) {
            // Splits into a surrogate pair: 0x1F600 leaves 0xF600, which gives 0xD83D and 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(cp));
        }
        i += len;
    }
    return out;
}

// Appends the low byte first whatever the byte order of the machine. Neither a length nor a
// terminator is written, so the reader must know the unit count.
void AppendUtf16LE(std::string& out, const std::wstring& text)
{
    for (wchar_t w : text) {
        uint16_t u = static_cast<uint16_t>(w);
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
}

// `unitCount` counts 16-bit units, so `bytes` must hold twice as many bytes. Zero units are kept
// and do not end the text.
std::wstring Utf16LEToWide(const uint8_t* bytes, std::size_t unitCount)
{
    std::wstring out(unitCount, L'\0');
    for (std::size_t i = 0; i < unitCount; ++i)
        out[i] = static_cast<wchar_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return out;
}

// Separators at both ends are dropped first, but inner ones side by side give empty parts:
// ",a,,b," gives "a", "" and "b". An empty text gives no parts, a text of separators alone one
// empty part. `text` must not be an element of `parts`, which is cleared before it is read.
void Split(char separator, const std::string& text, std::vector<std::string>& parts)
{
    parts.clear();
    if (text.empty())
        return;
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && text[begin] == separator) ++begin;
    while (end > begin && text[end - 1] == separator) --end;
    std::string part;
    for (std::size_t i = begin; i < end; ++i) {
        if (text[i] == separator) {
            parts.push_back(part);
            part.clear();
        } else {
            part.push_back(text[i]);
        }
    }
    parts.push_back(part);
}

std::wstring AddTrailingBackslash(const std::wstring& path)
{
    // Only "\" counts as a separator here, and an empty path becomes "\" alone.
    if (!path.empty() && path.back() == L'\\')
        return path;
    return path + L"\\";
}

// Places without a token stay 0. A token that is no number still takes its place: "x 5" gives 0,
// 5, 0, 0.
void ParseFloat4(const std::string& text, float out[4])
{
    for (int i = 0; i < 4; ++i) out[i] = 0.0f;
    ForEachToken(text, 4, IsAlnumChar, [&](int i, const std::string& t) { out[i] = static_cast<float>(AtoF(t)); });
}

void ParseFloat2(const std::string& text, float out[2])
{
    out[0] = out[1] = 0.0f;
    ForEachToken(text, 2, IsAlnumChar, [&](int i, const std::string& t) { out[i] = static_cast<float>(AtoF(t)); });
}

void ParseInt2(const std::string& text, int32_t out[2])
{
    out[0] = out[1] = 0;
    // AtoI stops at the point, so "3.7 4" gives 3 and 4.
    ForEachToken(text, 2, IsAlnumChar, [&](int i, const std::string& t) { out[i] = AtoI(t); });
}

// Unlike the fixed-size forms this does not clear `out` first: places without a token keep the
// caller's values. `out` must have room for `count` floats.
void ParseFloatsW(const std::wstring& text, float* out, int count)
{
    ForEachToken(text, count, IsAlnumCharW, [&](int i, const std::string& t) { out[i] = static_cast<float>(AtoF(t)); });
}

void ShowErrorMessageBox(const std::wstring& text, const std::wstring& caption)
{
    // The platform call takes the caption before the text, the reverse of this function's order,
    // and both as UTF-8.
    platform::os::ShowErrorBox(WideToUtf8(caption), WideToUtf8(text));
}

} // namespace VelkorEngine
