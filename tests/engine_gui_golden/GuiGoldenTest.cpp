// The GUI drawn through the render system on the real OpenGL device,
// headless: a label in the baked sample font, a button and a slider with its
// thumb, and a wrapped centred label, compared with reference pictures.
#include "support/GoldenImage.h"
#include "support/GuiStack.h"
#include "support/TempFolder.h"

#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIFont.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUISlider.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/gui_text/GUIFontTool.h"
#include "engine/materials/ShaderDescriptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

using namespace VelkorEngine;

namespace {

constexpr uint32_t kWidth = 160;
constexpr uint32_t kHeight = 120;

struct Rgb {
    int r, g, b;
};
constexpr Rgb kBackground{31, 63, 95}; // the clear colour (0.125, 0.25, 0.375)

// A plain 8 x 8 picture of one colour with a one-texel border of another.
void WriteBoxPng(const std::string& path, Rgb fill, Rgb border)
{
    goldenimage::Picture picture{8, 8, std::vector<uint8_t>(8 * 8 * 4)};
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            const bool edge = x == 0 || y == 0 || x == 7 || y == 7;
            const Rgb c = edge ? border : fill;
            uint8_t* p = &picture.rgba[(y * 8 + x) * 4];
            p[0] = uint8_t(c.r);
            p[1] = uint8_t(c.g);
            p[2] = uint8_t(c.b);
            p[3] = 255;
        }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(goldenimage::WritePng(path, picture));
}

class GuiGolden : public testing::Test, public testsupport::GuiStack {
protected:
    void SetUp() override
    {
        const std::filesystem::path baked = std::filesystem::path(VELKOR_TEST_BUILD_DIR) / "game/data/fonts/main";
        ASSERT_TRUE(std::filesystem::exists(baked / "font.fnt")) << "build the content_fonts target";
        const std::filesystem::path fontsFolder = std::filesystem::path(folder.Path()) / "data/fonts/main";
        std::filesystem::create_directories(fontsFolder);
        std::filesystem::copy(baked, fontsFolder, std::filesystem::copy_options::recursive);
        WriteBoxPng(folder.File("data/gui/button.png"), {40, 160, 60}, {230, 230, 230});
        WriteBoxPng(folder.File("data/gui/track.png"), {90, 90, 90}, {20, 20, 20});
        WriteBoxPng(folder.File("data/gui/thumb.png"), {240, 150, 30}, {120, 60, 0});

        testsupport::GuiStackOptions stack;
        stack.folder = folder.Path();
        stack.title = L"GUI";
        stack.width = kWidth;
        stack.height = kHeight;
        stack.pointer = true;
        ASSERT_TRUE(Start(stack));
        fonts = std::make_unique<GUITools::GUIFontTool>();
        ASSERT_NE(gui->GetFontManager()->GetFont("main"), nullptr);
    }

    void TearDown() override
    {
        fonts.reset();
        Stop();
    }

    static ShaderDescriptor Material(const std::string& texture)
    {
        ShaderDescriptor material;
        material.AddTexture(texture, false, true);
        return material;
    }

    // Pixel at GUI point (x, y), y upward from the bottom.
    static Rgb At(const goldenimage::Picture& frame, uint32_t x, uint32_t y)
    {
        const uint8_t* p = &frame.rgba[(size_t(kHeight - 1 - y) * kWidth + x) * 4];
        return {p[0], p[1], p[2]};
    }
    static void ExpectNear(Rgb actual, Rgb expected, int tolerance, const char* what)
    {
        EXPECT_NEAR(actual.r, expected.r, tolerance) << what;
        EXPECT_NEAR(actual.g, expected.g, tolerance) << what;
        EXPECT_NEAR(actual.b, expected.b, tolerance) << what;
    }

    // The pixels of a box, left and bottom included, that differ from the
    // reference by more than the channel tolerance: a text may not differ
    // at all where the frame as a whole may in a few scattered pixels.
    static int DifferingInBox(const goldenimage::Picture& frame, const std::string& name, uint32_t left,
                              uint32_t bottom, uint32_t right, uint32_t top)
    {
        const char* source = std::getenv("VELKOR_TEST_SOURCE");
        const std::string path = std::string(source ? source : ".") + "/" + VELKOR_GOLDEN_FOLDER + "/" + name + ".png";
        goldenimage::Picture reference;
        if (!goldenimage::ReadPng(path, reference) || reference.width != kWidth || reference.height != kHeight) {
            ADD_FAILURE() << "no reference of " << kWidth << " x " << kHeight << " at " << path;
            return -1;
        }
        int differing = 0;
        for (uint32_t y = bottom; y < top; ++y)
            for (uint32_t x = left; x < right; ++x) {
                const Rgb got = At(frame, x, y), want = At(reference, x, y);
                differing +=
                    std::abs(got.r - want.r) > 6 || std::abs(got.g - want.g) > 6 || std::abs(got.b - want.b) > 6;
            }
        return differing;
    }

    testsupport::TempFolder folder;
    std::unique_ptr<GUITools::GUIFontTool> fonts;
};

