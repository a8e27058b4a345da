/*
 * Expected byte strings are built by hand here and set against what the engine's own file layer
 * writes, or fed back to it as a file to read. Game lays its folders out on construction, taking
 * the hint files from the source tree. Its Written and Reading helpers use one fixed file name
 * apiece in the game folder, so a second call replaces the first call's file.
 */
#pragma once
// A temporary game folder with the sample game's hint-system files, a
// per-user folder for profiles, and little-endian byte helpers for goldens.
#include "engine/core/Helpers.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"
#include "scene_tools_player/SceneTestSupport.h"


#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace progresstest {

inline std::string U32(uint32_t v)
{
    std::string out(4, '\0');
    // Shifting puts the lowest byte first whatever the host's byte order: 0x01020304 gives 04 03
    // 02 01.
    for (int i = 0; i < 4; ++i)
        out[std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
    return out;
}
inline std::string F32(float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return U32(v);
}
inline std::string B(bool b) { return std::string(1, b ? '\1' : '\0'); }
// Counted string: u8 length + 1, the text, its zero.
inline std::string C(const std::string& text) { return std::string(1, char(text.size() + 1)) + text + '\0'; }

// A file that cannot be opened gives an empty string, not an error.
inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string SourceFile(const std::string& relative)
{
    return ReadBytes(std::string(VELKOR_TEST_SOURCE_DIR) + "/" + relative);
}

struct Game {
    Game()
    {
        for (const char* mode : {"se", "ce"})
            for (const char* kind : {"quest_", "navigation_"}) {
                const std::string name = std::string(kind) + mode + ".xml";
                s.WriteData("data\\hint_system\\" + name, SourceFile("content/data/hint_system/" + name));
            }
        std::filesystem::create_directories(User());
    }
    std::string User() const { return s.folder.Path() + "/user"; }
    std::wstring UserW() const { return VelkorEngine::Utf8ToWide(User()); }
    // Bytes of a file written through a FileBinary by `body`.
    template <class Body>
    std::string Written(Body body)
    {
        const std::string path = s.folder.Path() + "/written.bin";
        {
            // The inner block destroys the file object before ReadBytes opens the same path.
            auto file = VelkorEngine::FileManager::instance->OpenDiskFile(true, VelkorEngine::Utf8ToWide(path), 0, false);
            body(*file);
            file->Commit();
        }
        return ReadBytes(path);
    }
    // A file of `bytes` opened for reading.
    std::unique_ptr<VelkorEngine::FileBinary> Reading(const std::string& bytes)
    {
        const std::string path = s.folder.Path() + "/reading.bin";
        VelkorTools::WriteWholeFile(path, bytes);
        return VelkorEngine::FileManager::instance->OpenDiskFile(false, VelkorEngine::Utf8ToWide(path), 0, false);
    }
    // The path is relative to the user folder, not to the game folder above it.
    bool Exists(const std::string& relative) const { return std::filesystem::exists(User() + "/" + relative); }

    scenetest::SceneServices s;
};

} // namespace progresstest
