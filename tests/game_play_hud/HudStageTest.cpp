// The HUD over the sample interface scenes, on the headless scene stage.
#include "scene_tools_golden/SceneGoldenStack.h"

#include "engine/gui/GUIButton.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/gui_text/GUITextTool.h"
#include "game/play/hud/CommentBox.h"
#include "game/play/hud/GroupsDisplayList.h"
#include "game/play/hud/HintPointers.h"
#include "game/play/hud/MiniGameDescription.h"
#include "game/play/hud/PopupItemsManager.h"
#include "game/play/hud/RapidClickPenalty.h"
#include "game_tools/video_player/VideoPlayer.h"
#include "game/play/hud/UI.h"
#include "game_tools/resources/DataKeeper.h"
#include "game_tools/sprites/Sprite2D.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/ScenePlayer.h"
#include "scene_tools/variables/SceneVariableManager.h"
#include "support/TempFolder.h"

namespace {

class HudStageTest : public scenegolden::SceneGoldenStack {
protected:
    // The built data: the interface scenes beside the generated penalty videos.
    std::string DataRoot() const override { return std::string(VELKOR_TEST_BUILD_DIR) + "/game"; }

    void SetUp() override
    {
        SceneGoldenStack::SetUp();
        gameData = std::make_unique<GameTools::DataKeeper>();
        texts.texts["solyanka/filename"] = L"soup.txt";
        texts.texts["solyanka/data"] = L"Beet, cabbage, patience.";
        MakeUi();
    }
    // A new HUD, as a newly loaded place makes one.
    void MakeUi()
    {
        ui.reset();
        try {
            ui = std::make_unique<TheGame::UI>(gameData.get(), &texts, gameData.get(), nullptr,
                                               std::vector<QuestEngine::GroupManager*>{}, 0, gui->GetRootWindow(),
                                               &variables, nullptr);
        } catch (const VelkorEngine::Error& error) {
            FAIL() << VelkorEngine::WideToUtf8(error.message);
        }
        ui->skipChargeTime = 30.0f;
    }
    void TearDown() override
    {
        ui.reset();
        gameData.reset();
        SceneGoldenStack::TearDown();
    }
    void Frame(bool paused = false, float dt = 1.0f / 60.0f)
    {
        timers->frameTime = dt;
        const bool flags[3] = {paused, false, false};
        try {
            ui->Update(flags);
        } catch (const VelkorEngine::Error& error) {
            ADD_FAILURE() << VelkorEngine::WideToUtf8(error.message);
        }
    }

