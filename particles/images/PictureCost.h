#pragma once
// What decoding a picture is estimated to cost, from its headers alone, and
// the most a file of a given size may make the decoders spend. An effect
// file's pictures are decoded one after the other and each decoded picture
// is kept, so the time of a file is the sum of its pictures', and its
// memory what they all hold once decoded and the most one decode holds
// besides (`PicturesCost`).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace CBitmapIO {

struct DecodedImage;

struct PictureCost {
    // False when the reader refuses the picture from its headers (malformed,
    // too large, or a JPEG 2000 picture that costs more than its own size
    // allows): its decoder refuses it then before anything is decoded, and
    // it costs nothing.
    bool decoded = false;
    double seconds = 0;
    // The most the decode holds at once (`memory`), and of that what stays
    // held once it is done: the picture handed out and the picture's own
    // bytes. The rest (the decoder's buffers) is given back before the
    // next picture is decoded.
    uint64_t memory = 0;
    uint64_t heldMemory = 0;
    // An arithmetic-coded JPEG whose decisions can be counted (and whose
    // count can charge less than its worst case), the charge of its
    // header's worst case (`seconds` where it was not counted) and the
    // least a count of it can charge (its scans as the count pays them, no
    // decision; the worst case where it is not countable): what the loader
    // weighs before it counts any picture.
    bool countable = false;
    double worstSeconds = 0;
    double leastCountedSeconds = 0;
    // What was weighed: the pixels of the decoded picture, the most scans
    // the decoder can read (a JPEG's; 1 for the others), the rows it goes
    // through (each row once in every interlace pass), and a JPEG's work in
    // all those scans: the MCUs and the blocks they make the decoder visit,
    // padding included, and the coefficients decoded in them, whole or
    // refined by a bit.
    uint64_t pixels = 0;
    uint64_t scans = 0;
    uint64_t rows = 0;
    uint64_t mcuVisits = 0;
    uint64_t blockVisits = 0;
    uint64_t firstCoefficients = 0;
    uint64_t refinedCoefficients = 0;
    // An arithmetic-coded JPEG's AC coefficients decoded whole, and where
    // the decoder's decisions were counted (the picture's worst case did
    // not fit what was available), how many it takes on those and how many
    // the count's decode took on refinements.
    uint64_t firstAcCoefficients = 0;
    bool decisionsCounted = false;
    uint64_t acDecisions = 0;
    uint64_t refinementDecisions = 0;
    // A picture read in several passes is counted through its own decode,
    // and the count that fits goes on to its pixels: the picture decoded
    // (no pixels where the library failed on them), which the estimate
    // charged once. Null where the estimate decoded nothing.
    std::shared_ptr<DecodedImage> picture;
};

// A file is small when it holds fewer than this many bytes ("under 1 KB"),
// and past that its allowance grows in proportion to its size, by one step
// for every this many bytes ("64 KB").
constexpr uint64_t kSmallFileBytes = 1024;
constexpr uint64_t kAllowanceStepBytes = 65536;

// The estimate for one picture file of any format the reader knows: a JPEG
// 2000 picture by the measure of its headers and packet headers, the others
// by their pixels and rows, and a JPEG also by the blocks its scans visit.
// An arithmetic-coded JPEG's AC coefficients are charged the most their
// decoder can spend on them, unless `secondsAvailable` is more than
// nothing and its memory within `memoryAvailable`: they are then charged
// the decisions the library's decode of its coefficients takes, counted up
// to what the seconds available can pay for (the count's own decode
// included). A picture read in several passes is counted through its own
// decode, which then goes on to its pixels (`picture`). A count that stops
// there, or that the library fails, charges the worst case and what the
// count spent.
PictureCost EstimatePictureCost(const uint8_t* bytes, std::size_t size, double secondsAvailable = 0,
                                uint64_t memoryAvailable = 0);

// What the pictures of a file cost together, decoded one after the other
// with each kept: their seconds summed, and in memory what each holds once
// decoded and, on top of that, the most any one decode holds besides.
struct PicturesCost {
    double seconds = 0;
    uint64_t held = 0;
    uint64_t mostBeside = 0;
    uint32_t pictures = 0;

    void Add(const PictureCost& cost, double charged)
    {
        seconds += charged;
        held += cost.heldMemory;
        mostBeside = std::max(mostBeside, cost.memory > cost.heldMemory ? cost.memory - cost.heldMemory : 0);
        ++pictures;
    }
    uint64_t Memory() const { return held + mostBeside; }
};

// The most time and memory the pictures of a file of `bytes` bytes may cost
// together, and a single JPEG 2000 picture of that many bytes: a fixed
// allowance for a small file, else one in proportion to the file's size
// (at least one step's), with a ceiling on memory.
double PictureSecondsAllowed(uint64_t bytes);
uint64_t PictureMemoryAllowed(uint64_t bytes);

} // namespace CBitmapIO
