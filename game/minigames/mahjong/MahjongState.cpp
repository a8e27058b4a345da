/*
 * Writes and reads the board snapshot as a run of 32-bit values: the tile count, five values per
 * tile, the tray count, one type per tray entry and the play state. Both ways of saving go through
 * WriteSnapshot, and loading by path opens the file and hands it to the stream version. Two tiles
 * and one tray entry take 4 + 40 + 4 + 4 + 4 = 56 bytes.
 */
#include "game/minigames/mahjong/MahjongState.h"

#include "engine/core/Errors.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"

#include <memory>

namespace TheGame {

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    MiniGameCommon::StateWriter(out).WriteUInt32(value);
}

// Puts the value together by shifts, lowest byte first, so the result does not depend on the byte
// order of the machine.
uint32_t GetU32(VelkorEngine::FileBinary& file)
{
    uint8_t bytes[4];
    file.Read(1, bytes, 4);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// A count of elements of `size` bytes that the rest of the file must hold;
// a larger one is the short-read error before anything is sized by it.
uint32_t GetCount(VelkorEngine::FileBinary& file, uint32_t size)
{
    const uint32_t count = GetU32(file);
    // Multiplied in 64 bits, because 0x40000000 elements of 4 bytes would wrap to 0 in 32 bits and
    // pass the test.
    if (uint64_t(count) * size > file.GetRemaining())
        throw VelkorEngine::FileError(L"Failed to read " + std::to_wstring(uint64_t(count) * size) + L" bytes from '" +
                                      file.GetPath() + L"' file");
    return count;
}

// The order of the values here is the format; Load must read them in the same order. Negative
// numbers survive the casts to unsigned and back.
void WriteSnapshot(VelkorEngine::FileBinary& file, const Mahjong::BoardSnapshot& snapshot)
{
    std::vector<uint8_t> bytes;
    PutU32(bytes, uint32_t(snapshot.tiles.size()));
    for (const auto& tile : snapshot.tiles)
        for (int32_t value : {tile.layerIndex, tile.blockIndex, tile.type, tile.x, tile.y})
            PutU32(bytes, uint32_t(value));
    PutU32(bytes, uint32_t(snapshot.tray.size()));
    for (int32_t type : snapshot.tray)
        PutU32(bytes, uint32_t(type));
    PutU32(bytes, uint32_t(snapshot.state));
    file.Write(bytes.data(), 1, uint32_t(bytes.size()));
}

} // namespace

void MahjongState::Save(VelkorEngine::FileBinary& file)
{
    try {
        WriteSnapshot(file, snapshot);
    } catch (const VelkorEngine::FileError& error) {
        VelkorEngine::LogMessageW(error.message, VelkorEngine::MessageNormal);
    }
}

void MahjongState::Load(VelkorEngine::FileBinary& file)
{
    // Cleared before anything is read, so a failed load cannot keep the flag of an earlier good
    // one.
    complete = false;
    try {
        snapshot = Mahjong::BoardSnapshot();
        // Twenty bytes are the five 32-bit fields read for each record below.
        const uint32_t tiles = GetCount(file, 20);
        snapshot.tiles.reserve(tiles);
        for (uint32_t i = 0; i < tiles; ++i) {
            Mahjong::TileRecord record;
            record.layerIndex = int32_t(GetU32(file));
            record.blockIndex = int32_t(GetU32(file));
            record.type = int32_t(GetU32(file));
            record.x = int32_t(GetU32(file));
            record.y = int32_t(GetU32(file));
            snapshot.tiles.push_back(record);
        }
        const uint32_t tray = GetCount(file, 4);
        snapshot.tray.reserve(tray);
        for (uint32_t i = 0; i < tray; ++i)
            snapshot.tray.push_back(int32_t(GetU32(file)));
        snapshot.state = int32_t(GetU32(file));
        // Reached only when every read above has succeeded, the play state included.
        complete = true;
    } catch (const VelkorEngine::FileError& error) {
        VelkorEngine::LogMessageW(error.message, VelkorEngine::MessageNormal);
    }
}

void MahjongState::Save(const std::wstring& path)
{
    std::unique_ptr<VelkorEngine::FileBinary> file;
    try {
        if (!VelkorEngine::FileManager::instance)
            throw VelkorEngine::FileError(L"Failed to open '" + path + L"' file");
        file = VelkorEngine::FileManager::instance->OpenDiskFile(true, path, 0, false);
        WriteSnapshot(*file, snapshot);
        // Comes after the whole snapshot is written; an error before or in it leads to Discard
        // instead.
        file->Commit();
    } catch (const VelkorEngine::FileError& error) {
        // The pointer is still null when the manager is missing or the opening itself failed.
        if (file)
            file->Discard();
        VelkorEngine::LogMessageW(error.message, VelkorEngine::MessageNormal);
    }
}

void MahjongState::Load(const std::wstring& path)
{
    complete = false;
    try {
        if (!VelkorEngine::FileManager::instance)
            throw VelkorEngine::FileError(L"Failed to open '" + path + L"' file");
        auto file = VelkorEngine::FileManager::instance->OpenDiskFile(false, path, 0, false);
        // This call catches its own read errors, so the handler below deals with a missing manager
        // or a failed opening.
        Load(*file);
    } catch (const VelkorEngine::FileError& error) {
        VelkorEngine::LogMessageW(error.message, VelkorEngine::MessageNormal);
    }
}

} // namespace TheGame
