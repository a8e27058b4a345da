/*
 * Unlocks the console by profile name or typed phrase, changes the game speed from the keyboard
 * and formats a texture list. CheatMode::Update first applies the profile rule; then, if the
 * console is still disabled, it collects at most one typed character per call in buffer until that
 * equals the phrase. ProcessTimeKeys needs a further call to end a single step, which it remembers
 * in timeKeysSingleStep.
 */
#include "game_framework/CheatMode.h"

#include "engine/core/Helpers.h"
#include "engine/core/TimerManager.h"
#include "engine/input/Controls.h"
#include "game_framework/ProfileBase.h"

#include <algorithm>

namespace GameFramework {

bool timeKeysSingleStep = false;

// Expects a lower-cased phrase, as Update passes it; upper-case letters would be skipped. "abba c"
// gives A, B, C, SPACE.
std::vector<std::string> CheatMode::WatchedKeys(const std::string& phrase)
{
    std::vector<std::string> keys;
    bool space = false;
    for (char c : phrase) {
        if (c == ' ') {
            space = true;
        } else if (c >= 'a' && c <= 'z') {
            std::string key(1, static_cast<char>(c - 'a' + 'A'));
            if (std::find(keys.begin(), keys.end(), key) == keys.end())
                keys.push_back(key);
        }
    }
    if (space)
        keys.push_back("SPACE");
    return keys;
}

bool CheatMode::Update(CheatConsole& console, const ProfileBase* active, const VelkorEngine::Controls& controls,
                       const std::string& phraseSetting, const std::string& profileName)
{
    const std::string phrase = VelkorEngine::ToLowerCopy(phraseSetting);
    const bool cheatProfile =
        active != nullptr && !profileName.empty() && active->GetDisplayName() == VelkorEngine::ToWide(profileName);

    // The profile gate.
    if (console.IsEnabled()) {
        // phraseCheat keeps an enabled console enabled under any active profile; with no active
        // profile the console closes regardless.
        if (!(active != nullptr && (cheatProfile || phraseCheat))) {
            console.SetEnabled(false);
            console.Close();
        }
    } else if (cheatProfile) {
        console.SetEnabled(true);
    }
    if (console.IsEnabled() || phrase.empty())
        return false;

    // The phrase watch: the first watched key that went down in this frame.
    std::string typed;
    // One key counts per call, by its place in the watched list: for "ba", with A and B pressed in
    // one frame, b is taken.
    for (const std::string& key : WatchedKeys(phrase))
        if (controls.IsPressed(key)) {
            typed = key == "SPACE" ? std::string(" ") : std::string(1, static_cast<char>(key[0] - 'A' + 'a'));
            break;
        }
    if (typed.empty())
        return false;
    buffer += typed;

    if (buffer == phrase) {
        buffer.clear();
        console.SetEnabled(true);
        console.Open();
        phraseCheat = true;
        return true;
    }
    // With the phrase "abc", typing a, b, a gives "aba", which does not occur in it; A went down
    // in this frame, so buffer becomes "a".
    if (!buffer.empty() && (buffer[0] != phrase[0] || phrase.find(buffer) == std::string::npos)) {
        // A wrong letter: a new attempt starts when it is the first letter.
        const char first = phrase[0];
        std::string firstKey = first == ' ' ? std::string("SPACE") : std::string(1, static_cast<char>(first - 'a' + 'A'));
        buffer = controls.IsPressed(firstKey) ? std::string(1, first) : std::string();
    }
    return false;
}

void ProcessTimeKeys(const VelkorEngine::Controls& controls, VelkorEngine::TimerManager& timers)
{
    // Handled before the modifier test, so a step ends in a pause even if the keys have been
    // released.
    if (timeKeysSingleStep) {
        timeKeysSingleStep = false;
        timers.SetSpeed(0.0f);
    }
    if (!controls.IsDown("LSHIFT") || !controls.IsDown("LALT"))
        return;
    if (controls.IsPressed("LEFTARROW")) {
        timers.SetSpeed(0.1f);
    } else if (controls.IsPressed("RIGHTARROW")) {
        timers.SetSpeed(5.0f);
    } else if (controls.IsPressed("UPARROW")) {
        if (timers.speed < 0.0001f) {
            timers.SetSpeed(1.0f);
            timeKeysSingleStep = true;
        } else {
            timers.SetSpeed(0.0f);
        }
    } else if (controls.IsPressed("DOWNARROW")) {
        timers.SetSpeed(1.0f);
    }
}

std::vector<std::wstring> LoadedTextureLines(std::vector<TextureUse> textures)
{
    // Equal sizes keep their given order: 300, 100, 300 bytes become 100, then the two 300s as
    // they came.
    std::stable_sort(textures.begin(), textures.end(),
                     [](const TextureUse& a, const TextureUse& b) { return a.bytes < b.bytes; });
    std::vector<std::wstring> lines;
    for (std::size_t i = 0; i < textures.size(); ++i)
        lines.push_back(L"Texture " + VelkorEngine::IntToWString(static_cast<int32_t>(i), 5) + L": " +
                        VelkorEngine::ToWide(textures[i].name) + L" (used memory: " +
                        VelkorEngine::UIntToWString(textures[i].bytes) + L")");
    return lines;
}

} // namespace GameFramework
