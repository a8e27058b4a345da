#pragma once
// Writing one starting input of a fuzz target: the file `name` in the
// target's folder below the seeds folder, made with its folders; a failed
// write throws, so a seed generator never leaves a half-written seed behind
// unnoticed.
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace VelkorTools {

inline void WriteSeed(const std::filesystem::path& seedsFolder, const std::string& target, const std::string& name,
                      const std::string& bytes)
{
    const std::filesystem::path folder = seedsFolder / target;
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + (folder / name).string());
}

} // namespace VelkorTools
