/*
 * Keeps addresses found in a store, so once Get or Set holds one, it ignores its store argument
 * until Reset.
 */
#include "scene_tools/variables/NamedVariable.h"

#include "scene_tools/variables/SceneVariableManager.h"

namespace SceneTools {

namespace {
const std::string emptyValue;
}

void NamedVariable::Reset(std::string newName)
{
    name = std::move(newName);
    found = nullptr;
    bound = nullptr;
    // missingAtSize may stay stale, since it counts only when the store equals missingIn.
    missingIn = nullptr;
}

const std::string& NamedVariable::Get(const SceneVariableManager* store)
{
    // After a miss at size 5, the search resumes at size 6.
    if (found == nullptr && store != nullptr && (store != missingIn || store->Size() != missingAtSize)) {
        found = store->FindVariable(name);
        if (found == nullptr) {
            missingIn = store;
            missingAtSize = store->Size();
        }
    }
    return found != nullptr ? *found : emptyValue;
}

void NamedVariable::Set(SceneVariableManager* store, std::string_view value)
{
    if (bound == nullptr) {
        if (store == nullptr)
            return;
        bound = store->BindVariable(name);
        found = bound;
    }
    bound->assign(value.data(), value.size());
}

} // namespace SceneTools