    GUITools::GUITextTool texts;
    SceneTools::SceneVariableManager variables;
    std::unique_ptr<GameTools::DataKeeper> gameData;
    std::unique_ptr<TheGame::UI> ui;
};

TEST_F(HudStageTest, ButtonModesWriteTheirVariablesOnChangeOnly)
{
    variables.SetVariable("_change_hint_button_mode", "");
    ui->SetButtonMode(TheGame::UI::HintMode);
    EXPECT_EQ(variables.GetVariable("_change_hint_button_mode"), "hint");
    variables.SetVariable("_change_hint_button_mode", "");
    ui->SetButtonMode(TheGame::UI::HintMode); // unchanged: nothing written
    EXPECT_EQ(variables.GetVariable("_change_hint_button_mode"), "");
    ui->SetButtonMode(TheGame::UI::SkipMode);
    EXPECT_EQ(variables.GetVariable("_change_hint_button_mode"), "skip");
    EXPECT_EQ(variables.GetVariable("_SKIP_CHARGE_TIME"), "30.000000");
    ui->SetHintUsed(1.5f);
    EXPECT_EQ(variables.GetVariable("_hint_used"), "1.500000");
    ui->SetSkipUsed();
    EXPECT_EQ(variables.GetVariable("_skip_used"), "1");
}

TEST_F(HudStageTest, WithoutItemListsNothingIsReportedAndPausedButtonsAreDead)
{
    ui->ShowItemList(true);
    EXPECT_EQ(variables.GetVariable("_ui_is_item_list_showed"), "");
    EXPECT_EQ(ui->GetCurrentList(), nullptr);

    Frame(true);
    EXPECT_FALSE(ui->IsButtonPushed(TheGame::UI::HintButton));
    EXPECT_FALSE(ui->IsButtonPushed(TheGame::UI::SkipButton));
    ui->buttonsEnabled = false;
    Frame(false);
    EXPECT_FALSE(ui->IsButtonPushed(TheGame::UI::HintButton));
}

// The buttons' and the scene's enabled state follow every change, however
// often the same state is set again, and a pause overrides the buttons'
// own flags without losing them.
TEST_F(HudStageTest, ButtonsAndPauseEnableTheirWindowsOnEveryChange)
{
    auto window = [&](const char* path) {
        SceneTools::SceneLayer* layer = ui->player->FindLayer(path);
        return layer->GetTestWindow();
    };
    VelkorEngine::GUIWindow* diary = window(TheGame::UI::DiaryButtonPath);
    VelkorEngine::GUIWindow* artefact = window(TheGame::UI::ArtefactButtonPath);
    Frame();
    ASSERT_TRUE(diary->effectiveEnabled);
    for (int i = 0; i < 2; ++i) {
        ui->SetDiaryButtonEnabled(false);
        ui->SetArtefactButtonEnabled(true);
        Frame();
    }
    EXPECT_FALSE(diary->effectiveEnabled);
    EXPECT_TRUE(artefact->effectiveEnabled);

    // Paused: the whole scene is off; the diary button's own flag stays off
    // after the pause, the artefact button is on again.
    Frame(true);
    Frame(true);
    EXPECT_FALSE(ui->player->GetRootWindow()->effectiveEnabled);
    EXPECT_FALSE(artefact->effectiveEnabled);
    ui->SetArtefactButtonEnabled(true);
    EXPECT_FALSE(artefact->effectiveEnabled);
    Frame(false);
    EXPECT_TRUE(artefact->effectiveEnabled);
    EXPECT_FALSE(diary->effectiveEnabled);
    ui->SetDiaryButtonEnabled(true);
    EXPECT_TRUE(diary->effectiveEnabled);

    // A window re-enabled behind the HUD's back is refreshed where that is
    // done, so the next frames agree with it.
    artefact->enabled = false;
    artefact->UpdateEnabled();
    Frame();
    ui->SetArtefactButtonEnabled(true);
    EXPECT_TRUE(artefact->effectiveEnabled);
}

// The hint and skip buttons are read from their own windows every frame.
TEST_F(HudStageTest, HintAndSkipButtonsReportTheirOwnClicks)
{
    auto button = [&](const char* path) {
        return dynamic_cast<VelkorEngine::GUIButton*>(ui->player->FindLayer(path)->GetWindow());
    };
    VelkorEngine::GUIButton* hint = button(TheGame::UI::HintButtonPath);
    VelkorEngine::GUIButton* skip = button(TheGame::UI::SkipButtonPath);
    ASSERT_NE(hint, nullptr);
    ASSERT_NE(skip, nullptr);
    Frame();
    hint->clicked = true;
    EXPECT_TRUE(ui->IsButtonPushed(TheGame::UI::HintButton));
    EXPECT_FALSE(ui->IsButtonPushed(TheGame::UI::SkipButton));
    hint->clicked = false;
    skip->clicked = true;
    EXPECT_FALSE(ui->IsButtonPushed(TheGame::UI::HintButton));
    EXPECT_TRUE(ui->IsButtonPushed(TheGame::UI::SkipButton));
    ui->buttonsEnabled = false;
    EXPECT_FALSE(ui->IsButtonPushed(TheGame::UI::SkipButton));
    skip->clicked = false;
}

// A skip taken while its game's ending plays takes the skip button off the
// screen and out of reach; the next game gets it back.
TEST_F(HudStageTest, ATakenSkipFadesItsButtonOutUntilTheGameIsOver)
{
    auto* skip = dynamic_cast<VelkorEngine::GUIButton*>(ui->player->FindLayer(TheGame::UI::SkipButtonPath)->GetWindow());
    ASSERT_NE(skip, nullptr);
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i)
            Frame();
    };
    // The stage runs no scripts: the skip button's parent is shown as the
    // interface's script shows it in skip mode.
    ui->SetButtonMode(TheGame::UI::SkipMode);
    ui->player->PlayAnimationOnLayer("button_show", "right_part_parent/hint_skip_button_parent/skip_button_parent");
    frames(30);
    ASSERT_TRUE(skip->effectiveEnabled);
    ASSERT_GT(skip->effectiveAlpha, 0.99f);

    ui->SetSkipWithheld(true);
    frames(30);
    EXPECT_FALSE(skip->effectiveEnabled);
    EXPECT_LT(skip->effectiveAlpha, 0.01f);
    ui->SetSkipWithheld(true); // set again every frame: it stays out
    frames(5);
    EXPECT_FALSE(skip->effectiveEnabled);

    ui->SetSkipWithheld(false);
    frames(30);
    EXPECT_TRUE(skip->effectiveEnabled);
    EXPECT_GT(skip->effectiveAlpha, 0.99f);
}

