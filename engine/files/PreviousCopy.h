#pragma once
// A saved file that keeps its previous good version beside it, as
// "<file>.prev". Before a save writes the file, the file as it stands is
// copied there within the same save (both are replaced together, or
// neither), but only when it reads whole: a damaged file never replaces the
// good copy kept before it. A reader that finds the file damaged loads the
// copy instead and logs so; the player loses the progress of one save, not
// everything the file held.
#include <functional>
#include <string>

namespace VelkorEngine {

constexpr const wchar_t* PreviousCopySuffix = L".prev";

// `path` + ".prev".
std::wstring PreviousCopyPath(const std::wstring& path);

// Whether the file at the given path reads whole; a FileError counts as no.
using ReadsWhole = std::function<bool(const std::wstring& path)>;

// Copies the file at `path` (a disk path, "\" separators allowed) to its
// previous-copy path when `readsWhole` accepts it. Nothing happens when the
// open save already replaces or removes the file or its copy: the copy of
// the file as it was before that save stays, and a play-mode folder the save
// removes keeps no copy of what it held. File errors of the copy reach the
// caller (within a save they fail it).
void KeepPreviousCopy(const std::wstring& path, const ReadsWhole& readsWhole);

// Loads the file at `path` through `load` (false or a FileError when it does
// not load). When it does not and its previous copy loads instead, that is
// logged with both files. False when neither loads (or neither exists).
bool LoadWithPreviousCopy(const std::wstring& path, const ReadsWhole& load);

} // namespace VelkorEngine
