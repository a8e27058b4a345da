// The cost of decoding a picture, estimated from its headers as its decoder
// reads them: the decoders' own header reads (for JPEG and PNG their
// libraries'), which the decoders start with and refuse what they refuse,
// so that a picture the estimate cannot weigh is never decoded.
//
// A JPEG 2000 picture is measured by its code stream's headers and packet
// headers (Jpeg2000Work.cpp). Every other format the reader knows costs
// about the same for every pixel: the picture handed out (4 bytes a pixel),
// the decoder's own buffers (a PNG's rows, a JPEG's coefficients, a DDS
// surface or the kept PSD planes: at most 6 bytes a pixel) and a few passes
// over them. A flat TGA costs 16 to 18 ns and 4 bytes a pixel in a fresh
// process at a load of 17 to 20 on 8 cores
// (bench/particles/EffectPicturesBench.cpp); a pixel of any of them is
// counted at 80 ns and 12 bytes, room for the other decoders' buffers and
// passes. Of those bytes the picture handed out (4 a pixel) and the
// picture's own bytes stay held once it is decoded; the rest is given back
// before the next picture is decoded.
//
// An arithmetic-coded JPEG's pixel is counted at 40 ns, its scans and
// frame besides (below), which are charged at the arithmetic decoder's
// worst (100 ns a block visited and more) and so take in the passes over a
// progressive picture's coefficients that the 80 ns of a Huffman-coded
// one's pixel holds: genuine arithmetic-coded pictures of 4096 x 4096 of
// every sampling (a soft photograph at qualities 5 and 75,
// `JpegPixelCost`) decode all told, their scans included, in 5 to 14 ns a
// pixel when read in one pass and 14 to 49 ns when progressive, in fresh
// processes at a load of 11 to 14 on 8 cores, the least and the most of
// three; the one-pass ones at 0.1 to 0.3 bits a block cost 0.09 to
// 0.19 s.
//
// Besides its pixels, a decoder does work for every row: the libraries
// hand out a row a call, and an interlaced PNG goes through every row once
// in each of its seven passes. A picture one pixel wide costs that work
// alone: 1 x 32768 pixels cost 3 to 4 ms as an Adam7 PNG (12 to 18 ns a
// row in a pass), 1.6 ms as a PNG without interlacing and 5 to 6 ms as a
// progressive JPEG (about 140 ns a row), in fresh processes at a load of
// 10 to 20. A row is counted at 250 ns, and a further 40 ns in each pass.
//
// A JPEG's scans cost what they make the decoder visit, whatever data they
// hold: the decoder visits every MCU of a scan (every block of the
// component in a scan of one) and every block in it, padding blocks
// included, and decodes the coefficients of the scan's band in each. A
// Huffman-coded scan stops once its data runs out, but a byte's run of
// empty blocks makes it visit thousands. An arithmetic-coded scan decodes
// all of them even when its data is a few bytes or none: the decoder is
// fed zeros past a scan's data, and the data of a 32 x 32 picture whose
// coefficients are all the largest (a few hundred bytes) leaves statistics
// under which every block of a far larger frame decodes the same, at the
// most decisions the coding allows (33 for an AC coefficient: whether the
// block ends, zero or not, its sign, 16 for its magnitude's size and 14
// for its bits; 32 for a DC difference; at most 3 for a refinement).
// Measured through the reader in fresh processes at a load of 26 to 35 on
// 8 cores, the least and the most of three in three runs, over scans
// repeated whole (bench/particles/EffectPicturesBench.cpp,
// `ArithmeticScanCost`), the whole decode's time over the blocks or
// coefficients of the repeated kind: a DC scan of the largest differences over MCUs of ten blocks (nine
// of them padding) 62 to 119 ns a block (85 to 107 with a restart after
// every MCU, 40 to 79 without data), a DC refinement 39 to 97 ns a block;
// an AC scan of the largest values 100 to 271 ns a coefficient (from a few
// hundred bytes or from 283 KB of data, with a restart after every MCU or
// not), a sequential scan 116 to 251 ns; an AC refinement 10 to 40 ns a
// coefficient. Huffman coding costs at most 15 ns a block in a DC scan
// (with a restart after every MCU) and 96 ns in an AC refinement of 63.
// They are counted, about twice the most, as arithmetic coding 80 ns an
// MCU, 100 ns a block, 200 ns a DC coefficient decoded whole, 340 ns an AC
// one and 40 ns one refined; Huffman coding 30 ns an MCU, 10 ns a block and
// 4 ns a coefficient; 2 us a scan. A picture read in several passes keeps
// the frame's coefficients, padding blocks included, in a buffer the
// decoder clears first: 128 bytes and 50 ns a block, in place of 6 of the
// 12 bytes a pixel where that is more; one read in one pass decodes an
// MCU's at a time.
//
// Genuine arithmetic-coded pictures take a few decisions a block where the
// most is 2,000, so the most refuses most of them. Where the loader asks
// for it (the worst cases of a file's pictures do not fit together), their
// decisions are counted instead from the values the library's decode of
// its coefficients gives (an upper bound from each block's values, and the
// most for a block the decoder gave up on), the count stopping before a
// row of MCUs that could pass the seconds available: 10 ns a decision
// (3.3 to 7.2 ns measured all told in the sequential scans above). A count
// that stops, or that the library fails, leaves the worst case charged
// and what the count spent on decisions besides.
// A picture read in several passes (progressive, or a scan for each
// component) is counted through its own decode: the library decodes every
// scan into the frame's coefficients before the first row of pixels, the
// count looks at each row of MCUs as it is decoded, and a count that fits
// goes on to the pixels, which the loader then takes as they are. Its
// scans and decisions are paid once. Its progressive scans of AC
// coefficients alone are charged their counted decisions in place of the
// most, and 20 ns an MCU, 40 ns a block (the decoder's visit, and the
// count's look at the block, four coefficients at a time) and 4 ns a
// coefficient refined (the decoder looks for a block's last nonzero one
// before refining it): measured through the count and its decode in fresh
// processes at a load of 21 to 28 on 8 cores, an empty block costs 25 to
// 29 ns in an AC scan, 50 to 51 ns in a refinement of 63 coefficients; at
// a load of 13 to 18 with other programs' builds contending for the
// shared cache, 230 to 290 ns in that refinement, in the library's decode
// alone (800 such scans over a 1024 x 1024 frame, 14 KB, 3.0 to 3.7 s).
// A sequential picture whose first scan holds every component is read in
// one pass, an MCU at a time, and counted so apart from its decode, its
// rows skipped and with no buffer of the frame's coefficients: the count's
// pass is charged besides the decode's scans, 2 us a scan, 20 ns an MCU,
// 40 ns a block and a DC coefficient's 200 ns (its DC decisions are not
// counted), and its decisions are paid twice, the count's and the
// picture's. Measured all told, decisions included, at a load of 11 to 14
// on 8 cores (`JpegPixelCost`): 61 to 111 ns a block at 0.1 to 0.3 bits a
// block, 97 ns at 1.2 bits.
#include "particles/images/PictureCost.h"

