#pragma once
// Shared fixtures of the file tests: a captured log and byte helpers.
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "support/PublishedValue.h"

#include <cstdint>
#include <string>

namespace filestest {

// Publishes a log that writes no file and keeps every message for checks.
class LogCapture {
public:
    LogCapture() : log(L"Test", L"", false, false, L"") {}
    bool Contains(const std::wstring& text) const
    {
        for (const auto* message : log.newMessages)
            if (message->text.find(text) != std::wstring::npos)
                return true;
        return false;
    }
    testsupport::PublishedValue<VelkorEngine::MessageManager> log;
};

inline std::wstring W(const std::string& utf8) { return VelkorEngine::Utf8ToWide(utf8); }

inline std::string U32(uint32_t value)
{
    std::string out;
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

inline void PutU32At(std::string& bytes, std::size_t offset, uint32_t value)
{
    bytes.replace(offset, 4, U32(value));
}

} // namespace filestest
