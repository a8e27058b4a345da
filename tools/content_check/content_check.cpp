// content_check: lists every problem of the game data that would stop the
// game while a location is played, one line each.
//   content_check <game folder>    (the folder holding "data")
// Exit code 0 when the data has no problem, 1 when problems were listed,
// 2 on wrong use.
#include "tools/content_check/ContentCheck.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: content_check <game folder>\n");
        return 2;
    }
    const std::vector<VelkorTools::ContentProblem> problems = VelkorTools::CheckContent(argv[1]);
    for (const VelkorTools::ContentProblem& problem : problems)
        std::printf("%s\n", VelkorTools::FormatProblem(problem).c_str());
    if (!problems.empty())
        std::fprintf(stderr, "content_check: %zu problem(s)\n", problems.size());
    return problems.empty() ? 0 : 1;
}
