#pragma once
// The pieces of the extras puzzle the player collected: indexes 0 to 44,
// kept in the profile as a list of exactly 45 flags.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace TheGame {

class ExtrasPuzzlePieces {
public:
    static constexpr int32_t PieceCount = 45;

    // A piece number from a script ("_extras_puzzle_piece_collected"): 1 to
    // 45 in decimal adds index number - 1. Any other text is refused and
    // logged, so a wrong script cannot put a piece outside the puzzle.
    bool AddByNumber(const std::string& number);
    void Add(int32_t index);
    void AddAll();
    bool Has(int32_t index) const { return pieces.count(index) != 0; }
    std::size_t Count() const { return pieces.size(); }

    // The profile's 45 flags; a list of any other length leaves the set empty.
    void Load(const std::vector<uint8_t>& flags);
    std::vector<uint8_t> Save() const;

private:
    std::set<int32_t> pieces;
};

// The item names of the developer file: one per line, empty lines skipped,
// a line end of "\r\n" accepted.
std::vector<std::string> ParseDeveloperItemNames(const std::string& text);

// Reads the loose developer file "g_add_inventory_item.txt" in `baseFolder`
// and deletes it, so it is applied once; only a regular file on disk is
// taken (a copy inside a pack cannot be deleted and would be applied every
// frame). No file or a read error gives no names.
std::vector<std::string> TakeDeveloperItemFile(const std::string& baseFolder);

} // namespace TheGame
