#pragma once
// Read-only settings values kept in small text files, standing in for a
// settings registry. Two files exist: a machine-wide one and one per user.
// They are read on every query and never written.
//
// File format (UTF-8, one entry per line, CR LF or LF):
//   ; or # starts a comment line
//   [SOFTWARE\Maker\Product]          a key; names are compared without case
//   "Version"="300"                   a string value (escapes \\ and \")
//   "Build"=dword:0000012c            a number value
//   "Blob"=hex:01,02,03               a binary value
// A name may also be written without quotes (Version="300"). A string value
// whose closing quote is missing is unterminated: its text runs to the end of
// the line and it carries no terminator.
#include <string>

namespace platform::registry {

enum class Scope {
    Machine,
    User
};

enum class ValueKind {
    String,
    Number,
    Binary,
    Other
};

struct Value {
    ValueKind kind = ValueKind::Other;
    std::string data;        // UTF-8 text of a string value, the raw text otherwise
    bool terminated = false; // a string value with its closing quote
};

// Looks the value up in the file of the scope. False when the file, the key
// or the value does not exist (or the file is too large to be a settings file).
bool ReadValue(Scope scope, const std::string& key, const std::string& name, Value& out);

// The files in use. Defaults: machine "/etc/velkor/registry.txt", user
// "$XDG_CONFIG_HOME/velkor/registry.txt" (XDG_CONFIG_HOME defaulting to
// "~/.config"). The environment variables VELKOR_REGISTRY_MACHINE and
// VELKOR_REGISTRY_USER replace the defaults; SetFiles replaces both (tests).
std::string MachineFile();
std::string UserFile();
// Installs other files; two empty texts restore the defaults.
void SetFiles(const std::string& machineFile, const std::string& userFile);

// Files larger than this are not read.
constexpr std::size_t kMaxFileSize = 1u << 20;

} // namespace platform::registry
