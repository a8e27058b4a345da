// The navigation graph: load errors, locks, the three searches and the bound
// on the enumeration of paths.
#include "HintTestSupport.h"

#include <set>

using namespace hinttest;

namespace {

// The conditions and disable elements below may name only a, b and c. All three start as not done,
// which is why a way with condition='a' is locked at first.
const std::string kQuests = "<q final_quest='a'><s><a type='click'/><b type='click'/><c type='click'/></s></q>";

std::vector<std::string> Names(const std::vector<LocationNode*>& list)
{
    std::vector<std::string> names;
    for (const LocationNode* location : list)
        names.push_back(location->name);
    return names;
}

std::vector<std::string> Texts(const std::vector<std::unique_ptr<NavigationPath>>& paths)
{
    std::vector<std::string> texts;
    for (const auto& path : paths)
        texts.push_back(path->GetText());
    return texts;
}

struct Graphs {
    explicit Graphs(const std::string& navigation)
        : quests(Quests(kQuests)),
          graph(std::make_unique<NavigationGraph>(quests.get(), Parse(navigation), "navigation_se.xml"))
    {
    }
    LocationNode* operator[](const char* name) const { return graph->FindLocation(name); }
    // Must stay declared before graph: members are built in this order, and the navigation graph's
    // constructor is given quests.get(). Destruction runs the other way round, so the navigation
    // graph goes first.
    std::unique_ptr<QuestGraph> quests;
    std::unique_ptr<NavigationGraph> graph;
};

TEST(NavigationGraph, BrokenFilesStopWithTheirMessages)
{
    testsupport::LogCapture log;
    // A transition is identified by its target alone, so a second way to B is refused even with
    // another layer. In a='1' the = counts as an operator and '1', quotes included, as a quest
    // name, hence the doubled quotes in the message. The unclosed (a|b is reported in its expanded
    // form, with each name already turned into a comparison.
    const std::pair<std::string, std::string> cases[] = {
        {"<n><A/><B/><A/></n>", "Hints navigation: Location 'A' already exist!"},
        {"<n><A><B/><B layer='x'/></A><B/></n>", "Transition to 'B' is already exist!"},
        {"<n><A><C/></A><B/></n>", "Hints: Cannot find 'C' location!"},
        {"<n><A><B condition='a|zz'/></A><B/></n>",
         "QuestEngine::Transition constructor.\n No such quest 'zz' in quest graph"},
        {"<n><A><B condition=\"a='1'\"/></A><B/></n>",
         "QuestEngine::Transition constructor.\n No such quest ''1'' in quest graph"},
        {"<n><A><B condition='(a|b'/></A><B/></n>", "Error in expression: ((a='1')|(b='1')"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FatalText([&] { Graphs graphs(c.first); }), c.second) << c.first;
}

TEST(NavigationGraph, ReadsLocationsAndTransitions)
{
    // Besides reading attributes, this shows the defaults: A has no condition, and its way to C
    // has no weight, no waste_hint and no disable element. Any non-zero waste_hint counts as true,
    // here 3.
    Graphs g("<n start_location='A'><A map_location='hall'><B layer='door' waste_hint='3' weight='2.5'>"
             "<disable><c/></disable></B><C/></A><B/><C><A condition='a^!b'/></C></n>");
    EXPECT_EQ(g.graph->startLocation, "A");
    EXPECT_EQ(g["A"]->mapLocation, "hall");
    EXPECT_EQ(g["B"]->mapLocation, "");
    ASSERT_EQ(g["A"]->transitions.size(), 2u);
    const Transition& toB = *g["A"]->transitions[0];
    EXPECT_EQ(toB.layer, "door");
    EXPECT_TRUE(toB.wasteHint);
    EXPECT_EQ(toB.weight, 2.5f);
    EXPECT_EQ(toB.disableQuest, g.quests->FindQuest("c"));
    const Transition& toC = *g["A"]->transitions[1];
    EXPECT_EQ(toC.weight, 0.5f);
    EXPECT_FALSE(toC.wasteHint);
    EXPECT_EQ(toC.disableQuest, nullptr);
    EXPECT_FALSE(toC.IsLocked()); // no condition: never locked

    // a^!b over the done flags, followed as they change.
    const Transition& back = *g["C"]->transitions[0];
    // ^ works as "and", not as exclusive or: with nothing done, a is 0 and !b is 1, and the way is
    // still locked. With a done it is 1 and 1, so open; with b done as well, !b falls to 0 and
    // locks it again.
    EXPECT_TRUE(back.IsLocked());
    SetDone(*g.quests, {"a"});
    EXPECT_FALSE(back.IsLocked());
    SetDone(*g.quests, {"b"});
    EXPECT_TRUE(back.IsLocked());
    // A locked way need not have an open quest to point at: a and b are both done here, and it is
    // !b that fails. Callers must expect null.
    EXPECT_EQ(back.FirstOpenConditionQuest(), nullptr);
    SetDone(*g.quests, {"a"}, false);
    EXPECT_EQ(back.FirstOpenConditionQuest(), g.quests->FindQuest("a"));

    // At this point a is open and b is done, so C -> A is locked while A -> C is not. The first
    // transition and the first locked one therefore differ. A location may be appended twice.
    NavigationPath path;
    path.Append(g["A"]);
    path.Append(g["C"]);
    path.Append(g["A"]);
    EXPECT_EQ(path.GetText(), "A -> C -> A");
    EXPECT_EQ(path.GetFirstTransition(), &toC);
    EXPECT_EQ(path.GetFirstLockedTransition(), &back);
}

TEST(NavigationGraph, FindPathIsDepthFirstThroughOpenWays)
{
    // A->B->D and A->C->D; B->D is locked by a, which is open at first.
    Graphs g("<n><A><B/><C/></A><B><D condition='a'/></B><C><D/></C><D><A/></D><E/></n>");
    // One path object serves several searches: each call replaces what the previous one left.
    // After a failed search it holds just the start location.
    NavigationPath path;
    EXPECT_TRUE(g.graph->FindPath(g["A"], g["D"], path));
    EXPECT_EQ(path.GetText(), "A -> C -> D"); // B is a dead end while locked
    SetDone(*g.quests, {"a"});
    EXPECT_TRUE(g.graph->FindPath(g["A"], g["D"], path));
    EXPECT_EQ(path.GetText(), "A -> B -> D"); // the first way in transition order, not the shortest
    // D leads back to A, so this search for the unreachable E also has to come to an end on a
    // cycle.
    EXPECT_FALSE(g.graph->FindPath(g["A"], g["E"], path));
    EXPECT_EQ(path.GetText(), "A");
    // A search from a location to itself fails here, whereas FindAllPaths gives one path holding
    // that location.
    EXPECT_FALSE(g.graph->FindPath(g["A"], g["A"], path));
    EXPECT_EQ(path.GetText(), "A");

    // Disabled ways still count here; locked ones do not.
    Graphs d("<n><A><B><disable><b/></disable></B><C condition='c'/></A><B/><C/></n>");
    // With b done the way to B is disabled, yet FindPath and GetReachableLocations still take it.
    // The way to C stays locked because c is open.
    SetDone(*d.quests, {"b"});
    EXPECT_TRUE(d.graph->FindPath(d["A"], d["B"], path));
    EXPECT_FALSE(d.graph->FindPath(d["A"], d["C"], path));
    std::vector<LocationNode*> reachable;
    d.graph->GetReachableLocations(d["A"], reachable);
    EXPECT_EQ(Names(reachable), (std::vector<std::string>{"A", "B"}));
}

TEST(NavigationGraph, ReachableLocationsAreBreadthFirst)
{
    Graphs g("<n><A><B/><C/></A><B><D/><A/></B><C><D/><E condition='a'/></C><D><C/></D><E/></n>");
    // E is put in beforehand to show that the call replaces the list's content. The start itself
    // comes first in the result.
    std::vector<LocationNode*> list{g["E"]};
    g.graph->GetReachableLocations(g["A"], list);
    // Depth-first order would give A, B, D, C, since D leads on to C. D is reached from both B and
    // C but is listed once.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "B", "C", "D"}));
    SetDone(*g.quests, {"a"});
    g.graph->GetReachableLocations(g["A"], list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
}

TEST(NavigationGraph, AllPathsInWalkOrder)
{
    struct Case {
        const char* what;
        std::string xml;
        const char* from;
        const char* to;
        std::vector<std::string> paths;
    };
    // clang-format off
    const Case cases[] = {
        {"the copy for the second candidate follows the first path", "<n><A><B/><C/></A><B><C/></B><C/></n>", "A",
         "C", {"A -> B -> C", "A -> C"}},
        {"locks do not matter, dead ends leave the list",
         "<n><A><X/><B condition='a'/><C/></A><X/><B><C/></B><C><A/></C></n>", "A", "C",
         {"A -> B -> C", "A -> C"}},
        {"a way whose disabling quest is done is left out",
         "<n><A><B><disable><b/></disable></B><C/></A><B><C/></B><C/></n>", "A", "C", {"A -> C"}},
        {"from a location to itself", "<n><A><B/></A><B><A/></B></n>", "A", "A", {"A"}},
        {"no way at all", "<n><A/><B/></n>", "A", "B", {}},
        {"three branches", "<n><A><B/><C/><D/></A><B><D/></B><C><D/></C><D/></n>", "A", "D",
         {"A -> B -> D", "A -> C -> D", "A -> D"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        Graphs g(c.xml);
        // Done in every case, but it matters only where a disable element names b. Quest a stays
        // open, so condition='a' is a real lock, which FindAllPaths ignores.
        SetDone(*g.quests, {"b"});
        std::vector<std::unique_ptr<NavigationPath>> paths;
        g.graph->FindAllPaths(g[c.from], g[c.to], paths);
        EXPECT_EQ(Texts(paths), c.paths) << c.what;
    }
}

TEST(NavigationGraph, PathSearchOnADenseGraphIsBounded)
{
    testsupport::LogCapture log;
    // Every location leads to every other: (n-2)! simple paths and more
    // between two of them.
    const int n = 14;
    // With 14 locations, the paths that visit all of them between L0 and L1 alone number 12! =
    // 479,001,600, so a full enumeration could not finish in a usable time.
    std::string xml = "<n>";
    for (int i = 0; i < n; ++i) {
        xml += "<L" + std::to_string(i) + ">";
        for (int j = 0; j < n; ++j)
            if (j != i)
                xml += "<L" + std::to_string(j) + "/>";
        xml += "</L" + std::to_string(i) + ">";
    }
    Graphs g(xml + "</n>");
    std::vector<std::unique_ptr<NavigationPath>> paths;
    g.graph->FindAllPaths(g["L0"], g["L1"], paths);
    ASSERT_FALSE(paths.empty());
    EXPECT_LE(paths.size(), NavigationGraph::kMaxPaths);
    std::set<std::string> distinct;
    // Stopping early must not leave half-built paths behind: each one kept runs from L0 to L1,
    // visits no location twice and differs from the others.
    for (const auto& path : paths) {
        EXPECT_EQ(path->locations.front(), g["L0"]);
        EXPECT_EQ(path->locations.back(), g["L1"]);
        std::set<const LocationNode*> once(path->locations.begin(), path->locations.end());
        EXPECT_EQ(once.size(), path->locations.size()) << path->GetText();
        distinct.insert(path->GetText());
    }
    EXPECT_EQ(distinct.size(), paths.size());
    // The stop is logged once, not once for each branch given up. ASSERT guards the index on the
    // next line.
    ASSERT_EQ(log.Texts(2).size(), 1u);
    EXPECT_NE(log.Texts(2)[0].find(L"stopped after"), std::wstring::npos);
}

} // namespace
