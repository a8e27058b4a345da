/*
 * Shows the groups still to be found as a sliding list of titles, either as texts or as
 * silhouettes. The constructor loads a scene for the mode, reads sizes and counts from its info
 * layers and sorts the groups into visible, waiting and finished titles. Each Update slides the
 * list, lets the titles animate themselves, replaces completed ones with waiting ones and
 * refreshes the count of items left. A title moves from waiting to visible to finished, and its
 * object is kept until the list is destroyed. TitleLayout gives the places, so building and
 * replacing use the same slots.
 */
#include "game/play/hud/GroupsDisplayList.h"

#include "engine/animation/AnimationControl.h"
#include "engine/core/FrameTime.h"
#include "engine/core/Helpers.h"
#include "engine/core/Math.h"
#include "engine/core/MessageManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/gui/GUIWindow.h"
#include "engine/gui_text/GUITextTool.h"
#include "engine/shaders/Shader.h"
#include "engine/xml/XMLNode.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sound/SoundLibrary.h"
#include "game_tools/sprites/Sprite2D.h"
#include "quest_engine/groups/GroupManager.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/variables/SceneVariableManager.h"

#include <algorithm>
#include <cstdlib>

namespace TheGame {

using VelkorEngine::GUIWindow;
using VelkorEngine::Vector2;

namespace {

Vector2 Lerp(Vector2 from, Vector2 to, float t)
{
    return Vector2{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
}

void SetWindowAlpha(GUIWindow* window, float alpha)
{
    if (window != nullptr)
        window->SetAlpha(std::clamp(alpha, 0.0f, 1.0f));
}

void SetWindowVisible(GUIWindow* window, bool visible)
{
    // UpdateVisible runs only on a real change, so callers may set the same state every frame.
    if (window != nullptr && window->visible != visible) {
        window->visible = visible;
        window->UpdateVisible();
    }
}

Vector2 AbsolutePosition(const GUIWindow* window)
{
    const Vector2 parent = window->GetParentPosition();
    return Vector2{parent.x + window->position.x, parent.y + window->position.y};
}

// A missing layer, element or attribute gives an empty string, which the callers take as "keep the
// default".
std::string Attribute(const SceneTools::SceneLayer* layer, const char* name)
{
    const char* value = layer != nullptr && layer->GetElement() != nullptr ? layer->GetElement()->GetAttribute(name) : nullptr;
    return value != nullptr ? std::string(value) : std::string();
}

// A negative first component marks a colour as not set; 0 still counts as set, with a little room
// for rounding.
bool ColourSet(const float colour[4]) { return colour[0] >= -0.0001f; }

} // namespace

// A group without items counts as complete.
bool IsGroupComplete(const QuestEngine::Group& group)
{
    for (const auto& item : group.items)
        if (!item->found)
            return false;
    return true;
}

// ----------------------------------------------------------------- TitleLayout

float TitleLayout::ColumnSpacing() const
{
    // One column (or a count of 0, read as one) leaves nothing to space out.
    if (columns <= 1)
        return 0.0f;
    // The space left over is shared among the gaps between columns. With an area of 500 and 5
    // columns of 64 it is (500 - 320) / 4 = 45, so the last title ends exactly at 500. The result
    // is negative, and titles overlap, when they are wider than the area together.
    return (areaWidth - float(columns) * titleWidth) / float(columns - 1);
}

// Silhouettes stand in a single row that doesn't wrap: with width 64 and spacing 45, place 2 is at
// x = 218.
Vector2 TitleLayout::SilhouettePlace(uint32_t k) const
{
    return Vector2{(titleWidth + ColumnSpacing()) * float(k), 0.0f};
}

Vector2 TitleLayout::TextPlace(uint32_t k) const
{
    // Keeps the division below from a column count of 0. With 3 columns, place 4 falls in column 1
    // of row 1.
    const uint32_t perRow = std::max(columns, 1u);
    return Vector2{float(k % perRow) * titleWidth, float(k / perRow) * titleHeight};
}

// Sorts group indices, in order, into finished, visible and waiting. In silhouette mode every
// complete group is finished at once. In text mode complete groups give up their place only as far
// as there are more groups than places, so the list stays full. With capacity 3 and groups done,
// open, done, open, one is spare: group 0 is finished, while 1, 2 and 3 are visible.
TitleAssignment AssignTitles(bool silhouettes, const std::vector<bool>& complete, uint32_t capacity)
{
    TitleAssignment out;
    // The sizes are unsigned, so the comparison has to come before the subtraction.
    const std::size_t spare = complete.size() > capacity ? complete.size() - capacity : 0;
    for (std::size_t i = 0; i < complete.size(); ++i) {
        if (complete[i] && (silhouettes || out.finished.size() < spare)) {
            out.finished.push_back(i);
            continue;
        }
        if (out.visible.size() < capacity)
            out.visible.push_back(i);
        else
            out.waiting.push_back(i);
    }
    return out;
}

// Moves left by 150 units a second and stops at the slot: from 100 towards 98 with dt 0.02 the
// step would reach 97 and is held at 98. A title already at or left of its slot is not moved.
float CompactionStep(float x, float slotX, float dt)
{
    if (x <= slotX)
        return x;
    const float next = x - 150.0f * dt;
    return next < slotX ? slotX : next;
}

// -------------------------------------------------------------- GroupTitleBase

GroupTitleBase::GroupTitleBase(QuestEngine::Group* group_, Vector2 target_, Vector2 box_, GUIWindow* titlesWindow,
                               GameTools::SoundLibrary* sounds_)
    : target(target_), box(box_), group(group_), sounds(sounds_)
{
    titleWindow = VelkorEngine::GUIManager::instance->CreateWindow(target, box, nullptr, nullptr, titlesWindow);
    SetWindowVisible(titleWindow, true);
    // A group complete from the start goes straight to the end state 6; the others rest in 7 until
    // MarkFound.
    titleState = group != nullptr && IsGroupComplete(*group) ? 6 : 7;
}

GroupTitleBase::~GroupTitleBase() { VelkorEngine::DestroyGUIWindow(titleWindow); }

void GroupTitleBase::Update(bool paused) { SetWindowAlpha(titleWindow, paused ? 0.0f : 1.0f); }

void GroupTitleBase::UpdateColour(SceneTools::SceneVariableManager*) {}

void GroupTitleBase::MarkFound() { titleState = 1; }

// Only records the move; the Update of the derived title carries it out, so the window doesn't
// jump here.
void GroupTitleBase::MoveTo(Vector2 point)
{
    target = point;
    moveState = 1;
    moveProgress = 0.0f;
}

// The target stays as it is, because the move out starts from there.
void GroupTitleBase::MoveOut()
{
    moveState = 2;
    moveProgress = 0.0f;
}

Vector2 GroupTitleBase::GetCentre() const
{
    const Vector2 at = AbsolutePosition(titleWindow);
    return Vector2{at.x + titleWindow->size.x * 0.5f, at.y + titleWindow->size.y * 0.5f};
}

void GroupTitleBase::BringToFront() { titleWindow->SetLayer(10); }

void GroupTitleBase::SetWaitingFlags(bool waitingFlag)
{
    if (group == nullptr)
        return;
    // The flag is kept in the group, and the change mark is raised even when the flag already had
    // this value.
    group->offList = waitingFlag;
    group->changed = true;
}

// ------------------------------------------------------------- GroupTitleImage

namespace {

// Scales a picture to fit the box without distortion and centres it. A 128 by 32 picture in a 64
// by 64 box gets the smaller factor, min(0.5, 2) = 0.5, so it becomes 64 by 16 and is placed at
// (0, 24).
std::unique_ptr<GameTools::Sprite2D> FittedPicture(const GameTools::DataKeeper* data, const std::string& material,
                                                   GUIWindow* window, Vector2 box)
{
    const VelkorEngine::ShaderDescriptor* shader = data != nullptr ? data->GetShader(material) : nullptr;
    auto sprite = std::make_unique<GameTools::Sprite2D>(shader, Vector2{0.0f, 0.0f}, Vector2{-1.0f, -1.0f},
                                                        Vector2{1.0f, 1.0f});
    sprite->SetParentWindow(window);
    const Vector2 size = sprite->GetControl()->size;
    float k = 1.0f;
    // A picture without a size keeps scale 1, as the division would have no usable result.
    if (size.x > 0.0f && size.y > 0.0f)
        k = std::min(box.x / size.x, box.y / size.y);
    sprite->SetScale(k, k);
    sprite->SetPosition(Vector2{(box.x - size.x * k) * 0.5f, (box.y - size.y * k) * 0.5f});
    return sprite;
}

} // namespace

GroupTitleImage::GroupTitleImage(QuestEngine::Group* group_, Vector2 target_, Vector2 box_, GUIWindow* titlesWindow,
                                 GameTools::SoundLibrary* sounds_, const GameTools::DataKeeper* levelData)
    : GroupTitleBase(group_, target_, box_, titlesWindow, sounds_)
{
    picture = FittedPicture(levelData, group->silhouette_shader, titleWindow, box);
    revertColourCondition = group->revert_color_condition;
    // While the condition is pending the green picture stands in for the normal one, which starts
    // invisible; UpdateColour fades between them.
    if (!revertColourCondition.empty()) {
        greenPicture = FittedPicture(levelData, group->silhouette_shader + "_green", titleWindow, box);
        picture->SetAlpha(0.0f);
    }
}

GroupTitleImage::~GroupTitleImage()
{
    // The pictures hang under titleWindow, which the base destructor destroys after this, so they
    // are released first.
    greenPicture.reset();
    picture.reset();
}

void GroupTitleImage::Update(bool paused) { Update(paused, VelkorEngine::CurrentFrameTime()); }

void GroupTitleImage::Update(bool paused, float dt)
{
    // The alpha is set afresh every frame, so the steps below start from this value and not from
    // the last frame's.
    SetWindowAlpha(titleWindow, paused ? 0.0f : 1.0f);
    // A found silhouette disappears from the frame after it was marked.
    if (titleState == 6)
        SetWindowAlpha(titleWindow, 0.0f);
    if (titleState == 1)
        titleState = 6;
    if (moveState == 1 || moveState == 2) {
        // At 3 per second a move takes a third of a second, whatever its distance.
        moveProgress = std::clamp(moveProgress + 3.0f * dt, 0.0f, 1.0f);
        const bool ended = moveProgress > 0.9999f;
        if (ended)
            moveProgress = 1.0f;
        if (moveState == 1) {
            titleWindow->SetPosition(Lerp(Vector2{target.x + 3.0f, target.y + 3.0f}, target, moveProgress));
        } else {
            titleWindow->SetPosition(Lerp(target, Vector2{target.x - 5.0f, target.y - 5.0f}, moveProgress));
            SetWindowAlpha(titleWindow, titleWindow->alpha + (moveProgress < 0.6f ? dt : -dt));
            if (ended)
                SetWindowAlpha(titleWindow, 0.0f);
        }
        if (ended)
            moveState = 0;
    }
}

// Fades from the green picture to the normal one in a third of a second once the variable named by
// the condition is not empty. If it becomes empty again the fade stops where it is; nothing here
// turns it back.
void GroupTitleImage::UpdateColour(SceneTools::SceneVariableManager* variables)
{
    if (revertColourCondition.empty() || variables == nullptr || greenPicture == nullptr)
        return;
    if (variables->GetVariable(revertColourCondition).empty())
        return;
    const float dt = VelkorEngine::CurrentFrameTime();
    picture->SetAlpha(std::clamp(picture->GetAlpha() + 3.0f * dt, 0.0f, 1.0f));
    greenPicture->SetAlpha(std::clamp(greenPicture->GetAlpha() - 3.0f * dt, 0.0f, 1.0f));
}

Vector2 GroupTitleImage::GetCentre() const
{
    const Vector2 at = AbsolutePosition(titleWindow);
    const Vector2 size = picture->GetControl()->size;
    return Vector2{at.x + size.x * 0.5f, at.y + size.y * 0.5f};
}

// ------------------------------------------------------------------ GroupTitle

TitleFrame AdvanceTitleState(int32_t& state, float& t, float dt, float colourAlpha, bool noItemLeft,
                             bool& phaseEnded)
{
    // Each phase lasts 1 / 1.7, about 0.59 seconds, so the run from state 2 through 5 takes about
    // 2.4 seconds.
    t = std::clamp(t + 1.7f * dt, 0.0f, 1.0f);
    // With no item left the title comes back dimmed to 0.4, the alpha in which state 6 then holds
    // it.
    const float A = noItemLeft ? 0.4f : 1.0f;
    TitleFrame frame{1.0f, colourAlpha, false};
    int32_t next = state;
    switch (state) {
    // clang-format off
    case 2: frame = {1.0f + 0.3f * t, colourAlpha, false}; next = 3; break;
    // The old text shrinks back from 1.3 while it fades out, so it is invisible by the time state
    // 4 brings in the group's current text.
    case 3: frame = {1.3f - 0.3f * t, 1.0f - t, false}; next = 4; break;
    case 4: frame = {1.0f + 0.2f * t, A * t, true}; next = 5; break;
    // The scale starts at 1.2, where state 4 ended. This phase decides where the title comes to
    // rest: in 6 when nothing is left to find, otherwise in 0, ready to be marked again.
    case 5: frame = {1.2f - 0.2f * t, noItemLeft ? 0.4f : colourAlpha, true}; next = noItemLeft ? 6 : 0; break;
    case 6: frame = {1.0f, 0.4f, false}; break;
    default: break; // 0 and 7 rest at full size in the text colour
    }
    phaseEnded = false;
    // The frame was computed before this switch, so the last frame of a phase is still drawn with
    // t close to 1: state 2 ends at scale 1.3, just where state 3 begins. Resting states have no
    // next state, so they never report an end.
    if (next != state && t >= 0.9999f) {
        t = 0.0f;
        state = next;
        phaseEnded = true;
    }
    return frame;
}

GroupTitle::GroupTitle(QuestEngine::Group* group_, Vector2 target_, Vector2 box_, GUIWindow* titlesWindow,
                       GameTools::SoundLibrary* sounds_, const GameTools::DataKeeper* gameData)
    : GroupTitleBase(group_, target_, box_, titlesWindow, sounds_)
{
    auto* gui = VelkorEngine::GUIManager::instance;
    // The text title draws and moves in a window of its own; the base's titleWindow stays where it
    // was made.
    ownWindow = gui->CreateEmptyWindow(titlesWindow);
    ownWindow->SetPosition(target);
    SetWindowVisible(ownWindow, true);

    const std::string material = "gameplay/ui/ho/cross_out_" + std::to_string(VelkorEngine::Random(3));
    const VelkorEngine::ShaderDescriptor* shader = gameData != nullptr ? gameData->GetShader(material) : nullptr;
    // Centres the 128 by 32 strike in the title's box, shifted by 2 on both axes: a box of 200 by
    // 40 gives (38, 6).
    crossOut = std::make_unique<GameTools::Sprite2D>(shader, Vector2{(box.x - 128.0f) / 2 + 2, (box.y - 32.0f) / 2 + 2},
                                                     Vector2{128.0f, 32.0f}, Vector2{1.0f, 1.0f});
    // clang-format on
    crossOut->SetParentWindow(ownWindow);
    crossOut->SetColor(0.0f, 0.0f, 0.0f, 0.6f);
    VelkorEngine::AnimationControl* animation = crossOut->GetFrameAnimation();
    // The animation may be missing; the strike is then shown as a plain sprite.
    if (animation != nullptr) {
        animation->speed = 40.0f;
        animation->playing = false;
        animation->position = 0.0f;
        animation->looping = false;
    }
    SetWindowVisible(crossOut->GetControl(), false);

    label = gui->CreateTextLabel(Vector2{0.0f, 0.0f}, box, ownWindow);
    label->SetFont(group->group_font.empty() ? "ho_item_title" : group->group_font);
    label->fitting = false;
    label->fitScale = 1.0f;
    label->multiline = false;
    label->alignment = VelkorEngine::AlignCentreHorizontal | VelkorEngine::AlignCentreVertical;
    label->SetIntersymbolFactor(0.85f);
    SetWindowVisible(label, true);
    shownText = group->GetTitle();
    label->SetText(shownText);

    std::copy(group->defaultColor, group->defaultColor + 4, textColour);
    // A group already complete appears in its final look: dimmed, with the strike standing at its
    // end. crossOutStarted keeps Update from playing the animation and its sound again.
    if (IsGroupComplete(*group)) {
        textColour[3] = 0.4f;
        titleState = 6;
        if (animation != nullptr) {
            // The range may run either way, so its length is taken as a positive number: both 0 to
            // 11 and 11 to 0 give 11.
            const auto range = animation->GetCurrentRange();
            animation->position = float(range.second > range.first ? range.second - range.first
                                                                   : range.first - range.second);
            animation->completed = true;
        }
        SetWindowVisible(crossOut->GetControl(), true);
        crossOutStarted = true;
    }
}

GroupTitle::~GroupTitle()
{
    auto* gui = VelkorEngine::GUIManager::instance;
    // The label and the strike are children of ownWindow, so both go before that window is
    // destroyed.
    if (label != nullptr && gui != nullptr)
        gui->DestroyTextLabel(label);
    label = nullptr;
    crossOut.reset();
    VelkorEngine::DestroyGUIWindow(ownWindow);
}

void GroupTitle::Update(bool paused) { Update(paused, VelkorEngine::CurrentFrameTime()); }

void GroupTitle::Update(bool paused, float dt)
{
    // A pause only hides the title; its phases and moves below still go on.
    SetWindowVisible(ownWindow, !paused);

    VelkorEngine::AnimationControl* animation = crossOut->GetFrameAnimation();
    const bool crossOutPlaying = animation != nullptr && animation->playing;
    // Starts the strike and its sound once, when the last item has been found. The flag is needed
    // because the group stays complete after the animation has stopped.
    if (IsGroupComplete(*group) && !crossOutPlaying && !crossOutStarted) {
        SetWindowVisible(crossOut->GetControl(), true);
        if (animation != nullptr) {
            animation->looping = false;
            animation->position = 0.0f;
            animation->completed = false;
            animation->playing = true;
        }
        if (sounds != nullptr)
            sounds->Play("sounds/ho_item_cross_out", false, 0.2f);
        crossOutStarted = true;
    }

    const bool noItemLeft = group->GetRemainingCount() == 0;
    bool phaseEnded = false;
    // AdvanceTitleState may change titleState, so the phase that produced this frame is remembered
    // for the test below.
    const int32_t before = titleState;
    TitleFrame frame = AdvanceTitleState(titleState, animationProgress, dt, textColour[3], noItemLeft, phaseEnded);
    // The text shown this frame, read in place (no copy per frame); the title
    // shown so far is kept aside only when it is about to be replaced.
    std::wstring replaced;
    // During the second half of the change the group's current title is shown; before that the old
    // one stays, even though the group may already give a new text.
    const std::wstring* text = frame.groupText ? &group->GetTitle() : &shownText;
    if (phaseEnded && before == 5) {
        if (text == &shownText) {
            replaced = shownText;
            text = &replaced;
        }
        // The resting states draw shownText, so it takes over the new title as the last phase
        // ends.
        shownText = group->GetTitle();
        // Takes back the layers 10 and 20 that BringToFront may have given for the animation.
        ownWindow->SetLayer(1);
        label->SetLayer(1);
    }

    if (moveState == 1 || moveState == 2) {
        moveProgress = std::clamp(moveProgress + 3.0f * dt, 0.0f, 1.0f);
        const bool ended = moveProgress > 0.9999f;
        if (ended)
            moveProgress = 1.0f;
        if (moveState == 1) {
            ownWindow->SetPosition(Lerp(Vector2{target.x + 32.0f, target.y + 32.0f}, target, moveProgress));
        } else {
            ownWindow->SetPosition(Lerp(target, Vector2{target.x - 32.0f, target.y - 32.0f}, moveProgress));
            // The alpha carries over from frame to frame here. It rises until 0.6 of the way, then
            // falls at 9 per second; the remaining 0.4 takes about 0.13 seconds, enough for a drop
            // of 1.2, so the title is gone by the end.
            SetWindowAlpha(ownWindow, ownWindow->alpha + (moveProgress < 0.6f ? 9.0f : -9.0f) * dt);
            if (ended)
                SetWindowAlpha(ownWindow, 0.0f);
        }
        if (ended)
            moveState = 0;
    }

    const float s = std::max(frame.scale, 1.0f);
    label->SetSize(Vector2{box.x * s, box.y * s});
    // Moves the larger label back by half its growth so that it swells about its centre: a box of
    // 100 by 20 at scale 1.2 is 120 by 24, placed at (-10, -2).
    label->SetPosition(Vector2{(box.x - box.x * s) / 2, (box.y - box.y * s) / 2});
    // The text is handed over only when it differs, not on every frame.
    if (label->GetText() != *text)
        label->SetText(*text);
    label->SetScale(nullptr, s);
    label->SetColor(VelkorEngine::Color4{textColour[0], textColour[1], textColour[2], frame.alpha});
}

void GroupTitle::UpdateColour(SceneTools::SceneVariableManager* variables)
{
    // Only red, green and blue come from the group. The alpha belongs to the title, as it holds
    // the 0.4 of a group that was complete at the start.
    const float alpha = textColour[3];
    bool useOwn = ColourSet(group->color);
    // The group's own colour gives way to the default one while the condition's variable is not
    // empty.
    if (useOwn && !group->revert_color_condition.empty() && variables != nullptr &&
        !variables->GetVariable(group->revert_color_condition).empty())
        useOwn = false;
    const float* colour = useOwn ? group->color : group->defaultColor;
    std::copy(colour, colour + 3, textColour);
    textColour[3] = alpha;
}

// Starts the run of phases at 2. The progress must go back to 0, as it stands at 1 after a rest
// and the first phase would end at once.
void GroupTitle::MarkFound()
{
    titleState = 2;
    animationProgress = 0.0f;
}

Vector2 GroupTitle::GetCentre() const
{
    const Vector2 at = AbsolutePosition(label);
    return Vector2{at.x + label->size.x * 0.5f, at.y + label->size.y * 0.5f};
}

void GroupTitle::BringToFront()
{
    // Both values are lowered to 1 again in Update when the last phase ends.
    ownWindow->SetLayer(10);
    label->SetLayer(20);
}

// ----------------------------------------------------------- GroupsDisplayList

GroupsDisplayList::GroupsDisplayList(GameTools::SoundLibrary* sounds_, const GUITools::GUITextTool* texts_,
                                     const GameTools::DataKeeper* gameData_, QuestEngine::GroupManager* groups,
                                     SceneTools::SceneVariableManager* variables_, GUIWindow* listsWindow,
                                     const GameTools::DataKeeper* levelData_)
    : gameData(gameData_), levelData(levelData_), sounds(sounds_), texts(texts_), variables(variables_),
      groupManager(groups)
{
    mode = groupManager->mode;
    const bool silhouettes = mode == QuestEngine::GroupManager::SilhouetteMode;
    player = std::make_unique<SceneTools::ScenePlayer>(sounds, silhouettes ? SilhouettesScenePath : ListScenePath,
                                                       gameData, listsWindow, texts, variables, nullptr, nullptr,
                                                       false);
    // The layers looked up below are searched for only after the scene has been started.
    player->Start();
    // These are the sizes for silhouettes unless the scene's item_title layer gives others below.
    if (silhouettes) {
        titleHeight = 64.0f;
        titleWidth = 64.0f;
        rows = 1;
    }

    if (SceneTools::SceneLayer* info = player->FindLayer("info/ho_list")) {
        const std::string speed = Attribute(info, "slide_speed");
        if (!speed.empty())
            slideSpeed = float(VelkorEngine::AtoF(speed));
    }
    if (SceneTools::SceneLayer* info = player->FindLayer("info/item_title")) {
        // The sprite of this layer serves as a measure: its size becomes the size of each title's
        // box.
        if (info->GetSprite() != nullptr) {
            titleWidth = info->GetSprite()->GetControl()->size.x;
            titleHeight = info->GetSprite()->GetControl()->size.y;
        }
        const std::string rowsText = Attribute(info, "rows_count");
        const std::string columnsText = Attribute(info, "columns_count");
        if (!rowsText.empty())
            rows = uint32_t(std::strtoul(rowsText.c_str(), nullptr, 10));
        if (!columnsText.empty())
            columns = uint32_t(std::strtoul(columnsText.c_str(), nullptr, 10));
    }
    // A list needs at least one column to place its titles.
    columns = std::max(columns, 1u);
    if (SceneTools::SceneLayer* info = player->FindLayer("info/single_group")) {
        if (GUIWindow* window = info->GetWindow()) {
            singleGroupPosition[0] = window->position.x;
            singleGroupPosition[1] = window->position.y;
        }
    }
    // There are never more places than groups: 2 rows of 3 columns with 4 groups give a capacity
    // of 4.
    capacity = std::min<uint32_t>(rows * columns, uint32_t(groupManager->groups.size()));

    SceneTools::SceneLayer* slide = player->FindLayer("parent/slide_parent");
    // The list can't be drawn without this window, so a scene that lacks it is a fatal error; the
    // same holds for the layers below.
    if (slide == nullptr || slide->GetWindow() == nullptr)
        VelkorEngine::RaiseFatal(L"ui_ho_list: cant find layer parent/slide_parent");
    slideWindow = slide->GetWindow();
    SceneTools::SceneLayer* titlesLayer = player->FindLayer("parent/slide_parent/background/titles_parent");
    if (titlesLayer == nullptr || titlesLayer->GetWindow() == nullptr)
        VelkorEngine::RaiseFatal(L"ui_ho_list: cant find layer parent/slide_parent/background/titles_parent");
    titlesWindow = titlesLayer->GetWindow();
    // The width read here sets the spacing of the silhouette columns in Layout.
    GameTools::ParseFloats(Attribute(titlesLayer, "size").c_str(), titlesAreaSize, 2);

    SceneTools::SceneLayer* labelLayer = player->FindLayer("parent/slide_parent/background/items_list_label");
    if (labelLayer == nullptr)
        VelkorEngine::RaiseFatal(L"ui_ho_list: cant find layer parent/slide_parent/background/items_list_label");
    const std::string templateKey = Attribute(labelLayer, "text");
    if (texts != nullptr) {
        // The layer's "text" attribute names the template; when it is absent or its text is empty,
        // the common one is used.
        if (!templateKey.empty())
            itemsLeftTemplate = texts->GetText(templateKey);
        if (itemsLeftTemplate.empty())
            itemsLeftTemplate = texts->GetText("gameplay/ui/items_list");
    }
    // Needs the title size, the columns, the capacity, the area size and titlesWindow, all of
    // which are set above.
    BuildTitles();
    if (labelLayer->GetSprite() != nullptr)
        itemsLeftLabel = dynamic_cast<VelkorEngine::GUITextLabel*>(labelLayer->GetSprite()->GetControl());
    if (itemsLeftLabel == nullptr)
        VelkorEngine::RaiseFatal(L"ui_ho_list: cant find layer parent/slide_parent/background/items_list_label");
}

GroupsDisplayList::~GroupsDisplayList()
{
    // The titles' windows lie under a window of the player's scene, so the titles must go before
    // the player does.
    visible.clear();
    waiting.clear();
    finished.clear();
    player.reset();
}

// Collected from the current fields on each call, so there is no second copy to keep in step.
TitleLayout GroupsDisplayList::Layout() const
{
    TitleLayout layout;
    layout.titleWidth = titleWidth;
    layout.titleHeight = titleHeight;
    layout.columns = columns;
    layout.areaWidth = titlesAreaSize[0];
    return layout;
}

// Creates a title object for each group, including waiting and finished ones. In single group mode
// only the first group gets one, at the place read from the scene, and the other lists stay empty.
void GroupsDisplayList::BuildTitles()
{
    const TitleLayout layout = Layout();
    const Vector2 titleBox{titleWidth, titleHeight};
    auto& groups = groupManager->groups;
    if (mode == QuestEngine::GroupManager::SingleGroupMode) {
        if (!groups.empty())
            visible.push_back(std::make_unique<GroupTitle>(groups[0].get(),
                                                           Vector2{singleGroupPosition[0], singleGroupPosition[1]},
                                                           titleBox, titlesWindow, sounds, gameData));
        return;
    }
    const bool silhouettes = mode == QuestEngine::GroupManager::SilhouetteMode;
    std::vector<bool> complete;
    for (const auto& group : groups)
        complete.push_back(IsGroupComplete(*group));
    const TitleAssignment assignment = AssignTitles(silhouettes, complete, capacity);

    // Titles are made in group order; each stands at the place numbered by
    // the visible titles made before it (waiting ones at the first place
    // beyond the visible list).
    std::size_t v = 0, w = 0, f = 0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const uint32_t place = uint32_t(visible.size());
        const Vector2 at = silhouettes ? layout.SilhouettePlace(place) : layout.TextPlace(place);
        std::unique_ptr<GroupTitleBase> title;
        if (silhouettes)
            title = std::make_unique<GroupTitleImage>(groups[i].get(), at, titleBox, titlesWindow, sounds, levelData);
        else
            title = std::make_unique<GroupTitle>(groups[i].get(), at, titleBox, titlesWindow, sounds, gameData);
        // The three index lists are ascending and share no index, so comparing with the next entry
        // of each is enough to find where group i belongs.
        if (v < assignment.visible.size() && assignment.visible[v] == i) {
            ++v;
            visible.push_back(std::move(title));
        } else if (w < assignment.waiting.size() && assignment.waiting[w] == i) {
            ++w;
            // Marks the group as off the list until Update gives its title a place.
            title->SetWaiting(true);
            waiting.push_back(std::move(title));
        } else if (f < assignment.finished.size() && assignment.finished[f] == i) {
            ++f;
            finished.push_back(std::move(title));
        }
    }
}

// Puts the slide at its end at once: state 1 with progress 0 when shown, state 3 with progress 1
// when hidden. Update finds the state in agreement with shown and starts no slide.
void GroupsDisplayList::SettleSlide()
{
    slideState = shown ? 1 : 3;
    slideProgress = shown ? 0.0f : 1.0f;
}

void GroupsDisplayList::Update(bool paused)
{
    const float dt = VelkorEngine::CurrentFrameTime();
    player->Update();

    // A change of shown in the middle of a slide only turns its direction. The progress is kept,
    // so the list goes back from where it is without a jump.
    if (shown && (slideState == 3 || slideState == 2))
        slideState = 0;
    else if (!shown && (slideState == 1 || slideState == 0))
        slideState = 2;
    switch (slideState) {
    case 0:
        // The speed is in whole slides per second: with 2 the list takes half a second to come in.
        // The clamp below keeps a long frame from overshooting.
        slideProgress -= slideSpeed * dt;
        if (slideProgress <= 0.0f) {
            slideProgress = 0.0f;
            slideState = 1;
        }
        break;
    case 1: slideProgress = 0.0f; break;
    case 2:
        slideProgress += slideSpeed * dt;
        if (slideProgress >= 1.0f) {
            slideProgress = 1.0f;
            slideState = 3;
        }
        break;
    default: slideProgress = 1.0f; break;
    }
    slideWindow->SetPosition(Vector2{0.0f, SlideOffset(slideProgress)});

    const TitleLayout layout = Layout();
    const bool silhouettes = mode == QuestEngine::GroupManager::SilhouetteMode;
    for (std::size_t i = 0; i < visible.size(); ++i) {
        GroupTitleBase* title = visible[i].get();
        title->UpdateColour(variables);
        title->Update(paused);
        // A complete group isn't enough: the title must also report that it is finished before it
        // gives up its place.
        if (!IsGroupComplete(*title->group) || !title->IsFinished())
            continue;
        if (!waiting.empty()) {
            // The old title is moved out of the slot before the slot is filled again. The
            // replacement comes from the end of the waiting list, so with 5, 6 and 7 waiting, 7
            // comes first. It takes the same place i, and the other titles stay where they are.
            std::unique_ptr<GroupTitleBase> done = std::move(visible[i]);
            done->MoveOut();
            finished.push_back(std::move(done));
            visible[i] = std::move(waiting.back());
            waiting.pop_back();
            visible[i]->SetWaiting(false);
            visible[i]->MoveTo(silhouettes ? layout.SilhouettePlace(uint32_t(i)) : layout.TextPlace(uint32_t(i)));
        } else if (silhouettes) {
            title->MoveOut();
        }
    }
    // Finished titles are still updated, because a title moved out has its leaving animation to
    // play.
    for (auto& title : finished) {
        title->UpdateColour(variables);
        title->Update(paused);
    }

    // Closes the gaps only when no waiting title can fill them. The counter k skips finished
    // titles, so with places 0, 109 and 218 and the first one found, the second heads for 0 and
    // the third for 109, at 150 units a second.
    if (silhouettes && waiting.empty()) {
        uint32_t k = 0;
        for (auto& title : visible) {
            if (title->IsFinished())
                continue;
            const float slotX = layout.SilhouettePlace(k++).x;
            GUIWindow* window = title->titleWindow;
            const float x = CompactionStep(window->position.x, slotX, dt);
            // The vertical position is set to 0 only on arrival at the slot; until then the title
            // keeps its height.
            if (x != window->position.x)
                window->SetPosition(Vector2{x, x == slotX ? 0.0f : window->position.y});
        }
    }

    if (itemsLeftLabel != nullptr) {
        // The text is made again only when a count or the template changed.
        const int32_t left = groupManager->GetUnfinishedGroupCount();
        const uint32_t total = uint32_t(groupManager->groups.size());
        // The flag makes the first pass build the text whatever the stored counts are.
        if (!itemsLeftMade || left != itemsLeftShown || total != itemsTotalShown ||
            itemsLeftTemplate != itemsLeftTemplateUsed) {
            std::wstring text = itemsLeftTemplate;
            // A template "%ITEMS_LEFT%/%ITEMS_TOTAL%" with 3 of 12 groups unfinished becomes
            // "3/12"; the counts are of groups.
            VelkorEngine::ReplaceAllNoCaseW(text, L"%ITEMS_LEFT%", VelkorEngine::IntToWString(left));
            VelkorEngine::ReplaceAllNoCaseW(text, L"%ITEMS_TOTAL%", VelkorEngine::UIntToWString(total));
            itemsLeftText = std::move(text);
            itemsLeftTemplateUsed = itemsLeftTemplate;
            itemsLeftShown = left;
            itemsTotalShown = total;
            itemsLeftMade = true;
        }
        // Compared with the label's own text, so a text set there by something else is replaced
        // too.
        if (itemsLeftLabel->GetText() != itemsLeftText)
            itemsLeftLabel->SetText(itemsLeftText);
        SetWindowVisible(itemsLeftLabel, !paused);
    }
}

// Searches the visible titles only; a group that is waiting or already moved out gives null.
GroupTitleBase* GroupsDisplayList::FindTitle(const QuestEngine::Group* group) const
{
    for (const auto& title : visible)
        if (title->group == group)
            return title.get();
    return nullptr;
}

// Chooses among the groups now on the list, so a waiting group is never returned. Null means that
// each visible group is complete.
QuestEngine::Group* GroupsDisplayList::PickRandomUnfinishedGroup() const
{
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < visible.size(); ++i)
        if (!IsGroupComplete(*visible[i]->group))
            candidates.push_back(i);
    if (candidates.empty())
        return nullptr;
    // Shuffles the candidates by swapping each with a randomly chosen place up to its own, then
    // takes the first. A single candidate is returned without drawing a random number.
    for (std::size_t k = 1; k < candidates.size(); ++k)
        std::swap(candidates[k], candidates[VelkorEngine::Random(uint32_t(k + 1))]);
    return visible[candidates[0]]->group;
}

bool GroupsDisplayList::IsSelectionHovered() const
{
    // While the scene takes no input nothing counts as hovered, whatever lies under the cursor.
    const SceneTools::SceneLayerContainer* layers = player->GetLayerContainer();
    if (layers == nullptr || !layers->AcceptsInput())
        return false;
    const SceneTools::SceneLayer* under = player->GetLayerUnderCursor();
    return under != nullptr && under->GetPath() == "parent/selection";
}

} // namespace TheGame
