// The game's global catalogue with its small logos, and the root GUI scene.
#include "engine/config/Config.h"
#include "engine/core/Errors.h"
#include "engine/core/Paths.h"
#include "engine/core/Published.h"
#include "engine/gui/GUIManager.h"
#include "game/shell/GUIGameUI.h"
#include "engine/gui/GUISlider.h"
#include "engine/gui_text/GUIGameCursorBase.h"
#include "game/shell/ShellHandlers.h"
#include "engine/sound/SoundManager.h"
#include "game/shell/GameData.h"
#include "game/shell/GameLogicHandlers.h"
#include "game_tools/sound/SoundLibrary.h"
#include "ShellTestSupport.h"
#include "support/PublishedValue.h"

#include <gtest/gtest.h>

namespace {

TEST(SmallLogos, AreFoundByNumberWithTheirOptionalDescriptions)
{
    shelltest::ShellServices s;
    // The inventory file is there for the tree check further down; the logos do not depend on its
    // content.
    s.WriteData("data\\inventory\\inventory.xml", "<inventory/>");
    s.WriteData("logos\\1_logo_small.png", "not read before drawing");
    s.WriteData("logos\\1_logo_small.xml", "<d><logo min_point='10 20' max_point='30 40' link='https://x.example/'/></d>");
    {
        // Kept in its own block so that this catalogue is destroyed before a second one is built
        // from the changed folder.
        TheGame::GameData data;
        ASSERT_EQ(data.GetSmallLogos().size(), 1u) << "only logo 1 is there";
        const TheGame::SmallLogo& logo = *data.GetSmallLogos()[0];
        EXPECT_EQ(logo.minimum[0], 10.0f);
        EXPECT_EQ(logo.maximum[1], 40.0f);
        EXPECT_EQ(logo.link, "https://x.example/");
        // The shader is registered under the picture's path although the file holds no picture,
        // since the picture is not read at this point.
        EXPECT_EQ(data.shaders.count("logos\\1_logo_small.png"), 1u);
        EXPECT_TRUE(data.LoadExtraStep(-1));
        EXPECT_NE(data.GetInventoryTree(), nullptr);
    }
    // Logo 0 gets no description file, so counting two logos below also shows that a logo is
    // accepted without one.
    s.WriteData("logos\\0_logo_small.png", "");
    // The folder has already been looked through once. Without dropping the cached listing, the
    // file just written could be missed by the next GameData.
    s.files.ForgetFolderCache();
    TheGame::GameData both;
    EXPECT_EQ(both.GetSmallLogos().size(), 2u);
    EXPECT_EQ(both.shaders.count("logos\\0_logo_small.png"), 1u);
}

TEST(SmallLogos, ABrokenOrIncompleteDescriptionCoversNoArea)
{
    shelltest::ShellServices s;
    // A description is taken whole or not at all. The first one has two good points but no link,
    // and its points must still not reach the logo.
    const char* descriptions[] = {
        "<d><logo min_point='1 2' max_point='3 4'/></d>",           // no link
        "<d><logo min_point='1 2' link='https://x.example/'/></d>", // no maximum
        "<d><logo min_point='1' max_point='3 4' link='l'/></d>",    // one number
        "<d><logo",                                                 // not XML
        "",
    };
    for (const char* text : descriptions) {
        s.WriteData("logos\\d.xml", text);
        // A new logo for each text, so values from one description cannot hide a failure in the
        // next.
        TheGame::SmallLogo logo;
        TheGame::GameData::ReadSmallLogo("logos\\d.xml", logo);
        // Both corners keep the same far-off value, which leaves an area without size that no
        // pointer position on the screen can hit.
        EXPECT_EQ(logo.minimum[0], -10000.0f) << text;
        EXPECT_EQ(logo.maximum[1], -10000.0f) << text;
        EXPECT_EQ(logo.link, "") << text;
    }
}

struct RootScene : shelltest::ShellServices {
    // Virtual because InGameOptions below overrides the destructor to control the order in which
    // its own objects go.
    virtual ~RootScene() = default;
    // Has to be called before Make: the constructor of the GUI scene reads this file and throws
    // when a needed layer is not in it.
    void Write(const std::string& layers)
    {
        WriteData("data\\ui\\gui_loaded.xml", "<gui><layers>" + layers + "</layers><animations/><maps/></gui>");
    }
    std::unique_ptr<TheGame::GUIGameUI> Make()
    {
        return std::make_unique<TheGame::GUIGameUI>(nullptr, &variables, nullptr, profiles.get(), keeper.get());
    }
    static std::string AllLayers()
    {
        std::string layers;
        // Built from the class's own list of names, so a layer added there appears in this layout
        // without a change here.
        for (const char* name : TheGame::GUIGameUI::WindowLayers)
            layers += std::string("<") + name + " size='10 10'/>";
        return layers;
    }
};

// The cursor handler loads the cursor's other kinds once, on its first
// update with the root GUI scene, then updates the cursor every frame;
// without a cursor it does nothing.
TEST(GameCursorHandler, LoadsTexturesOnceThenUpdatesEveryFrame)
{
    // Counts calls instead of passing them to the base class, so the test sees how often the
    // handler updates the cursor and nothing else happens. The base constructors are inherited to
    // accept the cursor window.
    struct CountingCursor : GUITools::GUIGameCursorBase {
        using GUIGameCursorBase::GUIGameCursorBase;
        bool Update() override
        {
            ++updates;
            return true;
        }
        int updates = 0;
    };
    RootScene s;
    s.Write(RootScene::AllLayers());
    auto ui = s.Make();
    CountingCursor cursor(ui->GetCursorWindow());
    // One counter serves all three handlers below, so the expected numbers are running totals: 0
    // after the first, 1 after the second, and still 1 after the third.
    int loads = 0;
    auto count = [&loads] { ++loads; };

    // Here the cursor exists but the GUI scene does not. Neither the load nor the update may
    // happen, so the single load is put off and not used up.
    TheGame::GameHandlerGameCursor waiting(nullptr, &cursor, count);
    waiting.Update();
    EXPECT_EQ(loads, 0) << "no root GUI scene yet";
    EXPECT_EQ(cursor.updates, 0);

    TheGame::GameHandlerGameCursor handler(ui.get(), &cursor, count);
    EXPECT_EQ(handler.GetName(), "GameHandlerGameCursor");
    // Three frames show the difference between the two calls: one load, three updates.
    for (int frame = 0; frame < 3; ++frame)
        handler.Update();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(cursor.updates, 3);

    TheGame::GameHandlerGameCursor none(ui.get(), nullptr, count);
    none.Update();
    EXPECT_EQ(loads, 1) << "nothing without a cursor";
}

TEST(RootGuiScene, GivesEachWindowLayerAParentWindow)
{
    RootScene s;
    s.Write(RootScene::AllLayers());
    auto ui = s.Make();
    // The order must follow WindowLayers, since the loop below compares window i with the layer of
    // name i.
    VelkorEngine::GUIWindow* windows[] = {ui->GetGameLogicBottomWindow(), ui->GetGameLogicUpperWindow(),
                                          ui->GetCursorWindow(), ui->GetMainMenuBottomWindow(),
                                          ui->GetCreditsWindow()};
    for (int i = 0; i < 5; ++i) {
        // Stops the test here on null, because the next line reads through the pointer.
        ASSERT_NE(windows[i], nullptr);
        EXPECT_EQ(windows[i]->parent, ui->FindLayerOrFatal(TheGame::GUIGameUI::WindowLayers[i])->GetWindow());
    }
    // Ends before the number, as the measured time differs from run to run.
    EXPECT_NE(s.log.Texts(0).back().find(L"loading 'data\\ui\\gui_loaded.xml' time: "), std::wstring::npos);

    // Hidden twice but shown once: the single call below is enough to bring the button back, so
    // hide calls are not counted.
    ui->HideMenuButton(true);
    ui->HideMenuButton(true);
    EXPECT_EQ(s.Var("_disable_menu"), "1");
    EXPECT_FALSE(ui->IsMenuButtonShown());
    ui->HideMenuButton(false);
    EXPECT_EQ(s.Var("_disable_menu"), "");
    EXPECT_TRUE(ui->IsMenuButtonShown());

    const struct {
        const char* value;
        bool in;
        bool final;
    } credits[] = {{"", false, false}, {"final", true, true}, {"finally", true, false}, {"1", true, false}};
    // Any of the non-empty values counts as being in the credits, but the final part needs exactly
    // "final"; "finally" is not enough.
    for (const auto& c : credits) {
        s.variables.SetVariable("_is_in_credits_wnd", c.value);
        EXPECT_EQ(ui->IsInCreditsWindow(), c.in) << c.value;
        EXPECT_EQ(ui->IsCreditsFinal(), c.final) << c.value;
    }
    ui->RequestCloseCredits();
    EXPECT_EQ(s.Var("_need_to_close_credits"), "1");

    // A parent window some screen already deleted is not deleted again.
    VelkorEngine::GUIWindow* credits_window = ui->GetCreditsWindow();
    // Taken out of the window list before it is deleted, so the list does not keep a pointer to
    // freed memory.
    s.gui->windows.Remove(credits_window);
    delete credits_window;
    // This is the real check: destroying the scene must notice that the window has gone. Deleting
    // it a second time would be undefined behaviour and would probably crash here.
    ui.reset();
}

TEST(RootGuiScene, AMissingWindowLayerIsFatalAndLeavesNoWindows)
{
    RootScene s;
    // When a constructor throws, the object's destructor does not run. The windows already made
    // for the first two layers must therefore be removed by the constructor's own clean-up, and an
    // unchanged count shows that they were.
    const std::size_t before = s.gui->windows.Size();
    s.Write("<window_game_logic_bottom size='1 1'/><window_game_logic_upper size='1 1'/>");
    try {
        s.Make();
        ADD_FAILURE() << "no fatal error";
    } catch (const VelkorEngine::FatalError& error) {
        EXPECT_EQ(error.message, L"GUI: Cannot find layer 'window_cursor'!");
    }
    EXPECT_EQ(s.gui->windows.Size(), before);
    // The same services can build a full scene after the failed try, once the layout is complete.
    s.Write(RootScene::AllLayers());
    auto ui = s.Make();
    // The path goes through a layer that exists to a child that does not; this is fatal too.
    EXPECT_THROW(ui->FindLayerOrFatal("window_cursor/none"), VelkorEngine::FatalError);
}

} // namespace

