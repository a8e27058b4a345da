/*
 * Serialises a camera animation state into a byte vector, field by field, and writes it out in one
 * go; the bytes are complete before the file is opened, so a refused text leaves an existing file
 * untouched.
 */
#include "tools/camera_animation/CameraAnimationWriter.h"
#include "tools/bytes/ByteWriter.h"

#include <cstring>
#include <fstream>

namespace VelkorTools {

namespace {

using VelkorTools::PutF32;
using VelkorTools::PutU32;

void PutCounted(std::vector<uint8_t>& out, const std::string& text)
{
    if (!VelkorTools::FitsCountedText(text))
        throw std::invalid_argument("camera animation text does not fit a counted string: " + text);
    VelkorTools::PutCountedText(out, text);
}

} // namespace

std::vector<uint8_t> BuildCameraAnimationFile(const CameraAnimationFile& file)
{
    std::vector<uint8_t> out;
    // Tells the reader whether the control record follows: without it the counted command starts
    // at offset 1, with it at offset 29.
    out.push_back(file.control ? 1 : 0);
    if (const auto& c = file.control) {
        PutF32(out, c->speed);
        PutF32(out, c->position);
        out.push_back(c->loop ? 1 : 0);
        out.push_back(c->interpolation ? 1 : 0);
        out.push_back(c->playing ? 1 : 0);
        out.push_back(c->completed ? 1 : 0);
        PutU32(out, static_cast<uint32_t>(c->rangeId));
        PutU32(out, c->frame);
        PutU32(out, c->nextFrame);
        PutF32(out, c->blend);
    }
    PutCounted(out, file.command);
    PutF32(out, file.position);
    PutCounted(out, file.modelName);
    return out;
}

void WriteCameraAnimationFile(const std::string& path, const CameraAnimationFile& file)
{
    const std::vector<uint8_t> bytes = BuildCameraAnimationFile(file);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this one test covers opening and
    // writing.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace VelkorTools
