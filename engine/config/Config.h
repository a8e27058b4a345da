#pragma once
// The registry of console variables (named settings bound to fields of their
// owners) and commands (named triggers), with the configuration file that
// keeps the saved variables between runs.
//
// Names are case-insensitive: every name is lower-cased before use. An
// unknown name never fails: setters do nothing, getters give empty text,
// false or 0 (and 0 from GetCommandState reads as fired).
#include "engine/core/GlobalPointerHolder.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {

enum ConfigVariableType : int32_t {
    ConfigInt = 0,
    ConfigFloat = 1,
    ConfigBool = 2,
    ConfigString = 3,
    ConfigCommand = 4,
};

// One registered name.
struct ConfigVariable {
    int32_t type = ConfigInt;
    bool saved = false;
    void* storage = nullptr; // the owner's field (int32_t, float, bool or std::string); null for commands
    std::string defaultText;
    uint8_t commandState = 0; // commands: 1 idle, 0 fired
    bool watch = false;
    int32_t lastInt = 0;
    float lastFloat = 0.0f;
    bool lastBool = false;
    std::string lastString;
    bool changed = false;
    bool detached = false; // the owner has gone; the value lives on in keptText
    std::string keptText;
    // Numbers outside [minimum, maximum] are brought into it when set (and
    // not-a-number or infinite floats fall back to the default).
    bool bounded = false;
    double minimum = 0.0;
    double maximum = 0.0;
};

// Results of Config::ExecuteLine.
enum ConfigLineResult : int32_t {
    ConfigLineApplied = 0,
    ConfigLineNoValue = 3,
    ConfigLineUnknownName = 4,
    ConfigLineEmpty = 5,
};

class Config : public GlobalPointerHolder<Config> {
public:
    // `folder` and `name` make the file path (folder + "\" + name + ".ini";
    // an empty name is "Velkor Engine"). Registers the engine's variables.
    Config(const std::wstring& folder, const std::wstring& name, bool forceVideoMode, const std::string& videoMode,
           bool forceFullScreen, bool fullScreenDefault);
    virtual ~Config();
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    // Creates the entry and sets the storage to the default (then to a line
    // of the file still waiting for this name), or re-attaches a detached
    // entry to new storage with its kept value. An attached name is left alone.
    void RegisterVariable(const std::string& defaultText, const std::string& name, int32_t type, bool saved,
                          void* storage, bool watch);
    // The owner goes away: the entry keeps its value as text.
    void DetachVariable(const std::string& name);
    // Bounds an integer or float variable: its current value and every value
    // set from now on (configuration file, console) is brought into range,
    // with a log warning naming the variable.
    void SetRange(const std::string& name, double minimum, double maximum);
    // Lines of the configuration file longer than this are ignored.
    static constexpr std::size_t MaxLineLength = 4096;
    // Applies one "name value" line; see ConfigLineResult. `outName` receives
    // the lower-cased name.
    int32_t ExecuteLine(const std::string& line, std::string* outName = nullptr);
    void SetValueText(const std::string& name, const std::string& text);
    std::string GetValueText(const std::string& name) const;
    std::string GetDefaultText(const std::string& name) const;
    void ResetToDefault(const std::string& name);
    void SetCommandState(const std::string& name, uint8_t state);
    uint8_t GetCommandState(const std::string& name) const;
    bool IsChanged(const std::string& name) const;
    void GetVariableNames(std::vector<std::string>& out) const;

    // Reads the configuration file (a missing or unreadable file leaves the
    // defaults). Writes it; the old file is replaced only by a complete one.
    void Load();
    void Save();
    // Frame begin: the reset command and the change detection of watched
    // variables. Frame end: every changed flag is cleared.
    void Update();
    void EndFrame();

    const ConfigVariable* Find(const std::string& name) const;

    std::wstring iniPath;
    std::map<std::string, std::unique_ptr<ConfigVariable>> variables;
    std::map<std::string, std::string> pendingLines;
    bool forceVideoMode = false;
    bool forceFullScreen = false;
    bool fullScreen = false;
    bool vsync = true;
    float brightness = 1.0f;
    float contrast = 1.0f;
    float gamma = 1.0f;
    bool useMipMapping = true;
    bool showOctreeNodes = false;
    bool showFacesEdges = false;
    bool showFacesNormals = false;
    bool showMipMaps = false;
    int32_t textureAnisotropy = 1;
    bool invertMouse = false;
    int32_t screenshotFormat = 0;
    bool limitFrameRate = true;

private:
    ConfigVariable* FindEntry(const std::string& lowerName) const;
    // The number a text sets, brought into the variable's range.
    double Bounded(const std::string& name, const ConfigVariable& entry, const std::string& text) const;
    void ResetAll();
};

} // namespace VelkorEngine
