#pragma once
// A scene variable of a fixed name as a per-frame reader keeps it: the
// name is looked up in the store only until the variable exists, then its
// live value string is kept (the store never moves or removes a value), so
// reading it every frame copies neither the name nor the value. While the
// variable is missing the name is looked up again only after the store has
// grown, since a store only ever gains variables.
#include <string>
#include <string_view>

namespace SceneTools {

class SceneVariableManager;

class NamedVariable {
public:
    NamedVariable() = default;
    explicit NamedVariable(std::string name) : name(std::move(name)) {}

    const std::string& Name() const { return name; }
    // Forgets the store's value (for a new store or a new name).
    void Reset(std::string newName);

    // The current value; empty while the variable does not exist, which a
    // read does not create.
    const std::string& Get(const SceneVariableManager* store);
    bool IsSet(const SceneVariableManager* store) { return !Get(store).empty(); }
    // Assigns in place, creating the variable as the store's SetVariable
    // does.
    void Set(SceneVariableManager* store, std::string_view value);

private:
    std::string name;
    const std::string* found = nullptr; // the live value, once it exists
    std::string* bound = nullptr;       // the same, writable, once written
    // The store and its size when the name was last missing there.
    const SceneVariableManager* missingIn = nullptr;
    std::size_t missingAtSize = 0;
};

} // namespace SceneTools
