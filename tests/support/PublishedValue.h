#pragma once
// A service a test holds by value, published while it lives: it is the
// service (so a fixture reads and changes it as it would the plain object),
// makes itself the service's process-wide pointer (`As::instance`) once made,
// and clears that pointer, if it still names it, when it goes. Fixtures hold
// these as members in creation order, so their services go in reverse order
// and no pointer outlives its object. `As` is the published base when the
// object is a derived fake (a recording sound system published as the sound
// system).
//
// For a service made later, or made again, a fixture holds a
// `VelkorEngine::Published<T>` instead.
#include <utility>

namespace testsupport {

namespace detail {
// Clears the pointer after the object has gone (a base made before the
// object and destroyed after it), as `Published` does.
template <class As>
struct Unpublisher {
    As* publishedObject_ = nullptr;
    ~Unpublisher()
    {
        if (publishedObject_ != nullptr && As::instance == publishedObject_)
            As::instance = nullptr;
    }
};
} // namespace detail

template <class T, class As = T>
class PublishedValue : private detail::Unpublisher<As>, public T {
public:
    template <class... Args>
    explicit PublishedValue(Args&&... args) : T(std::forward<Args>(args)...)
    {
        As::instance = this;
        this->publishedObject_ = this;
    }
    PublishedValue(const PublishedValue&) = delete;
    PublishedValue& operator=(const PublishedValue&) = delete;
};

// Takes the published `T` away for a scope, for a test of what code does
// without the service, and publishes it again when the scope ends.
template <class T>
class Withdrawn {
public:
    Withdrawn() : saved_(T::instance) { T::instance = nullptr; }
    ~Withdrawn() { T::instance = saved_; }
    Withdrawn(const Withdrawn&) = delete;
    Withdrawn& operator=(const Withdrawn&) = delete;

private:
    T* saved_;
};

} // namespace testsupport