#include "particles/images/BitmapDecode.h"
#include "particles/images/Jpeg2000Work.h"

#include <algorithm>

namespace CBitmapIO {
namespace {

constexpr double kPixelSeconds = 80e-9;
constexpr uint64_t kPixelBytes = 12;
// An arithmetic-coded JPEG's pixel: its blocks' inverse transforms and
// colour conversion, its scans charged apart.
constexpr double kArithmeticJpegPixelSeconds = 40e-9;
// Of a pixel's bytes, the decoded picture's, kept once it is decoded.
constexpr uint64_t kHeldPixelBytes = 4;
constexpr double kBaseSeconds = 1e-3;
constexpr uint64_t kBaseBytes = 256u << 10;
constexpr double kRowSeconds = 250e-9;
constexpr double kPassRowSeconds = 40e-9;
// A row's pointer and its share of the decoder's row buffers.
constexpr uint64_t kRowBytes = 16;

// A JPEG's scans and frame. `first` is a DC coefficient decoded whole (a
// difference), `firstAc` an AC coefficient decoded whole at the most its
// decoder can spend on it.
struct Coding {
    double mcu, block, first, firstAc, refined;
};
constexpr Coding kArithmetic{80e-9, 100e-9, 200e-9, 340e-9, 40e-9};
constexpr Coding kHuffman{30e-9, 10e-9, 4e-9, 4e-9, 4e-9};
// An arithmetic decoder's decision counted, and where the count is the
// picture's decode, a visit of a progressive scan of AC coefficients alone:
// an MCU, and a block with the count's look at it.
constexpr double kCountedDecisionSeconds = 10e-9;
constexpr double kCountedAcMcuSeconds = 20e-9;
constexpr double kCountedAcBlockSeconds = 40e-9;
constexpr double kCountedAcRefinedSeconds = 4e-9;
// The count of a picture read in one pass, besides its DC coefficients and
// its decisions: an MCU and a block its entropy decoding visits.
constexpr double kOnePassCountMcuSeconds = 20e-9;
constexpr double kOnePassCountBlockSeconds = 40e-9;
constexpr double kScanSeconds = 2e-6;
constexpr double kFrameBlockSeconds = 50e-9;
constexpr uint64_t kFrameBlockBytes = 128;
constexpr uint64_t kPixelBytesBesideBlocks = 6;

// --- What a file may cost ---------------------------------------------------
//
// A file under 1 KB may cost 0.3 s and 64 MB; from there on 2 s and 512 MB
// for each 64 KB it holds (at least one 64 KB's), and no file more than
// 2 GB, the whole address space of a 32-bit program. Under a heavy load (30
// and more on 8 cores, other processes faulting in memory at the same time)
// decoding costs up to two or three times what it costs on a quiet machine,
// more than the estimates' own margins absorb, so each allowance keeps a
// margin below those limits: 0.25 s and 56 MB under 1 KB, 1.75 s and 480 MB
// for each 64 KB, 1,920 MB at most.
constexpr double kSmallFileSeconds = 0.25;
constexpr uint64_t kSmallFileMemory = 56u << 20;
constexpr double kStepSeconds = 1.75;
constexpr uint64_t kStepMemory = 480u << 20;
constexpr uint64_t kMemoryPerByte = kStepMemory / kAllowanceStepBytes;
constexpr uint64_t kMostMemory = uint64_t(1920) << 20;
static_assert(kMemoryPerByte * kAllowanceStepBytes == kStepMemory);

// The decoder's own header read for a picture of a format other than
// JPEG 2000: false where it refuses the picture, which the decoder then
// refuses as well.
bool ReadHeader(int32_t format, const uint8_t* bytes, std::size_t size, PictureHeader& header)
{
    switch (format) {
    case FormatPng: return ReadPngHeader(bytes, size, header);
    case FormatJpeg: return ReadJpegHeader(bytes, size, header);
    case FormatTga: return ReadTgaHeader(bytes, size, header);
    case FormatDds: return ReadDdsHeader(bytes, size, header);
    case FormatPsd: return ReadPsdHeader(bytes, size, header);
    default: return false;
    }
}

} // namespace

PictureCost EstimatePictureCost(const uint8_t* bytes, std::size_t size, double secondsAvailable,
                                uint64_t memoryAvailable)
{
    PictureCost cost;
    CMemoryInput input(bytes, size);
    const int32_t format = DetectBitmapFormat(input);
    if (format == FormatJpeg2000) {
        Jpeg2000Work work;
        if (!MeasureJpeg2000Work(bytes, size, work))
            return cost;
        cost.decoded = true;
        cost.pixels = work.pixels;
        cost.scans = 1;
        cost.seconds = cost.worstSeconds = cost.leastCountedSeconds = work.seconds;
        cost.heldMemory = size + kHeldPixelBytes * work.pixels;
        cost.memory = std::max(work.memory, cost.heldMemory);
        return cost;
    }
    PictureHeader header;
    if (!ReadHeader(format, bytes, size, header))
        return cost;
    const uint64_t pixels = uint64_t(header.width) * header.height;
    cost.decoded = true;
    cost.pixels = pixels;
    cost.scans = header.scans;
    cost.rows = uint64_t(header.height) * header.passes;
    cost.mcuVisits = header.mcuVisits;
    cost.blockVisits = header.blockVisits;
    cost.firstCoefficients = header.firstCoefficients;
    cost.refinedCoefficients = header.refinedCoefficients;
    cost.firstAcCoefficients = header.firstAcCoefficients;
    const Coding& coding = header.arithmetic ? kArithmetic : kHuffman;
    const double pixelSeconds = format == FormatJpeg && header.arithmetic ? kArithmeticJpegPixelSeconds : kPixelSeconds;
    cost.seconds = kBaseSeconds + pixelSeconds * double(pixels) + kRowSeconds * double(header.height) +
                   kPassRowSeconds * double(cost.rows);
    cost.memory = kBaseBytes + size + kPixelBytes * pixels + kRowBytes * header.height;
    cost.heldMemory = size + kHeldPixelBytes * pixels;
    cost.worstSeconds = cost.leastCountedSeconds = cost.seconds;
    if (format != FormatJpeg)
        return cost;
    // A picture read in several passes keeps its frame's coefficients in a
    // buffer; one read in one pass decodes an MCU's at a time.
    const double frameSeconds = header.onePass ? 0 : kFrameBlockSeconds * double(header.frameBlocks);
    if (!header.onePass)
        cost.memory = std::max(cost.memory, kBaseBytes + size + kPixelBytesBesideBlocks * pixels +
                                                kFrameBlockBytes * header.frameBlocks + kRowBytes * header.height);
    const double dcFirst = double(header.firstCoefficients - header.firstAcCoefficients);
    const double scanSeconds = kScanSeconds * double(header.scans) + coding.mcu * double(header.mcuVisits) +
                               coding.block * double(header.blockVisits) + coding.first * dcFirst +
                               coding.refined * double(header.refinedCoefficients) + frameSeconds;
    const double worstAc = coding.firstAc * double(header.firstAcCoefficients);
    cost.worstSeconds = cost.seconds + scanSeconds + worstAc;
    cost.countable = header.arithmetic && ArithmeticCountAvailable();
    // A picture read in one pass is counted apart from its decode: the
    // count's pass over its scans (entropy decoding alone, its rows
    // skipped) is paid besides the decode's, and so are its decisions.
    // Else the count is the picture's decode: its scans are paid once, the
    // progressive scans of AC coefficients alone at a visit's cost and the
    // count's look at the block, their decisions counted in place of the
    // most.
    const double countedScans =
        header.onePass ? scanSeconds + kScanSeconds * double(header.scans) +
                             kOnePassCountMcuSeconds * double(header.mcuVisits) +
                             kOnePassCountBlockSeconds * double(header.blockVisits) + coding.first * dcFirst
                       : scanSeconds - (coding.mcu - kCountedAcMcuSeconds) * double(header.acMcuVisits) -
                             (coding.block - kCountedAcBlockSeconds) * double(header.acBlockVisits) -
                             (coding.refined - kCountedAcRefinedSeconds) * double(header.acRefinedCoefficients);
    // A count that cannot charge less than the worst case is not run.
    cost.countable = cost.countable && cost.seconds + countedScans < cost.worstSeconds;
    cost.leastCountedSeconds = cost.countable ? cost.seconds + countedScans : cost.worstSeconds;
    double spent = 0;
    if (cost.countable && secondsAvailable > 0 && cost.memory <= memoryAvailable) {
        const double paid = header.onePass ? 2 : 1;
        const double left = secondsAvailable - cost.seconds - countedScans;
        const double most = left / kCountedDecisionSeconds;
        ArithmeticDecisions decisions;
        auto picture = std::make_shared<DecodedImage>();
        if (left > 0) {
            const bool counted = CountArithmeticDecisions(bytes, size, most < 1e18 ? uint64_t(most) : uint64_t(1e18),
                                                          decisions, picture.get());
            const double decided = kCountedDecisionSeconds * (paid * double(decisions.first) +
                                                              double(decisions.refinements) +
                                                              double(decisions.asideWork));
            if (counted) {
                cost.decisionsCounted = true;
                cost.acDecisions = decisions.first;
                cost.refinementDecisions = decisions.refinements;
                cost.seconds += countedScans + decided;
                if (decisions.decoded)
                    cost.picture = std::move(picture);
                return cost;
            }
            spent = decided;
        }
    }
    cost.seconds = cost.worstSeconds + spent;
    return cost;
}

double PictureSecondsAllowed(uint64_t bytes)
{
    if (bytes < kSmallFileBytes)
        return kSmallFileSeconds;
    return kStepSeconds * double(std::max(bytes, kAllowanceStepBytes)) / double(kAllowanceStepBytes);
}

uint64_t PictureMemoryAllowed(uint64_t bytes)
{
    if (bytes < kSmallFileBytes)
        return kSmallFileMemory;
    const uint64_t counted = std::min(std::max(bytes, kAllowanceStepBytes), kMostMemory / kMemoryPerByte);
    return std::min(counted * kMemoryPerByte, kMostMemory);
}

} // namespace CBitmapIO
