/*
 * Checks the owner that keeps a service alive and publishes it through the static instance pointer
 * of its type. Services append to a shared event list as they come and go, so the tests can
 * compare the order of creation, destruction and unpublishing. One kind of service clears its own
 * pointer through a base class and the other leaves that to the owner.
 */
#include "engine/core/GlobalPointerHolder.h"
#include "engine/core/Published.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using VelkorEngine::Published;

namespace {

// Shared by the tests, so each one that compares it clears it first.
std::vector<std::string> events;

// A service that notes its life and may refuse to be made.
struct Service : VelkorEngine::GlobalPointerHolder<Service> {
    explicit Service(std::string name, bool fail = false) : name(std::move(name))
    {
        // Throwing before the event is noted leaves no trace of a refused service, and its
        // destructor does not run either.
        if (fail)
            throw std::runtime_error("refused");
        events.push_back("made " + this->name);
    }
    // Virtual because a Derived is destroyed through an owner of Service. The suffix shows whether
    // the pointer still named this object at that moment.
    virtual ~Service() { events.push_back("gone " + name + (instance == this ? " published" : "")); }
    std::string name;
};

struct Derived : Service {
    Derived() : Service("derived") {}
};

// A service that does not clear its own pointer.
struct Plain {
    static inline Plain* instance = nullptr;
};

TEST(PublishedTest, PublishesWhileItHoldsAndClearsAfterwards)
{
    events.clear();
    {
        Published<Service> owner;
        EXPECT_FALSE(owner);
        Service& first = owner.Make("first");
        EXPECT_EQ(Service::instance, &first);

        // A replacement destroys the old object while it is still published.
        owner.Make<Derived>();
        EXPECT_EQ(Service::instance, owner.get());
        EXPECT_EQ(owner->name, "derived");
    }
    EXPECT_EQ(Service::instance, nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"made first", "gone first published", "made derived",
                                                "gone derived published"}));

    {
        Published<Plain> plain(std::make_unique<Plain>());
        EXPECT_EQ(Plain::instance, plain.get());
    }
    EXPECT_EQ(Plain::instance, nullptr);
}

TEST(PublishedTest, AFailedMakeLeavesNothingPublished)
{
    events.clear();
    Published<Service> owner;
    owner.Make("old");
    EXPECT_THROW(owner.Make("new", true), std::runtime_error);
    // The old service was destroyed before the new one was tried, so a failure leaves the owner
    // empty instead of restoring it.
    EXPECT_FALSE(owner);
    EXPECT_EQ(Service::instance, nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"made old", "gone old published"}));
}

TEST(PublishedTest, MembersUnwindInReverseOrderWhenAConstructorThrows)
{
    events.clear();
    struct Two {
        Two()
        {
            a.Make("a");
            // The throw leaves the constructor body, so ~Two does not run but the finished members
            // are destroyed, b first and plain last. The failed Make must not disturb the pointer
            // to a, which is still published when a goes.
            b.Make("b", true);
        }
        Published<Plain> plain{std::make_unique<Plain>()};
        Published<Service> a;
        Published<Service> b;
    };
    EXPECT_THROW(Two(), std::runtime_error);
    EXPECT_EQ(Service::instance, nullptr);
    EXPECT_EQ(Plain::instance, nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"made a", "gone a published"}));
}

// A pointer that names another object than the one held is left alone.
TEST(PublishedTest, ClearsOnlyItsOwnObject)
{
    Published<Plain> owner(std::make_unique<Plain>());
    Plain other;
    Plain::instance = &other;
    owner.Reset();
    EXPECT_EQ(Plain::instance, &other);
    // Cleared by hand because other is about to go out of scope and the static pointer would
    // outlive it.
    Plain::instance = nullptr;
}

} // namespace
