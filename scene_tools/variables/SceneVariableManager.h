#pragma once
// The store of named text variables through which scenes, their scripts, the
// screens and the play logic talk to each other. A variable, once created,
// lives as long as the store, and its value string never moves: callers may
// bind its address once and poll it every frame.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {
class FileBinary;
}

namespace SceneTools {

// The saved form of a store: name, value, name, value, ... in name order.
class SceneVariableManagerState {
public:
    static constexpr uint32_t Version = 100;

    virtual ~SceneVariableManagerState() = default;
    // The record: u32 pair count, then each string as u32 length and the
    // text with its zero. Read bounds the count by the bytes left and
    // changes the list only when the whole record was read.
    void Write(VelkorEngine::FileBinary& file) const;
    void Read(VelkorEngine::FileBinary& file);
    // The "SVMSF" file holding one record. Saving goes through a temporary
    // file; failures are logged and answered false, leaving the old file
    // resp. the list as it was.
    bool SaveToFile(const std::wstring& path) const;
    bool LoadFromFile(const std::wstring& path);

    std::vector<std::string> values;
};

class SceneVariableManager {
public:
    SceneVariableManager() = default;
    virtual ~SceneVariableManager() = default;
    SceneVariableManager(const SceneVariableManager&) = delete;
    SceneVariableManager& operator=(const SceneVariableManager&) = delete;

    // Assigns in place when the name exists, else creates the variable.
    void SetVariable(const std::string& name, const std::string& value);
    // The live value string of the name, created empty when missing.
    std::string* BindVariable(const std::string& name);
    // A copy of the value; empty for an unknown name, which is not created.
    std::string GetVariable(const std::string& name) const;
    // The live value string of the name, or null for an unknown name, which
    // is not created. A found address stays valid and current for the
    // store's life, so a reader may look a name up once and keep it.
    const std::string* FindVariable(const std::string& name) const;

    void SaveState(SceneVariableManagerState& state) const;
    // Sets every pair of the state in its order; nothing is removed.
    void LoadState(const SceneVariableManagerState& state);

    std::size_t Size() const { return variables.size(); }

private:
    // Byte-wise name order; each value is allocated on its own so that its
    // address survives every later insertion.
    std::map<std::string, std::unique_ptr<std::string>> variables;
    const std::string defaultValue;
};

} // namespace SceneTools
