/*
 * Keeps a player's profile and turns it into bytes and back. Write first brings the shared scene
 * variables of the two play modes into line, then writes the base class's part and after it this
 * game's records; Read takes the two parts in the same order. The records carry no field tags, so
 * each write here has a matching read at the same position, and the two sides must change
 * together. Data kept per play mode sits in arrays of two, slot 0 for the main mode and slot 1 for
 * the bonus mode.
 */
#include "game/GameProfile.h"

#include "engine/core/Errors.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"
#include "engine/xml/XMLParser.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <memory>

namespace TheGame {

using VelkorEngine::FileBinary;

namespace {

// The count goes first, then the values, which is the layout ReadList expects. An empty list is
// just a zero count.
void WriteIntList(FileBinary& file, const std::vector<int32_t>& values)
{
    VelkorEngine::WriteU32(file, static_cast<uint32_t>(values.size()));
    for (int32_t v : values)
        VelkorEngine::WriteI32(file, v);
}

// Reads element by element: a count larger than the file runs into the
// short-read error instead of a huge allocation.
template <class T>
std::vector<T> ReadList(FileBinary& file)
{
    uint32_t count = VelkorEngine::ReadU32(file);
    std::vector<T> values;
    // Signed lists go through the unsigned read too: -1 is stored as 0xFFFFFFFF, and the cast
    // turns it back into -1.
    for (uint32_t i = 0; i < count; ++i)
        values.push_back(static_cast<T>(VelkorEngine::ReadU32(file)));
    return values;
}

// A std::set iterates in sorted order, so equal sets give equal bytes whatever order the ids were
// added in.
void WriteIdSet(FileBinary& file, const std::set<std::string>& ids)
{
    VelkorEngine::WriteU32(file, static_cast<uint32_t>(ids.size()));
    for (const std::string& id : ids)
        VelkorEngine::WriteCountedString(file, id);
}

// Adds to what the set already holds, so the caller must empty it first, as ScoreRecord::Load does
// through Clear. An id repeated in the file is kept once.
void ReadIdSet(FileBinary& file, std::set<std::string>& ids)
{
    uint32_t count = VelkorEngine::ReadU32(file);
    for (uint32_t i = 0; i < count; ++i)
        ids.insert(VelkorEngine::ReadCountedString(file));
}

} // namespace

// ---------------------------------------------------------------- score record

void ScoreRecord::Clear()
{
    pendingPlates.clear();
    grantedPlateIds.clear();
    grantedBonusIds.clear();
}

void ScoreRecord::Save(FileBinary& file) const
{
    VelkorEngine::WriteU32(file, static_cast<uint32_t>(pendingPlates.size()));
    for (const Plate& plate : pendingPlates) {
        VelkorEngine::WriteCountedString(file, plate.icon);
        VelkorEngine::WriteI32(file, plate.points);
        VelkorEngine::WriteCountedString(file, plate.name);
        VelkorEngine::WriteBool(file, plate.addsToScore);
    }
    WriteIdSet(file, grantedPlateIds);
    WriteIdSet(file, grantedBonusIds);
}

// Replaces the whole record, reading in the order Save writes. If a read throws part way, the
// plates and ids read up to then stay in the record.
void ScoreRecord::Load(FileBinary& file)
{
    Clear();
    uint32_t count = VelkorEngine::ReadU32(file);
    for (uint32_t i = 0; i < count; ++i) {
        Plate plate;
        plate.icon = VelkorEngine::ReadCountedString(file);
        plate.points = VelkorEngine::ReadI32(file);
        plate.name = VelkorEngine::ReadCountedString(file);
        plate.addsToScore = VelkorEngine::ReadU8(file) != 0;
        pendingPlates.push_back(std::move(plate));
    }
    ReadIdSet(file, grantedPlateIds);
    ReadIdSet(file, grantedBonusIds);
}

// Marks one piece as collected; valid indexes run from 0 to PieceCount - 1 and others are ignored.
// The list may still be empty, so it is first brought to one zero per piece. Collecting a piece
// twice leaves its entry at 1.
void ExtrasPuzzle::CollectorState::Collect(std::size_t piece)
{
    if (piece >= PieceCount)
        return;
    if (pieces.size() != PieceCount)
        pieces.assign(PieceCount, 0);
    pieces[piece] = 1;
}

// ---------------------------------------------------------------- cross-play-mode variables

std::vector<std::string> LoadCrossGameplayVariableNames()
{
    std::vector<std::string> names;
    VelkorEngine::FileManager* files = VelkorEngine::FileManager::instance;
    // A missing file is an ordinary case and gives an empty list, so no listed variables are
    // copied. A file that exists but raises a FileError is fatal instead.
    if (files == nullptr || !files->FileExists(Profile::CrossGameplayVariablesFile))
        return names;
    try {
        std::unique_ptr<GameTools::XMLNodeA> root;
        GameTools::XMLParser().LoadFile(Profile::CrossGameplayVariablesFile, root);
        if (root == nullptr)
            return names;
        for (const GameTools::XMLNodeA* element : root->GetChildren()) {
            const char* tag = element->GetName();
            if (tag == nullptr || *tag == '\0')
                continue; // text between the elements
            const char* name = element->GetAttribute("name");
            names.emplace_back(name != nullptr ? name : "");
        }
    } catch (const VelkorEngine::FileError& error) {
        VelkorEngine::RaiseFatal(error.message);
    }
    return names;
}

// Copies the named variables between the stores of the two play modes, in a direction that depends
// on whether the current store carries the init mark. On the first call with the bonus store as
// current, its mark is empty: it is set to "1" and the values flow from the main store into the
// bonus store. On the next such call the mark is there, so the bonus store's values go to the main
// store. Without this first reversal, a fresh store would overwrite the other mode's values with
// its own.
void CopyCrossGameplayVariables(SceneTools::SceneVariableManager& current, SceneTools::SceneVariableManager& other,
                                const std::vector<std::string>& names)
{
    SceneTools::SceneVariableManager* from = &current;
    SceneTools::SceneVariableManager* to = &other;
    if (current.GetVariable(Profile::CrossGameplayInitVariable).empty()) {
        current.SetVariable(Profile::CrossGameplayInitVariable, "1");
        from = &other;
        to = &current;
    }
    for (const std::string& name : names)
        to->SetVariable(name, from->GetVariable(name));
}

// ---------------------------------------------------------------- profile

const std::array<Profile::AchievementSeed, 17> Profile::Achievements = {{
    {"achievement_01", -1}, {"achievement_02", -1}, {"achievement_03", -1}, {"achievement_04", -1},
    {"achievement_05", 4},  {"achievement_06", -1}, {"achievement_07", 7},  {"achievement_08", 8},
    {"achievement_09", 5},  {"achievement_10", -1}, {"achievement_11", -1}, {"achievement_12", -1},
    {"achievement_13", -1}, {"achievement_14", -1}, {"achievement_15", -1}, {"achievement_16", -1},
    {"achievement_17", -1},
}};

Profile::Profile(const std::wstring& baseFolder, int32_t mode, const std::wstring& name)
    : ProfileBase(baseFolder, mode, name)
{
}

void Profile::Reset(int32_t mode)
{
    ProfileBase::Reset(mode);
    currentPlayMode = MainPlayMode;
    currentLevels[0] = currentLevels[1] = LevelIndex {};
    playTime[0] = playTime[1] = 0.0f;
    playModeCompleted = false;
    extrasMahjongNumber = 0;
    // Emptied before the seeds are added, so a repeated Reset gives 17 entries again and not 34.
    achievements.clear();
    for (const AchievementSeed& seed : Achievements)
        achievements.push_back({seed.name, seed.target});
    difficulty = DifficultySettings {};
    score.Clear();
}

void Profile::Write(FileBinary& file)
{
    SceneTools::SceneVariableManager* current = GetPlayModeVariables(currentPlayMode);
    SceneTools::SceneVariableManager* other = GetPlayModeVariables(currentPlayMode == MainPlayMode ? BonusPlayMode : MainPlayMode);
    // The copy runs before anything is written, so writing a profile can change the live variable
    // stores. It needs both stores and is skipped when either is null.
    if (current != nullptr && other != nullptr)
        CopyCrossGameplayVariables(*current, *other, LoadCrossGameplayVariableNames());
    ProfileBase::Write(file);
    WriteGameRecords(file);
}

void Profile::Read(FileBinary& file)
{
    ProfileBase::Read(file);
    ReadGameRecords(file);
}

// The order of these writes is the file format, and ReadGameRecords must follow it line by line. A
// field added on one side only would shift every later value.
void Profile::WriteGameRecords(FileBinary& file) const
{
    VelkorEngine::WriteCountedString(file, difficulty.mode);
    VelkorEngine::WriteU32(file, difficulty.hintMode);
    VelkorEngine::WriteU32(file, difficulty.skipMode);
    VelkorEngine::WriteBool(file, difficulty.hiddenObjectPenalty);
    VelkorEngine::WriteBool(file, difficulty.sparklesInScenes);
    VelkorEngine::WriteBool(file, difficulty.sparklesOnHiddenObjects);
    VelkorEngine::WriteI32(file, totalScore);
    score.Save(file);
    VelkorEngine::WriteU32(file, static_cast<uint32_t>(collectedPieces.pieces.size()));
    for (uint32_t piece : collectedPieces.pieces)
        VelkorEngine::WriteU32(file, piece);
    VelkorEngine::WriteBool(file, extrasPuzzle.flag);
    WriteIntList(file, extrasPuzzle.first);
    WriteIntList(file, extrasPuzzle.second);
    WriteIntList(file, extrasPuzzle.third);
    VelkorEngine::WriteI32(file, extrasPuzzle.value);
    VelkorEngine::WriteCountedString(file, narrowText);
    VelkorEngine::WriteCountedWideString(file, creatureName);
    VelkorEngine::WriteBool(file, firstStart);
    VelkorEngine::WriteBool(file, playModeCompleted);
    VelkorEngine::WriteU32(file, extrasMahjongNumber);
}

void Profile::ReadGameRecords(FileBinary& file)
{
    difficulty.mode = VelkorEngine::ReadCountedString(file);
    difficulty.hintMode = VelkorEngine::ReadU32(file);
    difficulty.skipMode = VelkorEngine::ReadU32(file);
    // WriteBool's counterpart is a one-byte read, and any value other than 0 counts as true.
    difficulty.hiddenObjectPenalty = VelkorEngine::ReadU8(file) != 0;
    difficulty.sparklesInScenes = VelkorEngine::ReadU8(file) != 0;
    difficulty.sparklesOnHiddenObjects = VelkorEngine::ReadU8(file) != 0;
    totalScore = VelkorEngine::ReadI32(file);
    score.Load(file);
    // The list is read to its end before its length is judged, so the reads after it start at the
    // right place even when it is thrown away. An emptied list is no obstacle later, since Collect
    // rebuilds it at full length.
    collectedPieces.pieces = ReadList<uint32_t>(file);
    // Only a list of one entry per piece means anything.
    if (collectedPieces.pieces.size() != ExtrasPuzzle::CollectorState::PieceCount)
        collectedPieces.pieces.clear();
    extrasPuzzle.flag = VelkorEngine::ReadU8(file) != 0;
    extrasPuzzle.first = ReadList<int32_t>(file);
    extrasPuzzle.second = ReadList<int32_t>(file);
    extrasPuzzle.third = ReadList<int32_t>(file);
    extrasPuzzle.value = VelkorEngine::ReadI32(file);
    narrowText = VelkorEngine::ReadCountedString(file);
    creatureName = VelkorEngine::ReadCountedWideString(file);
    firstStart = VelkorEngine::ReadU8(file) != 0;
    playModeCompleted = VelkorEngine::ReadU8(file) != 0;
    extrasMahjongNumber = VelkorEngine::ReadU32(file);
}

void Profile::SetCurrentPlayMode(int32_t playMode)
{
    // Any value other than BonusPlayMode becomes the main mode, so currentPlayMode holds one of
    // the two known modes.
    currentPlayMode = playMode == BonusPlayMode ? BonusPlayMode : MainPlayMode;
}

LevelIndex Profile::GetCurrentLevel(int32_t playMode) const
{
    return currentLevels[playMode == BonusPlayMode ? 1 : 0];
}

void Profile::SetCurrentLevel(int32_t playMode, const LevelIndex& level)
{
    LevelIndex& slot = currentLevels[playMode == BonusPlayMode ? 1 : 0];
    // Setting the level that is already current returns here and so costs no save. Otherwise the
    // slot changes before Save runs, so the save sees the new level.
    if (slot == level)
        return;
    slot = level;
    Save();
}

// Gives 100 for the main mode once it is completed and 0 in all other cases; the bonus mode gives
// 0 even when playModeCompleted is set.
int32_t Profile::UpdateProgress(int32_t playMode)
{
    // Without the play mode's quest graph only completion is known.
    return playMode == MainPlayMode && playModeCompleted ? 100 : 0;
}

float Profile::GetPlayTime(int32_t playMode) const { return playTime[playMode == BonusPlayMode ? 1 : 0]; }

void Profile::AddPlayTime(int32_t playMode, float seconds) { playTime[playMode == BonusPlayMode ? 1 : 0] += seconds; }

GameFramework::ProfileBase* ProfileManager::CreateProfile(int32_t mode, const std::wstring& name)
{
    return new Profile(baseFolder, mode, name);
}

} // namespace TheGame