namespace {

// The in-game options window over a root GUI scene that has its widgets.
struct InGameOptions : RootScene {
    InGameOptions() : sounds(0.7f, 0.7f, 0.7f, 0.7f)
    {
        // Group volumes are kept only while there is sound.
        for (const char* group : {"music", "environment", "sounds", "voices"})
            sounds.SetGroupVolume(group, 0.7f);
        // The handler looks these widgets up by name on its first update, and a missing one is
        // fatal, so the layout has to carry the full set.
        std::string controls;
        for (const char* name : {"slider_music", "slider_environment", "slider_sound", "slider_voice"})
            controls += std::string("<") + name + " type='slider' size='100 10' tick_count='5'/>";
        for (const char* name : {"fullscreen_check_box", "custom_cursor_check_box"})
            controls += std::string("<") + name + " type='check_box' size='10 10'/>";
        for (const char* name : {"button_0", "button_1", "button_2"})
            controls += std::string("<") + name + " type='button' size='10 10'/>";
        Write(AllLayers() + "<window_options size='200 200'><controls size='200 200'>" + controls +
              "</controls></window_options>");
        // Made in the constructor's body because the layout file has to be written first. The
        // handler gets the raw pointer, so ui has to stay alive as long as it does.
        ui = Make();
        handler = std::make_unique<TheGame::GameHandlerGameLogicMenu>(&sounds, &fullScreen, ui.get());
    }
    ~InGameOptions() override
    {
        // The handler goes first because it was given a pointer to the scene; the scene then goes
        // while the services of the base class still exist.
        handler.reset();
        ui.reset();
    }
    VelkorEngine::GUISlider* Slider(const char* name)
    {
        // Gives null when the layer's window is not a slider; a layer that is missing altogether
        // throws before the cast.
        return dynamic_cast<VelkorEngine::GUISlider*>(
            ui->FindLayerOrFatal(std::string("window_options/controls/") + name)->GetWindow());
    }
    float Volume(const char* group) { return sounds.GetGroup(sounds.FindGroup(group))->volume; }
    // One frame: the screens, then the sound library's update.
    void Frame(const char* answer)
    {
        // With a null answer the variable keeps its value, so a plain frame can pass between two
        // answers.
        if (answer != nullptr)
            variables.SetVariable("_engine_track_game_logic_menu", answer);
        handler->Update();
        sounds.Update();
    }

