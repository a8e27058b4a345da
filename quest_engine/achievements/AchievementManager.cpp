/*
 * Counts progress towards achievements and stores it in a file. SetProgress finds an achievement
 * through the name map, counts a new token and unlocks at the target; GetSummary turns the same
 * fields into text. SaveToFile and LoadFromFile wrap Write and Read in the common file header.
 * Records are matched by position, so the achievements must be added in the same order before
 * loading as they were before saving.
 */
#include "quest_engine/achievements/AchievementManager.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/core/Paths.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileFormatHeader.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace QuestEngine {

using VelkorEngine::FileBinary;
using VelkorEngine::ToWide;

// The list owns the achievement and the map only points at it. Each one is allocated on its own,
// so pointers in the map and those given to callers stay valid when the list grows. Adding a name
// twice keeps the first target.
Achievement* AchievementManager::AddAchievement(const std::string& name, int32_t target)
{
    if (Achievement* existing = FindAchievement(name)) {
        VelkorEngine::LogErrorW(L"Achievement '" + ToWide(name) + L"' is already received");
        return existing;
    }
    achievements.push_back(std::make_unique<Achievement>(name, target));
    Achievement* added = achievements.back().get();
    byName[name] = added;
    return added;
}

// With target 3 and two tokens counted, a third new token gives min(2 + 1, 3) = 3 and unlocks.
// With target -1 the first token gives min(0 + 1, -1) = -1, which equals the target, so it unlocks
// at once. New tokens after that are still stored, but progress stays at the target.
void AchievementManager::SetProgress(const std::string& name, const std::string& token)
{
    Achievement* achievement = FindAchievement(name);
    if (achievement == nullptr) {
        VelkorEngine::LogErrorW(L"Can't find achievement '" + ToWide(name) + L"' to set progress");
        return;
    }
    std::vector<std::string>& tokens = achievement->tokens;
    if (std::find(tokens.begin(), tokens.end(), token) != tokens.end())
        return;
    // Widened so that a progress read from a file at the largest value cannot
    // overflow.
    achievement->progress = int32_t(std::min<int64_t>(int64_t(achievement->progress) + 1, achievement->target));
    tokens.push_back(token);
    if (achievement->progress == achievement->target)
        achievement->unlocked = true;
}

bool AchievementManager::IsUnlocked(const std::string& name) const
{
    const Achievement* achievement = FindAchievement(name);
    return achievement != nullptr && achievement->unlocked;
}

Achievement* AchievementManager::FindAchievement(const std::string& name) const
{
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

// Three achievements, one unlocked, one at 3 of 7 and one without progress, give
// "unlocked|3/7|locked". An empty list gives an empty string.
std::string AchievementManager::GetSummary() const
{
    std::string summary;
    for (std::size_t i = 0; i < achievements.size(); ++i) {
        const Achievement& achievement = *achievements[i];
        if (i != 0)
            summary += "|";
        if (achievement.unlocked)
            summary += "unlocked";
        else if (achievement.target < 0 || achievement.progress == 0)
            summary += "locked";
        else
            summary += std::to_string(achievement.progress) + "/" + std::to_string(achievement.target);
    }
    return summary;
}

void AchievementManager::Write(FileBinary& file) const
{
    for (const auto& achievement : achievements) {
        VelkorEngine::WriteCountedString(file, achievement->name);
        VelkorEngine::WriteBool(file, achievement->unlocked);
        VelkorEngine::WriteI32(file, achievement->progress);
        VelkorEngine::WriteI32(file, achievement->target);
        // The token count goes before the tokens because Read needs it to know where the next
        // record begins.
        VelkorEngine::WriteU32(file, uint32_t(achievement->tokens.size()));
        for (const std::string& token : achievement->tokens)
            VelkorEngine::WriteCountedString(file, token);
    }
}

namespace {

// One record as it stands in the file, held apart from the live achievement until the whole list
// has been read.
struct StoredRecord {
    std::string name;
    bool unlocked = false;
    int32_t progress = 0;
    int32_t target = 0;
    std::vector<std::string> tokens;
};

} // namespace

void AchievementManager::Read(FileBinary& file)
{
    // The file holds no record count, so the number of achievements now in the list decides how
    // many are read.
    std::vector<StoredRecord> records(achievements.size());
    for (StoredRecord& record : records) {
        record.name = VelkorEngine::ReadCountedString(file);
        record.unlocked = VelkorEngine::ReadBool(file);
        record.progress = VelkorEngine::ReadI32(file);
        record.target = VelkorEngine::ReadI32(file);
        const uint32_t count = VelkorEngine::ReadU32(file);
        // Every token takes at least its count byte: a count beyond the bytes
        // left is a damaged file, refused before anything is allocated.
        if (count > file.GetRemaining())
            throw VelkorEngine::FileError(L"Incorrect '" + file.GetPath() + L"' file format");
        for (uint32_t t = 0; t < count; ++t)
            record.tokens.push_back(VelkorEngine::ReadCountedString(file));
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        Achievement& achievement = *achievements[i];
        StoredRecord& record = records[i];
        achievement.name = std::move(record.name);
        achievement.unlocked = record.unlocked;
        achievement.progress = record.progress;
        achievement.target = record.target;
        if (!record.tokens.empty())
            achievement.tokens = std::move(record.tokens);
    }
}

void AchievementManager::SaveToFile(const std::wstring& path) const
{
    VelkorEngine::FileFormatHeader header(Magic, Version, true);
    std::unique_ptr<FileBinary> file = header.OpenDiskFile(path, true);
    // Any exception discards the unfinished file, not just a file error, and then goes on to the
    // caller. Commit comes last, once the records are written and the header is finished.
    try {
        Write(*file);
        header.Finish(file.get());
        file->Commit();
    } catch (...) {
        file->Discard();
        throw;
    }
}

AchievementManager::LoadResult AchievementManager::LoadFromFile(const std::wstring& path)
{
    std::error_code ec;
    // The error_code form does not throw: a path that cannot be examined gives false and counts as
    // missing.
    if (!std::filesystem::exists(VelkorEngine::ToOsPath(path), ec)) {
        VelkorEngine::LogWarningW(L"Achievements file '" + path + L"' is missing, the achievements start anew");
        return LoadResult::Missing;
    }
    try {
        VelkorEngine::FileFormatHeader header(Magic, Version, true);
        std::unique_ptr<FileBinary> file = header.OpenDiskFile(path, false);
        Read(*file);
        header.Finish(file.get());
    } catch (const VelkorEngine::FileError& error) {
        VelkorEngine::LogErrorW(error.message);
        VelkorEngine::LogErrorW(L"Achievements file '" + path + L"' cannot be read, the achievements start anew");
        return LoadResult::Damaged;
    }
    return LoadResult::Loaded;
}

} // namespace QuestEngine
