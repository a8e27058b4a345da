// The hint system: GetHint's orderings (the current scene, the nearest
// location, back-tracking through locks), the reports of finished actions,
// and the sample game's quest files played through.
#include "HintTestSupport.h"

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <sstream>

using namespace hinttest;

namespace {

// One row of the table in GetHintOrderings. The quest and navigation texts are fragments that the
// loop wraps in a root element, so a row states just its scenes, the starting state and the
// expected answer.
struct GetHintCase {
    const char* what;
    std::string quests;     // children of the root, final quest 'f'
    std::string navigation; // children of the root
    // Quests flagged as done before the hint is asked. Each name must exist in `quests`, as the
    // loop dereferences the lookup without a null check.
    std::vector<const char*> done;
    const char* location;
    // The layer the hint should point at; an empty string means that no hint is expected.
    std::string layer;
    // The expected charge flag. In these rows it is true for a quest offered in the current scene
    // and for the rows without a hint, false for the way to the nearest location, and for
    // back-tracking it follows the waste_hint of the transition taken.
    bool wasteHint;
    std::string item;
};

// A transition without a weight counts 0.5, which the distance rows rely on. In the row on fixed
// distances T is first reached directly at 5; the way over M would cost 0.5 + 0.5 = 1, but it
// comes too late to count, so U at 4.9 wins.
TEST(HintSystem, GetHintOrderings)
{
    // clang-format off
    const GetHintCase cases[] = {
        {"the final quest done: no hint, whatever is open",
         "<S><f type='click' highlight_layer='lf'/><a type='click' highlight_layer='la'/></S>", "<S/>", {"f"}, "S",
         "", true, "old"},
        {"equal priorities: the first in the file",
         "<S><a type='click' highlight_layer='la'/><b type='click' highlight_layer='lb'/></S><F><f type='click'/></F>",
         "<S/><F/>", {}, "S", "la", true, ""},
        {"a strictly higher priority wins",
         "<S><a type='click' highlight_layer='la'/><b type='click' highlight_layer='lb' priority='0.7'/></S>"
         "<F><f type='click'/></F>",
         "<S/><F/>", {}, "S", "lb", true, ""},
        {"an apply quest shows its item",
         "<S><a type='apply_item' inventory_item='key' drop_zone='door'/></S><F><f type='click'/></F>", "<S/><F/>",
         {}, "S", "door", true, "key"},
        {"open dependencies keep a quest out, whatever its priority",
         "<S><a type='click' highlight_layer='la' priority='9'><dependency><x/></dependency></a>"
         "<b type='click' highlight_layer='lb' priority='0.1'/></S><X><x type='click'/></X><F><f type='click'/></F>",
         "<S/><X/><F/>", {}, "S", "lb", true, ""},
        {"done and inactive quests are no candidates; the nearest location is",
         "<S><a type='click' highlight_layer='la'/><b type='click' inactive_for_current_scene_search='1'/></S>"
         "<T><t type='click'/></T><F><f type='click'><dependency><t/></dependency></f></F>",
         "<S><F layer='toF'/><T layer='toT'/></S><T/><F/>", {"a"}, "S", "toT", false, ""},
        {"two hops of 0.5 lose to one hop of 0.8",
         "<M2><m type='click'/></M2><G><g type='click'/></G><F><f type='click'/></F>",
         "<S><M layer='toM'/><G layer='toG' weight='0.8'/></S><M><M2 layer='toM2'/></M><M2/><G/><F/>", {}, "S", "toG",
         false, ""},
        {"equal distances: the location reached first",
         "<B><b type='click'/></B><A><a type='click'/></A><F><f type='click'/></F>",
         "<S><A layer='toA'/><B layer='toB'/></S><A/><B/><F/>", {}, "S", "toA", false, ""},
        {"a distance is fixed when the location is first reached",
         "<T><t type='click'/></T><U><u type='click'/></U><F><f type='click'/></F>",
         "<S><T layer='toT' weight='5'/><M layer='toM'/><U layer='toU' weight='4.9'/></S><M><T layer='mT'/></M>"
         "<T/><U/><F/>",
         {}, "S", "toU", false, ""},
        {"locked ways are not walked by the nearest search",
         "<T><t type='click'/></T><U><u type='click'/></U><F><f type='click'/></F>",
         "<S><T layer='toT' condition='u'/><U layer='toU' weight='3'/></S><T/><U/><F/>", {}, "S", "toU", false, ""},
        {"the way to the nearest location is the first transition of the depth-first path",
         "<T><t type='click'/></T><F><f type='click'/></F>",
         "<S><M layer='toM'/><N layer='toN'/></S><M><N layer='mN'/></M><N><T layer='nT'/></N><T/><F/>", {}, "S",
         "toM", false, ""},
        {"back-tracking: the final quest behind a lock points at the way to the locking quest",
         "<K><k type='click' inactive_for_current_scene_search='1'/></K><D><f type='click'/></D>",
         "<S><D layer='toD' condition='k'/><K layer='toK' waste_hint='1'/></S><K/><D/>", {}, "S", "toK", true, ""},
        {"back-tracking takes the transition's own charge flag",
         "<K><k type='click' inactive_for_current_scene_search='1'/></K><D><f type='click'/></D>",
         "<S><D layer='toD' condition='k'/><K layer='toK'/></S><K/><D/>", {}, "S", "toK", false, ""},
        {"back-tracking follows the first open dependency",
         "<A><a type='click'/></A><C><c type='click' inactive_for_current_scene_search='1'/></C>"
         "<B><b type='click' inactive_for_current_scene_search='1'><dependency><c/></dependency></b></B>"
         "<D><f type='click'><dependency><a/><b/></dependency></f></D>",
         "<S><B layer='toB'/><C layer='toC'/><A layer='toA'/></S><A/><B/><C/><D/>", {"a"}, "S", "toC", false, ""},
        {"back-tracking tries the next path when one is locked for good",
         "<D><k type='click' inactive_for_current_scene_search='1'/>"
         "<f type='click' inactive_for_current_scene_search='1'/></D>",
         "<S><M layer='toM'/><D layer='toD' waste_hint='1'/></S><M><D layer='mD' condition='k'/></M><D/>", {}, "S",
         "toD", true, ""},
        {"the last required quest waits here but is not offered: no hint",
         "<S><f type='click' inactive_for_current_scene_search='1'/></S>", "<S/>", {}, "S", "", true, ""},
    };
    // clang-format on
    for (const GetHintCase& c : cases) {
        testsupport::LogCapture log;
        auto system = System("<q final_quest='f'>" + c.quests + "</q>", "<n>" + c.navigation + "</n>");
        // The flag is written straight to the quest, not through a report, so a row can start from
        // any state without playing up to it.
        for (const char* name : c.done)
            system->GetQuestGraph()->FindQuest(name)->done = true;
        HintResult result;
        // The result starts with the opposite of the expected flag, so a search that forgets to
        // set it fails the row. The item starts as "old" for the same reason: the other rows
        // expect it cleared or replaced, while the row with the final quest done expects "old" to
        // survive.
        result.wasteHint = !c.wasteHint;
        result.inventoryItem = "old";
        system->GetHint(c.location, result);
        EXPECT_EQ(result.layer, c.layer) << c.what;
        EXPECT_EQ(result.wasteHint, c.wasteHint) << c.what;
        EXPECT_EQ(result.inventoryItem, c.item) << c.what;
    }
}

// Cases in which a different search would give a different way: the way
// to the nearest location is the first step of the depth-first walk, the
// nearest location is fixed by breadth-first distances. Each case is asked
// with and without a log listening, as the search looks at fewer locations
// without one.
TEST(HintSystem, NearestWayCases)
{
    // Like GetHintCase, but without the charge flag and item, which do not vary here. Each case
    // starts from S.
    struct Case {
        const char* what;
        std::string quests;     // children of the root, final quest 'f' on F
        std::string navigation; // children of the root, F added
        const char* layer;
    };
    const Case cases[] = {
        {"a direct transition to the target loses to an earlier one whose way reaches it",
         "<T><t type='click'/></T>", "<S><A layer='toA'/><T layer='toT'/></S><A><T layer='aT'/></A><T/>", "toA"},
        {"the walk leaves a branch whose only way on is locked",
         "<T><t type='click'/></T><K><k type='click' inactive_for_current_scene_search='1'/></K>",
         "<S><A layer='toA'/><B layer='toB'/></S><A><T layer='aT' condition='k'/></A><B><T layer='bT'/></B><T/><K/>",
         "toB"},
        {"a way back through the start does not count",
         "<T><t type='click'/></T>", "<S><A layer='toA'/><B layer='toB'/></S><A><S layer='aS'/></A><B><T/></B><T/>",
         "toB"},
        {"a location reached later but strictly nearer replaces the first found",
         "<A><a type='click'/></A><B><b type='click'/></B>",
         "<S><A layer='toA' weight='3'/><M layer='toM'/></S><A/><M><N/></M><N><B/></N><B/>", "toM"},
        {"a location reached later at the same distance does not",
         "<A><a type='click'/></A><B><b type='click'/></B>",
         "<S><A layer='toA' weight='1.5'/><M layer='toM'/></S><A/><M><N/></M><N><B/></N><B/>", "toA"},
        {"a location without open quests is passed on the way",
         "<M><m type='click' inactive_for_current_scene_search='1'/><d type='click'/></M><T><t type='click'/></T>",
         "<S><M layer='toM'/></S><M><T layer='mT'/></M><T/>", "toM"},
        {"a location whose quest waits for another is no target",
         "<A><a type='click'><dependency><x/></dependency></a></A><B><b type='click'/></B><X><x type='click'/></X>",
         "<S><A layer='toA'/><B layer='toB' weight='2'/></S><A/><B/><X/>", "toB"},
        {"a transition to itself and a locked start are passed over",
         "<T><t type='click'/></T><K><k type='click' inactive_for_current_scene_search='1'/></K>",
         "<S><S layer='self'/><T layer='locked' condition='k'/><A layer='toA'/></S><A><T/></A><T/><K/>", "toA"},
    };
    for (bool logging : {false, true}) {
        for (const Case& c : cases) {
            // Held by pointer so that the capture exists on the second pass alone. It is created
            // before the system and ends with the case, so no listener carries over into the next
            // one.
            std::unique_ptr<testsupport::LogCapture> log;
            if (logging)
                log = std::make_unique<testsupport::LogCapture>();
            // F is added without a transition leading to it. The final quest therefore stays open,
            // which keeps hints coming, yet can never be picked as the nearest target in place of
            // the locations under test.
            auto system = System("<q final_quest='f'>" + c.quests + "<F><f type='click'/></F></q>",
                                 "<n>" + c.navigation + "<F/></n>");
            // Only the case with a location passed on the way has a quest 'd'. There d is done and
            // m is kept out of the scene search, so M offers nothing and the search has to go on
            // to T, while the hint still names the first step, toM.
            if (QuestItem* done = system->GetQuestGraph()->FindQuest("d"))
                done->done = true;
            HintResult result;
            system->GetHint("S", result);
            EXPECT_EQ(result.layer, c.layer) << c.what << (logging ? " (logged)" : "");
            // None of the transitions here carries waste_hint, and a way to the nearest location
            // is expected without a charge.
            EXPECT_FALSE(result.wasteHint) << c.what;
        }
    }
}

// One system serves every step, so anything the search keeps from one call to the next must still
// follow the done flags.
TEST(HintSystem, NearestWayFollowsTheLocksAsQuestsChange)
{
    // T is behind a lock that k opens, U is farther but open; V is open only
    // while k is not done.
    auto system = System("<q final_quest='f'><T><t type='click'/></T><U><u type='click'/></U><V><v type='click'/></V>"
                         "<K><k type='click'/></K><F><f type='click'/></F></q>",
                         "<n><S><V layer='toV' condition='!k'/><T layer='toT' condition='k' weight='2'/>"
                         "<U layer='toU' weight='3'/></S><T/><U/><V/><K/><F/></n>");
    QuestGraph& quests = *system->GetQuestGraph();
    // Each pair holds the state of k and the layer expected with it. With k open, V at 0.5 is
    // nearest; with k done, V is locked and T at 2 beats U at 3. Both states come twice, so an
    // answer remembered from an earlier step would show.
    const std::pair<bool, const char*> steps[] = {{false, "toV"}, {true, "toT"}, {false, "toV"}, {true, "toT"}};
    for (const auto& step : steps) {
        quests.FindQuest("k")->done = step.first;
        HintResult result;
        system->GetHint("S", result);
        EXPECT_EQ(result.layer, step.second) << "k done: " << step.first;
    }
    // Now V is reachable but has nothing left to do, and T is locked again because k is open. That
    // leaves U, the farthest of the three.
    quests.FindQuest("v")->done = true;
    quests.FindQuest("k")->done = false;
    HintResult result;
    system->GetHint("S", result);
    EXPECT_EQ(result.layer, "toU");
}

// The nearest-location way worked out the plain way: every reached location
// looked at, locks read through `locked`, the way found by FindPath.
std::string PlainNearestWay(HintSystem& system, LocationNode* start,
                            const std::function<bool(const Transition&)>& locked)
{
    // The queue is never popped: `head` walks along it while new locations are appended, which
    // gives breadth-first order. Locations are taken by index because push_back may move the
    // vector's storage.
    std::vector<LocationNode*> queue{start};
    // Doubles as the set of reached locations. An entry is written once, when the location is
    // first reached, and is not lowered if a cheaper way turns up later.
    std::map<const LocationNode*, float> distance{{start, 0.0f}};
    LocationNode* target = nullptr;
    for (std::size_t head = 0; head < queue.size(); ++head) {
        LocationNode* location = queue[head];
        bool open = false;
        // The list can be null, and such a location counts as having nothing open. One quest that
        // is not done, not kept out of the scene search and not waiting for another is enough to
        // make the location a target.
        if (const std::vector<QuestItem*>* list = system.GetQuestGraph()->GetSceneQuests(location->name))
            for (const QuestItem* quest : *list)
                open = open || (!quest->done && !quest->inactiveForCurrentSceneSearch && quest->AllDependenciesDone());
        // The start is excluded even if it has open quests. The comparison is strict, so of two
        // locations at the same distance the one reached first stays the target.
        if (location != start && open && (!target || distance[location] < distance[target]))
            target = location;
        for (const auto& transition : location->transitions) {
            // A reached location is skipped before its lock is read. A locked transition leaves
            // its target unreached, so another open way can still reach it later and set its
            // distance then.
            if (distance.count(transition->target) || locked(*transition))
                continue;
            distance[transition->target] = distance[location] + transition->weight;
            queue.push_back(transition->target);
        }
    }
    // Nothing open can be reached. The random test maps a failed FindNearestLocation to this same
    // text, so both sides agree when there is no target.
    if (!target)
        return "(none)";
    NavigationPath path;
    // The locks read through `locked` decide the target only; they are not passed on to FindPath,
    // which belongs to the graph itself. This comparison is thus independent for the choice of the
    // location, not for the walk to it.
    system.GetNavigationGraph()->FindPath(start, target, path);
    const Transition* first = path.GetFirstTransition();
    // Generated layers look like "0_3", so "(no way)" matches none of them. A target that was
    // reached but to which FindPath finds no first step therefore fails the comparison instead of
    // passing unnoticed.
    return first ? first->layer : "(no way)";
}

// Calls FindNearestLocation directly from every location, so neither quests in the start scene nor
// back-tracking can hide a difference from PlainNearestWay.
TEST(HintSystem, NearestWayMatchesAPlainWalkOnRandomGraphs)
{
    // The seed is fixed so that a failing trial can be run again. All choices draw from this one
    // generator, so adding, removing or reordering a draw changes every graph after it. The
    // standard does not fix how std::shuffle draws, so graphs may differ between standard
    // libraries.
    std::mt19937 random(20261215);
    // Gives a number from 0 to n - 1. n must be above zero, as it is the divisor.
    auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    // The values are chosen to meet: 0.5 + 1 equals 1.5, so different ways often tie and the rule
    // that the first reached wins is exercised.
    const char* weights[] = {"0.5", "0.8", "1", "1.5", "3"};
    for (int trial = 0; trial < 300; ++trial) {
        // Two to seven locations and, below, one to eight quests. There is at least one of each,
        // so the picks over them further down are valid.
        const int locations = 2 + pick(6);
        const int questCount = 1 + pick(8);
        // Quests on random locations, some kept out of the scene search,
        // some waiting for an earlier one.
        std::map<int, std::string> groups;
        for (int i = 0; i < questCount; ++i) {
            const std::string name = "q" + std::to_string(i);
            std::string element = "<" + name + " type='click'";
            if (pick(6) == 0)
                element += " inactive_for_current_scene_search='1'";
            element += ">";
            // pick(i) is below i, so a quest waits only for one with a lower number: q3 can wait
            // for q0, q1 or q2. That rules out circles of dependencies.
            if (i > 0 && pick(3) == 0)
                element += "<dependency><q" + std::to_string(pick(i)) + "/></dependency>";
            // Quests are gathered by location first, because each location is written as one
            // element holding all of its quests.
            groups[pick(locations)] += element + "</" + name + ">";
        }
        std::string questXml = "<q final_quest='q0'>";
        for (const auto& [location, text] : groups)
            questXml += "<L" + std::to_string(location) + ">" + text + "</L" + std::to_string(location) + ">";
        questXml += "</q>";
        // Transitions to random targets in random order (now and then to the
        // location itself), a quarter of them locked by a quest or its
        // opposite. The locks are kept by layer to be read independently.
        struct Lock {
            std::string quest;
            // True if the transition is closed while the quest is done, which is the "!" form of a
            // condition; false if it is closed until the quest is done.
            bool whileDone;
        };
        // The layer can serve as the key because a location gets at most one transition to each
        // target, which makes "from_to" unique in the graph.
        std::map<std::string, Lock> locks;
        std::string navigationXml = "<n>";
        for (int from = 0; from < locations; ++from) {
            navigationXml += "<L" + std::to_string(from) + ">";
            // Shuffling the full list of locations gives a random order without repeats. The order
            // matters: it settles ties in the breadth-first search and decides which branch the
            // depth-first walk tries first.
            std::vector<int> targets(std::size_t(locations), 0);
            std::iota(targets.begin(), targets.end(), 0);
            std::shuffle(targets.begin(), targets.end(), random);
            for (int to : targets) {
                // Two of five transitions are left out. One from a location to itself must pass a
                // second draw of one in four as well, so it is kept in 3/5 * 1/4 = 15% of cases.
                if (pick(5) < 2 || (to == from && pick(4) != 0))
                    continue;
                const std::string layer = std::to_string(from) + "_" + std::to_string(to);
                navigationXml += "<L" + std::to_string(to) + " layer='" + layer + "' weight='" + weights[pick(5)] + "'";
                if (pick(4) == 0) {
                    // A lock on q2 with whileDone set is written as condition='!q2'. The same pair
                    // goes into `locks`, so the plain walk does not depend on how the navigation
                    // graph parses or evaluates conditions.
                    const Lock lock{"q" + std::to_string(pick(questCount)), pick(2) == 0};
                    navigationXml += " condition='" + std::string(lock.whileDone ? "!" : "") + lock.quest + "'";
                    locks[layer] = lock;
                }
                navigationXml += "/>";
            }
            navigationXml += "</L" + std::to_string(from) + ">";
        }
        navigationXml += "</n>";
        auto system = System(questXml, navigationXml);
        QuestGraph& quests = *system->GetQuestGraph();
        // Reads the done flag at the moment of the call, so one lambda serves all the rounds. With
        // condition '!q2' and q2 done both values are true and the way is locked; with condition
        // 'q2' and q2 done they differ and it is open. A layer without an entry is open.
        auto locked = [&](const Transition& transition) {
            auto found = locks.find(transition.layer);
            return found != locks.end() && quests.FindQuest(found->second.quest)->done == found->second.whileDone;
        };
        // Several rounds of done flags over the same graph, so that locks
        // change between searches.
        for (int round = 0; round < 4; ++round) {
            // The flags are drawn without regard to dependencies, so a quest can be done while the
            // one it waits for is still open. The search has to cope with such states too.
            for (int i = 0; i < questCount; ++i)
                quests.FindQuest("q" + std::to_string(i))->done = pick(2) == 0;
            for (LocationNode* start : system->GetNavigationGraph()->order) {
                // Worked out once per start, since the flags stay the same for both searches
                // below.
                const std::string expected = PlainNearestWay(*system, start, locked);
                for (bool logging : {false, true}) {
                    std::unique_ptr<testsupport::LogCapture> log;
                    if (logging)
                        log = std::make_unique<testsupport::LogCapture>();
                    HintResult result;
                    const bool found = system->FindNearestLocation(start, result);
                    // ASSERT ends the whole test at the first difference, as later ones would
                    // mostly repeat it. Both XML texts are printed so that the failing graph can
                    // be turned into a case of its own.
                    ASSERT_EQ(found ? result.layer : "(none)", expected)
                        << "from " << start->name << (logging ? " (logged)" : "") << "\n"
                        << questXml << "\n"
                        << navigationXml;
                }
            }
        }
    }
}

// Both candidates are reported in file order, although b has only the same priority as a and so
// cannot replace it.
TEST(HintSystem, CandidatesAreLogged)
{
    testsupport::LogCapture log;
    auto system = System("<q final_quest='f'><S><a type='click' highlight_layer='la'/>"
                         "<b type='click' highlight_layer='lb'/></S><F><f type='click'/></F></q>",
                         "<n><S/><F/></n>");
    HintResult result;
    system->GetHint("S", result);
    EXPECT_EQ(log.Texts(0), (std::vector<std::wstring>{L"Found quest 'a' with priority 0.500000 on scene 'S'.",
                                                       L"Found quest 'b' with priority 0.500000 on scene 'S'."}));
}

// The lock keeps D out of the nearest search, so GetHint falls back to back-tracking from f. The
// way to f needs k, and the way to k leads through the same lock, which needs k again. Without a
// stop at a quest already tried this would go round for ever.
TEST(HintSystem, BackTrackingStopsAtAQuestAlreadyTried)
{
    testsupport::LogCapture log;
    // The way to D is locked by k, which waits in D itself.
    auto system = System("<q final_quest='f'><D><k type='click' inactive_for_current_scene_search='1'/>"
                         "<f type='click'/></D></q>",
                         "<n><S><D layer='toD' condition='k'/></S><D/></n>");
    HintResult result;
    system->GetHint("S", result);
    EXPECT_EQ(result.layer, "");
    // The failures come from the inside out: k is given up first, and f, which needed it, after
    // that.
    EXPECT_EQ(log.Texts(2), (std::vector<std::wstring>{L"Hint system: Quest 'k' is unreachable from current location!",
                                                       L"Hint system: Quest 'f' is unreachable from current location!"}));
    const std::vector<std::wstring> lines = log.Texts(0);
    // ASSERT guards the two indexed reads below. Only the first two lines are compared; what the
    // search logs after them is left open.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], L"In order to solve 'f' required 'f' at 'D'. Path: S -> D");
    EXPECT_EQ(lines[1], L"... but transition to 'D' is locked by 'k'");
}

TEST(HintSystem, BrokenHintSearchesStop)
{
    testsupport::LogCapture log;
    struct Case {
        std::string navigation;
        const char* location;
        std::string message;
    };
    // The graph lacks the place the player stands in the first row and the place of the final
    // quest in the second, so each row meets its own message.
    const Case cases[] = {
        {"<n><S/><F/></n>", "nowhere", "Hints: Cannot find src location ' nowhere' in navigation.xml"},
        {"<n><S/></n>", "S", "Hints: Cannot find dst location ' F' in navigation.xml"},
    };
    for (const Case& c : cases) {
        auto system = System("<q final_quest='f'><F><f type='click'/></F></q>", c.navigation);
        HintResult result;
        EXPECT_EQ(FatalText([&] { system->GetHint(c.location, result); }), c.message);
    }
    // Both locations exist here, so the message can only come from looking up the final quest's
    // name.
    auto system = System("<q final_quest='missing'><F><f type='click'/></F></q>", "<n><S/><F/></n>");
    HintResult result;
    EXPECT_EQ(FatalText([&] { system->GetHint("S", result); }),
              "Hint system: Cannot find last required quest for target 'missing'!");
}

// There are five quests, so each one done adds 20 to the progress: 20 after c, and 60 once a1 and
// m are done as well, with a2 and f still open.
TEST(HintSystem, ReportsCompleteTheirQuests)
{
    testsupport::LogCapture log;
    auto system = System("<q final_quest='f'><S><c type='inventory_item' inventory_item='key'/>"
                         "<a1 type='apply_item' inventory_item='key' drop_zone='room/door'/>"
                         "<a2 type='apply_item' inventory_item='key' drop_zone='room/door'/>"
                         "<m type='complete_mini_game' mini_game_name='lock'/><f type='click'/></S></q>",
                         "<n><S/></n>");
    QuestGraph& graph = *system->GetQuestGraph();
    // Three quests name the item 'key', but the report completes the collecting one; a1 is
    // completed only by the separate report of its use.
    system->OnItemCollected("key");
    EXPECT_TRUE(graph.FindQuest("c")->done);
    EXPECT_EQ(graph.GetProgress(), 20);
    system->OnItemApplied("key", "room/door");
    EXPECT_TRUE(graph.FindQuest("a1")->done);
    EXPECT_FALSE(graph.FindQuest("a2")->done); // the first matching quest only
    MiniGameCompletionSink& sink = *system;    // how the mini-games reach it
    sink.OnMiniGameCompleted("lock");
    EXPECT_TRUE(graph.FindQuest("m")->done);
    EXPECT_EQ(graph.GetProgress(), 60);
    // Checked before the reports below, because the capture keeps collecting and those reports add
    // errors on purpose.
    EXPECT_TRUE(log.Errors().empty());

    // Reports that match no open quest are logged as errors and change nothing. The drop zone must
    // be given by its full path: a2 still waits for the key on 'room/door', but 'door' alone does
    // not match it.
    system->OnItemCollected("lamp");
    system->OnItemApplied("key", "door");
    system->OnMiniGameCompleted("other");
    EXPECT_EQ(log.Errors(), (std::vector<std::wstring>{
                                L"Rureve: Can't find quest for collect item 'lamp'!",
                                L"Rureve: Cant find quest for applying item 'key' on drop_zone 'door'!",
                                L"Rureve: Cant find quest for complete mini game with name 'other'!"}));
    EXPECT_EQ(graph.GetProgress(), 60);
}

// One step of a walk through the sample game: what the player did, where
// the player stands, and the hint expected there.
struct Step {
    // Run before the hint is asked. It may be null, for a step in which the player just stands
    // somewhere else.
    std::function<void(HintSystem&, SceneTools::SceneVariableManager&)> action;
    const char* location;
    std::string layer;
    bool wasteHint;
    std::string item;
};

// Plays the steps in order against one system. Their effects add up, so a step expects everything
// before it to have happened, and moving or removing one changes the hints that follow.
void Walk(const char* mode, const std::vector<Step>& steps)
{
    // Declared before the system, which is given a pointer to it, so that it is destroyed after
    // the system.
    SceneTools::SceneVariableManager variables;
    const std::string folder = "content/data/hint_system/";
    auto system = System(SourceFile(folder + "quest_" + mode + ".xml"),
                         SourceFile(folder + "navigation_" + mode + ".xml"), &variables);
    int index = 0;
    for (const Step& step : steps) {
        if (step.action)
            step.action(*system, variables);
        HintResult result;
        system->GetHint(step.location, result);
        EXPECT_EQ(result.layer, step.layer) << mode << " step " << index;
        EXPECT_EQ(result.wasteHint, step.wasteHint) << mode << " step " << index;
        EXPECT_EQ(result.inventoryItem, step.item) << mode << " step " << index;
        // Counts the steps without an action too, so the number in a failure is the zero-based
        // position in the list.
        ++index;
    }
    // The list must play the game to its end: a quest left open keeps the progress below 100.
    EXPECT_EQ(system->GetQuestGraph()->GetProgress(), 100) << mode;
}

// Completes a dialog quest by hand. Unlike the item and mini-game reports, which bring the
// progress up to date themselves, setting the flag does not, hence the call to UpdateProgress.
void Dialog(HintSystem& system, const std::string& name)
{
    DialogQuest* quest = system.GetQuestGraph()->FindDialogQuest(name);
    // ASSERT leaves this helper only, not the calling test, which goes on with the quest still
    // open; the hints expected after it then fail as well.
    ASSERT_NE(quest, nullptr) << name;
    quest->done = true;
    system.GetQuestGraph()->UpdateProgress();
}

// Needs the layer and the scene together to find the quest. The bonus chapter ends with such a
// click, so without UpdateProgress the final check for 100 in Walk could read an old number.
void Click(HintSystem& system, const std::string& layer, const std::string& scene)
{
    ClickQuest* quest = system.GetQuestGraph()->FindClickQuest(layer, scene);
    ASSERT_NE(quest, nullptr) << layer;
    quest->done = true;
    system.GetQuestGraph()->UpdateProgress();
}

TEST(HintSystemSample, MainGameWalkThrough)
{
    testsupport::LogCapture log;
    using V = SceneTools::SceneVariableManager;
    // The flag follows one pattern: a hint at something to do in the scene is charged, a hint at
    // the way out is not. After the ferryman the lighthouse points to boathouse_door for free, the
    // boathouse charges for bench/crank, and once the crank is taken it offers close_button for
    // free. Searches are ended by setting the scene's variable, as no report exists for them here.
    const std::vector<Step> steps = {
        {nullptr, "harbour_lighthouse", "ferryman", true, ""},
        {[](HintSystem& s, V&) { Dialog(s, "ferryman"); }, "harbour_lighthouse", "boathouse_door", false, ""},
        {nullptr, "boathouse", "bench/crank", true, ""},
        {[](HintSystem& s, V&) { s.OnItemCollected("crank"); }, "boathouse", "close_button", false, ""},
        {nullptr, "harbour_lighthouse", "winch", true, "crank"},
        {[](HintSystem& s, V&) {
             s.OnItemApplied("crank", "winch");
             // The demo part ended at 20 with 2 of 10 quests; 3 are done now.
             EXPECT_EQ(s.GetQuestGraph()->GetProgress(), 30);
         },
         "harbour_lighthouse", "go_to_square", false, ""},
        {nullptr, "clockmaker_square", "item_list", true, ""},
        {[](HintSystem&, V& v) { v.SetVariable("_all_items_collected_on-clockmaker_square", "1"); },
         "clockmaker_square", "reward/gear_half_a", true, ""},
        {[](HintSystem& s, V&) { s.OnItemCollected("gear_half_a"); }, "clockmaker_square", "go_to_attic", false, ""},
        {nullptr, "clockmaker_attic", "item_list", true, ""},
        {[](HintSystem&, V& v) { v.SetVariable("_all_items_collected_on-clockmaker_attic", "1"); },
         "clockmaker_attic", "reward/gear_half_b", true, ""},
        {[](HintSystem& s, V&) { s.OnItemCollected("gear_half_b"); }, "clockmaker_attic", "go_to_workshop", false,
         ""},
        {nullptr, "clockmaker_square", "go_to_attic", false, ""},
        // The puzzle hall's games, played on the way, are quests of their
        // own that the story's hints leave alone.
        {[](HintSystem& s, V&) {
             s.OnMiniGameCompleted("lighthouse_temple_gate");
             s.OnMiniGameCompleted("clock_lock");
         },
         "clockmaker_square", "go_to_attic", false, ""},
        {nullptr, "clockmaker_workshop", "workbench/music_box", true, ""},
        {[](HintSystem& s, V&) { s.OnItemCollected("music_box"); }, "clockmaker_workshop", "clock/clock_cover", true,
         "music_box"},
        // Opened from the bar, the box's close-up rings its winding key; once
        // the tune has played, its way out.
        {nullptr, "iss_music_box", "box/winding_key", true, ""},
        {[](HintSystem&, V& v) { v.SetVariable("_clock_open", "1"); }, "clockmaker_workshop", "clock/clock_face",
         true, "gear"},
        {nullptr, "iss_music_box", "close_button", false, ""},
        // A solved game's close-up in the hall leads out of it.
        {nullptr, "lighthouse_jigsaw", "close_button", false, ""},
        // The drop zone by its layer path, as the game reports a use.
        {[](HintSystem& s, V&) { s.OnItemApplied("gear", "clock/clock_face"); }, "clockmaker_workshop", "", true, ""},
    };
    Walk("se", steps);
    EXPECT_TRUE(log.Errors().empty());
}

// The layer paths of every scene of one stage of levels.xml that a hint can
// be asked in, by the name the hint system knows it by: the places and
// their close-ups, and for the main game the close-ups of inventory items
// (its items have them). `searched` holds the places with item groups,
// where the hint comes from their hint spots until the search ends.
struct SampleScenes {
    std::map<std::string, std::set<std::string>> layers;
    std::set<std::string> searched;

