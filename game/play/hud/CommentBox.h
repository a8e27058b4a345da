#pragma once
// The comment line along the bottom of the screen: fades a text in, keeps it
// for a time that grows with its length, fades it out; a click may shorten it.
#include <memory>
#include <string>

namespace VelkorEngine {
class GUIWindow;
class GUITextLabel;
} // namespace VelkorEngine

namespace GameTools {
class DataKeeper;
class Sprite2D;
} // namespace GameTools

namespace TheGame {

// The timing of one comment, apart from what draws it.
struct CommentTiming {
    float timeLeft = 0.0f;
    float fade = 0.0f;
    bool clickToDismiss = true;

    // Starts a comment of `characters` characters shown for `seconds`.
    void Start(std::size_t characters, float seconds, bool dismissible);
    // True while a comment is on show.
    bool Active() const { return timeLeft >= 0.0001f; }
    // One frame of `dt` seconds; `clicked`: the main button was pressed in
    // this frame. Answers the fade to draw with (0 while idle).
    float Advance(float dt, bool clicked);
};

class CommentBox {
public:
    CommentBox(const GameTools::DataKeeper* gameData, VelkorEngine::GUIWindow* parent);
    virtual ~CommentBox();
    CommentBox(const CommentBox&) = delete;
    CommentBox& operator=(const CommentBox&) = delete;

    // Shows `text` for `seconds` plus 0.05 s a character, replacing any
    // comment on show.
    void Show(const std::wstring& text, float seconds, bool clickToDismiss);
    void Update();
    // Puts the strip's top edge at `top` in its parent's space (768, the
    // screen's top edge, unless something of the HUD stands there).
    void SetStripTop(float top);

    static constexpr float StripHeight = 64.0f;
    std::unique_ptr<GameTools::Sprite2D> background;
    VelkorEngine::GUITextLabel* label = nullptr;
    CommentTiming timing;
};

} // namespace TheGame
