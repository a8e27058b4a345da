// Advancing 1,000 running sub-animations of mixed kinds (fade, straight
// movement, scale, rotation; one per layer, driven as the layer pass drives
// them, each moving its sprite) by one frame, against 1,000 bare
// animation-control updates (the floor). At the end the sub-animations' time
// is given as a ratio of the floor (goal: at most 3 times). A second run
// times the whole layer pass over the same layers for reference.
// The scale is slow enough to run through every measured frame: a scale stops
// at the end of its pairs whatever its loop flag says.
#include "game_tools_sprites/SpriteTestSupport.h"

#include "engine/animation/AnimationControl.h"
#include "engine/gui_text/GUITextTool.h"
#include "scene_tools/player/SceneAnimation.h"
#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools/variables/SceneVariableManager.h"
#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace SceneTools;

constexpr int kLayers = 1000;
constexpr float kFrame = 1.0f / 60.0f;

// The two arrays run in parallel: layer i plays kAnimations[i % 4], and kKinds[i % 4] is both its
// slot index and the kind asked of IsPlayingSubAnimation. Layer 6, for example, takes index 2, so
// it plays "scale" in slot 8. A new kind needs an entry at the same place in both arrays, and the
// three uses of i % 4 must follow the new length.
const char* const kAnimations[] = {"fade", "move", "scale", "turn"};
const int32_t kKinds[] = {0, 3, 8, 4};

// Only the fade and the rotation carry a loop flag. The movement and the scale must last through
// the run by their own length and speed, which the AllPlaying checks after the timed loops
// confirm.
std::string SceneText()
{
    std::string text = "<scene><layers>";
    for (int i = 0; i < kLayers; ++i)
        text += "<l" + std::to_string(i) + " size='10 10'/>";
    text += "</layers><animations>"
            "<fade><fade time='2' alpha='1 0' loop='1'/></fade>"
            "<move><movement speed='40'><points><p>0 0</p><p>100 0</p><p>100 80</p></points></movement></move>"
            "<scale><scale speed='0.001'><points><p>1 1</p><p>2 2</p></points></scale></scale>"
            "<turn><rotate angle='0 360' speed='90' loop='1'/></turn>"
            "</animations></scene>";
    return text;
}

// Holds everything the layers point to. The constructor hands out raw pointers to texts, variables
// and the parsed root, so these are declared before the two containers and outlive them.
struct Scene : spritetest::SpriteServices {
    Scene()
    {
        const std::string text = SceneText();
        GameTools::XMLParser parser;
        parser.ParseBuffer(text.data(), text.size(), L"bench.xml", root);
        layers = std::make_unique<SceneLayerContainer>(&texts, root.get(), keeper.get(), &variables, nullptr);
        layers->FinishLoading();
        animations = std::make_unique<SceneAnimationContainer>(root.get());
        // Each layer starts one animation, chosen by its index, so the four kinds are spread
        // evenly: 250 layers each.
        for (int i = 0; i < kLayers; ++i) {
            SceneLayer& layer = *layers->GetLayers()[static_cast<std::size_t>(i)];
            layer.GetAnimation()->Change(*animations->FindAnimation(kAnimations[i % 4]), 0.0f, 0.0f, 0.0f, false);
        }
    }
    ~Scene()
    {
        // Runs before the members and the SpriteServices base are destroyed, so the layers go
        // while the services they were built with still exist.
        animations.reset();
        layers.reset();
    }
    // Every layer's animation of its kind still plays.
    bool AllPlaying() const
    {
        for (int i = 0; i < kLayers; ++i)
            if (!layers->GetLayers()[static_cast<std::size_t>(i)]->GetAnimation()->IsPlayingSubAnimation(kKinds[i % 4]))
                return false;
        return true;
    }

    GUITools::GUITextTool texts;
    SceneVariableManager variables;
    std::unique_ptr<XMLNodeA> root;
    std::unique_ptr<SceneLayerContainer> layers;
    std::unique_ptr<SceneAnimationContainer> animations;
};

