#pragma once
// The score system: the table of award values ("data\score_system\score.xml"
// and its settings file), the queue of plates waiting to be shown, and the
// record of pending plates and granted award ids that the player's profile
// keeps. The pop-up slots of the HUD scene live in PopupItemsManager.h.
#include "engine/xml/XMLNode.h"
#include "game/shell/ScoreState.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace VelkorEngine {
class FileBinary;
}

namespace TheGame {


// True when `text` fits a counted string of the profile; otherwise logs an
// error naming `what` and the text and answers false.
bool CheckScoreText(const std::string& text, const char* what);

// One entry of the score table.
struct ScoreItem {
    bool plate = false; // a plate (true) or a bonus (false)
    uint32_t points = 0;
    std::string iconName; // plates only
    bool addsToScore = true;
};

// The table of award values and the ids of the bonuses already granted.
class ScoreManager {
public:
    static constexpr const char* ItemsPath = "data\\score_system\\score.xml";
    static constexpr const char* SettingsPath = "data\\score_system\\score_settings.xml";

    // Reads both files through the file manager; a file error is fatal.
    ScoreManager();
    // An empty table for callers that fill it from trees of their own.
    struct Empty {};
    explicit ScoreManager(Empty) {}
    virtual ~ScoreManager() = default;

    void LoadItems();
    void LoadSettings();
    // The same from parsed trees (the root elements of the two files).
    void LoadItemsFrom(const GameTools::XMLNode<char>* root);
    void LoadSettingsFrom(const GameTools::XMLNode<char>* root);

    // The entry of that name; a name not in the table is fatal.
    ScoreItem& GetItem(const std::string& name);
    // Changes an entry at run time; an unknown name gets a new plate entry of
    // 0 points first. Empty texts leave their field alone.
    void ChangeItem(const std::string& name, const std::string& pointsText, const std::string& typeText,
                    const std::string& iconText, const std::string& flagText);

    // Grants a bonus id once: false when it was granted before, or when it is
    // too long to be kept in the profile (logged).
    bool GrantBonusId(const std::string& id);
    bool IsBonusGranted(const std::string& id) const { return grantedBonusIds.count(id) != 0; }

    std::set<std::string> grantedBonusIds;
    std::map<std::string, std::unique_ptr<ScoreItem>> items;
    float popupDisplacement[2] = {0.0f, 0.0f};
};

// One plate waiting to be shown.
struct ScorePlate {
    std::string iconName;
    int32_t points = 0;
    std::string plateName;
    bool addsToScore = true;
};

// Plates are shown one at a time, first in first out; each plate id is
// granted once.
class ScorePlateQueue {
public:
    // Queues a plate and grants its id. Answers false and queues nothing when
    // the id was granted before, or when the id or a name is too long to be
    // kept in the profile (logged).
    bool Push(const std::string& plateName, const std::string& iconName, int32_t points, bool addsToScore,
              const std::string& id);
    // The front plate, taken out of the queue, or null when none waits.
    std::unique_ptr<ScorePlate> Pop();
    bool IsGranted(const std::string& id) const { return grantedPlateIds.count(id) != 0; }

    void SaveTo(ScoreState& state) const;
    void LoadFrom(const ScoreState& state);

    std::deque<std::unique_ptr<ScorePlate>> plates;
    std::set<std::string> grantedPlateIds;
};

} // namespace TheGame
