#pragma once
// Process-wide pointer of a service that exists once. The creator publishes the
// service by setting `instance`; the service's destructor clears it again so a
// dangling pointer can never be reached after shut-down.

namespace VelkorEngine {

template <class T>
class GlobalPointerHolder {
public:
    static inline T* instance = nullptr;

protected:
    GlobalPointerHolder() = default;
    ~GlobalPointerHolder()
    {
        if (instance != nullptr && static_cast<GlobalPointerHolder<T>*>(instance) == this)
            instance = nullptr;
    }
    GlobalPointerHolder(const GlobalPointerHolder&) = delete;
    GlobalPointerHolder& operator=(const GlobalPointerHolder&) = delete;
};

} // namespace VelkorEngine
