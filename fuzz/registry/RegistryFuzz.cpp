// Reads values from a settings file of arbitrary bytes: the fixed keys and
// names the game asks for, plus the first key and value name the input
// itself spells, so that the value parser sees the lines the fuzzer makes.
#include "platform/registry/Registry.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using namespace platform::registry;

// One temporary file for the whole run, rewritten for every input and
// installed as both the machine-wide and the per-user file.
struct SettingsFile {
    SettingsFile()
    {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/velkor-registry-fuzz-XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd < 0) {
            std::perror("mkstemp");
            std::abort();
        }
        close(fd);
        path = pattern;
        SetFiles(path, path);
    }
    ~SettingsFile()
    {
        SetFiles({}, {});
        unlink(path.c_str());
    }
    bool Write(const uint8_t* data, size_t size) const
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return false;
        const bool ok = std::fwrite(data, 1, size, file) == size;
        return std::fclose(file) == 0 && ok;
    }
    std::string path;
};

// The text between the first '[' and the next ']' or line end, and the text
// before the first '=' on a later line.
void KeyAndNameIn(const std::string& text, std::string& key, std::string& name)
{
    const size_t open = text.find('[');
    if (open == std::string::npos)
        return;
    const size_t close = text.find_first_of("]\n", open + 1);
    key = text.substr(open + 1, (close == std::string::npos ? text.size() : close) - open - 1);
    const size_t lineEnd = text.find('\n', open);
    if (lineEnd == std::string::npos)
        return;
    const size_t equals = text.find('=', lineEnd);
    if (equals == std::string::npos)
        return;
    const size_t lineStart = text.rfind('\n', equals) + 1;
    name = text.substr(lineStart, equals - lineStart);
    // A quoted name is compared without its quotes.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
}

void Check(const Value& value)
{
    // A value's kind is one of the four, and only strings may be terminated.
    if (value.kind != ValueKind::String && value.kind != ValueKind::Number && value.kind != ValueKind::Binary &&
        value.kind != ValueKind::Other)
        std::abort();
    if (value.terminated && value.kind != ValueKind::String)
        std::abort();
    if (value.data.size() > kMaxFileSize)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SettingsFile file;
    if (!file.Write(data, size))
        return 0;

    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string key, name;
    KeyAndNameIn(text, key, name);

    struct Query {
        std::string key, name;
    };
    const Query queries[] = {
        {"SOFTWARE\\Maker\\Product", "Version"},
        {"\\SOFTWARE\\Maker\\Product\\", "Build"},
        {"SOFTWARE\\Maker\\Product", ""},
        {key, name},
        {key, ""},
    };
    for (const Query& q : queries)
        for (Scope scope : {Scope::Machine, Scope::User}) {
            Value value;
            if (ReadValue(scope, q.key, q.name, value))
                Check(value);
        }
    return 0;
}
