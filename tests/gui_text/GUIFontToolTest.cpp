// The font catalogue: the list file with names, folders and colours, the
// metrics of each font, the folder scan without a list, and the failures
// that skip one font or the rest of the list.
#include "engine/gui_text/GUIFontTool.h"
#include "engine_gui/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace VelkorEngine;

namespace {

// The tests write the font folders and the list first and construct a GUIFontTool last, because
// its constructor does the loading. What it did is then read from its names, the font manager and
// the log.
class GUIFontToolTest : public testing::Test {
protected:
    // A font folder under data\fonts\ with a glyph file and, when given, a
    // metrics file.
    void MakeFont(const std::string& folder, const std::string& metrics)
    {
        s.folder.Write("data/fonts/" + folder + "/font.fnt", guitest::MakeFontFile(300, L"AB"));
        // Empty metrics leave font.xml out altogether, whereas a single blank writes a file that
        // has no element in it. The tests use both and expect different failures.
        if (!metrics.empty())
            s.folder.Write("data/fonts/" + folder + "/font.xml", metrics);
    }
    void WriteList(const std::string& entries)
    {
        s.folder.Write("data/fonts/fonts.xml", "<?xml version=\"1.0\"?>\n<fonts>" + entries + "</fonts>");
    }
    // A name that is not registered gives null, which is how the tests see that an entry was
    // refused or a font removed.
    GUIFont* Font(const std::string& name) const { return s.gui->GetFontManager()->GetFont(name); }

