#pragma once
// Lower-bound binary search over a list kept in byte-wise name order (unsigned
// bytes, as strcmp orders them). Finds the first of equal names.
#include <cstddef>
#include <cstring>

namespace VelkorEngine {

// `nameOf(list[i])` gives the zero-terminated name of entry i.
template <class List, class NameOf>
bool FindSortedByName(const List& list, std::size_t count, const char* name, std::size_t* index, NameOf nameOf)
{
    std::size_t start = 0;
    std::size_t remaining = count;
    while (remaining > 0) {
        std::size_t half = remaining / 2;
        if (std::strcmp(nameOf(list[start + half]), name) < 0) {
            start += half + 1;
            remaining -= half + 1;
        } else {
            remaining = half;
        }
    }
    bool found = start < count && std::strcmp(nameOf(list[start]), name) == 0;
    if (index)
        *index = start;
    return found;
}

} // namespace VelkorEngine
