#include "game/play/dialog/Dialog.h"

#include "engine/core/ClickReceivers.h"
#include "engine/core/FrameTime.h"
#include "engine/core/Helpers.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/gui/GUIWindow.h"
#include "engine/gui_text/GUITextTool.h"
#include "engine/input/Controls.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <algorithm>

namespace TheGame {

namespace {

SceneTools::SceneLayer* FirstLayerNamed(SceneTools::ScenePlayer* scene, const std::string& name)
{
    std::vector<SceneTools::SceneLayer*> found;
    if (scene != nullptr && scene->GetLayerContainer() != nullptr)
        scene->GetLayerContainer()->FindLayersByName(name, found);
    return found.empty() ? nullptr : found.front();
}

} // namespace

Dialog::Dialog(const GUITools::GUITextTool* texts, SceneTools::SceneVariableManager* variables,
               SceneTools::ScenePlayer* hudScene)
    : texts(texts), variables(variables), scene(hudScene)
{
    SceneTools::SceneLayer* area = FirstLayerNamed(scene, "dialog_text_area");
    if (area == nullptr)
        VelkorEngine::RaiseFatal(L"Dialog: Cannot find layer 'dialog_text_area'!");
    label = area->GetSprite() ? dynamic_cast<VelkorEngine::GUITextLabel*>(area->GetSprite()->GetControl()) : nullptr;
    if (label == nullptr)
        VelkorEngine::RaiseFatal(L"Dialog: layer 'dialog_text_area' is not a text label!");
    SceneTools::SceneLayer* parent = FirstLayerNamed(scene, "dialog_text_parent");
    if (parent == nullptr || parent->GetWindow() == nullptr)
        VelkorEngine::RaiseFatal(L"Dialog: Cannot find layer 'dialog_text_parent'!");
    parentWindow = parent->GetWindow();
    parentWindow->SetAlpha(0.0f);
    currentPhrase = variables->BindVariable(kCurrentPhraseVariable);
    showNext = variables->BindVariable(kShowNextVariable);
}

void Dialog::Start(const std::string& list, bool modalDialog)
{
    listName = list;
    prefix = kPrefix + list + "/";
    alpha = 0.0f;
    modal = modalDialog;
    active = true;
    stopRequested = false;
    phrases.clear();
    if (texts != nullptr)
        texts->GetSubKeys(prefix, phrases);
    // Byte-wise key order, whatever order the catalogue keeps.
    std::sort(phrases.begin(), phrases.end());
    if (phrases.empty()) {
        active = false;
        VelkorEngine::RaiseFatal(L"Dialog list '" + VelkorEngine::ToWide(list) + L"' is empty!");
    }
    index = 0;
    skipped = 0;
    showNext->clear();
    ShowPhrase();
    state = FadingIn;
}

bool Dialog::HasPhrases(const std::string& list) const
{
    std::vector<std::string> keys;
    if (texts != nullptr)
        texts->GetSubKeys(kPrefix + list + "/", keys);
    return !keys.empty();
}

void Dialog::ShowPhrase()
{
    if (index < 0 || std::size_t(index) >= phrases.size())
        return;
    const std::string& key = phrases[std::size_t(index)];
    if (texts != nullptr)
        label->SetText(texts->GetText(prefix + key));
    *currentPhrase = key;
}

bool Dialog::AdvanceRequested() const
{
    if (!showNext->empty())
        return true;
    return TakesClick();
}

bool Dialog::TakesClick() const
{
    const VelkorEngine::Controls* controls = VelkorEngine::Controls::instance;
    if (modal || controls == nullptr || !controls->IsPressed("MOUSE1"))
        return false;
    // A click anywhere moves the dialog on: it takes the click. Its window
    // stands for it, so that the GUI knows the click's taker: while a line
    // is left to move on to, the window takes clicks anywhere and stays,
    // though it fades between lines; the click on the last line closes it.
    VelkorEngine::ClickReceivers::Note(parentWindow != nullptr ? static_cast<const void*>(parentWindow) : this,
                                       "the dialog");
    return true;
}

void Dialog::Update()
{
    if (active) {
        const float step = kFadeRate * VelkorEngine::CurrentFrameTime();
        if (state == FadingIn) {
            alpha = std::clamp(alpha + step, 0.0f, 1.0f);
            if (alpha > 0.9999f) {
                state = Shown;
                alpha = 1.0f;
            }
            if (AdvanceRequested())
                state = FadingOut;
        } else if (state == Shown) {
            if (AdvanceRequested())
                state = FadingOut;
        } else if (state == FadingOut) {
            // A click while a line fades out moves the dialog on by one
            // more line, as long as there is one to move on to.
            if (LinesAfterFadingOne() > 0 && TakesClick())
                ++skipped;
            alpha = std::clamp(alpha - step, 0.0f, 1.0f);
            if (alpha < 0.0001f) {
                ++index;
                if (std::size_t(index) >= phrases.size() || stopRequested) {
                    state = Idle;
                    index = int32_t(phrases.size()) - 1;
                    active = false;
                    skipped = 0;
                    currentPhrase->clear();
                } else {
                    ShowPhrase();
                    state = FadingIn;
                    if (skipped > 0) {
                        --skipped;
                        state = FadingOut;
                    }
                }
            }
        }
    }
    parentWindow->SetAlpha(std::clamp(alpha, 0.0f, 1.0f));
    // The window takes clicks anywhere while a click would move the dialog
    // on to a line still to come.
    parentWindow->takesClicksAnywhere =
        active && !modal && (state != FadingOut || LinesAfterFadingOne() > 0);
    showNext->clear();
}

int32_t Dialog::LinesAfterFadingOne() const
{
    if (stopRequested)
        return 0;
    return int32_t(phrases.size()) - 1 - index - skipped;
}

void Dialog::Stop()
{
    if (!active)
        return;
    state = (state >= FadingIn && state <= FadingOut) ? int32_t(FadingOut) : int32_t(Idle);
    stopRequested = true;
    currentPhrase->clear();
    showNext->clear();
}

} // namespace TheGame
