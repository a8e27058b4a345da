/*
 * Extends the hidden-object profile with the game's own records and answers the shell's questions
 * about level, progress and play time. Most per-mode methods pick one of two gameplay states,
 * where a mode other than BonusPlayMode means the main one. Write first evens out the variables
 * shared by both modes, then lets the base write, then appends the game's records. Read takes them
 * back in the same order and checks the diaries last. The records carry no names or tags, so
 * WriteGameRecords and ReadGameRecords must change together.
 */
#include "game/shell/GameProfile.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/files/FileBinary.h"
#include "engine/files/FileManager.h"
#include "engine/xml/XMLParser.h"
#include "quest_engine/hints/HintSystem.h"
#include "quest_engine/quests/QuestGraph.h"
#include "quest_engine/quests/QuestItem.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <algorithm>
#include <memory>

namespace TheGame {

using VelkorEngine::FileBinary;

namespace {

// Count first, then the values; ReadList expects exactly this layout.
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
    // Elements are read unsigned and cast to T. A stored -1 comes in as 4294967295 and becomes -1
    // again for int32_t.
    uint32_t count = VelkorEngine::ReadU32(file);
    std::vector<T> values;
    for (uint32_t i = 0; i < count; ++i)
        values.push_back(static_cast<T>(VelkorEngine::ReadU32(file)));
    return values;
}

} // namespace

// Pieces run from 0 to 44, and others are ignored. A list of any other length than 45 is replaced
// by 45 zeros, which drops its marks, so the list should be either empty or full. Collecting a
// piece twice changes nothing.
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
    // A missing file manager is treated like a missing file: no names, and so nothing to copy.
    std::vector<std::string> names;
    VelkorEngine::FileManager* files = VelkorEngine::FileManager::instance;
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
            // An element without the attribute adds an empty name, since a std::string must not be
            // built from null.
            names.emplace_back(name != nullptr ? name : "");
        }
    } catch (const VelkorEngine::FileError& error) {
        VelkorEngine::RaiseFatal(error.message);
    }
    return names;
}

// Example with one listed variable: the other store holds "5" and the current one has no init
// mark. The first call marks the current store and gives it "5", replacing what it held. If the
// current value later becomes "7", the next call writes "7" into the other store. The mark is set
// in the current store, so each play mode gets its own first time.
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

// clang-format off
const std::array<Profile::AchievementSeed, 17> Profile::Achievements = {{
    {"achievement_01", -1}, {"achievement_02", -1}, {"achievement_03", -1}, {"achievement_04", -1},
    {"achievement_05", 4},  {"achievement_06", -1}, {"achievement_07", 7},  {"achievement_08", 8},
    {"achievement_09", 5},  {"achievement_10", -1}, {"achievement_11", -1}, {"achievement_12", -1},
    {"achievement_13", -1}, {"achievement_14", -1}, {"achievement_15", -1}, {"achievement_16", -1},
    {"achievement_17", -1},
}};
// clang-format on

Profile::Profile(const std::wstring& baseFolder, int32_t mode, const std::wstring& name)
    : ProfileHOG(baseFolder, mode, name)
{
}

void Profile::Reset(int32_t mode)
{
    // The base goes first, so that the achievements are seeded into the state it leaves behind.
    ProfileHOG::Reset(mode);
    extrasMahjongNumber = 0;
    for (const AchievementSeed& seed : Achievements)
        GetAchievements()->AddAchievement(seed.name, seed.target);
    difficulty = DifficultySettings{};
    score.Clear();
}

// The gameplay state must exist, as it is used unchecked. The store inside may be null, which
// Write and CheckDiary test for. The state keeps ownership of the store.
SceneTools::SceneVariableManager* Profile::GetPlayModeVariables(int32_t playMode)
{
    return Gameplay(playMode)->variables.get();
}

// Not a pure output step: it may change either store. The copy has to come before
// ProfileHOG::Write, which writes the play-mode records; afterwards the file would hold the
// unequal values. The list of names is loaded anew for each write.
void Profile::Write(FileBinary& file)
{
    const int32_t current = GetCurrentPlayMode();
    SceneTools::SceneVariableManager* currentStore = GetPlayModeVariables(current);
    SceneTools::SceneVariableManager* otherStore = GetPlayModeVariables(current == MainPlayMode ? BonusPlayMode : MainPlayMode);
    if (currentStore != nullptr && otherStore != nullptr)
        CopyCrossGameplayVariables(*currentStore, *otherStore, LoadCrossGameplayVariableNames());
    ProfileHOG::Write(file);
    WriteGameRecords(file);
}