    // The configuration first: the sound library binds its volumes to it.
    VelkorEngine::Published<VelkorEngine::Config> config{std::make_unique<VelkorEngine::Config>(
        VelkorEngine::FromOsPath(folder.Path()), L"Game", false, "", false, false)};
    testsupport::PublishedValue<VelkorEngine::SoundManager> soundManager;
    // Members are built in the order they are declared and destroyed in reverse. This one stands
    // after the configuration and the sound manager, so both are there when the constructor sets
    // the group volumes.
    GameTools::SoundLibrary sounds;
    bool fullScreen = false;
    std::unique_ptr<TheGame::GUIGameUI> ui;
    std::unique_ptr<TheGame::GameHandlerGameLogicMenu> handler;
};

TEST(InGameOptionsWindow, AppliesTheSlidersLiveAndCancelRestoresTheVolumes)
{
    InGameOptions s;
    // The sliders get their range on this first update, before the window is opened by the
    // variable.
    s.handler->Update();
    VelkorEngine::GUISlider* music = s.Slider("slider_music");
    ASSERT_NE(music, nullptr);
    // With 1001 positions, index 0 to 1000 covers the volume from 0 to 1 in steps of 0.001, so 0.7
    // is index 700.
    EXPECT_EQ(music->positionCount, 1001u);
    EXPECT_EQ(music->step, 30u);

    // "1" asks for the window to open. The handler replaces it with "track", and from then on its
    // updates carry slider positions over to the volumes.
    s.variables.SetVariable("_engine_track_game_logic_menu", "1");
    s.handler->Update();
    EXPECT_EQ(s.Var("_engine_track_game_logic_menu"), "track");
    EXPECT_EQ(music->index, 700u) << "the slider shows the volume";

    // Index 200 of 1000 gives 0.2, applied on the next update without any confirming answer.
    music->index = 200;
    s.Slider("slider_sound")->index = 701; // within 0.0011 of 0.7: left alone
    s.handler->Update();
    EXPECT_FLOAT_EQ(s.Volume("music"), 0.2f);
    EXPECT_FLOAT_EQ(s.Volume("sounds"), 0.7f);

    // The volume was 0.7 at opening and is 0.2 now. Getting 0.7 back shows that the handler
    // remembers the opening values and does not take them from the sliders.
    s.variables.SetVariable("_engine_track_game_logic_menu", "cancel");
    s.handler->Update();
    EXPECT_EQ(s.Var("_engine_track_game_logic_menu"), "");
    EXPECT_FLOAT_EQ(s.Volume("music"), 0.7f) << "the volume of the window's opening";
    EXPECT_EQ(music->index, 200u) << "the widgets are left as they are";
}

// "default" writes the settings file at once, and "cancel" writes it back as
// it was when the window opened, read from the disk right after the answer.
TEST(InGameOptionsWindow, CancelAfterDefaultWritesBackTheOpeningSettings)
{
    InGameOptions s;
    // Both values differ from the default of 0.7, so a restored setting cannot be mistaken for a
    // default one.
    s.sounds.SetGroupVolume("music", 0.5f);
    s.sounds.SetGroupVolume("voices", 0.2f);
    s.Frame(nullptr);
    s.config->Save();
    const std::string before = s.folder.Read("Game.ini");
    // Makes sure the file really holds 0.5 first; otherwise the final comparison could succeed
    // without proving anything.
    ASSERT_NE(before.find("g_music_volume 0.500000\r\n"), std::string::npos) << before;

    s.Frame("1");
    // A third value, 0.9, is live when "default" arrives. The file must then hold 0.7, which is
    // neither the opening value nor the slider's.
    s.Slider("slider_music")->index = 900;
    s.Frame(nullptr);
    s.Frame("default");
    EXPECT_NE(s.folder.Read("Game.ini").find("g_music_volume 0.700000\r\n"), std::string::npos)
        << "the defaults are written";
    s.Frame(nullptr);

    s.variables.SetVariable("_engine_track_game_logic_menu", "cancel");
    // The handler is updated alone, without the sound library's update that Frame would add, so
    // the file has to be back before that update could help.
    s.handler->Update();
    // Compares the whole text, so any other setting that "default" changed in the file must be
    // restored too.
    EXPECT_EQ(s.folder.Read("Game.ini"), before);
    EXPECT_FLOAT_EQ(s.Volume("voices"), 0.2f);
}

TEST(InGameOptionsWindow, AMissingWidgetIsFatalOnTheFirstUpdate)
{
    RootScene s;
    s.Write(RootScene::AllLayers());
    auto ui = s.Make();
    GameTools::SoundLibrary sounds(0.7f, 0.7f, 0.7f, 0.7f);
    // Creating the handler works without the options window. The widgets are looked up on the
    // first update, which is why only that call stands inside the try block.
    TheGame::GameHandlerGameLogicMenu handler(&sounds, nullptr, ui.get());
    try {
        handler.Update();
        ADD_FAILURE() << "no fatal error";
    } catch (const VelkorEngine::FatalError& error) {
        // The message gives the full path of the first widget looked up, so the layout's author
        // can see which one is missing.
        EXPECT_EQ(error.message, L"GUI: Cannot find layer 'window_options/controls/slider_music'!");
    }
}

} // namespace
