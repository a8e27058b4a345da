// Reads arbitrary bytes as a GUI font file and asks the font for glyphs,
// kerning and advances.
#include "engine/files/FileBinary.h"
#include "engine/gui/GUIFont.h"
#include "engine/materials/ShaderDescriptor.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto file = VelkorEngine::FileBinary::FromMemory(L"fuzz.fnt", data, size);
    VelkorEngine::ShaderDescriptor descriptor;
    VelkorEngine::GUIFont font(descriptor, false, nullptr, *file, "fuzz.fnt");
    for (const auto& [code, glyph] : font.glyphs) {
        if (font.FindGlyph(code) == nullptr)
            __builtin_trap();
        (void)font.GetGlyphAdvance(code);
        (void)glyph;
    }
    (void)font.GetKerning('A', 'V');
    (void)font.FindGlyph(0xFFFF);
    return 0;
}