void Profile::Read(FileBinary& file)
{
    ProfileHOG::Read(file);
    ReadGameRecords(file);
    // Checked only after all records are in: the check needs the variables of both modes, and a
    // bad diary then costs no other record.
    CheckDiary(MainPlayMode);
    CheckDiary(BonusPlayMode);
}

// An empty saved mark means there is no diary state to check. Only a FileError is forgiven; other
// exceptions pass through to the caller of Read.
void Profile::CheckDiary(int32_t playMode)
{
    SceneTools::SceneVariableManager* variables = GetPlayModeVariables(playMode);
    if (variables == nullptr || variables->GetVariable(DiarySavedVariable).empty())
        return;
    try {
        CheckSceneStateFile(VelkorEngine::ToWide(DiarySceneName), playMode == BonusPlayMode ? BonusMode : MainMode);
    } catch (const VelkorEngine::FileError& error) {
        // Losing the whole profile over the diary's page would throw away
        // every other record of the player: the diary starts over instead.
        VelkorEngine::LogWarningW(L"The saved diary of the profile cannot be read (" + error.message +
                                  L"); the diary starts closed");
        // With the mark cleared, the next check of this mode returns early instead of failing on
        // the same diary again.
        variables->SetVariable(DiarySavedVariable, "");
        variables->SetVariable(DiaryOpenVariable, "");
    }
}

// The order of these lines is the file format. A field added, removed or moved here needs the same
// change in ReadGameRecords, and it shifts everything behind it in profiles already saved.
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

// Fields are assigned as they are read, so an error halfway leaves the earlier ones replaced and
// the later ones as they were.
void Profile::ReadGameRecords(FileBinary& file)
{
    difficulty.mode = VelkorEngine::ReadCountedString(file);
    difficulty.hintMode = VelkorEngine::ReadU32(file);
    difficulty.skipMode = VelkorEngine::ReadU32(file);
    // Flags are read as a byte, and any value but 0 counts as true.
    difficulty.hiddenObjectPenalty = VelkorEngine::ReadU8(file) != 0;
    difficulty.sparklesInScenes = VelkorEngine::ReadU8(file) != 0;
    difficulty.sparklesOnHiddenObjects = VelkorEngine::ReadU8(file) != 0;
    totalScore = VelkorEngine::ReadI32(file);
    score.Load(file);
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
    SetCurrentMode(playMode == BonusPlayMode ? BonusMode : MainMode);
}

LevelIndex Profile::GetCurrentLevel(int32_t playMode) const
{
    const QuestEngine::GameplayState* gameplay = Gameplay(playMode);
    return {int32_t(gameplay->currentStage), int32_t(gameplay->currentLevel)};
}

// Setting the level already held returns early and spares a save; a real change is saved at once.
// The indices are kept unsigned: -1 is stored as 4294967295 and GetCurrentLevel turns it back into
// -1.
void Profile::SetCurrentLevel(int32_t playMode, const LevelIndex& level)
{
    QuestEngine::GameplayState* gameplay = Gameplay(playMode);
    if (gameplay->currentStage == uint32_t(level.first) && gameplay->currentLevel == uint32_t(level.second))
        return;
    gameplay->currentStage = uint32_t(level.first);
    gameplay->currentLevel = uint32_t(level.second);
    Save();
}

// Gives a percentage from 0 to 100. Without a quest graph there is nothing to calculate: the main
// mode then reports 100 if playModeCompleted is set and 0 otherwise, while the bonus mode reports
// 0.
int32_t Profile::UpdateProgress(int32_t playMode)
{
    QuestEngine::GameplayState* gameplay = Gameplay(playMode);
    QuestEngine::QuestGraph* quests = gameplay->hintSystem ? gameplay->hintSystem->GetQuestGraph() : nullptr;
    if (quests == nullptr)
        return playMode == MainPlayMode && playModeCompleted ? 100 : 0;
    quests->UpdateProgress();
    // A finished final quest counts as 100 even if quests left open keep the calculated figure
    // lower. The graph is updated first, so that the figure below is current.
    if (quests->finalQuest != nullptr && quests->finalQuest->done)
        return 100;
    return std::clamp(quests->GetProgress(), 0, 100);
}

float Profile::GetPlayTime(int32_t playMode) const { return Gameplay(playMode)->playTime; }

// The amount is not checked. Should the total turn negative or NaN, the menu's hours and minutes
// show 0.
void Profile::AddPlayTime(int32_t playMode, float seconds) { Gameplay(playMode)->playTime += seconds; }

// Returns a newly allocated profile and keeps no pointer to it here, so it is the caller's to
// manage.
GameFramework::ProfileBase* ProfileManager::CreateProfile(int32_t mode, const std::wstring& name)
{
    return new Profile(baseFolder, mode, name);
}

} // namespace TheGame
