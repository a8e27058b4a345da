// Reads arbitrary bytes as the game's texts file into a text catalogue and
// asks it for texts and sub-keys.
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileManager.h"
#include "engine/gui_text/GUITextTool.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Holds the folder, log and file manager that the text tool works with. The entry point keeps it
// in a static, so it is built on the first input and shared by the later ones.
struct Services {
    Services()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velkor-fuzz-texts-XXXXXX").string();
        // mkdtemp replaces the six X characters inside the pattern's own buffer, so the pattern is
        // the finished folder name afterwards. If it fails, the current folder is used instead.
        folder = mkdtemp(pattern.data()) ? pattern : std::string(".");
        std::filesystem::create_directories(folder + "/data/texts");
        log = new VelkorEngine::MessageManager(L"Fuzz", L"", false, false, L"");
        files = new VelkorEngine::FileManager(VelkorEngine::Utf8ToWide(folder), false);
        VelkorEngine::MessageManager::instance = log;
        VelkorEngine::FileManager::instance = files;
    }
    std::string folder;
    VelkorEngine::MessageManager* log = nullptr;
    VelkorEngine::FileManager* files = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Services services;
    {
        // Truncating drops the tail of a longer earlier input, and the end of the block closes the
        // stream, so the bytes are written out before the tool is built.
        std::ofstream out(services.folder + "/data/texts/texts.xml", std::ios::binary | std::ios::trunc);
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
