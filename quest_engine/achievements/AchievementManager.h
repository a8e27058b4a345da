#pragma once
// The achievements of one profile. Each achievement counts distinct tokens
// towards a target, so that "find seven different things" counts each thing
// once however often it is reported. The list order is the order of the
// summary text and of the achievements file.
//
// The achievements file ("_achievements.ffs" in the profile folder) is the
// common file header (magic "TQ4PF", version 101, checksums) followed by one
// record per achievement, in list order, without a count:
//   counted name, u8 unlocked, i32 progress, i32 target, u32 token count k,
//   k counted tokens
// (a counted string is a u8 n = length + 1 followed by the text and its zero).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {
class FileBinary;
}

namespace QuestEngine {

class Achievement {
public:
    Achievement(std::string name_, int32_t target_) : name(std::move(name_)), target(target_) {}
    virtual ~Achievement() = default;

    std::string name;
    // The distinct tokens counted so far, in the order they came.
    std::vector<std::string> tokens;
    bool unlocked = false;
    // Distinct tokens that unlock it; -1 for an achievement without counting.
    int32_t target = -1;
    int32_t progress = 0;
};

class AchievementManager {
public:
    static constexpr const char* FileName = "_achievements.ffs";
    static constexpr const char* Magic = "TQ4PF";
    static constexpr uint32_t Version = 101;

    // What LoadFromFile found.
    enum class LoadResult {
        Loaded,
        Missing,
        Damaged
    };

    AchievementManager() = default;
    virtual ~AchievementManager() = default;
    AchievementManager(const AchievementManager&) = delete;
    AchievementManager& operator=(const AchievementManager&) = delete;

    // A new achievement appended to the list; an existing name logs
    // "Achievement '<name>' is already received!" and returns the existing one
    // unchanged.
    Achievement* AddAchievement(const std::string& name, int32_t target);
    // Counts a token once: progress grows by one up to the target, and the
    // achievement unlocks when progress reaches the target. An unknown name
    // logs "Can't find achievement '<name>' to set progress!".
    void SetProgress(const std::string& name, const std::string& token);
    bool IsUnlocked(const std::string& name) const;
    Achievement* FindAchievement(const std::string& name) const;
    // Per achievement "unlocked", "locked" (no progress or no target) or
    // "<progress>/<target>", joined by "|".
    std::string GetSummary() const;

    // The records of every achievement, in list order.
    void Write(VelkorEngine::FileBinary& file) const;
    // Reads one record per achievement held and puts the stored values on the
    // achievements by position (the stored name replaces the name, the map
    // keeps its key; a stored token count of 0 leaves the tokens as they
    // are). Every record is read and checked before any achievement changes,
    // so a file cut short raises its FileError and changes nothing.
    void Read(VelkorEngine::FileBinary& file);

    // Writes the achievements file through a temporary file that replaces the
    // old one only when complete. File errors reach the caller; the old file
    // then stays as it was.
    void SaveToFile(const std::wstring& path) const;
    // Reads the achievements file. A missing file logs a warning and a file
    // that cannot be read (bad header, version, sums or records) logs an error
    // with the file error's message; in both cases every achievement keeps
    // the values it had and the file is left where it is.
    LoadResult LoadFromFile(const std::wstring& path);

    std::map<std::string, Achievement*> byName;
    std::vector<std::unique_ptr<Achievement>> achievements;
};

} // namespace QuestEngine
