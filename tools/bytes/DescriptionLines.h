#pragma once
// The text descriptions the tools build binary files from: one record a
// line, words separated by blanks, numbers in the "C" locale. Blank lines and
// lines whose first word starts with '#' are skipped; a carriage return
// before the line end is dropped, so files saved with either line end read
// the same.
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace VelkorTools {

struct DescriptionLine {
    int number = 0;           // counted from 1, blank and comment lines included
    std::string text;         // the whole line, without its line end
    std::istringstream words; // the line's words, from the first, in the "C" locale

    // The error of a line that cannot be read: "line N: " and the line
    // itself, or what was expected of it.
    std::invalid_argument Error() const;
    std::invalid_argument Error(const std::string& expected) const;
};

// Calls `read` for every line of `text` that holds a record, in order. What
// `read` throws goes to the caller.
void ForEachDescriptionLine(const std::string& text, const std::function<void(DescriptionLine&)>& read);

} // namespace VelkorTools
