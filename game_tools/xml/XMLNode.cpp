/*
 * Turns free-form text into numbers: ForEachToken cuts it into tokens, and the callbacks of
 * ParseFloats and ParseInts convert each one and answer false once `count` values are stored,
 * which ends the scan.
 */
#include "game_tools/xml/XMLNode.h"

#include "engine/core/Helpers.h"

#include <string>

namespace GameTools {

namespace {

bool IsTokenChar(char c) { return VelkorEngine::IsAlnumChar(c) || c == '+' || c == '-' || c == '.'; }

// Calls `store` with each token until it answers false. Tokens have no length
// limit.
template <class Store>
void ForEachToken(const char* text, Store store)
{
    if (!text)
        return;
    std::string token;
    for (const char* p = text;; ++p) {
        if (*p != '\0' && IsTokenChar(*p)) {
            token.push_back(*p);
            continue;
        }
        if (!token.empty()) {
            if (!store(token))
                return;
            token.clear();
        }
        // The end of the text is tested after the flush above, so a token that touches the
        // terminator still counts: "1.5,2" gives 1.5 at the comma and 2 here. Two separators in a
        // row give no empty token.
        if (*p == '\0')
            return;
    }
}

} // namespace

void ParseFloats(const char* text, float* out, int count)
{
    if (count <= 0 || !out)
        return;
    int stored = 0;
    ForEachToken(text, [&](const std::string& token) {
        out[stored++] = static_cast<float>(VelkorEngine::AtoF(token));
        return stored < count;
    });
}

void ParseInts(const char* text, int32_t* out, int count)
{
    if (count <= 0 || !out)
        return;
    int stored = 0;
    ForEachToken(text, [&](const std::string& token) {
        out[stored++] = VelkorEngine::AtoI(token);
        return stored < count;
    });
}

int32_t XmlAtoi(const char* value) { return value ? VelkorEngine::AtoI(value) : 0; }


} // namespace GameTools
