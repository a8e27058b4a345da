#pragma once
// The item list of a hidden-object scene: one small scene per group manager
// showing one title per item group, text titles in the list and single-group
// modes, pictures in the silhouette mode. Found groups are crossed out or
// disappear, and waiting groups move into the free places.
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VelkorEngine {
class GUIWindow;
class GUITextLabel;
} // namespace VelkorEngine

namespace GameTools {
class DataKeeper;
class SoundLibrary;
class Sprite2D;
} // namespace GameTools

namespace GUITools {
class GUITextTool;
}

namespace SceneTools {
class ScenePlayer;
class SceneVariableManager;
} // namespace SceneTools

namespace QuestEngine {
class Group;
class GroupManager;
} // namespace QuestEngine

namespace TheGame {

// A group is complete when none of its items is still unfound (a group
// without items is complete).
bool IsGroupComplete(const QuestEngine::Group& group);

// Layout of the titles. At least one column; one column has no spacing.
struct TitleLayout {
    float titleWidth = 165.0f;
    float titleHeight = 20.0f;
    uint32_t columns = 4;
    float areaWidth = 0.0f;

    float ColumnSpacing() const;
    // Place k of a silhouette (one row) and of a text title (rows of columns).
    VelkorEngine::Vector2 SilhouettePlace(uint32_t k) const;
    VelkorEngine::Vector2 TextPlace(uint32_t k) const;
};

// Where each group's title goes when the list is built: the indexes of the
// groups in the visible, waiting and finished lists, in order.
struct TitleAssignment {
    std::vector<std::size_t> visible, waiting, finished;
};
// `complete[i]`: group i has no unfound item. Silhouettes send every complete
// group to the finished list; text titles keep complete groups on show
// whenever all groups fit.
TitleAssignment AssignTitles(bool silhouettes, const std::vector<bool>& complete, uint32_t capacity);

// One compaction step of a silhouette towards its slot at 150 units a
// second: the new x, never past the slot.
float CompactionStep(float x, float slotX, float dt);

class GroupTitleBase {
public:
    GroupTitleBase(QuestEngine::Group* group, VelkorEngine::Vector2 target, VelkorEngine::Vector2 box,
                   VelkorEngine::GUIWindow* titlesWindow, GameTools::SoundLibrary* sounds);
    virtual ~GroupTitleBase();
    GroupTitleBase(const GroupTitleBase&) = delete;
    GroupTitleBase& operator=(const GroupTitleBase&) = delete;

    virtual void Update(bool paused);
    virtual void UpdateColour(SceneTools::SceneVariableManager* variables);
    virtual void MarkFound();
    // Starts the move to `point` (1) or out of the list (2).
    virtual void MoveTo(VelkorEngine::Vector2 point);
    virtual void MoveOut();
    virtual VelkorEngine::Vector2 GetCentre() const;
    virtual void BringToFront();
    virtual bool IsFinished() const = 0;
    virtual void SetWaiting(bool waiting) = 0;

    VelkorEngine::Vector2 target;
    VelkorEngine::Vector2 box;
    int32_t moveState = 0; // 0 still, 1 moving in, 2 moving out
    float moveProgress = 0.0f;
    QuestEngine::Group* group = nullptr;
    VelkorEngine::GUIWindow* titleWindow = nullptr;
    int32_t titleState = 7;
    GameTools::SoundLibrary* sounds = nullptr;

protected:
    void SetWaitingFlags(bool waiting);
};

class GroupTitleImage : public GroupTitleBase {
public:
    GroupTitleImage(QuestEngine::Group* group, VelkorEngine::Vector2 target, VelkorEngine::Vector2 box,
                    VelkorEngine::GUIWindow* titlesWindow, GameTools::SoundLibrary* sounds,
                    const GameTools::DataKeeper* levelData);
    ~GroupTitleImage() override;

    void Update(bool paused) override;
    void Update(bool paused, float dt);
    void UpdateColour(SceneTools::SceneVariableManager* variables) override;
    VelkorEngine::Vector2 GetCentre() const override;
    bool IsFinished() const override { return titleState == 6; }
    void SetWaiting(bool waiting) override { SetWaitingFlags(waiting); }

