/*
 * Checks rendered frames against reference PNGs and reports the result as text, where an empty
 * string means a match. CompareWithReference finds the reference through environment variables,
 * then either rewrites it or reads it and passes both pictures to Compare. Compare marks the
 * differing pixels first and gathers them into touching groups second, because a cluster fails
 * where a few scattered pixels pass. On a mismatch the drawn frame is also saved, and its path
 * joins the message.
 */
#include "support/GoldenImage.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace goldenimage {

namespace {

// With neither variable set, the name "menu" gives "./golden/menu.png".
std::string ReferencePath(const std::string& name)
{
    // Each test program names its own reference folder, relative to the
    // source tree; its test environment puts it in VELKOR_GOLDEN_FOLDER.
    const char* source = std::getenv("VELKOR_TEST_SOURCE");
    const char* folder = std::getenv("VELKOR_GOLDEN_FOLDER");
    return std::string(source ? source : ".") + "/" + (folder ? folder : "golden") + "/" + name + ".png";
}

// A group of neighbouring differing pixels: its size and bounding box.
struct Group {
    uint32_t pixels = 0;
    // The edges are inclusive: a lone pixel has left equal to right and top equal to bottom.
    uint32_t left = 0, top = 0, right = 0, bottom = 0;
};

std::string Describe(const Group& group)
{
    return std::to_string(group.pixels) + " in (" + std::to_string(group.left) + "," + std::to_string(group.top) +
           ")-(" + std::to_string(group.right) + "," + std::to_string(group.bottom) + ")";
}

} // namespace

bool WritePng(const std::string& path, const Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGBA;
    // The stride of 0 tells libpng that rows are tightly packed, so rgba must hold width * height
    // * 4 bytes.
    return png_image_write_to_file(&image, path.c_str(), 0, picture.rgba.data(), 0, nullptr) != 0;
}

bool ReadPng(const std::string& path, Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Set after the header is read, since that step fills in the file's own format. libpng then
    // converts to RGBA, and PNG_IMAGE_SIZE follows: 160x120 needs 76800 bytes.
    image.format = PNG_FORMAT_RGBA;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

std::string Compare(const Picture& expected, const Picture& frame, const Tolerance& tolerance)
{
    if (expected.width != frame.width || expected.height != frame.height)
        return "the reference is " + std::to_string(expected.width) + "x" + std::to_string(expected.height) +
               ", the frame " + std::to_string(frame.width) + "x" + std::to_string(frame.height);
    const size_t width = expected.width;
    const size_t height = expected.height;
    // The loops below index by width and height alone, so both buffers must have exactly this
    // size.
    if (expected.rgba.size() != width * height * 4 || frame.rgba.size() != width * height * 4)
        return "a picture holds fewer bytes than its size needs";
    // One mark per pixel: 0 matches, 1 differs and is not yet grouped, 2 already belongs to a
    // group.
    std::vector<uint8_t> differs(width * height, 0);
    uint32_t count = 0;
    // Stops at the third channel to leave alpha out, and breaks at the first channel that is off
    // so a pixel counts once. With channelLevels 3, 100 against 103 matches and 100 against 104
    // differs.
    for (size_t p = 0; p < width * height; ++p)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(expected.rgba[p * 4 + c]) - int(frame.rgba[p * 4 + c])) > tolerance.channelLevels) {
                differs[p] = 1;
                ++count;
                break;
            }
    if (count == 0)
        return {};
    // Groups of differing pixels that touch, corners included; the largest
    // is named, as that is where to look.
    Group largest;
    std::vector<size_t> stack;
    for (size_t start = 0; start < differs.size(); ++start) {
        if (differs[start] != 1)
            continue;
        // Marked when pushed, not when popped; otherwise several neighbours could push the same
        // pixel and inflate the group's count.
        differs[start] = 2;
        stack.push_back(start);
        Group group{0, uint32_t(start % width), uint32_t(start / width), uint32_t(start % width),
                    uint32_t(start / width)};
        while (!stack.empty()) {
            const size_t p = stack.back();
            stack.pop_back();
            const size_t x = p % width;
            const size_t y = p / width;
            ++group.pixels;
            group.left = std::min(group.left, uint32_t(x));
            group.right = std::max(group.right, uint32_t(x));
            group.top = std::min(group.top, uint32_t(y));
            group.bottom = std::max(group.bottom, uint32_t(y));
            // Clamped to the picture; the test for 0 comes before the subtraction because size_t
            // would wrap. At x = 0 only columns 0 and 1 are visited.
            for (size_t ny = (y > 0 ? y - 1 : 0); ny <= std::min(y + 1, height - 1); ++ny)
                for (size_t nx = (x > 0 ? x - 1 : 0); nx <= std::min(x + 1, width - 1); ++nx)
                    if (differs[ny * width + nx] == 1) {
                        differs[ny * width + nx] = 2;
                        stack.push_back(ny * width + nx);
                    }
        }
        // Strictly greater, so among equal groups the first in row order is the one reported.
        if (group.pixels > largest.pixels)
            largest = group;
    }
    const std::string levels = " by more than " + std::to_string(tolerance.channelLevels) + " levels";
    // Two touching pixels fail whatever isolatedPixels allows. Past this point every group is a
    // single pixel, so count is the number of lone ones: with a limit of 8, eight pass and nine
    // fail.
    if (largest.pixels > 1)
        return std::to_string(count) + " pixels differ" + levels + ", neighbouring ones among them: largest group " +
               Describe(largest);
    if (count > tolerance.isolatedPixels)
        return std::to_string(count) + " lone pixels differ" + levels + ", more than " +
               std::to_string(tolerance.isolatedPixels);
    return {};
}

std::string CompareWithReference(const Picture& frame, const std::string& name, const Tolerance& tolerance)
{
    const std::string path = ReferencePath(name);
    const char* update = std::getenv("VELKOR_UPDATE_GOLDEN");
    // Only the exact value "1" updates. It returns before any reading, so a reference that does
    // not exist yet can be created this way.
    if (update && std::string(update) == "1")
        return WritePng(path, frame) ? std::string() : "cannot write " + path;
    Picture expected;
    if (!ReadPng(path, expected))
        return "missing reference " + path;
    const std::string difference = Compare(expected, frame, tolerance);
    if (difference.empty())
        return {};
    // The frame drawn goes below the temporary folder (the test
    // environment's scratch folder in the build tree), to be looked at.
    const char* temporary = std::getenv("TMPDIR");
    const std::filesystem::path folder = std::filesystem::path(temporary ? temporary : "/tmp") / "golden-frames";
    const std::filesystem::path drawn = folder / (name + ".png");
    std::error_code ignored;
    // The parent is created rather than the folder itself, as a name may contain subfolders. An
    // error here does not throw; if the picture then cannot be written, the message merely lacks
    // its path.
    std::filesystem::create_directories(drawn.parent_path(), ignored);
    const std::string kept = WritePng(drawn.string(), frame) ? "; the frame drawn: " + drawn.string() : "";
    return path + ": " + difference + kept;
}

} // namespace goldenimage
