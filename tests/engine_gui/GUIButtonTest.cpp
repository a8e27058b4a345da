// Buttons, check boxes, GUI sounds and label groups.
#include "GuiTestSupport.h"

#include "engine/animation/AnimationControl.h"
#include "engine/sound/SoundManager.h"
#include "support/GoldenImage.h"
#include "support/PublishedValue.h"
#include "support/RecordingSoundSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace guitest;

namespace {

// The recording system, except that the files named in `missing` fail to
// load as a missing file does.
class SoundSystemWithMissingFiles : public testsupport::RecordingSoundSystem {
public:
    Sound* CreateSound(const std::string& fileName, bool sample, int32_t value) override
    {
        if (missing.count(fileName) != 0)
            throw FileError(L"Failed to open '" + Utf8ToWide(fileName) + L"' file");
        return RecordingSoundSystem::CreateSound(fileName, sample, value);
    }
    std::set<std::string> missing;
};

class GUIButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"gui_default_button_select", "gui_default_button_click",
                                 "gui_default_check_box_select", "gui_default_check_box_click"})
            s.gui->GetSoundManager()->AddSound(name, std::string(name) + ".ogg", true);
        sounds.Update(true);
        system.Calls();
    }
    // The sounds played since the last look, by short name.
    std::string Played()
    {
        sounds.Update(true);
        std::string calls = system.Calls();
        for (const char* prefix : {"play gui_default_", ".ogg"}) {
            for (std::size_t at = calls.find(prefix); at != std::string::npos; at = calls.find(prefix))
                calls.erase(at, std::string(prefix).size());
        }
        return calls;
    }

    testsupport::PublishedValue<SoundSystemWithMissingFiles, VelkorEngine::SoundSystem> system;
    testsupport::PublishedValue<SoundManager> sounds;
    Services s;
};

TEST_F(GUIButtonTest, StateClickAndSoundOrder)
{
    GUIButton* button = s.gui->CreateButton({0, 0}, {10, 10}, nullptr, nullptr);
    struct Step {
        Vector2 point;
        bool down, pressed;
        int32_t state;
        bool clicked;
        const char* sounds;
    };
    const Step steps[] = {
        {{5, 5}, false, false, 1, false, ""}, // first pass: previous hover starts true
        {{50, 5}, false, false, 0, false, ""},
        {{5, 5}, false, false, 1, false, "button_select"},
        {{5, 5}, true, true, 2, false, "button_click"},
        {{50, 5}, true, false, 0, false, ""},             // held, off the button
        {{5, 5}, true, false, 2, false, ""},              // back while held
        {{5, 5}, false, false, 1, true, ""},              // released over it: click
        {{5, 5}, false, false, 1, false, ""},             // only for one pass
        {{50, 5}, true, true, 0, false, ""},              // pressed elsewhere
        {{5, 5}, true, false, 1, false, "button_select"}, // comes over while held
        {{5, 5}, false, false, 1, false, ""},             // no click
        {{5, 5}, true, true, 2, false, "button_click"},
        {{50, 5}, false, false, 0, false, ""}, // released off: no click
    };
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(n++);
        s.Pass(step.point, step.down, step.pressed);
        EXPECT_EQ(button->GetState(), step.state);
        EXPECT_EQ(button->clicked, step.clicked);
        EXPECT_EQ(Played(), step.sounds);
    }
    button->enabled = false;
    button->UpdateEnabled();
    EXPECT_EQ(button->GetState(), 3);
}