// The game whose skip was taken ends: the hint button fades in where the
// skip button stood, and not a trace of the skip button shows through it
// while its parent fades out; the next game's skip button fades in whole.
TEST_F(HudStageTest, AWithheldSkipButtonStaysOutOnceTheHintButtonIsBack)
{
    auto* skip = dynamic_cast<VelkorEngine::GUIButton*>(ui->player->FindLayer(TheGame::UI::SkipButtonPath)->GetWindow());
    ASSERT_NE(skip, nullptr);
    const std::string hintParent = "right_part_parent/hint_skip_button_parent/hint_button_parent";
    const std::string skipParent = "right_part_parent/hint_skip_button_parent/skip_button_parent";
    // The stage runs no scripts: the parents are swapped as the interface's
    // script swaps them when the mode changes.
    auto mode = [&](int32_t buttonMode, bool withheld) {
        const bool changed = buttonMode != ui->buttonMode;
        ui->SetButtonMode(buttonMode);
        ui->SetSkipWithheld(withheld);
        if (changed) {
            const bool skipMode = buttonMode == TheGame::UI::SkipMode;
            ui->player->PlayAnimationOnLayer(skipMode ? "button_hide" : "button_show", hintParent);
            ui->player->PlayAnimationOnLayer(skipMode ? "button_show" : "button_hide", skipParent);
        }
    };
    mode(TheGame::UI::SkipMode, false);
    for (int i = 0; i < 30; ++i) {
        mode(TheGame::UI::SkipMode, false);
        Frame();
    }
    ASSERT_GT(skip->effectiveAlpha, 0.99f);
    for (int i = 0; i < 30; ++i) {
        mode(TheGame::UI::SkipMode, true);
        Frame();
    }
    ASSERT_LT(skip->effectiveAlpha, 0.01f);

    float brightest = 0.0f;
    for (int i = 0; i < 30; ++i) {
        mode(TheGame::UI::HintMode, false);
        Frame();
        brightest = std::max(brightest, skip->effectiveAlpha);
        EXPECT_FALSE(skip->effectiveEnabled) << "frame " << i;
    }
    EXPECT_LT(brightest, 0.01f);

    for (int i = 0; i < 30; ++i) {
        mode(TheGame::UI::SkipMode, false);
        Frame();
    }
    EXPECT_TRUE(skip->effectiveEnabled);
    EXPECT_GT(skip->effectiveAlpha, 0.99f);

    // A game reopened while its skip's ending plays is withheld from its
    // first frame: its skip button never shows.
    for (int i = 0; i < 30; ++i) {
        mode(TheGame::UI::HintMode, false);
        Frame();
    }
    brightest = 0.0f;
    for (int i = 0; i < 30; ++i) {
        mode(TheGame::UI::SkipMode, true);
        Frame();
        brightest = std::max(brightest, skip->effectiveAlpha);
    }
    EXPECT_LT(brightest, 0.01f);
}

