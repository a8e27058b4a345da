#pragma once
// The scrolling credits, built from the text catalogue: blocks of an
// optional logo, a title and text lines. Each line is a text label that
// enters at the near edge of the roll, fades in, crosses it, fades out and is
// deleted; the next line is made once the previous one has moved its own
// height plus spacing, so only what is on screen exists.
//
// Text keys: "credits/block_NN/title", "credits/block_NN/text_MM",
// "credits/block_NN/image" (a file under "logos\") and
// "credits/block_end/title", with NN and MM in at least two digits.
#include "engine/core/Math.h"

#include <cstdint>
#include <deque>
#include <string>

namespace VelkorEngine {
class GUITextLabel;
class GUIWindow;
}

namespace GUITools {
class GUITextTool;
}

namespace GameTools {

struct CreditsRollSettings {
    float speed = 50.0f;        // units per second
    bool loop = false;          // start again after the last block has passed
    bool endTitle = false;      // show "credits/block_end/title" once after the last block
    float fadeInBand = 30.0f;   // s
    float visibleBand = 480.0f; // r
    float fadeOutBand = 30.0f;  // f
    float textSpacing = 0.0f;   // extra distance after a text line
    float titleSpacing = 0.0f;  // extra distance after a title or the end title
    float blockSpacing = 80.0f; // extra distance after a block's image and its last line
    std::string titleFont = "credits_title";
    std::string lineFont = "credits_line";
};

class CreditsRoll {
public:
    // Label sizes of the three kinds of line.
    static constexpr float LabelWidth = 250.0f;
    static constexpr float TitleHeight = 50.0f;
    static constexpr float EndTitleHeight = 60.0f;
    static constexpr float LineHeight = 40.0f;
    static constexpr int32_t LabelLayer = 50;
    // Where the end title stops, as a share of the visible band past the
    // fade-in band.
    static constexpr float EndTitleStop = 0.65f;

    // Needs the GUI manager; the text catalogue is borrowed. Adds the first
    // line at once.
    CreditsRoll(const CreditsRollSettings& settings, const GUITools::GUITextTool* textTool,
                VelkorEngine::Vector2 position, VelkorEngine::GUIWindow* parent);
    virtual ~CreditsRoll();
    CreditsRoll(const CreditsRoll&) = delete;
    CreditsRoll& operator=(const CreditsRoll&) = delete;

    // Once per frame.
    void Update();
    // Makes the next line (and the next block's logo); false when there is
    // nothing more to show.
    bool AddNextLine();
    bool IsFinished() const { return finished; }

    // The alpha of a line or an image at `y` along the roll.
    static float LabelAlpha(float y, const CreditsRollSettings& settings);
    static float ImageAlpha(float y, const CreditsRollSettings& settings);
    // The catalogue key of a block's part ("title", "image", "text_MM").
    static std::string BlockKey(int32_t block, const std::string& part);
    static std::string LineKey(int32_t block, int32_t line);

    CreditsRollSettings settings;
    std::deque<VelkorEngine::GUITextLabel*> labels;
    std::deque<VelkorEngine::GUIWindow*> images;
    VelkorEngine::GUIWindow* container = nullptr;
    const GUITools::GUITextTool* textTool = nullptr;
    int32_t blockIndex = -1;
    int32_t lineIndex = 0;
    float travelled = 0.0f;
    float nextDistance = 0.0f;
    bool finished = false;
    bool noMoreLines = false;
    bool endTitleShown = false;

private:
    bool HasText(const std::string& key) const;
    std::wstring Text(const std::string& key) const;
    void NextLineTest();
};

} // namespace GameTools
