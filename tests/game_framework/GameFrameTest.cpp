/*
 * Runs a small test game one Frame call at a time over a temporary folder and checks what each
 * frame leaves behind. The fixture starts the game; a test then pushes window events, sets
 * configuration values or command states, or reports a failed save, and reads the result from the
 * game, the GUI, the render system or a journal written by the handlers. Events and commands take
 * effect in later frames, so the number of Frame calls between a cause and its check is part of
 * what is tested. The closing save is tested by destroying the game and reading its log
 * afterwards.
 */
#include "GameTestSupport.h"

#include "engine/config/Config.h"
#include "engine/files/SaveTransaction.h"
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUIFont.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/gui_text/GUIFontTool.h"
#include "engine/input/Controls_DI8.h"
#include "engine/models/Model.h"
#include "engine/models/ModelManager.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem_D3D8.h"
#include "engine/window/Window_WinOS.h"
#include "game_framework/GameLogicBase.h"
#include "platform/window/Events.h"
#include "platform/window/NativeWindow.h"
#include "support/StatelessProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>

namespace {

using frameworktest::RecordingHandler;
using frameworktest::TestGame;
using VelkorEngine::Config;

// The game is made in the constructor body, when the members it depends on already exist, so a
// test starts with a running engine and makes its own Frame calls.
struct GameFrameTest : testing::Test {
    GameFrameTest() { game = std::make_unique<TestGame>(VelkorEngine::Utf8ToWide(folders.temp.Path())); }
    uint32_t WindowId() const
    {
        // The cast relies on the game having created a Window_WinOS. The id addresses pushed
        // events to this window.
        auto* window = static_cast<VelkorEngine::Window_WinOS*>(VelkorEngine::Window::instance);
        return window->GetNativeWindow()->Id();
    }
    // The notice's text in the baked console font, so that it has lines to
    // measure.
    void UseBakedConsoleFont()
    {
        // The font comes from the build output, not from the sources, so the next check names the
        // target to build when it is absent.
        const std::filesystem::path baked = std::filesystem::path(VELKOR_TEST_BUILD_DIR) / "game/data/fonts/console";
        ASSERT_TRUE(std::filesystem::exists(baked / "font.fnt")) << "build the content_fonts target";
        const std::filesystem::path fonts = std::filesystem::path(folders.temp.Path()) / "data/fonts/console";
        std::filesystem::create_directories(fonts);
        // Copying with the recursive option alone throws if a target file already exists, so this
        // helper can run once per fixture.
        std::filesystem::copy(baked, fonts, std::filesystem::copy_options::recursive);
        // The font tool is made anew after the files are in place, and the lookup that follows
        // proves that the font can now be found. Swapping the two steps would leave the new tool
        // without files to find.
        game->fontTool = std::make_unique<GUITools::GUIFontTool>();
        ASSERT_NE(VelkorEngine::GUIManager::instance->GetFontManager()->GetFont("console"), nullptr);
    }
    // Reports a save failure without needing a full disk: the failure is noted by hand while a
    // transaction over the game's folder is open, and the transaction ends with this function.
    void FailSave() const
    {
        VelkorEngine::SaveTransaction save(VelkorEngine::Utf8ToWide(folders.temp.Path()));
        VelkorEngine::SaveTransaction::NoteFailure(L"profiles\\a.upf", L"No space left on device");
    }
    // Declared before the game and therefore destroyed after it, so the folder still exists while
    // the closing game writes its log.
    frameworktest::UserFolders folders;
    std::unique_ptr<TestGame> game;
    std::vector<std::string> journal;
};

// Each frame calls the handlers from front to back, and a null entry is passed over without ending
// the walk.
TEST_F(GameFrameTest, HandlersRunInListOrderSkippingEmptyEntries)
{
    // The empty name becomes a null entry between "logos" and "options", so a loop that stopped at
    // null would lose "options".
    for (const char* name : {"exit", "logos", "", "options"})
        game->handlers.emplace_back(*name ? new RecordingHandler(name, journal) : nullptr);
    // Two frames show that the order repeats and that the list is not used up by the first one.
    game->Frame();
    game->Frame();
    EXPECT_EQ(journal, (std::vector<std::string>{"exit", "logos", "options", "exit", "logos", "options"}));
    EXPECT_EQ(GameFramework::GameHandlerBase().GetName(), "override_me");
}

// Checks the values present after construction alone, before a single Frame call.
TEST_F(GameFrameTest, TheStartUpLeavesTheFrameworkSettings)
{
    // The user folder is the base folder followed by the maker, the product and the distributor,
    // joined with backslashes.
    EXPECT_EQ(game->GetUserFolder(), VelkorEngine::Utf8ToWide(folders.temp.Path()) +
                                         L"\\Test Maker\\Test Game\\testdist");
    EXPECT_EQ(Config::instance->GetValueText("d_pause_on_no_focus"), "1");
    EXPECT_EQ(Config::instance->GetValueText("d_show_statistics"), "0");
    EXPECT_EQ(Config::instance->GetValueText("d_cheat_phrase"), "u so plimbed");
    EXPECT_EQ(Config::instance->GetValueText("d_cheat_profile_name"), "qorvimaslet");
    EXPECT_NE(Config::instance->Find("g_update_video_mode"), nullptr);
    EXPECT_NE(Config::instance->Find("g_music_volume"), nullptr) << "the sound catalogue registered its volumes";
}

// The overlay label exists from the start and is only shown or hidden; the setting is looked at
// during a frame, so each change needs a Frame call before it can be checked.
TEST_F(GameFrameTest, TheStatisticsOverlayFollowsItsSettingAndTheBudgetStartsAtTheCurrentOne)
{
    EXPECT_EQ(Config::instance->GetValueText("d_set_textures_cache"), "256") << "the texture budget at start, in MiB";
    VelkorEngine::GUITextLabel* label = game->statisticsLabel;
    ASSERT_NE(label, nullptr);
    // Absolute layers are compared as a difference, so the check does not depend on the layer of
    // the root window itself.
    EXPECT_EQ(label->GetAbsoluteLayer() - VelkorEngine::GUIManager::instance->GetRootWindow()->GetAbsoluteLayer(), 10000);
    game->Frame();
    EXPECT_FALSE(label->visible);

    Config::instance->ExecuteLine("d_show_statistics 1");
    game->Frame();
    game->Frame();
    EXPECT_TRUE(label->visible);
    const std::wstring text = label->GetText();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind(L"FPS: ", 0), 0u) << VelkorEngine::WideToUtf8(text);
    EXPECT_NE(text.find(L"\nModel count: "), std::wstring::npos);
    EXPECT_NE(text.find(L"\nTriangle count: "), std::wstring::npos);

