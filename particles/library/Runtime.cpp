/*
 * Turns the words of two separately seeded generators into ranged random numbers, and hands out
 * fixed-size memory records. The free draw functions reach their generator through EnsureSeeded,
 * so a clock seed is applied only if no seed was set before the first draw. The pool threads its
 * list of unused records through the records themselves, and Take allocates a whole block when
 * that list is empty.
 */
#include "particles/library/Runtime.h"

#include <cstdlib>
#include <ctime>
#include <new>

namespace EmberParticles {

namespace {

uint32_t RotateRight(uint32_t value, uint32_t bits)
{
    return (value >> bits) | (value << (32 - bits));
}

CParticleRandom& EnsureSeeded(CParticleRandom& generator)
{
    if (!generator.IsSeeded())
        generator.Seed(static_cast<uint32_t>(std::clock()));
    return generator;
}

} // namespace

void CParticleRandom::Seed(uint32_t c)
{
    for (uint32_t i = 0; i < 17; ++i) {
        words[i] = (c - 0x5D4CF43u) ^ (c + 0x14593BF1u);
        c = RotateRight(c, 7) + 0x6768EB15u;
    }
    p = 0;
    q = 1;
    seeded = true;
}

uint32_t CParticleRandom::Raw()
{
    const uint32_t a = words[q];
    const uint32_t s = words[p];
    const uint32_t t = ((s + a) << 7) ^ (a >> 7);
    const uint32_t r = a + 371u * t - 0x4B1AFE69u;
    words[p] = s ^ r;
    words[q] += r * r * 317u + t + 0x23BF9Cu;
    // Each time q wraps to 0, p is held back a step, which shifts the gap between them: q = 16, p
    // = 15 becomes q = 0, p = 15. The loop goes on while they coincide, so a draw mixes two
    // different words.
    do {
        q = q == 16 ? 0 : q + 1;
        if (q != 0)
            p = p == 16 ? 0 : p + 1;
    } while (p == q);
    return r;
}

CParticleRandom& MainRandom()
{
    static CParticleRandom generator;
    return generator;
}

CParticleRandom& ShapeRandom()
{
    static CParticleRandom generator;
    return generator;
}

void SeedParticleRandom(uint32_t seed)
{
    MainRandom().Seed(seed);
    ShapeRandom().Seed(seed + 1);
}

uint32_t ParticleRandomRaw()
{
    return EnsureSeeded(MainRandom()).Raw();
}

// The factor is 1 / (2^32 - 1), so both ends are included: 0xFFFFFFFF gives 1.0.
float ParticleRandomUnit()
{
    return static_cast<float>(ParticleRandomRaw() * 2.3283064370807974e-10);
}

float ParticleRandomSigned()
{
    return 2.0f * ParticleRandomUnit() - 1.0f;
}

float ParticleRandomAngle()
{
    return static_cast<float>(ParticleRandomUnit() * 6.283185307179586);
}

uint32_t ShapeRandomRaw()
{
    return EnsureSeeded(ShapeRandom()).Raw();
}

float ShapeRandomUnit()
{
    return static_cast<float>(ShapeRandomRaw() * 2.3283064370807974e-10);
}

float ShapeRandomSigned()
{
    return 2.0f * ShapeRandomUnit() - 1.0f;
}

// A free record must have room for its link, and sizes are rounded up so that records can lie back
// to back: 20 bytes at alignment 16 become 32.
CParticlePool::CParticlePool(std::size_t recordSize, std::size_t recordAlignment, std::size_t records)
    : size(recordSize < sizeof(FreeRecord) ? sizeof(FreeRecord) : recordSize),
      alignment(recordAlignment < alignof(std::max_align_t) ? alignof(std::max_align_t) : recordAlignment),
      blockRecords(records == 0 ? 1 : records)
{
    // Records keep the alignment of anything they hold.
    size = (size + alignment - 1) / alignment * alignment;
}

CParticlePool::~CParticlePool()
{
    ReleaseAll();
}

void* CParticlePool::Take()
{
    if (freeList == nullptr) {
        // The block's link sits in a header of one alignment unit.
        const std::size_t header = alignment;
        auto* raw =
            static_cast<uint8_t*>(::operator new(header + size * blockRecords, std::align_val_t(alignment)));
        auto* block = reinterpret_cast<Block*>(raw);
        block->next = blocks;
        blocks = block;
        ++blockCount;
        // Linking from the last record down leaves record 0 at the head, so a new block is handed
        // out in ascending address order.
        for (std::size_t i = blockRecords; i-- > 0;) {
            auto* record = reinterpret_cast<FreeRecord*>(raw + header + i * size);
            record->next = freeList;
            freeList = record;
        }
    }
    FreeRecord* record = freeList;
    freeList = record->next;
    return record;
}

// The record must come from this pool and be given back once, as the link overwrites its first
// bytes.
void CParticlePool::Give(void* record)
{
    auto* freed = static_cast<FreeRecord*>(record);
    freed->next = freeList;
    freeList = freed;
}

// Records still in use lose their memory too. The pool stays usable, since the next Take allocates
// a new block.
void CParticlePool::ReleaseAll()
{
    while (blocks != nullptr) {
        Block* next = blocks->next;
        ::operator delete(blocks, std::align_val_t(alignment));
        blocks = next;
    }
    blockCount = 0;
    freeList = nullptr;
}

} // namespace EmberParticles
