#pragma once
// What the player's profile keeps of the score system besides the total:
// the plates waiting to be shown and the plate and bonus ids already
// granted. The HUD's score system fills it; the profile file carries it.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace VelkorEngine {
class FileBinary;
}

namespace TheGame {

// The longest text a counted string of the profile can hold: one count byte
// stores the length plus the terminating zero.
constexpr std::size_t kMaxScoreTextLength = 254;

// What the profile keeps of the score system besides the total.
class ScoreState {
public:
    struct PendingPlate {
        std::string iconName;
        std::string plateName;
        int32_t points = 0;
        bool addsToScore = true;
        bool operator==(const PendingPlate&) const = default;
    };

    // Writes the record; raises FileError when the file cannot take it.
    void Save(VelkorEngine::FileBinary& file) const;
    // Empties the record, then reads it. Counts are checked against the bytes
    // left; a record that cannot be whole raises FileError
    // "Incorrect '<path>' file format" and leaves the record empty.
    void Load(VelkorEngine::FileBinary& file);
    void Clear();

    std::vector<PendingPlate> pendingPlates;
    std::set<std::string> grantedPlateIds;
    std::set<std::string> grantedBonusIds;

    bool operator==(const ScoreState&) const = default;
};

} // namespace TheGame