// Drives the sub-animations directly, without the layer pass, so that the time can be set against
// the bare controls. The layers and slots are looked up before the loop to keep that cost out of
// it. The raw pointers stay owned by the scene and hold only as long as no slot is replaced.
void SubAnimations(benchmark::State& state)
{
    Scene s;
    s.timers.frameTime = kFrame;
    std::vector<SceneLayer*> layers;
    std::vector<SceneSubAnimation*> running;
    for (int i = 0; i < kLayers; ++i) {
        SceneLayer* layer = s.layers->GetLayers()[static_cast<std::size_t>(i)].get();
        layers.push_back(layer);
        running.push_back(layer->GetAnimation()->GetSlots()[kKinds[i % 4]].get());
    }
    if (!s.AllPlaying()) {
        BenchSupport::Fail(state, "not every sub-animation is running");
        return;
    }
    // Layer 1 plays "move" (1 % 4 = 1), so its sprite's position must differ after the loop. A
    // layer that only fades would not show progress this way.
    const VelkorEngine::Vector2 before = s.layers->GetLayers()[1]->GetSprite()->GetPosition();
    for (auto _ : state) {
        for (std::size_t i = 0; i < running.size(); ++i) {
            // The clock goes first, because Advance is given the clock's value and would otherwise
            // work with the previous frame's time.
            layers[i]->AdvanceClock(kFrame);
            running[i]->Advance(layers[i]->GetClock());
        }
    }
    const VelkorEngine::Vector2 after = s.layers->GetLayers()[1]->GetSprite()->GetPosition();
    if (!s.AllPlaying() || (before.x == after.x && before.y == after.y))
        BenchSupport::Fail(state, "the sub-animations did not advance");
    // Counts one item per layer and frame, so 10 iterations make 10,000 items.
    state.SetItemsProcessed(int64_t(state.iterations()) * kLayers);
}

void LayerPass(benchmark::State& state)
{
    Scene s;
    s.timers.frameTime = kFrame;
    // One pass before the timing, so the check below sees the layers after the pass has run over
    // them once.
    s.layers->Advance();
    if (!s.AllPlaying()) {
        BenchSupport::Fail(state, "not every sub-animation is running");
        return;
    }
    const VelkorEngine::Vector2 before = s.layers->GetLayers()[1]->GetSprite()->GetPosition();
    for (auto _ : state)
        s.layers->Advance();
    const VelkorEngine::Vector2 after = s.layers->GetLayers()[1]->GetSprite()->GetPosition();
    if (!s.AllPlaying() || (before.x == after.x && before.y == after.y))
        BenchSupport::Fail(state, "the sub-animations did not advance");
    state.SetItemsProcessed(int64_t(state.iterations()) * kLayers);
}

// The floor: as many controls as there are layers, all copied from one and set up alike. They
// loop, so they keep running however many iterations the library chooses.
void BareControls(benchmark::State& state)
{
    std::vector<VelkorEngine::AnimationControl> controls(kLayers, VelkorEngine::AnimationControl(3));
    for (auto& control : controls) {
        control.SetRange(0, 0, 2);
        control.currentRange = 0;
        control.looping = true;
        control.playing = true;
        control.speed = 0.5f;
    }
    for (auto _ : state)
        for (auto& control : controls)
            control.Update(kFrame);
    // Either value is enough to show progress: position 0 with frameA 1 passes, and only a control
    // with neither fails.
    if (controls[0].position <= 0.0f && controls[0].frameA == 0)
        BenchSupport::Fail(state, "the controls did not advance");
    benchmark::DoNotOptimize(controls.data());
    state.SetItemsProcessed(int64_t(state.iterations()) * kLayers);
}

// Prints the runs as usual and also keeps their times for the ratios in main. Failed runs and
// aggregates such as means are left out, and with repetitions the last one stays. The times are
// per iteration in the unit of the benchmark, so a ratio makes sense only between benchmarks
// registered with the same unit.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    // The 1000 is plain text in the name, not an argument, so it has to be kept in step with
    // kLayers by hand.
    benchmark::RegisterBenchmark("SubAnimations/1000", SubAnimations)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("LayerPass/1000", LayerPass)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("BareControls/1000", BareControls)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The library appends "/real_time" to the name because of UseRealTime, and these keys must
    // match the full name. A benchmark that was filtered out or failed has no entry, so the
    // look-up yields 0 and the tests below skip its ratio.
    const double advance = reporter.times["SubAnimations/1000/real_time"];
    const double pass = reporter.times["LayerPass/1000/real_time"];
    const double floor = reporter.times["BareControls/1000/real_time"];
    // With 90 us against 30 us this prints 3.00. The goal is only printed, and main does not
    // compare the ratio with it.
    if (advance > 0 && floor > 0)
        std::printf("sub-animations / bare controls = %.2f (goal at most 3.00)\n", advance / floor);
    if (pass > 0 && floor > 0)
        std::printf("whole layer pass / bare controls = %.2f\n", pass / floor);
    benchmark::Shutdown();
    return BenchSupport::ExitStatus();
}
