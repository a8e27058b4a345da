#pragma once
// A log without a file that collects the messages of one test. It publishes
// itself as the log while it lives.
#include "engine/core/MessageManager.h"
#include "support/PublishedValue.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class LogCapture {
public:
    LogCapture() : log(L"Test", L"", false, false, L"") {}

    // The texts of the messages of one kind, oldest first.
    std::vector<std::wstring> Texts(int32_t kind) const
    {
        std::vector<std::wstring> out;
        for (const VelkorEngine::LogMessage* message : log.newMessages)
            if (message->kind == kind)
                out.push_back(message->text);
        return out;
    }
    std::vector<std::wstring> Errors() const { return Texts(VelkorEngine::MessageError); }
    void Clear() { log.ClearNewMessages(); }

    PublishedValue<VelkorEngine::MessageManager> log;
};

} // namespace testsupport