    Config::instance->ExecuteLine("d_show_statistics 0");
    game->Frame();
    EXPECT_FALSE(label->visible);
}

// Follows one notice through its life: absent, shown by the first failure, kept over several
// frames, hidden when its time is up, and not shown again by a second failure.
TEST_F(GameFrameTest, AFailedSaveIsToldOnScreenOnceWhileTheFramesGoOn)
{
    game->Frame();
    // The label is created on demand, so it is null until a save has failed.
    ASSERT_EQ(game->noticeLabel, nullptr);
    const auto failSave = [this] {
        VelkorEngine::SaveTransaction save(VelkorEngine::Utf8ToWide(folders.temp.Path()));
        VelkorEngine::SaveTransaction::NoteFailure(L"profiles\\a.upf", L"No space left on device");
    };
    // A 4:3 full screen showing the middle of a 16:9 GUI (its top and bottom
    // edges hold the HUD panels).
    VelkorEngine::Camera* camera = VelkorEngine::GUIManager::instance->GetCamera();
    ASSERT_NE(camera, nullptr);
    // The order is top, bottom, left, right: 768 units high and 1195 - 171 = 1024 wide.
    const VelkorEngine::Rect4 shown{768.0f, 0.0f, 171.0f, 1195.0f};
    camera->visibleArea = shown;
    failSave();
    // No frame has run since the failure, so the notice must already be made and placed when the
    // transaction has ended.
    ASSERT_NE(game->noticeLabel, nullptr);
    EXPECT_TRUE(game->noticeLabel->visible);
    EXPECT_EQ(game->noticeLabel->GetText(), std::wstring(GameFramework::GameBase::SaveFailedText));
    const VelkorEngine::GUITextLabel& notice = *game->noticeLabel;
    EXPECT_TRUE(notice.multiline);
    EXPECT_GE(notice.position.x, shown.left) << "wrapped within what the screen shows";
    EXPECT_LE(notice.position.x + notice.size.x, shown.right);
    // The label has to use more than 0.8 of the width shown, here 819.2 of 1024 units, so that the
    // text is not wrapped into a narrow column.
    EXPECT_GT(notice.size.x, (shown.right - shown.left) * 0.8f);
    // With a height of 768 the two limits put the label's y between 307.2 and 576, and y grows
    // upwards.
    EXPECT_LT(notice.position.y, shown.top * 0.75f) << "below the panels along the top";
    EXPECT_GT(notice.position.y, shown.top * 0.4f) << "above the panels along the bottom";
    for (int i = 0; i < 3; ++i)
        game->Frame();
    EXPECT_TRUE(game->noticeLabel->visible) << "shown for a while";
    // Ending the countdown by hand spares the test the real waiting time; the next frame then
    // hides the label.
    game->noticeSecondsLeft = 0.0f;
    game->Frame();
    EXPECT_FALSE(game->noticeLabel->visible) << "then gone, the game going on";
    // The label object remains after it is hidden, so the check is on its visibility, not on the
    // pointer.
    failSave();
    EXPECT_FALSE(game->noticeLabel->visible) << "told once a run";
}

