/*
 * Scrolls credits through a window by moving labels and logos the same step each frame and
 * deriving their alpha from their position. AddNextLine walks the text catalogue with blockIndex
 * and lineIndex and makes one label at a time, setting nextDistance to the gap that must follow
 * it. Update adds each step to travelled, and NextLineTest asks for the next line once travelled
 * reaches that gap. Labels and images are queues with the oldest in front, so removal only has to
 * look at the front. The roll is finished when the catalogue has run out and the last label is
 * gone, unless it loops.
 */
#include "game_tools/credits/CreditsRoll.h"
#include "engine/core/FrameTime.h"

#include "engine/core/Helpers.h"
#include "engine/core/TimerManager.h"
#include "engine/gui/GUIManager.h"
#include "engine/gui/GUITextLabel.h"
#include "engine/gui/GUIWindow.h"
#include "engine/gui_text/GUITextTool.h"
#include "engine/materials/ShaderDescriptor.h"

#include <algorithm>

namespace GameTools {

using VelkorEngine::GUIManager;
using VelkorEngine::GUITextLabel;
using VelkorEngine::GUIWindow;
using VelkorEngine::Vector2;

namespace {

float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

} // namespace

std::string CreditsRoll::BlockKey(int32_t block, const std::string& part)
{
    return "credits/block_" + VelkorEngine::IntToString(block, 2) + "/" + part;
}

std::string CreditsRoll::LineKey(int32_t block, int32_t line)
{
    return BlockKey(block, "text_" + VelkorEngine::UIntToString(uint32_t(line), 2));
}

// With the default bands of 30, 480 and 30, a label at y 15 has alpha 0.5, one between 30 and 510
// has 1, and one at 525 has 1 - 15 / 30 = 0.5. Beyond 540 the clamp holds it at 0.
float CreditsRoll::LabelAlpha(float y, const CreditsRollSettings& s)
{
    if (y < s.fadeInBand)
        return Clamp01(y / s.fadeInBand);
    if (y < s.fadeInBand + s.visibleBand)
        return 1.0f;
    return Clamp01(1.0f - (y - s.visibleBand - s.fadeInBand) / s.fadeOutBand);
}

float CreditsRoll::ImageAlpha(float y, const CreditsRollSettings& s)
{
    // An image starts at y -50, above the labels, so its fade-in is shifted by 25 units: with a
    // band of 30 it begins to show at -25 and is opaque at 5. The fade-out matches that of the
    // labels.
    if (y < s.fadeInBand)
        return Clamp01((y + 25.0f) / s.fadeInBand);
    if (y <= s.fadeInBand + s.visibleBand)
        return 1.0f;
    return Clamp01(1.0f - (y - s.visibleBand - s.fadeInBand) / s.fadeOutBand);
}

CreditsRoll::CreditsRoll(const CreditsRollSettings& rollSettings, const GUITools::GUITextTool* texts,
                         Vector2 position, GUIWindow* parent)
    : settings(rollSettings), textTool(texts)
{
    if (GUIManager* gui = GUIManager::instance) {
        container = gui->CreateEmptyWindow(parent);
        container->SetPosition(position);
    }
    // Block -1 stands for "before the first block": as the catalogue has no line for it, the first
    // AddNextLine takes the block-change branch and arrives at block 0. Without a GUI manager
    // there is no container, AddNextLine returns false, and a roll that does not loop finishes at
    // its first Update.
    blockIndex = -1;
    lineIndex = 0;
    finished = false;
    noMoreLines = false;
    endTitleShown = false;
    noMoreLines = !AddNextLine();
}

CreditsRoll::~CreditsRoll()
{
    GUIManager* gui = GUIManager::instance;
    // Labels and images are children of the container, so they are destroyed before it.
    if (gui != nullptr)
        for (GUITextLabel* label : labels)
            gui->DestroyTextLabel(label);
    labels.clear();
    for (GUIWindow*& image : images)
        VelkorEngine::DestroyGUIWindow(image);
    images.clear();
    VelkorEngine::DestroyGUIWindow(container);
}

bool CreditsRoll::HasText(const std::string& key) const
{
    return textTool != nullptr && textTool->HasText(key);
}

std::wstring CreditsRoll::Text(const std::string& key) const
{
    return textTool != nullptr ? textTool->GetText(key) : std::wstring();
}

bool CreditsRoll::AddNextLine()
{
    GUIManager* gui = GUIManager::instance;
    if (gui == nullptr || container == nullptr)
        return false;

    // The gap is summed up afresh for each line. With the default spacings it is 40 after a text
    // line, 120 after the last line of a block, 50 after a title, and 130 after a title that came
    // with a logo.
    nextDistance = 0.0f;
    enum class Kind {
        Line,
        Title,
        EndTitle
    } kind = Kind::Line;
    std::wstring text;

    const std::string lineKey = LineKey(blockIndex, lineIndex);
    if (HasText(lineKey)) {
        text = Text(lineKey);
        ++lineIndex;
        // lineIndex already names the following line here, so a missing key means that the line
        // just taken closes its block.
        if (!HasText(LineKey(blockIndex, lineIndex)))
            nextDistance += settings.blockSpacing;
    } else {
        ++blockIndex;
        lineIndex = 0;
        const std::string imageKey = BlockKey(blockIndex, "image");
        if (HasText(imageKey)) {
            VelkorEngine::ShaderDescriptor logo;
            logo.AddTexture("logos\\" + VelkorEngine::ToNarrow(Text(imageKey)), false, true);
            GUIWindow* image =
                gui->CreateWindow(Vector2{-128.0f, -50.0f}, Vector2{512.0f, 256.0f}, nullptr, &logo, container);
            image->SetAlpha(0.0f);
            image->visible = true;
            image->UpdateVisible();
            images.push_back(image);
            travelled = 0.0f;
            nextDistance = settings.blockSpacing;
        }
        const std::string titleKey = BlockKey(blockIndex, "title");
        const std::string firstKey = LineKey(blockIndex, 0);
        const bool hasTitle = HasText(titleKey);
        if (!hasTitle && !HasText(firstKey)) {
            if (!settings.endTitle || endTitleShown)
                return false;
            text = Text("credits/block_end/title");
            kind = Kind::EndTitle;
            endTitleShown = true;
        } else if (!hasTitle) {
            text = Text(firstKey);
            ++lineIndex;
        } else {
            text = Text(titleKey);
            kind = Kind::Title;
        }
    }

    const float height = kind == Kind::Title      ? TitleHeight
                         : kind == Kind::EndTitle ? EndTitleHeight
                                                  : LineHeight;
    GUITextLabel* label = gui->CreateTextLabel(Vector2{0.0f, 0.0f}, Vector2{LabelWidth, height}, container);
    if (label->fitting) {
        label->fitting = false;
        label->fitScale = 1.0f;
    }
    label->alignment = VelkorEngine::AlignCentreHorizontal | VelkorEngine::AlignCentreVertical;
    label->SetLayer(LabelLayer);
    label->visible = true;
    label->UpdateVisible();
    // Alpha 0 matches LabelAlpha at y 0, so the label does not flash up before Update first moves
    // it.
    label->SetAlpha(0.0f);
    label->SetText(text);
    label->SetFont(kind == Kind::Line ? settings.lineFont : settings.titleFont);

    switch (kind) {
    case Kind::Title:
        nextDistance += settings.titleSpacing + TitleHeight;
        break;
    case Kind::EndTitle:
        nextDistance += settings.titleSpacing + EndTitleHeight;
        break;
    case Kind::Line:
        nextDistance += settings.textSpacing + LineHeight;
        break;
    }
    labels.push_back(label);
    // The distance starts again from zero for the new line; what the last step overshot is
    // dropped.
    travelled = 0.0f;
    return true;
}

void CreditsRoll::NextLineTest()
{
    // Once the catalogue has run out, asking again would only walk on
    // through block numbers that do not exist.
    if (!noMoreLines && travelled >= nextDistance)
        noMoreLines = !AddNextLine();
}

void CreditsRoll::Update()
{
    const float step = VelkorEngine::CurrentFrameTime() * settings.speed;
    travelled += step;
    // With the default bands the end title stops just past 0.65 * 480 + 30 = 342, well inside the
    // opaque part, while other labels run on to 540.
    const float stop = EndTitleStop * settings.visibleBand + settings.fadeInBand;
    const float end = settings.visibleBand + settings.fadeInBand + settings.fadeOutBand;

    // Lines made during this pass start moving in the next frame.
    const std::size_t labelCount = labels.size();
    for (std::size_t i = 0; i < labelCount; ++i) {
        GUITextLabel* label = labels[i];
        // The end title is the last label made, so comparing with the back of the queue is enough
        // to find it. While it is parked the queue is not empty, so neither the restart nor the
        // finish below is reached.
        const bool parked = endTitleShown && label == labels.back() && label->position.y > stop;
        if (!parked)
            label->SetPosition(Vector2{label->position.x, label->position.y + step});
        label->SetAlpha(LabelAlpha(label->position.y, settings));
        // Testing once per label does not make several lines at once: a new line sets travelled
        // back to 0, and its gap is at least the label's height as long as the spacings are not
        // negative.
        NextLineTest();
    }

    // All labels start at y 0 and move at the same speed, so the front one is the first to leave.
    // It is destroyed before its pointer is dropped from the queue.
    if (!labels.empty() && labels.front()->position.y > end) {
        if (GUIManager::instance != nullptr)
            GUIManager::instance->DestroyTextLabel(labels.front());
        labels.pop_front();
    }

    if (labels.empty() && noMoreLines) {
        // The restart returns to the state the constructor set up, except that endTitleShown stays
        // as it is, so the end title is not made a second time.
        if (settings.loop) {
            travelled = 0.0f;
            blockIndex = -1;
            lineIndex = 0;
            noMoreLines = !AddNextLine();
        } else {
            finished = true;
        }
    }

    const std::size_t imageCount = images.size();
    for (std::size_t i = 0; i < imageCount; ++i) {
        GUIWindow* image = images[i];
        image->SetPosition(Vector2{image->position.x, image->position.y + step});
        image->SetAlpha(ImageAlpha(image->position.y, settings));
        NextLineTest();
    }

    if (!images.empty() && images.front()->position.y > end) {
        VelkorEngine::DestroyGUIWindow(images.front());
        images.pop_front();
    }
}

} // namespace GameTools
