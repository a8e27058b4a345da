/*
 * Checks that the pointer list deletes what it still holds but not what was removed, that a
 * published service clears its global pointer only when that very object dies, and that derived
 * errors are caught by their base with the message intact.
 */
#include "engine/core/Errors.h"
#include "engine/core/GlobalPointerHolder.h"
#include "engine/core/ObjectManager.h"

#include <gtest/gtest.h>

using namespace VelkorEngine;

namespace {

// Counts destructor calls in a counter owned by the test, which has to outlive the objects.
struct Tracked {
    explicit Tracked(int& deletions) : deletions(deletions) {}
    virtual ~Tracked() { ++deletions; }
    int& deletions;
};

// Deriving from the holder with its own type gives this struct an instance pointer of its own.
struct Service : GlobalPointerHolder<Service> {};

} // namespace

TEST(ObjectManager, RemoveSwapsLastIntoGapAndKeepsOwnershipWithCaller)
{
    int deletions = 0;
    auto* a = new Tracked(deletions);
    auto* b = new Tracked(deletions);
    auto* c = new Tracked(deletions);
    {
        ObjectManager<Tracked> list;
        list.Add(a);
        list.Add(b);
        list.Add(c);
        EXPECT_FALSE(list.Remove(nullptr));
        Tracked outsider(deletions);
        EXPECT_FALSE(list.Remove(&outsider));
        ASSERT_EQ(list.Size(), 3u);

        // Removal does not keep the order: from a, b, c the last element moves into the gap,
        // leaving c, b. An index held across Remove may then name another object.
        EXPECT_TRUE(list.Remove(a));
        ASSERT_EQ(list.Size(), 2u);
        EXPECT_EQ(list[0], c);
        EXPECT_EQ(list[1], b);
        EXPECT_EQ(deletions, 0);
        delete a;
    }
    // b and c deleted once each by the list, a by us, outsider on its scope.
    EXPECT_EQ(deletions, 4);
}

TEST(ObjectManager, RemovingTheOnlyElementEmptiesTheList)
{
    int deletions = 0;
    auto* a = new Tracked(deletions);
    ObjectManager<Tracked> list;
    list.Add(a);
    EXPECT_TRUE(list.Remove(a));
    EXPECT_EQ(list.Size(), 0u);
    delete a;
}

TEST(GlobalPointerHolder, DestroyedServiceClearsItsPointer)
{
    EXPECT_EQ(Service::instance, nullptr);
    auto* service = new Service;
    Service::instance = service;
    Service other; // another object of the type does not clear it
    EXPECT_EQ(Service::instance, service);
    delete service;
    EXPECT_EQ(Service::instance, nullptr);
}

TEST(Errors, DerivedErrorsAreCaughtAsErrorWithTheirMessage)
{
    EXPECT_EQ(Error().message, L"Unknown error");
    try {
        throw FileError(L"Failed to open 'x' file");
    } catch (const Error& e) {
        EXPECT_EQ(e.message, L"Failed to open 'x' file");
    }
    try {
        throw FatalError(L"broken");
    } catch (const Error& e) {
        EXPECT_EQ(e.message, L"broken");
    }
}
