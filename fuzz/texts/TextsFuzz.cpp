// Reads arbitrary bytes as the game's texts file into a text catalogue and
// asks it for texts and sub-keys.
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Published.h"
#include "engine/files/FileManager.h"
#include "engine/gui_text/GUITextTool.h"
#include "tests/support/TempFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The log and a file manager over a temporary folder, published for the
// whole run and undone (folder included) when the run ends.
struct Services {
    Services()
    {
        std::filesystem::create_directories(temp.Path() + "/data/texts");
        log.Make(L"Fuzz", L"", false, false, L"");
        files.Make(VelkorEngine::Utf8ToWide(temp.Path()), false);
    }
    testsupport::TempFolder temp;
    VelkorEngine::Published<VelkorEngine::MessageManager> log;
    VelkorEngine::Published<VelkorEngine::FileManager> files;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Services services;
    {
        std::ofstream out(services.temp.Path() + "/data/texts/texts.xml", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        GUITools::GUITextTool tool;
        std::vector<std::string> keys;
        tool.GetSubKeys("a", keys);
        tool.GetText("a");
        tool.GetText("");
        for (const auto& [key, text] : tool.texts) {
            // A key is element names joined by "/", all taken from the file.
            if (key.empty() || key.size() > size)
                std::abort();
            keys.clear();
            tool.GetSubKeys(key, keys);
        }
    }
    services.log->ClearNewMessages();
    return 0;
}
