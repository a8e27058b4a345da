// make_ui_particles: writes the particle trails of flying items, in GUI
// units, with their material (same path, extension "srf") beside them.
//
//   make_ui_particles ho_item_fly OUTPUT.psf
//     The trail of a found hidden object on its way to the item list: warm
//     golden sparks shed along the path, drifting apart in the screen's plane
//     and fading within half a second.
//   make_ui_particles inventory_item_fly OUTPUT.psf
//     The trail of an item flying into the inventory bar (and of a
//     collection piece leaving the scene): paler, larger motes that fade a
//     little more slowly.
//
// Both emit for as long as their owner keeps them emitting (a looping
// period), from a point that the owner moves; nothing falls or bounces.
#include "tools/materials/MaterialWriter.h"
#include "tools/particles/ParticleWriter.h"

#include <array>
#include <cstdio>
#include <string>

namespace {

namespace tp = tools::particles;
namespace mat = tools::materials;

// Blend factors of the material: source alpha, one minus source alpha.
constexpr uint32_t kSourceAlpha = 4;
constexpr uint32_t kInverseSourceAlpha = 5;

using Colour = std::array<float, 4>;

tp::ParticleRecord Trail(uint32_t count, float perSecond, float life, const tp::Keys& size, const tp::Keys& speed,
                         const Colour& first, const Colour& last)
{
    tp::ParticleRecord trail;
    trail.maxParticles = count;
    trail.period = 1.0f;
    trail.gravityOn = false;
    trail.floorOn = false;
    trail.killOnRest = false;
    trail.interpolate = true;
    trail.amount.fill(perSecond);
    trail.lifetime.fill(life);
    trail.lifetimeSpread.fill(life * 0.3f);
    // One direction per particle, any in the screen's plane and none across
    // it; the later keys repeat it.
    trail.direction.fill({0.0f, 0.0f, 0.0f});
    trail.directionSpread.fill({0.0f, 0.0f, 0.0f});
    trail.directionSpread[0] = {1.0f, 1.0f, 0.0f};
    trail.size = size;
    trail.speed = speed;
    trail.speedSpread.fill(speed[0] * 0.5f);
    for (uint32_t k = 0; k < tp::kKeys; ++k) {
        const float s = float(k) / float(tp::kKeys - 1);
        for (uint32_t c = 0; c < 4; ++c)
            trail.colour[k][c] = first[c] + (last[c] - first[c]) * s;
    }
    trail.shape = 0;
    return trail;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: make_ui_particles ho_item_fly|inventory_item_fly OUTPUT.psf\n", stderr);
        return 2;
    }
    const std::string kind = argv[1];
    tp::ParticleRecord trail;
    if (kind == "ho_item_fly") {
        // At 160 a second and 1200 units a second a spark falls every 7.5
        // units of the path, a close string of them; about 70 are alive at
        // once, and 160 slots leave room for the longest lives.
        trail = Trail(160, 160.0f, 0.45f, {5.0f, 4.5f, 4.0f, 3.0f, 2.0f, 1.5f}, {0.5f, 0.4f, 0.3f, 0.2f, 0.15f, 0.1f},
                      {1.0f, 0.96f, 0.7f, 1.0f}, {1.0f, 0.55f, 0.15f, 0.0f});
    } else if (kind == "inventory_item_fly") {
        trail = Trail(120, 70.0f, 0.6f, {7.0f, 6.5f, 5.5f, 4.5f, 3.5f, 2.5f}, {0.35f, 0.3f, 0.25f, 0.2f, 0.1f, 0.05f},
                      {0.95f, 0.98f, 1.0f, 0.9f}, {0.6f, 0.75f, 1.0f, 0.0f});
    } else {
        std::fprintf(stderr, "make_ui_particles: unknown trail '%s'\n", kind.c_str());
        return 2;
    }
    const std::string output = argv[2];
    std::string material = output;
    const std::size_t dot = material.rfind('.');
    const std::size_t slash = material.find_last_of("/\\");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        material.erase(dot);
    material += ".srf";

    mat::MaterialRecord look;
    look.alphaBlend = true;
    look.blendSource = kSourceAlpha;
    look.blendDestination = kInverseSourceAlpha;
    if (!tp::WriteParticleSystemFile(output, trail) || !mat::WriteMaterialFile(material, look)) {
        std::fprintf(stderr, "make_ui_particles: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
