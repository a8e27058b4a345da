#include "engine/xml/XMLNode.h"

#include "engine/core/Helpers.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace GameTools {

namespace {

bool IsTokenChar(char c) { return VelkorEngine::IsAlnumChar(c) || c == '+' || c == '-' || c == '.'; }

// Calls `store` with each token until it answers false. Tokens have no length
// limit.
template <class Store>
void ForEachToken(const char* text, Store store)
{
    if (!text)
        return;
    std::string token;
    for (const char* p = text;; ++p) {
        if (*p != '\0' && IsTokenChar(*p)) {
            token.push_back(*p);
            continue;
        }
        if (!token.empty()) {
            if (!store(token))
                return;
            token.clear();
        }
        if (*p == '\0')
            return;
    }
}

} // namespace

void ParseFloats(const char* text, float* out, int count)
{
    if (count <= 0 || !out)
        return;
    int stored = 0;
    ForEachToken(text, [&](const std::string& token) {
        out[stored++] = static_cast<float>(VelkorEngine::AtoF(token));
        return stored < count;
    });
}

void ParseInts(const char* text, int32_t* out, int count)
{
    if (count <= 0 || !out)
        return;
    int stored = 0;
    ForEachToken(text, [&](const std::string& token) {
        out[stored++] = VelkorEngine::AtoI(token);
        return stored < count;
    });
}

int32_t XmlAtoi(const char* value) { return value ? VelkorEngine::AtoI(value) : 0; }

namespace detail {

// Blocks are carved front to back; each one starts with this header.
struct XmlTreeStorage::Block {
    Block* next;
    std::size_t size;
};

namespace {

// Blocks grow to this size; larger requests (the source text) get a block of
// their own.
constexpr std::size_t MaxBlockSize = 0x10000;
constexpr std::size_t BlockHeader = (sizeof(XmlTreeStorage::Block) + alignof(std::max_align_t) - 1) /
                                    alignof(std::max_align_t) * alignof(std::max_align_t);

// Full-size blocks of released trees, kept for the next tree of the thread:
// memory given back to the C library is returned to the system and faulted
// in again page by page, which would cost a large file as much as its parse.
class BlockCache {
public:
    ~BlockCache()
    {
        while (head)
            ::operator delete(static_cast<void*>(Take()));
    }
    XmlTreeStorage::Block* Take()
    {
        XmlTreeStorage::Block* block = head;
        if (block) {
            head = block->next;
            --count;
        }
        return block;
    }
    bool Keep(XmlTreeStorage::Block* block)
    {
        if (block->size != MaxBlockSize || count >= MaxCount)
            return false;
        block->next = head;
        head = block;
        ++count;
        return true;
    }

private:
    static constexpr std::size_t MaxCount = 64; // 4 MiB
    XmlTreeStorage::Block* head = nullptr;
    std::size_t count = 0;
};

BlockCache& Cache()
{
    thread_local BlockCache cache;
    return cache;
}

} // namespace

XmlTreeStorage* XmlTreeStorage::Create() { return new XmlTreeStorage(); }

XmlTreeStorage::~XmlTreeStorage()
{
    if (finisher)
        finisher(finisherObject);
    BlockCache& cache = Cache();
    while (blocks) {
        Block* next = blocks->next;
        if (!cache.Keep(blocks))
            ::operator delete(static_cast<void*>(blocks));
        blocks = next;
    }
}

void XmlTreeStorage::Destroy() { delete this; }

void* XmlTreeStorage::AllocateInNewBlock(std::size_t bytes, std::size_t alignment)
{
    if (bytes == 0)
        bytes = 1;
    std::size_t size = std::max(nextBlockSize, bytes + alignment);
    if (nextBlockSize < MaxBlockSize)
        nextBlockSize *= 2;
    Block* block = size == MaxBlockSize ? Cache().Take() : nullptr;
    if (!block) {
        block = static_cast<Block*>(::operator new(BlockHeader + size));
        block->size = size;
    }
    block->next = blocks;
    blocks = block;
    char* start = reinterpret_cast<char*>(block) + BlockHeader;
    std::size_t pad = (0 - reinterpret_cast<std::uintptr_t>(start)) & (alignment - 1);
    char* result = start + pad;
    cursor = result + bytes;
    left = size - pad - bytes;
    return result;
}

} // namespace detail


} // namespace GameTools