    // As a fixture member this outlives the tool in each test body, whose destructor still needs
    // the font manager to unregister its fonts.
    guitest::Services s;
};

TEST_F(GUIFontToolTest, ListGivesNamesFoldersColoursAndMetrics)
{
    MakeFont("title_font", "<font size='20' virtual_size='40'/>");
    MakeFont("plain", "<font/>");
    // The scale is virtual_size over size, as in 40 / 20 = 2 for 'title'. Here 0.00001 / 12 would
    // shrink the font to nothing, so a virtual size this close to zero counts as not given and the
    // scale stays 1.
    MakeFont("full", "<font size='12' space='0.5' shift_ratio='0.9' line_spacing='1.5' virtual_size='0.00001'/>");
    // A colour with three numbers gets 0 as its fourth, so 'title' ends with alpha 0, while an
    // entry with no colour at all is opaque white. The fifth number of 'full' is ignored.
    WriteList("<font name='title' font_folder='title_font' font_color='1 0.5 0'/>"
              "<font name='plain' font_folder='plain'/>"
              "<font name='full' font_folder='full' font_color='0.1 0.2 0.3 0.4 0.9'/>");
    {
        // The inner block ends the tool's life before the test does, so that the effect of its
        // destructor can be checked below.
        GUITools::GUIFontTool tool;
        EXPECT_EQ(tool.names, (std::vector<std::string>{"title", "plain", "full"}));
        struct Expect {
            const char* name;
            float size, scale, space, shift, line;
            float color[4];
        };
        // The row for 'plain' shows the defaults of an empty font element: size 10, scale 1, space
        // 1, shift ratio 1 and line spacing 1.2.
        const Expect table[] = {
            {"title", 20, 2, 1, 1, 1.2f, {1, 0.5f, 0, 0}},
            {"plain", 10, 1, 1, 1, 1.2f, {1, 1, 1, 1}},
            {"full", 12, 1, 0.5f, 0.9f, 1.5f, {0.1f, 0.2f, 0.3f, 0.4f}},
        };
        for (const Expect& e : table) {
            SCOPED_TRACE(e.name);
            GUIFont* font = Font(e.name);
            ASSERT_NE(font, nullptr);
            EXPECT_FLOAT_EQ(font->size, e.size);
            EXPECT_FLOAT_EQ(font->scale, e.scale);
            EXPECT_FLOAT_EQ(font->space, e.space);
            EXPECT_FLOAT_EQ(font->shiftRatio, e.shift);
            EXPECT_FLOAT_EQ(font->lineSpacing, e.line);
            for (int i = 0; i < 4; ++i)
                EXPECT_FLOAT_EQ(font->color[i], e.color[i]);
            EXPECT_NE(font->FindGlyph(L'A'), nullptr);
        }
        EXPECT_TRUE(s.log.Errors().empty());
    }
    // Deleting the catalogue unregisters its fonts.
    EXPECT_EQ(Font("title"), nullptr);
    EXPECT_TRUE(s.gui->GetFontManager()->names.empty());
}

TEST_F(GUIFontToolTest, BadEntriesAreSkippedAndTheRestLoads)
{
    MakeFont("good", "<font size='14'/>");
    // Size and colour both differ from those of 'good', so the checks below can tell which of the
    // two entries was kept.
    MakeFont("other", "<font size='30'/>");
    MakeFont("no_metrics", "");
    MakeFont("broken", "<font size='1'");
    WriteList("<font font_folder='good'/>"                      // no name
              "<font name='nofolder'/>"                         // no folder
              "<font name='missing' font_folder='no_metrics'/>" // no font.xml
              "<font name='bad' font_folder='broken'/>"         // malformed font.xml
              "<font name='good' font_folder='good'/>"
              "<font name='good' font_folder='other' font_color='0 0 1 1'/>" // a second 'good'
              "<font name='alias' font_folder='good'/>");
    GUITools::GUIFontTool tool;
    EXPECT_EQ(tool.names, (std::vector<std::string>{"good", "alias"}));
    EXPECT_EQ(Font("missing"), nullptr);
    EXPECT_EQ(Font("bad"), nullptr);
    EXPECT_EQ(Font("nofolder"), nullptr);
    ASSERT_NE(Font("good"), nullptr);
    // The first entry of a name wins, colour included.
    EXPECT_FLOAT_EQ(Font("good")->size, 14.0f);
    // The kept entry has no colour and so is white, with red 1. The blue of the second entry would
    // give red 0.
    EXPECT_FLOAT_EQ(Font("good")->color[0], 1.0f);
    // One glyph file, shared by both names.
    EXPECT_EQ(Font("alias"), Font("good"));
    // Both counts are exact, so an additional message from an accepted entry would fail the test
    // too.
    EXPECT_EQ(s.log.Errors().size(), 2u);
    EXPECT_EQ(s.log.Texts(VelkorEngine::MessageWarning).size(), 2u);
}

TEST_F(GUIFontToolTest, MalformedListLoadsNothing)
{
    MakeFont("good", "<font/>");
    // Truncated, or without any element: the same logged format error.
    for (const char* list : {"<fonts><font name='good' font_folder='good'/>", "<?xml version=\"1.0\"?>\n<!-- -->\n"}) {
        SCOPED_TRACE(list);
        // The log lives through both passes, and without clearing it the second list would find
        // two errors where one is expected.
        s.log.Clear();
        s.folder.Write("data/fonts/fonts.xml", list);
        GUITools::GUIFontTool tool;
        EXPECT_TRUE(tool.names.empty());
        ASSERT_EQ(s.log.Errors().size(), 1u);
        EXPECT_NE(s.log.Errors()[0].find(L"XML format error in file"), std::wstring::npos);
    }
}

TEST_F(GUIFontToolTest, AFontFileWithoutAnElementIsTheSameErrorAsABrokenOne)
{
    // The blank makes the metrics string non-empty, so font.xml is written and can be opened but
    // holds no element.
    MakeFont("empty", " ");
    WriteList("<font name='empty' font_folder='empty'/>");
    GUITools::GUIFontTool tool;
    EXPECT_EQ(Font("empty"), nullptr);
    ASSERT_EQ(s.log.Errors().size(), 1u);
    EXPECT_NE(s.log.Errors()[0].find(L"No document element"), std::wstring::npos);
}

TEST_F(GUIFontToolTest, WithoutListEveryFolderIsAFont)
{
    MakeFont("arial", "<font size='16'/>");
    MakeFont("zeta", "<font/>");
    GUITools::GUIFontTool tool;
    EXPECT_EQ(tool.names, (std::vector<std::string>{"arial", "zeta"}));
    ASSERT_NE(Font("arial"), nullptr);
    EXPECT_FLOAT_EQ(Font("arial")->size, 16.0f);
    // Without a list there is nowhere to give a colour, so the default opaque white applies.
    EXPECT_FLOAT_EQ(Font("arial")->color[3], 1.0f);
}

} // namespace
