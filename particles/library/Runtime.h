#pragma once
// Process-wide run-time support of the library: its two random generators,
// the noise tables' own generator, and the pool that particle records come
// from.
#include <cstddef>
#include <cstdint>

namespace EmberParticles {

// A generator of 17 words of state with two cursors.
class CParticleRandom {
public:
    void Seed(uint32_t clock);
    uint32_t Raw();
    bool IsSeeded() const { return seeded; }

private:
    uint32_t words[17] = {};
    uint32_t p = 0;
    uint32_t q = 1;
    bool seeded = false;
};

// The library's generator (drawn by curves, variations and emission) and the
// second one used by the emission-shape sampler. Both are seeded from the C
// library clock on first use unless a test seeded them first.
CParticleRandom& MainRandom();
CParticleRandom& ShapeRandom();

// Seeds both generators (the shape generator with seed + 1); for tests and
// reproducible runs.
void SeedParticleRandom(uint32_t seed);

uint32_t ParticleRandomRaw();
float ParticleRandomUnit();
float ParticleRandomSigned();
float ParticleRandomAngle();
// The same draws from the shape sampler's generator.
uint32_t ShapeRandomRaw();
float ShapeRandomUnit();
float ShapeRandomSigned();

// The classic C library generator: state * 214013 + 2531011, result bits
// 16..30. The noise tables are built from it with a fixed seed.
class CClassicRandom {
public:
    explicit CClassicRandom(uint32_t seed) : state(seed) {}
    int32_t Next()
    {
        state = state * 214013u + 2531011u;
        return static_cast<int32_t>((state >> 16) & 0x7FFF);
    }

private:
    uint32_t state;
};

// Fixed-size records from a free list filled in blocks of `blockRecords`
// (64 unless asked otherwise). Blocks are released when the last library
// object goes (ReleaseAll). Records are aligned to `alignment` (a power of
// two), at least that of any object.
class CParticlePool {
public:
    explicit CParticlePool(std::size_t recordSize, std::size_t alignment = alignof(std::max_align_t),
                           std::size_t blockRecords = 64);
    ~CParticlePool();
    CParticlePool(const CParticlePool&) = delete;
    CParticlePool& operator=(const CParticlePool&) = delete;

    void* Take();
    void Give(void* record);
    void ReleaseAll();
    std::size_t BlockCount() const { return blockCount; }

private:
    struct FreeRecord {
        FreeRecord* next;
    };
    struct Block {
        Block* next;
    };
    std::size_t size;
    std::size_t alignment;
    std::size_t blockRecords;
    FreeRecord* freeList = nullptr;
    Block* blocks = nullptr;
    std::size_t blockCount = 0;
};

} // namespace EmberParticles
