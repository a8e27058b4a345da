#pragma once
// A temporary per-user folder for one test or fuzz run: the folder, a log
// that keeps its messages and a file manager over the folder, both published
// while they live. Members are made in the order declared and undone in the
// reverse: the file manager goes first, the folder and its contents last.
#include "engine/core/Helpers.h"
#include "engine/files/FileManager.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PublishedValue.h"
#include "tests/support/TempFolder.h"

#include <string>

namespace testsupport {

struct TempUserFolder {
    TempUserFolder() : files(VelkorEngine::Utf8ToWide(temp.Path()), false) {}

    // The folder as the engine names it.
    std::wstring Base() const { return VelkorEngine::Utf8ToWide(temp.Path()); }

    TempFolder temp;
    LogCapture log;
    PublishedValue<VelkorEngine::FileManager> files;
};

} // namespace testsupport