    std::unique_ptr<GameTools::Sprite2D> picture;
    std::unique_ptr<GameTools::Sprite2D> greenPicture;
    std::string revertColourCondition;
};

// The animation of a text title after a find: the scale, alpha and text of
// each state, apart from the label that shows them.
struct TitleFrame {
    float scale = 1.0f;
    float alpha = 1.0f;
    bool groupText = false; // show Group::GetTitle rather than the shown text
};
// Advances progress `t` by 1.7 dt and returns what state `state` shows;
// at the end of a phase moves `state` on and sets `phaseEnded`.
TitleFrame AdvanceTitleState(int32_t& state, float& t, float dt, float colourAlpha, bool noItemLeft,
                             bool& phaseEnded);

class GroupTitle : public GroupTitleBase {
public:
    GroupTitle(QuestEngine::Group* group, VelkorEngine::Vector2 target, VelkorEngine::Vector2 box,
               VelkorEngine::GUIWindow* titlesWindow, GameTools::SoundLibrary* sounds,
               const GameTools::DataKeeper* gameData);
    ~GroupTitle() override;

    void Update(bool paused) override;
    void Update(bool paused, float dt);
    void UpdateColour(SceneTools::SceneVariableManager* variables) override;
    void MarkFound() override;
    VelkorEngine::Vector2 GetCentre() const override;
    void BringToFront() override;
    bool IsFinished() const override { return titleState == 6; }
    void SetWaiting(bool waiting) override { SetWaitingFlags(waiting); }

    VelkorEngine::GUITextLabel* label = nullptr;
    std::wstring shownText;
    float textColour[4] = {0.25f, 0.25f, 0.25f, 1.0f};
    std::unique_ptr<GameTools::Sprite2D> crossOut;
    VelkorEngine::GUIWindow* ownWindow = nullptr;
    bool crossOutStarted = false;
    float animationProgress = 0.0f;
};

class GroupsDisplayList {
public:
    static constexpr const char* ListScenePath = "data\\ingame_ui\\ui_ho_list.xml";
    static constexpr const char* SilhouettesScenePath = "data\\ingame_ui\\ui_ho_silhouettes.xml";

    GroupsDisplayList(GameTools::SoundLibrary* sounds, const GUITools::GUITextTool* texts,
                      const GameTools::DataKeeper* gameData, QuestEngine::GroupManager* groups,
                      SceneTools::SceneVariableManager* variables, VelkorEngine::GUIWindow* listsWindow,
                      const GameTools::DataKeeper* levelData);
    virtual ~GroupsDisplayList();
    GroupsDisplayList(const GroupsDisplayList&) = delete;
    GroupsDisplayList& operator=(const GroupsDisplayList&) = delete;

    // At the end of its slide at once, shown or hidden as `shown` says.
    void SettleSlide();
    void Update(bool paused);
    GroupTitleBase* FindTitle(const QuestEngine::Group* group) const;
    QuestEngine::Group* PickRandomUnfinishedGroup() const;
    bool IsSelectionHovered() const;

    float SlideOffset(float p) const { return a * p * p + b * p; }

    float titleHeight = 20.0f;
    float titleWidth = 165.0f;
    float slideSpeed = 3.0f;
    uint32_t rows = 3;
    uint32_t columns = 4;
    float titlesAreaSize[2] = {0.0f, 0.0f};
    float singleGroupPosition[2] = {225.0f, 23.0f};
    const GameTools::DataKeeper* gameData = nullptr;
    const GameTools::DataKeeper* levelData = nullptr;
    GameTools::SoundLibrary* sounds = nullptr;
    const GUITools::GUITextTool* texts = nullptr;
    SceneTools::SceneVariableManager* variables = nullptr;
    QuestEngine::GroupManager* groupManager = nullptr;
    std::unique_ptr<SceneTools::ScenePlayer> player;
    VelkorEngine::GUIWindow* slideWindow = nullptr;
    VelkorEngine::GUIWindow* titlesWindow = nullptr;
    VelkorEngine::GUITextLabel* itemsLeftLabel = nullptr;
    std::wstring itemsLeftTemplate;
    // The items-left text as last made, and what it was made from.
    std::wstring itemsLeftText;
    std::wstring itemsLeftTemplateUsed;
    int32_t itemsLeftShown = 0;
    uint32_t itemsTotalShown = 0;
    bool itemsLeftMade = false;
    int32_t slideState = 3; // 0 sliding in, 1 shown, 2 sliding out, 3 hidden
    uint32_t capacity = 0;
    std::vector<std::unique_ptr<GroupTitleBase>> visible, waiting, finished;
    float slideProgress = 1.0f; // 0 fully shown, 1 fully hidden
    float overshoot = 5.0f;
    float endOffset = -120.0f;
    float a = -180.0f;
    float b = 60.0f;
    bool shown = false;
    int32_t mode = 0;

private:
    TitleLayout Layout() const;
    void BuildTitles();
};

} // namespace TheGame
