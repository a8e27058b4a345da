#pragma once
// Bitmap fonts. A font is a material whose texture holds the glyph images and
// a font file telling, per 16-bit character code, where the glyph lies in the
// texture, its proportions and its advance, plus a kerning table. The font
// manager binds font names to fonts and reads each font file once.
//
// The font file, little-endian: u32 total size (equal to the file's size),
// "VEFNT", u32 version (202, 203, 300 or 301), u32 glyph count, the glyph
// records, and for versions 300 and 301 a kerning block and a trailer of
// eight metric words.
#include "engine/materials/ShaderDescriptor.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace VelkorEngine {

class Camera;
class FileBinary;
class Model;
class Shader;

struct GUIGlyph {
    int32_t frameIndex = 0; // texture frame the glyph is drawn from
    float u = 0.0f;         // lower-left corner in texture coordinates
    float v = 0.0f;
    float uvWidth = 0.0f;
    float uvHeight = 0.0f;
    float aspect = 0.0f;  // glyph width / glyph height
    bool typeable = true; // may be typed into an edit box
    int32_t advance = 0;  // whole units, times the character scale
    float xOffset = 0.0f; // horizontal bearing, times the character scale
    uint32_t word1 = 0;   // kept from the record, read by nothing
    uint32_t word2 = 0;
};

class GUIFont {
public:
    static constexpr uint32_t CurrentVersion = 300;

    // Reads the font file through the file manager. File problems are
    // logged; the font keeps what was read before them.
    GUIFont(const ShaderDescriptor& descriptor, bool animatedTexture, Camera* camera, const std::string& path);
    // A font over an open file (the path names it in messages); no shader
    // is made when the shader manager is absent.
    GUIFont(const ShaderDescriptor& descriptor, bool animatedTexture, Camera* camera, FileBinary& file,
            const std::string& path);
    virtual ~GUIFont();
    GUIFont(const GUIFont&) = delete;
    GUIFont& operator=(const GUIFont&) = delete;

    const GUIGlyph* FindGlyph(uint16_t code) const;
    int32_t GetKerning(uint16_t first, uint16_t second) const;
    int32_t GetGlyphAdvance(uint16_t code) const;
    // Frames of the font texture (at least 1).
    uint32_t GetFrameCount() const { return uint32_t(frameCounts.size()); }

    Camera* camera = nullptr;
    Shader* shader = nullptr;
    // The material the character models are made with.
    ShaderDescriptor descriptor;
    uint32_t glyphCount = 0;
    std::vector<std::pair<uint16_t, GUIGlyph*>> glyphs;
    float size = 1.0f;
    float space = 1.0f;
    float shiftRatio = 1.0f;
    float scale = 1.0f;
    uint32_t metricE = 0;
    uint32_t metricA = 0, metricB = 0, metricC = 0, metricD = 0;
    std::map<std::pair<uint16_t, uint16_t>, int32_t> kerning;
    float lineSpacing = 1.2f;
    uint32_t metricF = 0;
    float maximumAspect = 0.0f;
    std::vector<uint32_t> frameCounts;
    std::vector<uint32_t> frameNextIndices;
    std::vector<Model*> frameModels;
    uint32_t metricG = 0, metricH = 0;
    uint32_t version = 0;
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};

private:
    void Init(const ShaderDescriptor& source, bool animatedTexture);
    void Read(FileBinary& file, const std::string& path);
    void Finish();
    bool multiFrame = false;
};

class GUIFontManager {
public:
    explicit GUIFontManager(Camera* camera);
    virtual ~GUIFontManager();
    GUIFontManager(const GUIFontManager&) = delete;
    GUIFontManager& operator=(const GUIFontManager&) = delete;

    // Null when the name is bound already. A file already read is shared.
    GUIFont* AddFont(bool animatedTexture, const std::string& name, const std::string& path,
                     const ShaderDescriptor& descriptor);
    GUIFont* GetFont(const std::string& name) const;
    // Unbinds the name; the font goes with its last name.
    void RemoveFont(const std::string& name);

    Camera* camera = nullptr;
    std::map<std::string, GUIFont*> names;
    std::map<std::string, GUIFont*> files;
};

} // namespace VelkorEngine
