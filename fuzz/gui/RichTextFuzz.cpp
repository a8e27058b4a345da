// Lays out arbitrary UTF-16 text as rich text in a label with one font, in
// the layout modes the first byte picks.
#include "engine/files/FileBinary.h"
#include "engine/gui/GUIFont.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/gui/GUITextLabelGroupManager.h"
#include "engine/materials/ShaderDescriptor.h"
#include "tools/fonts/FontFiles.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// Holds the one font every input is laid out with, built by writing a small font file to memory
// and reading it back. It has glyphs for 0x21 to 0x7E only, so a space or any character outside
// that range has no glyph.
struct Fonts {
    Fonts() : manager(nullptr)
    {
        VelkorTools::FntFile file;
        file.version = 301;
        for (uint16_t code = 0x21; code < 0x7F; ++code) {
            VelkorTools::FntGlyph glyph;
            glyph.code = code;
            // Width and advance vary with the code so that lines break at uneven places: 'A' (65)
            // gets aspect 0.7 and advance 3.
            glyph.aspect = 0.5f + float(code % 7) * 0.1f;
            glyph.advance = 3 + code % 5;
            file.glyphs.push_back(glyph);
        }
        file.kerning.push_back({'A', 'V', -2});
        const std::string bytes = VelkorTools::WriteFnt(file);
        auto memory = VelkorEngine::FileBinary::FromMemory(L"f.fnt", bytes.data(), bytes.size());
        VelkorEngine::ShaderDescriptor descriptor;
        auto* font = new VelkorEngine::GUIFont(descriptor, false, nullptr, *memory, "f.fnt");
        font->size = 10.0f;
        manager.files["f.fnt"] = font;
        manager.names["f"] = font;
        // Both names lead to the same font object, so a switch between "f" and "g" finds a font
        // either way.
        manager.names["g"] = font;
    }
    VelkorEngine::GUIFontManager manager;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fonts fonts;
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    std::wstring text;
    // Low byte first, so 41 00 becomes 'A'. A last byte without a partner is dropped.
    for (size_t i = 1; i + 1 < size; i += 2)
        text.push_back(wchar_t(data[i] | (data[i + 1] << 8)));

    VelkorEngine::GUITextLabelGroupManager groups;
    // Both sides lie between 10 and 73. The size shares its bits with the flags below: mode 0x85
    // gives a 15 by 43 label with multiline and hardLineBreak on, fitting off and alignment 16.
    VelkorEngine::GUITextLabel label(nullptr, {0, 0}, {float(10 + mode % 64), float(10 + mode / 4)}, nullptr,
                                     nullptr, nullptr, &fonts.manager, &groups);
    label.SetFont("f");
    label.multiline = (mode & 1) != 0;
    label.fitting = (mode & 2) != 0;
    label.hardLineBreak = (mode & 4) != 0;
    label.alignment = (mode >> 3) & 0x1F;
    if ((mode & 0x80) != 0)
        label.noBreakLetters = L".,!?";
    label.SetText(text);
    (void)label.GetBounds();
    label.UpdateQuads();
    return 0;
}
