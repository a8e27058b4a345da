// make_inventory_models: writes a vertex-animated model of the inventory.
//
//   make_inventory_models default_animation OUTPUT
//     The picture of an item carried on the pointer: a 64 x 64 quad from the
//     origin, 31 frames. Frames 0 to 20 hold it still (idle and the moment it
//     is applied); frames 20 to 30 shrink it to nothing about its centre
//     (used up); played backwards from 30 to 20 it grows back (returned).
//
//   make_inventory_models slide OUTPUT
//     The path of the bar's sliding strip. The bar never draws this model:
//     it sets the frame from how far the strip is shown and places the strip
//     at the lower left corner of the frame's box. Frame 0 (hidden) lies
//     kSlideDrop units below the shown place, leaving a lip at the bottom of
//     the screen that the pointer reaches when it comes near the edge; the
//     last frame (shown) rests at (-1, -1), where the strip has always
//     stood: the slot points handed to the inventory close-ups' scripts
//     and the recorded play-throughs rely on it. The frames in between ease
//     in and out.
//     The model carries the shown flag: a model's box follows its frames
//     only while it is shown.
#include "tools/models/ModelWriter.h"

#include <cstdio>
#include <string>

namespace {

namespace mw = tools::models;

// A quad whose lower edge takes the picture's bottom row (v = 0), as every
// picture of the engine is laid out, so a carried item shows upright.
void AddQuad(mw::ModelRecord& model, float x0, float y0, float x1, float y1)
{
    mw::AppendQuadVertices(model, x0, y0, x1, y1, 0.0f, 1.0f, 0.0f, 1.0f);
    mw::Box box;
    box.min[0] = x0;
    box.min[1] = y0;
    box.max[0] = x1;
    box.max[1] = y1;
    model.boxes.push_back(box);
}

mw::ModelRecord Animated(uint32_t frames)
{
    mw::ModelRecord model;
    model.flags = mw::kVertexAnimated | mw::kTriangleList;
    model.frameCount = frames;
    for (uint32_t index : {0u, 1u, 2u, 2u, 3u, 0u})
        model.indices.push_back(index);
    return model;
}

// Frames of the slide, where the shown strip rests (where the bar's scene
// places it) and how far the hidden strip drops.
constexpr uint32_t kSlideFrames = 11;
constexpr float kShownX = 0.0f;
constexpr float kShownY = 0.0f;
constexpr float kSlideDrop = 76.0f;

mw::ModelRecord Slide()
{
    mw::ModelRecord model = Animated(kSlideFrames);
    model.flags |= mw::kShown;
    for (uint32_t f = 0; f < kSlideFrames; ++f) {
        const float s = float(f) / float(kSlideFrames - 1);
        const float eased = s * s * (3.0f - 2.0f * s);
        const float y = kShownY - kSlideDrop * (1.0f - eased);
        AddQuad(model, kShownX, y, kShownX + 1.0f, y + 1.0f);
    }
    return model;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: make_inventory_models default_animation|slide OUTPUT\n", stderr);
        return 2;
    }
    const std::string kind = argv[1];
    mw::ModelRecord model;
    if (kind == "default_animation") {
        constexpr uint32_t kFrames = 31;
        constexpr float kSize = 64.0f;
        model = Animated(kFrames);
        for (uint32_t f = 0; f < kFrames; ++f) {
            const float k = f <= 20 ? 1.0f : 1.0f - float(f - 20) / 10.0f;
            const float half = kSize * 0.5f * k;
            AddQuad(model, kSize * 0.5f - half, kSize * 0.5f - half, kSize * 0.5f + half, kSize * 0.5f + half);
        }
    } else if (kind == "slide") {
        model = Slide();
    } else {
        std::fprintf(stderr, "make_inventory_models: unknown model '%s'\n", kind.c_str());
        return 2;
    }
    if (!mw::WriteModelFile(argv[2], model)) {
        std::fprintf(stderr, "make_inventory_models: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
