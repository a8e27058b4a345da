/*
 * Splits a description text into numbered records for a callback and builds the errors that name a
 * record's line.
 */
#include "tools/bytes/DescriptionLines.h"

#include <locale>

namespace VelkorTools {

std::invalid_argument DescriptionLine::Error() const
{
    return std::invalid_argument("line " + std::to_string(number) + ": " + text);
}

std::invalid_argument DescriptionLine::Error(const std::string& expected) const
{
    return std::invalid_argument("line " + std::to_string(number) + ": " + expected);
}

void ForEachDescriptionLine(const std::string& text, const std::function<void(DescriptionLine&)>& read)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::size_t start = line.find_first_not_of(" \t\r\v\f");
        if (start == std::string::npos || line[start] == '#')
            continue;
        // A fresh record for each line, so a read that failed on one line leaves no stream state
        // behind for the next.
        DescriptionLine record;
        record.number = number;
        record.text = line;
        // With this locale 1.5 is read with a point, whatever the global locale is.
        record.words.imbue(std::locale::classic());
        record.words.str(line);
        read(record);
    }
}

} // namespace VelkorTools
