/*
 * Looks up one value by reading the whole text file of the scope afresh and scanning it line by
 * line, so edits show at the next query. ReadValue follows the bracketed key lines, hands lines
 * under the wanted key to ParseValueLine and keeps the last match. Keys and names are compared
 * without case, for ASCII letters only. The two file paths set by SetFiles are the only state kept
 * between calls, and a mutex guards them.
 */
#include "platform/registry/Registry.h"

#include "platform/os/Os.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform::registry {

namespace {

std::mutex g_filesLock;
std::string g_machineFile;
std::string g_userFile;

// Bytes outside A to Z pass unchanged, so accented UTF-8 letters must match exactly, whatever the
// program's locale.
char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

// A text that ends before the prefix does is no match, so `pos` may lie at or behind the end.
bool StartsWithNoCase(const std::string& text, std::size_t pos, const char* prefix)
{
    for (std::size_t i = 0; prefix[i] != 0; ++i)
        if (pos + i >= text.size() || Lower(text[pos + i]) != Lower(prefix[i]))
            return false;
    return true;
}

// The carriage return counts as a blank so that lines of CR LF files trim to the same text as LF
// ones.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string Trim(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Keys are compared without surrounding blanks and backslashes.
std::string NormaliseKey(const std::string& key)
{
    std::string k = Trim(key);
    std::size_t begin = 0;
    std::size_t end = k.size();
    while (begin < end && k[begin] == '\\')
        ++begin;
    while (end > begin && k[end - 1] == '\\')
        --end;
    return k.substr(begin, end - begin);
}

// Reads a quoted text starting just after its opening quote. Returns true when
// the closing quote was found; `pos` is left behind it (or at the end).
bool ReadQuoted(const std::string& line, std::size_t& pos, std::string& out)
{
    out.clear();
    while (pos < line.size()) {
        const char c = line[pos++];
        if (c == '"')
            return true;
        if (c == '\\' && pos < line.size() && (line[pos] == '\\' || line[pos] == '"')) {
            out.push_back(line[pos++]);
            continue;
        }
        out.push_back(c);
    }
    return false;
}

bool ReadFileBounded(const std::string& path, std::string& bytes)
{
    // Only a regular file: a FIFO in its place must not hold up the start.
    int handle = platform::os::OpenRegularFile(path, O_RDONLY);
    if (handle < 0)
        return false;
    // From here the stream owns the handle, and fclose closes both; only a failed fdopen leaves it
    // to be closed by hand.
    std::FILE* file = ::fdopen(handle, "rb");
    if (file == nullptr) {
        ::close(handle);
        return false;
    }
    bytes.clear();
    char buffer[4096];
    bool ok = true;
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
        if (got == 0)
            break;
        // Tested before appending, so memory stays bounded even if the file grows while it is
        // read. A file of exactly 1,048,576 bytes is still accepted.
        if (bytes.size() + got > kMaxFileSize) {
            ok = false;
            break;
        }
        bytes.append(buffer, got);
    }
    std::fclose(file);
    return ok;
}

