#include "quest_engine/hints/HintSystem.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "quest_engine/inventory/DropZone.h"

#include <algorithm>

namespace QuestEngine {

using VelkorEngine::ToWide;

namespace {

// Log lines of the search are only made when a log listens: the search runs
// on every hint request.
bool Logging() { return VelkorEngine::MessageManager::instance != nullptr; }

// Out of line: the text is made only while a log listens, and the search
// loop stays small.
[[gnu::noinline]] void LogCandidate(const QuestItem& quest, const std::string& location)
{
    VelkorEngine::LogMessageW(L"Found quest '" + ToWide(quest.name) + L"' with priority " +
                              ToWide(VelkorEngine::FloatToString(quest.priority, 6)) + L" on scene '" +
                              ToWide(location) + L"'.");
}

bool Contains(const std::vector<QuestItem*>& list, const QuestItem* quest)
{
    return std::find(list.begin(), list.end(), quest) != list.end();
}

} // namespace

std::string HintSystem::QuestFilePath(const std::string& playMode)
{
    return "data\\hint_system\\quest_" + playMode + ".xml";
}

std::string HintSystem::NavigationFilePath(const std::string& playMode)
{
    return "data\\hint_system\\navigation_" + playMode + ".xml";
}

HintSystem::HintSystem(SceneTools::SceneVariableManager* variables, const std::string& questFile,
                       const std::string& navigationFile)
{
    questGraph = std::make_unique<QuestGraph>(variables, questFile);
    navigationGraph = std::make_unique<NavigationGraph>(questGraph.get(), navigationFile);
    for (const LocationNode* location : navigationGraph->order)
        locationQuests.push_back(questGraph->GetSceneQuests(location->name));
}

HintSystem::HintSystem(SceneTools::SceneVariableManager* variables, std::unique_ptr<XMLNodeA> questRoot,
                       const std::string& questFile, std::unique_ptr<XMLNodeA> navigationRoot,
                       const std::string& navigationFile)
{
    questGraph = std::make_unique<QuestGraph>(variables, std::move(questRoot), questFile);
    navigationGraph = std::make_unique<NavigationGraph>(questGraph.get(), std::move(navigationRoot), navigationFile);
    for (const LocationNode* location : navigationGraph->order)
        locationQuests.push_back(questGraph->GetSceneQuests(location->name));
}

HintSystem::~HintSystem()
{
    // Transitions refer to quests: the navigation graph goes first.
    navigationGraph.reset();
    questGraph.reset();
}

void HintSystem::GetHint(const std::string& location, HintResult& result)
{
    result.layer.clear();
    result.wasteHint = true;
    questGraph->UpdateConditionQuests();
    if (questGraph->finalQuest && questGraph->finalQuest->done)
        return;
    // The player asks again and again from the same place: its location is
    // looked up only when the name changes.
    if (!asked || location != askedFrom) {
        askedFromNode = navigationGraph->FindLocation(location);
        askedFrom = location;
        asked = true;
    }
    LocationNode* current = askedFromNode;
    // A navigation location's scene list was resolved at construction.
    const std::vector<QuestItem*>* here =
        current != nullptr ? locationQuests[current->index] : questGraph->GetSceneQuests(location);
    if (FindQuestInList(here, location, result))
        return;
    if (current && FindNearestLocation(current, result))
        return;
    backTrackCalls = 0;
    backTrackStopped = false;
    BackTrack(questGraph->finalQuestName, location, {}, result);
}

bool HintSystem::FindQuestOnScene(const std::string& location, HintResult& result)
{
    return FindQuestInList(questGraph->GetSceneQuests(location), location, result);
}

bool HintSystem::FindQuestInList(const std::vector<QuestItem*>* list, const std::string& location,
                                 HintResult& result)
{
    const QuestItem* best = BestQuestInList(list, location);
    if (!best)
        return false;
    best->FillHint(result);
    result.wasteHint = true;
    return true;
}

const QuestItem* HintSystem::BestQuestInList(const std::vector<QuestItem*>* list, const std::string& location)
{
    if (!list || list->empty())
        return nullptr;
    const QuestItem* best = nullptr;
    for (const QuestItem* quest : *list) {
        if (quest->done || quest->inactiveForCurrentSceneSearch || !quest->AllDependenciesDone())
            continue;
        if (Logging())
            LogCandidate(*quest, location);
        if (!best || quest->priority > best->priority)
            best = quest;
    }
    return best;
}

bool HintSystem::FindNearestLocation(LocationNode* start, HintResult& result)
{
    for (LocationNode* location : navigationGraph->order) {
        location->distance = 0.0f;
        location->visited = false;
    }
    // Breadth first: a location's distance is fixed when it is first
    // reached. `visited` marks locations that were queued; the queue is a
    // list read from its front index. Every reached location's candidates
    // are looked at (and logged); the target is the first one reached with
    // an open quest at the smallest distance. The result is cleared below,
    // so the candidates' hints are not filled in.
    LocationNode* target = nullptr;
    queue.clear();
    start->visited = true;
    queue.push_back(start);
    for (std::size_t head = 0; head < queue.size(); ++head) {
        LocationNode* location = queue[head];
        if (location != start && BestQuestInList(locationQuests[location->index], location->name) != nullptr &&
            (!target || location->distance < target->distance))
            target = location;
        for (const auto& transition : location->transitions) {
            LocationNode* target = transition->target;
            if (target->visited || transition->IsLocked())
                continue;
            target->distance = location->distance + transition->weight;
            target->visited = true;
            queue.push_back(target);
        }
    }

    result.layer.clear();
    result.wasteHint = true;
    result.inventoryItem.clear();
    if (!target)
        return false;

    navigationGraph->FindPath(start, target, path);
    if (path.locations.size() < 2)
        VelkorEngine::RaiseFatal(L"Hint system: Path from '" + ToWide(start->name) + L"' to '" +
                                 ToWide(target->name) + L"' is empty!");
    const Transition* first = path.GetFirstTransition();
    if (!first)
        VelkorEngine::RaiseFatal(L"Hint system: Cannot find first nearest transition in path: " +
                                 ToWide(path.GetText()));
    result.layer = first->layer;
    result.wasteHint = false;
    return true;
}

void HintSystem::BackTrack(const std::string& target, const std::string& location, std::vector<QuestItem*> tried,
                           HintResult& result)
{
    QuestItem* targetQuest = questGraph->FindQuest(target);
    if (targetQuest && Contains(tried, targetQuest)) {
        result.layer.clear();
        return;
    }
    if (backTrackStopped || ++backTrackCalls > kMaxBackTrackCalls) {
        if (!backTrackStopped)
            VelkorEngine::LogWarningW(L"Hint system: the search for a hint stopped after " +
                                      VelkorEngine::UIntToWString(uint32_t(kMaxBackTrackCalls)) +
                                      L" back-tracking steps");
        backTrackStopped = true;
        result.layer.clear();
        return;
    }

    std::vector<QuestItem*> chain;
    QuestItem* last = questGraph->FindLastRequiredQuest(target, chain);
    if (!last)
        VelkorEngine::RaiseFatal(L"Hint system: Cannot find last required quest for target '" + ToWide(target) +
                                 L"'!");
    for (QuestItem* quest : chain)
        if (!Contains(tried, quest))
            tried.push_back(quest);
    tried.push_back(targetQuest);

    const std::string& destination = last->scene;
    LocationNode* from = navigationGraph->FindLocation(location);
    if (!from)
        VelkorEngine::RaiseFatal(L"Hints: Cannot find src location ' " + ToWide(location) + L"' in navigation.xml");
    LocationNode* to = navigationGraph->FindLocation(destination);
    if (!to)
        VelkorEngine::RaiseFatal(L"Hints: Cannot find dst location ' " + ToWide(destination) +
                                 L"' in navigation.xml");

    std::vector<std::unique_ptr<NavigationPath>> paths;
    navigationGraph->FindAllPaths(from, to, paths);
    if (paths.empty()) {
        VelkorEngine::LogMessageW(L"Can't find path to '" + ToWide(destination) + L"' from '" + ToWide(location) +
                                  L"'");
        result.layer.clear();
        return;
    }

    for (const auto& path : paths) {
        if (Logging())
            VelkorEngine::LogMessageW(L"In order to solve '" + ToWide(target) + L"' required '" +
                                      ToWide(last->name) + L"' at '" + ToWide(destination) +
                                      L"'. Path: " + ToWide(path->GetText()));
        const Transition* locked = path->GetFirstLockedTransition();
        if (!locked) {
            const Transition* first = path->GetFirstTransition();
            if (!first) {
                // The quest waits here but is not offered on this scene:
                // there is no way to point at.
                result.layer.clear();
                return;
            }
            result.layer = first->layer;
            result.wasteHint = first->wasteHint;
            return;
        }
        QuestItem* lock = locked->FirstOpenConditionQuest();
        if (!lock) {
            // Every quest of the condition is done and it is still false:
            // no quest can open this way, so the next path is tried.
            VelkorEngine::LogMessageW(L"... but transition to '" + ToWide(locked->target->name) +
                                      L"' is locked by a condition of done quests");
            continue;
        }
        VelkorEngine::LogMessageW(L"... but transition to '" + ToWide(locked->target->name) + L"' is locked by '" +
                                  ToWide(lock->name) + L"'");
        BackTrack(lock->name, location, tried, result);
        if (!result.layer.empty())
            return;
    }
    VelkorEngine::LogMessageW(L"Hint system: Quest '" + ToWide(target) + L"' is unreachable from current location!",
                              2);
}

void HintSystem::OnItemCollected(const std::string& item)
{
    if (CollectInventoryItemQuest* quest = questGraph->FindCollectQuest(item)) {
        quest->done = true;
        questGraph->UpdateProgress();
        return;
    }
    VelkorEngine::LogMessageW(L"Rureve: Can't find quest for collect item '" + ToWide(item) + L"'!", 3);
}

void HintSystem::OnItemApplied(const std::string& item, const DropZone& zone) { OnItemApplied(item, zone.path); }

void HintSystem::OnItemApplied(const std::string& item, const std::string& dropZone)
{
    if (ApplyInventoryItemQuest* quest = questGraph->FindApplyQuest(item, dropZone)) {
        quest->done = true;
        questGraph->UpdateProgress();
        return;
    }
    VelkorEngine::LogMessageW(L"Rureve: Cant find quest for applying item '" + ToWide(item) + L"' on drop_zone '" +
                                  ToWide(dropZone) + L"'!",
                              3);
}

void HintSystem::OnMiniGameCompleted(const std::string& name)
{
    if (CompleteMiniGameQuest* quest = questGraph->FindMiniGameQuest(name)) {
        quest->done = true;
        questGraph->UpdateProgress();
        return;
    }
    VelkorEngine::LogMessageW(L"Rureve: Cant find quest for complete mini game with name '" + ToWide(name) + L"'!",
                              3);
}

} // namespace QuestEngine
