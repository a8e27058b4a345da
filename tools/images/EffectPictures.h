#pragma once
// The pictures of the layer-effects sample scene, as PNG bytes: the eye's
// pupil, the darkness of the picture flashlight and the soft hole the
// flashlights cut.
#include <string>
#include <vector>

namespace tools::images {

// "eye_pupil.png", "flashlight_back.png", "flashlight_hole.png".
std::vector<std::string> EffectPictureNames();
// The picture of a name above; throws std::invalid_argument for another.
std::string EffectPicture(const std::string& name);

} // namespace tools::images
