#pragma once
// The hidden developer tools of the game object: the cheat mode (which is
// nothing but the console being enabled), the time keys that speed up, slow
// down, pause and single-step the game while it is on, and the text of the
// loaded-textures listing.
#include <cstdint>
#include <string>
#include <vector>

namespace VelkorEngine {
class Controls;
class TimerManager;
}

namespace GameFramework {

class ProfileBase;

// What the cheat mode needs of the console panel.
class CheatConsole {
public:
    virtual ~CheatConsole() = default;
    virtual bool IsEnabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    // Opens a closed or closing console with an empty, focused input line.
    virtual void Open() = 0;
    // When opening or open: closing, with its input line disabled.
    virtual void Close() = 0;
};

class CheatMode {
public:
    // Defaults of the two settings that unlock the cheat mode
    // (d_cheat_phrase and d_cheat_profile_name).
    static constexpr const char* DefaultPhrase = "u so plimbed";
    static constexpr const char* DefaultProfileName = "qorvimaslet";

    // The key names watched for a phrase: the upper-case letter of every
    // letter of the phrase in the order of its first occurrence, then
    // "SPACE" when the phrase has a blank. Other characters cannot be typed.
    static std::vector<std::string> WatchedKeys(const std::string& phrase);

    // One frame: the profile gate, then the phrase watch while the console
    // is disabled. True when the phrase was completed in this frame (the
    // console is then enabled and opened; the caller prints the help).
    // `phrase` is lower-cased; an empty phrase never matches.
    bool Update(CheatConsole& console, const ProfileBase* activeProfile, const VelkorEngine::Controls& controls,
                const std::string& phrase, const std::string& profileName);

    std::string buffer;       // the letters typed so far
    bool phraseCheat = false; // the phrase was typed once in this run
};

// Set by UPARROW from a paused game: the next frame pauses again.
extern bool timeKeysSingleStep;
// The time keys (LSHIFT + LALT + an arrow); call only while the cheat mode is on.
void ProcessTimeKeys(const VelkorEngine::Controls& controls, VelkorEngine::TimerManager& timers);

struct TextureUse {
    std::string name;
    uint32_t bytes = 0;
};
// "Texture 00000: <name> (used memory: <bytes>)" for every texture, the
// smallest first.
std::vector<std::wstring> LoadedTextureLines(std::vector<TextureUse> textures);

} // namespace GameFramework
