#pragma once
// The font catalogue: loads the GUI's fonts at start-up and registers each
// under its font name with the GUI manager's font manager, where labels find
// them. The list comes from "data\fonts\fonts.xml"; without that file every
// font folder under "data\fonts\" is loaded under its folder name. A font is
// a folder with "font.xml" (metrics), "font.srf" (material) and "font.fnt"
// (glyphs). Deleting the catalogue unregisters its fonts.
#include <string>
#include <vector>

namespace VelkorEngine {
class GUIFontManager;
}

namespace GUITools {

class GUIFontTool {
public:
    // Metric defaults of "font.xml".
    static constexpr float DefaultSize = 10.0f;
    static constexpr float DefaultVirtualSize = 0.0f;
    static constexpr float DefaultSpace = 1.0f;
    static constexpr float DefaultShiftRatio = 1.0f;
    static constexpr float DefaultLineSpacing = 1.2f;
    // A virtual size at or below this keeps the font's own scale.
    static constexpr float VirtualSizeEpsilon = 0.0001f;

    // Needs the GUI manager and the file manager. Problems of the list file
    // and of single fonts are logged; a FileError met while listing the font
    // folders (no list file) reaches the caller.
    GUIFontTool();
    virtual ~GUIFontTool();
    GUIFontTool(const GUIFontTool&) = delete;
    GUIFontTool& operator=(const GUIFontTool&) = delete;

    // Loads the font in "data\fonts\" + folder under `name`. A name that is
    // registered already is left as it is.
    void LoadFont(const std::string& name, const std::string& folder);

    VelkorEngine::GUIFontManager* fontManager = nullptr;
    std::vector<std::string> names;
};

} // namespace GUITools
