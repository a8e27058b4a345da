/*
 * Builds the graph of locations from the navigation XML and answers the hints' questions about
 * ways through it. Load makes the locations first and their transitions second, and each
 * Transition ties its condition to quests of the QuestGraph. The searches then read the quests'
 * done flags live, so answers change as the player progresses while the graph itself stays fixed.
 * FindPath and GetReachableLocations stop at locked transitions and ignore disabling quests;
 * FindAllPaths does the opposite. The first two also share the `visited` marks kept in the
 * locations, so one must finish before the other starts.
 */
#include "quest_engine/navigation/NavigationGraph.h"

#include "engine/core/Errors.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/xml/XMLParser.h"
#include "quest_engine/quests/ContentFiles.h"
#include "game_tools/expressions/LogicalExpression.h"
#include "quest_engine/quests/QuestGraph.h"

#include <algorithm>
#include <deque>
#include <set>

namespace QuestEngine {

using VelkorEngine::ToWide;

namespace {

// Children with an empty name are passed over, so what comes back is the first child that has a
// tag name, or null.
const XMLNodeA* FirstElement(const XMLNodeA* node)
{
    for (const XMLNodeA* child : node->GetChildren())
        if (child->GetName()[0] != '\0')
            return child;
    return nullptr;
}

} // namespace

Transition::Transition(const XMLNodeA* element, LocationNode* targetIn, QuestGraph* quests) : target(targetIn)
{
    if (const char* value = element->GetAttribute("layer"))
        layer = value;
    if (const char* value = element->GetAttribute("condition")) {
        const std::vector<ConditionToken> tokens = TokenizeCondition(value);
        for (const ConditionToken& token : tokens) {
            // Only tokens of type 1 are looked up as quests; the others go into the expression
            // alone.
            if (token.type != 1)
                continue;
            QuestItem* quest = quests ? quests->FindQuest(token.text) : nullptr;
            if (!quest)
                VelkorEngine::RaiseFatal(L"QuestEngine::Transition constructor.\n No such quest '" +
                                         ToWide(token.text) + L"' in quest graph");
            // A quest named twice is added twice. The list has to match the expression's variables
            // position by position, so duplicates must stay.
            conditionQuests.push_back(quest);
        }
        condition = std::make_unique<GameTools::LogicalExpression>(BuildConditionExpression(tokens));
        // A condition that cannot be reduced to one value (an unbalanced
        // parenthesis, a trailing operator) stops the load here rather than
        // the game at its first hint.
        IsLocked();
    }
    // Unlike the condition, this raises no error: with no quest graph or no quest found the
    // pointer is null, and the transition is then never left out of a search.
    if (const XMLNodeA* disable = element->GetChild("disable"))
        if (const XMLNodeA* questNode = FirstElement(disable))
            disableQuest = quests ? quests->FindQuest(questNode->GetName()) : nullptr;
    if (const char* value = element->GetAttribute("waste_hint"))
        wasteHint = VelkorEngine::AtoI(value) != 0;
    if (const char* value = element->GetAttribute("weight"))
        weight = static_cast<float>(VelkorEngine::AtoF(value));
}

Transition::~Transition() = default;

// Called through IsLocked, which has checked that there is a condition. The answer is worked out
// again only when a done flag differs from the remembered ones: with flags 1, 0 remembered and the
// second quest now done, the comparison stops at index 1 and the expression is evaluated afresh.
bool Transition::EvaluateLock() const
{
    const std::size_t count = conditionQuests.size();
    // `seenDone` has an entry for each condition quest only once `lockKnown` is set, so the flag
    // must be tested before the flags are compared.
    if (lockKnown) {
        std::size_t i = 0;
        while (i < count && uint8_t(conditionQuests[i]->done) == seenDone[i])
            ++i;
        if (i == count)
            return lockedWhenSeen;
    }
    static const std::string kDone = "1";
    static const std::string kOpen = "0";
    // Each word of the condition is one variable of the expression, in text
    // order, so the i-th condition quest gives the i-th variable its value.
    if (condition->variables.size() == count) {
        for (std::size_t i = 0; i < count; ++i)
            condition->SetVariable(i, conditionQuests[i]->done ? kDone : kOpen);
    } else {
        // When the counts differ, positions say nothing about which variable belongs to which
        // quest, so the values are given by name instead.
        for (const QuestItem* quest : conditionQuests)
            condition->SetAllVariablesNamed(quest->name, quest->done ? kDone : kOpen);
    }
    // The condition states when the way is open, hence the negation.
    lockedWhenSeen = !condition->Evaluate();
    seenDone.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        seenDone[i] = uint8_t(conditionQuests[i]->done);
    lockKnown = true;
    return lockedWhenSeen;
}

// Goes by the done flags alone and does not evaluate the expression, so a quest it returns does
// not by itself mean that the transition is locked.
QuestItem* Transition::FirstOpenConditionQuest() const
{
    for (QuestItem* quest : conditionQuests)
        if (!quest->done)
            return quest;
    return nullptr;
}

LocationNode::LocationNode(std::string nameIn, std::string mapLocationIn)
    : name(std::move(nameIn)), mapLocation(std::move(mapLocationIn))
{
}

LocationNode::~LocationNode() = default;

Transition* LocationNode::FindTransitionTo(const LocationNode* location) const
{
    for (const auto& transition : transitions)
        if (transition->target == location)
            return transition.get();
    return nullptr;
}

std::string NavigationPath::GetText() const
{
    std::string text;
    for (std::size_t i = 0; i < locations.size(); ++i) {
        if (i > 0)
            text += " -> ";
        text += locations[i]->name;
    }
    return text;
}

Transition* NavigationPath::GetFirstTransition() const
{
    if (locations.size() < 2)
        return nullptr;
    return locations[0]->FindTransitionTo(locations[1]);
}

Transition* NavigationPath::GetFirstLockedTransition() const
{
    // Written as `i + 1 < size` because `size() - 1` would wrap round to a huge number for an
    // empty path.
    for (std::size_t i = 0; i + 1 < locations.size(); ++i) {
        Transition* transition = locations[i]->FindTransitionTo(locations[i + 1]);
        // Neighbours with no transition between them are skipped and do not count as locked.
        if (transition && transition->IsLocked())
            return transition;
    }
    return nullptr;
}

bool NavigationPath::Contains(const LocationNode* location) const
{
    return std::find(locations.begin(), locations.end(), location) != locations.end();
}

NavigationGraph::NavigationGraph(QuestGraph* questsIn, const std::string& path)
    : NavigationGraph(questsIn, ParseRequiredContentFile(path), path)
{
}

NavigationGraph::NavigationGraph(QuestGraph* questsIn, std::unique_ptr<XMLNodeA> rootIn, const std::string& path)
    : root(std::move(rootIn)), quests(questsIn), filePath(path)
{
    // Load reads the root without a check, so a missing one has to stop here.
    if (!root)
        VelkorEngine::RaiseFatal(L"XML format error in file '" + ToWide(path) +
                                 L"' at position 0: No document element found");
    Load();
}

NavigationGraph::~NavigationGraph() = default;

// Two passes are needed because a transition may name a location that stands later in the file;
// every target must exist before the first transition is made.
void NavigationGraph::Load()
{
    if (const char* value = root->GetAttribute("start_location"))
        startLocation = value;

    ForEachElement(root.get(), [&](const XMLNodeA* element) {
        const std::string name = element->GetName();
        if (locations.count(name))
            VelkorEngine::RaiseFatal(L"Hints navigation: Location '" + ToWide(name) + L"' already exist!");
        const char* map = element->GetAttribute("map_location");
        auto location = std::make_unique<LocationNode>(name, map ? std::string(map) : std::string());
        // Taken before the push, so `order[index]` is the location itself: the third location gets
        // 2.
        location->index = order.size();
        // The plain pointer stays good after the move below, since only ownership passes to the
        // map and the location keeps its address.
        order.push_back(location.get());
        locations[name] = std::move(location);
    });

    ForEachElement(root.get(), [&](const XMLNodeA* element) {
        LocationNode* location = locations.at(element->GetName()).get();
        ForEachElement(element, [&](const XMLNodeA* transitionElement) {
            const std::string targetName = transitionElement->GetName();
            // Refusing a second transition to the same target leaves FindTransitionTo at most one
            // match.
            for (const auto& existing : location->transitions)
                if (existing->target->name == targetName)
                    VelkorEngine::RaiseFatal(L"Transition to '" + ToWide(targetName) + L"' is already exist!");
            LocationNode* target = FindLocation(targetName);
            if (!target)
                VelkorEngine::RaiseFatal(L"Hints: Cannot find '" + ToWide(targetName) + L"' location!");
            location->transitions.push_back(std::make_unique<Transition>(transitionElement, target, quests));
        });
    });
}

LocationNode* NavigationGraph::FindLocation(const std::string& name) const
{
    auto found = locations.find(name);
    return found == locations.end() ? nullptr : found->second.get();
}

void NavigationGraph::ResetScratch()
{
    for (LocationNode* location : order) {
        location->visited = false;
        location->distance = 0.0f;
    }
}

// The start is marked visited before the walk, so a location is never found as its own target:
// asking for a way from a location to itself gives false. A null `from` leaves the path empty.
bool NavigationGraph::FindPath(LocationNode* from, LocationNode* to, NavigationPath& path)
{
    path.locations.clear();
    ResetScratch();
    if (!from)
        return false;

    // Depth first with an explicit stack.
    std::vector<PathFrame>& stack = pathStack;
    stack.clear();
    from->visited = true;
    stack.push_back({from, 0});
    bool found = false;
    while (!stack.empty() && !found) {
        PathFrame& frame = stack.back();
        if (frame.next >= frame.location->transitions.size()) {
            stack.pop_back();
            continue;
        }
        // The index moves on before the target is entered, so coming back to this frame tries the
        // next transition. `frame` must not be used after the push below, which may reallocate the
        // stack.
        const Transition* transition = frame.location->transitions[frame.next++].get();
        LocationNode* target = transition->target;
        if (target->visited || transition->IsLocked())
            continue;
        if (target == to) {
            found = true;
            break;
        }
        // The mark stays when the frame is popped: a location that led nowhere once is not entered
        // again, which bounds the search by the size of the graph.
        target->visited = true;
        stack.push_back({target, 0});
    }
    if (!found) {
        path.Append(from);
        return false;
    }
    // The stack now holds just the way to the target. If a leads to b, a dead end, and then to c,
    // which leads to d, b has been popped and a, c remain; adding d gives "a -> c -> d".
    for (const PathFrame& frame : stack)
        path.Append(frame.location);
    path.Append(to);
    return true;
}

// What one FindAllPaths shares through its recursion: the target, the result list, and the counts
// that are held against the limits. Once `stopped` is set, each further call returns at once.
struct NavigationGraph::PathSearch {
    LocationNode* to = nullptr;
    std::vector<std::unique_ptr<NavigationPath>>* paths = nullptr;
    std::size_t steps = 0;
    std::size_t complete = 0;
    bool stopped = false;
};

// When `from` and `to` are the same location, the result is one path holding only that location.
void NavigationGraph::FindAllPaths(LocationNode* from, LocationNode* to,
                                   std::vector<std::unique_ptr<NavigationPath>>& paths)
{
    paths.clear();
    if (!from || !to)
        return;
    PathSearch search;
    search.to = to;
    search.paths = &paths;
    WalkAllPaths(search, from, nullptr);
    if (search.stopped) {
        // Paths still being walked when the budget ran out are not ways.
        paths.erase(std::remove_if(paths.begin(), paths.end(),
                                   [&](const std::unique_ptr<NavigationPath>& path) {
                                       return path->locations.empty() || path->locations.back() != to;
                                   }),
                    paths.end());
        VelkorEngine::LogWarningW(L"Hints navigation: the search for paths from '" + ToWide(from->name) +
                                  L"' to '" + ToWide(to->name) + L"' stopped after " +
                                  VelkorEngine::UIntToWString(uint32_t(search.steps)) + L" steps with " +
                                  VelkorEngine::UIntToWString(uint32_t(paths.size())) + L" paths");
    }
}

// Extends `current` by `from` and goes on from there. `current` is owned by the result list and is
// null only in the first call, which makes the first path. The list holds pointers, so its growing
// or shrinking leaves the paths that outer calls work on in place.
void NavigationGraph::WalkAllPaths(PathSearch& search, LocationNode* from, NavigationPath* current)
{
    if (search.stopped)
        return;
    if (++search.steps > kMaxSteps) {
        search.stopped = true;
        return;
    }
    if (!current) {
        auto made = std::make_unique<NavigationPath>();
        current = made.get();
        search.paths->push_back(std::move(made));
    }
    current->Append(from);
    if (from == search.to) {
        // The limit counts finished paths only, not the unfinished ones that are also in the list.
        if (++search.complete >= kMaxPaths)
            search.stopped = true;
        return;
    }

    std::vector<LocationNode*> candidates;
    for (const auto& transition : from->transitions) {
        if (transition->disableQuest && transition->disableQuest->done)
            continue;
        // Keeps the paths simple and the recursion finite in a graph with loops. The test looks at
        // this path alone, so different paths may share a location.
        if (current->Contains(transition->target))
            continue;
        candidates.push_back(transition->target);
    }
    if (candidates.empty()) {
        // A dead end: the path is no way and leaves the list.
        auto& list = *search.paths;
        for (std::size_t i = list.size(); i-- > 0;) {
            if (list[i].get() == current) {
                list.erase(list.begin() + std::ptrdiff_t(i));
                break;
            }
        }
        return;
    }
    // The copies must be made while `current` still ends at `from`, so the first candidate is
    // walked last. With candidates b, c and d after "a", c and d each get a copy of "a", and only
    // then does `current` itself grow to "a -> b".
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        auto copy = std::make_unique<NavigationPath>(*current);
        NavigationPath* branch = copy.get();
        search.paths->push_back(std::move(copy));
        WalkAllPaths(search, candidates[i], branch);
    }
    WalkAllPaths(search, candidates[0], current);
}

// Marks a location when it is queued, not when it is taken out, so it is listed once even if two
// ways lead to it: with a to b and c, and both of those to d, the list is a, b, c, d.
void NavigationGraph::GetReachableLocations(LocationNode* from, std::vector<LocationNode*>& list)
{
    list.clear();
    if (!from)
        return;
    for (LocationNode* location : order)
        location->visited = false;
    std::deque<LocationNode*> queue;
    from->visited = true;
    queue.push_back(from);
    while (!queue.empty()) {
        LocationNode* location = queue.front();
        queue.pop_front();
        list.push_back(location);
        for (const auto& transition : location->transitions) {
            if (transition->target->visited || transition->IsLocked())
                continue;
            transition->target->visited = true;
            queue.push_back(transition->target);
        }
    }
}

} // namespace QuestEngine
