// Two GUI costs per frame, over the recording render device:
// - laying out and building the quads of a 2,000-character rich-text label
//   with wrapping and fitting (reported as characters per second);
// - the refresh pass over 500 idle widgets (reported in microseconds per
//   frame).
#include "engine_gui/GuiTestSupport.h"
#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace guitest;

namespace {

// Both cases build their own services, font and widgets before the timed loop, so only the
// repeated calls are measured. RichText supplies the label case with plain and marked-up words,
// and that case marks its layout pending again on every pass. The idle case changes nothing
// between frames and repeats one Refresh over a fixed mix of widgets.
std::wstring RichText(std::size_t length)
{
    std::wstring text;
    const std::wstring words[] = {L"Lorem ", L"{rule color(1 0 0 1)}{ipsum} ", L"dolor ", L"{rule scale(1.5)}{sit} ",
                                  L"amet, ", L"consectetur\n"};
    std::size_t shown = 0;
    for (std::size_t i = 0; shown < length; ++i) {
        const std::wstring& word = words[i % 6];
        text += word;
        // Markup is not counted: the colour word has 29 characters with "}{" at 20, so 29 - 20 - 3
        // = 6, the length of "ipsum " with its space. One cycle of six words shows 40 characters,
        // so 2,000 takes 50 cycles.
        shown += word.find(L"{rule") == 0 ? word.size() - word.find(L"}{") - 3 : word.size();
    }
    return text;
}

void BM_RichTextLayoutAndQuads(benchmark::State& state)
{
    Services s;
    std::wstring codes;
    for (wchar_t c = 0x21; c < 0x7F; ++c)
        codes.push_back(c);
    s.AddFont("f", MakeFontFile(301, codes));
    GUITextLabel* label = s.gui->CreateTextLabel({0, 0}, {600, 400}, nullptr);
    label->SetFont("f");
    label->multiline = true;
    label->fitting = true;
    label->SetText(RichText(2000));
    label->Refresh();
    const std::size_t characters = label->characters.size();
    // The text must lay out into drawn characters before any time counts.
    label->UpdateQuads();
    if (characters < 1000 || label->characterModels.empty()) {
        BenchSupport::Fail(state, "the text made no characters to draw");
        return;
    }
    for (auto _ : state) {
        // Without this reset, later passes would find the layout already done, and would start
        // from the scale the last fitting left.
        label->layoutPending = true;
        label->fitScale = 1.0f;
        label->GetBounds();
        label->UpdateQuads();
        benchmark::DoNotOptimize(label->textBounds);
    }
    // The rate uses the character count taken after layout, not the 2,000 asked for.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(characters));
    state.counters["characters"] = double(characters);
}
BENCHMARK(BM_RichTextLayoutAndQuads)->Unit(benchmark::kMicrosecond);

void BM_RefreshIdleWidgets(benchmark::State& state)
{
    Services s;
    s.AddFont("f", MakeFontFile(301, L"ABCDEFGHIJ"));
    ShaderDescriptor material;
    for (int i = 0; i < 500; ++i) {
        // A grid of 25 columns and 20 rows, 30 units apart: widget 26 lands at (30, 30).
        const Vector2 at{float(i % 25) * 30.0f, float(i / 25) * 30.0f};
        switch (i % 4) {
        case 0:
            s.gui->CreateWindow(at, {20, 20}, nullptr, &material, nullptr);
            break;
        case 1:
            s.gui->CreateButton(at, {20, 20}, nullptr, &material);
            break;
        case 2: {
            GUITextLabel* label = s.gui->CreateTextLabel(at, {30, 20}, nullptr);
            label->SetFont("f");
            label->SetText(L"ABCDEFGHIJ");
            break;
        }
        default:
            s.gui->CreateCheckBox(at, {20, 20}, nullptr, &material);
            break;
        }
    }
    // The first refresh after creation stays outside the timing, so its one-off work is not
    // counted as idle cost.
    s.gui->Refresh();
    for (auto _ : state)
        s.gui->Refresh();
    state.counters["widgets"] = 500;
}
BENCHMARK(BM_RefreshIdleWidgets)->Unit(benchmark::kMicrosecond);

} // namespace

VELKOR_BENCHMARK_MAIN();
