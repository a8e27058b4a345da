// Reads arbitrary bytes as a particle system file from memory; a file that
// reads (and asks for a modest particle count) is then simulated for a few
// steps of different lengths, looping and not, with every emitter shape, and
// the slot bookkeeping is checked after each step.
#include "engine/core/Errors.h"
#include "engine/core/Math.h"
#include "engine/files/FileBinary.h"
#include "engine/materials/ShaderDescriptor.h"
#include "engine/particles/ParticleSystem.h"

#include <cstddef>
#include <cstdint>

namespace {

void CheckSlots(const VelkorEngine::ParticleSystem& system)
{
    uint32_t used = 0;
    for (const VelkorEngine::Particle& p : system.GetParticles())
        used += p.free ? 0 : 1;
    // Every slot is either used or queued free, and the live count of the
    // last pass never exceeds the used slots.
    if (used + system.GetFreeSlots().Size() != system.GetParticles().size() || system.liveCount > used)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VelkorEngine::ParticleSystemParameters parameters;
    try {
        auto file = VelkorEngine::FileBinary::FromMemory(L"data\\fuzz\\fuzz.psf", data, size);
        parameters = VelkorEngine::ReadParticleSystemFile(*file, "data\\fuzz\\fuzz.psf");
    } catch (const VelkorEngine::Error&) {
        return 0;
    }
    if (parameters.maxParticles > 256)
        return 0;
    VelkorEngine::SetRandomSeed(VelkorEngine::kRandomEngineSeed);
    const VelkorEngine::ShaderDescriptor descriptor;
    VelkorEngine::ParticleSystem system("data\\fuzz\\fuzz.psf", parameters, descriptor, false);
    system.SetPoints({{0, 0, 0}, {1, 2, 3}, {-4, 5, 6}}, (size & 1) != 0);
    system.Start((size & 2) != 0);
    for (float dt : {0.0f, 0.016f, 0.5f, 3.0f, 0.016f, 100.0f, 0.016f}) {
        system.Update(dt);
        CheckSlots(system);
    }
    system.parameters.shape = 2;
    system.Start(true);
    system.Update(0.25f);
    CheckSlots(system);
    return 0;
}
