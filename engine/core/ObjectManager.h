#pragma once
// Owning list of the objects of one kind that a manager hands out. Removal
// swaps the last element into the gap and hands ownership back to the caller;
// the list deletes whatever it still holds when it is destroyed.
#include <cstddef>
#include <vector>

namespace VelkorEngine {

template <class T>
class ObjectManager {
public:
    ObjectManager() = default;
    ObjectManager(const ObjectManager&) = delete;
    ObjectManager& operator=(const ObjectManager&) = delete;

    virtual ~ObjectManager()
    {
        // Take the list first so that a destructor that removes itself from
        // this list sees a consistent (empty) one.
        std::vector<T*> items;
        items.swap(objects);
        for (T* object : items)
            delete object;
    }

    void Add(T* object) { objects.push_back(object); }

    bool Remove(T* object)
    {
        if (object == nullptr)
            return false;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if (objects[i] == object) {
                if (i + 1 != objects.size())
                    objects[i] = objects.back();
                objects.pop_back();
                return true;
            }
        }
        return false;
    }

    std::size_t Size() const { return objects.size(); }
    T* operator[](std::size_t index) const { return objects[index]; }
    T* At(std::size_t index) const { return objects[index]; }
    const std::vector<T*>& Objects() const { return objects; }

private:
    std::vector<T*> objects;
};

} // namespace VelkorEngine