// A place's first frame sets the skip button itself as its mode has it,
// whole and at once, whatever state the interface held before (its layout,
// or one left by the last place); only a later change fades.
TEST_F(HudStageTest, TheFirstFrameSetsTheSkipButtonAtOnceAndLaterChangesFade)
{
    struct Case {
        int32_t mode;
        bool withheld;
        float before;
        float after;
    };
    const Case cases[] = {
        {TheGame::UI::HintMode, false, 1.0f, 0.0f},
        {TheGame::UI::SkipMode, true, 1.0f, 0.0f},
        {TheGame::UI::SkipMode, false, 0.0f, 1.0f},
    };
    GameTools::Sprite2D* sprite = nullptr;
    for (const Case& c : cases) {
        MakeUi();
        ASSERT_NE(ui, nullptr);
        sprite = ui->player->FindLayer(TheGame::UI::SkipButtonPath)->GetSprite();
        ASSERT_NE(sprite, nullptr);
        sprite->SetAlpha(c.before);
        ui->SetButtonMode(c.mode);
        ui->SetSkipWithheld(c.withheld);
        Frame();
        EXPECT_NEAR(sprite->GetAlpha(), c.after, 0.001f) << "mode " << c.mode << ", withheld " << c.withheld;
    }
    // The last place is in skip mode; its game ends and the hint comes back.
    ui->SetButtonMode(TheGame::UI::HintMode);
    Frame();
    EXPECT_GT(sprite->GetAlpha(), 0.5f);
    EXPECT_LT(sprite->GetAlpha(), 0.99f);
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_LT(sprite->GetAlpha(), 0.001f);
}

TEST_F(HudStageTest, MapClickIsClearedAtTheNextUpdate)
{
    *ui->clickOnMap = "1";
    EXPECT_EQ(variables.GetVariable("_click_on_map"), "1");
    Frame();
    EXPECT_EQ(variables.GetVariable("_click_on_map"), "");
}

TEST_F(HudStageTest, DesktopFileWrittenToTheInjectedFolderOnRequest)
{
    testsupport::TempFolder desktop;
    ui->desktopFolder = [&] { return VelkorEngine::Utf8ToWide(desktop.Path()); };
    variables.SetVariable("_save_borsh_on_desktop", "1");
    Frame();
    EXPECT_EQ(desktop.Read("soup.txt"), "\xEF\xBB\xBF"
                                        "Beet, cabbage, patience.");
    EXPECT_EQ(variables.GetVariable("_save_borsh_on_desktop"), "");

    // A name that would leave the folder is refused; the request still clears.
    texts.texts["solyanka/filename"] = L"../soup.txt";
    variables.SetVariable("_save_borsh_on_desktop", "1");
    Frame();
    EXPECT_EQ(variables.GetVariable("_save_borsh_on_desktop"), "");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(desktop.Path()).parent_path() / "soup.txt"));
}

TEST_F(HudStageTest, RunesHideWhileTheDiaryIsOpenAndGoWhenDone)
{
    ui->AddHintRune(VelkorEngine::Vector2{512, 384}, 30.0f, gui->GetRootWindow());
    ASSERT_EQ(ui->hintRunes.size(), 1u);
    EXPECT_FLOAT_EQ(ui->hintRunes[0]->motion.targetRadius, 80.0f);
    timers->frameTime = 0.5f;
    const bool diaryOpen[3] = {false, true, false};
    ui->Update(diaryOpen);
    EXPECT_FALSE(ui->hintRunes[0]->ringWindow->visible);
    EXPECT_FLOAT_EQ(ui->hintRunes[0]->motion.phaseTime, 0.0f); // not advanced while hidden
    for (int i = 0; i < 12 && !ui->hintRunes.empty(); ++i)
        Frame(false, 0.5f);
    EXPECT_TRUE(ui->hintRunes.empty());
}

