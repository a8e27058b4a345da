#include "quest_engine/gameplay/SavedName.h"

#include <type_traits>

namespace QuestEngine {

namespace {

template <class Text>
bool IsSafe(const Text& name)
{
    if (name.empty() || name.size() > 254)
        return false;
    for (auto c : name) {
        const auto unit = static_cast<unsigned long>(static_cast<std::make_unsigned_t<decltype(c)>>(c));
        if (unit < 0x20 || c == '/' || c == '\\' || c == ':')
            return false;
    }
    // "." and ".." (and any name of dots only) name the folder itself or its
    // parent; a name containing ".." anywhere is refused as well.
    for (std::size_t i = 0; i + 1 < name.size(); ++i)
        if (name[i] == '.' && name[i + 1] == '.')
            return false;
    return !(name.size() == 1 && name[0] == '.');
}

} // namespace

bool IsSafeFileName(const std::string& name) { return IsSafe(name); }
bool IsSafeFileName(const std::wstring& name) { return IsSafe(name); }

} // namespace QuestEngine