TEST_F(GuiGolden, LabelButtonAndSliderMatchTheReference)
{
    ASSERT_EQ(system->CurrentMode()->width, kWidth);
    ASSERT_EQ(system->CurrentMode()->height, kHeight);

    GUITextLabel* label = gui->CreateTextLabel(Vector2{8, 84}, Vector2{144, 28}, gui->GetRootWindow());
    label->SetFont("main");
    label->alignment = AlignCentreHorizontal | AlignCentreVertical;
    label->SetText(L"Velkor 42");

    const ShaderDescriptor buttonMaterial = Material("data\\gui\\button");
    GUIButton* button = gui->CreateButton(Vector2{48, 48}, Vector2{64, 24}, nullptr, &buttonMaterial);

    const ShaderDescriptor trackMaterial = Material("data\\gui\\track");
    const ShaderDescriptor thumbMaterial = Material("data\\gui\\thumb");
    GUISlider* slider = gui->CreateSlider(Vector2{16, 12}, Vector2{128, 16}, nullptr, &trackMaterial);
    GUIButton* thumb = gui->CreateButton(Vector2{0, 0}, Vector2{16, 16}, nullptr, &thumbMaterial);
    thumb->SetParent(slider); // placed relative to the slider
    slider->SetThumb(thumb);
    slider->trackEnd = Vector2{112, 0};
    slider->SetPositionCount(5);
    slider->index = 2;
    ASSERT_NE(button, nullptr);

    const goldenimage::Picture frame = DrawCheckedFrame();
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);

    // The parts where they should be: the button's fill and border, the
    // track, the thumb in the middle of the track, text pixels in the
    // label's box and the background elsewhere.
    ExpectNear(At(frame, 80, 60), {40, 160, 60}, 4, "button fill");
    ExpectNear(At(frame, 40, 20), {90, 90, 90}, 4, "track fill");
    ExpectNear(At(frame, 16 + 56 + 8, 20), {240, 150, 30}, 4, "thumb in the middle of the track");
    ExpectNear(At(frame, 4, 100), kBackground, 2, "background left of the label");
    ExpectNear(At(frame, 80, 40), kBackground, 2, "background between button and slider");
    int bright = 0;
    for (uint32_t y = 84; y < 112; ++y)
        for (uint32_t x = 8; x < 152; ++x) {
            const Rgb c = At(frame, x, y);
            bright += c.r > 200 && c.g > 200 && c.b > 200 ? 1 : 0;
        }
    EXPECT_GT(bright, 40) << "the label's glyphs";

    EXPECT_TRUE(testsupport::MatchesReference(frame, "label_button_slider"));

    // The frame as a whole may differ in a few scattered pixels; the text may
    // not: every pixel of the label's box matches the reference within the
    // channel tolerance.
    EXPECT_EQ(DifferingInBox(frame, "label_button_slider", 8, 84, 152, 112), 0)
        << "pixels of the label's text differ from the reference";
}

TEST_F(GuiGolden, EachLineOfAWrappedCentredLabelSitsOnTheMiddle)
{
    // The baked font's blank is far wider as a quad than the gap it leaves:
    // a line that wraps at a blank is centred on the letters it shows.
    constexpr uint32_t kLeft = 20, kBottom = 8, kRight = 140, kTop = 112;
    GUITextLabel* label = gui->CreateTextLabel(Vector2{float(kLeft), float(kBottom)},
                                               Vector2{float(kRight - kLeft), float(kTop - kBottom)},
                                               gui->GetRootWindow());
    label->SetFont("main");
    label->alignment = AlignCentreHorizontal | AlignCentreVertical;
    label->multiline = true;
    label->SetText(L"Lead the ant to its nest");
    label->GetBounds();
    ASSERT_GE(label->lineCount, 3);

    const goldenimage::Picture frame = DrawCheckedFrame();
    ASSERT_EQ(frame.width, kWidth);

    // The rows with ink, in bands one per line, top down; each band's ink
    // is as far from the label's left edge as from its right edge.
    struct Band {
        uint32_t left = kWidth, right = 0;
    };
    std::vector<Band> bands;
    bool inBand = false;
    for (uint32_t y = kTop; y-- > kBottom;) {
        Band row;
        for (uint32_t x = kLeft; x < kRight; ++x) {
            const Rgb c = At(frame, x, y);
            if (std::abs(c.r - kBackground.r) + std::abs(c.g - kBackground.g) + std::abs(c.b - kBackground.b) > 120) {
                row.left = std::min(row.left, x);
                row.right = std::max(row.right, x + 1);
            }
        }
        const bool ink = row.right > row.left;
        if (ink && !inBand)
            bands.push_back(row);
        if (ink) {
            bands.back().left = std::min(bands.back().left, row.left);
            bands.back().right = std::max(bands.back().right, row.right);
        }
        inBand = ink;
    }
    ASSERT_EQ(int32_t(bands.size()), label->lineCount);
    for (std::size_t k = 0; k < bands.size(); ++k) {
        const int leftMargin = int(bands[k].left) - int(kLeft);
        const int rightMargin = int(kRight) - int(bands[k].right);
        EXPECT_LE(std::abs(leftMargin - rightMargin), 3) << "line " << k + 1 << ": ink from " << bands[k].left
                                                         << " to " << bands[k].right;
    }

    EXPECT_TRUE(testsupport::MatchesReference(frame, "wrapped_centred_label"));
    EXPECT_EQ(DifferingInBox(frame, "wrapped_centred_label", kLeft, kBottom, kRight, kTop), 0)
        << "pixels of the label's text differ from the reference";
}

} // namespace
