#pragma once
// The services a sound needs, made for one test: a silent log that keeps its
// messages, the timers, and a file manager over a temporary data folder.
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/TimerManager.h"
#include "engine/files/FileManager.h"
#include "support/PublishedValue.h"
#include "support/TempFolder.h"

#include <memory>
#include <string>

namespace soundtest {

struct Services {
    Services()
        : log(L"Test", L"", false, false, L""),
          files(VelkorEngine::Utf8ToWide(folder.Path()), false)
    {
    }

    // Every logged text so far, one per line.
    std::string Log() const
    {
        std::string all;
        for (auto* message : log.newMessages)
            all += VelkorEngine::ToNarrow(message->text) + "\n";
        return all;
    }

    testsupport::TempFolder folder;
    testsupport::PublishedValue<VelkorEngine::MessageManager> log;
    testsupport::PublishedValue<VelkorEngine::TimerManager> timers;
    testsupport::PublishedValue<VelkorEngine::FileManager> files;
};

} // namespace soundtest