// Parses one value line. False when the line is not a value line.
bool ParseValueLine(const std::string& line, std::string& name, Value& value)
{
    std::size_t pos = 0;
    while (pos < line.size() && IsBlank(line[pos]))
        ++pos;
    if (pos < line.size() && line[pos] == '"') {
        ++pos;
        if (!ReadQuoted(line, pos, name))
            return false;
        while (pos < line.size() && IsBlank(line[pos]))
            ++pos;
        if (pos >= line.size() || line[pos] != '=')
            return false;
    } else {
        // An unquoted name ends at the first '=', so it cannot contain one; a quoted name can.
        const std::size_t equals = line.find('=', pos);
        if (equals == std::string::npos)
            return false;
        name = Trim(line.substr(pos, equals - pos));
        if (name == "@")
            name.clear(); // the key's unnamed value
        // Both branches leave `pos` on the '=', which the shared step below skips.
        pos = equals;
    }
    ++pos; // the '='
    while (pos < line.size() && IsBlank(line[pos]))
        ++pos;

    value = Value{};
    if (pos < line.size() && line[pos] == '"') {
        ++pos;
        value.kind = ValueKind::String;
        // Whatever follows the closing quote on the line is ignored.
        value.terminated = ReadQuoted(line, pos, value.data);
        if (!value.terminated) {
            // Bounded by the line: a carriage return of a CR LF file is not text.
            while (!value.data.empty() && value.data.back() == '\r')
                value.data.pop_back();
        }
    } else if (StartsWithNoCase(line, pos, "dword:")) {
        value.kind = ValueKind::Number;
        // The digits stay text and are not checked: dword:0000012c gives "0000012c", and the
        // caller converts it.
        value.data = Trim(line.substr(pos + 6));
    } else if (StartsWithNoCase(line, pos, "hex")) {
        value.kind = ValueKind::Binary;
        // Unlike the number case the prefix is kept, so hex:01,02 is stored whole.
        value.data = Trim(line.substr(pos));
    } else {
        value.kind = ValueKind::Other;
        value.data = Trim(line.substr(pos));
    }
    return true;
}

std::string DefaultMachineFile()
{
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("VELKOR_REGISTRY_MACHINE"); env != nullptr && *env != 0)
        return env;
    return "/etc/velkor/registry.txt";
}

std::string DefaultUserFile()
{
    if (const char* env = std::getenv("VELKOR_REGISTRY_USER"); env != nullptr && *env != 0)
        return env;
    // A relative XDG_CONFIG_HOME is passed over and HOME is used instead.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/')
        return std::string(config) + "/velkor/registry.txt";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0)
        return std::string(home) + "/.config/velkor/registry.txt";
    // With no usable variable there is no user file, and ReadValue answers false for that scope.
    return {};
}

} // namespace

std::string MachineFile()
{
    std::lock_guard<std::mutex> lock(g_filesLock);
    // The default is worked out on each call, so a changed environment variable takes effect at
    // the next query.
    return g_machineFile.empty() ? DefaultMachineFile() : g_machineFile;
}

std::string UserFile()
{
    std::lock_guard<std::mutex> lock(g_filesLock);
    return g_userFile.empty() ? DefaultUserFile() : g_userFile;
}

void SetFiles(const std::string& machineFile, const std::string& userFile)
{
    std::lock_guard<std::mutex> lock(g_filesLock);
    g_machineFile = machineFile;
    g_userFile = userFile;
}

// `out` is written only on a match, so a caller's preset value survives a false result.
bool ReadValue(Scope scope, const std::string& key, const std::string& name, Value& out)
{
    const std::string path = scope == Scope::Machine ? MachineFile() : UserFile();
    if (path.empty())
        return false;
    std::string bytes;
    if (!ReadFileBounded(path, bytes))
        return false;
    // A UTF-8 byte order mark would otherwise hide the '[' or name that starts the first line.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);

    const std::string wantedKey = NormaliseKey(key);
    bool inKey = false;
    bool found = false;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        const std::string line = bytes.substr(start, end - start);
        // When the last line has no line feed, this goes one past the size and ends the loop.
        start = end + 1;

        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#')
            continue;
        if (trimmed[0] == '[') {
            // The last ']' closes the key, so a key may contain one. For [A\B] it is at 4, and the
            // 3 characters from 1 are the key. A line without ']' ends the current key and starts
            // none.
            const std::size_t close = trimmed.rfind(']');
            inKey = close != std::string::npos && close > 0 &&
                    EqualNoCase(NormaliseKey(trimmed.substr(1, close - 1)), wantedKey);
            continue;
        }
        if (!inKey)
            continue;
        std::string valueName;
        Value value;
        // The untrimmed line is passed on because an unterminated string keeps its trailing
        // blanks.
        if (ParseValueLine(line, valueName, value) && EqualNoCase(valueName, name)) {
            // The scan goes on to the end of the file, so the same key may also appear in several
            // sections.
            out = value; // a later line of the same name wins
            found = true;
        }
    }
    return found;
}

} // namespace platform::registry