// Checks the plate in two ways: its rectangle against the bounds of the wrapped text, and its
// place in the list of blended models against the other windows and the letters.
TEST_F(GameFrameTest, TheNoticeOfAFailedSaveStandsOnADarkPlateDrawnOverEverythingElse)
{
    UseBakedConsoleFont();
    VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance;
    VelkorEngine::Camera* camera = gui->GetCamera();
    ASSERT_NE(camera, nullptr);

    // A picture across the screen with an item on it deep in its own tree,
    // and a window made after the notice on a layer in front of it.
    const auto quad = [gui](VelkorEngine::GUIWindow* parent, int32_t layer) {
        // Windows start with no position or size and get them from the caller; the layer given
        // counts within the parent.
        VelkorEngine::GUIWindow* window = gui->CreateWindow(VelkorEngine::Vector2{}, VelkorEngine::Vector2{}, nullptr,
                                                            gui->defaultDescriptor.get(), parent);
        window->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        window->SetLayer(layer);
        return window;
    };
    VelkorEngine::GUIWindow* picture = quad(gui->GetRootWindow(), 300);
    picture->SetPosition(VelkorEngine::Vector2{171.0f, 0.0f});
    picture->SetSize(VelkorEngine::Vector2{1024.0f, 768.0f});
    // A child on layer 40 of a parent on layer 300 checks that nesting does not lift a window
    // above the notice.
    VelkorEngine::GUIWindow* item = quad(picture, 40);
    item->SetPosition(VelkorEngine::Vector2{120.0f, 460.0f});
    item->SetSize(VelkorEngine::Vector2{16.0f, 16.0f});
    game->Frame();

    // A narrow screen: the text takes more than one line.
    const VelkorEngine::Rect4 shown{768.0f, 0.0f, 500.0f, 700.0f};
    // The visible strip runs from x 500 to 700, only 200 units, which forces the text to wrap.
    camera->visibleArea = shown;
    {
        VelkorEngine::SaveTransaction save(VelkorEngine::Utf8ToWide(folders.temp.Path()));
        VelkorEngine::SaveTransaction::NoteFailure(L"profiles\\a.upf", L"No space left on device");
    }
    VelkorEngine::GUITextLabel* notice = game->noticeLabel;
    VelkorEngine::GUIWindow* plate = game->noticeBackdrop;
    ASSERT_NE(notice, nullptr);
    ASSERT_NE(plate, nullptr);
    // By its layer this window lies 5 in front of the notice, and it is also created later. It
    // must still be drawn before the plate.
    VelkorEngine::GUIWindow* late = quad(gui->GetRootWindow(), notice->layer + 5);
    late->SetPosition(VelkorEngine::Vector2{171.0f, 300.0f});
    late->SetSize(VelkorEngine::Vector2{1024.0f, 300.0f});
    // This frame brings the late window into the draw list and fits the plate to the text before
    // either is measured.
    game->Frame();

    // Around the wrapped lines with the padding on every side, cut at the
    // screen's edges (the first line, with its space, is a little wider than
    // the label).
    const VelkorEngine::BoundingBox& text = notice->GetBounds();
    // Guards the test itself: with a single line the size checks below would prove nothing about
    // wrapping.
    ASSERT_GT(notice->lineCount, 1) << "the text is wrapped";
    const float pad = GameFramework::GameBase::NoticePadding;
    const VelkorEngine::Vector2 at = VelkorEngine::GetWindowAbsolutePosition(plate);
    // The left edge is the text's edge less the padding but not below 500, and the right edge is
    // held at 700 in the same way. The vertical edges are expected without such a limit.
    EXPECT_FLOAT_EQ(at.x, std::max(notice->position.x + text.min.x - pad, shown.left));
    EXPECT_FLOAT_EQ(at.x + plate->size.x, std::min(notice->position.x + text.max.x + pad, shown.right));
    EXPECT_FLOAT_EQ(at.y, notice->position.y + text.min.y - pad);
    EXPECT_FLOAT_EQ(plate->size.y, text.max.y - text.min.y + 2.0f * pad);
    EXPECT_GT(plate->size.y, 2.0f * gui->GetFontManager()->GetFont("console")->size) << "every line";
    EXPECT_GT(plate->size.x, notice->size.x * 0.9f);
    EXPECT_TRUE(plate->effectiveVisible);
    // A disabled window takes no pointer input, so controls under the plate can still be used.
    EXPECT_FALSE(plate->effectiveEnabled) << "the pointer goes through to the picture";
    ASSERT_NE(plate->model, nullptr);
    EXPECT_GT(GameFramework::GameBase::NoticeBackdropColor.a, 0.7f);

    // Drawn after every other window, the text after the plate.
    const std::vector<VelkorEngine::Model*>& drawn = VelkorEngine::ModelManager::instance->blendedList;
    // Gives the index in the draw list, or the list's size when the model is not in it. The list
    // is held by reference, so the same function also works after later frames.
    const auto place = [&drawn](const VelkorEngine::Model* model) {
        return std::find(drawn.begin(), drawn.end(), model) - drawn.begin();
    };
    const auto plateAt = place(plate->model);
    // With the plate known to be in the list, an index below it also proves that the other window
    // was drawn.
    ASSERT_LT(plateAt, std::ptrdiff_t(drawn.size()));
    for (VelkorEngine::GUIWindow* window : {picture, item, late})
        EXPECT_LT(place(window->model), plateAt);
    // Without letters the loop below would pass with nothing checked.
    ASSERT_FALSE(notice->characterModels.empty());
    for (const VelkorEngine::Model* letters : notice->characterModels) {
        EXPECT_GT(place(letters), plateAt);
        // A missing model has the list's size as its index and would pass the comparison with the
        // plate, so presence is checked separately.
        EXPECT_LT(place(letters), std::ptrdiff_t(drawn.size()));
    }

    game->noticeSecondsLeft = 0.0f;
    game->Frame();
    EXPECT_FALSE(plate->effectiveVisible) << "gone with the text";
    // An index equal to the size means that the hidden plate has left the draw list altogether.
    EXPECT_EQ(place(plate->model), std::ptrdiff_t(drawn.size()));
}