// A ring pointing into a scene hangs under the scene's root window, beside
// the scene's own layers, which reach many layers deep: the ring is drawn
// (smaller depth) in front of every one of them, and a second ring in
// front of the first.
TEST_F(HudStageTest, ARingIsDrawnInFrontOfEverythingItsParentHolds)
{
    VelkorEngine::GUIWindow* sceneRoot = gui->CreateEmptyWindow(gui->GetRootWindow());
    VelkorEngine::GUIWindow* layerRoot = gui->CreateEmptyWindow(sceneRoot);
    std::vector<VelkorEngine::GUIWindow*> scene{layerRoot};
    for (int32_t layer : {3, 12, 25, 40}) {
        VelkorEngine::GUIWindow* table = gui->CreateEmptyWindow(layerRoot);
        table->SetLayer(layer);
        VelkorEngine::GUIWindow* cloth = gui->CreateEmptyWindow(table);
        cloth->SetLayer(2);
        scene.push_back(table);
        scene.push_back(cloth);
    }
    ui->AddHintRune(VelkorEngine::Vector2{400.0f, 300.0f}, 60.0f, sceneRoot);
    ui->AddHintRune(VelkorEngine::Vector2{200.0f, 100.0f}, 60.0f, sceneRoot);
    ASSERT_EQ(ui->hintRunes.size(), 2u);
    for (const auto& ring : ui->hintRunes) {
        EXPECT_EQ(ring->ringWindow->parent, sceneRoot);
        for (const auto& rune : ring->runes)
            for (const VelkorEngine::GUIWindow* window : scene)
                EXPECT_LT(rune->GetControl()->depth, window->depth);
    }
    EXPECT_EQ(ui->hintRunes[0]->ringWindow->layer, 1 + 40 + 2 + 1);
    EXPECT_LT(ui->hintRunes[1]->runes[0]->GetControl()->depth, ui->hintRunes[0]->runes[0]->GetControl()->depth);

    // Under a parent that holds little, the ring keeps its own layer.
    VelkorEngine::GUIWindow* empty = gui->CreateEmptyWindow(gui->GetRootWindow());
    ui->AddHintRune(VelkorEngine::Vector2{400.0f, 300.0f}, 60.0f, empty);
    EXPECT_EQ(ui->hintRunes[2]->ringWindow->layer, TheGame::HintRunes::RingLayer);
    ui->hintRunes.clear();
    for (auto it = scene.rbegin(); it != scene.rend(); ++it)
        VelkorEngine::DestroyGUIWindow(*it);
    VelkorEngine::DestroyGUIWindow(sceneRoot);
    VelkorEngine::DestroyGUIWindow(empty);
}

TEST_F(HudStageTest, CommentAndDescriptionRunInTheirWindows)
{
    ui->commentBox->Show(L"Not this one.", 3.0f, true);
    Frame();
    EXPECT_GT(ui->commentBox->timing.fade, 0.0f);
    ui->miniGameDescription->shown = true;
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_FLOAT_EQ(ui->miniGameDescription->progress, 0.0f);
    ui->miniGameDescription->shown = false;
    for (int i = 0; i < 14; ++i)
        Frame();
    EXPECT_TRUE(ui->miniGameDescription->parentWindow->visible); // still sliding up
    for (int i = 0; i < 2; ++i)
        Frame();
    EXPECT_FALSE(ui->miniGameDescription->parentWindow->visible); // fully up within 0.25 s
}

// In a level the HUD hangs under a holder that stands at the play area's
// origin inside the wider GUI. Points that are absolute GUI positions (the
// visible edges, a layer's centre for an arrow) and points in the holder's
// space (a rune ring's centre) must land where they are meant to, whatever
// the holder's offset.
TEST_F(HudStageTest, TheIdlePenaltyOverlayStaysHiddenAndShowsOnlyWhilePlaying)
{
    ASSERT_NE(ui->penalty, nullptr);
    const VelkorEngine::GUIWindow* overlay = ui->penalty->videoPlayer->GetWindow();
    ASSERT_NE(overlay, nullptr);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_FALSE(overlay->effectiveVisible);
    ui->penalty->Start();
    Frame();
    EXPECT_TRUE(ui->penalty->IsVideoPlaying());
    EXPECT_TRUE(overlay->effectiveVisible);
    EXPECT_GT(overlay->effectiveAlpha, 0.5f);
}

