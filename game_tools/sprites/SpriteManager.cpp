/*
 * Advances the registered sprites once per frame and settles which GUI controls count as hovered.
 * UpdateHover sets hover from the pixel masks; ClickResolver::Update, when enabled, then probes a
 * grid of points around the cursor and strips the flag from the losing controls. The two share the
 * controls' hover flag, so the resolver has to run second or its choice would be overwritten.
 * AdvanceWithin repeats the animation work for one control subtree outside the regular passes.
 */
#include "game_tools/sprites/SpriteManager.h"

#include "engine/animation/AnimationControl.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIEditBox.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUISlider.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/gui/GUIWindow.h"
#include "engine/input/Controls.h"
#include "engine/models/Model.h"
#include "engine/shaders/Shader.h"
#include "game_tools/sprites/Sprite2D.h"
#include "game_tools/video_player/VideoPlayer.h"

#include <cmath>

using namespace VelkorEngine;

namespace GameTools {

namespace {

// Sample counts beyond this are not sampled (a step of 0 or a huge area
// would otherwise stall the frame).
constexpr float kMaxSamplesPerAxis = 1000.0f;

// Counts whole steps only: an area of 50 with a step of 5 gives 10 samples, at offsets 0 to 45, so
// the far edge itself is not sampled. A step wider than the area gives 0.
int32_t SampleCount(float area, float step)
{
    // Written as negated comparisons so that NaN is rejected too; `step <= 0.0f` would let it
    // through.
    if (!(step > 0.0f) || !(area > 0.0f))
        return 0;
    const float count = std::trunc(area / step);
    // The limit is applied while the count is still a float, because converting a float beyond the
    // int32_t range is undefined.
    return count > kMaxSamplesPerAxis ? int32_t(kMaxSamplesPerAxis) : int32_t(count);
}

// Calls `visit` for every control of the sampled lists in their order:
// windows, buttons, check boxes, text labels, edit boxes, sliders, then the
// modal list. Scroll areas are not sampled.
template <class Visit>
void ForEachSampledControl(GUIManager& gui, Visit visit)
{
    for (GUIWindow* window : gui.windows.Objects())
        visit(window);
    for (GUIButton* window : gui.buttons.Objects())
        visit(window);
    for (GUICheckBox* window : gui.checkBoxes.Objects())
        visit(window);
    for (GUITextLabel* window : gui.textLabels.Objects())
        visit(window);
    for (GUIEditBox* window : gui.editBoxes.Objects())
        visit(window);
    for (GUISlider* window : gui.sliders.Objects())
        visit(window);
    const std::vector<GUIWindow*> modal = gui.GetModalWindows();
    for (GUIWindow* window : modal)
        visit(window);
}

} // namespace

SpriteManager::SpriteManager()
{
    spriteList = &sprites.Objects();
}

SpriteManager::~SpriteManager()
{
    // Each sprite takes itself off the list as it goes.
    while (sprites.Size() != 0) {
        // Taken from the end. If the size has not dropped after the delete, the entry is removed
        // by hand, otherwise the next pass would delete the same pointer again.
        Sprite2D* last = sprites.At(sprites.Size() - 1);
        const std::size_t before = sprites.Size();
        delete last;
        if (sprites.Size() == before)
            sprites.Remove(last);
    }
}

void SpriteManager::UpdateHover()
{
    for (std::size_t i = 0; i < sprites.Size(); ++i) {
        Sprite2D* sprite = sprites.At(i);
        if (sprite->texturePack == nullptr)
            continue;
        // Stepping is limited to an animation the sprite owns, so one held by several sprites is
        // not advanced several times a frame.
        if (sprite->ownsFrameAnimation())
            sprite->frameAnimation->Update();
        GUIWindow* control = sprite->control;
        // The mask can only narrow what the GUI hit test found in `over`. The flag is written in
        // both cases, so a hover left from the previous frame is cleared.
        control->hover = control->over ? sprite->HitTestMask(control->cursor) : false;
    }
}

void SpriteManager::Update()
{
    for (std::size_t i = 0; i < sprites.Size(); ++i) {
        Sprite2D* sprite = sprites.At(i);
        // Alpha 0 also holds back the video and the shader flags, while UpdateHover keeps stepping
        // the owned frame animation. A sprite that fades in again therefore continues from where
        // that animation has got to.
        if (sprite->color[3] == 0.0f)
            continue;
        if (sprite->texturePack != nullptr)
            sprite->UpdateTexturePackFrame();
        if (!sprite->movementOffsets.empty())
            sprite->UpdateMovement();
        if (sprite->videoPlayer != nullptr)
            sprite->videoPlayer->Update();
        Model* model = sprite->control->model;
        if (model != nullptr && model->GetShader() != nullptr) {
            model->GetShader()->alphaBlend = !sprite->disableBlend;
            model->GetShader()->filtering = !sprite->disableFilter;
        }
    }
}

std::vector<Sprite2D*> SpriteManager::Within(const GUIWindow* root) const
{
    std::vector<Sprite2D*> found;
    if (root == nullptr)
        return found;
    for (std::size_t i = 0; i < sprites.Size(); ++i) {
        Sprite2D* sprite = sprites.At(i);
        // The walk starts at the sprite's own control, which is how `root` itself matches. Leaving
        // at the first match keeps each sprite in the result once per list entry.
        for (const GUIWindow* window = sprite->control; window != nullptr; window = window->parent)
            if (window == root) {
                found.push_back(sprite);
                break;
            }
    }
    return found;
}

// Steps the animation before updating the shown frame, the same order as in a regular frame.
// Videos and shader flags are not touched. Called on top of the regular passes, it moves the
// subtree one step further; a null `root` moves nothing.
void SpriteManager::AdvanceWithin(const GUIWindow* root)
{
    // As UpdateHover does, a sprite's own frame animation runs whatever its
    // alpha (a hidden picture still finishes the move it plays); as Update
    // does, the shown frame and the movement follow only for a sprite seen.
    for (Sprite2D* sprite : Within(root)) {
        if (sprite->texturePack != nullptr && sprite->ownsFrameAnimation())
            sprite->frameAnimation->Update();
        if (sprite->color[3] == 0.0f)
            continue;
        if (sprite->texturePack != nullptr)
            sprite->UpdateTexturePackFrame();
        if (!sprite->movementOffsets.empty())
            sprite->UpdateMovement();
    }
}

void ClickResolver::Update()
{
    if (!enabled)
        return;
    GUIManager* gui = GUIManager::instance;
    if (gui == nullptr)
        return;
    const Vector2 cursor = gui->GetCursorPosition();
    // Centres the area on the cursor: with x at 200, a width of 50 and a step of 5, the columns
    // lie at 175, 180 and so on up to 220.
    originX = cursor.x - areaWidth * 0.5f;
    originY = cursor.y - areaHeight * 0.5f;
    columns = SampleCount(areaWidth, stepX);
    rows = SampleCount(areaHeight, stepY);
    Controls* controls = Controls::instance;
    buttonHeld = controls != nullptr && controls->IsDown("MOUSE1");
    buttonPressed = controls != nullptr && controls->IsPressed("MOUSE1");

    auto samplePoint = [this](int32_t column, int32_t row) {
        return Vector2{originX + float(column) * stepX, originY + float(row) * stepY};
    };

    // Controls that already hover are not probed again, and probing stops at the first point that
    // sets hover.
    ForEachSampledControl(*gui, [&](GUIWindow* window) {
        for (int32_t row = 0; row < rows && !window->hover; ++row)
            for (int32_t column = 0; column < columns && !window->hover; ++column)
                window->ProcessMouseUnclipped(samplePoint(column, row), buttonHeld, buttonPressed);
    });

    // Must follow the probing above, which knows nothing of masks and may have set hover on a
    // sprite's control. Here the mask has the last word, and one hit among the sample points is
    // enough.
    if (SpriteManager* manager = SpriteManager::instance) {
        for (std::size_t i = 0; i < manager->sprites.Size(); ++i) {
            Sprite2D* sprite = manager->sprites.At(i);
            if (sprite->texturePack == nullptr)
                continue;
            GUIWindow* control = sprite->control;
            bool hit = false;
            if (control->over) {
                for (int32_t row = 0; row < rows && !hit; ++row)
                    for (int32_t column = 0; column < columns && !hit; ++column)
                        hit = sprite->HitTestMask(samplePoint(column, row));
            }
            control->hover = hit;
        }
    }

    GUIWindow* winner = nullptr;
    ForEachSampledControl(*gui, [&](GUIWindow* window) {
        // Priority 0 never competes. The strict comparison keeps the earlier control on a tie: for
        // priorities 3, 5, 5 the second one wins.
        if (window->hover && window->clickPriority != 0 &&
            (winner == nullptr || window->clickPriority > winner->clickPriority))
            winner = window;
    });
    // With no prioritised control hovered, the flags stay as they are, even if several controls
    // hover at once.
    if (winner == nullptr)
        return;
    // Clears the winner too unless its hover is kept, which is why its flag is set again
    // afterwards.
    ForEachSampledControl(*gui, [](GUIWindow* window) {
        if (!window->hoverKept)
            window->hover = false;
    });
    winner->hover = true;
}

} // namespace GameTools