// The notice is first placed with no controls about and then has to move when buttons appear under
// it, so its place is worked out again while it is shown, not just once at the failure.
TEST_F(GameFrameTest, TheNoticeOfAFailedSaveMovesOffTheControlsOfTheScreenShownUnderIt)
{
    UseBakedConsoleFont();
    VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance;
    // Told over a screen without controls in its middle band (a place),
    // the notice stands there. (Each frame the camera sets what the screen
    // shows from the window: the test window's 800 x 600.)
    game->Frame();
    // Read after a frame, because the frame sets the visible area from the window size.
    const VelkorEngine::Rect4 shown = gui->GetCamera()->visibleArea;
    ASSERT_FLOAT_EQ(shown.top - shown.bottom, 600.0f);
    FailSave();
    ASSERT_NE(game->noticeBackdrop, nullptr);
    const VelkorEngine::GUIWindow& plate = *game->noticeBackdrop;
    // NoticeTop is a fraction of the visible height, measured from the bottom edge.
    const float middle = shown.bottom + GameFramework::GameBase::NoticeTop * (shown.top - shown.bottom);
    EXPECT_FLOAT_EQ(game->noticeLabel->position.y, middle);

    // Then a title menu comes while it is shown: its column of buttons
    // through the middle band, a player's box low on the left, and a
    // dialog's button faded out where the notice goes (a faded control is
    // not drawn, so the notice may cover it).
    std::vector<VelkorEngine::GUIWindow*> drawn;
    const auto button = [gui](float x, float y, float width, float height) {
        return gui->CreateButton(VelkorEngine::Vector2{x, y}, VelkorEngine::Vector2{width, height}, nullptr,
                                 gui->defaultDescriptor.get());
    };
    // The buttons start at y 100, 166, 232, 298 and 364, each 52 high, with 14 units between them.
    // The column ends at 364 + 52 = 416, the number used in the checks below.
    for (int i = 0; i < 5; ++i)
        drawn.push_back(button(250.0f, 100.0f + 66.0f * float(i), 300.0f, 52.0f));
    drawn.push_back(button(20.0f, 10.0f, 200.0f, 60.0f));
    // This button spans y 430 to 470, right above the column, so counting it as an obstacle would
    // push the notice higher.
    VelkorEngine::GUIButton* faded = button(200.0f, 430.0f, 400.0f, 40.0f);
    faded->SetAlpha(0.0f);
    // One frame is enough for the notice to find its new place.
    game->Frame();
    ASSERT_TRUE(game->noticeLabel->visible);
    const VelkorEngine::Vector2 at = VelkorEngine::GetWindowAbsolutePosition(&plate);
    // Two rectangles overlap when each starts before the other ends on both axes. The comparisons
    // are strict, so touching edges do not count as covering.
    const auto covers = [&](const VelkorEngine::GUIWindow& control) {
        const VelkorEngine::Vector2 c = VelkorEngine::GetWindowAbsolutePosition(&control);
        return at.x < c.x + control.size.x && c.x < at.x + plate.size.x && at.y < c.y + control.size.y &&
               c.y < at.y + plate.size.y;
    };
    ASSERT_GT(plate.size.y, 0.0f);
    for (const VelkorEngine::GUIWindow* control : drawn)
        EXPECT_FALSE(covers(*control)) << "a control at y " << control->position.y;
    EXPECT_TRUE(covers(*faded));
    // Just above the column, a gap clear of its top button: the nearest
    // place to the middle band that hides nothing, and within the screen.
    const float gap = GameFramework::GameBase::NoticeGap;
    EXPECT_GT(gap, 0.0f);
    EXPECT_GT(game->noticeLabel->position.y, middle);
    // The plate's lower edge must clear 416 by the whole gap, yet lie less than one step beyond
    // that, so a place further up than needed fails too.
    EXPECT_GE(at.y, 416.0f + gap);
    EXPECT_LT(at.y, 416.0f + gap + GameFramework::GameBase::NoticeStep);
    EXPECT_LE(at.y + plate.size.y, shown.top);
    EXPECT_GE(at.x, shown.left);
    EXPECT_LE(at.x + plate.size.x, shown.right);
}

