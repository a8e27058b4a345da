#include "support/GoldenImage.h"

#include <png.h>

#include <cstdlib>

namespace goldenimage {

namespace {

std::string ReferencePath(const std::string& name)
{
    // Each test program names its own reference folder, relative to the
    // source tree; its test environment puts it in VELKOR_GOLDEN_FOLDER.
    const char* source = std::getenv("VELKOR_TEST_SOURCE");
    const char* folder = std::getenv("VELKOR_GOLDEN_FOLDER");
    return std::string(source ? source : ".") + "/" + (folder ? folder : "golden") + "/" + name + ".png";
}

} // namespace

bool WritePng(const std::string& path, const Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, picture.rgba.data(), 0, nullptr) != 0;
}

bool ReadPng(const std::string& path, Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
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

std::string CompareWithReference(const Picture& frame, const std::string& name, int channelTolerance,
                                 uint32_t allowedOneIn)
{
    const std::string path = ReferencePath(name);
    const char* update = std::getenv("VELKOR_UPDATE_GOLDEN");
    if (update && std::string(update) == "1")
        return WritePng(path, frame) ? std::string() : "cannot write " + path;
    Picture expected;
    if (!ReadPng(path, expected))
        return "missing reference " + path;
    if (expected.width != frame.width || expected.height != frame.height)
        return path + " is " + std::to_string(expected.width) + "x" + std::to_string(expected.height) +
               ", the frame " + std::to_string(frame.width) + "x" + std::to_string(frame.height);
    uint32_t off = 0;
    for (size_t i = 0; i + 3 < expected.rgba.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(expected.rgba[i + c]) - int(frame.rgba[i + c])) > channelTolerance) {
                ++off;
                break;
            }
    const uint32_t pixels = frame.width * frame.height;
    if (off > pixels / allowedOneIn)
        return std::to_string(off) + " pixels differ from " + path;
    return {};
}

} // namespace goldenimage
