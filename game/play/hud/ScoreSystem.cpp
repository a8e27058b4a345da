/*
 * Turns the score XML trees into a table of named awards, and keeps the two records that stop an
 * award from being given twice: one for bonuses, one for plates. A plate passes through a
 * first-in, first-out queue until it is taken out for display, and its id stays granted after
 * that. The queue can be copied to and from the profile's score state, which is why ids and names
 * are checked for length before they are accepted. The bonus ids are not part of that copy.
 */
#include "game/play/hud/ScoreSystem.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileBinary.h"
#include "engine/xml/XMLParser.h"

#include <cstdlib>

namespace TheGame {

using VelkorEngine::ToWide;

namespace {

// An unsigned decimal number as the C library reads it: leading blanks
// skipped, reading stops at the first non-digit, a leading '-' wraps.
uint32_t ParseUnsigned(const char* text)
{
    // "12abc" gives 12, and text without leading digits gives 0.
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
}

// Building a std::string from a null pointer is undefined, so a missing attribute becomes an empty
// string here. Callers that must tell missing from empty ask the node directly.
std::string AttributeOrEmpty(const GameTools::XMLNode<char>* node, const char* name)
{
    const char* value = node->GetAttribute(name);
    return value ? std::string(value) : std::string();
}

} // namespace

bool CheckScoreText(const std::string& text, const char* what)
{
    // size() counts bytes, not characters, so a UTF-8 name with non-ASCII letters reaches the
    // limit with fewer characters.
    if (text.size() <= kMaxScoreTextLength)
        return true;
    VelkorEngine::LogErrorW(L"Score: " + ToWide(what) + L" longer than 254 bytes is refused: " + ToWide(text));
    return false;
}

// ---------------------------------------------------------------- ScoreManager

ScoreManager::ScoreManager()
{
    LoadItems();
    LoadSettings();
}

void ScoreManager::LoadItems()
{
    std::unique_ptr<GameTools::XMLNode<char>> root;
    // Only a file error is turned into a fatal error here; any other exception passes through to
    // the caller. The tree lives until the end of this function, which is enough because the table
    // copies what it needs from it.
    try {
        GameTools::XMLParser parser;
        parser.LoadFile(ItemsPath, root);
    } catch (const VelkorEngine::FileError& error) {
        VelkorEngine::RaiseFatal(error.message);
    }
    LoadItemsFrom(root.get());
}

// Adds to the table without clearing it first. A null root leaves the table as it was.
void ScoreManager::LoadItemsFrom(const GameTools::XMLNode<char>* root)
{
    if (root == nullptr)
        return;
    for (std::size_t i = 0; i < root->GetChildCount(); ++i) {
        const GameTools::XMLNode<char>* node = root->GetChildAt(i);
        const char* elementName = node->GetName();
        if (elementName == nullptr || elementName[0] == '\0')
            continue; // text between the elements
        auto item = std::make_unique<ScoreItem>();
        // Any element name other than exactly "plate" makes a bonus entry.
        item->plate = std::string(elementName) == "plate";
        const std::string name = AttributeOrEmpty(node, "name");
        if (const char* points = node->GetAttribute("points")) {
            item->points = ParseUnsigned(points);
        } else {
            // Without a value the entry is worth nothing: a huge default would
            // turn into a negative total in the 32-bit score.
            item->points = 0;
            VelkorEngine::LogErrorW(L"ScoreManager: score.xml item '" + ToWide(name) +
                                    L"' has no 'points' attribute; it is worth 0 points");
        }
        if (item->plate)
            item->iconName = AttributeOrEmpty(node, "icon_name");
        // Without the attribute the entry keeps its default and adds to the score; "0" switches
        // that off.
        if (const char* flag = node->GetAttribute("add_score"))
            item->addsToScore = VelkorEngine::AtoI(flag) != 0;
        // A repeated name replaces the earlier entry and destroys it, so a reference obtained from
        // GetItem() for that name does not survive a reload.
        items[name] = std::move(item);
    }
}

void ScoreManager::LoadSettings()
{
    std::unique_ptr<GameTools::XMLNode<char>> root;
    try {
        GameTools::XMLParser parser;
        parser.LoadFile(SettingsPath, root);
    } catch (const VelkorEngine::FileError& error) {
        VelkorEngine::RaiseFatal(error.message);
    }
    LoadSettingsFrom(root.get());
}

void ScoreManager::LoadSettingsFrom(const GameTools::XMLNode<char>* root)
{
    if (root == nullptr)
        return;
    // When several "popup_displacement" elements are present, the last one wins; other elements
    // are skipped.
    for (std::size_t i = 0; i < root->GetChildCount(); ++i) {
        const GameTools::XMLNode<char>* node = root->GetChildAt(i);
        const char* elementName = node->GetName();
        if (elementName == nullptr || std::string(elementName) != "popup_displacement")
            continue;
        const char* value = node->GetAttribute("value");
        if (value == nullptr)
            VelkorEngine::RaiseFatal(
                L"ScoreManager:LoadSettings(): score_settings.xml : 'popup_displacement' node has no 'value' attribute");
        // Both components are reset first, so nothing from an earlier element or load remains if
        // the text fills only one of them.
        popupDisplacement[0] = 0.0f;
        popupDisplacement[1] = 0.0f;
        GameTools::ParseFloats(value, popupDisplacement, 2);
    }
}

ScoreItem& ScoreManager::GetItem(const std::string& name)
{
    auto found = items.find(name);
    if (found == items.end())
        VelkorEngine::RaiseFatal(L"ScoreManager:: score.xml does not contain item: " + ToWide(name));
    // The map owns each entry through a pointer, so this reference stays valid while other names
    // are added, and ChangeItem() edits the same object in place.
    return *found->second;
}

void ScoreManager::ChangeItem(const std::string& name, const std::string& pointsText, const std::string& typeText,
                              const std::string& iconText, const std::string& flagText)
{
    // operator[] inserts a null pointer for an unknown name, and the reference lets the block
    // below fill that same place. The defaults set there differ from ScoreItem's own, which
    // describe a bonus.
    std::unique_ptr<ScoreItem>& slot = items[name];
    if (!slot) {
        slot = std::make_unique<ScoreItem>();
        slot->plate = true;
        slot->points = 0;
        slot->addsToScore = true;
    }
    if (!pointsText.empty())
        slot->points = ParseUnsigned(pointsText.c_str());
    // Any non-empty type other than "plate" turns the entry into a bonus. Since empty means
    // unchanged, an icon name can be replaced here but not cleared.
    if (!typeText.empty())
        slot->plate = typeText == "plate";
    if (!iconText.empty())
        slot->iconName = iconText;
    if (!flagText.empty())
        slot->addsToScore = VelkorEngine::AtoI(flagText) != 0;
}

bool ScoreManager::GrantBonusId(const std::string& id)
{
    // The granted test comes first, so a repeated id is turned down without a log entry. An id
    // that is too long is never recorded, so each attempt with it logs again.
    if (grantedBonusIds.count(id) != 0 || !CheckScoreText(id, "bonus id"))
        return false;
    grantedBonusIds.insert(id);
    return true;
}

// ------------------------------------------------------------- ScorePlateQueue

bool ScorePlateQueue::Push(const std::string& plateName, const std::string& iconName, int32_t points,
                           bool addsToScore, const std::string& id)
{
    if (grantedPlateIds.count(id) != 0)
        return false;
    // All checks run before anything changes, so a refused plate leaves its id free for a later
    // attempt. The tests stop at the first text that is too long, and only that one is logged.
    if (!CheckScoreText(id, "plate id") || !CheckScoreText(plateName, "plate name") ||
        !CheckScoreText(iconName, "plate icon name"))
        return false;
    auto plate = std::make_unique<ScorePlate>();
    plate->plateName = plateName;
    plate->iconName = iconName;
    plate->points = points;
    plate->addsToScore = addsToScore;
    plates.push_back(std::move(plate));
    grantedPlateIds.insert(id);
    return true;
}

std::unique_ptr<ScorePlate> ScorePlateQueue::Pop()
{
    if (plates.empty())
        return nullptr;
    // Ownership moves to the caller before the emptied element is removed; popping first would
    // destroy the plate. The id stays in grantedPlateIds, so the same plate cannot be queued
    // again.
    std::unique_ptr<ScorePlate> front = std::move(plates.front());
    plates.pop_front();
    return front;
}

void ScorePlateQueue::SaveTo(ScoreState& state) const
{
    // Replaces whatever the state held. Only plates still waiting are written, front first, so a
    // plate already taken by Pop() does not come back after loading.
    state.pendingPlates.clear();
    // The braces fill PendingPlate by position: icon name before plate name, the reverse of
    // Push()'s parameters. Both are strings, so swapping them would still compile.
    for (const auto& plate : plates)
        state.pendingPlates.push_back({plate->iconName, plate->plateName, plate->points, plate->addsToScore});
    state.grantedPlateIds = grantedPlateIds;
}

// Replaces the current queue and granted ids instead of merging. The plates are rebuilt directly
// rather than through Push(), because a pending plate carries no id; the granted ids are restored
// as a separate set.
void ScorePlateQueue::LoadFrom(const ScoreState& state)
{
    plates.clear();
    for (const ScoreState::PendingPlate& pending : state.pendingPlates) {
        auto plate = std::make_unique<ScorePlate>();
        plate->iconName = pending.iconName;
        plate->plateName = pending.plateName;
        plate->points = pending.points;
        plate->addsToScore = pending.addsToScore;
        plates.push_back(std::move(plate));
    }
    grantedPlateIds = state.grantedPlateIds;
}

} // namespace TheGame
