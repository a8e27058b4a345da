// make_particles <description.txt> <output> [version]
// Builds a particle system file from its text description (see
// ParseParticleDescription); the version is 204 unless given (203 or 204).
#include "tools/particles/ParticleWriter.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

// Returns 2 for wrong usage, 1 for a failure and 0 for success.
int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: make_particles <description.txt> <output> [version]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "make_particles: cannot read %s\n", argv[1]);
        return 1;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        // Text that is no number becomes 0, which EncodeParticleSystem refuses with an exception
        // caught below.
        const uint32_t version =
            argc == 4 ? uint32_t(std::strtoul(argv[3], nullptr, 10)) : tools::particles::kCurrentVersion;
        // Parsing comes before writing, so a bad description leaves an existing output file as it
        // was.
        const auto record = tools::particles::ParseParticleDescription(text);
        if (!tools::particles::WriteParticleSystemFile(argv[2], record, version)) {
            std::fprintf(stderr, "make_particles: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_particles: %s\n", error.what());
        return 1;
    }
    return 0;
}
