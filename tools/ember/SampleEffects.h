#pragma once
// Effects built in code: the sample game's effects and larger files for
// benchmarks and fuzz seeds.
#include "tools/ember/EmberWriter.h"

#include <string>
#include <vector>

namespace tools::ember {

// Names of the sample effects MakeSampleEffect knows.
std::vector<std::string> SampleEffectNames();
// A sample effect by name ("sparkles", "fire", "swirl"); throws
// std::invalid_argument for another name.
EmberDocument MakeSampleEffect(const std::string& name);

// Picture files for frames: a soft round glow and a four-pointed star of
// `size` pixels, as PNG (or TGA with `tga`).
std::string GlowImage(uint32_t size, bool tga = false);
std::string StarImage(uint32_t size, float turn);

// An effect of about `bytes` bytes: `frames` PNG frames of noisy pictures in
// one shape used by one layer.
EmberDocument MakeHeavyEffect(std::size_t bytes, uint32_t frames);

} // namespace tools::ember
