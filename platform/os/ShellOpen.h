#pragma once
// Hands a web address or a folder to the desktop's opener (xdg-open), the way
// a user's click on a link would. Only two kinds of target are accepted: an
// http or https address, and an absolute path of a folder that exists. The
// target is passed as one argument to the opener, which is started directly
// (no shell), so nothing in the text can change what is run.
#include <functional>
#include <string>
#include <vector>

namespace platform::os {

enum class ShellTarget {
    WebAddress,
    Folder,
    Refused
};

// What a target is: "http://" or "https://" (either case) followed by a host
// and no blanks or control characters; or an absolute path of an existing
// folder without control characters. Anything else is refused.
ShellTarget ClassifyShellTarget(const std::string& target);

// Starts the opener for an accepted target and does not wait for it.
// Returns false with `why` filled when the target is refused or the opener
// cannot be started.
bool ShellOpen(const std::string& target, std::string& why);

// Tests replace the starting of the opener: the function gets the whole
// argument list (program first) and answers whether it started. An empty
// function restores the real opener.
void SetShellLauncher(std::function<bool(const std::vector<std::string>&)> launcher);

} // namespace platform::os
