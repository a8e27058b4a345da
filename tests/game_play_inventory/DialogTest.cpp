// Dialogs: phrase order, the fades, clicks and the script's next-phrase
// request, modal dialogs, stopping, resuming at a saved index and the
// missing-layer and empty-list errors.
#include "game/play/dialog/Dialog.h"

#include "engine/core/ClickReceivers.h"
#include "engine/core/Errors.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/gui_text/GUITextTool.h"
#include "scene_tools/variables/SceneVariableManager.h"
#include "scene_tools_player/SceneTestSupport.h"

#include <gtest/gtest.h>

using TheGame::Dialog;
using scenetest::Box;
using VelkorEngine::Vector2;

namespace {

constexpr float kStep = 0.05f;

struct DialogFixture : ::testing::Test {
    DialogFixture()
    {
        s.timers.frameTime = kStep;
        s.WriteData("scenes\\hud.xml", "<hud><layers>" +
                                           Box("dialog_text_parent", 0, 0, 800, 100, "",
                                               Box("dialog_text_area", 10, 10, 780, 80, "type='text_label'")) +
                                           "</layers><maps/></hud>");
        hud = s.Player("scenes\\hud.xml", &variables);
        // Keys in a catalogue order that is not the phrase order.
        texts.texts["gameplay/dialogs/intro/b_second"] = L"Second";
        texts.texts["gameplay/dialogs/intro/a_first"] = L"First";
        texts.texts["gameplay/dialogs/intro/c_third"] = L"Third";
        texts.texts["gameplay/dialogs/introduction/x"] = L"Other list";
        dialog = std::make_unique<Dialog>(&texts, &variables, hud.get());
    }
    void Frame(bool click = false)
    {
        s.Pass(Vector2{5, 5}, click, click);
        dialog->Update();
    }
    // Frames until the state is reached (at most 100); the count.
    int FramesUntil(int32_t state)
    {
        int frames = 0;
        while (dialog->state != state && frames < 100) {
            Frame();
            ++frames;
        }
        return frames;
    }
    std::wstring Shown() const { return dialog->label->GetText(); }
    std::string Current() const { return variables.GetVariable(Dialog::kCurrentPhraseVariable); }

    scenetest::SceneServices s;
    SceneTools::SceneVariableManager variables;
    GUITools::GUITextTool texts;
    std::unique_ptr<SceneTools::ScenePlayer> hud;
    std::unique_ptr<Dialog> dialog;
};

TEST_F(DialogFixture, ClicksWalkThePhrasesInKeyOrderWithFades)
{
    EXPECT_FLOAT_EQ(dialog->parentWindow->alpha, 0.0f);
    dialog->Start("intro", false);
    EXPECT_EQ(dialog->phrases, (std::vector<std::string>{"a_first", "b_second", "c_third"}));
    EXPECT_EQ(Shown(), L"First");
    EXPECT_EQ(Current(), "a_first");
    // 1/3 s of fade-in at 0.05 s a frame: shown after the seventh frame.
    EXPECT_EQ(FramesUntil(Dialog::Shown), 7);
    EXPECT_FLOAT_EQ(dialog->parentWindow->alpha, 1.0f);
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(dialog->state, Dialog::Shown);

    std::vector<std::wstring> seen{Shown()};
    for (int phrase = 0; phrase < 3; ++phrase) {
        Frame(true);
        EXPECT_EQ(dialog->state, Dialog::FadingOut);
        FramesUntil(phrase < 2 ? Dialog::Shown : Dialog::Idle);
        if (phrase < 2)
            seen.push_back(Shown());
    }
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"First", L"Second", L"Third"}));
    EXPECT_FALSE(dialog->active);
    EXPECT_EQ(dialog->index, 2);
    EXPECT_EQ(Current(), "");
    EXPECT_FLOAT_EQ(dialog->parentWindow->alpha, 0.0f);
}

TEST_F(DialogFixture, ClickDuringFadeInSkipsToFadeOut)
{
    dialog->Start("intro", false);
    Frame();
    Frame(true);
    EXPECT_EQ(dialog->state, Dialog::FadingOut);
    FramesUntil(Dialog::FadingIn);
    EXPECT_EQ(Shown(), L"Second");
}

