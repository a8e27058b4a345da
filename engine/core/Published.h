#pragma once
// The owner of a published service: it holds the object, makes it the
// service's process-wide pointer (`T::instance`) and, when it lets the object
// go, destroys it and clears the pointer if it still names that object. An
// owner that is never filled publishes nothing, so a service whose creation
// throws leaves no pointer behind, and owners held as members in creation
// order undo a half-finished start-up in reverse order on their own.
#include <memory>
#include <utility>

namespace VelkorEngine {

template <class T>
class Published {
public:
    Published() = default;
    explicit Published(std::unique_ptr<T> object) { Reset(std::move(object)); }
    ~Published() { Reset(); }
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    // Makes the object (of type T or one derived from it) and publishes it.
    // A constructor that throws leaves the owner empty and the pointer as it
    // was before the call cleared it.
    template <class Made = T, class... Args>
    Made& Make(Args&&... args)
    {
        Reset();
        auto made = std::make_unique<Made>(std::forward<Args>(args)...);
        Made& result = *made;
        Reset(std::move(made));
        return result;
    }

    // Destroys the object held (clearing the pointer if it names it), then
    // holds and publishes the one given, if any.
    void Reset(std::unique_ptr<T> object = nullptr)
    {
        if (object_) {
            T* old = object_.get();
            const bool published = T::instance == old;
            object_.reset();
            if (published)
                T::instance = nullptr;
        }
        object_ = std::move(object);
        if (object_)
            T::instance = object_.get();
    }

    T* get() const { return object_.get(); }
    T* operator->() const { return object_.get(); }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    std::unique_ptr<T> object_;
};

} // namespace VelkorEngine
