// Decoding a 1024 x 1024 JPEG and PNG through the engine's readers against
// the bare library decode of the same bytes (goal: at most 1.3 times).
#include "engine/files/FileBinary.h"
#include "engine/images/Image.h"
#include "tools/images/ImageWriters.h"
#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <string>
#include <vector>

using namespace VelkorEngine;

namespace {

// A computed picture is encoded once per format, and the engine reader and the bare library then
// decode those same bytes. The engine cases first prove that one decode gives the full size, then
// rewind the file for each pass. The bare cases write into one buffer kept across passes, storing
// rows bottom-up. Each time is reported on its own; the ratio is left to the reader.
constexpr uint32_t kSide = 1024;

std::vector<uint8_t> Picture()
{
    std::vector<uint8_t> rgb(size_t(kSide) * kSide * 3);
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            uint8_t* p = &rgb[(size_t(y) * kSide + x) * 3];
            // The casts keep the low eight bits: at x = 100, y = 50 the bytes are 86, 94 (350 -
            // 256) and 56 (312 - 256).
            p[0] = uint8_t(x ^ y);
            p[1] = uint8_t(x * 3 + y);
            p[2] = uint8_t((x * y) >> 4);
        }
    return rgb;
}

std::vector<uint8_t> AsBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

const std::vector<uint8_t>& JpegBytes()
{
    // Built on the first call and kept until the program ends, so pointers into it stay valid and
    // later calls cost no encoding.
    static const std::vector<uint8_t> bytes = AsBytes(tools::images::EncodeJpeg(Picture().data(), kSide, kSide, 3, 90));
    return bytes;
}

const std::vector<uint8_t>& PngBytes()
{
    static const std::vector<uint8_t> bytes = AsBytes(tools::images::EncodePng(Picture().data(), kSide, kSide, 3));
    return bytes;
}

void EngineJpeg(benchmark::State& state)
{
    auto file = FileBinary::FromMemory(L"bench.jpg", JpegBytes().data(), JpegBytes().size());
    {
        // The picture must decode whole before any time counts.
        Image image;
        if (!ReadJPEG(*file, image, true) || image.width != kSide || image.height != kSide) {
            BenchSupport::Fail(state, "the picture did not decode");
            return;
        }
    }
    for (auto _ : state) {
        // The check above and each earlier pass have read from this same file, so it must go back
        // to the start.
        file->Seek(0, 0);
        // A new Image per pass puts its construction and destruction inside the measured time.
        Image image;
        if (!ReadJPEG(*file, image, true))
            BenchSupport::Fail(state, "the picture did not decode");
    }
}

void BareJpeg(benchmark::State& state)
{
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 3);
    for (auto _ : state) {
        jpeg_decompress_struct info{};
        jpeg_error_mgr error{};
        // The error manager must be in place before jpeg_create_decompress, which already reports
        // through it.
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, JpegBytes().data(), JpegBytes().size());
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height) {
            // Scanline 0 goes to row 1023 at byte 3,142,656 and scanline 1023 to byte 0;
            // jpeg_read_scanlines advances output_scanline, which ends the loop.
            JSAMPROW row = &pixels[size_t(kSide - 1 - info.output_scanline) * kSide * 3];
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void EnginePng(benchmark::State& state)
{
    auto file = FileBinary::FromMemory(L"bench.png", PngBytes().data(), PngBytes().size());
    {
        // The picture must decode whole before any time counts.
        Image image;
        if (!ReadPNG(*file, image, true) || image.width != kSide || image.height != kSide) {
            BenchSupport::Fail(state, "the picture did not decode");
            return;
        }
    }
    for (auto _ : state) {
        file->Seek(0, 0);
        Image image;
        if (!ReadPNG(*file, image, true))
            BenchSupport::Fail(state, "the picture did not decode");
    }
}

void BarePng(benchmark::State& state)
{
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 3);
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, PngBytes().data(), PngBytes().size());
        // Set after the header is read, because that call fills in the file's own format; this
        // asks for three 8-bit channels instead.
        image.format = PNG_FORMAT_RGB;
        // The negative stride of 3,072 bytes makes libpng store the rows bottom-up, while the
        // pointer still names the start of the buffer.
        png_image_finish_read(&image, nullptr, pixels.data(), -int(kSide * 3), nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}

} // namespace

BENCHMARK(EngineJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BareJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(EnginePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BarePng)->Unit(benchmark::kMillisecond);
VELKOR_BENCHMARK_MAIN();