// Clicks at a reader's pace come while a phrase still fades out: each one
// passes over one more phrase, and is taken, as long as a phrase is left to
// move on to. The window takes clicks anywhere until the last phrase has
// been clicked, which closes the dialog.
TEST_F(DialogFixture, ClicksWhileAPhraseFadesOutEachPassOverOnePhrase)
{
    dialog->Start("intro", false);
    FramesUntil(Dialog::Shown);
    EXPECT_TRUE(dialog->parentWindow->takesClicksAnywhere);
    const uint64_t notes = VelkorEngine::ClickReceivers::Count();
    Frame(true);
    Frame();
    Frame(true); // Second is passed over
    EXPECT_EQ(dialog->state, Dialog::FadingOut);
    EXPECT_TRUE(dialog->parentWindow->takesClicksAnywhere);
    Frame(true); // the last phrase's click: the dialog closes
    EXPECT_FALSE(dialog->parentWindow->takesClicksAnywhere);
    Frame(true); // nothing left to move on to: not taken
    EXPECT_EQ(VelkorEngine::ClickReceivers::Count() - notes, 3u);
    std::vector<std::string> current;
    for (int i = 0; i < 100 && dialog->active; ++i) {
        Frame();
        if (current.empty() || current.back() != Current())
            current.push_back(Current());
    }
    EXPECT_FALSE(dialog->active);
    EXPECT_EQ(current, (std::vector<std::string>{"a_first", "b_second", "c_third", ""}));
    EXPECT_FALSE(dialog->parentWindow->takesClicksAnywhere);

    // Started again, nothing passed over is left from before; one click
    // while the first phrase fades out shows the third after it.
    dialog->Start("intro", false);
    FramesUntil(Dialog::Shown);
    Frame(true);
    Frame(true);
    FramesUntil(Dialog::Shown);
    EXPECT_EQ(Current(), "c_third");
}

TEST_F(DialogFixture, ModalDialogsAdvanceOnlyOnTheScriptsRequest)
{
    dialog->Start("intro", true);
    FramesUntil(Dialog::Shown);
    Frame(true);
    EXPECT_EQ(dialog->state, Dialog::Shown);
    variables.SetVariable(Dialog::kShowNextVariable, "yes");
    Frame();
    EXPECT_EQ(dialog->state, Dialog::FadingOut);
    EXPECT_EQ(variables.GetVariable(Dialog::kShowNextVariable), "");
    FramesUntil(Dialog::Shown);
    EXPECT_EQ(Shown(), L"Second");
    EXPECT_EQ(dialog->index, 1);
}

TEST_F(DialogFixture, StopDuringFadeInEndsWithoutTheNextPhrase)
{
    dialog->Start("intro", false);
    Frame();
    dialog->Stop();
    EXPECT_EQ(dialog->state, Dialog::FadingOut);
    EXPECT_EQ(Current(), "");
    EXPECT_EQ(FramesUntil(Dialog::Idle), 1);
    EXPECT_FALSE(dialog->active);
    EXPECT_EQ(Shown(), L"First");
    // Stopping an idle dialog changes nothing.
    dialog->Stop();
    EXPECT_FALSE(dialog->stopRequested && dialog->active);
}

TEST_F(DialogFixture, ResumingAtASavedIndexShowsThatPhraseFromAlphaZero)
{
    dialog->Start("intro", false);
    dialog->index = 2;
    dialog->ShowPhrase();
    EXPECT_EQ(Shown(), L"Third");
    EXPECT_EQ(Current(), "c_third");
    EXPECT_FLOAT_EQ(dialog->alpha, 0.0f);
    EXPECT_EQ(dialog->state, Dialog::FadingIn);
}

TEST_F(DialogFixture, EmptyListAndMissingLayersAreFatal)
{
    try {
        dialog->Start("nothing", false);
        ADD_FAILURE();
    } catch (const VelkorEngine::FatalError& e) {
        EXPECT_EQ(e.message, L"Dialog list 'nothing' is empty!");
    }
    const struct {
        std::string layers;
        std::wstring message;
    } cases[] = {
        {Box("dialog_text_parent", 0, 0, 8, 8), L"Dialog: Cannot find layer 'dialog_text_area'!"},
        {Box("dialog_text_area", 0, 0, 8, 8), L"Dialog: layer 'dialog_text_area' is not a text label!"},
        {Box("dialog_text_area", 0, 0, 8, 8, "type='text_label'"), L"Dialog: Cannot find layer 'dialog_text_parent'!"},
    };
    for (const auto& c : cases) {
        s.WriteData("scenes\\bad.xml", "<hud><layers>" + c.layers + "</layers><maps/></hud>");
        auto bad = s.Player("scenes\\bad.xml", &variables);
        try {
            Dialog broken(&texts, &variables, bad.get());
            ADD_FAILURE() << "no fatal error";
        } catch (const VelkorEngine::FatalError& e) {
            EXPECT_EQ(e.message, c.message);
        }
    }
}

} // namespace
