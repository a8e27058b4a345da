#pragma once
// Names that come back from saved files become file and folder names in the
// profile folder (a location's ".sif", a mini-game's folder, a scene's
// ".scf"). Only a plain name is taken: no separator, no "..", nothing that
// reads as an absolute path or a drive, no control character.
#include <string>

namespace QuestEngine {

bool IsSafeFileName(const std::string& name);
bool IsSafeFileName(const std::wstring& name);

} // namespace QuestEngine
