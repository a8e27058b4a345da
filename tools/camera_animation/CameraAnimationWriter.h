#pragma once
// Builds the bytes of a camera animation state file (".caf"): u8 has-control,
// the 28-byte control record when present (f32 speed, f32 position, u8 loop,
// u8 interpolation, u8 playing, u8 completed, i32 range id, u32 frame,
// u32 next frame, f32 blend), the counted command, f32 position and the
// counted model name. Counted texts are a u8 count (length + 1) followed by
// the text and its zero; texts longer than 254 bytes are refused.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace VelkorTools {

struct CameraAnimationControl {
    float speed = 0.0f;
    float position = 0.0f;
    bool loop = false;
    bool interpolation = true;
    bool playing = false;
    bool completed = false;
    int32_t rangeId = -1;
    uint32_t frame = 0;
    uint32_t nextFrame = 0;
    float blend = 0.0f;
};

struct CameraAnimationFile {
    std::optional<CameraAnimationControl> control;
    std::string command;
    float position = 0.0f;
    std::string modelName;
};

// Raises std::invalid_argument for a text that does not fit a counted string.
std::vector<uint8_t> BuildCameraAnimationFile(const CameraAnimationFile& file);
// Writes the bytes to `path`; raises std::runtime_error when that fails.
void WriteCameraAnimationFile(const std::string& path, const CameraAnimationFile& file);

} // namespace VelkorTools
