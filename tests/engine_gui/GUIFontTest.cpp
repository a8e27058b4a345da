// Bitmap fonts: the font file in all its versions, bad files, the manager.
#include "GuiTestSupport.h"

#include "engine/files/FileBinary.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace guitest;

namespace {

std::string Utf8(const std::wstring& text)
{
    // The log holds wide strings; the narrow form can be compared with plain literals and printed
    // by the test framework.
    return WideToUtf8(text);
}

TEST(GUIFontTest, Version203KeepsAllButTheSpaceAndUsesFramesByPosition)
{
    Services s;
    VelkorTools::FntFile file;
    file.version = 203;
    // The space sits between the two letters on purpose. B is the third glyph in the file and must
    // keep frame 2, although dropping the space makes it the second one stored.
    for (auto [code, aspect] : {std::pair{L'A', 0.5f}, std::pair{L' ', 2.0f}, std::pair{L'B', 0.7f}}) {
        VelkorTools::FntGlyph glyph;
        glyph.code = uint16_t(code);
        glyph.aspect = aspect;
        file.glyphs.push_back(glyph);
    }
    ShaderDescriptor animated;
    animated.AddAnimatedTexture("fonts\\frames", 4, 0.0f, false, true);
    GUIFont* font = s.AddFont("old", VelkorTools::WriteFnt(file), animated);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->glyphs.size(), 2u);
    // The count and the maximum aspect still include the dropped space: three glyphs read, and 2.0
    // is the space's own aspect.
    EXPECT_EQ(font->glyphCount, 3u);
    EXPECT_FLOAT_EQ(font->maximumAspect, 2.0f);
    ASSERT_NE(font->FindGlyph('B'), nullptr);
    EXPECT_EQ(font->FindGlyph('B')->frameIndex, 2);
    EXPECT_EQ(font->FindGlyph(' '), nullptr);
    // The four frames come from the animated texture in the material, not from the three glyphs.
    EXPECT_EQ(font->GetFrameCount(), 4u);
    // The texture itself is missing here; only the version line matters.
    const std::vector<std::wstring> errors = s.log.Errors();
    // Counts this one message instead of comparing the whole log, since the missing texture may
    // add errors of its own.
    EXPECT_EQ(std::count(errors.begin(), errors.end(),
                         L"\nDeprecated 'fonts\\old.fnt' format version, current is 300!"),
              1);
}

TEST(GUIFontTest, KerningOfBothVersions)
{
    Services s;
    // The second pair uses a code above 0x7FFF, which would turn negative in a signed 16-bit
    // value. Neither of its characters has a glyph in the fonts below, so kerning must be found
    // without one.
    const std::vector<VelkorTools::FntKerningPair> pairs = {{'A', 'V', -2}, {0xFF80, 'x', 3}};
    GUIFont* v300 = s.AddFont("k300", MakeFontFile(300, L"AV", pairs));
    GUIFont* v301 = s.AddFont("k301", MakeFontFile(301, L"AV", pairs));
    for (GUIFont* font : {v300, v301}) {
        EXPECT_EQ(font->GetKerning('A', 'V'), -2);
        // The order of a pair matters: only A before V is listed, and the reverse gives zero.
        EXPECT_EQ(font->GetKerning('V', 'A'), 0);
        EXPECT_EQ(font->GetKerning(0xFF80, 'x'), 3);
        EXPECT_EQ(font->GetGlyphAdvance('A'), 4);
        EXPECT_EQ(font->GetGlyphAdvance('Z'), 0);
    }
    EXPECT_TRUE(s.log.Errors().empty());
    // A material without a texture layer counts as one frame.
    EXPECT_EQ(v300->GetFrameCount(), 1u);
}

TEST(GUIFontTest, FindGlyphAtTheEnds)
{
    Services s;
    GUIFont* empty = s.AddFont("empty", MakeFontFile(301, L""));
    EXPECT_EQ(empty->FindGlyph('A'), nullptr);
    // The literal is split because a hex escape takes in every hex digit that follows, and 'b' and
    // 'a' are such digits.
    GUIFont* full = s.AddFont("full", MakeFontFile(301, std::wstring(L"\xFFFF"
                                                                     L"ba")));
    EXPECT_NE(full->FindGlyph(0xFFFF), nullptr);
    EXPECT_NE(full->FindGlyph('a'), nullptr);
    // 'c' lies between two codes that are present, 'b' and 0xFFFF, so the search has to fail
    // inside the range and not just beyond its ends.
    EXPECT_EQ(full->FindGlyph('c'), nullptr);
}