    // Adds the path of every named layer under `parent`, groups as well as the layers inside them,
    // since a hint may point at either.
    static void Collect(const XMLNodeA& parent, const std::string& prefix, std::set<std::string>& out)
    {
        for (std::size_t i = 0; i < parent.GetChildCount(); ++i) {
            const XMLNodeA* child = parent.GetChildAt(i);
            // A node with an empty name is skipped together with whatever lies beneath it, as it
            // could not form part of a path.
            if (child == nullptr || child->GetName()[0] == 0)
                continue;
            // With the prefix "clock" the child "clock_face" gives "clock/clock_face"; at the top
            // the prefix is empty and the name stands alone, without a leading slash.
            const std::string path = prefix.empty() ? child->GetName() : prefix + "/" + child->GetName();
            out.insert(path);
            Collect(*child, path, out);
        }
    }

    // The entry in `layers` is made only after the file was read and its layers were found, so a
    // broken scene is missing from the map rather than present without layers. A name added twice
    // gathers the layers of both files.
    void Add(const std::string& name, const std::string& file)
    {
        const std::string text = SourceFile(file);
        ASSERT_FALSE(text.empty()) << file;
        const auto root = Parse(text);
        ASSERT_NE(root->GetChild("layers"), nullptr) << file;
        Collect(*root->GetChild("layers"), "", layers[name]);
    }

