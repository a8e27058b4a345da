#pragma once
// Text and number helpers for the two string kinds of the program: narrow
// strings (bytes, Windows-1252 where text matters) and wide strings
// (std::wstring holding UTF-16 code units, one unit per element).
#include <cstdint>
#include <string>
#include <vector>

namespace VelkorEngine {

// Case and white space.
void ToLower(std::string& text);
void ToUpper(std::string& text);
void ToLowerW(std::wstring& text);
std::string ToLowerCopy(const std::string& text);
std::wstring ToLowerCopyW(const std::wstring& text);
void TrimLeft(std::string& text);
void TrimRight(std::string& text);
void TrimLeftW(std::wstring& text);
void TrimRightW(std::wstring& text);
std::wstring TrimLeftCopyW(const std::wstring& text);
std::wstring TrimRightCopyW(const std::wstring& text);
std::wstring TrimCopyW(const std::wstring& text);
void TrimLeftChar(char character, std::string& text);
void TrimRightChar(char character, std::string& text);
void RemoveNonGraphicChars(std::string& text);

// Single-character classification and case mapping used by the helpers above.
// Narrow characters follow Windows-1252, wide characters are UTF-16 units.
char LowerChar(char c);
char UpperChar(char c);
bool IsSpaceChar(char c);
bool IsGraphChar(char c);
bool IsAlnumChar(char c);
wchar_t LowerCharW(wchar_t c);
wchar_t UpperCharW(wchar_t c);
bool IsSpaceCharW(wchar_t c);
bool IsAlnumCharW(wchar_t c);

// Search and replace. An empty search text changes nothing.
void ReplaceAll(std::string& text, const std::string& search, const std::string& replacement,
                unsigned* count = nullptr);
void ReplaceAllW(std::wstring& text, const std::wstring& search, const std::wstring& replacement);
void ReplaceAllNoCase(std::string& text, const std::string& search, const std::string& replacement);
void ReplaceAllNoCaseW(std::wstring& text, const std::wstring& search, const std::wstring& replacement);
void RemoveAll(std::string& text, const std::string& search);
void RemoveAllW(std::wstring& text, const std::wstring& search);

// Numbers and booleans to text (always with a decimal point).
std::string IntToString(int32_t value, int digits = 0);
std::wstring IntToWString(int32_t value, int digits = 0);
std::string UIntToString(uint32_t value, int digits = 0);
std::wstring UIntToWString(uint32_t value, int digits = 0);
std::string UShortToString(uint16_t value);
std::string FloatToString(float value, int decimals);
std::wstring FloatToWString(float value, int decimals);
std::string BoolToString(bool flag);
std::wstring BoolToWString(bool flag);
bool ParseBool(const std::string& text);

// C-library style number reading ("C" locale, leading white space skipped,
// reading stops at the first character that does not fit).
int32_t AtoI(const std::string& text);
double AtoF(const std::string& text);

// Narrow <-> wide conversion. Narrow text is Windows-1252; characters that
// have no form in the target are dropped. Conversion stops at a zero.
std::wstring ToWide(const std::string& text);
std::string ToNarrow(const std::wstring& text);
std::wstring CStrToWide(const char* text);
std::string WideCharsToNarrow(const wchar_t* text);

// UTF-8 <-> UTF-16 units, used where text meets the operating system
// (file names, window titles, the clipboard). Invalid input is replaced by
// U+FFFD rather than dropped silently.
std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& text);
// UTF-16 little-endian bytes <-> wide strings.
void AppendUtf16LE(std::string& out, const std::wstring& text);
std::wstring Utf16LEToWide(const uint8_t* bytes, std::size_t unitCount);

// Splitting and paths.
void Split(char separator, const std::string& text, std::vector<std::string>& parts);
std::wstring AddTrailingBackslash(const std::wstring& path);

// Number lists from free-form text.
void ParseFloat4(const std::string& text, float out[4]);
void ParseFloat2(const std::string& text, float out[2]);
void ParseInt2(const std::string& text, int32_t out[2]);
// Reads up to `count` floats; outputs without a token keep their value.
void ParseFloatsW(const std::wstring& text, float* out, int count);

// Modal error box (a window when a display exists, standard error otherwise).
void ShowErrorMessageBox(const std::wstring& text, const std::wstring& caption);

} // namespace VelkorEngine
