#pragma once
// The text widget: a window that shows a wide (UTF-16) text in bitmap fonts,
// with inline style spans (rich text), line breaking within the label's
// width, horizontal and vertical alignment, shrinking to fit, and groups of
// labels fitted to one common scale. Characters are drawn as quads in models
// of their own, one model per font texture frame in use, just in front of the
// label's own quad.
//
// Rich text: a span is written "{rule" followed by any of font(<name>),
// color(<r g b a>), scale(<s>) and id(<x>), then "}" and immediately "{", the
// styled text and "}". Text outside spans uses the default rule.
#include "engine/core/Math.h"
#include "engine/gui/GUIWindow.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VelkorEngine {

class GUIFont;
class GUIFontManager;
class GUITextLabelGroupManager;
struct GUIGlyph;

// Alignment flags of a label; 0 is left and bottom.
enum GUITextAlignment : uint32_t {
    AlignCentreHorizontal = 1,
    AlignCentreVertical = 2,
    AlignLeft = 4,
    AlignRight = 8,
    AlignTop = 16,
    AlignBottom = 32,
};

struct TextRule {
    GUIFont* font = nullptr;
    float scale = 1.0f;
    float intersymbolFactor = 1.0f;
    Color4 color{1.0f, 1.0f, 1.0f, 1.0f};
    std::string id;
};

struct TextCharacter {
    uint16_t code = 0;
    TextRule* rule = nullptr;
    float x = 0.0f, y = 0.0f; // lower-left corner in label units
    float width = 0.0f, height = 0.0f;
    Model* model = nullptr;
    uint16_t slot = 0; // quad index in the model
    const GUIGlyph* glyph = nullptr;
};

struct TextCharacterRecord {
    float x = 0.0f, y = 0.0f;
    float scale = 1.0f;
    Color4 color{1.0f, 1.0f, 1.0f, 1.0f};
};

// Flag word of the character models.
constexpr uint32_t kTextModelFlags = 0x200C29;

class GUITextLabel : public GUIWindow {
public:
    struct MeasureOnly {};

    GUITextLabel(Camera* camera, Vector2 position, Vector2 size, const Model* sourceModel,
                 const ShaderDescriptor* descriptor, GUIWindow* parent, GUIFontManager* fontManager,
                 GUITextLabelGroupManager* labelGroupManager);
    // A measuring label: no camera, parent, model, records or character
    // models; the layout settings, font and clip region copied from `source`.
    GUITextLabel(MeasureOnly, const GUITextLabel& source);
    ~GUITextLabel() override;

    void SetSize(Vector2 newSize) override;
    void SetCamera(Camera* newCamera) override;
    void SetClipRegion(ClipRegion* region) override;
    void UpdateVisible() override;

    // Nothing happens for the current text. A trailing line feed gets a
    // space, carriage returns go, and empty lines get a space.
    void SetText(const std::wstring& newText);
    const std::wstring& GetText() const { return text; }
    // Null rule: the default rule. An unknown name leaves the rule without
    // font.
    void SetFont(const std::string& name, TextRule* rule = nullptr);
    using GUIWindow::SetColor;
    void SetColor(const Color4& color, TextRule* rule = nullptr);
    void SetScale(TextRule* rule, float newScale);
    void SetIntersymbolFactor(float factor);
    void SetLineSpacing(float spacing);
    void SetInscribableGroup(const std::string& name);
    void SetCharacterColor(std::size_t index, const Color4& color);
    // Parse, characters, group fit and layout as pending; the text bounds.
    const BoundingBox& GetBounds();
    void InvalidateGroup();
    // The per-frame step of the refresh pass.
    bool Refresh();

    // The steps, each run by the callers above when pending.
    void ParseRules(std::size_t from = 0);
    void UpdateCharacters();
    void UpdateLayout();
    void UpdateQuads();
    void FitGroup();
    void LayoutFitting();
    void LayoutLines();
    // The span rule with the given id, or null.
    TextRule* FindRule(const std::string& ruleId) const;

    GUIFontManager* fontManager = nullptr;
    GUITextLabelGroupManager* labelGroupManager = nullptr;
    bool measureOnly = false;
    uint32_t alignment = 0;
    float fitScale = 1.0f;
    float fontSize = 0.0f;
    float lineSpacing = 1.2f;
    bool multiline = false;
    bool fitting = false;
    std::string groupName;
    bool groupFitPending = false;
    bool hardLineBreak = false;
    std::wstring text;
    TextRule* defaultRule = nullptr;
    std::vector<TextRule*> spanRules;
    std::vector<TextCharacter*> characters;
    std::vector<TextCharacterRecord*> records;
    bool parsePending = false;
    bool charactersPending = false;
    bool layoutPending = false;
    bool quadsPending = false;
    std::vector<Model*> characterModels;
    BoundingBox textBounds;
    int32_t lineCount = 1;
    float labelAppliedAlpha = 1.0f;
    ClipRegion* characterClipRegion = nullptr;
    std::wstring noBreakLetters;

protected:
    void RunPendingSteps(bool withQuads);

private:
    void ClearCharacters();
    void DeleteCharacterModels();
    bool Fits() const;
    // Running extremes of the layout.
    Vector2 layoutMin;
    Vector2 layoutMax;
};

} // namespace VelkorEngine