TEST_F(HudStageTest, UnderAnOffsetHolderEdgesArrowsAndRunesLandInPlace)
{
    VelkorEngine::GUIWindow* holder = gui->CreateEmptyWindow(gui->GetRootWindow());
    holder->SetPosition(VelkorEngine::Vector2{171.0f, 0.0f});
    ui.reset();
    ui = std::make_unique<TheGame::UI>(gameData.get(), &texts, gameData.get(), nullptr,
                                       std::vector<QuestEngine::GroupManager*>{}, 0, holder, &variables, nullptr);
    Frame();
    using VelkorEngine::GetWindowAbsolutePosition;
    ASSERT_NE(ui->leftCut, nullptr);
    ASSERT_NE(ui->rightCut, nullptr);
    EXPECT_FLOAT_EQ(GetWindowAbsolutePosition(ui->leftCut).x, gui->GetLeft());
    EXPECT_FLOAT_EQ(GetWindowAbsolutePosition(ui->rightCut).x + ui->rightCut->size.x, gui->GetRight());

    ui->commentBox->Show(L"Look closer.", 3.0f, false);
    EXPECT_FLOAT_EQ(GetWindowAbsolutePosition(ui->commentBox->label).x, gui->GetLeft() + 20.0f);

    TheGame::HintArrowsManager arrows(gameData.get(), holder);
    GameTools::Sprite2D* arrow = arrows.Show("arrow_up", VelkorEngine::Vector2{600.0f, 300.0f});
    ASSERT_NE(arrow, nullptr);
    const VelkorEngine::GUIWindow* arrowWindow = arrow->GetControl();
    EXPECT_FLOAT_EQ(GetWindowAbsolutePosition(arrowWindow).x + arrowWindow->size.x / 2.0f, 600.0f);
    EXPECT_FLOAT_EQ(GetWindowAbsolutePosition(arrowWindow).y + arrowWindow->size.y / 2.0f, 300.0f);

    // The ring closes in on (512, 384) of the holder: the runes, evenly
    // spread around it, average out on its absolute centre.
    ui->AddHintRune(VelkorEngine::Vector2{512.0f, 384.0f}, 30.0f, holder);
    Frame();
    ASSERT_EQ(ui->hintRunes.size(), 1u);
    float sumX = 0.0f;
    float sumY = 0.0f;
    for (const auto& rune : ui->hintRunes[0]->runes) {
        sumX += rune->GetControl()->customMatrix[3];
        sumY += rune->GetControl()->customMatrix[7];
    }
    const float count = float(ui->hintRunes[0]->runes.size());
    EXPECT_NEAR(sumX / count, 171.0f + 512.0f, 0.5f);
    EXPECT_NEAR(sumY / count, 384.0f, 0.5f);

    // A bonus pop-up shows at its absolute point (the pointer's), not at
    // that point of the holder.
    ASSERT_NE(ui->popups, nullptr);
    ui->popups->ShowPopupLayer(ui->player.get(), VelkorEngine::Vector2{900.0f, 300.0f}, 100);
    SceneTools::SceneLayer* slot = ui->player->FindLayer("bonus_container/bonus_0");
    ASSERT_NE(slot, nullptr);
    EXPECT_FLOAT_EQ(GetWindowAbsolutePosition(slot->GetWindow()).x, 900.0f);
    EXPECT_FLOAT_EQ(GetWindowAbsolutePosition(slot->GetWindow()).y, 300.0f);
    ui.reset();
}

} // namespace

#include "quest_engine/groups/GroupManager.h"