// Separates two kinds of plain window: one that covers all that is shown is ignored as background,
// while one that crosses the screen as a band must be avoided like a control.
TEST_F(GameFrameTest, TheNoticeOfAFailedSaveKeepsItsGapFromABandAcrossTheScreen)
{
    UseBakedConsoleFont();
    VelkorEngine::GUIManager* gui = VelkorEngine::GUIManager::instance;
    const auto quad = [gui](float x, float y, float width, float height) {
        VelkorEngine::GUIWindow* window = gui->CreateWindow(VelkorEngine::Vector2{x, y},
                                                            VelkorEngine::Vector2{width, height}, nullptr,
                                                            gui->defaultDescriptor.get(), gui->GetRootWindow());
        window->SetColor(0.1f, 0.1f, 0.2f, 1.0f);
        return window;
    };
    // A title menu: a backdrop over the whole GUI (no band: it covers what
    // the screen shows) and a column of buttons through the middle band.
    game->Frame();
    const VelkorEngine::Rect4 shown = gui->GetCamera()->visibleArea;
    // At 1366 by 768 this covers the whole visible area. Treated as an obstacle it would leave the
    // notice nowhere to go.
    quad(0.0f, 0.0f, 1366.0f, 768.0f);
    for (int i = 0; i < 5; ++i)
        gui->CreateButton(VelkorEngine::Vector2{250.0f, 100.0f + 66.0f * float(i)}, VelkorEngine::Vector2{300.0f, 52.0f},
                          nullptr, gui->defaultDescriptor.get());
    FailSave();
    game->Frame();
    ASSERT_NE(game->noticeBackdrop, nullptr);
    const VelkorEngine::GUIWindow& plate = *game->noticeBackdrop;
    const float gap = GameFramework::GameBase::NoticeGap;
    const float step = GameFramework::GameBase::NoticeStep;
    const float height = plate.size.y;
    ASSERT_GT(height, 0.0f);
    // Not const, since the plate moves and its position is read again after the band appears.
    float at = VelkorEngine::GetWindowAbsolutePosition(&plate).y;
    ASSERT_GE(at, 416.0f + gap) << "above the column, the backdrop notwithstanding";
    ASSERT_LT(at, 416.0f + gap + step);

    // A band across the screen comes just above that place, nearer than the
    // gap: the notice leaves the gap below it, or goes above it.
    const float bandBottom = at + height + 2.0f;
    // The band starts 2 units above the plate, so the plate does not touch it but stands too
    // close.
    const float bandHeight = 60.0f;
    // Makes sure that a place above the band exists on the screen; otherwise the final checks
    // could not be met.
    ASSERT_LE(bandBottom + bandHeight + gap + height, shown.top) << "room above the band";
    // The band sticks out 20 units past both sides of the visible area, so there is no way round
    // it to the left or right.
    quad(shown.left - 20.0f, bandBottom, shown.right - shown.left + 40.0f, bandHeight);
    game->Frame();
    at = VelkorEngine::GetWindowAbsolutePosition(&plate).y;
    // Staying below the band is not accepted here: the plate must stand a full gap above the
    // band's top edge and less than one step further.
    EXPECT_GE(at, bandBottom + bandHeight + gap);
    EXPECT_LT(at, bandBottom + bandHeight + gap + step);
}

