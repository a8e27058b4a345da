#pragma once
// Parameter curves, colour gradients and the random variation rule.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace EmberParticles {

struct CurveKey {
    float time = 0.0f;
    float value = 0.0f;
    uint32_t extra[5] = {}; // editor data, kept and written back unchanged
};

// The keys of a curve: up to three are held in place, longer curves take
// their keys from the heap. Indexable and iterable like a vector.
class CurveKeys {
public:
    static constexpr std::size_t kInline = 3;

    CurveKeys() = default;
    CurveKeys(const CurveKeys& other) { *this = other; }
    CurveKeys& operator=(const CurveKeys& other)
    {
        if (this != &other) {
            resize(other.count);
            for (std::size_t i = 0; i < count; ++i)
                (*this)[i] = other[i];
        }
        return *this;
    }

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    void clear() { resize(0); }
    void resize(std::size_t n)
    {
        if (n > kInline) {
            if (heap.size() < n) {
                const std::size_t keep = count <= kInline ? count : heap.size();
                std::vector<CurveKey> grown(n);
                for (std::size_t i = 0; i < keep && i < n; ++i)
                    grown[i] = (*this)[i];
                heap.swap(grown);
            }
            heap.resize(n);
        } else if (count > kInline) {
            for (std::size_t i = 0; i < n; ++i)
                inlineKeys[i] = heap[i];
            heap.clear();
            heap.shrink_to_fit();
        }
        for (std::size_t i = count; i < n && n <= kInline; ++i)
            inlineKeys[i] = CurveKey{};
        count = n;
    }
    void push_back(const CurveKey& key)
    {
        resize(count + 1);
        (*this)[count - 1] = key;
    }
    CurveKey& operator[](std::size_t i) { return count > kInline ? heap[i] : inlineKeys[i]; }
    const CurveKey& operator[](std::size_t i) const { return count > kInline ? heap[i] : inlineKeys[i]; }
    CurveKey* begin() { return count > kInline ? heap.data() : inlineKeys; }
    CurveKey* end() { return begin() + count; }
    const CurveKey* begin() const { return count > kInline ? heap.data() : inlineKeys; }
    const CurveKey* end() const { return begin() + count; }
    CurveKey& back() { return (*this)[count - 1]; }
    bool UsesHeap() const { return count > kInline; }

private:
    CurveKey inlineKeys[kInline];
    std::vector<CurveKey> heap;
    std::size_t count = 0;
};

struct ParamCurve {
    CurveKeys keys;
    bool smooth = false;

    // A curve of at most one key (most are) answers inline; longer curves
    // interpolate out of line.
    float Evaluate(float x) const
    {
        const std::size_t n = keys.size();
        if (n <= 1)
            return n == 0 ? 0.0f : keys.begin()->value;
        return Interpolate(x);
    }
    // A curve of one key with that value.
    static ParamCurve Constant(float value);

private:
    float Interpolate(float x) const;
};

struct GradientKey {
    float time = 0.0f;
    float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 0.0f;
};

struct ColorGradient {
    std::vector<GradientKey> keys;
    uint32_t repeat = 0;
    bool randomPick = false;

    // Writes red, green, blue, alpha; a gradient without keys gives white.
    // Gradients of at most one key answer inline.
    void Evaluate(float position, float out[4]) const
    {
        if (keys.size() > 1) {
            Interpolate(position, out);
            return;
        }
        if (keys.empty()) {
            out[0] = out[1] = out[2] = out[3] = 1.0f;
            return;
        }
        const GradientKey& only = keys.front();
        out[0] = only.red;
        out[1] = only.green;
        out[2] = only.blue;
        out[3] = only.alpha;
    }

private:
    void Interpolate(float position, float out[4]) const;
};

// e spread by d with one signed draw: d <= 1 gives e (1 + d c), d > 1 gives
// e d (1 + c). A variation of 0 draws nothing.
float ApplyVariation(float value, float variation);

} // namespace EmberParticles
