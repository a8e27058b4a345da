// The drop-zone hit test at its worst: a zone covered by another layer at
// every probe, so that all 1088 points are tested, against the scene's own
// hit test (the top-most layer at a point) at the same 1088 points ("ratio"
// counter, goal at most 1.2).
#include "quest_engine/inventory/DropZone.h"

#include "scene_tools/player/SceneLayer.h"
#include "scene_tools/player/SceneLayerContainer.h"
#include "scene_tools_player/SceneTestSupport.h"
#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

using VelkorEngine::Vector2;

namespace {

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The probe points of a box whose minimum corner is `boxMin`, in probe order.
std::vector<Vector2> ProbePoints(Vector2 boxMin)
{
    std::vector<Vector2> points;
    const Vector2 centre{boxMin.x + 128, boxMin.y + 128};
    const Vector2 directions[4] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    for (int side = 16; side <= 256; side += 16) {
        Vector2 point{centre.x - side / 2.0f, centre.y + side / 2.0f};
        for (const Vector2& d : directions)
            for (int step = 0; step < side; ++step) {
                if (step % 8 == 0)
                    points.push_back(point);
                point.x += d.x;
                point.y += d.y;
            }
    }
    return points;
}

void BM_DropZoneHitTest(benchmark::State& state)
{
    scenetest::SceneServices s;
    std::string layers;
    // A scene of 40 layers, the zone under a cover, as a location has them.
    for (int i = 0; i < 38; ++i)
        layers += scenetest::Box("l" + std::to_string(i), float((i % 8) * 100), float((i / 8) * 100), 60, 60);
    layers += scenetest::Box("zone", 0, 0, 600, 600, "accepts_items='key'") + scenetest::Box("cover", 0, 0, 600, 600);
    s.WriteData("scenes\\room.xml", "<room><layers>" + layers + "</layers><maps/></room>");
    auto player = s.Player("scenes\\room.xml");
    player->Start();
    QuestEngine::DropZone zone(player->FindLayer("zone"));
    const Vector2 boxMin{100, 100};
    const Vector2 boxMax{356, 356};
    const std::vector<Vector2> points = ProbePoints(boxMin);
    SceneTools::SceneLayerContainer* container = player->GetLayerContainer();

    int32_t probes = 0;
    if (zone.HitTest(boxMin, boxMax, player.get(), &probes) || probes != QuestEngine::DropZone::kMaxProbes ||
        points.size() != std::size_t(probes)) {
        BenchSupport::Fail(state, "the hit test did not probe every point");
        return;
    }
    double hitWall = 0;
    double floorWall = 0;
    std::size_t sink = 0;
    for (auto _ : state) {
        double t0 = WallSeconds();
        bool hit = zone.HitTest(boxMin, boxMax, player.get(), &probes);
        double t1 = WallSeconds();
        for (const Vector2& point : points)
            sink += container->GetLayerAtPoint(point) != nullptr;
        double t2 = WallSeconds();
        benchmark::DoNotOptimize(hit);
        hitWall += t1 - t0;
        floorWall += t2 - t1;
    }
    benchmark::DoNotOptimize(sink);
    state.counters["probes"] = probes;
    state.counters["ratio"] = floorWall > 0 ? hitWall / floorWall : 0;
}
BENCHMARK(BM_DropZoneHitTest)->Unit(benchmark::kMicrosecond);

} // namespace

VELKOR_BENCHMARK_MAIN();