// A press the window lost the focus in (another window was chosen with the
// button held, and the button let go over it) completes no click, wherever
// the GUI's pointer stays and whenever the GUI next looks: at once when the
// game runs on unfocused, or at the return when it pauses. The click that
// brings the window back is a click of its own.
TEST_F(GUIButtonTest, APressTheWindowLostTheFocusInCompletesNoClick)
{
    GUIButton* a = s.gui->CreateButton({0, 0}, {10, 10}, nullptr, nullptr);
    GUIButton* b = s.gui->CreateButton({20, 0}, {10, 10}, nullptr, nullptr);
    GUICheckBox* box = s.gui->CreateCheckBox({40, 0}, {10, 10}, nullptr, nullptr);
    struct Pass {
        char what; // 'p' pass (pointer, down, pressed), 'L' focus lost, 'E' end of frame
        Vector2 point{};
        bool down = false, pressed = false;
        const char* clicked = ""; // the buttons clicked in this pass: a, b, x (the box)
    };
    struct Case {
        const char* name;
        std::vector<Pass> passes;
        bool checked;
    };
    // clang-format off
    const Case cases[] = {
        {"released unseen, the pointer left over the button", {
            {'p', {5, 5}, true, true}, {'E'}, {'L'}, {'p', {5, 5}}, {'E'}, {'p', {5, 5}}, {'E'},
            {'p', {5, 5}, true, true}, {'E'}, {'p', {5, 5}, false, false, "a"}, {'E'}}, false},
        {"the click that brings the window back lands on the same button", {
            {'p', {5, 5}, true, true}, {'E'}, {'L'},
            {'p', {5, 5}, true, true}, {'E'}, {'p', {5, 5}, false, false, "a"}, {'E'}}, false},
        {"the click that brings the window back lands on another button", {
            {'p', {5, 5}, true, true}, {'E'}, {'L'},
            {'p', {25, 5}, true, true}, {'E'}, {'p', {25, 5}, false, false, "b"}, {'E'},
            {'p', {5, 5}}, {'E'}}, false},
        {"held across the return and let go over the button", {
            {'p', {5, 5}, true, true}, {'E'}, {'L'}, {'p', {5, 5}, true, false}, {'E'},
            {'p', {5, 5}}, {'E'},
            {'p', {5, 5}, true, true}, {'E'}, {'p', {5, 5}, false, false, "a"}, {'E'}}, false},
        {"a check box keeps its mark", {
            {'p', {45, 5}, true, true}, {'E'}, {'L'}, {'p', {45, 5}}, {'E'},
            {'p', {45, 5}, true, true}, {'E'}, {'p', {45, 5}, false, false, "x"}, {'E'}}, true},
        {"a focus lost with the button up cuts nothing", {
            {'p', {5, 5}}, {'E'}, {'L'},
            {'p', {5, 5}, true, true}, {'E'}, {'p', {5, 5}, false, false, "a"}, {'E'}}, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        s.controls.Reset();
        s.controls.EndFrame();
        box->checked = false;
        a->pressed = b->pressed = box->pressed = false;
        for (std::size_t i = 0; i < c.passes.size(); ++i) {
            const Pass& p = c.passes[i];
            if (p.what == 'L') {
                s.controls.ResetKeys();
                continue;
            }
            if (p.what == 'E') {
                s.controls.EndFrame();
                continue;
            }
            s.Pass(p.point, p.down, p.pressed);
            std::string clicked;
            if (a->clicked)
                clicked += "a";
            if (b->clicked)
                clicked += "b";
            if (box->clicked)
                clicked += "x";
            EXPECT_EQ(clicked, p.clicked) << c.name << ", pass " << i;
        }
        EXPECT_EQ(box->checked, c.checked) << c.name;
        EXPECT_FALSE(s.controls.IsPrimaryPressCutOff()) << c.name;
    }
}

TEST_F(GUIButtonTest, CheckBoxTogglesAndShowsItsFrames)
{
    GUICheckBox* box = s.gui->CreateCheckBox({0, 0}, {10, 10}, nullptr, nullptr);
    auto click = [this] {
        s.Pass({5, 5}, true, true);
        s.Pass({5, 5}, false, false);
    };
    s.Pass({5, 5}, false, false);
    EXPECT_EQ(box->GetState(), 1);
    click();
    EXPECT_TRUE(box->checked);
    EXPECT_EQ(box->GetState(), 4);
    EXPECT_EQ(Played(), "check_box_click");
    s.Pass({5, 5}, true, true);
    EXPECT_EQ(box->GetState(), 5);
    s.Pass({5, 5}, false, false);
    EXPECT_FALSE(box->checked);
    s.Pass({50, 5}, false, false);
    EXPECT_EQ(box->GetState(), 0);
    box->enabled = false;
    box->UpdateEnabled();
    click();
    EXPECT_EQ(box->GetState(), 6);
    box->checked = true;
    EXPECT_EQ(box->GetState(), 7);
}

TEST_F(GUIButtonTest, AButtonSettledByItsOwnerReactsOnlyWhenSettled)
{
    GUICheckBox* box = s.gui->CreateCheckBox({0, 0}, {10, 10}, nullptr, nullptr);
    box->settledByOwner = true;
    s.Pass({50, 5}, false, false);
    EXPECT_TRUE(box->Settle(true));
    // The input pass only hit-tests: the hover is the hit's until settled.
    s.Pass({5, 5}, true, true);
    EXPECT_TRUE(box->hover);
    EXPECT_EQ(box->GetState(), 0);
    EXPECT_EQ(Played(), "");
    // Not counting: no hover, no press, no sound.
    EXPECT_TRUE(box->Settle(false));
    EXPECT_FALSE(box->hover);
    EXPECT_FALSE(box->pressed);
    EXPECT_EQ(Played(), "");
    // Counting: pressed, clicked on the release and toggled once, however
    // often the owner settles in a pass.
    s.Pass({5, 5}, true, true);
    EXPECT_TRUE(box->Settle(true));
    EXPECT_EQ(box->GetState(), 2);
    EXPECT_EQ(Played(), "check_box_click");
    s.Pass({5, 5}, false, false);
    EXPECT_TRUE(box->Settle(true));
    EXPECT_FALSE(box->Settle(true));
    EXPECT_TRUE(box->clicked);
    EXPECT_TRUE(box->checked);
    // A disabled box takes no part: there is nothing to settle.
    box->enabled = false;
    box->UpdateEnabled();
    s.Pass({5, 5}, true, true);
    EXPECT_FALSE(box->Settle(true));
    EXPECT_EQ(box->GetState(), 7);
}

TEST_F(GUIButtonTest, StateFrameOfTheTextureAnimation)
{
    ShaderDescriptor look;
    look.AddAnimatedTexture("buttons\\b", 4, 0.0f, false, true);
    GUIButton* button = s.gui->CreateButton({0, 0}, {10, 10}, nullptr, &look);
    AnimationControl* control = GetStateAnimation(button->model);
    ASSERT_NE(control, nullptr);
    s.Pass({5, 5}, true, true);
    s.gui->Refresh();
    EXPECT_EQ(control->frameA, 2u);
    ShowStateFrame(control, 9); // past the frames: frame 0
    EXPECT_EQ(control->frameA, 0u);
}

TEST_F(GUIButtonTest, DrawsThePictureOfEachStateAlsoTheLast)
{
    // One picture a state, told apart by its width: plain 8, under the
    // pointer 16, pressed 32, disabled 64 texels.
    std::filesystem::create_directories(s.folder.File("gui"));
    for (uint32_t frame = 0; frame < 4; ++frame) {
        const uint32_t width = 8u << frame;
        goldenimage::Picture picture{width, 8, std::vector<uint8_t>(width * 8 * 4, 255)};
        ASSERT_TRUE(goldenimage::WritePng(s.folder.File("gui/state" + std::to_string(frame) + ".png"), picture));
    }
    ShaderDescriptor look;
    look.AddAnimatedTexture("gui\\state0", 4, 0.0f, false, true);
    GUIButton* button = s.gui->CreateButton({0, 0}, {10, 10}, nullptr, &look);
    button->SetParent(s.gui->GetRootWindow());
    // A frame as the game makes it: the input pass, the shaders' update, the
    // GUI refresh, the drawing; the width of the texture the button's quad
    // was drawn with.
    auto frame = [&](Vector2 point, bool down, bool pressedNow) {
        s.Pass(point, down, pressedNow);
        s.shaders.Update();
        s.gui->Refresh();
        s.models.Update();
        s.render.device->ClearCalls();
        s.models.Render();
        const auto* texture = s.render.device->GetTexture(0);
        return texture != nullptr ? texture->Width() : 0u;
    };
    struct Step {
        const char* what;
        Vector2 point;
        bool down, pressed, enabled;
        uint32_t width;
    };
    const Step steps[] = {
        {"plain", {50, 50}, false, false, true, 8},
        {"under the pointer", {5, 5}, false, false, true, 16},
        {"pressed", {5, 5}, true, true, true, 32},
        {"released", {5, 5}, false, false, true, 16},
        {"disabled", {50, 50}, false, false, false, 64},
        {"disabled, pointer over", {5, 5}, true, true, false, 64},
        {"enabled again", {50, 50}, false, false, true, 8},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (button->enabled != step.enabled) {
            button->enabled = step.enabled;
            button->UpdateEnabled();
        }
        // The picture of a state is drawn in the frame the state is taken,
        // though the shaders pick their frames before the refresh chooses
        // one, and stays while nothing changes.
        EXPECT_EQ(frame(step.point, step.down, step.pressed), step.width);
        EXPECT_EQ(frame(step.point, step.down, false), step.width);
    }
}

TEST_F(GUIButtonTest, AWidgetsFirstFrameShowsItsState)
{
    // One picture a frame number, told apart by its width (8 << frame).
    std::filesystem::create_directories(s.folder.File("gui"));
    for (uint32_t frame = 0; frame < 8; ++frame) {
        const uint32_t width = 8u << frame;
        goldenimage::Picture picture{width, 8, std::vector<uint8_t>(width * 8 * 4, 255)};
        ASSERT_TRUE(goldenimage::WritePng(s.folder.File("gui/first" + std::to_string(frame) + ".png"), picture));
    }
    ShaderDescriptor buttonLook;
    buttonLook.AddAnimatedTexture("gui\\first0", 4, 0.0f, false, true);
    ShaderDescriptor boxLook;
    boxLook.AddAnimatedTexture("gui\\first0", 8, 0.0f, false, true);
    struct Case {
        const char* what;
        bool checkBox, checked, enabled, underPointer;
        uint32_t frame;
    };
    const Case cases[] = {
        {"button, disabled", false, false, false, false, 3},
        {"button under the pointer", false, false, true, true, 1},
        {"check box, checked", true, true, true, false, 3},
        {"check box, checked, under the pointer", true, true, true, true, 4},
        {"check box, disabled", true, false, false, false, 6},
        {"check box, checked, disabled", true, true, false, true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made and set up by its owner in the frame's handlers, after the
        // input pass; the first frame it is drawn in is the next one's.
        GUIButton* widget = nullptr;
        if (c.checkBox) {
            GUICheckBox* box = s.gui->CreateCheckBox({0, 0}, {10, 10}, nullptr, &boxLook);
            box->checked = c.checked;
            widget = box;
        } else {
            widget = s.gui->CreateButton({0, 0}, {10, 10}, nullptr, &buttonLook);
        }
        widget->SetParent(s.gui->GetRootWindow());
        widget->enabled = c.enabled;
        widget->UpdateEnabled();
        s.Pass(c.underPointer ? Vector2{5, 5} : Vector2{50, 50}, false, false);
        s.shaders.Update();
        s.gui->Refresh();
        s.models.Update();
        s.render.device->ClearCalls();
        s.models.Render();
        const auto* texture = s.render.device->GetTexture(0);
        EXPECT_EQ(texture != nullptr ? texture->Width() : 0u, 8u << c.frame);
        // Out of the next case's picture.
        widget->visible = false;
        widget->UpdateVisible();
    }
}

TEST_F(GUIButtonTest, SoundVariantsPlayInTurn)
{
    GUISoundManager& gui = *s.gui->GetSoundManager();
    for (const char* file : {"v1", "v2", "v3"})
        gui.AddSound("three", file, false);
    gui.AddSound("one", "only", false);
    // Every variant of "none" fails to load: each failure is logged and the
    // name never gets a record. An empty path is not even tried.
    system.missing = {"gone1", "gone2"};
    s.log.Clear();
    gui.AddSound("none", "gone1", false);
    gui.AddSound("none", "gone2", false);
    gui.AddSound("empty", "", false);
    EXPECT_EQ(s.log.Errors(), (std::vector<std::wstring>{L"\nFailed to open 'gone1' file!", L"\nFailed to open 'gone2' file!"}));
    gui.Play("one");
    gui.Play("none");
    gui.Play("empty");
    gui.Play("never");
    sounds.Update(true);
    EXPECT_EQ(system.Calls(), "play only");
    // One request per sound per update: play them one round at a time.
    std::vector<std::string> rounds;
    for (int i = 0; i < 4; ++i) {
        gui.Play("three");
        sounds.Update(true);
        rounds.push_back(system.Calls());
    }
    EXPECT_EQ(rounds, (std::vector<std::string>{"play v2", "play v3", "play v1", "play v2"}));
    EXPECT_EQ(gui.sounds.count("none"), 0u);
    EXPECT_EQ(gui.sounds.count("empty"), 0u);
}

TEST(GUISoundManagerTest, WithoutSoundNothingIsAdded)
{
    Services s;
    GUISoundManager gui;
    gui.AddSound("a", "a.ogg", false);
    gui.Play("a");
    EXPECT_TRUE(gui.sounds.empty());
}

TEST(GUITextLabelGroupManagerTest, MovesAndKeepsOneEntry)
{
    GUITextLabelGroupManager groups;
    auto* label = reinterpret_cast<GUITextLabel*>(0x1000);
    groups.AddLabel(label, "a");
    groups.AddLabel(label, "b");
    groups.AddLabel(label, "b");
    EXPECT_TRUE(groups.GetGroup("a").empty());
    EXPECT_EQ(groups.GetGroup("b").size(), 1u);
    EXPECT_TRUE(groups.GetGroup("").empty());
    EXPECT_TRUE(groups.GetGroup("unknown").empty());
    groups.AddLabel(label, "");
    EXPECT_TRUE(groups.GetGroup("b").empty());
}

} // namespace
