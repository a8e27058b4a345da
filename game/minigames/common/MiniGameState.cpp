/*
 * Keeps a mini-game's own bytes in a file beside the fields the quest engine's base stores. Save
 * and Load must agree on the layout: a four-byte length, least significant byte first, then that
 * many bytes. Load checks the length before it sizes anything by it. An error on this file ends in
 * a log message, so after Load a caller sees only an empty vector.
 */
#include "game/minigames/common/MiniGameState.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"

#include <memory>

namespace TheGame::MiniGameCommon {

void MiniGameState::Save(const std::wstring& folder)
{
    QuestEngine::MiniGameStateBase::Save(folder);
    // Declared outside the try so the handler can discard a half-written file; it is still null
    // when opening failed.
    std::unique_ptr<VelkorEngine::FileBinary> file;
    try {
        if (!VelkorEngine::FileManager::instance)
            throw VelkorEngine::FileError(L"Failed to open '" + QuestEngine::JoinFolder(folder, kFileName) +
                                          L"' file");
        file = VelkorEngine::FileManager::instance->OpenDiskFile(true, QuestEngine::JoinFolder(folder, kFileName), 0,
                                                                 false);
        const uint32_t count = static_cast<uint32_t>(bytes.size());
        // Shifts fix the byte order whatever the machine: 300 bytes give 2C 01 00 00.
        const uint8_t header[4] = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16), uint8_t(count >> 24)};
        file->Write(header, 1, 4);
        if (count != 0)
            file->Write(bytes.data(), 1, count);
        // The old file is replaced only once the new one is complete.
        file->Commit();
    } catch (const VelkorEngine::FileError& error) {
        if (file)
            file->Discard();
        VelkorEngine::LogMessageW(error.message, VelkorEngine::MessageNormal);
    }
}

void MiniGameState::Load(const std::wstring& folder)
{
    QuestEngine::MiniGameStateBase::Load(folder);
    // Cleared before the file is touched, so bytes from an earlier load cannot pass for this
    // folder's.
    bytes.clear();
    try {
        const std::wstring path = QuestEngine::JoinFolder(folder, kFileName);
        if (!VelkorEngine::FileManager::instance)
            throw VelkorEngine::FileError(L"Failed to open '" + path + L"' file");
        auto file = VelkorEngine::FileManager::instance->OpenDiskFile(false, path, 0, false);
        uint8_t header[4];
        file->Read(1, header, 4);
        const uint32_t count =
            uint32_t(header[0]) | uint32_t(header[1]) << 8 | uint32_t(header[2]) << 16 | uint32_t(header[3]) << 24;
        // The count is checked against the file before anything is sized by it.
        if (count > file->GetRemaining())
            throw VelkorEngine::FileError(L"Failed to read " + VelkorEngine::UIntToWString(count) + L" bytes from '" +
                                          file->GetPath() + L"' file");
        // Filled aside and moved in only after the whole read succeeded.
        std::vector<uint8_t> read(count);
        if (count != 0)
            file->Read(1, read.data(), count);
        bytes = std::move(read);
    } catch (const VelkorEngine::FileError& error) {
        bytes.clear();
        VelkorEngine::LogMessageW(error.message, VelkorEngine::MessageNormal);
    }
}

void MiniGameState::AppendKept(std::vector<uint8_t>& out) const
{
    QuestEngine::MiniGameStateBase::AppendKept(out);
    // Appended without a count, unlike in the file.
    out.insert(out.end(), bytes.begin(), bytes.end());
}

} // namespace TheGame::MiniGameCommon
