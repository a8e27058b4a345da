#pragma once
// A conversation: every text under "gameplay/dialogs/<list>/" of the text
// catalogue, in key order, shown one phrase at a time in the HUD scene's
// dialog area. Each phrase fades in, waits for a click (or, in a modal
// dialog, for a script to set "_show_next_dialog_phrase") and fades out;
// each click while a phrase fades out passes over one more phrase, as long
// as one is left after it.
#include <cstdint>
#include <string>
#include <vector>

namespace VelkorEngine {
class GUITextLabel;
class GUIWindow;
} // namespace VelkorEngine
namespace GUITools {
class GUITextTool;
}
namespace SceneTools {
class ScenePlayer;
class SceneVariableManager;
} // namespace SceneTools

namespace TheGame {

class Dialog {
public:
    enum State : int32_t {
        Idle = 0,
        FadingIn = 1,
        Shown = 2,
        FadingOut = 3
    };

    static constexpr const char* kPrefix = "gameplay/dialogs/";
    static constexpr const char* kCurrentPhraseVariable = "_current_dialog_phrase";
    static constexpr const char* kShowNextVariable = "_show_next_dialog_phrase";
    static constexpr float kFadeRate = 3.0f;

    // Finds the "dialog_text_area" label and the "dialog_text_parent" window
    // of the HUD scene; either missing is fatal.
    Dialog(const GUITools::GUITextTool* texts, SceneTools::SceneVariableManager* variables,
           SceneTools::ScenePlayer* hudScene);
    virtual ~Dialog() = default;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // An empty list is fatal.
    void Start(const std::string& list, bool modal);
    // Whether the text catalogue holds a phrase under `list`.
    bool HasPhrases(const std::string& list) const;
    void ShowPhrase();
    void Update();
    void Stop();

    const GUITools::GUITextTool* texts = nullptr;
    SceneTools::SceneVariableManager* variables = nullptr;
    SceneTools::ScenePlayer* scene = nullptr;
    VelkorEngine::GUITextLabel* label = nullptr;
    VelkorEngine::GUIWindow* parentWindow = nullptr;
    std::string* currentPhrase = nullptr;
    std::string* showNext = nullptr;
    std::string listName;
    std::string prefix;
    std::vector<std::string> phrases;
    int32_t index = 0;
    int32_t state = Idle;
    float alpha = 0.0f;
    bool active = false;
    bool stopRequested = false;
    bool modal = false;
    // Clicks taken while a phrase faded out: each passes over a phrase.
    int32_t skipped = 0;

private:
    bool AdvanceRequested() const;
    // A click of this frame on a dialog that is not modal, noted as taken.
    bool TakesClick() const;
    // The phrases left after the one fading out and those passed over.
    int32_t LinesAfterFadingOne() const;
};

} // namespace TheGame
