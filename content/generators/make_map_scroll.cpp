// make_map_scroll: writes the map's title scroll, a vertex-animated model
// whose frames unroll a parchment from its middle. Frame f (of FRAMES) shows
// the parchment (f + 1) / FRAMES of its full 512-unit width, centred on the
// model's origin, with a rolled end on either side; the texture is revealed
// from its middle outwards. The map stops the model on the frame that fits
// the title written over it.
//
//   make_map_scroll OUTPUT [FRAMES]
#include "tools/models/ModelWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

namespace mw = tools::models;

constexpr float kFullWidth = 512.0f;
constexpr float kTop = 0.0f;
constexpr float kBottom = 43.0f;
constexpr float kRollWidth = 12.0f;
constexpr float kRollOverhang = 4.0f;

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fputs("usage: make_map_scroll OUTPUT [FRAMES]\n", stderr);
        return 2;
    }
    const long frames = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 32;
    if (frames < 1 || frames > 1000) {
        std::fputs("make_map_scroll: FRAMES must be 1 to 1000\n", stderr);
        return 2;
    }

    mw::ModelRecord model;
    model.flags = mw::kVertexAnimated | mw::kTriangleList;
    model.frameCount = uint32_t(frames);
    model.speed = 0.0f;
    // Three quads: left roll, parchment, right roll.
    for (uint32_t quad = 0; quad < 3; ++quad)
        for (uint32_t index : {0u, 1u, 2u, 2u, 3u, 0u})
            model.indices.push_back(quad * 4 + index);
    for (long f = 0; f < frames; ++f) {
        const float half = kFullWidth * 0.5f * float(f + 1) / float(frames);
        const float shown = half / kFullWidth;
        mw::AppendQuadVertices(model, -half - kRollWidth, kTop - kRollOverhang, -half, kBottom + kRollOverhang,
                               0.0f, 0.02f, 0.0f, 1.0f);
        mw::AppendQuadVertices(model, -half, kTop, half, kBottom, 0.5f - shown, 0.5f + shown, 0.0f, 1.0f);
        mw::AppendQuadVertices(model, half, kTop - kRollOverhang, half + kRollWidth, kBottom + kRollOverhang,
                               0.98f, 1.0f, 0.0f, 1.0f);
        mw::Box box;
        box.min[0] = -half - kRollWidth;
        box.min[1] = kTop - kRollOverhang;
        box.max[0] = half + kRollWidth;
        box.max[1] = kBottom + kRollOverhang;
        model.boxes.push_back(box);
    }
    if (!mw::WriteModelFile(argv[1], model)) {
        std::fprintf(stderr, "make_map_scroll: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