namespace {

class ItemListStageTest : public HudStageTest {
protected:
    // A location with `count` groups of one item each ("item_N" in "group_N").
    std::unique_ptr<QuestEngine::GroupManager> Groups(int count, const char* rootAttributes = "")
    {
        std::string xml = std::string("<items ") + rootAttributes + ">";
        for (int i = 0; i < count; ++i)
            xml += "<item_" + std::to_string(i) + " group=\"group_" + std::to_string(i) + "\" layer_full_name=\"l/" +
                   std::to_string(i) + "\"/>";
        xml += "</items>";
        folder.Write("items.xml", xml);
        return std::make_unique<QuestEngine::GroupManager>(folder.File("items.xml"), &texts, "test_location");
    }
    void ListFrames(TheGame::GroupsDisplayList& list, int frames)
    {
        timers->frameTime = 1.0f / 60.0f;
        for (int i = 0; i < frames; ++i)
            list.Update(false);
    }
    testsupport::TempFolder folder;
};

TEST_F(ItemListStageTest, FourteenGroupsTwoWaitAndTheLastTakesAFinishedPlace)
{
    auto groups = Groups(14);
    ASSERT_EQ(groups->groups.size(), 14u);
    TheGame::GroupsDisplayList list(nullptr, &texts, gameData.get(), groups.get(), &variables, gui->GetRootWindow(),
                                    gameData.get());
    EXPECT_EQ(list.capacity, 12u);
    ASSERT_EQ(list.visible.size(), 12u);
    ASSERT_EQ(list.waiting.size(), 2u);
    EXPECT_TRUE(groups->groups[12]->offList);
    EXPECT_EQ(list.FindTitle(groups->groups[12].get()), nullptr);
    EXPECT_NE(list.FindTitle(groups->groups[0].get()), nullptr);
    EXPECT_NE(list.PickRandomUnfinishedGroup(), nullptr);

    // Group 0 is found: its title runs the found animation to the end, then
    // the last waiting group (13) takes its place.
    groups->groups[0]->items[0]->found = true;
    list.visible[0]->MarkFound();
    ListFrames(list, 200);
    EXPECT_EQ(list.waiting.size(), 1u);
    EXPECT_EQ(list.visible[0]->group, groups->groups[13].get());
    EXPECT_FALSE(groups->groups[13]->offList);
    EXPECT_EQ(list.finished.size(), 1u);
    EXPECT_FLOAT_EQ(list.visible[0]->target.x, 0.0f);
    EXPECT_EQ(list.FindTitle(groups->groups[0].get()), nullptr);
}

TEST_F(ItemListStageTest, AllFitCompleteStaysGreyAndNoUnfinishedGroupPicked)
{
    auto groups = Groups(3);
    for (auto& group : groups->groups)
        group->items[0]->found = true;
    TheGame::GroupsDisplayList list(nullptr, &texts, gameData.get(), groups.get(), &variables, gui->GetRootWindow(),
                                    gameData.get());
    ASSERT_EQ(list.visible.size(), 3u);
    EXPECT_TRUE(list.visible[0]->IsFinished());
    EXPECT_EQ(list.PickRandomUnfinishedGroup(), nullptr);
    ListFrames(list, 30);
    EXPECT_EQ(list.visible.size(), 3u); // nothing waits: the titles stay in place
    auto* title = dynamic_cast<TheGame::GroupTitle*>(list.visible[1].get());
    ASSERT_NE(title, nullptr);
    EXPECT_FLOAT_EQ(title->textColour[3], 0.4f);
    EXPECT_TRUE(title->crossOutStarted);
}

TEST_F(ItemListStageTest, ListSlidesInAndOutWithItsShownFlag)
{
    auto groups = Groups(2);
    TheGame::GroupsDisplayList list(nullptr, &texts, gameData.get(), groups.get(), &variables, gui->GetRootWindow(),
                                    gameData.get());
    list.shown = true;
    ListFrames(list, 30);
    EXPECT_EQ(list.slideState, 1);
    EXPECT_FLOAT_EQ(list.slideWindow->position.y, 0.0f);
    list.shown = false;
    ListFrames(list, 30);
    EXPECT_EQ(list.slideState, 3);
    EXPECT_FLOAT_EQ(list.slideWindow->position.y, -120.0f);
}

} // namespace