    // googletest's ASSERT macros return from the function and cannot be used in a constructor, so
    // a missing stage is recorded with EXPECT and the loop tests the pointer itself.
    explicit SampleScenes(const std::string& stage)
    {
        const auto levels = Parse(SourceFile("content/data/levels/levels.xml"));
        const XMLNodeA* levelsOfStage = levels->GetChild(stage.c_str());
        EXPECT_NE(levelsOfStage, nullptr) << stage;
        for (std::size_t l = 0; levelsOfStage != nullptr && l < levelsOfStage->GetChildCount(); ++l) {
            const XMLNodeA* level = levelsOfStage->GetChildAt(l);
            if (level->GetName() != std::string("level"))
                continue;
            const std::string place = level->GetAttribute("place");
            Add(place, std::string("content/data/scenes/") + level->GetAttribute("scene_folder") + "/" +
                           level->GetAttribute("scene_file"));
            // items_file is optional and marks a place that is searched. The other attributes are
            // used without a test for null, so every level must have them.
            if (level->GetAttribute("items_file") != nullptr)
                searched.insert(place);
            if (const XMLNodeA* closeUps = level->GetChild("subscreens"))
                for (std::size_t c = 0; c < closeUps->GetChildCount(); ++c)
                    if (const XMLNodeA* closeUp = closeUps->GetChildAt(c); closeUp->GetName()[0] != 0)
                        Add(closeUp->GetName(), std::string("content/data/scenes/") +
                                                    closeUp->GetAttribute("scene_folder") + "/" +
                                                    closeUp->GetAttribute("scene_file"));
        }
        // The bonus chapter is complete at this point. A location for an item's close-up in its
        // navigation file would be reported by EveryScene as having no scene.
        if (stage != "main_game")
            return;
        const auto items = Parse(SourceFile("content/data/inventory_scenes/inventory_subscreens.xml"));
        for (std::size_t c = 0; c < items->GetChildCount(); ++c)
            if (const XMLNodeA* closeUp = items->GetChildAt(c); closeUp->GetName()[0] != 0)
                Add(closeUp->GetName(), std::string("content/data/inventory_scenes/") +
                                            closeUp->GetAttribute("scene_folder") + "/" +
                                            closeUp->GetAttribute("scene_file"));
    }
};

// The sample's story played through, the hint asked after every step in
// every scene the player could stand in: every scene is a location of the
// navigation graph, and until the story ends every one answers with a
// layer of that very scene (a place still being searched answers from its
// hint spots instead).
void EveryScene(const char* mode,
                const std::vector<std::function<void(HintSystem&, SceneTools::SceneVariableManager&)>>& story)
{
    // Only "se" stands for the main game; any other mode reads the bonus chapter's stage.
    const SampleScenes scenes(std::string(mode) == "se" ? "main_game" : "bonus_chapter");
    SceneTools::SceneVariableManager variables;
    const std::string folder = "content/data/hint_system/";
    auto system = System(SourceFile(folder + "quest_" + mode + ".xml"),
                         SourceFile(folder + "navigation_" + mode + ".xml"), &variables);
    std::vector<std::string> locations;
    for (const auto& scene : scenes.layers) {
        EXPECT_NE(system->GetNavigationGraph()->FindLocation(scene.first), nullptr) << scene.first << " is no location";
        locations.push_back(scene.first);
    }
    // The check above finds scenes missing from the navigation graph; this one finds locations
    // that no scene stands behind, such as a misspelt name.
    for (const LocationNode* location : system->GetNavigationGraph()->order)
        EXPECT_TRUE(scenes.layers.count(location->name)) << location->name << " has no scene";
    // Stops on failures recorded while the scenes were read, too. A scene unknown to the graph
    // would otherwise end in GetHint's fatal error about the source location.
    if (::testing::Test::HasFailure())
        return;
    int step = 0;
    for (const auto& action : story) {
        if (action)
            action(*system, variables);
        // Read after the action, so the step that completes the final quest already expects empty
        // answers everywhere.
        const bool ended = system->GetQuestGraph()->finalQuest->done;
        for (const std::string& location : locations) {
            HintResult result;
            system->GetHint(location, result);
            if (ended) {
                EXPECT_EQ(result.layer, "") << mode << " step " << step << " at " << location;
                continue;
            }
            // The hint was still asked, so a fatal error would show here as well; only the layer
            // is not compared, since a running search answers with its hint spots. Setting the
            // variable to "1" in the story turns the check on for that place.
            if (scenes.searched.count(location) && variables.GetVariable("_all_items_collected_on-" + location) != "1")
                continue;
            // Needed on its own: with an empty answer the loop below has no path to look at and
            // would pass.
            EXPECT_FALSE(result.layer.empty()) << mode << " step " << step << ": no hint at " << location;
            // One hint may name several layers joined by '|'. "a|b" is split into "a" and "b", and
            // each must exist in the scene where the hint was asked.
            std::stringstream paths(result.layer);
            for (std::string path; std::getline(paths, path, '|');)
                EXPECT_TRUE(scenes.layers.at(location).count(path))
                    << mode << " step " << step << " at " << location << ": '" << path << "' is no layer there";
        }
        ++step;
    }
    // Guards the test itself: a story that stops short would never reach the check for empty
    // answers.
    EXPECT_TRUE(system->GetQuestGraph()->finalQuest->done) << mode;
}

TEST(HintSystemSample, EverySceneAnswersAtEveryStepOfTheMainGame)
{
    testsupport::LogCapture log;
    using V = SceneTools::SceneVariableManager;
    // The leading nullptr asks in every scene before anything has been done. The rest is the
    // shortest order that leads to the end, except for the jigsaw, which is played in between to
    // see that its scene still answers once it is solved.
    EveryScene("se", {
                         nullptr,
                         [](HintSystem& s, V&) { Dialog(s, "ferryman"); },
                         [](HintSystem& s, V&) { s.OnItemCollected("crank"); },
                         [](HintSystem& s, V&) { s.OnItemApplied("crank", "winch"); },
                         [](HintSystem&, V& v) { v.SetVariable("_all_items_collected_on-clockmaker_square", "1"); },
                         [](HintSystem& s, V&) { s.OnItemCollected("gear_half_a"); },
                         [](HintSystem& s, V&) { s.OnMiniGameCompleted("lighthouse_jigsaw"); },
                         [](HintSystem&, V& v) { v.SetVariable("_all_items_collected_on-clockmaker_attic", "1"); },
                         [](HintSystem& s, V&) { s.OnItemCollected("gear_half_b"); },
                         [](HintSystem& s, V&) { s.OnItemCollected("music_box"); },
                         [](HintSystem&, V& v) { v.SetVariable("_clock_open", "1"); },
                         [](HintSystem& s, V&) { s.OnItemApplied("gear", "clock/clock_face"); },
                     });
    EXPECT_TRUE(log.Errors().empty());
}

TEST(HintSystemSample, EverySceneAnswersAtEveryStepOfTheBonusChapter)
{
    testsupport::LogCapture log;
    using V = SceneTools::SceneVariableManager;
    // The three entries cover the three states of the chapter: the search still running, the lamp
    // waiting to be clicked, and the story ended.
    EveryScene("ce", {
                         nullptr,
                         [](HintSystem&, V& v) { v.SetVariable("_all_items_collected_on-ce_lighthouse", "1"); },
                         [](HintSystem& s, V&) { Click(s, "lamp", "ce_lighthouse"); },
                     });
    EXPECT_TRUE(log.Errors().empty());
}

TEST(HintSystemSample, BonusChapterWalkThrough)
{
    testsupport::LogCapture log;
    using V = SceneTools::SceneVariableManager;
    // The last step expects an empty layer but a set charge flag, the same pair as in the first
    // row of GetHintOrderings, where the final quest is done.
    const std::vector<Step> steps = {
        {nullptr, "ce_lighthouse", "item_list", true, ""},
        {[](HintSystem&, V& v) { v.SetVariable("_all_items_collected_on-ce_lighthouse", "1"); }, "ce_lighthouse",
         "lamp", true, ""},
        {[](HintSystem& s, V&) { Click(s, "lamp", "ce_lighthouse"); }, "ce_lighthouse", "", true, ""},
    };
    Walk("ce", steps);
    EXPECT_TRUE(log.Errors().empty());
}

} // namespace