// Rewrites the u32 at `offset` of a file's bytes.
std::string PatchU32(std::string bytes, std::size_t offset, uint32_t value)
{
    // Writes the lowest byte first: 299, which is 0x12B, becomes 2B 01 00 00. The string was
    // passed by value, so the caller's good file stays intact for the next case.
    for (int i = 0; i < 4; ++i)
        bytes[offset + std::size_t(i)] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

TEST(GUIFontTest, BadFilesAreRejectedWithTheFormatError)
{
    const std::string good300 = MakeFontFile(300, L"AB", {{'A', 'B', 1}, {'B', 'A', 2}});
    const std::string good301 = MakeFontFile(301, L"AB", {{'A', 'B', 1}});
    // Glyphs end at 17 + 2 x 38 = 93. v300: K at 93, two keys of 1 + 3
    // bytes, V at 101. v301: W at 93, two words, V at 105.
    struct Case {
        const char* name;
        std::string bytes;
        // Zero where the header is already refused, and two where reading fails only in the
        // kerning data, after both glyphs were stored.
        std::size_t glyphsKept;
    };
    // The last byte is cut off, and the "truncated" case then patches the size field to match.
    // Without that the size check would refuse the file first and no glyphs would be kept.
    std::string shortByOne = good301.substr(0, good301.size() - 1);
    // The huge word count is chosen for its product: 0x40000000 words of 4 bytes make 2^32, which
    // is 0 in 32 bits, so a size check done in that width would let it through.
    const Case cases[] = {
        {"size off by one", PatchU32(good301, 0, uint32_t(good301.size() + 1)), 0},
        {"wrong magic", [&] { std::string b = good301; b[4] = 'X'; return b; }(), 0},
        {"unknown version", PatchU32(good301, 9, 299), 0},
        {"v300 fewer values than keys", PatchU32(good300, 101, 1), 2},
        {"v301 fewer words than two per value", PatchU32(good301, 105, 2), 2},
        {"v301 huge word count", PatchU32(good301, 93, 0x40000000), 2},
        {"v300 huge key count", PatchU32(good300, 93, 0xFFFFFFFF), 2},
        {"truncated", PatchU32(shortByOne, 0, uint32_t(shortByOne.size())), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh services for each case keep the log to that case's messages, which the check for
        // exactly one error needs.
        Services s;
        GUIFont* font = s.AddFont("bad", c.bytes);
        // A bad file still yields a font object, holding whatever was read before the failure.
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->glyphs.size(), c.glyphsKept);
        ASSERT_EQ(s.log.Errors().size(), 1u);
        const std::string error = Utf8(s.log.Errors()[0]);
        // Either message will do: a count that contradicts the data gives the format error, while
        // running out of bytes may show up as a failed read.
        EXPECT_TRUE(error == "\nIncorrect 'fonts\\bad.fnt' file format!" ||
                    error.rfind("\nFailed to read ", 0) == 0)
            << error;
    }
}

TEST(GUIFontTest, NamesShareOneFontPerFile)
{
    Services s;
    VelkorTools::WriteWholeFile(s.folder.Path() + "/f.fnt", MakeFontFile(301, L"A"));
    GUIFontManager& fonts = *s.gui->GetFontManager();
    GUIFont* a = fonts.AddFont(false, "a", "f.fnt", ShaderDescriptor{});
    GUIFont* b = fonts.AddFont(false, "b", "f.fnt", ShaderDescriptor{});
    EXPECT_EQ(a, b);
    // A name already in use gets null when asked for another file, and it keeps the font it had.
    EXPECT_EQ(fonts.AddFont(false, "a", "other.fnt", ShaderDescriptor{}), nullptr);
    EXPECT_EQ(fonts.GetFont("a"), a);
    EXPECT_EQ(fonts.GetFont(""), nullptr);
    fonts.RemoveFont("a");
    // The font lives as long as one name refers to it. Removing "a" leaves "b" working, and the
    // file's entry goes with the last name.
    EXPECT_EQ(fonts.GetFont("b"), b);
    EXPECT_EQ(fonts.files.size(), 1u);
    fonts.RemoveFont("b");
    EXPECT_TRUE(fonts.files.empty());
    fonts.RemoveFont("unknown");
    // Added again, the file is read anew.
    VelkorTools::WriteWholeFile(s.folder.Path() + "/f.fnt", MakeFontFile(301, L"AB"));
    GUIFont* again = fonts.AddFont(false, "a", "f.fnt", ShaderDescriptor{});
    // The first version of the file had one glyph, so two can only come from reading the rewritten
    // file.
    EXPECT_EQ(again->glyphs.size(), 2u);
}

} // namespace
