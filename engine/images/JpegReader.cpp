// JPEG reader over the 6b library interface. Library errors come back here
// through a jump instead of ending the process.
#include "engine/images/Image.h"

#include "engine/core/MessageManager.h"
#include "engine/files/FileBinary.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace VelkorEngine {
namespace {

constexpr uint32_t kChunk = 4096;

// The source: the library's public fields first, then the file, the buffer
// (a 4096-byte block, or the position in a file held in memory), the memory
// offset and size, the fake end-of-image marker and the start-of-file flag.
struct JpegFileSource {
    jpeg_source_mgr pub;
    FileBinary* file;
    const JOCTET* buffer;
    JOCTET* block;
    uint32_t memoryOffset;
    uint32_t memorySize;
    JOCTET endOfImage[2];
    boolean startOfFile;
    boolean exhausted;
};

struct JpegError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void ErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void OutputMessage(j_common_ptr) {}

void InitSource(j_decompress_ptr info)
{
    reinterpret_cast<JpegFileSource*>(info->src)->startOfFile = TRUE;
}

boolean FillInputBuffer(j_decompress_ptr info)
{
    auto* src = reinterpret_cast<JpegFileSource*>(info->src);
    uint32_t got = 0;
    if (!src->file) {
        got = std::min(kChunk, src->memorySize - src->memoryOffset);
        src->pub.next_input_byte = src->buffer + src->memoryOffset;
        src->memoryOffset += got;
    } else {
        try {
            src->file->Read(1, src->block, kChunk, &got);
        } catch (...) {
            got = 0; // nothing may unwind through the library
        }
        src->pub.next_input_byte = src->block;
    }
    if (got == 0) {
        // Nothing left: a fake end of image lets the library finish.
        src->pub.next_input_byte = src->endOfImage;
        got = 2;
        src->exhausted = TRUE;
    }
    src->pub.bytes_in_buffer = got;
    src->startOfFile = FALSE;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count)
{
    auto* src = reinterpret_cast<JpegFileSource*>(info->src);
    if (count <= 0)
        return;
    size_t n = size_t(count);
    while (n > src->pub.bytes_in_buffer) {
        n -= src->pub.bytes_in_buffer;
        FillInputBuffer(info);
        if (src->exhausted)
            return;
    }
    src->pub.next_input_byte += n;
    src->pub.bytes_in_buffer -= n;
}

void TermSource(j_decompress_ptr) {}

void JpegSetSource(j_decompress_ptr info, FileBinary& file)
{
    auto* src = static_cast<JpegFileSource*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegFileSource)));
    info->src = &src->pub;
    src->pub.init_source = InitSource;
    src->pub.fill_input_buffer = FillInputBuffer;
    src->pub.skip_input_data = SkipInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = TermSource;
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
    src->endOfImage[0] = 0xFF;
    src->endOfImage[1] = 0xD9;
    src->exhausted = FALSE;
    src->startOfFile = TRUE;
    if (file.GetData()) {
        // The file is in memory: serve the block from the current position.
        src->file = nullptr;
        src->block = nullptr;
        src->buffer = file.GetData() + file.GetPosition();
        src->memoryOffset = 0;
        src->memorySize = file.GetRemaining();
    } else {
        src->file = &file;
        src->block = static_cast<JOCTET*>(
            (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, kChunk));
        src->buffer = src->block;
        src->memoryOffset = 0;
        src->memorySize = 0;
    }
}

// Everything that has a destructor lives in the caller, so a jump out of the
// library skips nothing that needs cleaning up.
bool Decode(jpeg_decompress_struct& info, JpegError& error, FileBinary& file, Image& image, bool withPixels,
            bool& badSize)
{
    if (setjmp(error.jump)) {
        return false;
    }
    const uint64_t fileBytes = file.GetRemaining();
    jpeg_create_decompress(&info);
    JpegSetSource(&info, file);
    jpeg_read_header(&info, TRUE);
    const uint64_t pixels = uint64_t(info.image_width) * info.image_height;
    const uint64_t bytes = pixels * info.num_components;
    // What the header claims is bounded before anything is allocated: by what
    // a texture can be, and by what the file can hold.
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxImageSide ||
        info.image_height > kMaxImageSide || bytes > kMaxImageBytes || !JpegFileCouldHold(pixels, fileBytes) ||
        (info.num_components != 1 && info.num_components != 3)) {
        badSize = true;
        return false;
    }
    // The library's own buffers (the coefficients of a progressive picture,
    // two bytes a sample) are held to what the accepted picture needs; past
    // that it fails instead of asking for more.
    info.mem->max_memory_to_use = long(std::min<uint64_t>(JpegLibraryMemory(bytes), uint64_t(LONG_MAX)));
    image.Create(info.image_width, info.image_height, 8 * uint32_t(info.num_components), withPixels);
    if (!withPixels)
        return true;
    jpeg_start_decompress(&info);
    if (info.output_components != info.num_components || info.output_width != image.width ||
        info.output_height != image.height) {
        badSize = true;
        return false;
    }
    const uint64_t rowBytes = uint64_t(image.width) * info.output_components;
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.Pixels() + uint64_t(image.height - 1 - info.output_scanline) * rowBytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

} // namespace

bool ReadJPEG(FileBinary& file, Image& image, bool withPixels)
{
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = ErrorExit;
    error.pub.output_message = OutputMessage;
    bool badSize = false;
    const bool ok = Decode(info, error, file, image, withPixels, badSize);
    jpeg_destroy_decompress(&info);
    if (!ok) {
        // A picture cut short keeps no half-made pixels.
        if (withPixels)
            image.Reset();
        LogErrorW(L"Incorrect '" + file.GetPath() + L"' file format");
    }
    return ok;
}

} // namespace VelkorEngine
