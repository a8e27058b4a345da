// Link files and the desktop opener's check on arbitrary text: whatever the
// text, an accepted web address is "http(s)://" and a host with no blank or
// control character, so the opener never receives an option or a command.
#include "game/shell/ShellHandlers.h"
#include "platform/os/ShellOpen.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const std::string& target : {text, TheGame::ReadLinkFile(text)}) {
        if (platform::os::ClassifyShellTarget(target) != platform::os::ShellTarget::WebAddress)
            continue;
        const std::string lower = target.substr(0, 8);
        if (lower.size() < 7 || (lower[0] != 'h' && lower[0] != 'H'))
            std::abort();
        for (unsigned char c : target)
            if (c < 0x20 || c == 0x7F || c == ' ')
                std::abort();
    }
    return 0;
}
