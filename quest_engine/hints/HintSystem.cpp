#include "quest_engine/hints/HintSystem.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "quest_engine/inventory/DropZone.h"

#include <algorithm>
#include <cstdint>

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
    IndexNavigation();
}

HintSystem::HintSystem(SceneTools::SceneVariableManager* variables, std::unique_ptr<XMLNodeA> questRoot,
                       const std::string& questFile, std::unique_ptr<XMLNodeA> navigationRoot,
                       const std::string& navigationFile)
{
    questGraph = std::make_unique<QuestGraph>(variables, std::move(questRoot), questFile);
    navigationGraph = std::make_unique<NavigationGraph>(questGraph.get(), std::move(navigationRoot), navigationFile);
    IndexNavigation();
}

void HintSystem::IndexNavigation()
{
    const std::vector<LocationNode*>& order = navigationGraph->order;
    locationQuests.clear();
    firstWay.clear();
    ways.clear();
    for (const LocationNode* location : order) {
        locationQuests.push_back(questGraph->GetSceneQuests(location->name));
        firstWay.push_back(uint32_t(ways.size()));
        for (const auto& transition : location->transitions)
            ways.push_back({uint32_t(transition->target->index), transition->weight, transition.get(),
                            transition->condition != nullptr});
    }
    firstWay.push_back(uint32_t(ways.size()));
    marks.assign(order.size(), Mark{0, 0.0f});
    search = 0;
    queue.assign(order.size(), 0);
    stack.assign(order.size(), Frame{0, 0});
}

void HintSystem::NewSearch()
{
    if (++search == 0) {
        // The counter went round: old marks could pass for new ones.
        for (Mark& mark : marks)
            mark.search = 0;
        search = 1;
    }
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

namespace {

// A quest that FindQuestOnScene would offer: not done, not kept out of the
// scene search, every dependency done.
bool HasOpenQuest(const std::vector<QuestItem*>* list)
{
    if (!list)
        return false;
    for (const QuestItem* quest : *list)
        if (!quest->done && !quest->inactiveForCurrentSceneSearch && quest->AllDependenciesDone())
            return true;
    return false;
}

} // namespace

bool HintSystem::FindNearestLocation(LocationNode* start, HintResult& result)
{
    // Breadth first through unlocked transitions: a location's distance is
    // fixed when it is first reached. The target is the first location
    // reached, other than the start, with an open quest at the smallest
    // distance; a later one replaces it only when strictly nearer. While a
    // log listens every reached location's candidates are looked at (and
    // logged); otherwise only locations that could still replace the target
    // are. The result is cleared below, so no candidate's hint is filled in.
    const bool logging = Logging();
    const uint32_t from = uint32_t(start->index);
    std::size_t target = SIZE_MAX;
    float targetDistance = 0.0f;
    NewSearch();
    // Plain pointers and a local copy of the search number: the stores into
    // the marks and the queue then do not make the compiler read the members
    // again. Every location enters the queue once, and it has room for all.
    const uint32_t stamp = search;
    Mark* const mark = marks.data();
    const Way* const way = ways.data();
    const uint32_t* const firstOf = firstWay.data();
    uint32_t* const waiting = queue.data();
    std::size_t tail = 0;
    mark[from] = {stamp, 0.0f};
    waiting[tail++] = from;
    for (std::size_t head = 0; head < tail; ++head) {
        const uint32_t location = waiting[head];
        const float distance = mark[location].distance;
        if (location != from && (target == SIZE_MAX || distance < targetDistance || logging)) {
            const bool open = logging ? BestQuestInList(locationQuests[location],
                                                        navigationGraph->order[location]->name) != nullptr
                                      : HasOpenQuest(locationQuests[location]);
            if (open && (target == SIZE_MAX || distance < targetDistance)) {
                target = location;
                targetDistance = distance;
            }
        }
        for (uint32_t w = firstOf[location], end = firstOf[location + 1]; w < end; ++w) {
            const uint32_t next = way[w].target;
            if (mark[next].search == stamp || (way[w].lockable && way[w].transition->IsLocked()))
                continue;
            mark[next] = {stamp, distance + way[w].weight};
            waiting[tail++] = next;
        }
    }

    result.layer.clear();
    result.wasteHint = true;
    result.inventoryItem.clear();
    if (target == SIZE_MAX)
        return false;

    const Transition* first = FirstStepOfWay(from, target);
    if (!first)
        VelkorEngine::RaiseFatal(L"Hint system: Path from '" + ToWide(start->name) + L"' to '" +
                                 ToWide(navigationGraph->order[target]->name) + L"' is empty!");
    result.layer = first->layer;
    result.wasteHint = false;
    return true;
}

const Transition* HintSystem::FirstStepOfWay(std::size_t from, std::size_t to)
{
    // The walk of NavigationGraph::FindPath: depth first, transitions in file
    // order, a location entered once, locked transitions skipped. Only the
    // way's first step is wanted, and it is the way taken out of `from`, the
    // bottom of the stack. A location has one transition to each target, so
    // this is also the first transition of `from` to the way's second
    // location.
    NewSearch();
    const uint32_t stamp = search;
    Mark* const mark = marks.data();
    const Way* const way = ways.data();
    const uint32_t* const firstOf = firstWay.data();
    // A location is entered once, so the stack has room for the walk.
    Frame* const frames = stack.data();
    std::size_t depth = 0;
    mark[from].search = stamp;
    frames[depth++] = {uint32_t(from), firstOf[from]};
    while (depth > 0) {
        Frame& frame = frames[depth - 1];
        if (frame.next == firstOf[frame.location + 1]) {
            --depth;
            continue;
        }
        const uint32_t w = frame.next++;
        const uint32_t next = way[w].target;
        if (mark[next].search == stamp || (way[w].lockable && way[w].transition->IsLocked()))
            continue;
        if (next == to)
            return way[frames[0].next - 1].transition;
        mark[next].search = stamp;
        frames[depth++] = {next, firstOf[next]};
    }
    return nullptr;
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
                              VelkorEngine::MessageWarning);
}

void HintSystem::OnItemCollected(const std::string& item)
{
    if (CollectInventoryItemQuest* quest = questGraph->FindCollectQuest(item)) {
        quest->done = true;
        questGraph->UpdateProgress();
        return;
    }
    VelkorEngine::LogMessageW(L"Rureve: Can't find quest for collect item '" + ToWide(item) + L"'!",
                              VelkorEngine::MessageError);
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
                              VelkorEngine::MessageError);
}

void HintSystem::OnMiniGameCompleted(const std::string& name)
{
    if (CompleteMiniGameQuest* quest = questGraph->FindMiniGameQuest(name)) {
        quest->done = true;
        questGraph->UpdateProgress();
        return;
    }
    VelkorEngine::LogMessageW(L"Rureve: Cant find quest for complete mini game with name '" + ToWide(name) + L"'!",
                              VelkorEngine::MessageError);
}

} // namespace QuestEngine
