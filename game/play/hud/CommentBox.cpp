/*
 * Shows one line of text on a strip and fades both together. Show fits the strip and label to the
 * visible width, sets the text and starts the timing; Update then advances the timing once a frame
 * and copies its fade to both alphas. CommentTiming holds the whole state of a comment, so a new
 * Show simply restarts it.
 */
#include "game/play/hud/CommentBox.h"

#include "engine/core/FrameTime.h"
#include "engine/gui/GUIWindow.h"
#include "engine/shaders/Shader.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/input/Controls.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sprites/Sprite2D.h"

#include <algorithm>

namespace TheGame {

using VelkorEngine::Vector2;

void CommentTiming::Start(std::size_t characters, float seconds, bool dismissible)
{
    fade = 0.0f;
    clickToDismiss = dismissible;
    // A text of 40 characters shown for 2 seconds stays for 2 + 0.05 * 40 = 4 seconds, fades
    // included.
    timeLeft = seconds + 0.05f * float(characters);
}

// Works by the time left: above 1 second the fade rises, between 1 and 0.3 it is held at 1, and
// from 0.3 down it falls. At 3 per second a full fade takes a third of a second, so about 0.1 is
// left when the time runs out, and the idle branch then drops it to 0. Clicks count only while
// more than 1 second is left.
float CommentTiming::Advance(float dt, bool clicked)
{
    if (!Active()) {
        fade = 0.0f;
        return 0.0f;
    }
    timeLeft -= dt;
    if (timeLeft <= 0.3f) {
        fade = std::clamp(fade - 3.0f * dt, 0.0f, 1.0f);
    } else if (timeLeft > 1.0f) {
        fade = std::clamp(fade + 3.0f * dt, 0.0f, 1.0f);
        // A click skips to the fade-out once the text is half visible.
        if (clickToDismiss && clicked && fade > 0.5f)
            timeLeft = 0.3f;
    } else {
        fade = 1.0f;
    }
    return fade;
}

CommentBox::CommentBox(const GameTools::DataKeeper* gameData, VelkorEngine::GUIWindow* parent)
{
    const VelkorEngine::ShaderDescriptor* material =
        gameData != nullptr ? gameData->GetShader("gameplay/ui/comment_box") : nullptr;
    // The strip reaches from 704 to 704 + 64 = 768, the same place SetStripTop(768) gives it.
    background = std::make_unique<GameTools::Sprite2D>(material, Vector2{0.0f, 704.0f}, Vector2{1024.0f, 64.0f},
                                                       Vector2{1.0f, 1.0f});
    background->SetScale(1.334f, 1.0f);
    // The picture is stored upside down relative to the strip.
    background->GetControl()->FlipVertical();
    background->mirroredTopBottom = !background->mirroredTopBottom;
    background->SetParentWindow(parent);
    background->SetAlpha(0.0f);

    auto* gui = VelkorEngine::GUIManager::instance;
    label = gui->CreateTextLabel(Vector2{0.0f, 0.0f}, Vector2{1024.0f, 45.0f}, background->GetControl());
    label->SetFont("comment_box");
    label->fitting = true;
    label->fitScale = 1.0f;
    label->alignment = VelkorEngine::AlignCentreHorizontal | VelkorEngine::AlignCentreVertical;
}

CommentBox::~CommentBox()
{
    // The label is a child of the strip's window, so it goes before the background.
    if (label != nullptr && VelkorEngine::GUIManager::instance != nullptr)
        VelkorEngine::GUIManager::instance->DestroyTextLabel(label);
    background.reset();
}

void CommentBox::Show(const std::wstring& text, float seconds, bool clickToDismiss)
{
    auto* gui = VelkorEngine::GUIManager::instance;
    // The visible edges are absolute GUI positions: the strip and its text
    // span them in their parents' space, whatever the screen's width.
    const float width = gui->GetRight() - gui->GetLeft();
    if (VelkorEngine::GUIWindow* strip = background->GetControl()) {
        const float stripLeft = gui->GetLeft() - VelkorEngine::GetWindowAbsolutePosition(strip->parent).x;
        background->SetPosition(Vector2{stripLeft, strip->position.y});
        // With visible edges at -171 and 1195 the width is 1366, so the strip 1024 wide is scaled
        // by about 1.334.
        background->SetScale(width / 1024.0f, 1.0f);
    }
    // The label's parent is the strip itself, so this is measured after the strip has been moved.
    // The label then keeps 20 units free at each side.
    const float left = gui->GetLeft() - VelkorEngine::GetWindowAbsolutePosition(label->parent).x;
    label->SetSize(Vector2{width - 40.0f, 45.0f});
    label->SetPosition(Vector2{left + 20.0f, 16.0f});
    background->SetAlpha(0.0f);
    label->SetText(text);
    label->SetAlpha(0.0f);
    timing.Start(text.size(), seconds, clickToDismiss);
}

void CommentBox::SetStripTop(float top)
{
    if (VelkorEngine::GUIWindow* strip = background->GetControl()) {
        // The position is set only when it differs, so this may be called every frame.
        if (strip->position.y != top - StripHeight)
            background->SetPosition(Vector2{strip->position.x, top - StripHeight});
    }
}

void CommentBox::Update()
{
    if (!timing.Active()) {
        background->SetAlpha(0.0f);
        // The text is cleared once on going idle, not set again every frame.
        if (!label->GetText().empty())
            label->SetText(std::wstring());
        label->SetAlpha(0.0f);
        return;
    }
    auto* controls = VelkorEngine::Controls::instance;
    const bool clicked = controls != nullptr && controls->IsPressed("MOUSE1");
    const float fade = timing.Advance(VelkorEngine::CurrentFrameTime(), clicked);
    background->SetAlpha(fade);
    label->SetAlpha(fade);
}

} // namespace TheGame
