// make_path_model: writes a vertex-animated quad that travels round closed
// paths of stops, for pieces that a mini-game carries from place to place by
// playing frame ranges (the rocks on a turntable, the tongs on their ring,
// the drawer's tiles on its rings).
// The quad is W x H GUI units; its stops are its lower-left corners, in GUI
// units from the layer's own origin (a layer drawn with a model takes the
// model's own size). Frame STEPS x k of a path shows the quad at its stop
// k; the frames between two stops move it along a straight line, and one
// closing frame after the last stop shows it back at the first, so that the
// range from the last stop ends where the path began. Further paths, each
// after a "/", follow in the same way, the first frame of each right after
// the closing frame of the one before.
// The quad shows its picture upright, as a layer's own quad does: the engine
// keeps a picture's bottom row first, so v = 0 runs along the quad's lower
// edge and v = 1 along its top (u = 0 on its left edge, u = 1 on its right).
//
//   make_path_model OUTPUT STEPS SPEED W H X0 Y0 X1 Y1 [X2 Y2 ...] [/ X0 Y0 X1 Y1 ...]...
#include "tools/models/ModelWriter.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

namespace mw = tools::models;

int Usage()
{
    std::fputs("usage: make_path_model OUTPUT STEPS SPEED W H X0 Y0 X1 Y1 [X2 Y2 ...] [/ X0 Y0 X1 Y1 ...]...\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 10)
        return Usage();
    const long steps = std::strtol(argv[2], nullptr, 10);
    const float speed = std::strtof(argv[3], nullptr);
    const float width = std::strtof(argv[4], nullptr);
    const float height = std::strtof(argv[5], nullptr);
    if (steps < 1 || steps > 100 || !(speed > 0.0f) || !(width > 0.0f) || !(height > 0.0f))
        return Usage();
    struct Stop {
        float x, y;
    };
    // The paths, each of two stops at least.
    std::vector<std::vector<Stop>> paths(1);
    for (int i = 6; i < argc;) {
        if (std::string(argv[i]) == "/") {
            paths.emplace_back();
            ++i;
            continue;
        }
        if (i + 1 >= argc || std::string(argv[i + 1]) == "/")
            return Usage();
        paths.back().push_back(Stop{std::strtof(argv[i], nullptr), std::strtof(argv[i + 1], nullptr)});
        i += 2;
    }
    size_t frameCount = 0;
    for (const std::vector<Stop>& stops : paths) {
        if (stops.size() < 2)
            return Usage();
        frameCount += stops.size() * size_t(steps) + 1;
    }

    mw::ModelRecord model;
    model.flags = mw::kVertexAnimated | mw::kTriangleList;
    model.frameCount = uint32_t(frameCount);
    model.speed = speed;
    model.indices = {0, 1, 2, 2, 3, 0};
    for (const std::vector<Stop>& stops : paths) {
        const uint32_t pathFrames = uint32_t(stops.size() * size_t(steps) + 1);
        for (uint32_t f = 0; f < pathFrames; ++f) {
            const size_t k = (f / uint32_t(steps)) % stops.size();
            const Stop& a = stops[k];
            const Stop& b = stops[(k + 1) % stops.size()];
            const float t = float(f % uint32_t(steps)) / float(steps);
            const float x = a.x + (b.x - a.x) * t;
            const float y = a.y + (b.y - a.y) * t;
            mw::AppendQuadVertices(model, x, y, x + width, y + height, 0.0f, 1.0f, 0.0f, 1.0f);
            mw::Box box;
            box.min[0] = x;
            box.min[1] = y;
            box.max[0] = x + width;
            box.max[1] = y + height;
            model.boxes.push_back(box);
        }
    }
    if (!mw::WriteModelFile(argv[1], model)) {
        std::fprintf(stderr, "make_path_model: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