// A profile whose progress waits for the closing save, which throws what the
// test gives it.
class ThrowingProfile : public testsupport::StatelessProfile {
public:
    // The thrower is moved into the profile and called on each Save, so the test decides what type
    // of exception comes out.
    ThrowingProfile(const std::wstring& base, std::function<void()> thrower)
        : StatelessProfile(base, 0, L"thrower.upf"), raise(std::move(thrower))
    {
    }
    // Reports progress at all times, so that the closing save has something to do and reaches
    // Save.
    bool HasUnsavedProgress() const override { return true; }
    void Save() override { raise(); }
    std::function<void()> raise;
};

// A list that already holds one profile with unsaved progress, put in by the constructor, so no
// profile file has to be read.
class ThrowingProfileList : public GameFramework::ProfileManagerBase {
public:
    ThrowingProfileList(const std::wstring& base, std::function<void()> thrower) : ProfileManagerBase(base)
    {
        profiles.emplace_back(new ThrowingProfile(base, std::move(thrower)));
    }
    // Gives no profile, since the one under test is already in the list.
    GameFramework::ProfileBase* CreateProfile(int32_t, const std::wstring&) override { return nullptr; }
};

// The closing save runs while the game object is destroyed: whatever it
// throws, the engine's own errors included, is logged there and goes no
// further.
TEST(GameFrame, AnyErrorOfTheClosingSaveIsLoggedAndTheGameStillCloses)
{
    // The four cases cover the engine's error, its file error, a standard exception and a thrown
    // int, which carries no message at all.
    const struct {
        const char* kind;
        std::function<void()> thrower;
    } cases[] = {
        {"an engine error", [] { throw VelkorEngine::Error(L"no room left"); }},
        {"a file error", [] { throw VelkorEngine::FileError(L"no room left"); }},
        {"a standard exception", [] { throw std::runtime_error("no room left"); }},
        {"anything else", [] { throw 7; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // A new folder for each case keeps the log of one case from satisfying the check of the
        // next.
        frameworktest::UserFolders folders;
        // The factory is handed the user folder and returns the list that the game will use. It
        // refers to the current case, which outlives the game because the game is reset within the
        // same pass.
        auto game = std::make_unique<TestGame>(
            VelkorEngine::Utf8ToWide(folders.temp.Path()), 0,
            [&](const std::wstring& userFolder) { return new ThrowingProfileList(userFolder, c.thrower); });
        game->Frame();
        // The reset runs the game's destructor and with it the closing save. Destructors are
        // noexcept unless declared otherwise, so an exception let out of one would end the whole
        // program.
        EXPECT_NO_THROW(game.reset());
        // The log is read only after the game is gone, when the closing messages have been
        // written.
        const std::string log = folders.temp.Read("Test Maker/Test Game/Test Game.html");
        // The three exceptions with text must log that text; the int has none and is logged as an
        // unknown error.
        const std::string expected = std::string(c.kind) == "anything else"
                                         ? "The closing save failed: unknown error"
                                         : "The closing save failed: no room left";
        // A failure prints at most the last 2000 characters of the log, where the closing messages
        // are.
        EXPECT_NE(log.find(expected), std::string::npos) << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
    }
}

// Shows that the two saved values are treated differently: the statistics switch is put back to 0
// at the start, while the phrase is taken over.
TEST(GameFrame, SavedStatisticsAreOffAgainAfterTheNextStart)
{
    frameworktest::UserFolders folders;
    // Written before the game is made, because the file is read during start-up. It lies in the
    // product's folder, one level above the distributor's folder.
    folders.temp.Write("Test Maker/Test Game/Test Game.ini", "d_show_statistics 1\r\nd_cheat_phrase abc\r\n");
    TestGame game(VelkorEngine::Utf8ToWide(folders.temp.Path()));
    EXPECT_EQ(Config::instance->GetValueText("d_show_statistics"), "0");
    EXPECT_EQ(game.cheatPhrase, "abc") << "the configuration file may replace the phrase";
}

// The command is set after frame 1. Frames 2 and 3 leave the mode alone, frame 4 changes it, and
// frame 5 must not change it again.
TEST_F(GameFrameTest, TheVideoModeChangesInTheThirdFrameAfterAToggle)
{
    game->Frame();
    Config::instance->SetCommandState("v_window_change_mode", 0); // as Alt+Enter does in frame 2
    game->Frame();
    game->Frame();
    EXPECT_TRUE(game->modeChanges.empty());
    // The state was set to 0 before frame 2 and must be 1 after frame 3, still without a mode
    // change.
    EXPECT_EQ(Config::instance->GetCommandState("v_window_change_mode"), 1);
    game->Frame();
    // The entry is the number of the frame in which the change was made.
    EXPECT_EQ(game->modeChanges, std::vector<int>{4});
    EXPECT_EQ(Config::instance->GetCommandState("g_update_video_mode"), 1);
    game->Frame();
    EXPECT_EQ(game->modeChanges.size(), 1u);
}

// Takes the whole path from key events to the native window, in both directions; the second pass
// starts from the full screen left by the first.
TEST_F(GameFrameTest, AltEnterSwitchesTheNativeWindowBetweenFullScreenAndWindowed)
{
    namespace pw = platform::window;
    // This test looks at the window and the device themselves, so the mode change has to be
    // carried out and not just noted.
    game->realModeChange = true;
    auto* window = static_cast<VelkorEngine::Window_WinOS*>(VelkorEngine::Window::instance);
    const auto& codes = VelkorEngine::KeyboardScanCodes();
    game->Frame();
    ASSERT_FALSE(window->GetNativeWindow()->IsFullScreen());
    for (bool full : {true, false}) {
        SCOPED_TRACE(full);
        ASSERT_TRUE(pw::PushKey(codes.at("LALT"), true, WindowId()));
        ASSERT_TRUE(pw::PushKey(codes.at("ENTER"), true, WindowId()));
        // A frame runs while both keys are down; pushing the releases before it would let the
        // combination go by within one batch of events.
        game->Frame();
        ASSERT_TRUE(pw::PushKey(codes.at("ENTER"), false, WindowId()));
        ASSERT_TRUE(pw::PushKey(codes.at("LALT"), false, WindowId()));
        // Five frames are more than the delay between the toggle and the mode change.
        for (int i = 0; i < 5; ++i)
            game->Frame();
        EXPECT_EQ(Config::instance->fullScreen, full);
        EXPECT_EQ(window->GetNativeWindow()->IsFullScreen(), full) << "the working device was reset into the mode";
        EXPECT_TRUE(VelkorEngine::RenderSystem::instance->deviceUsable);
        EXPECT_FALSE(VelkorEngine::RenderSystem::instance->resetRequested);
    }
}

TEST_F(GameFrameTest, AFailedFrameCallOnTheRealDeviceIsRecoveredByAReset)
{
    auto* render = static_cast<VelkorEngine::RenderSystem_D3D8*>(VelkorEngine::RenderSystem::instance);
    game->Frame();
    ASSERT_TRUE(render->deviceUsable);
    // An end of scene out of order fails as a broken frame would.
    render->EndScene();
    render->EndScene();
    ASSERT_FALSE(render->deviceUsable);
    game->Frame(); // the device check sees the failed device and resets it
    game->Frame();
    EXPECT_TRUE(render->deviceUsable);
    EXPECT_FALSE(render->resetPending);
    // Asks the device itself, so the test does not rest on the render system's own flags alone.
    EXPECT_EQ(render->GetDevice()->TestCooperativeLevel(), platform::gfx::Result::Ok);
}

// The journal gains one entry per full frame, so its size tells which passes ran in full and which
// only waited.
TEST_F(GameFrameTest, AnInactiveWindowRunsOneFullFrameThenWaits)
{
    game->handlers.emplace_back(new RecordingHandler("h", journal));
    game->Frame();
    ASSERT_EQ(journal.size(), 1u);

    platform::window::PushWindowEvent(platform::window::EventType::FocusLost, WindowId());
    game->Frame(); // the focus loss is pumped in this frame
    ASSERT_FALSE(VelkorEngine::Window::instance->HasFocus());
    EXPECT_EQ(journal.size(), 2u);
    game->Frame(); // first inactive frame: still in full
    EXPECT_EQ(journal.size(), 3u);
    game->Frame();
    game->Frame();
    EXPECT_EQ(journal.size(), 3u) << "later inactive frames only wait";

    platform::window::PushWindowEvent(platform::window::EventType::FocusGained, WindowId());
    game->Frame(); // pumps the focus gain, still an inactive pass
    game->Frame();
    // Of the two passes since the focus came back only the second ran in full, which takes the
    // count from 3 to 4.
    EXPECT_EQ(journal.size(), 4u);

    // Without the pause switch the game keeps running without focus.
    Config::instance->SetValueText("d_pause_on_no_focus", "0");
    platform::window::PushWindowEvent(platform::window::EventType::FocusLost, WindowId());
    for (int i = 0; i < 3; ++i)
        game->Frame();
    // All three passes run despite the lost focus: 4 + 3 = 7.
    EXPECT_EQ(journal.size(), 7u);
}

// Notes each pause state and then passes it on to the base, so the level behaves as usual while
// being watched.
struct RecordingLogic : GameFramework::GameLogicBase {
    RecordingLogic() : GameLogicBase(nullptr, nullptr) {}
    void Pause(int32_t state) override
    {
        pauses.push_back(state);
        GameLogicBase::Pause(state);
    }
    std::vector<int32_t> pauses;
};

// Unlike a regained focus, a restored window is drawn in the same pass that receives the event.
TEST_F(GameFrameTest, MinimisingPausesTheRunningLevelOnceAndRestoringDrawsAtOnce)
{
    auto made = std::make_unique<RecordingLogic>();
    // Taken before the move below. Moving the pointer hands over ownership but leaves the object
    // where it is, so the reference remains valid while the game keeps the level.
    RecordingLogic& logic = *made;
    game->CurrentLevelLogic() = std::move(made);
    game->handlers.emplace_back(new RecordingHandler("h", journal));
    game->Frame();
    platform::window::PushWindowEvent(platform::window::EventType::Minimised, WindowId());
    game->Frame();
    ASSERT_TRUE(VelkorEngine::Window::instance->minimised);
    game->Frame(); // first inactive frame, in full
    game->Frame();
    game->Frame();
    // Comparing the whole list checks both the state passed, 1, and that no second call followed
    // in the later passes.
    EXPECT_EQ(logic.pauses, std::vector<int32_t>{1}) << "paused once; the frame never resumes it";
    // One entry each for the first frame, the minimising frame and the first inactive frame; the
    // last two passes add none.
    EXPECT_EQ(journal.size(), 3u);

    platform::window::PushWindowEvent(platform::window::EventType::Restored, WindowId());
    game->Frame(); // the restore is pumped in this pass, which then runs in full
    EXPECT_EQ(journal.size(), 4u);
}

} // namespace
